// The business server's side of process BOMs and routings on the demo
// suite, both engines, in-process and over TCP: routings answered for the
// BOM capture, process BOM vouchers numbered and joined, and the plan's
// choices and process information checked and worked out.
#include "DorvaneFixture.h"

#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"

namespace {

// Takes a plain char pointer, so tables of cases can keep narrow UTF-8 literals and convert them
// at the point of use.
QString PS8(const char* utf8) { return QString::fromUtf8(utf8); }

class ProcessPlanServerTest : public DorvaneTest {
protected:
  // The tests read items such as WJG-01 and vouchers such as PB-WJG-4 without inserting them, so
  // they depend on these rows.
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    DorvaneTest::SetUp();
    // A skip in the base SetUp only ends that function, so the derived one has to stop here itself
    // before it tries to log on.
    if (IsSkipped()) return;
    LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  }

  // Reads FToken when called, so it has to run after LogOn. The data name goes in under two keys;
  // the table is the function's own and may differ from the table the call works on.
  QVariant FunctionGlobal(const char* function, const char* data, const char* table) const {
    return Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                   {QStringLiteral("用户信息.会话令牌"), FToken},
                   {QStringLiteral("功能信息.功能名称"), PS8(function)},
                   {QStringLiteral("功能信息.数据名称"), PS8(data)},
                   {QStringLiteral("数据信息.数据名称"), PS8(data)},
                   {QStringLiteral("数据信息.表名"), PS8(table)}});
  }
  // Adds the table and operation to its own copy of the session values, overwriting those keys if
  // the caller set them. The operation name is what tells apart calls of one method on one table,
  // as with the two BOM queries.
  TVelCallResult Data(const char* method, const QVariant& global, const char* table, const char* operation,
                      std::map<QString, QVariant> session) {
    session[QStringLiteral("会话信息.操作表名")] = PS8(table);
    session[QStringLiteral("会话信息.操作名称")] = PS8(operation);
    return Invoke(QStringLiteral("sys_data"), QString::fromLatin1(method), global, {}, Params(session));
  }
  // Sets sKind itself, whatever the caller passed. The function's data name is mcs_process_bom,
  // while the row is stored in mcs_bom.
  TVelCallResult BomRow(std::map<QString, QVariant> values) {
    values[QStringLiteral("sKind")] = PS8("工艺料单");
    return Data("insert", FunctionGlobal("生产管理-工艺料单", "mcs_process_bom", "mcs_bom"), "mcs_bom", "增加", values);
  }
  QVariant PlanGlobal() const { return FunctionGlobal("生产管理-车间计划", "mcs_plan", "mcs_plan"); }
};

