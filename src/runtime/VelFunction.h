#pragma once
// The base of non-visual functions: a function the catalogue names that runs
// without a window. The function manager creates it by class name, gives it
// the global parameters, calls Execute and frees it.
#include "core/VelClassRegistry.h"
#include "core/VelParameters.h"

class TVelFunction {
  VEL_ROOT_CLASS(TVelFunction)
public:
  TVelFunction();
  virtual ~TVelFunction();
  QVariant GlobalParamstr() const { return GlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { GlobalParam.SetStr(Value); }
  virtual void Execute();

protected:
  TVelParameters GlobalParam;
};
