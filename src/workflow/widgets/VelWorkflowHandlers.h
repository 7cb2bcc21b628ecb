#pragma once
// The three workflow handlers, registered under the names the message
// centre and the flow actions create them by:
//   TVelWorkflowFlow      an approval flow along the nodes of a flow (业务流转);
//   TVelWorkflowShare     records distributed to chosen users (数据分发);
//   TVelWorkflowTransfer  records passed to another function by a rule (数据传递).
// A handler made by a flow action lives as long as the action: flows,
// rules and users are loaded once, the choice is asked at every run.
#include "runtime/VelWorkflowBase.h"
#include "platform/ado/VelRecordset.h"

#include <QStringList>
#include <memory>
#include <vector>

class TVelWorkflowInfo;
class TVelWorkflowNodeInfo;

class TVelWorkflowFlow : public TVelWorkflowBase {
  VEL_CLASS(TVelWorkflowFlow, TVelWorkflowBase)
public:
  TVelWorkflowFlow();
  ~TVelWorkflowFlow() override;

  void Initialize() override;
  // The flow choice; the chosen flow is raised from its first node.
  bool ShowConfigDialog() override;
  bool RaiseFlow(qint64 RefId) override;
  // The step waiting for the user on the record, in the approval window.
  bool HandleFlow(qint64 RefId) override;
  // Hands the record on from the node to the next one ("节点“%s”已经是当前
  // 流程的最后一个节点，无法继续流转。" at the last).
  bool FlowToNext(const QString& CurrentNodeName, qint64 RefId);

  // The flows of the function, in the order their names first appear.
  void LoadFlows();
  // The loaded flow of that name; raises "未找到流程“%s”的定义。".
  TVelWorkflowInfo* FindFlow(const QString& FlowName) const;
  // The raise dialog for Node, then the raise to the chosen receiver.
  bool FlowToNode(TVelWorkflowNodeInfo& Node, qint64 RefId);

  const std::vector<std::unique_ptr<TVelWorkflowInfo>>& Flows() const { return FFlows; }
  QString FlowName() const { return FFlowName; }
  void SetFlowName(const QString& Value) { FFlowName = Value; }
  const QStringList& UserNames() const { return FUserNames; }
  // How many times the flows were fetched (once per handler).
  int FlowLoads() const { return FFlowLoads; }

private:
  QStringList FUserNames;
  std::vector<std::unique_ptr<TVelWorkflowInfo>> FFlows;
  QString FFlowName;
  int FFlowLoads = 0;
};

class TVelWorkflowShare : public TVelWorkflowBase {
  VEL_CLASS(TVelWorkflowShare, TVelWorkflowBase)
public:
  void Initialize() override;
  bool ShowConfigDialog() override;
  bool RaiseFlow(qint64 RefId) override;
  // Opens the record in its function (modal), then deletes the message.
  bool HandleFlow(qint64 RefId) override;

  // The caption template: "caption：$full name" of each alternate key
  // (实体), of those in 基本 and 表头 (单据), joined by " ，".
  void BuildShareCaption();
  QString FlowCaption() const { return FFlowCaption; }
  const QStringList& UserNames() const { return FUserNames; }

private:
  QStringList FUserNames;
  QString FFlowCaption;
};

class TVelWorkflowTransfer : public TVelWorkflowBase {
  VEL_CLASS(TVelWorkflowTransfer, TVelWorkflowBase)
public:
  void Initialize() override;
  // The rule, then the users of its destination function.
  bool ShowConfigDialog() override;
  bool RaiseFlow(qint64 RefId) override;
  // Opens the destination function on the record with the rule's initial
  // operation (modal), then deletes the message.
  bool HandleFlow(qint64 RefId) override;

  void LoadTransfers();
  const TVelRecordsetPtr& Transfers() const { return FTransfers; }
  QString TransferName() const { return FTransferName; }
  void SetTransferName(const QString& Value) { FTransferName = Value; }
  const QStringList& UserNames() const { return FUserNames; }

private:
  // The rule's row in FTransfers; false after the message saying why not.
  bool LocateRule();
  QStringList FUserNames;
  TVelRecordsetPtr FTransfers;
  QString FTransferName;
};
