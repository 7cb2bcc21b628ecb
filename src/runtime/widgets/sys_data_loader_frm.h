#pragma once
// "数据装入": the preview-and-import window of every import action. It
// shows the rows to import in a grid laid out like the target function's
// list (a first column "装入状态" holds each refused row's reason), opens
// a workbook into it (or lets its owner fill it), exports it, and imports
// the rows one by one through its owner's OnLoad (or OnUpdate for
// "涂抹"), or a step of rows at a time through OnLoadRows: a stored row
// leaves the grid, a refused one stays with its reason for another try.
//
// Tfrm_sys_data_loader_table_sel ("请选择需要装入的表") picks one table of
// a database file for the imports that read one.
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"

#include <QHash>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QProgressBar;
class QStatusBar;
class QToolBar;
class QToolButton;
class TVELDBGrids;
class TVelBaseDataImport;
class TVelDBGrid;
class TVelFunctionSchema;
class TVelGridInfo;

// Imports one row: the row's values (one per field that is not Null, named
// by the field) in LoadParam; the window passes Success false and an empty
// ErrorMsg.
using TVelDataLoadEvent = std::function<void(QObject* Sender, TVelParameters& LoadParam, bool& Success, QString& ErrorMsg)>;
// One row of an import of several rows at once: its values as OnLoad gets
// them, and what became of it (the window passes false and an empty text).
struct TVelLoadRow {
  TVelParameters Values;
  bool Success = false;
  QString ErrorMsg;
};
// Imports the rows of one step of "装入" together, each as OnLoad would.
using TVelDataLoadRowsEvent = std::function<void(QObject* Sender, std::deque<TVelLoadRow>& Rows)>;
// Fills the window's grid from a source of the owner's own kind.
using TVelDataOpenEvent = std::function<void(QObject* Sender, TVELDBGrids* Grid)>;
using TVelNotifyEvent = std::function<void(QObject* Sender)>;

class Tfrm_sys_data_loader : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_data_loader, TVelForm)

