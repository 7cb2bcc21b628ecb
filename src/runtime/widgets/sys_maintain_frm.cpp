/*
 * Shows a function's records in a grid with toolbar, tree, filters, related functions and a side
 * panel. The constructor lays out empty panels; FormInit fills them from the function's schema and
 * starts a short timer, whose tick decides what the window opens with. Queries go through
 * QueryData, which combines the session's conditions with those of the filter panel, calls
 * RemoteQuery and passes the answer to ShowRows. A change of the current row updates the buttons
 * and, through GridCellClick, the related functions and side panel. Buttons and nodes may return
 * new session parameters, which lead back to QueryData.
 */
#include "runtime/widgets/sys_maintain_frm.h"
#include "editors/widgets/VelGridRowCount.h"

#include "base/VelError.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "base/VelVariant.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "core/VelClassRegistry.h"
#include "runtime/widgets/VelRelFunctionManager.h"
#include "runtime/widgets/VelSidebarManager.h"
#include "runtime/widgets/sys_related_mtn_frm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

// FActionGrid starts without a grid because FGrid does not exist yet; it is bound to it further
// down.
Tfrm_sys_maintain::Tfrm_sys_maintain(QWidget* AOwner, bool IsMdiChild)
    : TVelFunctionForm(AOwner, IsMdiChild), FActionGrid(nullptr) {
  setWindowTitle(QStringLiteral("数据维护"));
  resize(723, 456);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pnl_frm = new QWidget(this);
  pnl_frm->setObjectName(QStringLiteral("pnl_frm"));
  // Stays hidden until FormInit has finished, so that the window does not show half-built panels.
  pnl_frm->hide();
  layout->addWidget(pnl_frm);
  auto* frame = new QVBoxLayout(pnl_frm);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);

  tbButtons = new QToolBar(pnl_frm);
  tbButtons->setObjectName(QStringLiteral("tbButtons"));
  tbButtons->setFixedHeight(29);
  tbButtons->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbOption = tbButtons->addAction(QStringLiteral("选项"));
  tbOption->setObjectName(QStringLiteral("tbOption"));
  tbOption->setVisible(false);
  connect(tbOption, &QAction::triggered, this, [this]() { ShowOptions(); });
  tbClose = tbButtons->addAction(QStringLiteral("关闭"));
  tbClose->setObjectName(QStringLiteral("tbClose"));
  connect(tbClose, &QAction::triggered, this, [this]() { close(); });
  frame->addWidget(tbButtons);

  // The tree's panel and splitter go in front of the work area.
  pnl_body = new QWidget(pnl_frm);
  auto* body = new QHBoxLayout(pnl_body);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  frame->addWidget(pnl_body, 1);

  // The work area and, when there is one, the side panel at its right.
  spl_side = new QSplitter(Qt::Horizontal, pnl_body);
  spl_side->setObjectName(QStringLiteral("spl_side"));
  spl_side->setChildrenCollapsible(false);
  body->addWidget(spl_side, 1);
  pnl_workarea = new QWidget(spl_side);
  pnl_workarea->setObjectName(QStringLiteral("pnl_workarea"));
  spl_side->addWidget(pnl_workarea);
  // The work area takes the width the window gains; a side panel added after it does not.
  spl_side->setStretchFactor(0, 1);
  auto* work = new QVBoxLayout(pnl_workarea);
  work->setContentsMargins(0, 0, 0, 0);
  work->setSpacing(0);
  Panel2 = new QWidget(pnl_workarea);
  Panel2->setFixedHeight(28);
  auto* strip = new QHBoxLayout(Panel2);
  strip->setContentsMargins(0, 0, 0, 0);
  pnl_quick_filter = new QWidget(Panel2);
  pnl_quick_filter->setObjectName(QStringLiteral("pnl_quick_filter"));
  pnl_quick_filter->setFixedWidth(431);
  pnl_filter = new QWidget(Panel2);
  pnl_filter->setObjectName(QStringLiteral("pnl_filter"));
  strip->addWidget(pnl_quick_filter);
  strip->addWidget(pnl_filter, 1);
  work->addWidget(Panel2);
  // The list above, the related functions below: the user drags the
  // handle between them; the list takes what the window gains.
  Splitter1 = new QSplitter(Qt::Vertical, pnl_workarea);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  work->addWidget(Splitter1, 1);
  auto* list = new QWidget(Splitter1);
  auto* listLayout = new QVBoxLayout(list);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(0);
  FGrid = new TVELDBGrids(list);
  FGrid->setObjectName(QStringLiteral("grd_sys_maintain"));
  // FGrid belongs to its parent widget, while the wrapper is a member. Members are destroyed
  // before the base class deletes the child widgets, so the wrapper goes before its grid.
  FDBGrid = std::make_unique<TVelDBGrid>(FGrid);
  listLayout->addWidget(FGrid, 1);
  FStatus = new QLabel(list);
  listLayout->addWidget(FStatus);
  VelShowRowCountIn(FGrid, FStatus);
  Splitter1->addWidget(list);
  pnl_childs = new QWidget(Splitter1);
  pnl_childs->setObjectName(QStringLiteral("pnl_childs"));
  pnl_childs->setMinimumHeight(60);
  pnl_childs->hide();
  Splitter1->addWidget(pnl_childs);
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  // The managers made later are given the address of this member, so it must stay in place for as
  // long as they live.
  FActionGrid = TVelGridActionAdapter(FGrid);

  tmDelay = new QTimer(this);
  tmDelay->setInterval(200);
  // One tick, 200 ms after FormInit starts it: the first query runs from the event loop and not
  // inside FormInit.
  tmDelay->setSingleShot(true);
  connect(tmDelay, &QTimer::timeout, this, [this]() { tmDelayTimer(); });

  // Both objects are watched because keys arrive at the view and mouse events at its viewport.
  FGrid->View()->installEventFilter(this);
  FGrid->View()->viewport()->installEventFilter(this);
  // Connected before FormInit has made the managers, so the two methods called here have to cope
  // with FSidebarManager and FRelFunctions being null.
  connect(FGrid, &TVelDBGridEh::CurrentRowChanged, this, [this](int) {
    UpdateButtonState();
    GridCellClick();
  });
}

