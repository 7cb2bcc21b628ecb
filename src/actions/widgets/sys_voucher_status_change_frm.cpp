/*
 * Lists vouchers with a tick each, shows the lines of the current one, and runs the action
 * FOnAction on each ticked voucher. FormInit loads the schema and builds the node tree and both
 * grids' columns from it, so it has to run before the window is shown. Showing the window or
 * clicking a node calls RunNode, which gets the vouchers through QueryList or straight from the
 * node and passes them to ShowHead, which in turn calls QueryDetail. KeyCondition supplies the
 * condition that finds one voucher, both for its lines and for the action.
 */
#include "actions/widgets/sys_voucher_status_change_frm.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelDataTypes.h"
#include "core/VelSqlUtils.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_voucher.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace VoucherStatusChangeFrm {

QString SCT(const char* utf8) { return QString::fromUtf8(utf8); }

// Null without data or without a match; the column callbacks in FormInit take that as a reason to
// drop the column.
const TVelElementInfo* ElementOf(const TVelDataInfo* Data, const QString& FullName) {
  return Data ? Data->FindElement(FullName) : nullptr;
}

bool IsHeadElement(const TVelElementInfo& Element) { return VelElementSection(Element) == SCT("基本"); }

bool IsTextOrBlob(const TVelElementInfo& Element) {
  const TVelDataType type = DataTypeFromName(Element.DataType());
  return type == dtText || type == dtBlob;
}

}  // namespace VoucherStatusChangeFrm

using namespace VoucherStatusChangeFrm;

// A blank section falls back to the group: a section of spaces with the group "明细" gives "明细".
QString VelElementSection(const TVelElementInfo& Element) {
  const QString section = Element.Section().trimmed();
  return section.isEmpty() ? Element.Group().trimmed() : section;
}

// One element in the section "明细" is enough. FormInit uses the answer to decide whether the lower
// pane exists for the user.
bool VelHasLineElements(const TVelDataInfo* Data) {
  if (!Data) return false;
  for (int i = 0; i < Data->ElementCount(); ++i)
    if (VelElementSection(*Data->Element(i)) == SCT("明细")) return true;
  return false;
}

// Takes the schema's own grid if it has columns, else derives one column per data element. Null
// when there is neither. The columns are copies, so the result belongs to the caller and the
// schema stays unchanged.
std::unique_ptr<TVelGridInfo> VelVoucherGridInfo(const TVelFunctionSchema& Schema) {
  auto grid = std::make_unique<TVelGridInfo>();
  const TVelGridInfo* defined = Schema.Grids().Default();
  if (defined && defined->ColumnCount() > 0) {
    grid->SetName(defined->Name());
    for (int i = 0; i < defined->ColumnCount(); ++i) {
      auto column = std::make_unique<TVelGridColumnInfo>();
      column->Assign(*defined->Column(i));
      grid->AddColumn(std::move(column));
    }
    return grid;
  }
  const TVelDataInfo* data = Schema.Datas().Default();
  if (!data) return nullptr;
  grid->SetName(SCT("Default"));
  for (int i = 0; i < data->ElementCount(); ++i) {
    const TVelElementInfo& e = *data->Element(i);
    // An imInput element gets no column at all, while an imHide element further down still gets
    // one that is invisible, so its value can be looked up by column.
    if (e.InteractiveMeans() == imInput) continue;
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetCaption(e.Caption());
    column->SetDataType(DataTypeFromName(e.DataType()));
    column->SetFullName(e.FullName());
    // The count before adding is the new index, so skipped elements leave no gap: of A, B
    // (imInput) and C, A gets 0 and C gets 1.
    column->SetIndex(grid->ColumnCount());
    column->SetLength(e.MaxLength());
    column->SetPrecision(e.DisplayPrecision());
    column->SetWidth(e.Width());
    column->SetSumType(StrToSumType(e.SumType()));
    column->SetVisible(e.InteractiveMeans() != imHide && e.Visible());
    column->SetRedWhenNegative(true);
    // Reads the type back from the column, so SetDataType has to come first.
    column->SetAlignment(IsNumericDataType(column->DataType()) ? taRightJustify : taLeftJustify);
    column->SetCanBeSave(true);
    grid->AddColumn(std::move(column));
  }
  return grid;
}

