// Loading design rows through the design object on both engines, in-process
// and relayed by velmor-server over TCP: stored reports kept byte for byte
// and replaced by key, field settings, tables and levels refused, values
// only ever bound.
#include "DorvaneFixture.h"

#include "base/VelVariant.h"

namespace VelDesignLoadTest {

QString DlU(const char* s) { return QString::fromUtf8(s); }

const QString kDesign = QStringLiteral("sys_design");

// Session values for one report row: the first entry names the target table, the others are its
// columns. Only content and level vary, so two calls with the same level address the same stored
// report, while another level makes a separate one.
std::map<QString, QVariant> Report(const QByteArray& content, int level = 4) {
  return {{DlU("会话信息.操作表名"), QStringLiteral("sys_report")},
          {QStringLiteral("sSystem"), DlU("销售管理")},
          {QStringLiteral("sFunction"), DlU("销售管理-销售订单")},
          {QStringLiteral("sName"), DlU("客户订单")},
          {QStringLiteral("iLevel"), level},
          {QStringLiteral("sEnabled"), DlU("是")},
          {QStringLiteral("oContent"), content}};
}

}  // namespace VelDesignLoadTest

using namespace VelDesignLoadTest;

class DesignLoadTest : public DorvaneTest {
protected:
  // The demo company's functions, for the flows loaded on 销售订单.
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  TVelCallResult Load(const std::map<QString, QVariant>& session) { return Call(kDesign, QStringLiteral("LoadData"), Params(session)); }
  // Counts levels 4 and 5 only, so a row stored at level 3 needs its own query. The tests expect
  // exact numbers and thus rely on no such reports being there at the start.
  int Reports() { return Count(QStringLiteral("SELECT COUNT(*) FROM sys_report WHERE iLevel IN (4, 5)")); }
};

TEST_P(DesignLoadTest, AReportIsStoredByteForByteAndReplacedByItsKey) {
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  QByteArray content(2 * 1024 * 1024, '\0');
  // Byte 0 is 0, byte 1 is 131 and byte 7 is (917 + 1) & 0xFF = 150, so zero and high bytes both
  // occur. The i / 7 term keeps the pattern from repeating every 256 bytes, which would hide a
  // block that was lost or swapped.
  for (int i = 0; i < content.size(); ++i) content[i] = char((i * 131 + i / 7) & 0xFF);
  TVelCallResult r = Load(Report(content));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sys_report_sName")), QStringList{DlU("客户订单")});
  // Loading the same file again keeps one row, with the new content.
  content[5] = 'x';
  // A single byte differs from the first load, 143 before and 'x' (120) now, with the size
  // unchanged. The comparison below thus tells the new content from the old.
  r = Load(Report(content));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  ASSERT_EQ(Reports(), 1);
  TVelRecordsetPtr rs = Conn().QueryNative(QStringLiteral("SELECT oContent, sSystem, hCreater FROM sys_report WHERE iLevel = 4"));
  rs->First();
  EXPECT_EQ(rs->Value(0).toByteArray(), content);
  EXPECT_EQ(rs->AsString(1), DlU("销售管理"));
  // Report sends no hCreater, so the name found here was filled in by the load.
  EXPECT_EQ(rs->AsString(2), DlU("系统管理员"));
  // The same name at level 5 is another report.
  ASSERT_EQ(Load(Report("five", 5)).result, 1);
  EXPECT_EQ(Reports(), 2);
}

