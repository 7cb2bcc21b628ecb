// The bills of materials of the demo company's workshop on both engines, in
// process and over TCP: the filing cabinet exploded from its items and BOM
// vouchers (product data) and from its parent–child lines (master
// scheduling), a line that closes a loop refused with nothing stored, the
// low-level codes kept on the item rows, and the depth check.
#include "DorvaneFixture.h"

#include "base/VelClock.h"
#include "dorvane/modules/production/VelMrp.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>

namespace WorkshopBomTests {

namespace {

// Decodes the literal's bytes as UTF-8, so the Chinese text compares correctly as long as this
// source stays saved as UTF-8.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
const QString kPdmFunction = U("产品管理-产品料单");
const QString kMpsFunction = U("生产管理-产品料单");

// "level code rate" per row of a BOM answer.
QStringList BomLines(const QVariant& rstrs) {
  // An answer without a recordset and one with no rows both give an empty list. A test that
  // expects no rows must therefore check result as well, or a failed call would pass unnoticed.
  QStringList lines;
  TVelRecordsetPtr rs = VarToRecordset(rstrs);
  if (!rs) return lines;
  // A null rate prints as "-" and not as 0, which keeps the level 0 product row of a voucher apart
  // from an input with a zero rate. Row order is kept, so comparing the lists also checks the
  // depth-first order.
  for (rs->First(); !rs->Eof(); rs->Next())
    lines << QStringLiteral("%1 %2 %3")
                 .arg(rs->AsString(QStringLiteral("iLevel")), rs->AsString(QStringLiteral("sCode")),
                      rs->IsNull(QStringLiteral("nInRate")) ? QStringLiteral("-") : QString::number(rs->AsFloat(QStringLiteral("nInRate"))));
  return lines;
}

}  // namespace

// Shared base for the BOM and planning tests. Requests are built in layers: FunctionGlobal makes
// the global parameters, Special and Write add the session values, and AddLine is Write for one
// parent–child line.
class WorkshopBomTest : public DorvaneTest {
protected:
  // The item codes, rates, stocks and dates expected throughout these tests come from the rows
  // made here, so a change to the demo company moves the expected numbers too.
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    DorvaneTest::SetUp();
    // A skip raised in the base SetUp returns from that function alone. Without this test the
    // logon would still run with no server prepared for it.
    if (IsSkipped()) return;
    LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  }

  // Builds the global parameters of a call. The table goes in under three keys, as data name of
  // the function, data name of the request and table name, and FToken ties the call to the logon
  // made in SetUp.
  QVariant FunctionGlobal(const QString& function, const QString& table) const {
    return Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                   {QStringLiteral("用户信息.会话令牌"), FToken},
                   {QStringLiteral("功能信息.功能名称"), function},
                   {QStringLiteral("功能信息.数据名称"), table},
                   {QStringLiteral("数据信息.数据名称"), table},
                   {QStringLiteral("数据信息.表名"), table}});
  }
  // The data name sent is pdm_bom whatever the object. The mcs and mrp cases below still succeed
  // under their own functions, so what the function holds decides the right to call, not the table
  // named here.
  TVelCallResult Special(const QString& object, const QString& method, const std::map<QString, QVariant>& session,
                         const QString& function = kPdmFunction) {
    return Invoke(object, method, FunctionGlobal(function, QStringLiteral("pdm_bom")), {}, Params(session));
  }
  // A row written through the data object under the function of its table.
  TVelCallResult Write(const QString& function, const QString& table, const QString& method, std::map<QString, QVariant> values) {
    // The values map is taken by copy, so these two session entries don't leak into the caller's
    // map. Any method other than "insert" is sent under the delete operation name; an update would
    // need its own name here.
    values[QStringLiteral("会话信息.操作表名")] = table;
    values[QStringLiteral("会话信息.操作名称")] = method == QLatin1String("insert") ? U("增加") : U("删除");
    return Invoke(QStringLiteral("sys_data"), method, FunctionGlobal(function, table), {}, Params(values));
  }
  TVelCallResult AddLine(const QString& parent, const QString& child, double qty) {
    return Write(kMpsFunction, QStringLiteral("mps_bom"), QStringLiteral("insert"),
                 {{QStringLiteral("sProductCode"), parent}, {QStringLiteral("sItemCode"), child}, {QStringLiteral("nQty"), qty}});
  }
  // The table name is pasted into the SQL because an identifier can't be bound, while the code
  // goes in as a parameter.
  int LowLevel(const char* table, const char* code) {
    return Count(QStringLiteral("SELECT iLowLevel FROM %1 WHERE sCode = ?").arg(QString::fromLatin1(table)), {QString::fromLatin1(code)});
  }
};

