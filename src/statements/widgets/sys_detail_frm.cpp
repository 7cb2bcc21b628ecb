/*
 * Shows the detail rows behind a navigation in a window of its own, plain or grouped, with panes
 * of related functions below that follow the current row. Each showing by the program starts a
 * short timer that leads to ShowNavigation, which initialises once, rebuilds the condition and
 * calls Query. The session parameters carry the condition and the grouping to the server. The
 * chosen grouping fields are kept in the global parameters under a name per system, and the
 * destructor saves them through SaveFunctionParams.
 */
#include "statements/widgets/sys_detail_frm.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "runtime/widgets/VelRelFunctionManager.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "statements/VelStatisticsTexts.h"
#include "statements/widgets/sys_statistics_customize_frm.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

Tfrm_sys_detail::Tfrm_sys_detail(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild), FActionGrid(nullptr) {
  FParametersOnF8 = true;
  setObjectName(QStringLiteral("frm_sys_detail"));
  setWindowTitle(QStringLiteral("明细"));
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  resize(800, 560);
  FLayout = VelBuildStatementLayout(this);
  TVELDBGrids* grid = FLayout.grd_sys_statement;
  grid->setObjectName(QStringLiteral("grd_sys_detail"));
  FActionGrid = TVelGridActionAdapter(grid);
  // The grid above, the related functions below.
  sp_childs = new QSplitter(Qt::Vertical, grid->parentWidget());
  sp_childs->setObjectName(QStringLiteral("sp_childs"));
  // replaceWidget hands the old layout item to the caller, hence the delete, which frees the item
  // and not the grid. It must run before the grid moves into the splitter, because that changes
  // grid->parentWidget().
  delete grid->parentWidget()->layout()->replaceWidget(grid, sp_childs);
  sp_childs->addWidget(grid);
  pnl_childs = new QWidget(sp_childs);
  pnl_childs->setObjectName(QStringLiteral("pnl_childs"));
  sp_childs->addWidget(pnl_childs);
  sp_childs->setStretchFactor(0, 3);
  // Extra height is shared out about 3 to 2, so 500 more pixels give the grid some 300 and the
  // panes 200.
  sp_childs->setStretchFactor(1, 2);
  pnl_childs->hide();
  tbGroup = FLayout.tbButtons->addAction(QStringLiteral("分组"));
  tbGroup->setObjectName(QStringLiteral("tbGroup"));
  connect(tbGroup, &QAction::triggered, this, [this] {
    // An exception must not escape from a slot into Qt's event loop, so errors end here as a
    // message.
    try {
      ChooseGroupFields();
    } catch (const EVelError& e) {
      VelDialogs::ShowInfo(e.Message());
    }
  });
  tbClose = FLayout.tbButtons->addAction(QStringLiteral("关闭"));
  tbClose->setObjectName(QStringLiteral("tbClose"));
  connect(tbClose, &QAction::triggered, this, [this] { close(); });
  CreateToolBarConfig(FLayout.tbButtons);
  tm_delay = new QTimer(this);
  tm_delay->setObjectName(QStringLiteral("tm_delay"));
  tm_delay->setInterval(200);
  tm_delay->setSingleShot(true);
  connect(tm_delay, &QTimer::timeout, this, [this] { ShowNavigation(); });
  // The frozen columns are a view of their own that may be absent; a click in either view has to
  // move the related panes.
  for (QTableView* view : {static_cast<QTableView*>(grid->View()), grid->View()->FrozenView()})
    if (view) connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex&) {
        if (FRelFunctions) FollowRow();
      });
  grid->View()->viewport()->installEventFilter(this);
}

Tfrm_sys_detail::~Tfrm_sys_detail() {
  // An exception leaving a destructor would end the program, so one raised while saving is
  // swallowed.
  try {
    SaveFunctionParams(true, true);
  } catch (...) {
    // Leaving must not fail: the grouping then lasts for this window only.
  }
  FRelFunctions.reset();  // the children before the grid they follow
}

void Tfrm_sys_detail::showEvent(QShowEvent* e) {
  TVelFunctionForm::showEvent(e);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window, and must not query again. The timer lets the window appear before the slow work
  // begins.
  if (!e->spontaneous()) tm_delay->start();
}

