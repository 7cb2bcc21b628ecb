#pragma once
// Tfrm_sys_voucher_gaf "单据录入": one voucher of a voucher function, its
// head in a flat editor (the form's group "基本信息") and its lines in a
// grid editor (group "明细信息"), stored together through the voucher
// object. The add, copy and modify actions make it once, load a voucher
// and show it; while it is open the user steps to the previous or next
// voucher of the function's grid, starts a new one, saves and prints.
// Leaving a changed voucher asks whether to save it first.
#include "editors/widgets/VelSessionDialog.h"

class QAction;
class QCloseEvent;
class QLabel;
class QTimer;
class QToolBar;
class IVelActionGrid;
class TVelBaseEditor;
class TVelFlatEditor;
class TVelGridEditor;
class TVelFunctionSchema;
class TVelToolBarConfig;

// Prints a report of a voucher: the function's reports offered, the chosen
// one printed with the voucher's rows. The report library installs its
// printer at start-up (tests install one that records).
class IVelVoucherPrinter {
public:
  virtual ~IVelVoucherPrinter() = default;
  // Session holds the head values, "wherestr" ("WHERE <table>.vid = n")
  // and "会话信息.操作名称" = "查询"; Rows what the data query answered.
  virtual void Print(const TVelFunctionSchema* Schema, const QVariant& Global, const QVariant& Session, const QVariant& Rows) = 0;
};
// Installs the printer; returns the previous one (the caller keeps ownership).
IVelVoucherPrinter* VelSetVoucherPrinter(IVelVoucherPrinter* Printer);
// The installed printer (one that prints nothing before any is installed).
IVelVoucherPrinter* VelVoucherPrinter();

// What an entry dialog of head and rows says and shows: the voucher entry
// dialog's, or that of a dialog built the same way on other rows (the
// characteristic dialog).
struct TVelEntryLook {
  const char* Caption;
  const char* ObjectName;
  // Captions and object names of 上一单, 下一单, 新单, 保存, 删除, 打印 and
  // 关闭 (null: no such button).
  const char* Buttons[7][2];
  // The toolbar's button styling and the focus moved to the head on show.
  bool StyledToolBar;
  bool FocusHead;
  const char* NoRowsToSave;
  const char* Saved;
  const char* AskSave;
  const char* AskSaveToPrint;
  const char* NoRowsToPrint;
  static const TVelEntryLook& Voucher();
  // An entry dialog of one record's voucher: 保存, 删除 (the current line)
  // and 关闭 only, with the short messages.
  static const TVelEntryLook& Entry();
};

class Tfrm_sys_voucher_gaf : public TVelSessionDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_voucher_gaf(QWidget* AOwner = nullptr);
  ~Tfrm_sys_voucher_gaf() override;

  // The function form's grid (borrowed): navigation reads it, a saved
  // voucher's head goes into it.
  IVelActionGrid* DBGrid = nullptr;
  TVelFunctionSchema* FunctionSchema = nullptr;

  // Builds the editors (after the global values, cache, schema, form and
  // grid are set).
  void FormInit() override;
  // Loads one voucher ("WHERE <table>.vid = n"); -1 is an empty new one. A
  // failed load keeps what was shown.
  void LoadVoucher(qint64 AVid);
  // Validates and stores the voucher; true when it was stored.
  bool Save(bool ShowMessage);
  // True when the voucher has lines and the head or the lines changed
  // (what closing and leaving the voucher ask about).
  virtual bool IsModified() const;

  qint64 Vid() const { return FVid; }
  const QString& TableName() const { return FTableName; }
  bool InsertMode() const { return FInsertMode; }
  // True also makes the voucher a new one (vid -1).
  void SetInsertMode(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  // The head area, the lines and 新单/保存/删除 follow it.
  void SetReadOnly(bool Value);
  // Read: the lines that hold data. Write: Null or Empty empties the
  // lines, else the rows sorted by their order.
  QVariant Recordset() const;
  void SetRecordset(const QVariant& Value);

  // The toolbar's commands (also what its buttons run).
  void PriorVoucher();
  void NextVoucher();
  void NewVoucher();
  void DeleteLine();
  void PrintVoucher();

  TVelFlatEditor* VoucherHead() const { return FVoucherHead.get(); }
  // The lines' grid editor (null in a dialog with other rows).
  TVelGridEditor* VoucherDetail() const;
  TVelBaseEditor* DetailEditor() const { return FVoucherDetail.get(); }
  QToolBar* ToolBar() const { return FToolBar; }
  QLabel* TitlePanel() const { return FTitle; }
  QWidget* TopPanel() const { return FTop; }
  QTimer* FocusTimer() const { return FTimer; }
  QAction* tbPrior = nullptr;
  QAction* tbNext = nullptr;
  QAction* tbNew = nullptr;
  QAction* tbSave = nullptr;
  QAction* tbDelete = nullptr;
  QAction* tbPrint = nullptr;
  QAction* tbClose = nullptr;

protected:
  Tfrm_sys_voucher_gaf(QWidget* AOwner, const TVelEntryLook& Look);
  // ---- the rows, for dialogs built on other rows ------------------------
  // Makes the rows' editor on Panel (not yet initialised).
  virtual std::unique_ptr<TVelBaseEditor> CreateDetail(QWidget* Panel);
  // The rows to store and print, as the rows' editor gives them.
  virtual QVariant DetailRows() const;
  // Shows Rows (already in their order); Null or Empty empties the rows.
  virtual void SetDetailRows(const QVariant& Rows);
  // The rows that hold data.
  virtual int LineCount() const;
  virtual void SetDetailReadOnly(bool Value);

  QVariant GetSessionParamstr() override;
  void DoSetSessionParamstr(const QVariant& Value) override;
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

private:
  // Before leaving a voucher: true to go on ("当前单据已经改变，是否保存？").
  bool AskToSave();
  void UpdateNavigation();
  // Steps the function's grid by one row and loads its voucher.
  void Step(int Delta);
  // The voucher's rows as the data object answers them.
  bool QueryRows(qint64 AVid, const QVariant& Head, QVariant& Session, QVariant& Rows);
  class TVelDBGridEh* Grid() const;

  const TVelEntryLook& FLook;
  std::unique_ptr<TVelFlatEditor> FVoucherHead;
  std::unique_ptr<TVelBaseEditor> FVoucherDetail;
  std::unique_ptr<TVelToolBarConfig> FToolBarConfig;
  QToolBar* FToolBar = nullptr;
  QLabel* FTitle = nullptr;
  QWidget* FTop = nullptr;
  QWidget* FHeadPanel = nullptr;
  QWidget* FDetailPanel = nullptr;
  QTimer* FTimer = nullptr;
  QString FTableName;
  qint64 FVid = -1;
  // The highest stamp of the loaded rows: a save over a newer one is refused.
  QVariant FStamp;
  bool FInsertMode = false;
  bool FReadOnly = false;
};
