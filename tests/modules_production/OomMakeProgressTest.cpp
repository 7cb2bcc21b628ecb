// The outsourced-make progress table built from procedure rows: contracts
// and plans as the rows come, twenty procedure columns and the message for
// a 21st, the cell texts and colours; and its query on a fixture suite.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "core/VelParameters.h"
#include "definitions/VelScript.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "editors/widgets/VelTreeListView.h"
#include "modules/production/widgets/OomMakeProgress.h"
#include "platform/ado/VelRecordset.h"

#include <QCheckBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Two routes lead to the same tree. The plain tests pass hand-written rows straight to
// BuildProgressTable with no database, while the suite test lets QueryDemands fetch them. Either
// way the result is read back through RowOf, which leads from a tree node to its cells, and
// Outline does this for the contract and plan levels. Grouping follows the row order, so the
// expected lists depend on it. A dialog recorder collects message texts, which lets the tests tell
// a silent run from one that stopped with a message.
QString O8(const char* utf8) { return QString::fromUtf8(utf8); }

// Adds the columns itself because the plain tests never call FormInit; the suite test uses the
// form class directly and does call it.
struct TTable : Tfrm_oom_make_progress {
  TTable() { AddColumns(); }
};

struct TRow {
  const char* contract;
  int plan;
  const char* name;
  const char* proc;
  const char* good;
  const char* made;
  const char* status;
};

TVelRecordsetPtr Rows(const std::vector<TRow>& rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  // AppendRecord fills by position, so these names and the values below must keep the same order.
  // Quantities and dates are text fields too, which lets a test pass an empty string as a blank
  // quantity.
  for (const char* f : {"oom_make_plan_sContractNo", "oom_make_plan_rid", "oom_make_plan_sName", "oom_make_plan_sSpec", "oom_make_plan_dFinDate",
                        "oom_make_plan_nMakeQty", "oom_procedure_sProcName", "oom_make_plan_dReqDate", "oom_make_plan_nGoodQty",
                        "oom_make_plan_nActualMakeQty", "oom_make_plan_sStatus"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 60);
  // The values written out here are shared by all rows; the 2026-05-01 and 2026-04-20 expected in
  // the cells come from this place.
  for (const TRow& r : rows)
    rs->AppendRecord({O8(r.contract), r.plan, O8(r.name), QStringLiteral("S"), QStringLiteral("2026-05-01"), QStringLiteral("100"), O8(r.proc),
                      QStringLiteral("2026-04-20"), O8(r.good), O8(r.made), O8(r.status)});
  rs->First();
  return rs;
}

// Each row as "<depth spaces><first cell>/<second cell>".
QStringList Outline(TVelTreeListView& view) {
  QStringList out;
  QTreeWidget* tree = view.TreeView();
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* contract = tree->topLevelItem(i);
    // A contract line carries only its first cell. The casts are unchecked and rely on the tree
    // holding TVelTreeNode items.
    out << view.RowOf(static_cast<TVelTreeNode*>(contract))->GetSubItem(0)->Text();
    for (int j = 0; j < contract->childCount(); ++j) {
      const TVelTreeListItem* plan = view.RowOf(static_cast<TVelTreeNode*>(contract->child(j)));
      out << QStringLiteral(" ") + plan->GetSubItem(0)->Text() + QLatin1Char('/') + plan->GetSubItem(1)->Text();
    }
  }
  return out;
}

TEST(OomMakeProgressTest, ContractsAndPlansFollowTheRowsAsTheyCome) {
  TVelDialogRecorder dialogs;
  TTable table;
  // A row is compared with the one before it, not with the whole tree. Rows 1 and 2 share one plan
  // node, HT-2 opens a new contract, and the return to HT-1 opens a second HT-1 node. Plan 1 in
  // the last row follows plan 3, so it gets a second node as well.
  ASSERT_TRUE(table.BuildProgressTable(*Rows({{"HT-1", 1, "柜门", "冲压", "", "", "1-编制"},
                                                {"HT-1", 1, "柜门", "喷涂", "", "", "1-编制"},
                                                {"HT-2", 2, "面板", "冲压", "", "", "1-编制"},
                                                {"HT-1", 3, "侧板", "冲压", "", "", "1-编制"},
                                                {"HT-1", 1, "柜门", "装配", "", "", "1-编制"}})));
  EXPECT_EQ(Outline(*table.TreeListView()),
            (QStringList{"HT-1", O8(" HT-1/柜门"), "HT-2", O8(" HT-2/面板"), "HT-1", O8(" HT-1/侧板"), O8(" HT-1/柜门")}));
  // Five fixed columns and twenty for procedures: indexes 5 to 24, the last headed 工序20.
  EXPECT_EQ(table.TreeListView()->TreeView()->columnCount(), 25);
  EXPECT_EQ(table.TreeListView()->TreeView()->headerItem()->text(24), O8("工序20"));
  EXPECT_TRUE(dialogs.Texts().isEmpty());
}

