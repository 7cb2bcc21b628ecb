// The stock ledger on both engines: every movement written through the
// data object moves the on-hand balance of its store, item and lot; an
// issue beyond the stock, a movement in a closed period and a refused call
// leave both tables as they were.
#include "DataFixture.h"

#include "dorvane/schema/VelSuiteBuilder.h"

namespace StockLedgerTests {

namespace {

const QString kLedger = QStringLiteral("stk_trx_detail");
const QString kFunction = QStringLiteral("库存明细测试");
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

class StockLedgerTest : public DorvaneTest {
protected:
  void SetUp() override {
    DorvaneTest::SetUp();
    if (IsSkipped()) return;
    auto row = [&](const char* table, const QVariantMap& values) {
      VelSuiteBuilder::InsertRow(Conn(), QString::fromLatin1(table), values);
    };
    row("sys_data", {{"sDataName", kLedger}, {"sKind", U("实体")}, {"sCaption", U("库存明细")}, {"sTableName", kLedger}});
    int order = 0;
    for (const char* f : {"sVocno", "dTrxDate", "sStore", "sItemCode", "sRotno", "nRecQty", "nIssQty", "mRecCost"})
      row("sys_element", {{"sDataName", kLedger}, {"sTableName", kLedger}, {"sFieldName", QString::fromLatin1(f)},
                          {"sFullName", kLedger + QLatin1Char('_') + QString::fromLatin1(f)}, {"sCaption", QString::fromLatin1(f)},
                          {"sDataType", U("字符串")}, {"orderno", ++order}});
    row("sys_function", {{"sSystem", U("库存管理")}, {"sFunction", kFunction}, {"sCaption", kFunction}, {"sDataName", kLedger},
                         {"sEnabled", U("是")}, {"iLevel", 1}, {"sGrant", U("新增\r\n修改\r\n删除\r\n审核")}});
    LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  }

  QVariant LedgerGlobal() const {
    return Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                   {QStringLiteral("用户信息.会话令牌"), FToken},
                   {QStringLiteral("功能信息.功能名称"), kFunction},
                   {QStringLiteral("功能信息.数据名称"), kLedger},
                   {QStringLiteral("数据信息.数据名称"), kLedger},
                   {QStringLiteral("数据信息.表名"), kLedger}});
  }
  static QVariant LedgerSession(const QString& method, const std::map<QString, QVariant>& values) {
    std::map<QString, QVariant> session = values;
    session[QStringLiteral("会话信息.操作表名")] = kLedger;
    if (method == QLatin1String("insert")) session[QStringLiteral("会话信息.操作名称")] = U("增加");
    if (method == QLatin1String("delete")) session[QStringLiteral("会话信息.操作名称")] = U("删除");
    return Params(session);
  }
  TVelCallResult Write(const QString& method, const std::map<QString, QVariant>& values) {
    return Invoke(QStringLiteral("sys_data"), method, LedgerGlobal(), {}, LedgerSession(method, values));
  }
  // The values of a receipt (qty > 0) or an issue (qty < 0) of item P1 at 门市部.
  static std::map<QString, QVariant> Movement(const QString& lot, double qty, const QString& date) {
    return {{QStringLiteral("sVocno"), QStringLiteral("V1")},
            {QStringLiteral("dTrxDate"), date},
            {QStringLiteral("sStore"), U("门市部")},
            {QStringLiteral("sItemCode"), QStringLiteral("P1")},
            {QStringLiteral("sRotno"), lot},
            {QStringLiteral("nRecQty"), qty > 0 ? qty : 0.0},
            {QStringLiteral("nIssQty"), qty < 0 ? -qty : 0.0}};
  }
  // Writes a movement; the rid written, or 0 after a failure (its message
  // in FMessage).
  qint64 Move(const QString& lot, double qty, const QString& date = QStringLiteral("2026-03-02")) {
    const TVelCallResult r = Write(QStringLiteral("insert"), Movement(lot, qty, date));
    FMessage = r.rststr;
    if (r.result != 1) return 0;
    return Conn().QueryValue(QStringLiteral("SELECT MAX(rid) FROM stk_trx_detail")).toLongLong();
  }
  double Balance(const QString& lot) {
    return Conn()
        .QueryValue(QStringLiteral("SELECT nQty FROM stk_balance WHERE sStore = ? AND sItemCode = ? AND sRotno = ?"),
                    {U("门市部"), QStringLiteral("P1"), lot})
        .toDouble();
  }
  int Movements() { return Count(QStringLiteral("SELECT COUNT(*) FROM stk_trx_detail")); }
  void SetStockParam(const char* name, const QString& value) {
    Conn().Execute(QStringLiteral("DELETE FROM sys_param WHERE sSystem = ? AND sName = ?"), {U("库存管理"), U(name)});
    VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_param"),
                               {{"sSystem", U("库存管理")}, {"sName", U(name)}, {"sValue", value}, {"sType", U("字符串")}});
  }

  QString FMessage;
};

