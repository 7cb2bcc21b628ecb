// Property charges on the business server, both engines: rent and
// management fee for the days a contract covers, meter charges with the
// shared meter split by floor space, unpaid charges replaced on a second
// run, a paid one refusing it, amounts taken from the stored rows only;
// the two queries of the rows to bill.
#include "DorvaneFixture.h"

#include "platform/ado/VelRecordset.h"

namespace VodCharges {

// Source literals are UTF-8 bytes with Chinese text in them, so they are decoded explicitly before
// they go into SQL, parameter names or comparisons.
QString VU(const char* utf8) { return QString::fromUtf8(utf8); }

class VodChargeTest : public DorvaneTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  // A skip or a fatal failure in the base SetUp only ends that function. Both are tested here
  // before the connection is used for the rows below.
  void SetUp() override {
    DorvaneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Global() reads this token on each call, so the log-on has to come before the first Charge().
    FToken = LogOn(VU("demo"), VU("demo01"));
    // A 30-day period of its own, and a clean set of rows.
    Conn().Execute(VU("INSERT INTO sys_period (sPeriodYear, sPeriodNo, sPeriodName, dBeginDate, dEndDate) VALUES ('2031', '06', 'x', "
                      "'2031-06-01', '2031-06-30')"));
    for (const char* t : {"vod_charge", "vod_meter", "vod_contract", "vod_house"}) Conn().ExecuteNative(VU("DELETE FROM %1").arg(VU(t)));
    // The three enabled houses of A座 add up to 30 + 30 + 40 = 100 m², so each square metre carries
    // one hundredth of a shared meter. The disabled A104 with 50 m² would change every share if it
    // were counted: 30 / 150 instead of 30 / 100.
    House(1, VU("A座"), VU("A101"), 30);
    House(2, VU("A座"), VU("A102"), 30);
    House(3, VU("A座"), VU("A103"), 40);
    House(4, VU("A座"), VU("A104"), 50, VU("禁用"));
  }
  void House(int rid, const QString& area, const QString& code, double m2, const QString& status = VU("启用")) {
    Conn().Execute(VU("INSERT INTO vod_house (rid, sArea, sFloor, sHouseCode, nArea, sStatus) VALUES (?, ?, '1', ?, ?, ?)"), {rid, area, code, m2, status});
  }
  // The contract number is derived from the rid ("ZL-1" for rid 1), and refusals and queries are
  // checked against it. The rate is per square metre: 2.5 for the 30 m² of A101 gives a management
  // fee of 75 for a full month.
  void Contract(int rid, const QString& house, const char* begin, const char* end, double rent, double rate) {
    Conn().Execute(VU("INSERT INTO vod_contract (rid, sContractNo, sHouseCode, sTenant, dBegDate, dEndDate, mMonthRent, nMgmtFeeRate) "
                      "VALUES (?, ?, ?, 'T', ?, ?, ?, ?)"),
                   {rid, VU("ZL-%1").arg(rid), house, VU(begin), VU(end), rent, rate});
  }
  // Each reading is dated 2031-06-20, inside the period SetUp adds. A shared meter is stored with
  // an empty house and finds its houses through the area. The kind 电 is what later appears as the
  // fee 电费.
  void Meter(int rid, const QString& house, const QString& area, bool shared, double prev, double now, double price) {
    Conn().Execute(VU("INSERT INTO vod_meter (rid, sMeterNo, sHouseCode, sArea, sShared, sKind, dTrxDate, nPrevReading, nReading, nPrice) "
                      "VALUES (?, ?, ?, ?, ?, ?, '2031-06-20', ?, ?, ?)"),
                   {rid, VU("M%1").arg(rid), house, area, shared ? VU("是") : VU("否"), VU("电"), prev, now, price});
  }
  QVariant Global() const {
    return Params({{VU("帐套信息.帐套名称"), VelDemoSuiteName()},
                   {VU("用户信息.会话令牌"), FToken},
                   {VU("功能信息.功能名称"), VU("物业管理-应收费用")},
                   {VU("数据信息.数据名称"), VU("vod_charge")},
                   {VU("数据信息.表名"), VU("vod_charge")}});
  }
  // The map is taken by value and filled with emplace, which leaves an existing key alone: a test
  // can send its own period or dates and the defaults here do not overwrite them.
  TVelCallResult Charge(const char* method, std::map<QString, QVariant> s) {
    s.emplace(VU("sPeriodYear"), VU("2031"));
    s.emplace(VU("sPeriodNo"), VU("06"));
    s.emplace(VU("dNotifyDate"), VU("2031-07-01"));
    s.emplace(VU("dPayEndDate"), VU("2031-07-10"));
    s.emplace(VU("会话信息.操作表名"), VU("vod_charge"));
    s.emplace(VU("会话信息.操作名称"), VU("增加"));
    return Invoke(VU("Tcio_vod_act_special"), VU(method), Global(), QVariant(), Params(s));
  }
  // "house fee amount" of the stored charges, in order.
  QStringList Charges() {
    QStringList out;
    // The rid comes last in the order to separate two charges of the same house and fee, such as
    // an own meter and a share of a common one. Without it their order would be left to the
    // engine.
    TVelRecordsetPtr rs = Conn().Query(VU("SELECT sHouseCode, sFeeKind, mAmt FROM vod_charge ORDER BY sHouseCode, sFeeKind, rid"));
    for (rs->First(); !rs->Eof(); rs->Next()) out << VU("%1 %2 %3").arg(rs->AsString(0), rs->AsString(1)).arg(rs->AsFloat(2), 0, 'f', 2);
    return out;
  }
  QString FToken;
};