// Builds the controls and the two grid wrappers without columns. FActionGrid starts on null
// because grd_head does not exist yet, and gets its grid further down.
Tfrm_sys_voucher_status_change::Tfrm_sys_voucher_status_change(QWidget* AOwner)
    : TVelFunctionForm(AOwner, false), FActionGrid(nullptr) {
  setObjectName(SCT("frm_sys_voucher_status_change"));
  setWindowTitle(SCT("审核"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  resize(800, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  tbButtons = new QToolBar(this);
  tbButtons->setObjectName(SCT("tbButtons"));
  tbButtons->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btn_ok = tbButtons->addAction(SCT("确定"));
  btn_ok->setObjectName(SCT("btn_ok"));
  connect(btn_ok, &QAction::triggered, this, [this] { btn_okClick(); });
  btn_exit = tbButtons->addAction(SCT("关闭"));
  btn_exit->setObjectName(SCT("btn_exit"));
  btn_exit->setToolTip(SCT("关闭本操作画面"));
  connect(btn_exit, &QAction::triggered, this, [this] { btn_exitClick(); });
  layout->addWidget(tbButtons);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] { btn_exitClick(); });

  // The node tree goes in front of the work area (the node manager puts it
  // into this row).
  pnl_main = new QWidget(this);
  pnl_main->setObjectName(SCT("pnl_main"));
  auto* row = new QHBoxLayout(pnl_main);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  layout->addWidget(pnl_main, 1);
  spl_detail = new QSplitter(Qt::Vertical, pnl_main);
  spl_detail->setObjectName(SCT("spl_detail"));
  row->addWidget(spl_detail, 1);

  pnl_head = new QWidget(spl_detail);
  pnl_head->setObjectName(SCT("pnl_head"));
  auto* head = new QVBoxLayout(pnl_head);
  head->setContentsMargins(0, 0, 0, 0);
  pgc_head = new QTabWidget(pnl_head);
  head->addWidget(pgc_head);
  auto* basic = new QWidget(pgc_head);
  auto* basicLayout = new QVBoxLayout(basic);
  basicLayout->setContentsMargins(0, 0, 0, 0);
  basicLayout->setSpacing(0);
  pnl_filter = new QWidget(basic);
  pnl_filter->setObjectName(SCT("pnl_filter"));
  pnl_filter->setFixedHeight(28);
  basicLayout->addWidget(pnl_filter);
  grd_head = new TVELDBGrids(basic);
  grd_head->setObjectName(SCT("grd_head"));
  // Highlighting several rows is separate from ticking them: btn_okClick goes by the check column.
  grd_head->View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grd_head->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
  basicLayout->addWidget(grd_head, 1);
  pgc_head->addTab(basic, SCT("基本信息"));
  FHeadGrid = std::make_unique<TVelDBGrid>(grd_head);
  // The node manager is given the address of this member in FormInit, so the adapter has to stay a
  // member and be filled before that.
  FActionGrid = TVelGridActionAdapter(grd_head);

  pnl_detail = new QWidget(spl_detail);
  pnl_detail->setObjectName(SCT("pnl_detail"));
  auto* detail = new QVBoxLayout(pnl_detail);
  detail->setContentsMargins(0, 0, 0, 0);
  pgc_detail = new QTabWidget(pnl_detail);
  detail->addWidget(pgc_detail);
  auto* lines = new QWidget(pgc_detail);
  auto* linesLayout = new QVBoxLayout(lines);
  linesLayout->setContentsMargins(0, 0, 0, 0);
  grd_detail = new TVELDBGrids(lines);
  grd_detail->setObjectName(SCT("grd_detail"));
  linesLayout->addWidget(grd_detail);
  pgc_detail->addTab(lines, SCT("明细信息"));
  FDetailGrid = std::make_unique<TVelDBGrid>(grd_detail);
  // Extra height is shared 3 to 2 between the vouchers and their lines: of 100 added pixels about
  // 60 go to the upper pane.
  spl_detail->setStretchFactor(0, 3);
  spl_detail->setStretchFactor(1, 2);

  grd_head->SetOnCellClick([this](int, int) { QueryDetail(); });
}

Tfrm_sys_voucher_status_change::~Tfrm_sys_voucher_status_change() {
  // The managers hold the grid adapter and the panels; they go first.
  FNodeManager.reset();
}

// The base class goes first and its result is returned, but the rest runs whatever that result is.
bool Tfrm_sys_voucher_status_change::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  auto schema = std::make_shared<TVelFunctionSchema>();
  schema->SetGlobalParamstr(GlobalParamstr());
  schema->Initialize();
  SetFunctionSchema(schema);
  // Borrowed from the schema and captured by both column callbacks below, so the schema has to
  // stay in place as long as the grids may create columns.
  const TVelDataInfo* data = schema->Datas().Default();

  // The tree: read-only, without the hand-over nodes.
  FNodeManager = std::make_unique<TVelActionNodeManager>(pnl_main);
  FNodeManager->SetGlobalParamstr(GlobalParamstr());
  FNodeManager->SetDataDicManager(FDataDicManager.get());
  FNodeManager->SetFunctionSchema(FFunctionSchema.get());
  FNodeManager->SetDBGrid(&FActionGrid);
  FNodeManager->SetReadOnly(true);
  // Set before Initialize() so that it is in place when the nodes are made. A caption such as
  // "交接\A" is cancelled; "交接" without the backslash stays.
  FNodeManager->OnBeforeCreateNode = [](QObject*, const TVelNodeInfo* Info, bool& Cancel) {
    if (Info && Info->Caption().contains(SCT("交接\\"))) Cancel = true;
  };
  FNodeManager->OnClick = [this](QObject* Sender) { DoNodeClick(Sender); };
  FNodeManager->Initialize();

  // One set of columns serves both grids, and the callbacks split it into head and lines. The
  // window owns it because the grids are handed a bare pointer.
  FGridInfo = VelVoucherGridInfo(*schema);
  // Head columns: head elements other than long texts and pictures.
  FHeadGrid->SetGlobalParamstr(GlobalParamstr());
  FHeadGrid->SetShowCheckColumn(true);
  FHeadGrid->SetOnBeforeCreateColumn([data](TVelDBGrid*, const TVelGridColumnInfo* Info, bool& Cancel) {
    const TVelElementInfo* e = ElementOf(data, Info->FullName());
    Cancel = !e || !IsHeadElement(*e) || IsTextOrBlob(*e);
  });
  FHeadGrid->Initialize(FGridInfo.get());

  FHasDetail = VelHasLineElements(data);
  if (FHasDetail) {
    FDetailGrid->SetGlobalParamstr(GlobalParamstr());
    // Takes every element outside the section "基本", not just those in "明细", and unlike the head
    // grid it keeps long texts and pictures.
    FDetailGrid->SetOnBeforeCreateColumn([data](TVelDBGrid*, const TVelGridColumnInfo* Info, bool& Cancel) {
      const TVelElementInfo* e = ElementOf(data, Info->FullName());
      Cancel = !e || IsHeadElement(*e);
    });
    FDetailGrid->Initialize(FGridInfo.get());
  }
  pnl_detail->setVisible(FHasDetail);
  // Handle 1 is the bar between the two panes. It is hidden along with the lower one, so no loose
  // bar remains below the list.
  spl_detail->handle(1)->setVisible(FHasDetail);

  CreateQuickFilter(grd_head, pnl_filter);
  return result;
}

