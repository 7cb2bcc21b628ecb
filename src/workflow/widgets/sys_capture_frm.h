#pragma once
// "请选择数据来源": the hand-over window. It lists the records of a source
// function with a check column; "确定" turns every ticked row into one
// record of the target function (the capture definition's TargetFunction):
// capture parameters from the window's session, the row's field mappings,
// the values of the first record of the row's group and the bound
// defaults, optionally completed in the target's input form; each record
// that is made leaves the grid. It is the base of every window that
// generates records from ticked rows: form kinds override the hooks below
// (above all GenerateRecord) and call InsertTargetRecord,
// AppendGeneratedRecord and GetGroupByParamstr.
//
// Opened from the function tree it is standalone (the function manager
// frees it on close); opened by a node or button of another window it is
// not: the opener keeps it, shows it modally again on the next click and
// its grid (TargetGrid) receives the generated records.
//
// Grants stay on as in the selection windows: the window's buttons and
// nodes granted as "查询" run freely, every generated record needs "增加"
// of the target function, which the business server checks.
#include "runtime/widgets/VelActionButton.h"
#include "runtime/widgets/VelFunctionForm.h"
#include "runtime/widgets/VelGridActionAdapter.h"

#include <QPair>
#include <QVector>
#include <memory>

class QAction;
class QLabel;
class QTimer;
class QToolBar;
class QWidget;
class TVELDBGrids;
class TVelDBGrid;
class TVelDataAccessor;
class TVelMappingInfo;
class TVelProgressIndicator;

class Tfrm_sys_capture : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_capture, TVelFunctionForm)

