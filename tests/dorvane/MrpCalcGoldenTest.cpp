// The MRP calculation of 生产管理 → MRP计划 (交接\MRP计算) on the demo suite,
// both engines, in process and over TCP: every preview confirmed, the plans
// stored per item add up to what "物料需求汇总" plans for the same demand
// when every item is planned lot for lot from nothing on hand; the tables it
// plans from named by the plan function's parameters.
#include "DorvaneFixture.h"

#include "base/VelError.h"
#include "modules/production/VelMrpPlanCalc.h"
#include "platform/ado/VelRecordset.h"

namespace MrpCalcGoldenTests {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
const QString kPlanFunction = U("生产管理-MRP计划");
const QString kCalcFunction = U("生产管理-MRP计划-交接-MRP计算");

}  // namespace

class MrpCalcGoldenTest : public DorvaneTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    DorvaneTest::SetUp();
    if (IsSkipped()) return;
    LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  }

  QVariant FunctionGlobal(const QString& function) const {
    return Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                   {QStringLiteral("用户信息.会话令牌"), FToken},
                   {QStringLiteral("功能信息.功能名称"), function},
                   {QStringLiteral("功能信息.数据名称"), QStringLiteral("mrp_plan")},
                   {QStringLiteral("数据信息.数据名称"), QStringLiteral("mrp_plan")},
                   {QStringLiteral("数据信息.表名"), QStringLiteral("mrp_plan")}});
  }

  // "item quantity" per planned item, sorted.
  QStringList Lines(const TVelRecordset& rows, const QString& item, const QString& qty) {
    QStringList out;
    for (int r = 0; r < rows.RecordCount(); ++r)
      out << QStringLiteral("%1 %2").arg(rows.TextAt(r, rows.FieldIndex(item))).arg(rows.TextAt(r, rows.FieldIndex(qty)).toDouble());
    out.sort();
    return out;
  }

  void SetFunctionParam(const QString& function, const char* name, const QString& value) {
    Conn().Execute(U("DELETE FROM sys_function_param WHERE sFunction = ? AND sName = ?"), {function, U(name)});
    if (value.isNull()) return;
    Conn().Execute(U("INSERT INTO sys_function_param (sFunction, sSystem, sName, sValue) VALUES (?, ?, ?, ?)"),
                   {function, U("生产管理"), U(name), value});
  }

  // "物料需求汇总" of MRP-001 under the function: "item planned" per item
  // with a planned quantity, sorted; the refusal text when refused.
  QStringList Summary(const QString& function, QString* refusal = nullptr) {
    const TVelCallResult r = Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), FunctionGlobal(function), {},
                                    Params({{QStringLiteral("会话信息.操作名称"), U("物料需求汇总")},
                                            {QStringLiteral("会话信息.操作表名"), QStringLiteral("mrp_plan")},
                                            {QStringLiteral("wherestr"), QStringLiteral("mrp_plan.sVocno = 'MRP-001'")}}));
    if (refusal) *refusal = r.result == 1 ? QString() : r.rststr;
    QStringList out;
    if (const TVelRecordsetPtr rows = r.result == 1 ? VarToRecordset(r.rstrs) : nullptr)
      out = Lines(*rows, QStringLiteral("mrp_plan_sItemCode"), QStringLiteral("mrp_plan_nPlanQty"));
    out.erase(std::remove_if(out.begin(), out.end(), [](const QString& l) { return l.endsWith(QStringLiteral(" 0")); }), out.end());
    return out;
  }

  QStringList Refusals;
};