QString Tfrm_sys_detail::GroupSettingName() const {
  return GlobalParam->GetValue(QStringLiteral("功能信息.所属系统")).toString() + QStringLiteral(".默认分组条件");
}

void Tfrm_sys_detail::ShowNavigation() {
  // Stops a pending timer when the method is called directly, so the query does not run twice.
  tm_delay->stop();
  const TVelParameters nav(NavParamStr());
  // The navigation has to be in the session before InitializeOnce, which takes its base condition
  // from there.
  SessionParam().AddParamstr(NavParamStr());
  if (!FHasInit && !InitializeOnce()) return;
  try {
    // The navigation's fields as conditions on the session's own condition,
    // afresh on every showing: the rows of the row handed over this time.
    const QString base = nav.Exists(QStringLiteral("wherestr")) ? nav.GetValue(QStringLiteral("wherestr")).toString() : FBaseWhere;
    // Starting from the base keeps conditions from piling up: with base a=1, a showing for b=2 and
    // then one for b=3 gives a=1 with b=3, not all three.
    SessionParam().SetValue(QStringLiteral("wherestr"), MergeWhereClause({base, BuildQueryWhere(nav)}));
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
    return;
  }
  Query();
}

bool Tfrm_sys_detail::InitializeOnce() {
  // Set before the work starts, so a failed initialisation is not tried again on the next showing;
  // Query checks for the missing schema or grid itself.
  FHasInit = true;
  TVelTextLoadingIndicator loading(this, QStringLiteral("正在进行功能初始化，请稍候"));
  loading.Show();
  FLayout.pnl_frm->hide();
  try {
    const std::shared_ptr<TVelFunctionSchema> schema = CreateOwnFunctionSchema();
    SetFunctionSchema(schema);
    FTableName = GlobalParam->GetValue(QStringLiteral("数据信息.表名")).toString();
    const QString display = ExtractNameAfterBackslash(GlobalParam->GetValue(QStringLiteral("功能信息.显示名称")).toString());
    if (!display.isEmpty()) setWindowTitle(display);
    const TVelGridInfo* grid = schema->Grids().Default();
    FDBGrid = std::make_unique<TVelDBGrid>(FLayout.grd_sys_statement);
    FDBGrid->SetGlobalParamstr(GlobalParamstr());
    FDBGrid->SetAllowMultiColumn(false);  // the columns follow the result
    FDBGrid->Initialize(grid);
    FLayout.grd_sys_statement->SetFooterVisible(true);
    CreateQuickFilter(FLayout.grd_sys_statement, FLayout.pnl_quick_filter);
    FRelFunctions = VelCreateRelFunctions(*schema, pnl_childs, GlobalParamstr());
    // Without related functions the pointer is empty and the lower panel stays hidden, leaving the
    // whole height to the grid.
    pnl_childs->setVisible(bool(FRelFunctions));
    // Taken before ShowNavigation overwrites "wherestr" with the merged condition.
    FBaseWhere = SessionParam().GetValue(QStringLiteral("wherestr")).toString();
    FRequireRefreshGrid = true;
    FGroupByFields.clear();
    SplitWideText(GlobalParam->GetValue(GroupSettingName()).toString(), QLatin1Char(','), FGroupByFields);
    // Empty names must go, because Query treats a non-empty list as a request for grouping; "A,,B"
    // leaves A and B.
    FGroupByFields.removeAll(QString());
    LoadIcon(QString());
  } catch (const EVelError& e) {
    FLayout.pnl_frm->show();
    VelDialogs::ShowInfo(e.Message());
    return false;
  }
  FLayout.pnl_frm->show();
  return true;
}

QString Tfrm_sys_detail::SummaryFields() const {
  if (!FFunctionSchema || FFunctionSchema->Datas().Count() == 0) return QString();
  return VelGroupedDetailTexts(*FFunctionSchema->Datas().Default(), FGroupByFields,
                               GlobalParam->GetValue(QStringLiteral("数据信息.数据名称")).toString())
      .SummaryFields;
}