TEST(OomMakeProgressTest, ProcedureCellsShowDatesQuantitiesAndState) {
  TVelDialogRecorder dialogs;
  TTable table;
  // One plan row takes all four procedures in cells 5 to 8. They cover finished and confirmed,
  // confirmed only, neither, and finished only.
  ASSERT_TRUE(table.BuildProgressTable(*Rows({{"HT-1", 1, "柜门", "冲压", "10", "10", "2-确认"},
                                                {"HT-1", 1, "柜门", "喷涂", "8", "10", "2-确认"},
                                                {"HT-1", 1, "柜门", "装配", "", "", "1-编制"},
                                                {"HT-1", 1, "柜门", "包装", "5", "5", "1-编制"}})));
  const TVelTreeListItem* plan =
      table.TreeListView()->RowOf(static_cast<TVelTreeNode*>(table.TreeListView()->TreeView()->topLevelItem(0)->child(0)));
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->GetSubItem(3)->Text(), QStringLiteral("2026-05-01"));
  EXPECT_EQ(plan->GetSubItem(5)->Text(), O8("冲压  2026-04-20 (10/10)"));
  // Blank quantities are shown as 0, and 0/0 must not count as finished: the colour checks below
  // want neither green nor blue here.
  EXPECT_EQ(plan->GetSubItem(7)->Text(), O8("装配  2026-04-20 (0/0)"));
  // Green compares the good quantity with the made one, 10 of 10, not with the plan's 100.
  EXPECT_EQ(plan->GetSubItem(5)->BackColor(), TVelColor(0x008000));  // green wins over blue
  EXPECT_EQ(plan->GetSubItem(6)->BackColor(), TVelColor(0xFF0000));  // confirmed
  EXPECT_NE(plan->GetSubItem(7)->BackColor(), TVelColor(0x008000));
  EXPECT_NE(plan->GetSubItem(7)->BackColor(), TVelColor(0xFF0000));
  EXPECT_EQ(plan->GetSubItem(8)->BackColor(), TVelColor(0x008000));
  EXPECT_TRUE(plan->GetSubItem(9)->Text().isEmpty());
}

TEST(OomMakeProgressTest, TwentyProceduresFitAndATwentyFirstStops) {
  for (int procedures : {20, 21}) {
    SCOPED_TRACE(procedures);
    TVelDialogRecorder dialogs;
    TTable table;
    // Identical rows still take one cell each; a repeated procedure name is not merged.
    std::vector<TRow> rows(size_t(procedures), TRow{"HT-9", 7, "柜体", "工序", "", "", "1-编制"});
    EXPECT_EQ(table.BuildProgressTable(*Rows(rows)), procedures == 20);
    const TVelTreeListItem* plan =
        table.TreeListView()->RowOf(static_cast<TVelTreeNode*>(table.TreeListView()->TreeView()->topLevelItem(0)->child(0)));
    // Holds for both runs: when the 21st procedure stops the build, the twenty cells already
    // filled stay in the table.
    EXPECT_FALSE(plan->GetSubItem(24)->Text().isEmpty());
    if (procedures == 20) {
      EXPECT_TRUE(dialogs.Texts().isEmpty());
    } else {
      EXPECT_EQ(dialogs.Texts(), QStringList{O8("系统所允许的最大工序数量为20，计划单号“HT-9”中的产品“柜体”，其工序数量超过了系统所允许的最大工序数量。")});
    }
  }
}

