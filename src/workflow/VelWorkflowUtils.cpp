/*
 * Builds an ordered list of approval nodes from a recordset and answers lookups by node name, and
 * separately takes apart approval marks and composes parameter names. Load must run before the
 * lookups can find anything; GetNode and GetNextNode both rest on IndexOf, so the order of the
 * loaded rows is the order of the flow. The flow owns its nodes, and loading again destroys them
 * along with the validity of pointers handed out earlier.
 */
#include "workflow/VelWorkflowUtils.h"

#include "base/VelError.h"

void TVelWorkflowInfo::Load(TVelRecordset& FlowDefine) {
  FNodes.clear();
  const int name = FlowDefine.FieldIndex(QStringLiteral("sFlowName"));
  // A column the recordset lacks yields an empty text, so the other definition columns are
  // optional.
  auto text = [&](const char* field) {
    const int f = FlowDefine.FieldIndex(QString::fromLatin1(field));
    return f < 0 ? QString() : FlowDefine.AsString(f);
  };
  bool first = true;
  // Without an sFlowName column the loop does not run at all, and CheckDefine then raises as for a
  // flow without rows.
  for (FlowDefine.First(); name >= 0 && !FlowDefine.Eof(); FlowDefine.Next()) {
    if (FlowDefine.AsString(name).compare(FFlowName, Qt::CaseInsensitive) != 0) continue;
    if (first) FFlowCaption = text("sFlowCaption");
    first = false;
    auto node = std::make_unique<TVelWorkflowNodeInfo>(this);
    node->SetNodeName(text("sNodeName"));
    node->SetNodeLevel(text("sNodeLevel"));
    node->SetFlowLevel(text("sFlowLevel"));
    node->SetDescription(text("sNodeDescr"));
    node->SetApproveLogic(text("sApproveLogic"));
    node->SetAgreeStatus(text("sAgreeStatus"));
    node->SetRejectStatus(text("sRejectStatus"));
    node->SetAgreeLogic(text("sAgreeLogic"));
    node->SetRejectLogic(text("sRejectLogic"));
    FNodes.push_back(std::move(node));
  }
  if (!FNodes.empty()) FNodes.back()->SetIsLastNode(true);
  CheckDefine();
}

int TVelWorkflowInfo::IndexOf(const QString& NodeName) const {
  // With duplicate names the first one wins, so GetNextNode answers the node after the first
  // duplicate.
  for (size_t i = 0; i < FNodes.size(); ++i)
    if (FNodes[i]->NodeName().compare(NodeName, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

TVelWorkflowNodeInfo* TVelWorkflowInfo::GetNode(const QString& NodeName) const {
  const int i = IndexOf(NodeName);
  return i < 0 ? nullptr : FNodes[size_t(i)].get();
}

TVelWorkflowNodeInfo* TVelWorkflowInfo::GetNextNode(const QString& CurrentNodeName) const {
  const int i = IndexOf(CurrentNodeName);
  return i < 0 || i + 1 >= int(FNodes.size()) ? nullptr : FNodes[size_t(i) + 1].get();
}

void TVelWorkflowInfo::CheckDefine() const {
  if (FNodes.empty()) throw EVelError(QStringLiteral("没有为当前流程进行定义。"));
}

bool ParseApprovalMark(const QString& CtrlId, const QString& NodeName, QString& Person, QString& Verdict) {
  // The closing "|" belongs to the searched text, so node N1 does not match the mark of node N10.
  // Unlike the node lookups, this search respects capitals.
  const QString head = QStringLiteral("[审批:") + NodeName + QLatin1Char('|');
  const int at = CtrlId.indexOf(head);
  if (at < 0) return false;
  const QString rest = CtrlId.mid(at + head.size());
  const int end = rest.indexOf(QLatin1Char(']'));
  if (end < 0) return false;
  // The node's own "|" was taken with the head: person and verdict remain.
  const QStringList parts = rest.left(end).split(QLatin1Char('|'));
  // For node N1, "[审批:N1|P1|OK]" leaves "P1|OK" and gives P1 and OK. A missing or an extra "|" is
  // refused, and Person and Verdict keep their old values on each refusal.
  if (parts.size() != 2) return false;
  Person = parts[0];
  Verdict = parts[1];
  return true;
}

QString VelFlowParams::Name(const QString& Key) { return QString::fromUtf8(Group) + QLatin1Char('.') + Key; }