TEST_P(VodChargeTest, ContractsAreBilledForTheDaysTheyCover) {
  const struct {
    const char* name;
    const char* begin;
    const char* end;
    QStringList expected;
  } cases[] = {
      {"a full month", "2031-01-01", "2031-12-31", {VU("A101 物业费 75.00"), VU("A101 租金 3000.00")}},
      // 15 of 30 days: half the rent; 30 m² × 2.5 × 15 / 30.
      {"half the period", "2031-06-16", "2031-12-31", {VU("A101 物业费 37.50"), VU("A101 租金 1500.00")}},
      // 7 days: 3000 × 7 / 30 = 700; 75 × 7 / 30 = 17.50.
      {"ending in the period", "2031-01-01", "2031-06-07", {VU("A101 物业费 17.50"), VU("A101 租金 700.00")}},
      {"outside the period", "2031-07-01", "2031-12-31", {}},
  };
  // Each case gets a contract with a fresh rid, and the charges and contracts of the case before
  // are deleted, so Charges() shows the result of one contract alone.
  int rid = 0;
  for (const auto& c : cases) {
    Conn().ExecuteNative(VU("DELETE FROM vod_charge"));
    Conn().ExecuteNative(VU("DELETE FROM vod_contract"));
    Contract(++rid, VU("A101"), c.begin, c.end, 3000, 2.5);
    // The rent of 1 and the house A103 contradict the stored contract on purpose. Had they been
    // used, the first case would show A103 and a rent of 1.00 instead of A101 and 3000.00.
    const TVelCallResult r = Charge("ChargeByContract", {{VU("rid"), rid}, {VU("mMonthRent"), 1}, {VU("sHouseCode"), VU("A103")}});
    // The case outside the period must succeed as well: a contract without a billable day is no
    // error, it just stores nothing.
    ASSERT_EQ(r.result, 1) << c.name << ": " << r.rststr.toStdString();
    EXPECT_EQ(Charges(), c.expected) << c.name << " (a sent rent or house is ignored)";
    // The answer holds as many rows as were stored. For the case without charges, no recordset at
    // all and an empty one both count as 0.
    EXPECT_EQ(int(c.expected.size()), VarToRecordset(r.rstrs) ? VarToRecordset(r.rstrs)->RecordCount() : 0) << c.name;
  }
  // Halves round to even: 1001 × 15 / 30 = 500.50 stays, 0.125 → 0.12.
  Conn().ExecuteNative(VU("DELETE FROM vod_charge"));
  // A rent of 0.25 for 15 of 30 days is exactly 0.125, which a double holds without error, so this
  // is a true tie; rounding half up would give 0.13. The rate of 0 still stores a management fee
  // row of 0.00.
  Contract(++rid, VU("A101"), "2031-06-16", "2031-12-31", 0.25, 0);
  ASSERT_EQ(Charge("ChargeByContract", {{VU("rid"), rid}}).result, 1);
  EXPECT_EQ(Charges(), (QStringList{VU("A101 物业费 0.00"), VU("A101 租金 0.12")}));
}