Tfrm_sys_maintain::~Tfrm_sys_maintain() = default;

// The order matters: schema first, then the grid built from it, then the managers that work on the
// grid. If a step throws, the panel is shown, the exception goes on to the caller and the timer is
// not started, so no query follows.
bool Tfrm_sys_maintain::FormInit() {
  bool result = false;
  pnl_frm->hide();
  try {
    result = TVelFunctionForm::FormInit();
    // A schema attached before (a caller that has one) is kept.
    SetFunctionSchema(MakeFunctionSchema());
    // The grid must exist ("未找到当前功能的GRID定义信息。").
    FDBGrid->SetGlobalParamstr(GlobalParamstr());
    // Set before Initialize, together with the global parameters, so that both are in place when
    // the columns are built.
    FDBGrid->SetOnHyperlinkColumnClick([this](TVelDBGrid* Sender, int Column, const TVelActionInfo* Info) {
      const TVelGridColumnInfo* column = Sender->ColumnInfo(Column);
      if (column && Info) DoColumnLinkClick(&FActionGrid, column->FullName(), *Info);
    });
    FDBGrid->Initialize(ListGridInfo());
    CreateButtonManager(tbButtons, 0, nullptr, &FActionGrid);
    if (QMenu* menu = ButtonManager()->GridPopupMenu()) {
      FGrid->View()->setContextMenuPolicy(Qt::CustomContextMenu);
      // The function's items, then the list's own export and preview.
      connect(FGrid->View(), &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& p) {
        // A new menu for each click, on the heap because popup returns at once, and freed when it
        // closes. The function's actions are only lent to it: addActions takes no ownership, so
        // they outlive the menu.
        auto* shown = new QMenu(FGrid);
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->addActions(menu->actions());
        shown->addSeparator();
        FGrid->AddOwnMenuItems(shown);
        shown->popup(FGrid->View()->viewport()->mapToGlobal(p));
      });
    }
    CreateNodeManager(pnl_body, &FActionGrid, nullptr);
    // Needed before the filter conditions are set below, as WithTableName puts this name in place
    // of $Table.
    FTableName = GlobalParam->GetValue(QStringLiteral("数据信息.表名")).toString();
    CreateQuickFilter(FGrid, pnl_quick_filter);
    CreateFilterManager(pnl_filter);
    // Takes over the conditions the panel starts with, so that the first query already has them;
    // later changes arrive through FilterChanged.
    SetFilterConditions(FilterManager()->WhereString(), FilterManager()->HavingString());
    FilterManager()->SetOnChanged([this](TVelFilterManager*, TVelFilterChangedKinds kinds) { FilterChanged(kinds); });
    LoadIcon(QStringLiteral("维护"));
    CreateToolBarConfig(tbButtons);
    tbOption->setVisible(HasFunctionParams());
    CreateRelFunctions();
    CreateSidebar();
  } catch (...) {
    pnl_frm->show();
    throw;
  }
  pnl_frm->show();
  tmDelay->start();
  return result;
}