TEST_P(DesignLoadTest, RefusedLoadsChangeNothing) {
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  // Taken first, because the refused loads below carry columns of a user row and one that got
  // through would raise this count.
  const int users = Count(QStringLiteral("SELECT COUNT(*) FROM sys_user"));
  // A barred table, a missing one and an empty name are all answered with the same wording around
  // the name as it was sent.
  struct Case {
    const char* table;
    const char* message;
  } cases[] = {{"sys_user", "不允许装入表“sys_user”。"},
               {"sys_credential", "不允许装入表“sys_credential”。"},
               {"no_such_table", "不允许装入表“no_such_table”。"},
               {"", "不允许装入表“”。"}};
  for (const Case& c : cases) {
    const TVelCallResult r = Load({{DlU("会话信息.操作表名"), DlU(c.table)},
                                   {QStringLiteral("sUserCode"), QStringLiteral("intruder")},
                                   {QStringLiteral("sUserName"), QStringLiteral("intruder")},
                                   {QStringLiteral("iLevel"), 6}});
    EXPECT_EQ(r.result, 0) << c.table;
    EXPECT_EQ(r.rststr, DlU(c.message)) << c.table;
  }
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_user")), users);
  // A report below the customisation levels.
  const TVelCallResult r = Load(Report("three", 3));
  EXPECT_EQ(r.result, 0);
  // Reports does not look at level 3, so both counts are needed: this one shows that the row was
  // not raised to level 4 or 5, the next that it was not stored as sent.
  EXPECT_EQ(Reports(), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_report WHERE iLevel = 3")), 0);
}

TEST_P(DesignLoadTest, ValuesAreBoundAndUnknownColumnsDropped) {
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  const QString hostile = QStringLiteral("'; DROP TABLE sys_report --");
  // The table name and SFULLNAME are written in a different case from the schema and must still
  // find their table and column. sNoSuchColumn matches no column and must not make the load fail.
  const TVelCallResult r = Load({{DlU("会话信息.操作表名"), QStringLiteral("SYS_ELEMENT_CONFIG")},
                                 {QStringLiteral("sFunction"), DlU("销售管理-销售订单")},
                                 {QStringLiteral("SFULLNAME"), QStringLiteral("sal_order_sCustom")},
                                 {QStringLiteral("sCaption"), hostile},
                                 {QStringLiteral("sNoSuchColumn"), QStringLiteral("x")},
                                 {QStringLiteral("orderno"), 7}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  TVelRecordsetPtr rs = Conn().QueryNative(QStringLiteral("SELECT sFullName, sCaption, orderno FROM sys_element_config"));
  // Exactly one row in the whole table, so the test relies on sys_element_config being empty
  // beforehand.
  ASSERT_EQ(rs->RecordCount(), 1);
  rs->First();
  EXPECT_EQ(rs->AsString(0), QStringLiteral("sal_order_sCustom"));
  // The quote and the dashes come back unchanged, neither escaped nor cut off.
  EXPECT_EQ(rs->AsString(1), hostile);
  EXPECT_EQ(rs->AsInteger(2), 7);
  EXPECT_TRUE(Conn().TableExists(QStringLiteral("sys_report")));
}

TEST_P(DesignLoadTest, BelowTheDesignLevelNothingLoads) {
  Conn().ExecuteNative(QStringLiteral("UPDATE sys_user SET iLevel = 3 WHERE sUserCode = 'demo'"));
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  // The report itself has the default level 4, which Admin can load, so the refusal comes from the
  // level of the user and not from that of the row.
  const TVelCallResult r = Load(Report("three"));
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.contains(QStringLiteral("LoadData"))) << r.rststr.toStdString();
  EXPECT_EQ(Reports(), 0);
  // The design object's other methods are known and not provided yet.
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  // Called as Admin, so this refusal cannot stem from the user level checked above.
  const TVelCallResult other = Call(kDesign, QStringLiteral("LoadConstraint"));
  EXPECT_EQ(other.result, 0);
  EXPECT_TRUE(other.rststr.startsWith(DlU("业务服务器没有提供方法"))) << other.rststr.toStdString();
}

TEST_P(DesignLoadTest, LoadedFlowsAndTransfersAreWhatTheWorkflowObjectAnswers) {
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  const QString function = DlU("销售管理-销售订单");
  // The three rows share function and flow name and differ only in the node. All of them must be
  // found later, so a load may not replace a row on flow name alone.
  for (const char* node : {"业务员申请", "部门审核", "总经理审核"})
    ASSERT_EQ(Load({{DlU("会话信息.操作表名"), QStringLiteral("sys_flow")},
                    {QStringLiteral("sFunction"), function},
                    {QStringLiteral("sFlowName"), DlU("退货审批")},
                    {QStringLiteral("sNodeName"), DlU(node)}})
                  .result,
              1);
  ASSERT_EQ(Load({{DlU("会话信息.操作表名"), QStringLiteral("sys_transfer")},
                  {QStringLiteral("sFunction"), function},
                  {QStringLiteral("sTransferName"), DlU("订单转退货")},
                  {QStringLiteral("sDestFunction"), DlU("零售管理-客户退货")}})
                .result,
            1);
  // The workflow object gets the function through the global parameters, with the other arguments
  // left empty. Both queries below use the same set, so it has to name the function under which
  // the rows were loaded.
  TVelParameters global(Global(FToken));
  global.SetValue(DlU("功能信息.功能名称"), function);
  TVelCallResult r = Invoke(QStringLiteral("sys_workflow"), QStringLiteral("GetFlows"), global.Str(), {}, {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const QStringList nodes = AnswerColumn(r.rstrs, QStringLiteral("sNodeName"));
  // Checks that each loaded node is among the answers, not that the lists are equal, so other
  // flows of the same function do not disturb the test.
  for (const char* node : {"业务员申请", "部门审核", "总经理审核"}) EXPECT_TRUE(nodes.contains(DlU(node))) << node;
  r = Invoke(QStringLiteral("sys_workflow"), QStringLiteral("GetTransfers"), global.Str(), {}, {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_TRUE(AnswerColumn(r.rstrs, QStringLiteral("sTransferName")).contains(DlU("订单转退货")));
}

VEL_INSTANTIATE_DORVANE_TEST(DesignLoadTest);
