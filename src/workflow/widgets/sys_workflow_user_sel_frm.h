#pragma once
// The receivers of a raise and the users of a distribution, ticked in a
// tree: the unit ("用户单位.中文名称") as root, the users without a
// department first, then one node per department with its users (user
// name and " [status]"). "业务流转 - <flow>" takes exactly one receiver and
// the raiser's explanation; "用户选择" takes at least one user and never
// offers the current user.
#include "core/widgets/VelForm.h"

#include <QHash>
#include <QStringList>

class QLineEdit;
class QPushButton;
class TVelCheckBoxTreeView;
class TVelTreeNode;
class TVelWorkflowNodeInfo;

class TVelWorkflowUserForm : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TVelWorkflowUserForm, TVelForm)

public:
  explicit TVelWorkflowUserForm(QWidget* AOwner = nullptr, bool IsMdiChild = false);

  QVariant Users() const { return FUsers; }
  void SetUsers(const QVariant& Value) { FUsers = Value; }
  // The user names of the ticked user nodes (departments never count).
  QStringList CheckedUsers() const;
  // The user node of a name (nullptr when the tree has none).
  TVelTreeNode* UserNode(const QString& UserName) const;
  TVelTreeNode* RootNode() const { return FRootNode; }

  bool FormInit() override;

  TVelCheckBoxTreeView* tvUsers;
  QPushButton* btnOK;
  QPushButton* btnCancel;

protected:
  // Whether the current user is left out of the tree.
  virtual bool SkipsCurrentUser() const { return false; }
  virtual void Confirm() = 0;
  class QVBoxLayout* FTop;

private:
  QVariant FUsers;
  QHash<TVelTreeNode*, QString> NodeMappings;
  TVelTreeNode* FRootNode = nullptr;
};

class Tfrm_sys_workflow_raise_flow : public TVelWorkflowUserForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_workflow_raise_flow, TVelWorkflowUserForm)

public:
  explicit Tfrm_sys_workflow_raise_flow(QWidget* AOwner = nullptr, bool IsMdiChild = false);

  QLineEdit* edtFlowCaption;
  QLineEdit* edtNodeName;
  QLineEdit* edtNodeDescr;
  QLineEdit* edtRaiseDescr;

protected:
  void Confirm() override;
};

class Tfrm_sys_workflow_user_sel : public TVelWorkflowUserForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_workflow_user_sel, TVelWorkflowUserForm)

public:
  explicit Tfrm_sys_workflow_user_sel(QWidget* AOwner = nullptr, bool IsMdiChild = false);

protected:
  bool SkipsCurrentUser() const override { return true; }
  void Confirm() override;
};

// The raise dialog of Node: on OK UserNames holds the one receiver and
// RaiseDescr the raiser's explanation.
bool ShowRaiseFlowDialog(const QVariant& GlobalParamstr, const QString& FlowCaption, const QVariant& Users, QString& RaiseDescr,
                         QStringList& UserNames, const TVelWorkflowNodeInfo& Node);
// The user choice: on OK UserNames holds the ticked users.
bool SelectFlowUsers(const QVariant& GlobalParamstr, const QVariant& Users, QStringList& UserNames);
