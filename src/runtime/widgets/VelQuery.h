#pragma once
// The tree-node kind that narrows the function's list: a click builds the
// session parameters of the next query from the node's parameter lines and
// returns them (arParameter), so the window queries again with them.
// TVelRemind is the same node shown with the reminder image.
#include "runtime/widgets/VelActionNode.h"

class TVelQuery : public TVelActionNode {
  VEL_CLASS(TVelQuery, TVelActionNode)
public:
  // "wherestr" and "appendwherestr" emptied, then every parameter line
  // name=value (but ClickSessionClassName) stored in the session set with
  // "[clicksession.wherestr]" replaced and the placeholders resolved; rec
  // takes the session parameter string.
  TVelActionResult Execute(QVariant& rec) override;

protected:
  QString GetGrantName() const override { return QStringLiteral("查询"); }
  QString GetImageName() const override { return QStringLiteral("查询"); }
};

class TVelRemind : public TVelQuery {
  VEL_CLASS(TVelRemind, TVelQuery)
protected:
  QString GetImageName() const override { return QStringLiteral("提醒"); }
};
