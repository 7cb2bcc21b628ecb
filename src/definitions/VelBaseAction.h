#pragma once
// The base of every toolbar-button and tree-node action. A function schema
// names its actions by class name; the runtime creates them through the
// class registry (the root's constructor takes no arguments) and the
// script upload asks them for the name under which they are granted.
//
// This is the root the registry knows; the runtime's action branches add
// the grid, repository and execution on top of it.
#include "core/VelClassRegistry.h"
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"

class TVelBaseAction {
  VEL_ROOT_CLASS(TVelBaseAction)
public:
  // Empty global, record and session parameter sets and an empty action
  // description, all owned by the action.
  TVelBaseAction();
  virtual ~TVelBaseAction();
  TVelBaseAction(const TVelBaseAction&) = delete;
  TVelBaseAction& operator=(const TVelBaseAction&) = delete;

  // The action's own description; callers copy one into it with Assign.
  TVelActionInfo& ActionInfo() { return FActionInfo; }
  const TVelActionInfo& ActionInfo() const { return FActionInfo; }

  // The name the action is granted under: the caption of its description
  // (the empty text when it has none). Action kinds override it.
  QString GrantName() const { return GetGrantName(); }

  QVariant GlobalParamstr() const { return GlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { GlobalParam.SetStr(Value); }
  QVariant RecordParamstr() const { return RecordParam.Str(); }
  void SetRecordParamstr(const QVariant& Value) { RecordParam.SetStr(Value); }
  QVariant SessionParamstr() const { return SessionParam.Str(); }
  void SetSessionParamstr(const QVariant& Value) { SessionParam.SetStr(Value); }

protected:
  virtual QString GetGrantName() const;

  TVelParameters GlobalParam;
  TVelParameters RecordParam;
  TVelParameters SessionParam;

private:
  TVelActionInfo FActionInfo;
};