void Tfrm_sys_voucher_status_change::showEvent(QShowEvent* e) {
  TVelFunctionForm::showEvent(e);
  // Showing lists the vouchers again once the window is up.
  QTimer::singleShot(0, this, [this] {
    // This runs from the event loop, where an exception must not escape through Qt, so the error
    // is caught and shown here.
    try {
      RunNode();
    } catch (const EVelError& error) {
      VelDialogs::ShowInfo(error.Message());
    }
  });
}

void Tfrm_sys_voucher_status_change::DoNodeClick(QObject*) { RunNode(); }

// Without action nodes the plain list is queried. Otherwise the node answers either values, which
// become the session for QueryList, or finished rows, which are shown directly. Any other result
// leaves the list as it is.
void Tfrm_sys_voucher_status_change::RunNode() {
  if (!FNodeManager || !FNodeManager->HasActionNodes()) {
    QueryList();
    return;
  }
  FNodeManager->SetRecordParamstr(RecordParamstr());
  FNodeManager->SetSessionParamstr(SessionParamstr());
  QVariant rec;
  const TVelActionResult result = FNodeManager->Execute(rec);
  if (result == arParameter) {
    // Cleared first so that no condition of the node used before stays behind in the next query.
    SessionParam().Clear();
    SessionParam().AddParamstr(rec);
    QueryList();
  } else if (result == arRecordset) {
    ShowHead(rec);
  }
}

