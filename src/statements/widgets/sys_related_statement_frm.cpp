/*
 * Shows a statement grid above a panel of related functions that follow the grid's current row.
 * StartQuery only notes the table name and starts a timer; the timer creates the related functions
 * once and then runs the initial action or the query. New rows and cell clicks both lead to
 * FollowRow.
 */
#include "statements/widgets/sys_related_statement_frm.h"

#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "runtime/widgets/VelRelFunctionManager.h"

#include <QAction>
#include <QLayout>
#include <QSplitter>
#include <QTableView>
#include <QTimer>

Tfrm_sys_related_statement::Tfrm_sys_related_statement(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_statement(AOwner, IsMdiChild) {
  resize(723, 556);
  // The grid above, the related tabs below.
  TVELDBGrids* grid = FLayout.grd_sys_statement;
  Splitter1 = new QSplitter(Qt::Vertical, grid->parentWidget());
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  // The splitter must take the grid's place before the grid moves into it: addWidget reparents the
  // grid, and the layout would then no longer find it. The returned layout item belongs to the
  // caller.
  delete grid->parentWidget()->layout()->replaceWidget(grid, Splitter1);
  Splitter1->addWidget(grid);
  pnl_childs = new QWidget(Splitter1);
  pnl_childs->setObjectName(QStringLiteral("pnl_childs"));
  Splitter1->addWidget(pnl_childs);
  Splitter1->setStretchFactor(0, 3);
  Splitter1->setStretchFactor(1, 2);
  tm_delay = new QTimer(this);
  tm_delay->setObjectName(QStringLiteral("tm_delay"));
  tm_delay->setInterval(200);
  tm_delay->setSingleShot(true);
  connect(tm_delay, &QTimer::timeout, this, [this] { tm_delayTimer(); });
  // Frozen columns are a separate view with its own clicks, so both views are connected. The
  // frozen one may be null.
  for (QTableView* view : {static_cast<QTableView*>(grid->View()), grid->View()->FrozenView()})
    if (view) connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex&) { grd_sys_statementCellClick(); });
}

Tfrm_sys_related_statement::~Tfrm_sys_related_statement() {
  FRelFunctions.reset();  // the children before the grid they follow
}

bool Tfrm_sys_related_statement::FormInit() {
  const bool result = Tfrm_sys_statement::FormInit();
  tbOption->setVisible(HasFunctionParams());
  return result;
}

void Tfrm_sys_related_statement::StartQuery() {
  // FollowRow passes this name along, so it is read before the timer can lead to a query.
  FTableName = GlobalParam->GetValue(QStringLiteral("数据信息.表名")).toString();
  tm_delay->start();
}

void Tfrm_sys_related_statement::tm_delayTimer() {
  tm_delay->stop();
  // The related functions are created before the query, so they can follow its first row. Later
  // calls keep the existing ones.
  if (!FRelFunctions && FFunctionSchema) {
    FRelFunctions = VelCreateRelFunctions(*FFunctionSchema, pnl_childs, GlobalParamstr());
    if (!FRelFunctions) pnl_childs->hide();  // nothing related: the grid takes the room
  }
  const QString initial = NavParam().GetValue(QStringLiteral("功能信息.初始功能")).toString();
  if (initial.isEmpty() || !InvokeAction(initial)) RunQuery();
}

void Tfrm_sys_related_statement::ShowRows(const QVariant& Rows) {
  Tfrm_sys_statement::ShowRows(Rows);
  // The current row is set before FollowRow, so the related functions follow a row of the new
  // result.
  FDBGrid->Set_Row(1);
  FollowRow();
}

void Tfrm_sys_related_statement::FollowRow() { VelRelFunctionsFollowRow(FRelFunctions.get(), FActionGrid, FTableName); }

void Tfrm_sys_related_statement::grd_sys_statementCellClick() {
  if (FRelFunctions) FollowRow();
}
