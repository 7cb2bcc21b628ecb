#include "runtime/widgets/VelActionNode.h"

#include <QMenu>
#include <QRegularExpression>

TVelActionNode::TVelActionNode() : FInnerPopupMenu(std::make_unique<QMenu>()) {}
TVelActionNode::~TVelActionNode() = default;

void TVelActionNode::Initialize() {
  TVelBaseAction::Initialize();
  FNodeParams = SessionParam.GetValue(QStringLiteral("会话信息.操作参数")).toString().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
  CreateInnerMenuItems();
}

void TVelActionNode::SetNodeInfo(const TVelActionNodeInfo* Value) {
  FNodeInfo = Value;
  if (!Value) return;
  TVelActionInfo& info = ActionInfo();
  info.SetCaption(Value->FCaption);
  info.SetHint(Value->FHint);
  info.SetActionClassName(Value->FNodeClassName);
  info.Parameters().SetText(Value->FParameter);
}

QAction* TVelActionNode::AddInnerMenuItem(const QString& Caption, const QString& Name, bool Default,
                                           std::function<void()> OnClick) {
  QAction* item = FInnerPopupMenu->addAction(Caption);
  if (!Name.isEmpty()) item->setObjectName(Name);
  if (Default) FInnerPopupMenu->setDefaultAction(item);
  if (OnClick) QObject::connect(item, &QAction::triggered, item, [OnClick]() { OnClick(); });
  return item;
}

bool TVelActionNode::QueryNodeParameter(TVelTreeNode* Node, QString& NodeParameter) const {
  return FOnQueryNodeParameter ? FOnQueryNodeParameter(Node, NodeParameter) : false;
}