TEST_P(StockLedgerTest, EveryMovementMovesItsBalance) {
  const qint64 receipt = Move(QStringLiteral("L1"), 300, QStringLiteral("2026-03-05"));
  ASSERT_NE(receipt, 0) << FMessage.toStdString();
  EXPECT_EQ(Balance(QStringLiteral("L1")), 300);
  // An earlier-dated receipt of the same lot dates it.
  const qint64 earlier = Move(QStringLiteral("L1"), 10, QStringLiteral("2026-03-01"));
  ASSERT_NE(earlier, 0) << FMessage.toStdString();
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT iFirstRid FROM stk_balance WHERE sRotno = 'L1'")).toLongLong(), earlier);
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT dFirstDate FROM stk_balance WHERE sRotno = 'L1'")).toString(),
            QStringLiteral("2026-03-01"));

  const qint64 issue = Move(QStringLiteral("L1"), -100);
  ASSERT_NE(issue, 0) << FMessage.toStdString();
  EXPECT_EQ(Balance(QStringLiteral("L1")), 210);

  struct Step {
    const char* What;
    const char* Method;
    std::map<QString, QVariant> Values;
    double Expected;    // L1 after the step
    QString Refusal;    // empty: accepted
  } const steps[] = {
      {"an issue changed by the difference", "update", {{QStringLiteral("rid"), issue}, {QStringLiteral("nIssQty"), 150}}, 160, {}},
      {"an issue changed beyond the stock", "update", {{QStringLiteral("rid"), issue}, {QStringLiteral("nIssQty"), 400}}, 160,
       U("商品“P1”在“门市部”的库存不足（现有 160，需要 250）。")},
      {"a receipt changed below what was issued", "update", {{QStringLiteral("rid"), receipt}, {QStringLiteral("nRecQty"), 100}}, 160,
       U("商品“P1”在“门市部”的库存不足（现有 160，需要 200）。")},
      {"a receipt moved to another lot", "update", {{QStringLiteral("rid"), earlier}, {QStringLiteral("sRotno"), QStringLiteral("L2")}}, 150, {}},
      {"an issue deleted", "delete", {{QStringLiteral("rid"), issue}}, 300, {}},
  };
  for (const Step& s : steps) {
    const int rows = Movements();
    const TVelCallResult r = Write(QString::fromLatin1(s.Method), s.Values);
    if (s.Refusal.isEmpty()) EXPECT_EQ(r.result, 1) << s.What << ": " << r.rststr.toStdString();
    else EXPECT_EQ(r.rststr, s.Refusal) << s.What;
    EXPECT_EQ(Movements(), rows - (s.Refusal.isEmpty() && QLatin1String(s.Method) == QLatin1String("delete") ? 1 : 0)) << s.What;
    EXPECT_EQ(Balance(QStringLiteral("L1")), s.Expected) << s.What;
  }
  EXPECT_EQ(Balance(QStringLiteral("L2")), 10);

  // An issue beyond the stock writes nothing; a lot never received has none.
  const int rows = Movements();
  EXPECT_EQ(Move(QStringLiteral("L1"), -300.5), 0);
  EXPECT_EQ(FMessage, U("商品“P1”在“门市部”的库存不足（现有 300，需要 300.5）。"));
  EXPECT_EQ(Move(QStringLiteral("L9"), -1), 0);
  EXPECT_EQ(FMessage, U("商品“P1”在“门市部”的库存不足（现有 0，需要 1）。"));
  EXPECT_EQ(Movements(), rows);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM stk_balance WHERE sRotno = 'L9'")), 0);
  // The whole stock can be taken.
  EXPECT_NE(Move(QStringLiteral("L1"), -300), 0) << FMessage.toStdString();
  EXPECT_EQ(Balance(QStringLiteral("L1")), 0);
}