QString Tfrm_sys_detail::GroupByFieldsText() const { return FGroupByFields.join(QStringLiteral(", ")); }

bool Tfrm_sys_detail::Query() {
  if (!FFunctionSchema || !FDBGrid) return false;
  TVelProgressInfo progress;
  bool done = false;
  try {
    progress.Show(QStringLiteral("查询..."), 0, TVelProgressStyle::psQuery, false, false);
    progress.SetText(QStringLiteral("正在查询"));
    TVelParameters& session = SessionParam();
    // Grouping fields turn the request into a statistics run that carries the summary and grouping
    // texts; with none it is a plain query.
    if (!FGroupByFields.isEmpty()) {
      session.SetValue(QStringLiteral("summary_fields"), SummaryFields());
      session.SetValue(QStringLiteral("groupby_fields"), GroupByFieldsText());
      session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("统计"));
    } else {
      session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
    }
    rststr.clear();
    rstrs = QVariant();
    Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
    if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 0) {
      // The columns are rebuilt from the result before the rows go in, as a grouped result has
      // other fields than a plain one.
      if (FRequireRefreshGrid) FDBGrid->RefreshColumns(rstrs);
      FDBGrid->SetRecordset(rstrs);
      FLayout.Status->setText(QStringLiteral("共 %1 条记录").arg(FDBGrid->RowCount()));
      if (FLayout.grd_sys_statement->isVisible()) FLayout.grd_sys_statement->setFocus();
      if (FRelFunctions) {
        // Puts the grid on a row of the new result so that the related panes are refreshed without
        // waiting for a click.
        FDBGrid->Set_Row(1);
        FollowRow();
      }
      done = true;
    }
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
  }
  // True only if the server call returned non-zero and the rows were shown; an EVelError is
  // reported and gives false.
  return done;
}

void Tfrm_sys_detail::ChooseGroupFields() {
  if (!FFunctionSchema || FFunctionSchema->Datas().Count() == 0) return;
  const TVelDataInfo* data = FFunctionSchema->Datas().Default();
  Tfrm_sys_statistics_customize dialog;
  dialog.SetGlobalParamstr(GlobalParamstr());
  QStringList offered;
  for (int i = 0; i < data->ElementCount(); ++i) {
    const TVelElementInfo* e = data->Element(i);
    const bool groupable = e->StatisticsMeans() == smGroupBy || e->StatisticsMeans() == smMultiColumn;
    // Only fields meant for grouping or for multiple columns are offered, and those of the
    // internal section are left out.
    if (!groupable || e->Section() == QStringLiteral("内部")) continue;
    // With no grouping in force each offered field starts out selected; otherwise just the current
    // grouping fields do.
    dialog.AddItem(e->Caption(), e->FullName(),
                   FGroupByFields.isEmpty() || FGroupByFields.contains(e->FullName(), Qt::CaseInsensitive));
    offered << e->FullName();
  }
  if (dialog.ShowModal() != mrOk) return;
  const QStringList& selected = dialog.Selected();
  FGroupByFields.clear();
  // Walking the offered names keeps the schema's order whatever the dialog returns: with A, B, C
  // offered and C, A selected the grouping is A, C.
  for (const QString& name : offered)
    if (selected.contains(name, Qt::CaseInsensitive)) FGroupByFields << name;
  GlobalParam->SetValue(GroupSettingName(), FGroupByFields.join(QLatin1Char(',')));
  FRequireRefreshGrid = true;
  Query();
}

// Both callers, the click handler and Query, check FRelFunctions before they call this.
void Tfrm_sys_detail::FollowRow() { VelRelFunctionsFollowRow(FRelFunctions.get(), FActionGrid, FTableName); }

bool Tfrm_sys_detail::eventFilter(QObject* watched, QEvent* e) {
  if (watched == FLayout.grd_sys_statement->View()->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    if (!DblClickAction().isEmpty()) InvokeAction(DblClickAction());
    // The double click is consumed even when no action is set, so the grid's own handling does not
    // start.
    return true;
  }
  return TVelFunctionForm::eventFilter(watched, e);
}