bool Tfrm_sys_voucher_status_change::QueryList() {
  TVelProgressInfo progress;
  progress.Show(SCT("查询"), 0, TVelProgressStyle::psQuery, false, false);
  Tcio_sys_voucher proxy(VelSuiteLocation(*GlobalParam));
  // The node's texts and the window's own condition, for this query only.
  TVelParameters session;
  session.AddParamstr(SessionParamstr());
  // Reads a condition from the window's session; a missing or Null one becomes an empty text, so
  // that MergeWhereClause gets three texts in every case.
  const auto text = [&](const char* name) {
    const QVariant v = SessionParam().GetValue(SCT(name));
    return VarIsEmptyOrNull(v) ? QString() : v.toString();
  };
  session.SetValue(SCT("wherestr"), MergeWhereClause({text("wherestr"), text("appendwherestr"), FAppendWhereStr}));
  // Its content is already part of "wherestr"; left filled, the same condition would be sent
  // twice.
  session.SetValue(SCT("appendwherestr"), QString());
  rststr.clear();
  rstrs = QVariant();
  // 0 means the query failed. The return comes before ShowHead, so the vouchers listed earlier
  // stay on screen.
  if (proxy.QueryHead(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) == 0) return false;
  ShowHead(rstrs);
  return true;
}

void Tfrm_sys_voucher_status_change::ShowHead(const QVariant& Rows) {
  if (QuickFilter()) QuickFilter()->Clear();
  FHeadGrid->SetRecordset(Rows);
  // The old lines are cleared here because QueryDetail returns early when the new list is empty
  // and would leave them standing.
  if (FHasDetail && grd_detail->DataSet()) grd_detail->_ClearRows();
  QueryDetail();
}

// Row counts from 0. The result starts with " WHERE ", or is empty when the row is out of range or
// nothing identifies the voucher.
QString Tfrm_sys_voucher_status_change::KeyCondition(int Row) const {
  const TVelRecordsetPtr& rows = grd_head->DataSet();
  if (!rows || Row < 0 || Row >= rows->RecordCount()) return QString();
  // A voucher is one unit under its vid: the id alone finds it.
  const int vidField = rows->FieldIndex(FTableName + SCT("_vid"));
  if (vidField >= 0 && !rows->IsNullAt(Row, vidField)) {
    bool ok = false;
    const qint64 vid = rows->ValueAt(Row, vidField).toString().trimmed().toLongLong(&ok);
    // With the table "T" and the id 12 this gives " WHERE T.vid = 12". An empty or non-numeric id
    // falls through to the comparison of head fields.
    if (ok) return SCT(" WHERE %1.vid = %2").arg(FTableName).arg(vid);
  }
  const TVelDataInfo* data = FFunctionSchema ? FFunctionSchema->Datas().Default() : nullptr;
  QStringList terms;
  // Without an id the voucher is described by all its head columns joined with AND. Columns that
  // have no schema element or no field in the rows are skipped.
  for (const TVelGridColumn& column : grd_head->Columns()) {
    const TVelElementInfo* e = ElementOf(data, column.FieldName);
    const int field = rows->FieldIndex(column.FieldName);
    if (!e || !IsHeadElement(*e) || field < 0) continue;
    const QString value = rows->IsNullAt(Row, field) ? QString() : rows->ValueAt(Row, field).toString();
    // A number is written plainly only when it is one.
    const bool plain = IsNumericTypeName(e->DataType()) && VelIsPlainNumber(value);
    // The three texts go through one arg() call, which replaces them in a single pass, so a value
    // that itself contains "%1" is not filled in again.
    terms << SCT("%1.%2 = %3").arg(e->TableName(), e->FieldName(), plain ? value.trimmed() : VelSqlLiteral(value));
  }
  return terms.isEmpty() ? QString() : SCT(" WHERE ") + terms.join(SCT(" AND "));
}

