/*
 * Shows the function's query tree in a window that is built first and filled shortly afterwards.
 * FormInit gives the form a schema of its own, builds the tree view from the "查询树定义" parameter and
 * starts the delay timer last. The timer's tick either reports the definition error or calls
 * Refresh, which reads the top level and writes its item count to the status line.
 */
#include "statements/widgets/sys_tree_query_frm.h"

#include "base/VelError.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"
#include "statements/widgets/VelChildPane.h"
#include "statements/widgets/VelQueryTreeView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

Tfrm_sys_tree_query::Tfrm_sys_tree_query(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  setAttribute(Qt::WA_DeleteOnClose);
  QVBoxLayout* layout = VelCreateQueryWindowFrame(this, pnl_button, tbClose, pnl_filter);
  auto* body = new QWidget(this);
  auto* bodyLayout = new QHBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  tv_query = new QTreeWidget(body);
  tv_query->setObjectName(QStringLiteral("tv_query"));
  tv_query->header()->hide();
  tv_query->setMinimumWidth(320);
  bodyLayout->addWidget(tv_query, 1);
  pnl_client = new QWidget(body);
  pnl_client->setObjectName(QStringLiteral("pnl_client"));
  bodyLayout->addWidget(pnl_client, 1);
  layout->addWidget(body, 1);
  layout->addWidget(VelCreateStatusPanels(this, stb_Bottom));
  tm_delay = VelCreateStartTimer(this, 100, [this]() { tm_delayTimer(); });
}

// Defined here because the header only forward-declares TVelQueryTreeView, and the unique_ptr
// needs the complete type to delete it.
Tfrm_sys_tree_query::~Tfrm_sys_tree_query() { FQueryTreeView.reset(); }

bool Tfrm_sys_tree_query::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  auto schema = std::make_shared<TVelFunctionSchema>();
  schema->SetGlobalParamstr(GlobalParamstr());
  schema->Initialize();
  SetFunctionSchema(schema);
  setWindowTitle(ExtractNameAfterBackslash(GlobalParam->GetValue(QStringLiteral("功能信息.显示名称")).toString()));
  CreateButtonPanel(pnl_button, nullptr, nullptr);
  FQueryTreeView = std::make_unique<TVelQueryTreeView>(tv_query, GetFunctionParam(QStringLiteral("查询树定义"), false).toString());
  FQueryTreeView->SetGlobalParamstr(GlobalParamstr());
  FQueryTreeView->Initialize();
  // Started only once the view exists, because the tick does nothing without one and the first
  // read would be lost.
  tm_delay->start();
  return result;
}

void Tfrm_sys_tree_query::tm_delayTimer() {
  // One tick is enough: stopping first keeps a repeating timer from firing again while the message
  // box is open.
  tm_delay->stop();
  if (!FQueryTreeView) return;
  if (!FQueryTreeView->DefinitionError().isEmpty()) {
    stb_Bottom[0]->setText(FQueryTreeView->DefinitionError());
    VelDialogs::MessageBox(FQueryTreeView->DefinitionError() + QStringLiteral("请在功能参数“查询树定义”中定义查询树。"),
                           QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
    return;
  }
  Refresh();
}

bool Tfrm_sys_tree_query::Refresh() {
  // Without a root definition there is nothing to read, so the status text stays as it was.
  if (!FQueryTreeView || !FQueryTreeView->RootInfo()) return false;
  FQueryTreeView->Refresh();
  stb_Bottom[0]->setText(QStringLiteral("共 %1 项").arg(tv_query->topLevelItemCount()));
  return true;
}