// Rates are per unit of the direct parent and are not multiplied down the tree: MB-01 shows 1
// below CT-01 although the cabinet takes three drawers. LS-01 appears twice because it is used
// under both GT-01 and CT-01, and the rows are not merged.
TEST_P(WorkshopBomTest, TheCabinetExplodesDepthFirstFromItsVouchers) {
  // The cabinet's item row names the three-drawer version.
  const QStringList threeDrawers{"1 GT-01 1",   "2 GB-01 2", "2 KQ-01 0.5", "2 LS-01 1", "1 CT-01 3",
                                 "2 MB-01 1",   "3 GB-01 0.5", "3 KQ-01 0.1", "2 HG-01 1", "2 LS-01 1"};
  TVelCallResult r = Special(QStringLiteral("Tcio_pdm_special"), QStringLiteral("GetBom"), {{QStringLiteral("pdm_item_sCode"), QStringLiteral("WJG-01")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(BomLines(r.rstrs), threeDrawers);
  TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  // Moves to the first row, GT-01, whose name, unit and store are then checked as text joined to
  // the BOM row.
  rs->First();
  EXPECT_EQ(rs->AsString(QStringLiteral("sName")), U("柜体组件"));
  EXPECT_EQ(rs->AsString(QStringLiteral("sUom")), U("套"));
  EXPECT_EQ(rs->AsString(QStringLiteral("sStore")), U("半成品库"));

  // A voucher looked at on its own: its product at level 0, then the
  // voucher's own inputs; small letters reach the method.
  r = Special(QStringLiteral("Tcio_pdm_special"), QStringLiteral("getbombyvocno"), {{QStringLiteral("sVocno"), QStringLiteral("PB-WJG-4")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The product row in front shifts every index by one: CT-01 stands at 4 in threeDrawers and at 5
  // here. The two versions differ in that row alone, four drawers instead of three.
  QStringList fourDrawers = QStringList{"0 WJG-01 -"} + threeDrawers;
  fourDrawers[5] = QStringLiteral("1 CT-01 4");
  EXPECT_EQ(BomLines(r.rstrs), fourDrawers);

  // Having no components is a success with no rows, even for an item code that doesn't exist,
  // whereas an unknown voucher is an error. The last two cases are refused because the function's
  // data lacks the table the method reads.
  struct Case {
    const char* What;
    QString Object, Method;
    std::map<QString, QVariant> Session;
    QString Function;
    QString Message;  // empty: success with the rows
    QStringList Rows;
  } const cases[] = {
      {"a bought item has no components", "Tcio_pdm_special", "GetBom", {{"pdm_item_sCode", "GB-01"}}, kPdmFunction, {}, {}},
      {"an unknown item has none", "Tcio_pdm_special", "GetBom", {{"pdm_item_sCode", "XX"}}, kPdmFunction, {}, {}},
      {"a sub-assembly", "Tcio_pdm_special", "GetBom", {{"pdm_item_sCode", "MB-01"}}, kPdmFunction, {}, {"1 GB-01 0.5", "1 KQ-01 0.1"}},
      {"an unknown voucher", "Tcio_pdm_special", "GetBomByVocno", {{"sVocno", "PB-9"}}, kPdmFunction, U("没有找到料单 PB-9。"), {}},
      {"the workshop's own BOM", "Tcio_mcs_special", "GetBom", {{"mcs_item_sCode", "CT-01"}}, U("生产管理-车间料单"), {},
       {"1 MB-01 1", "2 GB-01 0.5", "2 KQ-01 0.1", "1 HG-01 1", "1 LS-01 1"}},
      {"the planners' own BOM", "Tcio_mrp_special", "GetBom", {{"mrp_item_sCode", "MB-01"}}, U("生产管理-计划料单"), {},
       {"1 GB-01 0.5", "1 KQ-01 0.1"}},
      {"another module's BOM is not the function's", "Tcio_mcs_special", "GetBom", {{"mcs_item_sCode", "WJG-01"}}, kPdmFunction,
       U("您没有在功能“产品管理-产品料单”中使用“Tcio_mcs_special.GetBom”的权限：功能的数据中没有表 mcs_bom。"), {}},
      {"a function that does not hold the BOM", "Tcio_pdm_special", "GetBom", {{"pdm_item_sCode", "WJG-01"}}, U("基础资料-商品资料"),
       U("您没有在功能“基础资料-商品资料”中使用“Tcio_pdm_special.GetBom”的权限：功能的数据中没有表 pdm_bom。"), {}},
  };
  // The checks in the loop are EXPECT, so one failing case doesn't hide the ones after it; What
  // names the case in the output.
  for (const Case& c : cases) {
    const TVelCallResult got = Special(c.Object, c.Method, c.Session, c.Function);
    if (c.Message.isEmpty()) {
      EXPECT_EQ(got.result, 1) << c.What << ": " << got.rststr.toStdString();
      EXPECT_EQ(BomLines(got.rstrs), c.Rows) << c.What;
    } else {
      EXPECT_EQ(got.result, 0) << c.What;
      // Compares the start of the message, leaving room for text the server may add after it.
      EXPECT_TRUE(got.rststr.startsWith(c.Message)) << c.What << ": " << got.rststr.toStdString();
    }
  }
}

// The cabinet explodes to ten rows, twice the bound of five. The answer must fail as a whole: a
// BOM cut short after five rows would look complete to the caller.
TEST_P(WorkshopBomTest, AnExplosionLongerThanTheAnswerBoundFails) {
  // Set before the restart, so that the new server runs with the bound.
  FOptions.MaxAnswerRows = 5;
  RestartServer();
  const TVelCallResult r = Special(QStringLiteral("Tcio_pdm_special"), QStringLiteral("GetBom"), {{QStringLiteral("pdm_item_sCode"), QStringLiteral("WJG-01")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("查询结果超过 5 行，请缩小查询范围。"));
}

TEST_P(WorkshopBomTest, ALineClosingALoopIsRefusedAndLowLevelCodesFollowTheLines) {
  // The path is told in item names, starting from the child being added: WJG-01 → CT-01 → MB-01
  // and back to WJG-01. The same text is expected from the voucher insert at the end, since both
  // BOMs hold the same structure.
  const QString loop = U("料单存在循环引用：文件柜 → 抽屉组件 → 抽屉面板 → 文件柜。");
  // Counted before the refused insert and compared after it, to prove that the line was not left
  // behind.
  const int lines = Count(QStringLiteral("SELECT COUNT(*) FROM mps_bom"));
  TVelCallResult r = AddLine(QStringLiteral("MB-01"), QStringLiteral("WJG-01"), 1);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, loop);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM mps_bom")), lines);
  // The shortest loop, an item as its own component, is caught too and names the item twice.
  r = AddLine(QStringLiteral("GT-01"), QStringLiteral("GT-01"), 1);
  EXPECT_EQ(r.rststr, U("料单存在循环引用：柜体组件 → 柜体组件。"));

  // 滑轨 moved one level down raises it and the screws below it.
  EXPECT_EQ(LowLevel("mps_item", "HG-01"), 2);
  // A low-level code is the deepest level at which an item is used. The slide stays at level 2
  // under CT-01 but now also sits under MB-01, itself at level 2, so its code becomes 3.
  r = AddLine(QStringLiteral("MB-01"), QStringLiteral("HG-01"), 1);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(LowLevel("mps_item", "HG-01"), 3);
  // The change has to travel through HG-01: the slide is at 3, so the screws below it go to 4
  // although their other uses are at level 2.
  r = AddLine(QStringLiteral("HG-01"), QStringLiteral("LS-01"), 2);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(LowLevel("mps_item", "LS-01"), 4);
  // Taking the line away brings them back.
  const qint64 rid = Conn().QueryValue(QStringLiteral("SELECT rid FROM mps_bom WHERE sProductCode = 'MB-01' AND sItemCode = 'HG-01'")).toLongLong();
  // Deletes by rid, so just the line added above goes; the slide's line under CT-01 stays.
  r = Write(kMpsFunction, QStringLiteral("mps_bom"), QStringLiteral("delete"), {{QStringLiteral("rid"), rid}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(LowLevel("mps_item", "HG-01"), 2);
  // The screws end at 3, not at their first level, because the line HG-01 → LS-01 is still there
  // and the slide is back at 2.
  EXPECT_EQ(LowLevel("mps_item", "LS-01"), 3);

  // A voucher input naming the cabinet inside the panel's voucher.
  const int rows = Count(QStringLiteral("SELECT COUNT(*) FROM pdm_bom"));
  // The values name the voucher but not its product, so the loop can be found only by looking up
  // what PB-MB makes.
  r = Write(kPdmFunction, QStringLiteral("pdm_bom"), QStringLiteral("insert"),
            {{QStringLiteral("sVocno"), QStringLiteral("PB-MB")}, {QStringLiteral("sDirection"), U("投入")},
             {QStringLiteral("sItemCode"), QStringLiteral("WJG-01")}, {QStringLiteral("nInRate"), 1}});
  EXPECT_EQ(r.rststr, loop);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM pdm_bom")), rows);
}

// The depth counts the levels below the product: WJG-01 → CT-01 → MB-01 → GB-01 is 3 and a bought
// item is 0. A depth equal to the maximum still passes, so 3 against 3 answers 3 while 3 against 2
// answers -1.
TEST_P(WorkshopBomTest, BomLevelCheckAnswersMinusOneBeyondTheMaximum) {
  struct Case {
    const char* Product;
    const char* MaxLevel;
    int Rstno;
  } const cases[] = {{"WJG-01", "2", -1}, {"WJG-01", "10", 3}, {"WJG-01", "3", 3}, {"CT-01", "2", 2}, {"GB-01", "2", 0}};
  for (const Case& c : cases) {
    const TVelCallResult r = Invoke(QStringLiteral("Tcio_mps_special"), QStringLiteral("BomLevelCheck"),
                                    FunctionGlobal(kMpsFunction, QStringLiteral("mps_bom")), {},
                                    Params({{QStringLiteral("MaxLevel"), QString::fromLatin1(c.MaxLevel)},
                                            {QStringLiteral("会话信息.操作名称"), U("料单层次检查")},
                                            {QStringLiteral("mps_bom_sProductCode"), QString::fromLatin1(c.Product)}}));
    // Going beyond the maximum is no failed call: result is 1 there as well, and the verdict is
    // carried in rstno.
    ASSERT_EQ(r.result, 1) << c.Product << ": " << r.rststr.toStdString();
    EXPECT_EQ(r.rstno, c.Rstno) << c.Product << " " << c.MaxLevel;
  }
}

// The operation name picks the child query. The sheet and powder below MB-01 must not show up, as
// it doesn't descend, and the item name comes along with each line.
TEST_P(WorkshopBomTest, ChildQueryListsOneLevel) {
  const TVelCallResult r = Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), FunctionGlobal(kMpsFunction, QStringLiteral("mps_bom")), {},
                                  Params({{QStringLiteral("会话信息.操作表名"), QStringLiteral("mps_bom")},
                                          {QStringLiteral("会话信息.操作名称"), U("子件查询")},
                                          {QStringLiteral("sProductCode"), QStringLiteral("CT-01")}}));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sItemCode")), (QStringList{"MB-01", "HG-01", "LS-01"}));
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sItemName")), (QStringList{U("抽屉面板"), U("滑轨"), U("螺丝包")}));
}

// A TEST_P runs only for a fixture class that is instantiated by name. This line doesn't cover the
// derived WorkshopMrpTest, which has its own at the end.
VEL_INSTANTIATE_DORVANE_TEST(WorkshopBomTest);

// Checks the netting arithmetic alone, without server or database. The planning tests below reuse
// its numbers: 69 against 40 with safety 10 is the steel sheet, and 103 against 10 in twenties is
// the slide.
TEST(MrpNetting, NetAgainstStockSupplyDemandAndSafetyStockThenSizeTheLot) {
  struct Case {
    const char* What;
    TVelMrpNetInput In;  // R, H, S, A, SS, min lot, multiple
    // Balance is H + S - A - SS. Net is R less the balance, never below zero, and a negative
    // balance adds nothing: with R 20 and balance -5, Net is 20, not 25. Planned raises Net to the
    // minimum lot first and then up to the multiple, so 12 becomes 30 and then 50. A Net of zero
    // plans nothing, even with a minimum of 50.
    double Balance, Net, Planned;
  } const cases[] = {
      {"on hand only", {20, 5, 0, 0, 0, 0, 0}, 5, 15, 15},
      {"safety stock kept", {20, 5, 0, 0, 10, 0, 0}, -5, 20, 20},
      {"open supply", {20, 5, 8, 0, 0, 0, 0}, 13, 7, 7},
      {"other demand takes the stock first", {20, 30, 0, 15, 0, 0, 0}, 15, 5, 5},
      {"enough: nothing planned", {20, 30, 0, 0, 0, 50, 20}, 30, 0, 0},
      {"lot minimum", {69, 40, 0, 0, 10, 50, 0}, 30, 39, 50},
      {"lot multiple", {103, 10, 0, 0, 0, 0, 20}, 10, 93, 100},
      {"minimum then multiple", {12, 0, 0, 0, 0, 30, 25}, 0, 12, 50},
      {"fractions kept to four places", {0.33333, 0, 0, 0, 0, 0, 0}, 0, 0.3333, 0.3333},
  };
  for (const Case& c : cases) {
    const TVelMrpNetResult r = VelMrpNet(c.In);
    EXPECT_DOUBLE_EQ(r.Balance, c.Balance) << c.What;
    EXPECT_DOUBLE_EQ(r.Net, c.Net) << c.What;
    EXPECT_DOUBLE_EQ(r.Planned, c.Planned) << c.What;
  }
}

class WorkshopMrpTest : public WorkshopBomTest {
protected:
  // The function and data name vary between callers, but the table operated on is mps_plan in
  // every query, also when the data name is mps_mrp. The operation name selects the statement that
  // runs.
  TVelCallResult PlanQuery(const QString& function, const QString& data, const char* operation, std::map<QString, QVariant> session) {
    session[QStringLiteral("会话信息.操作表名")] = QStringLiteral("mps_plan");
    session[QStringLiteral("会话信息.操作名称")] = U(operation);
    return Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), FunctionGlobal(function, data), {}, Params(session));
  }
  // A plan record stored through the plan function; its rid.
  qint64 AddPlan(const char* vocno, const char* kind, const char* item, double provQty, const QString& beg = {}, const QString& end = {}) {
    // The quantity goes into the supply column whatever the kind, so this helper suits supply
    // plans, not demands. The status is confirmed.
    const TVelCallResult r = Write(U("生产管理-主生产计划"), QStringLiteral("mps_plan"), QStringLiteral("insert"),
                                   {{QStringLiteral("sVocno"), U(vocno)}, {QStringLiteral("sKind"), U(kind)}, {QStringLiteral("sStatus"), U("2-确认")},
                                    {QStringLiteral("sItemCode"), U(item)}, {QStringLiteral("nProvQty"), provQty}, {QStringLiteral("dBegDate"), beg},
                                    {QStringLiteral("dEndDate"), end}, {QStringLiteral("sRefno"), QStringLiteral("XQ-001")}});
    // An ASSERT can't be used in a function that returns a value. After a failed insert the test
    // goes on and the lookup below finds no such plan.
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    // The rid is found through the voucher number, so each call in a test needs a number of its
    // own.
    return Conn().QueryValue(QStringLiteral("SELECT rid FROM mps_plan WHERE sVocno = ?"), {U(vocno)}).toLongLong();
  }
  // Dates are offsets from the application's today, which lets the expected schedules hold on
  // whatever day the tests run.
  static QString Day(int days) { return VelToday().addDays(days).toString(Qt::ISODate); }
  // "code gross planned need release" per row of a summary.
  static QStringList SummaryLines(const QVariant& rstrs) {
    // Each line starts with the low-level code, so comparing the whole list checks the planning
    // order as well as the figures.
    QStringList lines;
    TVelRecordsetPtr rs = VarToRecordset(rstrs);
    if (!rs) return lines;
    for (rs->First(); !rs->Eof(); rs->Next())
      lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(rs->AsString(QStringLiteral("mps_plan_iLowLevel")), rs->AsString(QStringLiteral("mps_plan_sItemCode")))
                   .arg(rs->AsFloat(QStringLiteral("mps_plan_nGrossQty")))
                   .arg(rs->AsFloat(QStringLiteral("mps_plan_nPlanQty")))
                   .arg(rs->AsString(QStringLiteral("mps_plan_dNeedDate")), rs->AsString(QStringLiteral("mps_plan_dReleaseDate")));
    return lines;
  }
};

TEST_P(WorkshopMrpTest, TheSummaryPlansEveryLevelInLowLevelOrder) {
  const QString plan = U("生产管理-主生产计划");
  // The twenty cabinets alone: 冷轧钢板 needs 69 (40 on hand, 10 safety) → one lot of 50.
  TVelCallResult r = PlanQuery(plan, QStringLiteral("mps_plan"), "物料需求汇总", {{QStringLiteral("wherestr"), QStringLiteral("mps_plan.sVocno = 'XQ-001'")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Each parent's planned quantity, not its gross one, feeds the children. CT-01 needs 20 × 3 = 60
  // and plans 58, so MB-01 needs 58. GB-01 collects 20 × 2 = 40 from GT-01 and 58 × 0.5 = 29 from
  // MB-01, 69 in all. That is why it waits for level 3 although it is also used at level 2. Its
  // need date is the earlier of its parents' releases, day 15, and its own lead time of five days
  // gives day 10.
  const QStringList twenty{
      QStringLiteral("0 WJG-01 20 20 %1 %2").arg(Day(21), Day(18)), QStringLiteral("1 GT-01 20 20 %1 %2").arg(Day(18), Day(16)),
      QStringLiteral("1 CT-01 60 58 %1 %2").arg(Day(18), Day(16)),  QStringLiteral("2 MB-01 58 58 %1 %2").arg(Day(16), Day(15)),
      QStringLiteral("2 HG-01 58 60 %1 %2").arg(Day(16), Day(12)),  QStringLiteral("2 LS-01 78 78 %1 %2").arg(Day(16), Day(14)),
      QStringLiteral("3 GB-01 69 50 %1 %2").arg(Day(15), Day(10)),  QStringLiteral("3 KQ-01 15.8 15.8 %1 %2").arg(Day(15), Day(12))};
  EXPECT_EQ(SummaryLines(r.rstrs), twenty);
  TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  // The figures below are read from the current row, so a failed search must stop the test here.
  ASSERT_TRUE(rs->Locate(QStringLiteral("mps_plan_sItemCode"), QStringLiteral("GB-01")));
  EXPECT_EQ(rs->AsFloat(QStringLiteral("mps_plan_nOnHand")), 40);
  EXPECT_EQ(rs->AsFloat(QStringLiteral("mps_plan_nSafeQty")), 10);
  // 69 less the 30 left after safety stock. The plan of 50 comes from the minimum lot and not from
  // the net need.
  EXPECT_EQ(rs->AsFloat(QStringLiteral("mps_plan_nNetQty")), 39);

  // Both confirmed demands through the statement's own 查询; the draft one stays out.
  r = PlanQuery(U("生产管理-物料需求汇总"), QStringLiteral("mps_mrp"), "查询", {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const QStringList both = SummaryLines(r.rstrs);
  // Stops before the indexing below, which would run past the end of a shorter list.
  ASSERT_EQ(both.size(), 8);
  EXPECT_EQ(both[0], QStringLiteral("0 WJG-01 35 35 %1 %2").arg(Day(21), Day(18)));
  // The 35 cabinets give 70 sheets through GT-01 and 103 × 0.5 = 51.5 through MB-01. Less the 30
  // available, 91.5 remain; that is above the minimum lot, so it is planned as it is.
  EXPECT_EQ(both[6], QStringLiteral("3 GB-01 121.5 91.5 %1 %2").arg(Day(15), Day(10)));
  EXPECT_EQ(both[4], QStringLiteral("2 HG-01 103 100 %1 %2").arg(Day(16), Day(12)));

  // An open planned supply is netted: 50 sheets on order leave 41.5 to plan.
  AddPlan("JH-1", "采购计划", "GB-01", 50);
  r = PlanQuery(U("生产管理-物料需求汇总"), QStringLiteral("mps_mrp"), "查询", {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The balance is now 40 + 50 - 10 = 80 and the net need 41.5, which the minimum lot lifts to 50.
  // value(6) gives an empty text if the row is missing, so the check fails without a crash.
  EXPECT_EQ(SummaryLines(r.rstrs).value(6), QStringLiteral("3 GB-01 121.5 50 %1 %2").arg(Day(15), Day(10)));

  // A loop written behind the server's back stops the run, naming it.
  Conn().Execute(QStringLiteral("UPDATE mps_bom SET sItemCode = 'WJG-01' WHERE sProductCode = 'MB-01' AND sItemCode = 'KQ-01'"));
  // The UPDATE went straight to the database, past the check made on insert, so the planning run
  // has to find the loop by itself and not count on stored lines being free of one.
  r = PlanQuery(U("生产管理-物料需求汇总"), QStringLiteral("mps_mrp"), "查询", {});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("料单存在循环引用：文件柜 → 抽屉组件 → 抽屉面板 → 文件柜。"));
}

TEST_P(WorkshopMrpTest, OnlyDemandIsNettedAndOnlyStoredMadeSupplyExplodes) {
  const QString plan = U("生产管理-主生产计划");
  // XQ-001: 20 cabinets; the other open demands (15 and 8) take nothing from an empty stock.
  TVelCallResult r = PlanQuery(plan, QStringLiteral("mps_plan"), "物料平衡运算", {{QStringLiteral("rid"), 1}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("nQty")), QStringList{"20"});
  // With nothing in stock, the other demands of 15 and 8 make the balance -23. The 8 belongs to
  // the draft demand that the summary leaves out. The net need stays at the record's own 20, as a
  // negative balance is not added.
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("nBalQty")), QStringList{"-23"});
  // Starts on day 16 and ends on day 18; the start is the date its components must be ready,
  // checked below.
  const qint64 made = AddPlan("JH-2", "生产计划", "CT-01", 58, Day(16), Day(18));
  const qint64 bought = AddPlan("JH-3", "采购计划", "GB-01", 50);
  // Asking for the wrong kind of record is no error: the call succeeds with no rows. The made
  // drawer plan gives 58 for each of its three inputs, at a rate of 1 each, and nothing from below
  // MB-01.
  struct Case {
    const char* What;
    const char* Operation;
    qint64 Rid;
    QStringList Column;  // nQty of the netting, or the children's quantities
  } const cases[] = {
      {"a supply record is never netted", "产品物料平衡运算", made, {}},
      {"a made supply explodes one level", "产品相关需求运算", made, {"58", "58", "58"}},
      {"a purchase does not explode", "相关需求运算", bought, {}},
      {"a demand does not explode", "相关需求运算", 1, {}},
  };
  for (const Case& c : cases) {
    r = PlanQuery(plan, QStringLiteral("mps_plan"), c.Operation, {{QStringLiteral("rid"), c.Rid}});
    ASSERT_EQ(r.result, 1) << c.What << ": " << r.rststr.toStdString();
    // The two kinds of operation answer with different columns, and the word for balance in the
    // operation name tells which one to read.
    const bool netting = QString::fromUtf8(c.Operation).contains(U("平衡"));
    EXPECT_EQ(AnswerColumn(r.rstrs, netting ? QStringLiteral("nQty") : QStringLiteral("mps_bom_nQty")), c.Column) << c.What;
  }
  r = PlanQuery(plan, QStringLiteral("mps_plan"), "相关需求运算", {{QStringLiteral("rid"), made}});
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("mps_bom_sItemCode")), (QStringList{"MB-01", "HG-01", "LS-01"}));
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("mps_item_sProvType")), (QStringList{U("生产"), U("采购"), U("采购")}));
  // The children are due when their parent starts, day 16, not when it ends. They carry the parent
  // plan's voucher number, which links them to it.
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("mps_plan_dEndDate")), (QStringList{Day(16), Day(16), Day(16)}));
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("mps_plan_sVocno")), (QStringList{"JH-2", "JH-2", "JH-2"}));
  // 记录定位: by rid, else by kind, voucher and item (a demand stored once is found again).
  r = PlanQuery(plan, QStringLiteral("mps_plan"), "记录定位", {{QStringLiteral("rid"), made}});
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("mps_plan_sVocno")), QStringList{"JH-2"});
  r = PlanQuery(plan, QStringLiteral("mps_plan"), "记录定位",
                {{QStringLiteral("sKind"), U("市场需求")}, {QStringLiteral("sVocno"), QStringLiteral("XQ-002")}, {QStringLiteral("sItemCode"), QStringLiteral("WJG-01")}});
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("mps_plan_nReqQty")), QStringList{"15"});
  // The same voucher and item under another kind must not match. No match is a success without
  // rows, which lets a caller tell a record still to be stored from one already there.
  r = PlanQuery(plan, QStringLiteral("mps_plan"), "记录定位",
                {{QStringLiteral("sKind"), U("相关需求")}, {QStringLiteral("sVocno"), QStringLiteral("XQ-002")}, {QStringLiteral("sItemCode"), QStringLiteral("WJG-01")}});
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_TRUE(AnswerColumn(r.rstrs, QStringLiteral("mps_plan_sVocno")).isEmpty());
  // The item row for a planner's balance.
  r = PlanQuery(plan, QStringLiteral("mps_plan"), "物料信息查询", {{QStringLiteral("sItemCode"), QStringLiteral("HG-01")}});
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("nLotMultiple")), QStringList{"20"});
  // The slide's four days are what sets its release from day 16 back to day 12 in the summary
  // above.
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("iAdvance")), QStringList{"4"});
}