std::shared_ptr<TVelFunctionSchema> Tfrm_sys_maintain::MakeFunctionSchema() {
  // A schema attached before (a caller that has one) is kept.
  return FFunctionSchema ? FFunctionSchema : LoadFunctionSchema();
}

TVelGridInfo* Tfrm_sys_maintain::ListGridInfo() const { return FFunctionSchema->Grids().Default(); }

// For table T and id 42 the condition is "T.rid = 42". It replaces the session's where text but
// queries nothing itself. QueryData puts it back after each run, so a later Refresh asks for the
// same record again.
void Tfrm_sys_maintain::SetRecordQuery(qint64 RefId) {
  SessionParam().SetValue(QStringLiteral("wherestr"), FTableName + QStringLiteral(".rid = ") + QString::number(RefId));
  SessionParam().SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
}

QString Tfrm_sys_maintain::DefaultQueryOperation() const { return QStringLiteral("查询"); }

// Sends the given session parameters with the current record parameters and leaves the answer in
// rstno, rststr and rstrs. QueryData takes zero as failure.
int Tfrm_sys_maintain::RemoteQuery(const QVariant& Session) {
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  return proxy.query(GlobalParamstr(), RecordParamstr(), Session, rstno, rststr, rstrs);
}

// The first step that reports true ends the start: the caller's invocation, then the initial
// function, and otherwise a plain query. Errors are shown here because the call comes from the
// event loop, where no caller could handle them.
void Tfrm_sys_maintain::tmDelayTimer() {
  tmDelay->stop();
  try {
    if (PerformInvokeRefresh()) return;
    if (InvokeAction(NavParam().GetValue(QStringLiteral("功能信息.初始功能")).toString())) return;
    QueryData();
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
  }
}

void Tfrm_sys_maintain::CreateRelFunctions() {
  // Made once; a second call keeps the existing tabs and does not connect the menu again.
  if (FRelFunctions) return;
  FRelFunctions = VelCreateRelFunctions(*FFunctionSchema, pnl_childs, GlobalParamstr(), RelFunctionsAlwaysEnabled(),
                                        VelSidebarCaptions(GetFunctionParam(QStringLiteral("侧边栏"), false)));
  if (!FRelFunctions) return;
  // The panel opens at its first height, the list has the rest.
  const int height = ChildPanelHeight();
  // With a splitter of 400, a panel of 196 and a handle of 5 the list gets 199. With 300 only 99
  // would be left, so both get 196 and the splitter scales them to the room there is.
  Splitter1->setSizes({qMax(Splitter1->height() - height - Splitter1->handleWidth(), height), height});
  QTabBar* tabs = FRelFunctions->PageControl()->tabBar();
  tabs->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tabs, &QWidget::customContextMenuRequested, this, [this, tabs](const QPoint& p) {
    QMenu menu;
    QAction* open = menu.addAction(QStringLiteral("关联维护"));
    open->setEnabled(!FActionGrid.GridRowIsEmpty());
    // exec waits for the choice and returns null when the menu is dismissed, which matches no
    // entry.
    if (menu.exec(tabs->mapToGlobal(p)) == open) OpenRelatedMaintain();
  });
}

// Opens a non-modal window for the current record, or returns null if there is no related area, no
// row or no valid id. The window deletes itself on closing, so the returned pointer is only
// borrowed.
QWidget* Tfrm_sys_maintain::OpenRelatedMaintain() {
  if (!FRelFunctions || FActionGrid.GridRowIsEmpty()) return nullptr;
  // Read with an empty table name; the id is then looked up under its full field name, for example
  // T_rid.
  const TVelParameters row(GetGridRowParamStr(&FActionGrid, QString()));
  bool ok = false;
  const qint64 rid = row.GetValue(FTableName + QStringLiteral("_rid")).toLongLong(&ok);
  // Text that is no number, zero and negative values all count as no record.
  if (!ok || rid <= 0) return nullptr;
  auto* form = new Tfrm_sys_related_mtn(nullptr, false);
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->SetGlobalParamstr(GlobalParamstr());
  TVelParameters nav;
  nav.SetValue(QStringLiteral("功能调用.RefId"), QString::number(rid));
  form->SetNavParamStr(nav.Str());
  try {
    form->FormInit();
  } catch (const EVelError& e) {
    // The window has not been shown, so no close would free it; it is deleted by hand.
    delete form;
    VelDialogs::ShowInfo(e.Message());
    return nullptr;
  }
  form->show();
  return form;
}