public:
  Tfrm_sys_data_loader(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_data_loader() override;

  // Builds the grid: "装入状态" first, then the columns of TemplateGridInfo,
  // else of the schema grid GridName, else of the schema's default grid.
  bool FormInit() override;

  // ---- what the owner sets before FormInit ----
  const TVelFunctionSchema* FunctionSchema() const { return FFunctionSchema; }
  void SetFunctionSchema(const TVelFunctionSchema* Value) { FFunctionSchema = Value; }
  const TVelGridInfo* TemplateGridInfo() const { return FTemplateGridInfo; }
  void SetTemplateGridInfo(const TVelGridInfo* Value) { FTemplateGridInfo = Value; }
  QString GridName() const { return FGridName; }
  void SetGridName(const QString& Value) { FGridName = Value; }
  bool AllowUpdateMode() const { return FAllowUpdateMode; }
  void SetAllowUpdateMode(bool Value) { FAllowUpdateMode = Value; }
  bool DeleteSuccessItem() const { return FDeleteSuccessItem; }
  void SetDeleteSuccessItem(bool Value) { FDeleteSuccessItem = Value; }
  void SetOnLoad(TVelDataLoadEvent Value) { FOnLoad = std::move(Value); }
  // "装入" through OnLoadRows, when set: up to LoadStep rows a step.
  void SetOnLoadRows(TVelDataLoadRowsEvent Value) { FOnLoadRows = std::move(Value); }
  static constexpr int LoadStep = 100;
  void SetOnUpdate(TVelDataLoadEvent Value) { FOnUpdate = std::move(Value); }
  void SetOnOpen(TVelDataOpenEvent Value) { FOnOpen = std::move(Value); }
  void SetOnBeforeLoad(TVelNotifyEvent Value) { FOnBeforeLoad = std::move(Value); }
  void SetOnLoadComplete(TVelNotifyEvent Value) { FOnLoadComplete = std::move(Value); }
  // The fields "涂抹" takes from the list (the others keep their stored values).
  QStringList& OverrideFields() { return FOverrideFields; }

  // ---- the toolbar's work ----
  // "打开": the owner's OnOpen, else a workbook chosen by the user.
  void Open();
  // Reads FileName into the grid (the workbook part of "打开").
  void OpenFile(const QString& FileName);
  // "装入": every row through OnLoad (or OnLoadRows).
  void Load();
  // "涂抹": the fields to take, then every row through OnUpdate.
  void Update();
  // "导出": the list, status column included, to a workbook.
  void Export();
  // "取消": stops the reading before its next sheet row, the import before
  // its next grid row (its next step through OnLoadRows).
  void CancelRun();

  // The text of the status bar's first panel (writing it lets the window
  // paint and take clicks).
  QString StateString() const;
  void SetStateString(const QString& Value);

  int TotalCount() const { return FTotalCount; }
  int LoadedCount() const { return FLoadedCount; }
  int FailedCount() const { return FFailedCount; }
  TVELDBGrids* Grid() const { return grd_sys_data; }
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  QToolButton* CancelButton() const { return tbCancel; }
  QToolButton* OpenButton() const { return tbOpen; }
  QToolButton* LoadButton() const { return tbLoad; }
  QToolButton* UpdateButton() const { return tbUpdate; }
  QToolButton* ExportButton() const { return tbExport; }
  QToolButton* CloseButton() const { return tbClose; }
  QProgressBar* ProgressBar() const { return prb_main; }
  // The reader of the current opening (none outside one).
  TVelBaseDataImport* DataImport() const { return FDataImport.get(); }

private:
  void RunRows(const TVelDataLoadEvent& Handler, const TVelDataLoadRowsEvent& RowsHandler);
  void SetBusy(bool Busy);
  void Restore();

  QWidget* pnl_frm;
  TVELDBGrids* grd_sys_data;
  QProgressBar* prb_main;
  QStatusBar* stb_main;
  QLabel* lbl_state;
  QToolBar* RzToolbar1;
  QToolButton* tbCancel;
  QToolButton* tbOpen;
  QToolButton* tbLoad;
  QToolButton* tbUpdate;
  QToolButton* tbExport;
  QToolButton* tbClose;

  TVelDataLoadEvent FOnLoad;
  TVelDataLoadRowsEvent FOnLoadRows;
  TVelDataLoadEvent FOnUpdate;
  TVelDataOpenEvent FOnOpen;
  TVelNotifyEvent FOnBeforeLoad;
  TVelNotifyEvent FOnLoadComplete;
  bool FDeleteSuccessItem = true;
  bool FPause = false;
  int FTotalCount = 0;
  int FLoadedCount = 0;
  int FFailedCount = 0;
  QStringList FOverrideFields;
  const TVelFunctionSchema* FFunctionSchema = nullptr;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  std::unique_ptr<TVelBaseDataImport> FDataImport;
  std::unique_ptr<TVelGridInfo> FGridInfo;
  const TVelGridInfo* FTemplateGridInfo = nullptr;
  bool FAllowUpdateMode = false;
  QString FGridName;
  // Rows the reader refused a value of, with the reason; they are not
  // imported (the workbook is corrected and opened again).
  QHash<quint64, QString> FRefusedRows;
};

class Tfrm_sys_data_loader_table_sel : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_data_loader_table_sel, TVelForm)

public:
  Tfrm_sys_data_loader_table_sel(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  QStringList Tables() const;
  void SetTables(const QStringList& Value);
  // The chosen table; empty without a choice.
  QString Table() const;
  QListWidget* TableList() const { return lstTables; }
  // "确定": needs a chosen table ("请选择需要装入的表。").
  void Confirm();

private:
  QListWidget* lstTables;
};

// Shows the table choice; the modal result, and on mrOk the chosen table.
int SelectLoadTable(const QVariant& GlobalParamstr, const QStringList& Tables, QString& Table);

// What the windows that read workbooks into a grid share: a text button of
// the toolbar; the grid's own columns a workbook never fills ("sequence",
// "selectcol" and the status column); and the reader made ready: the
// workbook opened, its sheet taken (several offered under "工作表选择"),
// missing columns asked about (LineBreak before "是否继续？"). False, after
// its message, when there is nothing to read.
QToolButton* VelLoaderButton(QToolBar* Bar, const char* Name, const char* Caption, const char* Hint);
bool VelIsLoaderOwnColumn(const QString& Field, const QString& Status);
bool VelPrepareImportSheet(TVelBaseDataImport& Import, const QString& Title, const QString& LineBreak);
