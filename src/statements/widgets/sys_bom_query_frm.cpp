/*
 * Shows a multi-level structure that is fetched by one recursive query. FormInit prepares the
 * schema, the info viewer and the tree's header; showing the window starts a timer, and the timer
 * runs the query that fills the tree. FTree keeps what the last fill returned, and DoButtonClick
 * later uses its field names to copy the selected row into the session.
 */
#include "statements/widgets/sys_bom_query_frm.h"

#include "base/VelError.h"
#include "core/cio_sys_query.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelInfoViewer.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/VelTreeListView.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "statements/widgets/VelBOMTree.h"
#include "statements/widgets/VelChildPane.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

Tfrm_sys_bom_query::Tfrm_sys_bom_query(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  QVBoxLayout* layout = VelCreateQueryWindowFrame(this, pnl_button, tbClose, pnl_filter);
  pnl_info = new QWidget(this);
  pnl_info->setObjectName(QStringLiteral("pnl_info"));
  pnl_info->hide();
  layout->addWidget(pnl_info);
  pnl_frm = new QWidget(this);
  pnl_frm->setObjectName(QStringLiteral("pnl_frm"));
  layout->addWidget(pnl_frm, 1);
  layout->addWidget(VelCreateStatusPanels(this, stb_Bottom));
  tm_delay = VelCreateStartTimer(this, 100, [this]() { tm_delayTimer(); });
}

Tfrm_sys_bom_query::~Tfrm_sys_bom_query() {
  // Both views go before the base class deletes the panels they were created on.
  FTreeListView.reset();
  FInfoViewer.reset();
}

bool Tfrm_sys_bom_query::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  FTree = TVelLevelTree();
  auto schema = std::make_shared<TVelFunctionSchema>();
  schema->SetGlobalParamstr(GlobalParamstr());
  schema->Initialize();
  SetFunctionSchema(schema);
  setWindowTitle(ExtractNameAfterBackslash(GlobalParam->GetValue(QStringLiteral("功能信息.显示名称")).toString()));
  // The hook adds no buttons: the window has "关闭" alone.
  CreateButtonPanel(pnl_button, nullptr, nullptr);
  LoadIcon(QString());
  FInfoViewer = VelCreateGafViewer(this, pnl_info, *schema, GlobalParamstr(), SessionParam().Str());
  FTreeListView = std::make_unique<TVelTreeListView>(pnl_frm);
  VelBOMHeader(*FTreeListView, *schema->Grids().Default());
  // Comes last because showEvent starts the timer only for a ready form, and the query needs the
  // schema and the tree.
  MarkFormReady(tm_delay);
  return result;
}

void Tfrm_sys_bom_query::SetSessionParamstr(const QVariant& Value) {
  TVelFunctionForm::SetSessionParamstr(Value);
  if (FInfoViewer) FInfoViewer->SetSessionParamstr(Value);
}

// Each showing empties the tree, so old rows are not seen while the new query is pending.
void Tfrm_sys_bom_query::showEvent(QShowEvent* e) {
  TVelFunctionForm::showEvent(e);
  if (FTreeListView) FTreeListView->Clear();
  if (FormReady()) tm_delay->start();
}

void Tfrm_sys_bom_query::tm_delayTimer() {
  // Stopped first, so the timer cannot fire again while the query is running.
  tm_delay->stop();
  RunQuery();
}

void Tfrm_sys_bom_query::RunQuery() {
  SessionParam().SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
  rststr.clear();
  rstrs = QVariant();
  const int result = VelRunQuery(QStringLiteral("正在查询..."), QString(), [this]() {
    Tcio_sys_query proxy(VelSuiteLocation(*GlobalParam));
    return proxy.RecursiveQuery(GlobalParamstr(), RecordParamstr(), SessionParam().Str(), rstno, rststr, rstrs);
  });
  // On a result of 0 the tree, FTree and the status text stay as they were.
  if (result == 0 || !FTreeListView) return;
  FTree = VelFillBOMTree(*FTreeListView, rstrs);
  stb_Bottom[0]->setText(FTree.Note());
  UpdateButtonState();
}

void Tfrm_sys_bom_query::DoButtonClick(QObject* Sender, const QString& ActionPath) {
  TVelFunctionForm::DoButtonClick(Sender, ActionPath);
  // The selected row must enter the session before the session string is taken for the button
  // manager below; otherwise the action would run without that row's values.
  if (FTreeListView) VelAddSelectedBOMRow(*FTreeListView, FTree.DataFieldNames, SessionParam());
  if (!ButtonManager()) return;
  ButtonManager()->SetSessionParamstr(SessionParam().Str());
  QVariant rec;
  ButtonManager()->Execute(ActionPath, rec);
}