// Brings the related functions and the side panel to the current row. It runs on each row change
// and after each ShowRows, so an error of the side panel is shown here instead of breaking off the
// caller.
void Tfrm_sys_maintain::GridCellClick() {
  VelRelFunctionsFollowRow(FRelFunctions.get(), FActionGrid, FTableName, !RelFunctionsAlwaysEnabled());
  if (!FSidebarManager) return;
  // The row's values must be set before Refresh, which works from them.
  FSidebarManager->SetSessionParamstr(GetGridRowParamStr(&FActionGrid, FTableName));
  try {
    FSidebarManager->Refresh();
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
  }
}

void Tfrm_sys_maintain::CreateSidebar() {
  if (FSidebarManager) return;
  const QStringList captions = VelSidebarCaptions(GetFunctionParam(QStringLiteral("侧边栏"), false));
  const TVelRelFunctionInfos& infos = FFunctionSchema->RelFunctions();
  // Filled in the order of the schema; the order of the captions in the function parameter has no
  // effect.
  std::vector<TVelRelFunctionInfo*> side;
  for (int i = 0; i < infos.Count(); ++i)
    if (captions.contains(infos.GetItem(i)->Caption(), Qt::CaseInsensitive)) side.push_back(infos.GetItem(i));
  // The record's files and flow once this program has their windows.
  const bool files = VelClassRegistry().IsRegistered(QStringLiteral("Tfrm_sys_attachment"));
  const bool flow = VelClassRegistry().IsRegistered(QStringLiteral("Tfrm_sys_function_flow"));
  // Without a matching related function, a file window or a flow window there is nothing to show,
  // and the list keeps the whole width.
  if (side.empty() && !files && !flow) return;
  auto manager = std::make_unique<TVelSidebarManager>(spl_side);
  manager->SetGlobalParamstr(GlobalParamstr());
  for (TVelRelFunctionInfo* info : side) manager->Add(info);
  if (files) manager->AddAttachment(FTableName);
  if (flow) manager->AddFunctionFlow(FTableName);
  manager->Initialize();
  // Handed over only when complete: if a step above throws, the local pointer frees the manager
  // and FSidebarManager stays null.
  SetSidebarManager(std::move(manager));
}

// Takes ownership and destroys the manager held before; null removes the panel. The new one is
// enabled at once according to whether the grid has a current row.
void Tfrm_sys_maintain::SetSidebarManager(std::unique_ptr<TVelSidebarManager> Value) {
  FSidebarManager = std::move(Value);
  if (FSidebarManager) FSidebarManager->SetEnabled(!FActionGrid.GridRowIsEmpty());
}

// Looks for what the caller wants opened, in this order: an initial operation, a where condition,
// a record id. The base class's result counts only when none is given. True tells tmDelayTimer
// that the start is settled and no further query is needed.
bool Tfrm_sys_maintain::PerformInvokeRefresh() {
  const bool result = TVelFunctionForm::PerformInvokeRefresh();
  NavParam().AddParamstr(NavParamStr());
  bool ok = false;
  const qint64 refId = NavParam().GetValue(QStringLiteral("功能调用.RefId")).toString().trimmed().toLongLong(&ok);
  const QString initial = NavParam().GetValue(QStringLiteral("功能调用.初始操作")).toString();
  if (!initial.isEmpty()) {
    InvokeAction(initial);
    // True whatever the action returned: an initial operation takes the place of the first query.
    return true;
  }
  // A condition the caller opens the function with ("WHERE …"): its rows only.
  QString where = NavParam().GetValue(QStringLiteral("功能信息.初始WHERE条件")).toString().trimmed();
  if (!where.isEmpty()) {
    // The keyword goes only as a whole word: "WHERE a = 1" becomes "a = 1", while "whereabouts =
    // 1" stays. The size test covers a text of just "where", which has no sixth character to look
    // at.
    if (where.startsWith(QStringLiteral("where"), Qt::CaseInsensitive) && (where.size() == 5 || where.at(5).isSpace()))
      where = where.mid(5).trimmed();
    SessionParam().SetValue(QStringLiteral("wherestr"), where);
    SessionParam().SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
    QueryData();
    return true;
  }
  if (ok && refId > 0) {
    SetRecordQuery(refId);
    QueryData();
    return true;
  }
  return result;
}

