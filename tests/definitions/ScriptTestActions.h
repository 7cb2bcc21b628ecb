#pragma once
// Stand-in action classes for the script-transfer tests: a registry of
// their own with the class names the test scripts use, some with a grant
// name of their own and some keeping the caption.
#include "definitions/VelBaseAction.h"

namespace ScriptTestActions {

class TVelInsert : public TVelBaseAction {
  VEL_CLASS(TVelInsert, TVelBaseAction)
};

class TVelUpdate : public TVelBaseAction {
  VEL_CLASS(TVelUpdate, TVelBaseAction)
protected:
  QString GetGrantName() const override { return QStringLiteral("修改"); }
};

class TVelDelete : public TVelBaseAction {
  VEL_CLASS(TVelDelete, TVelBaseAction)
protected:
  QString GetGrantName() const override { return QStringLiteral("删除"); }
};

// A node that is never granted (it only shows records).
class TVelAllNode : public TVelBaseAction {
  VEL_CLASS(TVelAllNode, TVelBaseAction)
protected:
  QString GetGrantName() const override { return QString(); }
};

inline TVelClassRegistry& Registry() {
  static TVelClassRegistry* registry = [] {
    auto* r = new TVelClassRegistry;
    r->RegisterClass<TVelInsert>();
    r->RegisterClass<TVelUpdate>();
    r->RegisterClass<TVelDelete>();
    r->RegisterClass<TVelAllNode>();
    return r;
  }();
  return *registry;
}

}  // namespace ScriptTestActions
