#pragma once
// The client's model of the approval flows a function defines, as the
// workflow object's GetFlows answers them (one row per node, the rows of a
// flow in their order), the approval marks the business server writes into
// a record's HCtrlID, and the names of the flow parameters.
//
// The client decides nothing with a node's levels, statuses and logics:
// the business server acts on its own definition of the node.
#include "platform/ado/VelRecordset.h"

#include <QString>
#include <memory>
#include <vector>

class TVelWorkflowInfo;

// One node of a flow; borrows its flow.
class TVelWorkflowNodeInfo {
public:
  explicit TVelWorkflowNodeInfo(TVelWorkflowInfo* AFlowInfo) : FFlowInfo(AFlowInfo) {}

  TVelWorkflowInfo* FlowInfo() const { return FFlowInfo; }
  QString NodeName() const { return FNodeName; }
  void SetNodeName(const QString& Value) { FNodeName = Value; }
  QString NodeLevel() const { return FNodeLevel; }
  void SetNodeLevel(const QString& Value) { FNodeLevel = Value; }
  QString FlowLevel() const { return FFlowLevel; }
  void SetFlowLevel(const QString& Value) { FFlowLevel = Value; }
  QString Description() const { return FDescription; }
  void SetDescription(const QString& Value) { FDescription = Value; }
  QString ApproveLogic() const { return FApproveLogic; }
  void SetApproveLogic(const QString& Value) { FApproveLogic = Value; }
  QString AgreeStatus() const { return FAgreeStatus; }
  void SetAgreeStatus(const QString& Value) { FAgreeStatus = Value; }
  QString RejectStatus() const { return FRejectStatus; }
  void SetRejectStatus(const QString& Value) { FRejectStatus = Value; }
  QString AgreeLogic() const { return FAgreeLogic; }
  void SetAgreeLogic(const QString& Value) { FAgreeLogic = Value; }
  QString RejectLogic() const { return FRejectLogic; }
  void SetRejectLogic(const QString& Value) { FRejectLogic = Value; }
  bool IsLastNode() const { return FIsLastNode; }
  void SetIsLastNode(bool Value) { FIsLastNode = Value; }

private:
  TVelWorkflowInfo* FFlowInfo;
  QString FNodeName, FNodeLevel, FFlowLevel, FDescription, FApproveLogic, FAgreeStatus, FRejectStatus, FAgreeLogic,
      FRejectLogic;
  bool FIsLastNode = false;
};

// One flow definition; owns its nodes.
class TVelWorkflowInfo {
public:
  explicit TVelWorkflowInfo(const QString& AFlowName) : FFlowName(AFlowName) {}
  TVelWorkflowInfo(const TVelWorkflowInfo&) = delete;
  TVelWorkflowInfo& operator=(const TVelWorkflowInfo&) = delete;

  QString FlowName() const { return FFlowName; }
  QString FlowCaption() const { return FFlowCaption; }
  void SetFlowCaption(const QString& Value) { FFlowCaption = Value; }
  QString Description() const { return FDescription; }
  void SetDescription(const QString& Value) { FDescription = Value; }

  // The nodes of this flow from a definition recordset: the rows whose
  // sFlowName is the flow's (capitals ignored), in row order; the caption
  // from the first of them; the last node marked. Nodes loaded before are
  // replaced. Raises "没有为当前流程进行定义。" when no row is the flow's.
  void Load(TVelRecordset& FlowDefine);
  // The first node of that name (capitals ignored), or nullptr.
  TVelWorkflowNodeInfo* GetNode(const QString& NodeName) const;
  // The node after the first node of that name; nullptr when there is no
  // such node or it is the last.
  TVelWorkflowNodeInfo* GetNextNode(const QString& CurrentNodeName) const;
  // Raises "没有为当前流程进行定义。" when the flow has no node.
  void CheckDefine() const;

  int NodeCount() const { return int(FNodes.size()); }
  TVelWorkflowNodeInfo* Node(int Index) const { return FNodes.at(size_t(Index)).get(); }
  TVelWorkflowNodeInfo* FirstNode() const { return FNodes.empty() ? nullptr : FNodes.front().get(); }
  TVelWorkflowNodeInfo* LastNode() const { return FNodes.empty() ? nullptr : FNodes.back().get(); }

private:
  int IndexOf(const QString& NodeName) const;

  QString FFlowName, FFlowCaption, FDescription;
  std::vector<std::unique_ptr<TVelWorkflowNodeInfo>> FNodes;
};

// The approval mark of one node in a record's HCtrlID:
// "[审批:" + node + "|" + person + "|" + verdict + "]". True with the person
// and verdict when the node's mark is there with exactly these two parts.
bool ParseApprovalMark(const QString& CtrlId, const QString& NodeName, QString& Person, QString& Verdict);

// The flow parameters travel in the session set as "流转参数.<key>".
namespace VelFlowParams {
QString Name(const QString& Key);
inline constexpr const char* Group = "流转参数";
inline constexpr const char* RefId = "iRefId";
inline constexpr const char* MessageId = "iMessageId";
inline constexpr const char* FlowName = "sFlowName";
inline constexpr const char* UserNames = "UserNames";
inline constexpr const char* NodeName = "sNodeName";
inline constexpr const char* FlowCaption = "sFlowCaption";
inline constexpr const char* RaiseDescr = "sRaiseDescr";
inline constexpr const char* Function = "sFunction";
inline constexpr const char* Action = "sAction";
inline constexpr const char* FlowId = "iFlowId";
inline constexpr const char* LastFlowId = "iLastFlowId";
inline constexpr const char* IsLastNode = "sIsLastNode";
inline constexpr const char* HandleOpinion = "sHandleOpinion";
inline constexpr const char* HandleDescr = "sHandleDescr";
inline constexpr const char* LogicName = "sLogicName";
}  // namespace VelFlowParams
