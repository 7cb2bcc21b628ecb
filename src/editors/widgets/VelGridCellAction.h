#pragma once
// The base of the actions behind link cells of a grid: a link column names
// its action class; the grid creates it through the class registry, gives
// it the window's parameter sets, dictionary cache and schema, and runs it.
// Concrete link actions override Execute.
#include "core/VelClassRegistry.h"
#include "core/VelParameters.h"

#include <QVariant>

class TVelActionInfo;
class TVelDataDicManager;
class TVelFunctionSchema;

class TVelGridCellAction {
  VEL_ROOT_CLASS(TVelGridCellAction)

public:
  TVelGridCellAction() = default;
  virtual ~TVelGridCellAction() = default;
  TVelGridCellAction(const TVelGridCellAction&) = delete;
  TVelGridCellAction& operator=(const TVelGridCellAction&) = delete;

  virtual void Initialize() {}
  virtual void Execute() {}

  // The link column's action description, the window's dictionary cache
  // and schema: borrowed, never freed here.
  const TVelActionInfo* HyperlinkInfo() const { return FHyperlinkInfo; }
  void SetHyperlinkInfo(const TVelActionInfo* value) { FHyperlinkInfo = value; }
  TVelDataDicManager* DataDicManager() const { return FDataDicManager; }
  void SetDataDicManager(TVelDataDicManager* value) { FDataDicManager = value; }
  const TVelFunctionSchema* FunctionSchema() const { return FFunctionSchema; }
  void SetFunctionSchema(const TVelFunctionSchema* value) { FFunctionSchema = value; }

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& value) { FGlobalParam.SetStr(value); }
  QVariant RecordParamstr() const { return FRecordParam.Str(); }
  void SetRecordParamstr(const QVariant& value) { FRecordParam.SetStr(value); }
  QVariant SessionParamstr() const { return FSessionParam.Str(); }
  void SetSessionParamstr(const QVariant& value) { FSessionParam.SetStr(value); }

protected:
  TVelParameters FGlobalParam;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  TVelDataDicManager* FDataDicManager = nullptr;
  const TVelFunctionSchema* FFunctionSchema = nullptr;
  const TVelActionInfo* FHyperlinkInfo = nullptr;
  // Result slots of the proxy calls of derived actions.
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
};
