/*
 * Builds a multi-column report window whose grid control is made late, during initialisation. The
 * constructor lays out the toolbar and puts an empty panel where the grid will go. FormInit then
 * creates the schema, the grid and the filters, in that order, because the grid needs the schema
 * and the quick filter needs the grid. The refresh action and the start timer both end in
 * RunPivotQuery, which wraps the base query.
 */
#include "statements/widgets/sys_pivot_statement_frm.h"

#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "runtime/widgets/VelFilterManager.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

Tfrm_sys_pivot_statement::Tfrm_sys_pivot_statement(QWidget* AOwner, bool IsMdiChild) : TVelPivotStatementForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("多栏报表"));
  resize(723, 456);
  FLayout = VelBuildStatementLayout(this);
  // The grid control is made with the layout: a panel holds its place.
  pnl_grid = new QWidget(FLayout.grd_sys_statement->parentWidget());
  pnl_grid->setObjectName(QStringLiteral("pnl_grid"));
  auto* gridLayout = new QVBoxLayout(pnl_grid);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  // replaceWidget hands back the old layout item, which the caller owns, so it is deleted here.
  // The grid widget itself survives that and is deleted separately. The pointer stays null until
  // CreateGridControl sets it.
  delete FLayout.grd_sys_statement->parentWidget()->layout()->replaceWidget(FLayout.grd_sys_statement, pnl_grid);
  delete FLayout.grd_sys_statement;
  FLayout.grd_sys_statement = nullptr;

  btn_refresh = FLayout.tbButtons->addAction(QStringLiteral("刷新"));
  btn_refresh->setObjectName(QStringLiteral("btn_refresh"));
  btn_refresh->setEnabled(false);
  connect(btn_refresh, &QAction::triggered, this, [this] { RunPivotQuery(); });
  btn_option = FLayout.tbButtons->addAction(QStringLiteral("选项"));
  btn_option->setObjectName(QStringLiteral("btn_option"));
  btn_option->setVisible(false);
  connect(btn_option, &QAction::triggered, this, [this] { ShowOptions(); });
  btn_exit = FLayout.tbButtons->addAction(QStringLiteral("关闭"));
  btn_exit->setObjectName(QStringLiteral("btn_exit"));
  btn_exit->setToolTip(QStringLiteral("按ESC关闭"));
  connect(btn_exit, &QAction::triggered, this, [this] { close(); });
  tmDelay = new QTimer(this);
  tmDelay->setObjectName(QStringLiteral("tmDelay"));
  tmDelay->setInterval(200);
  tmDelay->setSingleShot(true);
  connect(tmDelay, &QTimer::timeout, this, [this] { tmDelayTimer(); });
}

Tfrm_sys_pivot_statement::~Tfrm_sys_pivot_statement() = default;

bool Tfrm_sys_pivot_statement::FormInit() {
  bool result = false;
  // The content is hidden while it is being built. The catch branch shows it again before
  // rethrowing, so a failed initialisation does not leave the window blank.
  FLayout.pnl_frm->hide();
  try {
    result = TVelPivotStatementForm::FormInit();
    CreateFunctionSchema();
    BuildGrid(FFunctionSchema->Grids().Default());
    if (FGridControl) CreateQuickFilter(FGridControl, FLayout.pnl_quick_filter);
    CreateFilterManager(FLayout.pnl_filter);
    FilterManager()->SetOnChanged([this](TVelFilterManager*, TVelFilterChangedKinds kinds) { DoFilterChanged(kinds); });
    LoadIcon(QStringLiteral("报表"));
    btn_option->setVisible(HasFunctionParams());
  } catch (...) {
    FLayout.pnl_frm->show();
    throw;
  }
  FLayout.pnl_frm->show();
  return result;
}

TVELDBGrids* Tfrm_sys_pivot_statement::CreateGridControl() {
  auto* grid = new TVELDBGrids(pnl_grid);
  grid->setObjectName(QStringLiteral("grd_sys_statement"));
  pnl_grid->layout()->addWidget(grid);
  // Mouse events of a table view arrive at its viewport, so the filter is installed there and
  // eventFilter compares against the same widget.
  grid->View()->viewport()->installEventFilter(this);
  connect(grid, &TVelDBGridEh::CurrentRowChanged, this, [this](int) { UpdateButtonState(); });
  FLayout.grd_sys_statement = grid;
  return grid;
}

bool Tfrm_sys_pivot_statement::RunPivotQuery() {
  const bool done = TVelPivotStatementForm::RunPivotQuery();
  // Runs whatever the base returned, so a query that gave false can be repeated from the toolbar.
  // An exception from the base skips it.
  btn_refresh->setEnabled(true);
  return done;
}

void Tfrm_sys_pivot_statement::tmDelayTimer() {
  // Stopping first means a direct call also cancels a pending start, which would otherwise query a
  // second time. The navigation values must be in the session before the query.
  tmDelay->stop();
  SessionParam().AddParamstr(NavParam().Str());
  RunPivotQuery();
}

void Tfrm_sys_pivot_statement::ShowCount() {
  FLayout.Status->setText(QStringLiteral("共 %1 条记录").arg(FDBGrid ? FDBGrid->RowCount() : 0));
}

void Tfrm_sys_pivot_statement::showEvent(QShowEvent* e) {
  TVelPivotStatementForm::showEvent(e);
  // Only the first showing starts the query (a host shows its windows
  // again when they come back to the front).
  if (FShown) return;
  // Set whether or not the timer starts, so a window without a source function does not start one
  // on a later showing either.
  FShown = true;
  if (!GlobalParam->GetValue(QStringLiteral("功能信息.来源功能")).toString().isEmpty()) tmDelay->start();
}

void Tfrm_sys_pivot_statement::keyPressEvent(QKeyEvent* e) {
  // This tests the action's own visible flag: hiding the close action also turns Escape over to
  // the base class.
  if (e->key() == Qt::Key_Escape && btn_exit->isVisible()) {
    close();
    return;
  }
  TVelPivotStatementForm::keyPressEvent(e);
}

bool Tfrm_sys_pivot_statement::eventFilter(QObject* watched, QEvent* e) {
  if (FGridControl && watched == FGridControl->View()->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    if (!DblClickAction().isEmpty()) InvokeAction(DblClickAction());
    // The double click is consumed even when no action is set, so the view never handles it
    // itself.
    return true;
  }
  return TVelPivotStatementForm::eventFilter(watched, e);
}