TEST_P(StockLedgerTest, QuantitiesAreKeptToFourPlacesHalvesToEven) {
  const qint64 rid = Move(QStringLiteral("L1"), 1.00005);
  ASSERT_NE(rid, 0) << FMessage.toStdString();
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT nRecQty FROM stk_trx_detail WHERE rid = ?"), {rid}).toDouble(), 1.0);
  ASSERT_NE(Move(QStringLiteral("L1"), 0.1), 0);
  ASSERT_NE(Move(QStringLiteral("L1"), 0.2), 0);
  EXPECT_EQ(Balance(QStringLiteral("L1")), 1.3);
  // 1.3 on hand: all of it can be issued though 0.1 + 0.2 is no exact double.
  EXPECT_NE(Move(QStringLiteral("L1"), -1.3), 0) << FMessage.toStdString();
  EXPECT_EQ(Balance(QStringLiteral("L1")), 0);
}

TEST_P(StockLedgerTest, BelowZeroOnlyWhenAllowedAndNothingInAClosedPeriod) {
  EXPECT_EQ(Move(QStringLiteral("L1"), -2), 0);
  SetStockParam("允许负库存", U("是"));
  EXPECT_NE(Move(QStringLiteral("L1"), -2), 0) << FMessage.toStdString();
  EXPECT_EQ(Balance(QStringLiteral("L1")), -2);
  SetStockParam("允许负库存", U("否"));
  EXPECT_EQ(Move(QStringLiteral("L1"), -1), 0);
  EXPECT_EQ(Balance(QStringLiteral("L1")), -2);

  const qint64 march = Move(QStringLiteral("L1"), 5, QStringLiteral("2026-03-31"));
  ASSERT_NE(march, 0);
  SetStockParam("关帐日期", QStringLiteral("2026-03-31"));
  const int rows = Movements();
  EXPECT_EQ(Move(QStringLiteral("L1"), 5, QStringLiteral("2026-03-31")), 0);
  EXPECT_EQ(FMessage, U("库存已关帐至 2026-03-31，不能写入 2026-03-31 的库存记录。"));
  const TVelCallResult r = Write(QStringLiteral("delete"), {{QStringLiteral("rid"), march}});
  EXPECT_EQ(r.rststr, U("库存已关帐至 2026-03-31，不能写入 2026-03-31 的库存记录。"));
  EXPECT_EQ(Movements(), rows);
  EXPECT_EQ(Balance(QStringLiteral("L1")), 3);
  EXPECT_NE(Move(QStringLiteral("L1"), 5, QStringLiteral("2026-04-01")), 0) << FMessage.toStdString();
  EXPECT_EQ(Balance(QStringLiteral("L1")), 8);
}

TEST_P(StockLedgerTest, CallersAtOnceNeverTakeMoreThanIsOnHand) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  ASSERT_NE(Move(QStringLiteral("L1"), 5), 0) << FMessage.toStdString();
  const QVariant global = LedgerGlobal();
  const QVariant session = LedgerSession(QStringLiteral("insert"), Movement(QStringLiteral("L1"), -1, QStringLiteral("2026-03-02")));
  QStringList errors;
  VelParallelCalls(
      8, 1, [&](int, int) { return Server().Invoke(QStringLiteral("sys_data"), QStringLiteral("insert"), global, {}, session); },
      [](const TVelCallResult& r) { return QString::number(r.result); }, errors);
  EXPECT_EQ(errors.size(), 3);
  for (const QString& e : errors) EXPECT_EQ(e, U("商品“P1”在“门市部”的库存不足（现有 0，需要 1）。"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM stk_trx_detail WHERE nIssQty = 1")), 5);
  EXPECT_EQ(Balance(QStringLiteral("L1")), 0);
}

VEL_INSTANTIATE_DORVANE_TEST(StockLedgerTest);

}  // namespace StockLedgerTests