bool Tfrm_sys_maintain::Refresh() { return QueryData(); }

void Tfrm_sys_maintain::ApplyFilterPanel() {
  // An empty panel text still goes on while the grid has a filter, so that emptying the panel
  // reaches the grid too.
  if (!FilterManager() || (FilterManager()->FilterString().isEmpty() && FGrid->_Filter().isEmpty())) return;
  try {
    if (QuickFilter()) QuickFilter()->FilterBy(WithTableName(FilterManager()->FilterString()));
  } catch (const EVelError& e) {
    // A filter text the grid cannot read leaves the rows as they are.
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
  }
}

// Kinds is a set of bits, and several may be set. A client filter works on the rows already
// loaded; a changed where or having condition needs a new query.
void Tfrm_sys_maintain::FilterChanged(int Kinds) {
  if (Kinds & fckFilter) ApplyFilterPanel();
  if (Kinds & (fckWhere | fckHaving)) {
    SetFilterConditions(FilterManager()->WhereString(), FilterManager()->HavingString());
    QueryData();
  }
}

// Text is a copy, so the replacement leaves the caller's string alone. With table T, "$Table.rid >
// 5" becomes "T.rid > 5".
QString Tfrm_sys_maintain::WithTableName(QString Text) const {
  return Text.replace(QStringLiteral("$Table"), FTableName, Qt::CaseInsensitive);
}

// Kept apart from the session and merged in by each QueryData, so clearing the session does not
// lose the panel's conditions.
void Tfrm_sys_maintain::SetFilterConditions(const QString& Where, const QString& Having) {
  FFilterWhere = WithTableName(Where);
  FFilterHaving = WithTableName(Having);
}

// Queries with the session's conditions, the filter panel's and the data slice together. True
// means the server answered and the rows were shown; on a zero result or an EVelError the rows
// already in the grid stay and false is returned.
bool Tfrm_sys_maintain::QueryData() {
  TVelParameters& session = SessionParam();
  // Kept so that they can be put back at the end; what is merged in below is meant for this one
  // request.
  const QVariant where = session.GetValue(QStringLiteral("wherestr"));
  const QVariant having = session.GetValue(QStringLiteral("havingstr"));
  bool done = false;
  if (QuickFilter()) QuickFilter()->Clear();
  // Closing the progress window can leave no window active; the one that
  // was gets the activation back.
  QPointer<QWidget> active = QApplication::activeWindow();
  {
    TVelProgressInfo progress;
    try {
      progress.Show(QStringLiteral("查询..."), 0, TVelProgressStyle::psQuery, false, false);
      progress.SetText(QStringLiteral("正在查询"));
      // Lets the progress window paint itself before the remote call holds up the thread.
      QApplication::processEvents();
      if (!FFilterWhere.isEmpty() || !FFilterHaving.isEmpty()) {
        session.SetValue(QStringLiteral("wherestr"), MergeWhereClause({where.toString(), FFilterWhere}));
        session.SetValue(QStringLiteral("havingstr"), MergeHavingClause({having.toString(), FFilterHaving}));
      }
      // Joined to whatever the where text holds by now, so the slice also limits queries that have
      // no other condition.
      const QString slice = GlobalParam->GetValue(QStringLiteral("数据信息.数据分片WHERE")).toString();
      if (!slice.isEmpty())
        session.SetValue(QStringLiteral("wherestr"), MergeWhereClause({session.GetValue(QStringLiteral("wherestr")).toString(), slice}));
      // Only fills a gap: an operation set by the caller wins. Unlike the two conditions, the
      // default is not taken back afterwards.
      if (session.GetValue(QStringLiteral("会话信息.操作名称")).toString().isEmpty() && !DefaultQueryOperation().isEmpty())
        session.SetValue(QStringLiteral("会话信息.操作名称"), DefaultQueryOperation());
      rststr.clear();
      rstrs = QVariant();
      if (RemoteQuery(session.Str()) != 0) {
        ShowRows(rstrs);
        UpdateButtonState();
        done = true;
      }
    } catch (const EVelError& e) {
      VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
    }
    // Without this the conditions would pile up: a session with "a = 1" and a panel with "b = 2"
    // would carry both into the next query, and "b = 2" would remain after the panel had dropped
    // it. Handling EVelError above lets this run after a failed query as well.
    session.SetValue(QStringLiteral("wherestr"), where);
    session.SetValue(QStringLiteral("havingstr"), having);
  }
  // The QPointer turns null if that window was deleted meanwhile, so no dead window is activated.
  if (active && !QApplication::activeWindow()) QApplication::setActiveWindow(active);
  return done;
}

