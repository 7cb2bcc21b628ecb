/*
 * Lets the user tick people in a tree grouped by department. The base form builds the tree and
 * reads the ticks; its subclasses decide through virtual methods whether the current user is
 * listed and which selection may be confirmed. The two functions at the end run a dialog from
 * start to finish: they set the global parameters and the users, call FormInit, show the dialog
 * and copy out the result. FormInit reads both inputs, so it has to come after them.
 */
#include "workflow/widgets/sys_workflow_user_sel_frm.h"

#include "base/VelVariant.h"
#include "controls/VelCheckBoxTreeView.h"
#include "platform/dialogs/VelDialogs.h"
#include "workflow/VelWorkflowUtils.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString US(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TVelWorkflowUserForm::TVelWorkflowUserForm(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  auto* layout = new QVBoxLayout(this);
  // Left empty here: a subclass constructor can add its own fields, which then appear above the
  // tree.
  FTop = new QVBoxLayout;
  layout->addLayout(FTop);
  tvUsers = new TVelCheckBoxTreeView(this);
  tvUsers->setObjectName(QStringLiteral("tvUsers"));
  tvUsers->setHeaderHidden(true);
  tvUsers->SetShowCount(false);
  layout->addWidget(tvUsers, 1);
  btnOK = new QPushButton(US("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(US("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Confirm is pure virtual here, but it is called only on a click, when the subclass is fully
  // constructed.
  connect(btnOK, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  resize(420, 460);
}

bool TVelWorkflowUserForm::FormInit() {
  const bool result = TVelForm::FormInit();
  tvUsers->Items()->Clear();
  // The mapping is keyed by node pointers, which are no longer valid once the tree is cleared.
  NodeMappings.clear();
  TVelTreeNodes* nodes = tvUsers->Items();
  FRootNode = nodes->AddChild(nullptr, GlobalParam->GetValue(US("用户单位.中文名称")).toString());
  tvUsers->SetCheckState(FRootNode, csUnchecked);
  const QString me = GlobalParam->GetValue(US("用户信息.用户姓名")).toString();
  const TVelRecordsetPtr users = VarToRecordset(FUsers);
  QHash<QString, TVelTreeNode*> departments;
  // Users without a department come first, then the departments in the
  // order they first occur.
  for (int pass = 0; users && pass < 2; ++pass)
    for (users->First(); !users->Eof(); users->Next()) {
      const QString name = users->AsString(QStringLiteral("sUserName"));
      // If the column is missing, every user counts as having no department and goes directly
      // under the root.
      const QString dept = users->FieldIndex(QStringLiteral("sDept")) >= 0 ? users->AsString(QStringLiteral("sDept")).trimmed() : QString();
      // Pass 0 keeps users with an empty department, pass 1 the others: "Sales" gives false !=
      // true in pass 0 and is skipped, then false != false in pass 1 and is added.
      if (dept.isEmpty() != (pass == 0)) continue;
      // Checked before the department node is made, so a department whose only user is the current
      // one does not appear.
      if (SkipsCurrentUser() && name.compare(me, Qt::CaseInsensitive) == 0) continue;
      TVelTreeNode* parent = FRootNode;
      if (!dept.isEmpty()) {
        parent = departments.value(dept);
        if (!parent) {
          parent = nodes->AddChild(FRootNode, dept);
          tvUsers->SetCheckState(parent, csUnchecked);
          departments.insert(dept, parent);
        }
      }
      const QString status =
          users->FieldIndex(QStringLiteral("sLoginStatus")) >= 0 ? users->AsString(QStringLiteral("sLoginStatus")).trimmed() : QString();
      TVelTreeNode* node = nodes->AddChild(parent, status.isEmpty() ? name : name + US(" [") + status + US("]"));
      tvUsers->SetCheckState(node, csUnchecked);
      // Keeps the bare name: a node shown as "li [online]" still yields "li" in CheckedUsers.
      NodeMappings.insert(node, name);
    }
  tvUsers->FullExpand();
  // Set after expanding, so users cannot collapse a branch and hide ticks in it.
  tvUsers->setItemsExpandable(false);
  tvUsers->setStyleSheet(QStringLiteral("QTreeView::item { height: 16px; }"));
  return result;
}

// Walks the tree rather than the hash, so names come out in display order. The root and
// departments have no mapping and are passed over even when ticked.
QStringList TVelWorkflowUserForm::CheckedUsers() const {
  QStringList names;
  for (TVelTreeNode* node = tvUsers->Items()->GetFirstNode(); node; node = node->GetNext())
    if (NodeMappings.contains(node) && TVelCheckBoxTreeView::StateOf(node) == csChecked) names << NodeMappings.value(node);
  return names;
}

// Ignores case, as the current-user check in FormInit does, and matches the name without its
// status.
TVelTreeNode* TVelWorkflowUserForm::UserNode(const QString& UserName) const {
  for (auto it = NodeMappings.constBegin(); it != NodeMappings.constEnd(); ++it)
    if (it.value().compare(UserName, Qt::CaseInsensitive) == 0) return it.key();
  return nullptr;
}

Tfrm_sys_workflow_raise_flow::Tfrm_sys_workflow_raise_flow(QWidget* AOwner, bool IsMdiChild)
    : TVelWorkflowUserForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_workflow_raise_flow"));
  setWindowTitle(US("业务流转"));
  auto* form = new QFormLayout;
  // Each call adds a row, so the call order is the display order. The first three fields are
  // read-only and filled by ShowRaiseFlowDialog.
  auto edit = [this, form](const char* name, const char* caption, bool readOnly) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    form->addRow(US(caption), e);
    return e;
  };
  edtFlowCaption = edit("edtFlowCaption", "流转标题", true);
  edtNodeName = edit("edtNodeName", "节点名称", true);
  edtNodeDescr = edit("edtNodeDescr", "节点说明", true);
  edtRaiseDescr = edit("edtRaiseDescr", "申请说明", false);
  FTop->addLayout(form);
  FTop->addWidget(new QLabel(US("接收人员"), this));
}