public:
  Tfrm_sys_capture(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_capture() override;

  // Builds the window hidden: the capture schema (the one given, else its
  // own), CreateTargetSchema, InitCapture, LoadFieldMappings, the group-by
  // fields, the interactive logic, CreateDataGrid, then the buttons, nodes,
  // quick filter, filter panel and the data accessor of the target.
  bool FormInit() override;
  bool Refresh() override;
  void DoButtonClick(QObject* Sender, const QString& ActionPath) override;
  // A click in the node tree (DoRecordChanged).
  void DoNodeClick(QObject* Sender) override;

  // ---- what the opener sets before FormInit -----------------------------
  // The capture schema built by the opener (kept by it); none: the window
  // builds its own from its global parameters.
  void SetCaptureSchema(const std::shared_ptr<TVelFunctionSchema>& Schema) { FGivenSchema = Schema; }
  IVelActionGrid* TargetGrid() const { return FTargetGrid; }
  void SetTargetGrid(IVelActionGrid* Value) { FTargetGrid = Value; }
  const TVelGetParameterEvent& OnGetParameter() const { return FOnGetParameter; }
  void SetOnGetParameter(TVelGetParameterEvent Value) { FOnGetParameter = std::move(Value); }
  bool Standalone() const { return FStandalone; }
  void SetStandalone(bool Value) { FStandalone = Value; }
  // At least one record was generated since the window was last shown.
  bool HasGenRecords() const { return FHasGenRecords; }

  // ---- what form kinds call ----------------------------------------------
  // Inserts one record of the target function with Params as the session
  // values (the data accessor's dictionary lines go in under
  // "会话信息.数据字典字符串"); on success and Append the returned rows go
  // to the target grid. The service reports a failure itself.
  bool InsertTargetRecord(TVelParameters& Params, QVariant& Recordset, bool Append);
  // The rows of Recordset to the target grid (Append and a grid) and the
  // group of the current row recorded; nothing for an empty recordset.
  void AppendGeneratedRecord(const QVariant& Recordset, bool Append);
  // As AppendGeneratedRecord with Append, but a row whose KeyField value the
  // target grid shows already (a record generated again is stored again
  // under its id) replaces that row instead of being shown twice.
  void PutGeneratedRecord(const QVariant& Recordset, const QString& KeyField);
  // The values of the first record of the current row's group under the
  // target's field names; an empty set when the group has none yet.
  QVariant GetGroupByParamstr() const;

  // ---- the hooks, in slot order -------------------------------------------
  // "Before_Confirm" of the capture schema in the dialog "输入"; its values
  // join the session. False on Cancel.
  virtual bool ConfirmBeforeCapture();
  // The target's "GAF" form in Tfrm_sys_capture_gaf while
  // SessionBeforeCapture holds; its values join CaptureParam. False on Cancel.
  virtual bool InputCaptureParams();
  // The refusal of a source voucher not yet approved; empty otherwise.
  virtual QString CheckSourceApproved();
  // One record from CaptureParam (InsertTargetRecord); Abort ends the run
  // after this row.
  virtual bool GenerateRecord(bool& Abort);
  virtual void InitCapture() {}
  virtual void BeforeGenerate() {}
  virtual void CreateDataGrid();
  virtual void AfterGenerate() {}
  virtual void LoadFieldMappings();
  // The target function's schema; raises without TargetFunction.
  virtual void CreateTargetSchema();
  // The rows of the source (Tcio_sys_data.query) into DataGrid.
  virtual void QuerySourceData();

  // ---- what the window's controls do (public so that tests drive them) ---
  void tbOKClick();
  void tbSaveClick();
  void tbCloseClick();
  void Timer1Timer();
  // The query with the filter panel's conditions joined for this one call;
  // the session's "wherestr" and "havingstr" come back afterwards.
  void RefreshData();
  // The generation run over the ticked rows (the progress window's action;
  // Indicator may be null).
  void GenerateRecords(TVelProgressIndicator* Indicator);

  TVELDBGrids* Grid() const { return grd_sys_data; }
  TVelDBGrid* DataGrid() const { return FDataGrid.get(); }
  IVelActionGrid* ActionGrid() { return &FActionGrid; }
  QToolBar* ToolBar() const { return tbButtons; }
  QTimer* StartTimer() const { return Timer1; }
  TVelFunctionSchema* TargetSchema() const { return FTargetSchema.get(); }
  TVelParameters& CaptureParam() { return *FCaptureParam; }
  const QVector<TVelMappingInfo*>& FieldMappings() const { return FFieldMappingPtrs; }
  const QStringList& GroupByFields() const { return FGroupByFields; }
  QString InteractiveLogic() const { return FInteractiveLogic; }
  QString TableName() const { return FTableName; }
  bool SessionBeforeCapture() const { return FSessionBeforeCapture; }
  void SetSessionBeforeCapture(bool Value) { FSessionBeforeCapture = Value; }

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

protected:
  // Adds a mapping to FieldMappings (owned by the window).
  TVelMappingInfo* AddFieldMapping(const QString& FieldName, const QString& Source, TVelMappingSourceKind Kind,
                                   bool Reverse, TVelMappingType Type);
  // Source fields of interactive mappings are no grid columns.
  bool IsInteractiveSource(const QString& FieldName) const;
  // The grid's current dataset row (view row) during a run; -1 outside.
  int CurrentSourceRow() const { return FCurrentRow; }
  // The progress window of the current run (its text, bars and cancel);
  // null outside a run or when the run has none.
  TVelProgressIndicator* RunIndicator() const { return FRunIndicator; }

  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

  std::shared_ptr<TVelFunctionSchema> FTargetSchema;
  std::unique_ptr<TVelDBGrid> FDataGrid;
  std::unique_ptr<TVelDataAccessor> FDataAccessor;
  QString FFromSystem;

  // New rows in the grid and the count below it.
  void ShowRows(const QVariant& Rows);

private:
  void BuildGroupByDataSet();
  bool LocateGroup() const;
  void BuildCaptureParams();
  void ApplyInteractiveRow(const TVelRecordset& Rows, int Row);
  bool ProcessRow(bool MoveOn, bool& Removed);
  bool ApplyParameterTransform();
  QVariant LoadSourceFunctionParams(const QString& FunctionName);
  void FilterChanged(int Kinds);

  QWidget* pnl_frm;
  QWidget* pnl_grid;
  QWidget* pnl_quick_filter;
  QWidget* pnl_filter;
  TVELDBGrids* grd_sys_data;
  QTimer* Timer1;
  QToolBar* tbButtons;
  QAction* tbOK;
  QAction* tbSave;
  QAction* tbClose;
  QLabel* FStatus;
  TVelGridActionAdapter FActionGrid;

  bool FHasGenRecords = false;
  TVelGetParameterEvent FOnGetParameter;
  bool FStandalone = true;
  QStringList FGroupByFields;
  std::unique_ptr<TVelParameters> FGroupByValues;
  QVector<QPair<QString, QString>> FGroupByMappings;  // target field name -> element full name
  TVelRecordsetPtr FGroupByDataSet;
  QString FInteractiveLogic;
  IVelActionGrid* FTargetGrid = nullptr;
  std::shared_ptr<TVelFunctionSchema> FGivenSchema;
  std::vector<std::unique_ptr<TVelMappingInfo>> FFieldMappings;
  QVector<TVelMappingInfo*> FFieldMappingPtrs;
  std::unique_ptr<TVelParameters> FCaptureParam;
  QString FTableName;
  bool FSessionBeforeCapture = false;
  int FCurrentRow = -1;
  TVelProgressIndicator* FRunIndicator = nullptr;
};
