#pragma once
// The root of the workflow service classes (business flow, data share,
// data transfer: TVelWorkflowFlow, TVelWorkflowShare, TVelWorkflowTransfer),
// created by registered name. Its creator writes the three parameter
// strings and the function's schema, calls Initialize, then either asks
// the settings of a raise once (ShowConfigDialog) and raises each record
// (RaiseFlow), or lets the user handle the step of one record in the
// workflow's own dialogs (HandleFlow). Every value meant for the workflow
// service goes into the session set under "流转参数.".
#include "core/VelClassRegistry.h"
#include "core/VelParameters.h"

#include <QHash>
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
  // Asks the settings of a raise; the base asks nothing and answers true.
  virtual bool ShowConfigDialog();
  // Raises the record RefId; the base stores "iRefId" and answers true.
  virtual bool RaiseFlow(qint64 RefId);
  // Handles the step of the record RefId; the base stores "iRefId" and
  // "iMessageId" (the session's "vid", else its "rid") and answers true.
  virtual bool HandleFlow(qint64 RefId);

  // A flow parameter: the session value "流转参数." + Name.
  void SetFlowParam(const QString& Name, const QVariant& Value);
  QVariant GetFlowParam(const QString& Name) const;

  // The users allowed to use FunctionName (sUserName, sDept, sLoginStatus),
  // fetched once per name; false when the server refused.
  bool GetGrantUsers(const QString& FunctionName, QVariant& Users);
  // The same for the handler's own function.
  bool GetGrantUsers(QVariant& Users);
  // The current user's superiors, asked each time.
  bool GetBoss(QVariant& Users);

  // The result of the last remote call.
  int rstno = 0;
  QString rststr;
  QVariant rstrs;

  // "帐套信息.帐套位置" of the global set.
  QString SuiteLocation() const;

protected:

  TVelParameters GlobalParam;
  TVelParameters RecordParam;
  TVelParameters SessionParam;
  std::shared_ptr<TVelFunctionSchema> FFunctionSchema;
  QHash<QString, QVariant> FGrantUsers;
};

// The class names of the three workflow kinds.
inline constexpr const char* kVelWorkflowFlow = "TVelWorkflowFlow";
inline constexpr const char* kVelWorkflowShare = "TVelWorkflowShare";
inline constexpr const char* kVelWorkflowTransfer = "TVelWorkflowTransfer";