// Returning without a modal result keeps the dialog open with its ticks: 0 or 2 ticked users give
// a message, 1 closes it with mrOk. An empty explanation is accepted.
void Tfrm_sys_workflow_raise_flow::Confirm() {
  const int count = int(CheckedUsers().size());
  if (count == 0) {
    VelDialogs::ShowInfo(US("请选择接收人员。"));
    return;
  }
  if (count > 1) {
    VelDialogs::ShowInfo(US("只能选择一个接收人员。"));
    return;
  }
  SetModalResult(mrOk);
}

Tfrm_sys_workflow_user_sel::Tfrm_sys_workflow_user_sel(QWidget* AOwner, bool IsMdiChild) : TVelWorkflowUserForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_workflow_user_sel"));
  setWindowTitle(US("用户选择"));
}

// Sets no upper limit: one ticked user is enough, and several are accepted as well.
void Tfrm_sys_workflow_user_sel::Confirm() {
  if (CheckedUsers().isEmpty()) {
    VelDialogs::ShowInfo(US("请勾选需要的用户。"));
    return;
  }
  SetModalResult(mrOk);
}

// UserNames and RaiseDescr are written only after mrOk, so on cancel the caller's values stay
// untouched.
bool ShowRaiseFlowDialog(const QVariant& GlobalParamstr, const QString& FlowCaption, const QVariant& Users, QString& RaiseDescr,
                         QStringList& UserNames, const TVelWorkflowNodeInfo& Node) {
  Tfrm_sys_workflow_raise_flow dialog;
  dialog.SetGlobalParamstr(GlobalParamstr);
  // Replaces the title set in the constructor; a node without flow information shows just the
  // prefix.
  dialog.setWindowTitle(US("业务流转 - ") + (Node.FlowInfo() ? Node.FlowInfo()->FlowName() : QString()));
  dialog.SetUsers(Users);
  dialog.edtFlowCaption->setText(FlowCaption);
  dialog.edtNodeName->setText(Node.NodeName());
  dialog.edtNodeDescr->setText(Node.Description());
  dialog.FormInit();
  if (dialog.ShowModal() != mrOk) return false;
  UserNames = dialog.CheckedUsers();
  RaiseDescr = dialog.edtRaiseDescr->text();
  return true;
}

// Replaces the whole list in UserNames on mrOk and leaves it as it was otherwise.
bool SelectFlowUsers(const QVariant& GlobalParamstr, const QVariant& Users, QStringList& UserNames) {
  Tfrm_sys_workflow_user_sel dialog;
  dialog.SetGlobalParamstr(GlobalParamstr);
  dialog.SetUsers(Users);
  dialog.FormInit();
  if (dialog.ShowModal() != mrOk) return false;
  UserNames = dialog.CheckedUsers();
  return true;
}