TEST(OomMakeProgressTest, TheStatusConditionFollowsTheBoxes) {
  TTable table;
  EXPECT_EQ(table.PlanStatusCondition(), O8("oom_make_plan.sStatus IN ('1-编制', '2-确认')"));
  // With no box ticked the condition is empty text rather than an IN with an empty list, so no
  // status filter applies.
  for (QCheckBox* box : {table.EditBox(), table.ConfirmBox(), table.CloseBox()}) box->setChecked(false);
  EXPECT_TRUE(table.PlanStatusCondition().isEmpty());
  table.CloseBox()->setChecked(true);
  EXPECT_EQ(table.PlanStatusCondition(), O8("oom_make_plan.sStatus IN ('3-关闭')"));
}

}  // namespace

namespace {

// On a fixture suite (the demo suite with the outsourcing function, its
// plans and procedures), both engines: the query carries the node's own
// condition and the ticked statuses.
class OomMakeProgressSuiteTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override {
    VelSuiteBuilder::CreateSuite(Conn(), VelDemoSuiteSeeds() << SourceDir() + QStringLiteral("/tests/modules_production/oom-make-progress.json"),
                                 true);
  }
  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    // Done in SetUp so that the classes are registered before the test body creates its form.
    RegisterRuntimeClasses();
  }
  TVelDialogRecorder FDialogs;
};

TEST_P(OomMakeProgressSuiteTest, TheQueryCarriesTheNodesConditionAndTheTickedStatuses) {
  Tfrm_oom_make_progress form;
  TVelParameters global(LogOn(QStringLiteral("Admin"), QStringLiteral("admin1")));
  for (const auto& [name, value] : {std::pair{"功能信息.功能名称", "外协管理-加工进度表"}, std::pair{"功能信息.数据名称", "oom_make_plan"},
                                    std::pair{"数据信息.数据名称", "oom_make_plan"}})
    global.SetValue(O8(name), O8(value));
  TVelScriptManager scripts;
  scripts.SetGlobalParamstr(global.Str());
  scripts.UploadFile(SourceDir() + O8("/tests/modules_production/oom/功能设计-外协管理-加工进度表.txt"));
  form.SetGlobalParamstr(global.Str());
  ASSERT_TRUE(form.FormInit()) << FDialogs.Texts().join(u'|').toStdString();
  // An empty string resets the session's condition, whereas nullptr leaves what the previous query
  // put there. The second form is what shows whether repeated queries pile up conditions.
  const auto query = [&](const char* nodeCondition) {
    if (nodeCondition) form.SessionParam().SetValue(QStringLiteral("appendwherestr"), O8(nodeCondition));
    EXPECT_TRUE(form.QueryDemands()) << form.rststr.toStdString() << FDialogs.Texts().join(u'|').toStdString();
    return Outline(*form.TreeListView());
  };
  // The default boxes leave the closed plan out.
  const QStringList open = query("");
  EXPECT_EQ(open, (QStringList{"HT-1", O8(" HT-1/柜门"), O8(" HT-1/侧板")}));
  // No box: only the node's own condition.
  for (QCheckBox* box : {form.EditBox(), form.ConfirmBox(), form.CloseBox()}) box->setChecked(false);
  EXPECT_EQ(query(nullptr), (QStringList{"HT-1", O8(" HT-1/柜门"), O8(" HT-1/侧板"), "HT-2", O8(" HT-2/面板")}));
  // No node condition and no statuses: the query must leave nothing of the earlier status filter
  // in the session.
  EXPECT_EQ(form.SessionParam().GetValue(QStringLiteral("appendwherestr")).toString(), QString());
  // The boxes again: the same rows as before, the condition not added twice.
  form.EditBox()->setChecked(true);
  form.ConfirmBox()->setChecked(true);
  EXPECT_EQ(query(nullptr), open);
  // A node condition of its own joins the statuses.
  EXPECT_EQ(query("oom_make_plan.sName = '柜门'"), (QStringList{"HT-1", O8(" HT-1/柜门")}));
  // The joined text is written back to the session, so the next query starts from a condition that
  // already contains the statuses. It must still find the same single plan.
  EXPECT_EQ(form.SessionParam().GetValue(QStringLiteral("appendwherestr")).toString(),
            O8("oom_make_plan.sName = '柜门' AND oom_make_plan.sStatus IN ('1-编制', '2-确认')"));
  EXPECT_EQ(query(nullptr), (QStringList{"HT-1", O8(" HT-1/柜门")}));
}

VEL_INSTANTIATE_DB_TEST(OomMakeProgressSuiteTest);

}  // namespace
