// The MRP calculation of 生产管理 → MRP计划 (交接\MRP计算) on the demo suite,
// both engines, in process and over TCP: every preview confirmed, the plans
// stored per item add up to what "物料需求汇总" plans for the same demand
// when every item is planned lot for lot from nothing on hand.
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
  const TVelCallResult summary =
      Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), FunctionGlobal(kPlanFunction), {},
             Params({{QStringLiteral("会话信息.操作名称"), U("物料需求汇总")},
                     {QStringLiteral("会话信息.操作表名"), QStringLiteral("mrp_plan")},
                     {QStringLiteral("wherestr"), QStringLiteral("mrp_plan.sVocno = 'MRP-001'")}}));
  ASSERT_EQ(summary.result, 1) << summary.rststr.toStdString();
  const TVelRecordsetPtr expectedRows = VarToRecordset(summary.rstrs);
  ASSERT_TRUE(expectedRows);
  QStringList expected = Lines(*expectedRows, QStringLiteral("mrp_plan_sItemCode"), QStringLiteral("mrp_plan_nPlanQty"));
  expected.erase(std::remove_if(expected.begin(), expected.end(), [](const QString& l) { return l.endsWith(QStringLiteral(" 0")); }),
                 expected.end());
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

VEL_INSTANTIATE_DORVANE_TEST(MrpCalcGoldenTest);

}  // namespace MrpCalcGoldenTests
