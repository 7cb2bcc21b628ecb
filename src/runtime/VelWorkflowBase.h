#pragma once
// The root of the workflow service classes (business flow, data share,
// data transfer: TVelWorkflowFlow, TVelWorkflowShare, TVelWorkflowTransfer),
// created by registered name. The message centre hands a workflow message
// to one: it gets the parameter strings and the function's schema,
// Initialize, then HandleFlow(RefId) lets the user handle the step of that
// record in the workflow's own dialogs and answers whether it was done.
#include "core/VelClassRegistry.h"
#include "core/VelParameters.h"

#include <memory>

class TVelFunctionSchema;

class TVelWorkflowBase {
  VEL_ROOT_CLASS(TVelWorkflowBase)
public:
  TVelWorkflowBase();
  virtual ~TVelWorkflowBase();

  QVariant GlobalParamStr() const { return GlobalParam.Str(); }
  void SetGlobalParamStr(const QVariant& Value) { GlobalParam.SetStr(Value); }
  QVariant RecordParamStr() const { return RecordParam.Str(); }
  void SetRecordParamStr(const QVariant& Value) { RecordParam.SetStr(Value); }
  QVariant SessionParamStr() const { return SessionParam.Str(); }
  void SetSessionParamStr(const QVariant& Value) { SessionParam.SetStr(Value); }
  const std::shared_ptr<TVelFunctionSchema>& FunctionSchema() const { return FFunctionSchema; }
  void SetFunctionSchema(const std::shared_ptr<TVelFunctionSchema>& Value) { FFunctionSchema = Value; }

  virtual void Initialize();
  // True when the user handled the step; the base handles nothing.
  virtual bool HandleFlow(qint64 RefId);

protected:
  TVelParameters GlobalParam;
  TVelParameters RecordParam;
  TVelParameters SessionParam;
  std::shared_ptr<TVelFunctionSchema> FFunctionSchema;
};

// The class names of the three workflow kinds.
inline constexpr const char* kVelWorkflowFlow = "TVelWorkflowFlow";
inline constexpr const char* kVelWorkflowShare = "TVelWorkflowShare";
inline constexpr const char* kVelWorkflowTransfer = "TVelWorkflowTransfer";
