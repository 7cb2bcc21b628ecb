/*
 * Builds a modal window for picking rows and runs the queries that fill it. Showing the window
 * starts a short timer, whose handler either queries with a where text or runs the tree node's
 * action; both paths end in ShowRows, which loads the grid, the record count and the button
 * states. Buttons and nodes may answer with new parameters, which replace the session's and lead
 * to another query. The session parameters are thus the shared state, and QueryData widens their
 * where and having texts just for the length of one call. A set-up step has to call InitSelection
 * before the window is shown.
 */
#include "runtime/widgets/VelSelectionForm.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelConfiguration.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "core/widgets/VelConfigurationForms.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace VelSelectionForm_cpp {

const QString kGrants = QStringLiteral("功能信息.功能权限");
const QString kQuery = QStringLiteral("查询");

void ShowInfoBox(const QString& Text) {
  VelDialogs::MessageBox(Text, QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
}

}  // namespace VelSelectionForm_cpp

using namespace VelSelectionForm_cpp;

// Cuts after the last underscore: "sys_flow_to" gives "to", and "rid" comes back whole because
// lastIndexOf returns -1. A name that ends in an underscore gives an empty string.
QString VelShortFieldName(const QString& Name) {
  const qsizetype at = Name.lastIndexOf(QLatin1Char('_'));
  return at < 0 ? Name : Name.mid(at + 1);
}

// ViewRow counts from 0. The structure is cloned before the range check, so a row out of range
// yields a recordset that has the fields but no records, and the caller can still read its
// columns.
TVelRecordsetPtr VelCopyRecordsetRow(const TVelRecordset& DataSet, int ViewRow) {
  TVelRecordsetPtr copy = DataSet.CloneStructure();
  if (ViewRow < 0 || ViewRow >= DataSet.RecordCount()) return copy;
  QVariantList values;
  for (int f = 0; f < DataSet.FieldCount(); ++f) values << DataSet.ValueAt(ViewRow, f);
  copy->AppendRecord(values);
  // Puts the copy's cursor on its single record, so a caller can read fields at once.
  copy->First();
  return copy;
}

// Long names that end alike fall on one key: "a_rid" and "b_rid" both go to "rid", and the field
// that comes later in the recordset is written last. A row out of range gives the string of an
// empty parameter set.
QVariant VelShortNameRowParamstr(const TVelRecordset& DataSet, int ViewRow) {
  TVelParameters row;
  if (ViewRow >= 0 && ViewRow < DataSet.RecordCount())
    for (int f = 0; f < DataSet.FieldCount(); ++f) row.SetValue(VelShortFieldName(DataSet.FieldDef(f).Name), DataSet.ValueAt(ViewRow, f));
  return row.Str();
}

// Grants are held one per line. Whole trimmed lines are compared, so a longer grant that merely
// contains 查询 does not count as it. With "新增" the text becomes "新增", a line break and "查询"; with
// no grants it becomes "查询" alone. A second call finds the line and changes nothing.
void VelGrantQueryActions(TVelParameters& Global) {
  const QString grants = Global.GetValue(kGrants).toString();
  const QStringList lines = grants.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
  bool listed = false;
  for (const QString& line : lines) listed = listed || line.trimmed().compare(kQuery, Qt::CaseInsensitive) == 0;
  if (!listed) Global.SetValue(kGrants, grants.isEmpty() ? kQuery : grants + QStringLiteral("\r\n") + kQuery);
}