TEST_P(ProcessPlanServerTest, RoutingsAndProductBomAreAnsweredForTheCapture) {
  // The global values name mps_item, the table the capture starts from, while both queries below
  // work on mcs_bom.
  const QVariant capture = FunctionGlobal("生产管理-工艺料单-交接-生成工艺料单", "mps_item", "mps_item");
  TVelCallResult r = Data("query", capture, "mcs_bom", "生产工艺查询", {{QStringLiteral("sCode"), QStringLiteral("WJG-01")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The names start again at 下料 after the fifth: a run of five steps, then one of four without 喷涂.
  // Comparing whole lists checks order and number too.
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sProcName")),
            (QStringList{PS8("下料"), PS8("冲压"), PS8("焊接"), PS8("喷涂"), PS8("装配"), PS8("下料"), PS8("冲压"), PS8("焊接"), PS8("装配")}));
  // The product BOM the BOM windows take: the one the item row names.
  r = Data("query", capture, "mcs_bom", "产品料单查询", {{QStringLiteral("sCode"), QStringLiteral("WJG-01")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sCode")), (QStringList{"WJG-01", "GT-01", "CT-01"}));
  // All three rows belong to one voucher. PB-WJG-4 is also accepted for WJG-01 in the plan test,
  // so the item row's choice matters here.
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sVocno")), (QStringList{"PB-WJG-3", "PB-WJG-3", "PB-WJG-3"}));
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sName")).value(1), PS8("柜体组件"));
}

TEST_P(ProcessPlanServerTest, ProcessBomVouchersAreNumberedAndJoined) {
  // An empty voucher number asks the server to assign one; this first row is the output side (产出).
  TVelCallResult r = BomRow({{QStringLiteral("sVocno"), QString()}, {QStringLiteral("sDirection"), PS8("产出")}, {QStringLiteral("sItemCode"), QStringLiteral("WJG-01")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Answer columns carry the table name as prefix. value(0) gives an empty string when there is no
  // row, so the next check fails instead of reading past the end.
  const QString vocno = AnswerColumn(r.rstrs, QStringLiteral("mcs_bom_sVocno")).value(0);
  EXPECT_TRUE(vocno.startsWith(QStringLiteral("GY"))) << vocno.toStdString();
  // Sending the assigned number back puts the input row (投入) on the same voucher, hence the count
  // of 2.
  r = BomRow({{QStringLiteral("sVocno"), vocno}, {QStringLiteral("sDirection"), PS8("投入")}, {QStringLiteral("sItemCode"), QStringLiteral("GT-01")}});
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM mcs_bom WHERE sVocno = ?"), {vocno}), 2);
  // A number the server did not assign must be refused, and the count below shows that no row was
  // left behind.
  r = BomRow({{QStringLiteral("sVocno"), QStringLiteral("GY-X")}, {QStringLiteral("sDirection"), PS8("投入")}, {QStringLiteral("sItemCode"), QStringLiteral("GT-01")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, PS8("料单“GY-X”不存在：工艺料单的第一行不填料单编号，由系统编号。"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM mcs_bom WHERE sVocno = 'GY-X'")), 0);
}

TEST_P(ProcessPlanServerTest, APlansChoicesAreCheckedAndItsTimesWorkedOut) {
  TVelCallResult r = Data("insert", PlanGlobal(), "mcs_plan", "增加",
                          {{QStringLiteral("sKind"), PS8("生产计划")}, {QStringLiteral("sCode"), QStringLiteral("WJG-01")}, {QStringLiteral("nProvQty"), 10}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The plan is found by its kind; every later update and query in this test uses this rid.
  const qint64 rid = Conn().QueryValue(PS8("SELECT rid FROM mcs_plan WHERE sKind = '生产计划'"), {}).toLongLong();
  EXPECT_TRUE(Conn().QueryValue(QStringLiteral("SELECT sVocno FROM mcs_plan WHERE rid = ?"), {rid}).toString().startsWith(QStringLiteral("CJ")));
  // The order matters: each field gets a refused value, then an accepted one. The accepted values
  // stay in the row, and the process information below is worked out from GY-WJG-01.
  const struct {
    const char* operation;
    const char* field;
    const char* value;
    const char* refusal;  // empty: accepted
  } cases[] = {
      {"设置工艺料单", "sBOMCode", "GY-GT-1", "料单“GY-GT-1”不是物料 WJG-01 的工艺料单或产品料单。"},
      {"设置工艺料单", "sBOMCode", "PB-WJG-4", ""},
      {"设置工艺编号", "sProcCode", "GY-WJG-09", "工艺编号“GY-WJG-09”不是物料 WJG-01 的加工工艺。"},
      {"设置工艺编号", "sProcCode", "GY-WJG-01", ""},
  };
  for (const auto& c : cases) {
    r = Data("update", PlanGlobal(), "mcs_plan", c.operation, {{QStringLiteral("rid"), rid}, {QString::fromLatin1(c.field), PS8(c.value)}});
    // The first character of refusal decides: an empty text starts with the terminator, so result
    // 1 is expected; otherwise 0 and the exact message.
    EXPECT_EQ(r.result, *c.refusal ? 0 : 1) << c.value;
    if (*c.refusal) { EXPECT_EQ(r.rststr, PS8(c.refusal)); }
  }
  // The BOM choice must still stand after the two updates of the process code.
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT sBOMCode FROM mcs_plan WHERE rid = ?"), {rid}).toString(), QStringLiteral("PB-WJG-4"));
  // GY-WJG-01 for 10 cabinets: the last process 装配, prepare 3.5 h, 10 × 1.9 h.
  r = Data("update", PlanGlobal(), "mcs_plan", "设置工序信息", {{QStringLiteral("rid"), rid}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("mcs_plan_sProcName")), QStringList{PS8("装配")});
  const TVelRecordsetPtr times = Conn().Query(QStringLiteral("SELECT nPrepareTime, nPlanTime, nFinishTime FROM mcs_plan WHERE rid = ?"), {rid});
  // The cursor has to be on the first row before values are read; the indexes follow the order of
  // the SELECT list.
  times->First();
  EXPECT_DOUBLE_EQ(times->AsFloat(0), 3.5);
  EXPECT_DOUBLE_EQ(times->AsFloat(1), 19);
  // Finish time is prepare plus plan time: 3.5 + 10 × 1.9 = 3.5 + 19 = 22.5.
  EXPECT_DOUBLE_EQ(times->AsFloat(2), 22.5);
}

// TEST_P bodies run only for the parameters given here; a new test in the class needs no further
// entry.
VEL_INSTANTIATE_DORVANE_TEST(ProcessPlanServerTest);

}  // namespace