TEST_P(WorkshopMrpTest, PlansAreNumberedDatedBackAndNeverNegative) {
  const QString plan = U("生产管理-主生产计划");
  const int stored = Count(QStringLiteral("SELECT COUNT(*) FROM mps_plan"));
  // Sends no voucher number, so the server has to supply one. The end date is day 18 in every
  // call.
  auto add = [&](const char* kind, const char* item, double qty, const QString& beg) {
    return Write(plan, QStringLiteral("mps_plan"), QStringLiteral("insert"),
                 {{QStringLiteral("sKind"), U(kind)}, {QStringLiteral("sStatus"), U("2-确认")}, {QStringLiteral("sItemCode"), U(item)},
                  {QStringLiteral("nProvQty"), qty}, {QStringLiteral("dBegDate"), beg}, {QStringLiteral("dEndDate"), Day(18)}});
  };
  // 抽屉组件 takes two days: released on day 16; a typed start is kept.
  TVelCallResult r = add("生产计划", "CT-01", 58, {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  r = add("生产计划", "MB-01", 58, Day(10));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The demo company already holds plans 1 to 3, so the filter leaves the two stored here.
  // Ordering by rid puts them in the order of storing, which the numbering is checked against.
  TVelRecordsetPtr rows = Conn().QueryNative(QStringLiteral("SELECT sVocno, sItemCode, dBegDate FROM mps_plan WHERE rid > 3 ORDER BY rid"));
  ASSERT_EQ(rows->RecordCount(), 2);
  // The number is JH, today's date in six digits and a counter of three digits that rises with
  // each plan stored.
  const QString prefix = QStringLiteral("JH") + VelToday().toString(QStringLiteral("yyMMdd")) + QLatin1Char('-');
  rows->First();
  EXPECT_EQ(rows->AsString(0), prefix + QStringLiteral("001"));
  // Cuts the value to its date part, so a time after it doesn't matter. Day 18 less the drawer's
  // two days gives 16.
  EXPECT_EQ(rows->AsString(2).left(10), Day(16));
  rows->Next();
  EXPECT_EQ(rows->AsString(0), prefix + QStringLiteral("002"));
  EXPECT_EQ(rows->AsString(2).left(10), Day(10));
  // A negative quantity is refused and nothing is stored.
  r = add("采购计划", "GB-01", -5, {});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("计划的需求数量和计划数量不能为负数。"));
  // Adds two for the plans stored above; the refused one must not count.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM mps_plan")), stored + 2);
}

// The workshop's material plans keep their kind in hSheet, a column the
// server fills from the data design's sheet: with no sheet designed, an
// insert keeps the plan kind the call names (and a supply is dated back by
// its lead time); any other text is not stored.
TEST_P(WorkshopMrpTest, AWorkshopPlanKeepsTheKindItIsGivenInTheSheetColumn) {
  // The tests pass the kind as the voucher number too, so each row can be found again by its kind.
  const auto add = [&](const char* vocno, const char* kind) {
    return Write(U("车间管理-车间物料计划"), QStringLiteral("mes_plan"), QStringLiteral("insert"),
                 {{QStringLiteral("sVocno"), U(vocno)}, {QStringLiteral("hSheet"), U(kind)}, {QStringLiteral("sStatus"), U("2-确认")},
                  {QStringLiteral("sItemCode"), QStringLiteral("ZMB-01")}, {QStringLiteral("nProvQty"), 5}, {QStringLiteral("dEndDate"), Day(20)}});
  };
  const auto stored = [&](const char* vocno, const char* column) {
    // COALESCE turns NULL into an empty text, so a column left NULL and one stored empty read the
    // same here.
    return Conn().QueryValue(QStringLiteral("SELECT COALESCE(%1, '') FROM mes_plan WHERE sVocno = ?").arg(QString::fromLatin1(column)), {U(vocno)}).toString();
  };
  for (const char* kind : {"生产计划", "相关需求", "系统"}) {
    SCOPED_TRACE(kind);
    const TVelCallResult r = add(kind, kind);
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  }
  EXPECT_EQ(stored("生产计划", "hSheet"), U("生产计划"));
  // The end on day 20 less the two days of lead time.
  EXPECT_EQ(stored("生产计划", "dBegDate").left(10), Day(18));  // 桌面板 takes two days
  EXPECT_EQ(stored("相关需求", "hSheet"), U("相关需求"));
  // The insert itself succeeded: a text that is no plan kind is dropped from the column without an
  // error, and the rest of the row is kept.
  EXPECT_EQ(stored("系统", "hSheet"), QString());
}

VEL_INSTANTIATE_DORVANE_TEST(WorkshopMrpTest);

}  // namespace WorkshopBomTests