// Builds the widgets from the outside in: toolbar, body with the work area, strip, grid, status
// bar. FActionGrid starts on null because the grid does not exist yet, and is set again once it
// does. No data is read here; that waits for showEvent.
TVelSelectionForm::TVelSelectionForm(QWidget* AOwner, bool IsMdiChild)
    : TVelFunctionForm(AOwner, IsMdiChild), FActionGrid(nullptr) {
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  tbButtons = new QToolBar(this);
  tbButtons->setObjectName(QStringLiteral("tbButtons"));
  tbButtons->setFixedHeight(29);
  tbButtons->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbRefresh = tbButtons->addAction(QStringLiteral("刷新"));
  tbRefresh->setObjectName(QStringLiteral("tbRefresh"));
  connect(tbRefresh, &QAction::triggered, this, [this]() { tbRefreshClick(); });
  tbOK = tbButtons->addAction(QStringLiteral("确定"));
  tbOK->setObjectName(QStringLiteral("tbOK"));
  connect(tbOK, &QAction::triggered, this, [this]() { tbOKClick(); });
  tbClose = tbButtons->addAction(QStringLiteral("关闭"));
  tbClose->setObjectName(QStringLiteral("tbClose"));
  connect(tbClose, &QAction::triggered, this, [this]() { tbCloseClick(); });
  layout->addWidget(tbButtons);

  pnl_frm = new QWidget(this);
  pnl_frm->setObjectName(QStringLiteral("pnl_frm"));
  layout->addWidget(pnl_frm, 1);
  auto* frame = new QVBoxLayout(pnl_frm);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  // The tree's panel goes in front of the work area.
  pnl_body = new QWidget(pnl_frm);
  auto* body = new QHBoxLayout(pnl_body);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  frame->addWidget(pnl_body, 1);
  auto* work = new QWidget(pnl_body);
  work->setObjectName(QStringLiteral("pnl_workarea"));
  body->addWidget(work, 1);
  FWorkLayout = new QVBoxLayout(work);
  FWorkLayout->setContentsMargins(0, 0, 0, 0);
  FWorkLayout->setSpacing(0);

  pnl_strip = new QWidget(work);
  pnl_strip->setFixedHeight(28);
  auto* strip = new QHBoxLayout(pnl_strip);
  strip->setContentsMargins(0, 0, 0, 0);
  pnl_quick_filter = new QWidget(pnl_strip);
  pnl_quick_filter->setObjectName(QStringLiteral("pnl_quick_filter"));
  // As wide as the maintain window's: the search edit, its caption and
  // 立即筛选 need it with this program's fonts.
  pnl_quick_filter->setFixedWidth(431);
  pnl_filter = new QWidget(pnl_strip);
  pnl_filter->setObjectName(QStringLiteral("pnl_filter"));
  strip->addWidget(pnl_quick_filter);
  strip->addWidget(pnl_filter, 1);
  strip->addStretch();  // keeps the quick filter at the left when the filter panel is hidden
  FWorkLayout->addWidget(pnl_strip);

  FGrid = new TVELDBGrids(work);
  // FGrid belongs to its parent widget and the wrapper to this form. Members are destroyed before
  // the QWidget base deletes its children, so the control outlives the wrapper built on it.
  FDBGrid = std::make_unique<TVelDBGrid>(FGrid);
  FGrid->View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FGrid->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGrid->SetFooterVisible(true);
  FWorkLayout->addWidget(FGrid, 1);
  FActionGrid = TVelGridActionAdapter(FGrid);

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("stb_Bottom"));
  status->setSizeGripEnabled(false);
  // "系统提示", then the count and the rest: only the first keeps its
  // width, so the window may still be made narrow.
  for (int i = 0; i < 3; ++i) {
    FStatusPanels[i] = new QLabel(status);
    status->addWidget(FStatusPanels[i], i == 0 ? 0 : i == 1 ? 5 : 3);
  }
  FStatusPanels[0]->setFixedWidth(80);
  FStatusPanels[0]->setText(QStringLiteral("系统提示"));
  layout->addWidget(status);

  tm_delay = new QTimer(this);
  tm_delay->setObjectName(QStringLiteral("tm_delay"));
  tm_delay->setInterval(300);
  // Single shot, so each showEvent leads to one timeout at most and the query does not repeat by
  // itself.
  tm_delay->setSingleShot(true);
  connect(tm_delay, &QTimer::timeout, this, [this]() { tm_delayTimer(); });

  // Both objects are watched because Qt sends key presses to the view but mouse events to its
  // viewport. eventFilter tells the two apart.
  FGrid->View()->installEventFilter(this);
  FGrid->View()->viewport()->installEventFilter(this);
  FGrid->SetOnCellClick([this](int, int) { GridCellClick(); });
  connect(FGrid, &TVelDBGridEh::CurrentRowChanged, this, [this](int) { UpdateButtonState(); });
}