TEST_P(VodChargeTest, ASecondRunReplacesUnpaidChargesAndAPaidOneRefuses) {
  Contract(1, VU("A101"), "2031-01-01", "2031-12-31", 3000, 2.5);
  ASSERT_EQ(Charge("ChargeByContract", {{VU("rid"), 1}}).result, 1);
  Conn().Execute(VU("UPDATE vod_contract SET mMonthRent = 3300 WHERE rid = 1"));
  // The second run works from the raised rent and replaces both rows. Had it added to them, four
  // charges would be listed instead of two.
  ASSERT_EQ(Charge("ChargeByContract", {{VU("rid"), 1}}).result, 1);
  EXPECT_EQ(Charges(), (QStringList{VU("A101 物业费 75.00"), VU("A101 租金 3300.00")}));
  EXPECT_EQ(Conn().QueryValue(VU("SELECT dPayEndDate FROM vod_charge WHERE sFeeKind = ?"), {VU("租金")}).toString(), VU("2031-07-10"));
  // Only the rent is marked as paid, yet the whole contract is refused: the unpaid management fee
  // is not recalculated by itself either.
  Conn().Execute(VU("UPDATE vod_charge SET sStatus = ? WHERE sFeeKind = ?"), {VU("已收"), VU("租金")});
  const TVelCallResult r = Charge("ChargeByContract", {{VU("rid"), 1}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, VU("合同“ZL-1”本期的费用已经收款，不能重新计算。"));
  EXPECT_EQ(Charges().size(), 2);
}

TEST_P(VodChargeTest, MetersAreChargedAndASharedOneSplitByFloorSpace) {
  // (130.5 − 100) × 0.8 = 24.40, charged to the meter's own house without any split.
  Meter(1, VU("A101"), VU("A座"), false, 100, 130.5, 0.8);
  ASSERT_EQ(Charge("ChargeByMetering", {{VU("rid"), 1}}).result, 1);
  EXPECT_EQ(Charges(), QStringList{VU("A101 电费 24.40")});
  // 100 units × 1.00 over 30, 30 and 40 m² (the disabled A104 takes no part).
  Meter(2, QString(), VU("A座"), true, 0, 100, 1.0);
  TVelCallResult r = Charge("ChargeByMetering", {{VU("rid"), 2}, {VU("sByShare"), VU("否")}});
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(Charges().size(), 1) << "without 计算分摊费用 a shared meter gives nothing";
  r = Charge("ChargeByMetering", {{VU("rid"), 2}, {VU("sByShare"), VU("是")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // A101 now has two 电费 rows, 24.40 from its own meter and 30.00 from the shared one; the rid
  // keeps them in the order they were stored.
  EXPECT_EQ(Charges(), (QStringList{VU("A101 电费 24.40"), VU("A101 电费 30.00"), VU("A102 电费 30.00"), VU("A103 电费 40.00")}));
  // Thirds that do not divide: the last house takes the remainder.
  House(5, VU("B座"), VU("B101"), 10);
  // Three equal houses share 100.00: 33.33 + 33.33 leaves 33.34 for B103, so the parts add up to
  // the full amount again. Rounding each third alone would lose 0.01.
  House(6, VU("B座"), VU("B102"), 10);
  House(7, VU("B座"), VU("B103"), 10);
  Meter(3, QString(), VU("B座"), true, 0, 100, 1.0);
  ASSERT_EQ(Charge("ChargeByMetering", {{VU("rid"), 3}, {VU("sByShare"), VU("是")}}).result, 1);
  EXPECT_DOUBLE_EQ(Conn().QueryValue(VU("SELECT SUM(mAmt) FROM vod_charge WHERE iSourceId = 3 AND sSourceKind = ?"), {VU("抄表")}).toDouble(), 100.0);
  EXPECT_DOUBLE_EQ(Conn().QueryValue(VU("SELECT mAmt FROM vod_charge WHERE sHouseCode = 'B103'")).toDouble(), 33.34);
  // A reading below the last one is refused and stores nothing.
  Meter(4, VU("A102"), VU("A座"), false, 50, 40, 1.0);
  r = Charge("ChargeByMetering", {{VU("rid"), 4}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, VU("表“M4”的本次读数小于上次读数。"));
}

TEST_P(VodChargeTest, CalcChargeAndTheQueriesOfTheRowsToBill) {
  Contract(1, VU("A101"), "2031-01-01", "2031-12-31", 3000, 2.5);
  Contract(2, VU("A104"), "2031-01-01", "2031-12-31", 3000, 2.5);  // a disabled house
  Contract(3, VU("A102"), "2031-07-01", "2031-12-31", 3000, 2.5);  // after the period
  Meter(1, VU("A101"), VU("A座"), false, 100, 110, 1.0);
  // One call for a house bills its contract and its meter together. Contracts 2 and 3 belong to
  // other houses and leave no rows. The expected order 物业费, 电费, 租金 is the code point order of the
  // first characters.
  TVelCallResult r = Charge("CalcCharge", {{VU("sHouseCode"), VU("A101")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Charges(), (QStringList{VU("A101 物业费 75.00"), VU("A101 电费 10.00"), VU("A101 租金 3000.00")}));
  // The operation name selects the query to run, while the object and method stay the same.
  // Assigning through [] means the names set here win over anything in the map.
  const auto query = [&](const char* name, std::map<QString, QVariant> s) {
    s[VU("会话信息.操作名称")] = VU(name);
    s[VU("会话信息.操作表名")] = VU("vod_charge");
    return Invoke(VU("sys_data"), VU("query"), Global(), QVariant(), Params(s));
  };
  r = query("租赁协议查询", {{VU("dBegDate"), VU("2031-06-01")}, {VU("dEndDate"), VU("2031-06-30")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // ZL-2 falls out because its house is disabled, ZL-3 because it starts on 2031-07-01, one day
  // after the range ends.
  EXPECT_EQ(AnswerColumn(r.rstrs, VU("sContractNo")), QStringList{VU("ZL-1")});
  r = query("抄表记录查询", {{VU("dFeeBegDate"), VU("2031-06-01")}, {VU("dFeeEndDate"), VU("2031-06-30")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, VU("sMeterNo")), QStringList{VU("M1")});
  // The dates are bound values: text after the date changes nothing, a
  // date that does not exist is refused.
  r = query("租赁协议查询", {{VU("dBegDate"), VU("2031-06-01' OR '1'='1")}, {VU("dEndDate"), VU("2031-06-30")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Had the OR reached the SQL as text, it could have let ZL-2 and ZL-3 in. The answer is the same
  // single contract as for the plain date.
  EXPECT_EQ(AnswerColumn(r.rstrs, VU("sContractNo")), QStringList{VU("ZL-1")});
  r = query("租赁协议查询", {{VU("dBegDate"), VU("2031-13-01")}, {VU("dEndDate"), VU("2031-06-30")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, VU("计费期间的日期“2031-13-01”不正确。"));
}

// A TEST_P body runs only for the parameters its suite is instantiated with, so without this line
// the tests above would not run.
VEL_INSTANTIATE_DORVANE_TEST(VodChargeTest);

}  // namespace VodCharges