void Tfrm_sys_maintain::ShowRows(const QVariant& Rows) {
  FDBGrid->SetRecordset(Rows);
  // New rows: the children follow the current one (or go empty).
  GridCellClick();
  // The filter panel's client filter holds for the new rows too.
  if (FilterManager() && !FilterManager()->FilterString().isEmpty()) ApplyFilterPanel();
  // Counted last, after the client filter has been applied again.
  FStatus->setText(QStringLiteral("共 %1 条记录").arg(FGrid->_RowCount()));
}

// arParameter means the action returned new session parameters in rstrs instead of rows. They
// replace the whole session, and must be copied before QueryData, which empties rstrs.
void Tfrm_sys_maintain::DoButtonClick(QObject*, const QString& ActionPath) {
  if (ExecuteButtonOnRow(FActionGrid, FTableName, ActionPath, rstrs) == arParameter) {
    TVelParameters& session = SessionParam();
    session.Clear();
    session.AddParamstr(rstrs);
    QueryData();
  }
}

// Runs the chosen tree node on the current row. The session gets the row's values and the node's
// table, the record parameters get the column values, and both are handed to the manager before
// Execute. Returned parameters lead to a query, returned rows go straight into the grid, and any
// other result leaves the list alone.
void Tfrm_sys_maintain::DoNodeClick(QObject*) {
  if (!NodeManager()) return;
  TVelParameters& session = SessionParam();
  session.Clear();
  session.AddParamstr(GetGridRowParamStr(&FActionGrid, FTableName));
  if (!NodeOperationTable().isEmpty()) session.SetValue(QStringLiteral("会话信息.操作表名"), NodeOperationTable());
  TVelParameters& record = RecordParam();
  record.Clear();
  AddGridColumnValues(FActionGrid, record);
  NodeManager()->SetSessionParamstr(session.Str());
  NodeManager()->SetRecordParamstr(record.Str());
  // A local variable takes the answer, so rstrs keeps that of the last query or button.
  QVariant rec;
  const TVelActionResult result = NodeManager()->Execute(rec);
  if (result == arParameter) {
    session.Clear();
    session.AddParamstr(rec);
    QueryData();
  } else if (result == arRecordset) {
    FGrid->Set_RecordSet(rec);
    FStatus->setText(QStringLiteral("共 %1 条记录").arg(FGrid->_RowCount()));
    UpdateButtonState();
  }
}

void Tfrm_sys_maintain::UpdateButtonState() {
  TVelFunctionForm::UpdateButtonState();
  // Only switches the related functions off, for a grid without a current row; the side panel
  // below is switched both ways.
  if (FRelFunctions && !RelFunctionsAlwaysEnabled() && FActionGrid.GridRowIsEmpty()) FRelFunctions->SetEnabled(false);
  if (FSidebarManager) FSidebarManager->SetEnabled(!FActionGrid.GridRowIsEmpty());
}

// On a grid without a current row a double-click adds a record; otherwise it runs the configured
// action, if there is one. The buttons are brought up to date first, so that they match the row
// clicked.
void Tfrm_sys_maintain::GridDblClick() {
  UpdateButtonState();
  if (FActionGrid.GridRowIsEmpty())
    InvokeAction(QStringLiteral("增加"));
  else if (!DblClickAction().isEmpty())
    InvokeAction(DblClickAction());
}

// Receives keys from the grid through eventFilter. The buttons are refreshed after any key, as it
// may have changed the row or its content.
void Tfrm_sys_maintain::GridKeyUp(int Key) {
  if (Key == Qt::Key_Delete) InvokeAction(QStringLiteral("删除"));
  UpdateButtonState();
}

void Tfrm_sys_maintain::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F8) ShowParameters();
  TVelFunctionForm::keyReleaseEvent(e);
}

// Passes the grid's keys and double-clicks to the two handlers above; true means the event has
// been dealt with and goes no further.
bool Tfrm_sys_maintain::eventFilter(QObject* watched, QEvent* e) {
  if (VelGridKeyOrDblClick(FGrid, watched, e, [this](int Key) { GridKeyUp(Key); }, [this]() { GridDblClick(); })) return true;
  return TVelFunctionForm::eventFilter(watched, e);
}
