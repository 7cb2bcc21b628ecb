/*
 * Lets the user tick source records in a grid and generates records of another function, the
 * target, from them. FormInit loads schemas and field mappings before building the grid, and a
 * timer runs the first query. The OK button runs GenerateRecords under a progress window: each
 * ticked row gets its parameters rebuilt in FCaptureParam, passes optional dialogs and checks, and
 * is inserted through the data accessor. During a run FCurrentRow names the source row and
 * GlobalParam carries the target's parameters, which are laid back at the end. FGroupByDataSet
 * hands values of a generated record to later rows of its group.
 */
#include "workflow/widgets/sys_capture_frm.h"
#include "editors/widgets/VelGridRowCount.h"

#include "actions/VelDataAccessor.h"
#include "base/VelClock.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelDataTypes.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_function.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/VelSessionDialog.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "runtime/widgets/VelSelectionForm.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "workflow/widgets/sys_capture_gaf_frm.h"
#include "workflow/widgets/sys_capture_session_frm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace sys_capture_frm_cpp {

// Keeps a group column apart from a target element of the same name, as both stand in
// FGroupByDataSet.
const QString kGroupPrefix = QStringLiteral("_GROUPBY_");
// The field behind the grid's check column; tbOKClick and GenerateRecords both count the ticks by
// it.
const QString kSelect = QStringLiteral("selectcol");