// The place is saved just for a window that was shown. One that was built and dropped would
// otherwise overwrite the stored position with a size the user never saw.
TVelSelectionForm::~TVelSelectionForm() {
  if (FPlaced)
    if (TVelConfigurationManager* config = VelConfiguration()) SaveFormInfo(config->Form(), this);
}

// The schema gets the window's parameters before Initialize, so they are in place while it sets
// itself up. The grid wrapper receives the same parameter string.
void TVelSelectionForm::AttachOwnSchema() {
  auto schema = std::make_shared<TVelFunctionSchema>();
  schema->SetGlobalParamstr(GlobalParamstr());
  schema->Initialize();
  SetFunctionSchema(schema);
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
}

// Runs the shared set-up in an order that matters: the grant is added to GlobalParam before the
// button and node managers are made, so they start with it in place. FTableName is kept for
// replacing $Table in filter texts and for running buttons on a row.
void TVelSelectionForm::InitSelection(QWidget* FilterPanel) {
  // Choosing is what the window is for.
  VelGrantQueryActions(*GlobalParam);

  FTableName = GlobalParam->GetValue(QStringLiteral("数据信息.表名")).toString();
  CreateButtonManager(tbButtons, FilterPanel ? 1 : 2, nullptr, &FActionGrid);
  CreateNodeManager(pnl_body, &FActionGrid, nullptr);
  // Without a panel there is no filter manager, which is why QueryData tests for one.
  if (FilterPanel) CreateFilterManager(FilterPanel);
  CreateQuickFilter(FGrid, pnl_quick_filter);
  LoadIcon(QStringLiteral("选择"));
  CreateToolBarConfig(tbButtons);
}

void TVelSelectionForm::SetMultiSelect(bool Value) {
  FMultiSelect = Value;
  FDBGrid->SetShowCheckColumn(Value);
}

// Defaults go first so that a stored position, when there is one, is applied over them. The form
// is not used as its own reference window. FPlaced is set last; it stops a second placement and
// lets the destructor save.
void TVelSelectionForm::PlaceWindow() {
  SetDefaultFormSettings(this, QApplication::activeWindow() != this ? QApplication::activeWindow() : nullptr);
  if (TVelConfigurationManager* config = VelConfiguration()) RestoreFormInfo(config->Form(), this);
  FPlaced = true;
}

// Placement happens at the first show, while the timer starts at each one, so a window that is
// hidden and shown again loads its rows anew.
void TVelSelectionForm::showEvent(QShowEvent* e) {
  TVelFunctionForm::showEvent(e);
  if (!FPlaced) PlaceWindow();
  tm_delay->start();
}

// Stops a pending timeout, so a window closed within the 300 ms does not start a query while
// hidden.
void TVelSelectionForm::hideEvent(QHideEvent* e) {
  tm_delay->stop();
  TVelFunctionForm::hideEvent(e);
}