TEST_P(MrpCalcGoldenTest, ConfirmingEveryLevelPlansWhatTheSummaryPlans) {
  // Lot for lot, nothing on hand, none kept back.
  for (const char* table : {"mps_item", "mrp_item"})
    if (Count(QStringLiteral("SELECT COUNT(*) FROM sys_element WHERE sTableName = '%1' AND sFieldName = 'nMinLot'").arg(QString::fromLatin1(table))) > 0)
      Conn().Execute(QStringLiteral("UPDATE %1 SET nMinLot = 0, nLotMultiple = 0, nSafeQty = 0").arg(QString::fromLatin1(table)));
  for (const char* table : {"mps_stock", "mrp_stock"})
    if (Count(QStringLiteral("SELECT COUNT(*) FROM sys_element WHERE sTableName = '%1'").arg(QString::fromLatin1(table))) > 0)
      Conn().Execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
  const qint64 rid = Count(U("SELECT rid FROM mrp_plan WHERE sVocno = 'MRP-001'"));
  ASSERT_GT(rid, 0);

  // What the requirement summary plans for the demand.
  const QStringList expected = Summary(kPlanFunction);
  ASSERT_FALSE(expected.isEmpty());

  // The hand-over: its queries under the calculation's own function, its
  // plans stored under the plan function, every preview confirmed.
  int previews = 0;
  auto query = [&](bool, TVelParameters& session, QVariant& rows) {
    const TVelCallResult r = Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), FunctionGlobal(kCalcFunction), {}, session.Str());
    if (r.result != 1) Refusals << r.rststr;
    rows = r.rstrs;
    return r.result == 1;
  };
  auto insert = [&](TVelParameters& session, QVariant& rows) {
    session.SetValue(QStringLiteral("会话信息.操作名称"), U("增加"));
    session.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("mrp_plan"));
    const TVelCallResult r = Invoke(QStringLiteral("sys_data"), QStringLiteral("insert"), FunctionGlobal(kPlanFunction), {}, session.Str());
    if (r.result != 1) Refusals << r.rststr;
    rows = r.rstrs;
    return r.result == 1;
  };
  auto preview = [&](const TVelRecordsetPtr&) {
    ++previews;
    return true;
  };
  TVelMrpPlanCalc calc(TVelMrpPlanCalcSetup(), query, insert, preview);
  calc.Run(rid);
  EXPECT_TRUE(Refusals.isEmpty()) << Refusals.join(u'|').toStdString();
  EXPECT_GE(previews, 3);

  QStringList planned;
  const TVelRecordsetPtr sums = Conn().Query(
      U("SELECT sItemCode, SUM(nProvQty) AS nQty FROM mrp_plan WHERE sKind IN ('生产计划', '采购计划') GROUP BY sItemCode"));
  for (sums->First(); !sums->Eof(); sums->Next())
    if (sums->AsFloat(1) != 0) planned << QStringLiteral("%1 %2").arg(sums->AsString(0)).arg(sums->AsFloat(1));
  planned.sort();
  EXPECT_EQ(planned, expected);
}

// The tables the calculation reads are the plan function's parameters
// 物料表, 料单表 and 库存表; a hand-over reads its own first.
TEST_P(MrpCalcGoldenTest, TheMrpModulePlansFromTheTablesItsFunctionNames) {
  // The module's own tables: no stock, no lot rules.
  const QStringList own = Summary(kPlanFunction);
  EXPECT_EQ(own, (QStringList{"CT-01 30", "GB-01 35", "GT-01 10", "HG-01 30", "KQ-01 8", "LS-01 40", "MB-01 30", "WJG-01 10"}));
  // The explicit defaults plan the same.
  SetFunctionParam(kPlanFunction, "物料表", QStringLiteral("mrp_item"));
  SetFunctionParam(kPlanFunction, "料单表", QStringLiteral("MRP_BOM"));
  EXPECT_EQ(Summary(kPlanFunction), own);

  // The master schedule's tables: its stock (CT-01 2, HG-01 10, GB-01 40),
  // lot rules (HG-01 by 20, GB-01 at least 50, safety 10) and line BOM.
  SetFunctionParam(kPlanFunction, "物料表", QStringLiteral("mps_item"));
  SetFunctionParam(kPlanFunction, "料单表", QStringLiteral("mps_bom"));
  SetFunctionParam(kPlanFunction, "库存表", QStringLiteral("mps_stock"));
  const QStringList master{"CT-01 28", "GB-01 50", "GT-01 10", "HG-01 20", "KQ-01 7.8", "LS-01 38", "MB-01 28", "WJG-01 10"};
  EXPECT_EQ(Summary(kPlanFunction), master);
  // The hand-over without parameters of its own reads its plan function's.
  EXPECT_EQ(Summary(kCalcFunction), master);
  // Its own parameter comes first: a stock table the suite does not hold is no stock.
  SetFunctionParam(kCalcFunction, "库存表", QStringLiteral("mrp_stock"));
  EXPECT_EQ(Summary(kCalcFunction),
            (QStringList{"CT-01 30", "GB-01 50", "GT-01 10", "HG-01 40", "KQ-01 8", "LS-01 40", "MB-01 30", "WJG-01 10"}));
  EXPECT_EQ(Summary(kPlanFunction), master);
}

TEST_P(MrpCalcGoldenTest, AParameterNamingAnotherTableIsRefused) {
  struct Case {
    const char* name;
    QString value;
  };
  const Case cases[] = {
      {"物料表", QStringLiteral("sys_user")},
      {"料单表", QStringLiteral("mcs_item")},
      {"库存表", QStringLiteral("stk_balance")},
      {"料单表", QStringLiteral("mps_bom; DELETE FROM mps_bom")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value.toStdString());
    SetFunctionParam(kPlanFunction, k.name, k.value);
    QString refusal;
    EXPECT_TRUE(Summary(kCalcFunction, &refusal).isEmpty());
    EXPECT_TRUE(refusal.contains(U("功能参数“%1”指定的表“%2”不是生产模块的%1。").arg(U(k.name), k.value))) << refusal.toStdString();
    SetFunctionParam(kPlanFunction, k.name, QString());
  }
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM mps_bom")), 10);
  EXPECT_FALSE(Summary(kPlanFunction).isEmpty());
}

VEL_INSTANTIATE_DORVANE_TEST(MrpCalcGoldenTest);

}  // namespace MrpCalcGoldenTests