void ShowInfoBox(const QString& Text) {
  VelDialogs::MessageBox(Text, QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
}

bool AskYesNo(const QString& Text) {
  return VelDialogs::MessageBox(Text, QStringLiteral("警告"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes;
}

// A missing column (index -1) and a null value both count as not ticked, so the result of
// FieldIndex can be passed in unchecked.
bool IsTicked(const TVelRecordset& Rows, int Field, int Row) {
  if (Field < 0) return false;
  const QVariant v = Rows.ValueAt(Row, Field);
  if (VarIsEmptyOrNull(v)) return false;
  const QString text = v.toString().trimmed();
  return v.toBool() || text == QStringLiteral("是") || text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

// A field value with the opposite sign; Null and Empty stay as they are,
// a text that is no number is kept.
QVariant Negated(const QVariant& Value) {
  if (VarIsEmptyOrNull(Value)) return Value;
  bool ok = false;
  const double d = Value.toString().trimmed().toDouble(&ok);
  // The result is a number even for text input: the text 12.5 becomes the double -12.5.
  return ok ? QVariant(-d) : Value;
}

}  // namespace sys_capture_frm_cpp

using namespace sys_capture_frm_cpp;

// Builds only the fixed widgets; whatever depends on the function's definition waits for FormInit.
Tfrm_sys_capture::Tfrm_sys_capture(QWidget* AOwner, bool IsMdiChild)
    : TVelFunctionForm(AOwner, IsMdiChild), FActionGrid(nullptr) {
  setObjectName(QStringLiteral("frm_sys_capture"));
  setWindowTitle(QStringLiteral("请选择数据来源"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
  resize(860, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  tbButtons = new QToolBar(this);
  tbButtons->setObjectName(QStringLiteral("tbButtons"));
  tbButtons->setFixedHeight(29);
  tbButtons->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbOK = tbButtons->addAction(QStringLiteral("确定"));
  tbOK->setObjectName(QStringLiteral("tbOK"));
  connect(tbOK, &QAction::triggered, this, [this] { tbOKClick(); });
  tbSave = tbButtons->addAction(QStringLiteral("保存"));
  tbSave->setObjectName(QStringLiteral("tbSave"));
  connect(tbSave, &QAction::triggered, this, [this] { tbSaveClick(); });
  tbClose = tbButtons->addAction(QStringLiteral("关闭"));
  tbClose->setObjectName(QStringLiteral("tbClose"));
  connect(tbClose, &QAction::triggered, this, [this] { tbCloseClick(); });
  layout->addWidget(tbButtons);

  // The main panel: the node tree (added by its manager) beside the work area.
  pnl_frm = new QWidget(this);
  pnl_frm->setObjectName(QStringLiteral("pnl_frm"));
  auto* body = new QHBoxLayout(pnl_frm);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  layout->addWidget(pnl_frm, 1);
  pnl_grid = new QWidget(pnl_frm);
  pnl_grid->setObjectName(QStringLiteral("pnl_grid"));
  body->addWidget(pnl_grid, 1);
  auto* work = new QVBoxLayout(pnl_grid);
  work->setContentsMargins(0, 0, 0, 0);
  work->setSpacing(0);
  auto* strip = new QWidget(pnl_grid);
  strip->setFixedHeight(28);
  auto* stripLayout = new QHBoxLayout(strip);
  stripLayout->setContentsMargins(0, 0, 0, 0);
  pnl_quick_filter = new QWidget(strip);
  pnl_quick_filter->setObjectName(QStringLiteral("pnl_quick_filter"));
  pnl_quick_filter->setFixedWidth(431);
  pnl_filter = new QWidget(strip);
  pnl_filter->setObjectName(QStringLiteral("pnl_filter"));
  stripLayout->addWidget(pnl_quick_filter);
  stripLayout->addWidget(pnl_filter, 1);
  stripLayout->addStretch();
  work->addWidget(strip);
  grd_sys_data = new TVELDBGrids(pnl_grid);
  grd_sys_data->setObjectName(QStringLiteral("grd_sys_data"));
  grd_sys_data->SetFooterVisible(true);
  work->addWidget(grd_sys_data, 1);
  FStatus = new QLabel(pnl_grid);
  work->addWidget(FStatus);
  // The count follows the rows a run hands over and removes too.
  VelShowRowCountIn(grd_sys_data, FStatus);
  // The adapter can wrap the grid only now that it exists, hence the null in the initialiser list.
  FActionGrid = TVelGridActionAdapter(grd_sys_data);
  FDataGrid = std::make_unique<TVelDBGrid>(grd_sys_data);
  connect(grd_sys_data, &TVelDBGridEh::CurrentRowChanged, this, [this](int) { UpdateButtonState(); });

  // Fires once, 100 ms after it is started, so the show event is over before the first query
  // begins.
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(100);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  FCaptureParam = std::make_unique<TVelParameters>();
  FGroupByValues = std::make_unique<TVelParameters>();
}

Tfrm_sys_capture::~Tfrm_sys_capture() = default;

// The order matters: the source schema names the target, the mappings decide which grid columns
// are left out, and the accessor needs the target schema. The state cleared at the start is
// rebuilt from the definition.
bool Tfrm_sys_capture::FormInit() {
  // Hidden while its parts are created; the normal path and the catch block both show it again.
  pnl_frm->hide();
  bool result = false;
  try {
    result = TVelFunctionForm::FormInit();
    // Replaces $Table in the filter texts and is the table name given to the row actions.
    FTableName = SessionParam().GetValue(QStringLiteral("会话信息.操作表名")).toString();
    FCaptureParam->Clear();
    FFieldMappings.clear();
    // These pointers refer to objects owned by FFieldMappings, so both lists are emptied together.
    FFieldMappingPtrs.clear();
    FGroupByFields.clear();
    FGroupByValues->Clear();
    FGroupByMappings.clear();
    // A schema given from outside is used as it stands; otherwise one is loaded for the current
    // global parameters.
    std::shared_ptr<TVelFunctionSchema> schema = FGivenSchema;
    if (!schema) {
      schema = std::make_shared<TVelFunctionSchema>();
      schema->SetGlobalParamstr(GlobalParamstr());
      schema->Initialize();
    }
    SetFunctionSchema(schema);
    VelGrantQueryActions(*GlobalParam);
    CreateTargetSchema();
    InitCapture();
    LoadFieldMappings();
    // The group fields are separated by semicolons, blanks trimmed and empty parts dropped: "sA;
    // ;sB" gives sA and sB.
    if (const TVelParameterInfo* groupBy = schema->Parameters().Find(QStringLiteral("分组条件")))
      for (const QString& field : groupBy->Value().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!field.trimmed().isEmpty()) FGroupByFields << field.trimmed();
    FInteractiveLogic.clear();
    bool interactive = false;
    for (const TVelMappingInfo* m : FFieldMappingPtrs) interactive = interactive || m->MappingType() == mtInteractive;
    // An interactive mapping takes its value from rows the user picks during the run, and the
    // logic named here supplies those rows, so the form refuses to open without it.
    if (interactive) {
      FInteractiveLogic = GetFunctionParam(QStringLiteral("交互逻辑"), false).toString().trimmed();
      if (FInteractiveLogic.isEmpty())
        throw EVelError(QStringLiteral("当前功能存在交互字段，但未进行交互逻辑的定义，无法进行处理。"));
    }
    CreateDataGrid();
    CreateButtonManager(tbButtons, 2, nullptr, &FActionGrid);
    CreateNodeManager(pnl_frm, &FActionGrid, nullptr);
    CreateQuickFilter(grd_sys_data, pnl_quick_filter);
    CreateFilterManager(pnl_filter);
    FilterManager()->SetOnChanged([this](TVelFilterManager*, TVelFilterChangedKinds kinds) { FilterChanged(kinds); });
    FDataAccessor = std::make_unique<TVelDataAccessor>(FTargetSchema.get());
    LoadIcon(QStringLiteral("交接"));
    CreateToolBarConfig(tbButtons);
  } catch (...) {
    pnl_frm->show();
    throw;
  }
  pnl_frm->show();
  MarkFormReady(Timer1);
  return result;
}

// Loads the definition of the function the records are generated in; without a target there is
// nothing to insert into, so a blank name raises.
void Tfrm_sys_capture::CreateTargetSchema() {
  const QString target = FFunctionSchema ? FFunctionSchema->CaptureInfo().TargetFunction().trimmed() : QString();
  if (target.isEmpty()) throw EVelError(QStringLiteral("未定义数据需要交接到的目标功能的功能名称"));
  // Works on a copy, so the form's own GlobalParam keeps naming the source function.
  TVelParameters global(GlobalParamstr());
  global.SetValue(QStringLiteral("功能信息.功能名称"), target);
  FTargetSchema = std::make_shared<TVelFunctionSchema>();
  FTargetSchema->SetGlobalParamstr(global.Str());
  FTargetSchema->Initialize();
}

// FFieldMappings owns the mapping and FFieldMappingPtrs lists it in the same order. The returned
// pointer stays valid until FormInit clears both.
TVelMappingInfo* Tfrm_sys_capture::AddFieldMapping(const QString& FieldName, const QString& Source, TVelMappingSourceKind Kind,
                                                   bool Reverse, TVelMappingType Type) {
  auto m = std::make_unique<TVelMappingInfo>();
  m->SetFieldName(FieldName);
  m->SetSource(Source);
  m->SetSourceKind(Kind);
  m->SetReverse(Reverse);
  m->SetMappingType(Type);
  FFieldMappingPtrs << m.get();
  FFieldMappings.push_back(std::move(m));
  return FFieldMappingPtrs.last();
}

// Copies the definition's mappings one by one, so changing or adding entries in the form does not
// touch the schema.
void Tfrm_sys_capture::LoadFieldMappings() {
  const TVelMappingInfos& mappings = FFunctionSchema->CaptureInfo().Mappings();
  for (int i = 0; i < mappings.Count(); ++i) {
    const TVelMappingInfo* m = mappings.GetItem(i);
    AddFieldMapping(m->FieldName(), m->Source(), m->SourceKind(), m->Reverse(), m->MappingType());
  }
}

// True when an interactive mapping reads this field, compared without regard to case;
// CreateDataGrid uses it to leave the column out.
bool Tfrm_sys_capture::IsInteractiveSource(const QString& FieldName) const {
  for (const TVelMappingInfo* m : FFieldMappingPtrs)
    if (m->MappingType() == mtInteractive && m->Source().compare(FieldName, Qt::CaseInsensitive) == 0) return true;
  return false;
}

void Tfrm_sys_capture::CreateDataGrid() {
  FDataGrid->SetGlobalParamstr(GlobalParamstr());
  FDataGrid->SetShowCheckColumn(true);
  // Set before Initialize, which creates the columns. Fields that are filled interactively are
  // cancelled, since their values are not taken from this grid.
  FDataGrid->SetOnBeforeCreateColumn([this](TVelDBGrid*, const TVelGridColumnInfo* Info, bool& Cancel) {
    Cancel = IsInteractiveSource(Info->FullName());
  });
  FDataGrid->Initialize(FFunctionSchema->Grids().Default());
}

// ---- showing and querying ------------------------------------------------------------

void Tfrm_sys_capture::showEvent(QShowEvent* e) {
  TVelFunctionForm::showEvent(e);
  // Each showing starts anew: the flag tells whether records were generated since the window was
  // last shown.
  FHasGenRecords = false;
  // Before FormInit has finished there are no schemas or grid columns to query for.
  if (FormReady()) Timer1->start();
}

// A window closed (or put out of sight) before its first query ran does not
// query any more: a closed window lives on until its deletion comes round,
// and its query would then run on the parameters of a function already
// closed. Shown again, it queries then.
void Tfrm_sys_capture::hideEvent(QHideEvent* e) {
  Timer1->stop();
  TVelFunctionForm::hideEvent(e);
}

void Tfrm_sys_capture::Timer1Timer() {
  Timer1->stop();
  try {
    // With visible action nodes the first rows come from the node's action; otherwise the plain
    // query runs.
    if (NodeManager() && NodeManager()->Visible() && NodeManager()->HasActionNodes())
      DoNodeClick(nullptr);
    else
      RefreshData();
  } catch (const EVelError& e) {
    ShowInfoBox(e.Message());
  }
}

bool Tfrm_sys_capture::Refresh() {
  RefreshData();
  return true;
}

// Runs the source query with the filter's conditions merged in for this one call. The session's
// own conditions are saved first and put back on success and on a reported error; otherwise the
// filter would pile up: a base of a=1 with filter b=2 would meet b=2 again at the next refresh.
void Tfrm_sys_capture::RefreshData() {
  TVelParameters& session = SessionParam();
  const QVariant where = session.GetValue(QStringLiteral("wherestr"));
  const QVariant having = session.GetValue(QStringLiteral("havingstr"));
  if (QuickFilter()) QuickFilter()->Clear();
  // A guarded pointer, because the window may be destroyed while the query runs; it then reads as
  // null.
  QPointer<QWidget> active = QApplication::activeWindow();
  try {
    TVelProgressInfo progress;
    progress.Show(QStringLiteral("查询..."), 0, TVelProgressStyle::psQuery, false, false);
    progress.SetText(QStringLiteral("正在查询"));
    if (FilterManager()) {
      // The placeholder is replaced in the filter's text only, not in the condition already held
      // by the session.
      const auto withTable = [this](QString Text) { return Text.replace(QStringLiteral("$Table"), FTableName, Qt::CaseInsensitive); };
      session.SetValue(QStringLiteral("wherestr"),
                       MergeWhereClause({VarIsEmptyOrNull(where) ? QString() : where.toString(), withTable(FilterManager()->WhereString())}));
      session.SetValue(QStringLiteral("havingstr"), MergeHavingClause({VarIsEmptyOrNull(having) ? QString() : having.toString(),
                                                                        withTable(FilterManager()->HavingString())}));
    }
    // An operation name already set, for instance by a node's result, is kept; 查询 is only the
    // default.
    if (session.GetValue(QStringLiteral("会话信息.操作名称")).toString().isEmpty())
      session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
    QuerySourceData();
    UpdateButtonState();
  } catch (const EVelError& e) {
    session.SetValue(QStringLiteral("wherestr"), where);
    session.SetValue(QStringLiteral("havingstr"), having);
    ShowInfoBox(e.Message());
    return;
  }
  session.SetValue(QStringLiteral("wherestr"), where);
  session.SetValue(QStringLiteral("havingstr"), having);
  // If the application has no active window after the progress window is gone, the focus goes back
  // to the one that had it.
  if (active && !QApplication::activeWindow()) QApplication::setActiveWindow(active);
}

void Tfrm_sys_capture::QuerySourceData() {
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  // Emptied so that no rows or message of an earlier call are left over.
  rststr.clear();
  rstrs = QVariant();
  // Only a result of 0 counts as failure here; the rows already in the grid then stay.
  if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 0) ShowRows(rstrs);
}

void Tfrm_sys_capture::ShowRows(const QVariant& Rows) {
  FDataGrid->SetRecordset(Rows);
  UpdateButtonState();
}

// Kinds is a bit set, so both parts may run. A filter expression narrows the rows already loaded,
// while a where or having condition needs a new query.
void Tfrm_sys_capture::FilterChanged(int Kinds) {
  if (Kinds & fckFilter) {
    const QString filter = FilterManager()->FilterString();
    FDataGrid->SetFilter(filter);
    FDataGrid->SetFiltered(!filter.isEmpty());
  }
  if (Kinds & (fckWhere | fckHaving)) RefreshData();
}

void Tfrm_sys_capture::DoButtonClick(QObject*, const QString& ActionPath) {
  QVariant rec;
  ExecuteButtonOnRow(FActionGrid, FTableName, ActionPath, rec);
}

// Runs the current node's action and uses its result in one of two ways: parameters become the new
// session and trigger a query, a row set goes straight into the grid. Other results leave the rows
// alone.
void Tfrm_sys_capture::DoNodeClick(QObject*) {
  if (!NodeManager()) return;
  TVelParameters& session = SessionParam();
  // Rebuilt from the caller's extra parameters and the current grid row, so nothing of the
  // previous node remains.
  session.Clear();
  if (FOnGetParameter) {
    QVariant extra;
    FOnGetParameter(this, extra);
    session.AddParamstr(extra);
  }
  session.AddParamstr(GetGridRowParamStr(&FActionGrid, FTableName));
  TVelParameters& record = RecordParam();
  record.Clear();
  AddGridColumnValues(FActionGrid, record);
  NodeManager()->SetRecordParamstr(record.Str());
  NodeManager()->SetSessionParamstr(session.Str());
  QVariant rec;
  const TVelActionResult result = NodeManager()->Execute(rec);
  if (result == arParameter) {
    // The action's result replaces the session rather than adding to it, so the query sees exactly
    // the node's conditions.
    session.Clear();
    session.AddParamstr(rec);
    RefreshData();
  } else if (result == arRecordset) {
    ShowRows(rec);
  }
}

void Tfrm_sys_capture::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F8) ShowParameters();
  TVelFunctionForm::keyReleaseEvent(e);
}

// ---- saving and closing ------------------------------------------------------------------

void Tfrm_sys_capture::tbSaveClick() {
  // Product, function and time joined by hyphens; the time runs down to the second, which keeps
  // successive exports apart.
  const QString name = GlobalParam->GetValue(QStringLiteral("产品信息.产品名称")).toString() + QLatin1Char('-') +
                       GlobalParam->GetValue(QStringLiteral("功能信息.功能名称")).toString() + QLatin1Char('-') +
                       VelNow().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")) + QStringLiteral(".xlsx");
  // The confirmation appears only when the export reports success.
  if (grd_sys_data->ExportToExcel(name))
    VelDialogs::MessageBox(QStringLiteral("数据保存完毕"), QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
}

void Tfrm_sys_capture::tbCloseClick() { SetModalResult(mrCancel); }

// ---- the run -------------------------------------------------------------------------------

void Tfrm_sys_capture::tbOKClick() {
  if (!FDataGrid->HasCheckedRecord()) {
    ShowInfoBox(QStringLiteral("请勾选需要进行处理的记录。"));
    return;
  }
  // Cleared before the confirmation dialog, because what is entered there becomes the starting
  // parameters of every generated row.
  SessionParam().Clear();
  if (!ConfirmBeforeCapture()) return;
  const TVelRecordsetPtr& rows = grd_sys_data->DataSet();
  int ticked = 0;
  const int select = rows ? rows->FieldIndex(kSelect) : -1;
  // Counted as in GenerateRecords, so the progress maximum agrees with the number of rows the run
  // expects.
  for (int r = 0; rows && r < rows->RecordCount(); ++r) ticked += IsTicked(*rows, select, r) ? 1 : 0;
  TVelProgressIndicator indicator(this);
  indicator.setWindowTitle(QStringLiteral("生成..."));
  indicator.SetMax(ticked);
  indicator.SetAction([this](TVelProgressIndicator* Indicator, QObject*) { GenerateRecords(Indicator); });
  // Queued before the modal loop that will deliver it, so the run starts with the progress window
  // already open. With the indicator as context, the call is dropped if the indicator is gone by
  // then.
  QTimer::singleShot(500, &indicator, &TVelProgressIndicator::RunAction);
  VelDialogs::ExecModal(&indicator);
}

// The Before_Confirm form is optional: without it the run goes ahead. With it, only OK lets the
// run start, and the values entered join the session parameters.
bool Tfrm_sys_capture::ConfirmBeforeCapture() {
  TVelFormInfo* form = FFunctionSchema ? FFunctionSchema->Forms().Find(QStringLiteral("Before_Confirm")) : nullptr;
  if (!form) return true;
  Tfrm_sys_session dialog(this);
  dialog.SetGlobalParamstr(GlobalParamstr());
  dialog.SetFormInfo(form);
  dialog.SetDataDicManager(DataDicManager());
  dialog.FormInit();
  if (VelDialogs::ExecModal(&dialog) != mrOk) return false;
  SessionParam().AddParamstr(dialog.SessionParamstr());
  return true;
}

// Shows the target's input form for the current record, but only while FSessionBeforeCapture is
// set and the target has such a form. A cancel returns false, which ends the whole run through
// ProcessRow.
bool Tfrm_sys_capture::InputCaptureParams() {
  TVelFormInfo* form = FTargetSchema ? FTargetSchema->Forms().GAF() : nullptr;
  if (!FSessionBeforeCapture || !form) return true;
  Tfrm_sys_capture_gaf dialog(this);
  dialog.SetGlobalParamstr(GlobalParamstr());
  dialog.SetFormInfo(form);
  dialog.SetDataDicManager(DataDicManager());
  dialog.FormInit();
  // Given after FormInit, so the values worked out so far appear in the finished form.
  dialog.SetSessionParamstr(FCaptureParam->Str());
  if (VelDialogs::ExecModal(&dialog) != mrOk) return false;
  FCaptureParam->AddParamstr(dialog.SessionParamstr());
  // Ticking "do not remind" clears the flag, so the remaining rows of this run go through without
  // the dialog.
  FSessionBeforeCapture = !dialog.NotRemind();
  return true;
}

// Returns the reason for refusing the current row, or an empty text when it may pass.
QString Tfrm_sys_capture::CheckSourceApproved() {
  // The setting belongs to the source system, whose name LoadSourceFunctionParams stores in
  // FFromSystem.
  if (GlobalParam->GetValue(FFromSystem + QStringLiteral(".单据需要审核")).toString() != QStringLiteral("是")) return QString();
  const TVelRecordsetPtr& rows = grd_sys_data->DataSet();
  if (!rows || FCurrentRow < 0 || FCurrentRow >= rows->RecordCount()) return QString();
  // The first field whose name ends in _hChecked decides. Only the text 否 refuses; a blank value
  // or a row set without such a field passes.
  for (int f = 0; f < rows->FieldCount(); ++f)
    if (rows->FieldDef(f).Name.endsWith(QStringLiteral("_hChecked"), Qt::CaseInsensitive))
      return rows->TextAt(FCurrentRow, f).trimmed() == QStringLiteral("否") ? QStringLiteral("当前单据没有进行审核，不能进行交接。")
                                                                          : QString();
  return QString();
}

// Inserts one record from FCaptureParam and shows it in the target grid. Abort is left as it came,
// so a failed insert here does not stop the run.
bool Tfrm_sys_capture::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  return InsertTargetRecord(*FCaptureParam, rstrs, true);
}

// Runs the target's insert with the given parameters. Recordset receives the rows the insert
// returns, and Append decides whether they are also shown and remembered for grouping.
bool Tfrm_sys_capture::InsertTargetRecord(TVelParameters& Params, QVariant& Recordset, bool Append) {
  if (!FDataAccessor) FDataAccessor = std::make_unique<TVelDataAccessor>(FTargetSchema.get());
  // The accessor holds plain pointers, so they are set again before each insert; Params may be a
  // different object from call to call.
  FDataAccessor->GlobalParam = GlobalParam.get();
  FDataAccessor->RecordParam = &RecordParam();
  FDataAccessor->SessionParam = &Params;
  Params.SetValue(QStringLiteral("会话信息.数据字典字符串"), FDataAccessor->DataDicString());
  if (!FDataAccessor->Insert(rstno, rststr, Recordset)) return false;
  if (Append) AppendGeneratedRecord(Recordset, true);
  return true;
}

// Does two separate things: shows the rows in the target grid if asked to, and remembers the first
// row as the pattern of its group unless the group is already known.
void Tfrm_sys_capture::AppendGeneratedRecord(const QVariant& Recordset, bool Append) {
  const TVelRecordsetPtr rows = VarToRecordset(Recordset);
  if (!rows || rows->IsEmpty()) return;
  if (Append && FTargetGrid) FTargetGrid->GridAppendRecord(Recordset);
  if (FGroupByFields.isEmpty() || !FGroupByDataSet || LocateGroup()) return;
  // The values must follow the column order laid down by BuildGroupByDataSet: group fields first,
  // then the mapped target fields.
  QVariantList values;
  for (const QString& field : FGroupByFields) values << FGroupByValues->GetValue(field);
  rows->First();
  for (const auto& mapping : FGroupByMappings) {
    const int f = rows->FieldIndex(mapping.second);
    // A field missing from the result still takes up its place with an empty value; otherwise the
    // later values would slip into the wrong columns.
    values << (f < 0 ? QVariant() : rows->Value(f));
  }
  FGroupByDataSet->AppendRecord(values);
}

// Updates rows already shown under the same key and appends the rest. With keys 5 and 7 shown and
// 7 and 9 coming in, the second row is updated and 9 is appended.
void Tfrm_sys_capture::PutGeneratedRecord(const QVariant& Recordset, const QString& KeyField) {
  const TVelRecordsetPtr rows = VarToRecordset(Recordset);
  const TVelRecordsetPtr shown = FTargetGrid ? FTargetGrid->GridDataSet() : nullptr;
  const int key = rows ? rows->FieldIndex(KeyField) : -1;
  const int shownKey = shown ? shown->FieldIndex(KeyField) : -1;
  // Without the key on both sides, or with nothing shown yet, there is nothing to match, so all
  // rows are appended.
  if (key < 0 || shownKey < 0 || shown->IsEmpty()) {
    AppendGeneratedRecord(Recordset, true);
    return;
  }
  if (rows->IsEmpty()) return;
  QHash<QString, int> shownAt;
  for (int r = 0; r < shown->RecordCount(); ++r) {
    const QString k = shown->TextAt(r, shownKey);
    // Blank keys are not indexed, and for a repeated key the last shown row wins because insert
    // replaces the entry.
    if (!k.isEmpty()) shownAt.insert(k, r);
  }
  const TVelRecordsetPtr fresh = rows->CloneStructure();
  for (int r = 0; r < rows->RecordCount(); ++r) {
    QVariantList values;
    for (int f = 0; f < rows->FieldCount(); ++f) values << rows->ValueAt(r, f);
    const auto at = shownAt.constFind(rows->TextAt(r, key));
    if (at == shownAt.constEnd() || rows->TextAt(r, key).isEmpty()) {
      fresh->AppendRecord(values);
      continue;
    }
    // The grid updates its current record from a row set, so each matching row is wrapped in a set
    // of its own and the cursor is moved first.
    const TVelRecordsetPtr one = rows->CloneStructure();
    one->AppendRecord(values);
    one->First();
    shown->SetRecNo(at.value() + 1);
    FTargetGrid->GridUpdateRecord(VarFromRecordset(one));
  }
  if (!fresh->IsEmpty()) {
    fresh->First();
    FTargetGrid->GridAppendRecord(VarFromRecordset(fresh));
  }
  // The grid is already up to date; this call only remembers the group.
  AppendGeneratedRecord(Recordset, false);
}

// Compares the current FGroupByValues as text with the leading columns of each remembered row. On
// a match it also moves the cursor there, although the method is const; GetGroupByParamstr relies
// on that.
bool Tfrm_sys_capture::LocateGroup() const {
  if (!FGroupByDataSet || FGroupByFields.isEmpty()) return false;
  for (int r = 0; r < FGroupByDataSet->RecordCount(); ++r) {
    bool same = true;
    for (int i = 0; i < FGroupByFields.size() && same; ++i)
      same = FGroupByDataSet->TextAt(r, i) == FGroupByValues->GetValue(FGroupByFields[i]).toString();
    if (same) {
      FGroupByDataSet->SetRecNo(r + 1);
      return true;
    }
  }
  return false;
}

// Returns the remembered target values under their plain field names; without a matching group the
// string holds no values.
QVariant Tfrm_sys_capture::GetGroupByParamstr() const {
  TVelParameters out;
  if (LocateGroup()) {
    const int row = FGroupByDataSet->RecNo() - 1;
    // The mapped values start right after the group columns: with two group fields, mapping 0 is
    // in column 2.
    for (int i = 0; i < FGroupByMappings.size(); ++i)
      out.SetValue(FGroupByMappings[i].first, FGroupByDataSet->ValueAt(row, FGroupByFields.size() + i));
  }
  return out.Str();
}

// Lays out the memory of one run: a prefixed column for each group field, then one for each usable
// element of the target. FGroupByMappings records, in the same order, which field name belongs to
// which full name.
void Tfrm_sys_capture::BuildGroupByDataSet() {
  FGroupByDataSet.reset();
  FGroupByMappings.clear();
  if (FGroupByFields.isEmpty()) return;
  FGroupByDataSet = TVelRecordset::Create();
  for (const QString& field : FGroupByFields) FGroupByDataSet->AddField(kGroupPrefix + field, TVelFieldType::ftWideString, 255);
  TVelDataInfo* data = FTargetSchema && FTargetSchema->Datas().Count() > 0 ? FTargetSchema->Datas().Default() : nullptr;
  for (int i = 0; data && i < data->ElementCount(); ++i) {
    const TVelElementInfo* e = data->Element(i);
    TVelDataType type = dtString;
    try {
      type = DataTypeFromName(e->DataType());
    } catch (const EVelError&) {
      // An element without a known type is grouped as text.
    }
    // Long texts and binary values are not carried from one record to another; the columns here
    // are texts of 255 characters.
    if (type == dtText || type == dtBlob) continue;
    // Skipped before the mapping is added too, so columns and mappings stay in step.
    if (FGroupByDataSet->HasField(e->FullName())) continue;
    FGroupByMappings << qMakePair(e->FieldName(), e->FullName());
    FGroupByDataSet->AddField(e->FullName(), TVelFieldType::ftWideString, 255);
  }
}

// Fills FCaptureParam for the current row in layers: the caller's extras, the values of a known
// group, the mappings, and bound defaults for what is still empty. Each mapping overrides what
// came before it, and the fixed entries at the end override everything.
void Tfrm_sys_capture::BuildCaptureParams() {
  TVelParameters& p = *FCaptureParam;
  if (FOnGetParameter) {
    QVariant extra;
    FOnGetParameter(this, extra);
    p.AddParamstr(extra);
  }
  // For source rows with group values A, A, B the first A finds nothing, the second A takes over
  // the values of the record generated for the first, and B starts afresh.
  if (LocateGroup()) p.AddParamstr(GetGroupByParamstr());
  const TVelRecordsetPtr& rows = grd_sys_data->DataSet();
  for (const TVelMappingInfo* m : FFieldMappingPtrs) {
    // Filled later by ApplyInteractiveRow, once the user has picked.
    if (m->MappingType() == mtInteractive) continue;
    // The source text is itself the value here; the reverse flag plays no part.
    if (m->SourceKind() == mskConstant) {
      p.SetValue(m->FieldName(), m->Source());
      continue;
    }
    const int f = rows ? rows->FieldIndex(m->Source()) : -1;
    // An unknown source field leaves the parameter as the earlier layers set it.
    if (f < 0 || FCurrentRow < 0) continue;
    const QVariant value = rows->ValueAt(FCurrentRow, f);
    p.SetValue(m->FieldName(), m->Reverse() ? Negated(value) : value);
  }
  TVelDataInfo* data = FTargetSchema && FTargetSchema->Datas().Count() > 0 ? FTargetSchema->Datas().Default() : nullptr;
  for (int i = 0; data && i < data->ElementCount(); ++i) {
    const TVelElementInfo* e = data->Element(i);
    // Elements of the sections 内部 and 扩展 get no bound default.
    if (e->Section() == QStringLiteral("内部") || e->Section() == QStringLiteral("扩展")) continue;
    // A bound value only fills a gap; one obtained from a group or a mapping stays.
    if (!VarIsEmptyOrNull(p.GetValue(e->FieldName())) && !p.GetValue(e->FieldName()).toString().isEmpty()) continue;
    const QVariant bound = GlobalParam->GetValue(QStringLiteral("参数绑定.") + e->FieldName());
    // A binding of 0 counts as not bound, like an empty one.
    if (VarIsEmptyOrNull(bound) || bound.toString().isEmpty() || bound.toString() == QStringLiteral("0")) continue;
    p.SetValue(e->FieldName(), bound);
  }
  p.SetValue(QStringLiteral("hCMode"), QStringLiteral("交接"));
  p.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("增加"));
  // GlobalParam carries the target's parameters at this point, as GenerateRecords lays them over
  // before the first row.
  p.SetValue(QStringLiteral("会话信息.操作表名"), GlobalParam->GetValue(QStringLiteral("数据信息.表名")));
}

// Lays one picked row over the prepared parameters; fields the row set does not have leave them
// unchanged.
void Tfrm_sys_capture::ApplyInteractiveRow(const TVelRecordset& Rows, int Row) {
  for (const TVelMappingInfo* m : FFieldMappingPtrs) {
    if (m->MappingType() != mtInteractive) continue;
    const int f = Rows.FieldIndex(m->Source());
    if (f >= 0) FCaptureParam->SetValue(m->FieldName(), Rows.ValueAt(Row, f));
  }
}

// Lets an optional query of the source function rework the parameters: the fields of its first row
// overwrite those of the same name. No logic or an empty result changes nothing; a failed query
// returns false and ends the run.
bool Tfrm_sys_capture::ApplyParameterTransform() {
  const TVelParameterInfo* logic = FFunctionSchema->Parameters().Find(QStringLiteral("参数变换逻辑"));
  if (!logic || logic->Value().trimmed().isEmpty()) return true;
  // A copy carries the logic's name as the operation, so FCaptureParam keeps 增加 for the insert.
  TVelParameters session(FCaptureParam->Str());
  session.SetValue(QStringLiteral("会话信息.操作名称"), logic->Value().trimmed());
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  QVariant rows;
  // Uses the schema's own global parameters because the form's GlobalParam speaks for the target
  // during a run.
  if (proxy.query(FFunctionSchema->GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rows) != 1) return false;
  const TVelRecordsetPtr rs = VarToRecordset(rows);
  if (rs && !rs->IsEmpty())
    for (int f = 0; f < rs->FieldCount(); ++f) FCaptureParam->SetValue(rs->FieldDef(f).Name, rs->ValueAt(0, f));
  return true;
}

// Loads the parameters of another function by naming it in GlobalParam for the length of the call.
// They are returned under system and name, joined by a dot.
QVariant Tfrm_sys_capture::LoadSourceFunctionParams(const QString& FunctionName) {
  TVelParameters out;
  // Put back right after the call and also when something raises, or later steps would work on the
  // wrong function.
  const QVariant before = GlobalParam->GetValue(QStringLiteral("功能信息.功能名称"));
  GlobalParam->SetValue(QStringLiteral("功能信息.功能名称"), FunctionName);
  try {
    Tcio_sys_function proxy(VelSuiteLocation(*GlobalParam));
    QVariant rows;
    int no = 0;
    QString text;
    const int done = proxy.LoadParam(GlobalParamstr(), QVariant(), QVariant(), no, text, rows);
    GlobalParam->SetValue(QStringLiteral("功能信息.功能名称"), before);
    const TVelRecordsetPtr rs = VarToRecordset(rows);
    if (done == 0 || !rs) return out.Str();
    for (int r = 0; r < rs->RecordCount(); ++r) {
      const QString system = rs->TextAt(r, rs->FieldIndex(QStringLiteral("sSystem")));
      // The first row's system is kept as the source system, whose settings CheckSourceApproved
      // reads.
      if (FFromSystem.isEmpty()) FFromSystem = system;
      out.SetValue(system + QLatin1Char('.') + rs->TextAt(r, rs->FieldIndex(QStringLiteral("sName"))),
                   rs->ValueAt(r, rs->FieldIndex(QStringLiteral("sValue"))));
    }
  } catch (...) {
    GlobalParam->SetValue(QStringLiteral("功能信息.功能名称"), before);
    throw;
  }
  return out.Str();
}

// Takes one prepared record through transform, input form, approval check and insert. False stops
// the run, true goes on to the next record; Removed tells the caller whether the source row has
// left the grid.
bool Tfrm_sys_capture::ProcessRow(bool MoveOn, bool& Removed) {
  Removed = false;
  if (!ApplyParameterTransform()) return false;
  if (!InputCaptureParams()) return false;
  const QString refusal = CheckSourceApproved();
  // Yes means going on with the remaining rows: the refused one is not generated and stays in the
  // grid. No ends the run.
  if (!refusal.isEmpty()) return AskYesNo(refusal + QStringLiteral("\n\r是否继续？"));
  bool abort = false;
  if (GenerateRecord(abort)) {
    // MoveOn is set for the last record made from a source row, so the row is not deleted while
    // picks are still to be handled. Grid rows count from 1, so index 0 is grid row 1.
    if (MoveOn && FCurrentRow >= 0) {
      grd_sys_data->_DeleteRow(FCurrentRow + 1);
      Removed = true;
    }
    FHasGenRecords = true;
  }
  return !abort;
}

// Works through the ticked rows of the grid from top to bottom, generating one record for each, or
// one for each picked row when there is an interactive logic. A false from any step ends the run;
// records generated by then remain.
void Tfrm_sys_capture::GenerateRecords(TVelProgressIndicator* Indicator) {
  FRunIndicator = Indicator;
  if (Indicator) Indicator->SetText(QStringLiteral("正在进行生成前的准备工作"));
  BuildGroupByDataSet();
  FSessionBeforeCapture = true;
  // Taken before the target's and source's parameters are laid over GlobalParam; it serves the
  // interactive dialog and the restoring at the end.
  const QVariant snapshot = GlobalParamstr();
  // Cleans up on every way out, early returns and exceptions included. AfterGenerate runs first,
  // while GlobalParam and the group rows are still those of the run.
  struct TAfterRun {
    Tfrm_sys_capture* Form;
    const QVariant& Snapshot;
    ~TAfterRun() {
      Form->FCurrentRow = -1;
      Form->FRunIndicator = nullptr;
      // An exception leaving a destructor would terminate the program, so it is stopped here and
      // the restoring below still takes place.
      try {
        Form->AfterGenerate();
      } catch (...) {
      }
      Form->GlobalParam->AddParamstr(Snapshot);
      Form->FGroupByDataSet.reset();
    }
  } afterRun{this, snapshot};
  BeforeGenerate();
  // Asked only if BeforeGenerate has left the flag set; a No suppresses the input form for all
  // rows.
  if (FSessionBeforeCapture) FSessionBeforeCapture = AskYesNo(QStringLiteral("数据生成前，是否需要显示交互画面？"));
  // From here on the insert, the bound values and the table name are those of the target.
  GlobalParam->AddParamstr(FTargetSchema->GlobalParamstr());
  const QString source = FFunctionSchema->CaptureInfo().SrcFunction().trimmed();
  if (!source.isEmpty()) GlobalParam->AddParamstr(LoadSourceFunctionParams(source));

  // Held by value, so the row set stays alive while events are processed inside the loop.
  const TVelRecordsetPtr rows = grd_sys_data->DataSet();
  if (!rows) return;
  const int select = rows->FieldIndex(kSelect);
  int total = 0;
  for (int r = 0; r < rows->RecordCount(); ++r) total += IsTicked(*rows, select, r) ? 1 : 0;
  int handled = 0;
  int row = 0;
  // Rows vanish while the loop runs, so the count is read anew each time. With rows 0 and 2 of
  // three ticked, row 0 is handled and removed, the old row 2 moves to index 1 and is found there.
  while (row < rows->RecordCount() && handled < total) {
    if (!IsTicked(*rows, select, row)) {
      ++row;
      continue;
    }
    if (Indicator) {
      Indicator->SetText(QStringLiteral("正在进行记录的生成 (%1 / %2)").arg(Indicator->Position() + 1).arg(Indicator->Max()));
      // Lets a click on the progress window through, so an abort is noticed here, between two
      // source rows.
      QApplication::processEvents();
      if (Indicator->Abort()) return;
    }
    FCurrentRow = row;
    grd_sys_data->Set_Row(row + 1);
    // Each row starts from the session parameters alone, so nothing computed for the previous row
    // leaks in.
    FCaptureParam->Clear();
    FCaptureParam->AddParamstr(SessionParamstr());
    FGroupByValues->Clear();
    // Must be filled before BuildCaptureParams, which looks the group up by these values.
    for (const QString& field : FGroupByFields) {
      const int f = rows->FieldIndex(field);
      if (f >= 0) FGroupByValues->SetValue(field, rows->ValueAt(row, f));
    }
    BuildCaptureParams();
    bool removed = false;
    if (FInteractiveLogic.isEmpty()) {
      if (!ProcessRow(true, removed)) return;
    } else {
      QVariant chosen;
      // Given the snapshot, since GlobalParam now carries the target's parameters. A false result
      // ends the run, not just this row.
      if (!ShowCaptureSession(snapshot, FCaptureParam->Str(), FInteractiveLogic, chosen, FFunctionSchema.get())) return;
      const TVelRecordsetPtr picked = VarToRecordset(chosen);
      const QVariant base = FCaptureParam->Str();
      // Confirming without a pick generates nothing; the row stays in the grid but still counts as
      // handled.
      const int count = picked ? picked->RecordCount() : 0;
      for (int k = 0; k < count; ++k) {
        // The transform and the input form may have changed the parameters for the previous pick,
        // so the prepared state is put back first.
        if (k > 0) {
          FCaptureParam->Clear();
          FCaptureParam->AddParamstr(base);
        }
        ApplyInteractiveRow(*picked, k);
        if (!ProcessRow(k == count - 1, removed)) return;
      }
    }
    ++handled;
    if (Indicator) Indicator->StepIt();
    // After a removal the next row already stands at this index; stepping on would skip it.
    if (!removed) ++row;
  }
}