// Picks the first query in order: the where text, then the tree node's action, then a plain query.
// It is called from the event loop, so an EVelError is shown here instead of leaving the handler.
void TVelSelectionForm::tm_delayTimer() {
  tm_delay->stop();
  try {
    const QString where = FWhereString.trimmed();
    if (!where.isEmpty()) {
      // Tests the first six characters without regard to case: "Where a=1" is passed on as it is,
      // while "a=1" becomes " WHERE a=1". The text stays in the session after the query, so later
      // queries use it too until a button or node clears the session.
      const bool keyword = where.left(6).compare(QStringLiteral("where "), Qt::CaseInsensitive) == 0;
      SessionParam().SetValue(QStringLiteral("wherestr"), keyword ? where : QStringLiteral(" WHERE ") + where);
      QueryData();
    } else if (NodeManager() && NodeManager()->HasActionNodes()) {
      DoNodeClick(nullptr);
    } else {
      QueryData();  // a function without tree nodes lists every record
    }
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
  }
  if (FGrid->View()->isVisible()) FGrid->View()->setFocus();
}

// Reads the session's two clauses, swaps in the merged ones for the call and puts the old ones
// back on both the normal and the throwing path. Without that, the filter texts would pile up with
// each query. A zero from the proxy leaves the grid's rows alone and returns false.
bool TVelSelectionForm::QueryData() {
  TVelParameters& session = SessionParam();
  const QVariant where = session.GetValue(QStringLiteral("wherestr"));
  const QVariant having = session.GetValue(QStringLiteral("havingstr"));
  bool done = false;
  if (QuickFilter()) QuickFilter()->Clear();
  // A QPointer, because events are processed below and the window could be deleted meanwhile; the
  // pointer then turns null.
  QPointer<QWidget> active = QApplication::activeWindow();
  {
    TVelProgressInfo progress;
    try {
      Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
      progress.Show(QStringLiteral("查询..."), 0, TVelProgressStyle::psQuery, false, false);
      progress.SetText(QStringLiteral("正在查询"));
      QApplication::processEvents();
      QStringList wheres{VarIsEmptyOrNull(where) ? QString() : where.toString(), FAppendWhereString};
      QStringList havings{VarIsEmptyOrNull(having) ? QString() : having.toString()};
      if (FilterManager()) {
        // With FTableName "orders", "$table.id" turns into "orders.id". The lambda takes its text
        // by value, so the filter manager's own string is not changed.
        const auto withTable = [this](QString Text) { return Text.replace(QStringLiteral("$Table"), FTableName, Qt::CaseInsensitive); };
        wheres << withTable(FilterManager()->WhereString());
        havings << withTable(FilterManager()->HavingString());
      }
      session.SetValue(QStringLiteral("wherestr"), MergeWhereClause(wheres));
      session.SetValue(QStringLiteral("havingstr"), MergeHavingClause(havings));
      // A name already in the session wins over 查询. Unlike the two clauses, the default stays in
      // the session after the call.
      if (session.GetValue(QStringLiteral("会话信息.操作名称")).toString().isEmpty())
        session.SetValue(QStringLiteral("会话信息.操作名称"), kQuery);
      // Emptied first, so that a failing query does not leave the rows of the one before in rstrs.
      rststr.clear();
      rstrs = QVariant();
      if (proxy.query(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) != 0) {
        ShowRows(rstrs);
        done = true;
      }
    } catch (...) {
      session.SetValue(QStringLiteral("wherestr"), where);
      session.SetValue(QStringLiteral("havingstr"), having);
      throw;
    }
    session.SetValue(QStringLiteral("wherestr"), where);
    session.SetValue(QStringLiteral("havingstr"), having);
  }
  // Runs after the block has closed the progress display, and activates the earlier window just
  // when the application is left with no active one.
  if (active && !QApplication::activeWindow()) QApplication::setActiveWindow(active);
  return done;
}

// The grid takes the rows first, since both the count and the button states are read from it.
void TVelSelectionForm::ShowRows(const QVariant& Rows) {
  FDBGrid->SetRecordset(Rows);
  FStatusPanels[1]->setText(QStringLiteral("共 %1 条记录").arg(FGrid->_RowCount()));
  UpdateButtonState();
}