void Tfrm_sys_voucher_status_change::QueryDetail() {
  if (!FHasDetail || grd_head->_RowIsEmpty()) return;
  TVelParameters session;
  session.AddParamstr(SessionParamstr());
  // Replaces the list's condition in this local copy, so the lines are found by the current
  // voucher alone while the window's session keeps its values.
  session.SetValue(SCT("wherestr"), KeyCondition(FActionGrid.GridCurrentRow()));
  session.SetValue(SCT("会话信息.操作名称"), SCT("查询"));
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  QVariant lines;
  if (proxy.query(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, lines) == 0) return;
  FDetailGrid->SetRecordset(lines);
}

void Tfrm_sys_voucher_status_change::btn_okClick() {
  const TVelRecordsetPtr rows = grd_head->DataSet();
  const int selectField = rows ? rows->FieldIndex(SCT("selectcol")) : -1;
  int ticked = 0;
  // Counted beforehand because the progress window needs its maximum before the first voucher is
  // handled.
  if (rows && selectField >= 0)
    for (int r = 0; r < rows->RecordCount(); ++r) ticked += rows->BooleanAt(r, selectField) ? 1 : 0;
  const QString action = btn_ok->text();
  const QString prefix = FTableName + QLatin1Char('_');
  ExecuteWithProgressArgs(action, ticked, this, [&](TVelProgressIndicator* Indicator, QObject*) {
    if (!rows || selectField < 0) return;
    int r = 0;
    // The count is read anew in each round because handled rows disappear, and r moves on just
    // past rows that stay. With rows 0 and 1 of three ticked and both moved, r stays 0 twice, then
    // meets the unticked last row and ends at 1. This relies on _DeleteRow taking the row out of
    // this same recordset.
    while (r < rows->RecordCount()) {
      Indicator->SetText(SCT("正在进行%1 (%2 / %3)").arg(action).arg(Indicator->Position()).arg(Indicator->Max()));
      // Lets the progress window repaint and a click on its cancel button arrive. Aborting stops
      // between two vouchers; those already handled are not undone.
      QApplication::processEvents();
      if (Indicator->Abort()) break;
      if (!rows->BooleanAt(r, selectField)) {
        ++r;
        continue;
      }
      TVelParameters& session = SessionParam();
      session.Clear();
      for (int f = 0; f < rows->FieldCount(); ++f) {
        const QString name = rows->FieldDef(f).Name;
        const QVariant value = rows->ValueAt(r, f);
        session.SetValue(name, value);
        // Each value is stored under its full name and, for the voucher's table, also under the
        // short one: "T_vid" is there as "vid" too. FOnAction gets the window and can read them
        // from its session.
        if (name.startsWith(prefix, Qt::CaseInsensitive)) session.SetValue(name.mid(prefix.size()), value);
      }
      session.SetValue(SCT("wherestr"), KeyCondition(r));
      // Without an action, or when it answers false, the voucher stays in the list with its tick.
      const bool moved = FOnAction && FOnAction(this);
      if (moved)
        FHeadGrid->_DeleteRow(r + 1);  // rows count from 1 there
      else
        ++r;
      // Unticked rows skip this step, so the position ends at the number of ticked rows counted
      // above.
      Indicator->StepIt();
    }
  });
  if (FHasDetail) {
    // With no voucher left QueryDetail would return early, so the lines of the last one are
    // cleared here.
    if (grd_head->_RowIsEmpty() && grd_detail->DataSet())
      grd_detail->_ClearRows();
    else
      QueryDetail();
  }
}

void Tfrm_sys_voucher_status_change::btn_exitClick() { SetModalResult(mrCancel); }
