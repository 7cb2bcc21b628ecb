#pragma once
// 扫描入库 / 扫描出库: a scanner types each code into "商品条码" and ends it
// with Enter. The code is cut by the chosen barcode rule (the module's
// rules of "条码规则列表"), the item is looked up ("物料档案查询", a pick
// among several), a serial number is checked against the stock
// ("序列号检查", quantity 1; without one the quantity is asked) and the
// scan becomes one line of the scan list; a code already listed is
// refused. "选单" fills the list of expected lines from source vouchers
// (function name + "-" + the button caption + "选择", its field mapping of
// the same name); every scan must then belong to it and the scanned
// quantities are compared before posting. Posting inserts every scan line
// into the function's table; a refused line stays for another attempt.
#include "modules/trade/VelBarCodeCutter.h"
#include "runtime/widgets/VelFunctionForm.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TVelDBGrid;
class TVelGridInfo;
class TVelLookupProvider;
class TVelProgressIndicator;

class Tfrm_stk_trx_detail_scan : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_stk_trx_detail_scan, TVelFunctionForm)

public:
  explicit Tfrm_stk_trx_detail_scan(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_stk_trx_detail_scan() override;
  bool FormInit() override;

  virtual QString GetActionCaption() const { return QString(); }
  virtual bool IsIssue() const { return false; }

  // The rules of the module, the first chosen.
  void LoadRules();
  void ChooseRule(int Index);
  // One scan of Code (what Enter in the barcode edit does).
  void Scan(const QString& Code);
  // "选单" of the button with that caption.
  void SelectVouchers(const QString& Caption);
  // 入库 / 出库: the checks and the posting.
  void Post();
  void DeleteSelected();
  void ClearLines();

  QComboBox* cbo_Names = nullptr;
  QLabel* pnl_BarCodeRule = nullptr;
  QLineEdit* edt_sBarCode = nullptr;
  QToolButton* btn_select = nullptr;
  QPushButton* btn_Ok = nullptr;
  QPushButton* btn_delete = nullptr;
  QPushButton* btn_clear = nullptr;
  QPushButton* btn_close = nullptr;
  const TVelRecordsetPtr& ScanLines() const { return FScan; }
  const TVelRecordsetPtr& ExpectedLines() const { return FExpected; }
  TVelDBGrid* ScanGrid() const { return grdScanData.get(); }
  const TVelBarCodeCutter& BarCodeParts() const { return FCutter; }

protected:
  // What a scan-window kind changes: the message when no rule is set, the
  // goods a scan may be of (false: said why, nothing added), whether a
  // serial number is checked against the stock, how a posted line is
  // stored, and what follows a posting run.
  virtual QString NoRuleText() const;
  virtual bool AcceptGoods(const TVelParameters& Session);
  virtual bool CheckSerials() const { return true; }
  // Without expected lines the function's add form (GAF) is asked first.
  virtual bool AsksPostingForm() const { return true; }
  virtual bool InsertLine(TVelParameters& Session);
  virtual void AfterPost() {}
  // Cuts every scan by Rule from now on (shown in pnl_BarCodeRule).
  void UseRule(const QString& Rule);
  QWidget* FVoucherPanel = nullptr;
  QLabel* FVoucherTitle = nullptr;

private:
  QString QtyField() const { return IsIssue() ? QStringLiteral("nIssQty") : QStringLiteral("nRecQty"); }
  QString Col(const QString& Field) const { return FTableName + QLatin1Char('_') + Field; }
  // The named grid of the schema, else one made from the data's elements.
  const TVelGridInfo* GridInfo(const QString& Name);
  TVelRecordsetPtr MakeLines(const TVelGridInfo* Info, const QStringList& Needed) const;
  // A new line of Lines from the values (column names without the prefix).
  void AppendLine(TVelRecordset& Lines, const TVelParameters& Values) const;
  // The line's values under the column names without the prefix.
  void LineValues(const TVelRecordset& Lines, int Row, TVelParameters& Target) const;
  int FindGoods(const TVelRecordset& Lines, int Row, const TVelRecordset& In, bool IgnoreCase) const;
  bool ScanSteps(const QString& Code);
  void RecountScanned();
  void PostLines(TVelProgressIndicator* Indicator);
  void ShowLines();
  void UpdateButtons();

  QString FTableName;
  QVector<QPair<QString, QString>> FElements;  // caption, field name of the function's data
  TVelBarCodeCutter FCutter;
  TVelRecordsetPtr FRules;
  TVelRecordsetPtr FScan;
  TVelRecordsetPtr FExpected;
  QVariant FConfirmParamStr;
  std::unique_ptr<TVelDBGrid> grdScanData;
  std::unique_ptr<TVelDBGrid> grdVoucher;
  std::vector<std::unique_ptr<TVelGridInfo>> FMadeGrids;
  std::unique_ptr<TVelLookupProvider> FLookupProvider;
};

class Tfrm_stk_trx_detail_scan_rec : public Tfrm_stk_trx_detail_scan {
  Q_OBJECT
  VEL_CLASS(Tfrm_stk_trx_detail_scan_rec, Tfrm_stk_trx_detail_scan)

public:
  using Tfrm_stk_trx_detail_scan::Tfrm_stk_trx_detail_scan;
  QString GetActionCaption() const override { return QStringLiteral("入库"); }
};

class Tfrm_stk_trx_detail_scan_iss : public Tfrm_stk_trx_detail_scan {
  Q_OBJECT
  VEL_CLASS(Tfrm_stk_trx_detail_scan_iss, Tfrm_stk_trx_detail_scan)

public:
  using Tfrm_stk_trx_detail_scan::Tfrm_stk_trx_detail_scan;
  QString GetActionCaption() const override { return QStringLiteral("出库"); }
  bool IsIssue() const override { return true; }
};