// On arParameter rstrs holds a parameter string, not rows. It has to be moved into the session
// before QueryData, which empties rstrs and fills it with the result.
void TVelSelectionForm::DoButtonClick(QObject*, const QString& ActionPath) {
  if (ExecuteButtonOnRow(FActionGrid, FTableName, ActionPath, rstrs) == arParameter) {
    SessionParam().Clear();
    SessionParam().AddParamstr(rstrs);
    QueryData();
  }
}

// Uses a local variant, so rstrs keeps the last query's outcome. New parameters replace the
// session's and cause a query, a recordset goes straight to the grid, and other results change
// nothing here.
void TVelSelectionForm::DoNodeClick(QObject*) {
  QVariant rec;
  const TVelActionResult result = ExecuteNodeOnRow(FActionGrid, rec);
  if (result == arParameter) {
    SessionParam().Clear();
    SessionParam().AddParamstr(rec);
    QueryData();
  } else if (result == arRecordset) {
    ShowRows(rec);
  }
}

// Goes by the current row even in multi-select; the ticks count in SelectedRows. A grid without a
// recordset gives an empty parameter string.
QVariant TVelSelectionForm::RetParamstr() const {
  const TVelRecordsetPtr& rows = FGrid->DataSet();
  if (!rows) return TVelParameters().Str();
  return VelShortNameRowParamstr(*rows, FActionGrid.GridCurrentRow());
}

// In single mode a missing recordset gives a newly created one, and a missing current row gives
// one with fields but no records, so neither case returns null.
TVelRecordsetPtr TVelSelectionForm::SelectedRows() {
  if (FMultiSelect) return VarToRecordset(FDBGrid->CheckedRecord());
  const TVelRecordsetPtr& rows = FGrid->DataSet();
  if (!rows) return TVelRecordset::Create();
  return VelCopyRecordsetRow(*rows, FActionGrid.GridCurrentRow());
}

// Multi-select asks for a tick and ignores the current row; single mode asks for a current row.
// When the check fails, a message appears and the window stays open.
void TVelSelectionForm::tbOKClick() {
  if (FMultiSelect) {
    if (!FDBGrid->HasCheckedRecord()) {
      ShowInfoBox(FNoTickText);
      return;
    }
  } else if (FGrid->_RowIsEmpty()) {
    ShowInfoBox(QStringLiteral("请先选中一条记录。"));
    return;
  }
  SetModalResult(mrOk);
}

void TVelSelectionForm::tbCloseClick() { SetModalResult(mrCancel); }

// Does nothing in single mode or on an empty row, so callers need not test first.
void TVelSelectionForm::TickCurrentRow() {
  if (FMultiSelect && !FGrid->_RowIsEmpty()) FGrid->SetFieldValue(QStringLiteral("selectcol"), true);
}

// Ticks before confirming, as tbOKClick would otherwise refuse in multi-select when no row was
// ticked yet. A double-click on an empty grid is dropped without a message.
void TVelSelectionForm::GridDblClick() {
  if (FGrid->_RowIsEmpty()) return;
  TickCurrentRow();
  tbOKClick();
}

// Enter on an empty grid still reaches tbOKClick and shows its message. Space is left to the grid
// in single mode.
bool TVelSelectionForm::GridKeyPress(int Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    TickCurrentRow();
    tbOKClick();
    return true;
  }
  if (Key == Qt::Key_Space && FMultiSelect) {
    TickCurrentRow();  // ticks, never unticks
    return true;
  }
  return false;
}

void TVelSelectionForm::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F8) ShowParameters();
  TVelFunctionForm::keyReleaseEvent(e);
}

// Returning true keeps a handled key or double-click from the grid, which would otherwise act on
// it as well. Other events go on to the base class.
bool TVelSelectionForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == FGrid->View() && e->type() == QEvent::KeyPress) {
    if (GridKeyPress(static_cast<QKeyEvent*>(e)->key())) return true;
  } else if (watched == FGrid->View()->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    GridDblClick();
    return true;
  }
  return TVelFunctionForm::eventFilter(watched, e);
}
