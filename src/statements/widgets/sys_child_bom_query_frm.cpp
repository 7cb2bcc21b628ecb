/*
 * Queries a multi-level structure for the parent's current row and shows it as a tree in a child
 * pane. FormInit builds the schema, the button panel and the tree header; RefreshByWhere then runs
 * the recursive query and fills the tree. The FTree it gets back also supplies the field names
 * with which DoButtonClick passes the selected row to an action. Until FormInit has run there is
 * no tree view, and both methods check for that.
 */
#include "statements/widgets/sys_child_bom_query_frm.h"

#include "base/VelError.h"
#include "core/cio_sys_query.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/VelTreeListView.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "statements/widgets/VelBOMTree.h"
#include "statements/widgets/VelChildPane.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

Tfrm_sys_child_bom_query::Tfrm_sys_child_bom_query(QWidget* AOwner, bool IsMdiChild) : TVelRelChildForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("查询"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* strip = new QWidget(this);
  auto* stripLayout = new QHBoxLayout(strip);
  stripLayout->setContentsMargins(0, 0, 0, 0);
  tbButtons = VelCreatePaneToolBar(strip, tbRefresh, tbClose);
  connect(tbRefresh, &QAction::triggered, this, [this]() { VelRunPaneRefresh(*this); });
  stripLayout->addWidget(tbButtons);
  pnl_button = new QWidget(strip);
  pnl_button->setObjectName(QStringLiteral("pnl_button"));
  stripLayout->addWidget(pnl_button, 1);
  layout->addWidget(strip);
  pnl_frm = new QWidget(this);
  pnl_frm->setObjectName(QStringLiteral("pnl_frm"));
  layout->addWidget(pnl_frm, 1);
  FNote = new QLabel(this);
  FNote->hide();
  layout->addWidget(FNote);
}

// Frees the tree view first, while its host pnl_frm still exists; Qt deletes the child widgets
// later, in the base class destructor.
Tfrm_sys_child_bom_query::~Tfrm_sys_child_bom_query() { FTreeListView.reset(); }

bool Tfrm_sys_child_bom_query::FormInit() {
  const bool result = TVelRelChildForm::FormInit();
  FTree = TVelLevelTree();
  SetFunctionSchema(CreateOwnSchema());
  setWindowTitle(ExtractNameAfterBackslash(GlobalParam->GetValue(QStringLiteral("功能信息.显示名称")).toString()));
  // The hook adds no buttons: the pane has "刷新" alone.
  CreateButtonPanel(pnl_button, nullptr, nullptr);
  LoadIcon(QString());
  FTreeListView = std::make_unique<TVelTreeListView>(pnl_frm);
  // The header is built from the list grid of the schema, so SetFunctionSchema must have run
  // before.
  VelBOMHeader(*FTreeListView, *ListGrid(*FunctionSchema()));
  return result;
}

void Tfrm_sys_child_bom_query::RefreshByWhere(const QString& Where) {
  TVelParameters& session = SessionParam();
  session.AddParamstr(GetForeignKeyParamStr());
  // Set after the key values are merged in, so the condition passed by the caller is the one that
  // stands.
  session.SetValue(QStringLiteral("wherestr"), Where);
  session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
  rststr.clear();
  rstrs = QVariant();
  const int result = VelRunQuery(QStringLiteral("正在查询..."), QString(), [&]() {
    Tcio_sys_query proxy(VelSuiteLocation(*GlobalParam));
    return proxy.RecursiveQuery(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs);
  });
  // A zero result leaves the old tree on screen, although rststr and rstrs have already been
  // emptied.
  if (result == 0 || !FTreeListView) return;
  FTree = VelFillBOMTree(*FTreeListView, rstrs);
  FNote->setText(FTree.Note());
  FNote->setVisible(!FNote->text().isEmpty());
  UpdateButtonState();
}

void Tfrm_sys_child_bom_query::DoButtonClick(QObject*, const QString& ActionPath) {
  if (!FTreeListView) return;
  TVelParameters& session = SessionParam();
  VelAddSelectedBOMRow(*FTreeListView, FTree.DataFieldNames, session);
  if (!ButtonManager()) return;
  ButtonManager()->SetSessionParamstr(session.Str());
  QVariant rec;
  // The action gets a local variant instead of rstrs, so the rows of the last query stay as they
  // are.
  ButtonManager()->Execute(ActionPath, rec);
}
