// The client's flow model built from definition rows, and the approval
// marks read back from a record's control text.
#include "workflow/VelWorkflowUtils.h"

#include "base/VelError.h"

#include <array>
#include <gtest/gtest.h>

namespace WorkflowModel {

// Checks how a flow is picked out of a mixed set of definition rows and linked into ordered nodes,
// and how one node's person and verdict are found in a record's control text. Rows turns literals
// into the recordset that a TVelWorkflowInfo loads, and NodeNames flattens the loaded flow for
// comparison. The naming of flow parameters is checked last.
QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

// Definition rows: flow, caption, node, agree status.
TVelRecordsetPtr Rows(const std::vector<std::array<const char*, 4>>& rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"sFlowName", "sFlowCaption", "sNodeName", "sAgreeStatus", "sNodeDescr"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 100);
  // The description is made from the node name, so 二审 gets 二审说明 and a test can tell which row a
  // node came from.
  for (const auto& r : rows) rs->AppendRecord({SU(r[0]), SU(r[1]), SU(r[2]), SU(r[3]), SU(r[2]) + SU("说明")});
  return rs;
}

QStringList NodeNames(const TVelWorkflowInfo& flow) {
  QStringList names;
  for (int i = 0; i < flow.NodeCount(); ++i) names << flow.Node(i)->NodeName();
  return names;
}

TEST(WorkflowModel, AFlowTakesOnlyItsOwnRowsInOrder) {
  // Flow A is spread over rows 1, 3 and 4, once as a lower-case a: names match whatever their
  // capitals. The caption comes from the first of them; the later title and the empty one do not
  // replace it.
  const TVelRecordsetPtr rows = Rows({{"A", "甲单 $sBillNo", "一审", "审核中"},
                                      {"B", "乙", "乙审", ""},
                                      {"a", "另一个标题", "二审", "已审"},
                                      {"A", "", "三审", ""},
                                      {"单节点", "", "唯一", ""}});
  struct TCase {
    const char* flow;
    QStringList nodes;
    const char* caption;
  } cases[] = {
      {"A", {SU("一审"), SU("二审"), SU("三审")}, "甲单 $sBillNo"},
      {"b", {SU("乙审")}, "乙"},
      {"单节点", {SU("唯一")}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.flow);
    TVelWorkflowInfo flow(SU(c.flow));
    flow.Load(*rows);
    EXPECT_EQ(NodeNames(flow), c.nodes);
    EXPECT_EQ(flow.FlowCaption(), SU(c.caption));
    EXPECT_TRUE(flow.Description().isEmpty());
    // Load leaves the recordset at its end, and the next case loads the same one, so Load has to
    // start from the first row itself.
    EXPECT_TRUE(rows->Eof());
    for (int i = 0; i < flow.NodeCount(); ++i) {
      EXPECT_EQ(flow.Node(i)->IsLastNode(), i == flow.NodeCount() - 1);
      EXPECT_EQ(flow.Node(i)->FlowInfo(), &flow);
    }
    EXPECT_EQ(flow.FirstNode(), flow.Node(0));
    EXPECT_EQ(flow.LastNode(), flow.Node(flow.NodeCount() - 1));
    EXPECT_EQ(flow.GetNextNode(flow.LastNode()->NodeName()), nullptr);
  }
  TVelWorkflowInfo a(SU("A"));
  a.Load(*rows);
  EXPECT_EQ(a.GetNode(SU("二审"))->AgreeStatus(), SU("已审"));
  EXPECT_EQ(a.GetNode(SU("二审"))->Description(), SU("二审说明"));
  EXPECT_EQ(a.GetNextNode(SU("一审")), a.GetNode(SU("二审")));
  EXPECT_EQ(a.GetNode(SU("无此节点")), nullptr);
  EXPECT_EQ(a.GetNextNode(SU("无此节点")), nullptr);
  // Loading again replaces the nodes.
  a.Load(*rows);
  // Three and not six: the second Load did not append.
  EXPECT_EQ(a.NodeCount(), 3);
}

TEST(WorkflowModel, AFlowWithoutRowsIsNotDefined) {
  const TVelRecordsetPtr rows = Rows({{"A", "", "一审", ""}});
  TVelWorkflowInfo none(SU("C"));
  try {
    none.Load(*rows);
    // FAIL returns from the test and throws nothing, so the catch below sees only what Load threw.
    FAIL() << "no rows of the flow";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), SU("没有为当前流程进行定义。"));
  }
  EXPECT_EQ(none.FirstNode(), nullptr);
  EXPECT_EQ(none.LastNode(), nullptr);
  EXPECT_THROW(none.CheckDefine(), EVelError);
}

TEST(WorkflowModel, ApprovalMarksAreReadPerNode) {
  // The mark for x has three pieces after the node where two are expected, so it is passed over,
  // and the mark behind it must still be found.
  const QString ctrl = SU("[流转:订单审批][审批:部门审核|王经理|驳回][审批:x|a|b|c][审批:总经理审核|李总|同意]");
  struct TCase {
    const char* node;
    bool found;
    const char* person;
    const char* verdict;
  } cases[] = {
      {"部门审核", true, "王经理", "驳回"},
      {"总经理审核", true, "李总", "同意"},
      {"财务审核", false, "", ""},
      {"x", false, "", ""},  // three pieces behind the node
      {"部门", false, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.node);
    QString person, verdict;
    EXPECT_EQ(ParseApprovalMark(ctrl, SU(c.node), person, verdict), c.found);
    if (c.found) {
      EXPECT_EQ(person, SU(c.person));
      EXPECT_EQ(verdict, SU(c.verdict));
    }
  }
  QString person, verdict;
  // Without the closing bracket a mark does not count, even with all its pieces there.
  EXPECT_FALSE(ParseApprovalMark(SU("[审批:部门审核|王经理|同意"), SU("部门审核"), person, verdict));
  EXPECT_FALSE(ParseApprovalMark(QString(), SU("部门审核"), person, verdict));
}

TEST(WorkflowModel, FlowParametersLiveInTheirGroup) {
  EXPECT_EQ(VelFlowParams::Name(QString::fromLatin1(VelFlowParams::RefId)), SU("流转参数.iRefId"));
  EXPECT_EQ(VelFlowParams::Name(QString::fromLatin1(VelFlowParams::HandleOpinion)), SU("流转参数.sHandleOpinion"));
}

}  // namespace WorkflowModel
