// The stock ledger on both engines: every movement written through the
// data object moves the on-hand balance of its store, item and lot; an
// issue beyond the stock, a movement in a closed period and a refused call
// leave both tables as they were.
#include "DataFixture.h"

#include "core/VelDecimal.h"
#include "dorvane/objects/VelModuleOperations.h"
#include "dorvane/schema/VelSuiteBuilder.h"

namespace StockLedgerTests {

namespace {

// Moves stock through server calls and compares the ledger table stk_trx_detail and the balance
// table stk_balance with worked figures read by direct SQL. The base fixture registers the ledger
// as a data object with its elements and a function, logs on, and writes single receipts and
// issues. One derived fixture issues from the oldest lots and checks the cost of each part; the
// other puts rows straight into the ledger and runs the period costing over them. Tests with
// callers at once run in-process only and check totals, since the order of the callers is open.
const QString kLedger = QStringLiteral("stk_trx_detail");
// The same name ties the function record, the call parameters, the grants and the logic steps
// together, so the rows and the calls have to use it alike.
const QString kFunction = QStringLiteral("库存明细测试");
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

class StockLedgerTest : public DorvaneTest {
protected:
  // The base SetUp comes first because the rows below need its connection. Admin logs on once the
  // ledger's metadata is in.
  void SetUp() override {
    DorvaneTest::SetUp();
    // A skip inside the base SetUp leaves only that function, so without this check the rows would
    // still be inserted after a skip.
    if (IsSkipped()) return;
    auto row = [&](const char* table, const QVariantMap& values) {
      VelSuiteBuilder::InsertRow(Conn(), QString::fromLatin1(table), values);
    };
    row("sys_data", {{"sDataName", kLedger}, {"sKind", U("实体")}, {"sCaption", U("库存明细")}, {"sTableName", kLedger}});
    // Numbers the elements 1 to 8 in the order listed. Their full names take the form
    // stk_trx_detail_sVocno, the same form under which the tests read the columns of an answer.
    int order = 0;
    for (const char* f : {"sVocno", "dTrxDate", "sStore", "sItemCode", "sRotno", "nRecQty", "nIssQty", "mRecCost"})
      row("sys_element", {{"sDataName", kLedger}, {"sTableName", kLedger}, {"sFieldName", QString::fromLatin1(f)},
                          {"sFullName", kLedger + QLatin1Char('_') + QString::fromLatin1(f)}, {"sCaption", QString::fromLatin1(f)},
                          {"sDataType", U("字符串")}, {"orderno", ++order}});
    // Grants stand one to a line. The list has 新增 but not 增加, the operation name that insert calls
    // send; the test of a user without the grant replaces the list for that reason.
    row("sys_function", {{"sSystem", U("库存管理")}, {"sFunction", kFunction}, {"sCaption", kFunction}, {"sDataName", kLedger},
                         {"sEnabled", U("是")}, {"iLevel", 1}, {"sGrant", U("新增\r\n修改\r\n删除\r\n审核")}});
    LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  }

  // Built anew for a call, so it carries the token of whoever logged on last: a LogOn in the
  // middle of a test switches the user for the calls after it.
  QVariant LedgerGlobal() const {
    return Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                   {QStringLiteral("用户信息.会话令牌"), FToken},
                   {QStringLiteral("功能信息.功能名称"), kFunction},
                   {QStringLiteral("功能信息.数据名称"), kLedger},
                   {QStringLiteral("数据信息.数据名称"), kLedger},
                   {QStringLiteral("数据信息.表名"), kLedger}});
  }
  // Adds the table name and, for insert and delete, the operation name over whatever values holds.
  // An update gets no operation name here. A test that needs another operation, such as 入库, has to
  // build its session itself.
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
    // The sign picks the column and the quantity itself is stored without it: -100 gives nRecQty 0
    // and nIssQty 100, and 300 gives 300 and 0.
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
    // The message is kept after a success too, so FMessage speaks of the latest Move. The largest
    // rid is the row just written only while nobody else writes, so this helper does not suit
    // callers at once.
    const TVelCallResult r = Write(QStringLiteral("insert"), Movement(lot, qty, date));
    FMessage = r.rststr;
    if (r.result != 1) return 0;
    return Conn().QueryValue(QStringLiteral("SELECT MAX(rid) FROM stk_trx_detail")).toLongLong();
  }
  // QVariant turns a null or unreadable value into 0, so a result of 0 does not prove that a
  // balance row exists; where that matters the rows are counted.
  double Balance(const QString& lot) {
    return Conn()
        .QueryValue(QStringLiteral("SELECT nQty FROM stk_balance WHERE sStore = ? AND sItemCode = ? AND sRotno = ?"),
                    {U("门市部"), QStringLiteral("P1"), lot})
        .toDouble();
  }
  // Eight callers at once, each making the same call; the failures' messages.
  QStringList AtOnce(const QString& object, const QString& method, const QVariant& session) {
    // The parameters are built before the callers start, so all eight send the same token and only
    // read shared data. The calls go directly to Server(), which is why the tests that use this
    // skip the TCP run.
    const QVariant global = LedgerGlobal();
    QStringList errors;
    VelParallelCalls(
        8, 1, [&](int, int) { return Server().Invoke(object, method, global, {}, session); },
        [](const TVelCallResult& r) { return QString::number(r.result); }, errors);
    return errors;
  }
  int Movements() { return Count(QStringLiteral("SELECT COUNT(*) FROM stk_trx_detail")); }
  // Deletes before inserting, so the parameter can be set several times in one test and a single
  // row with the last value remains.
  void SetStockParam(const char* name, const QString& value) {
    Conn().Execute(QStringLiteral("DELETE FROM sys_param WHERE sSystem = ? AND sName = ?"), {U("库存管理"), U(name)});
    VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_param"),
                               {{"sSystem", U("库存管理")}, {"sName", U(name)}, {"sValue", value}, {"sType", U("字符串")}});
  }

  // Set by Move alone; the other helpers hand back their message in the call result.
  QString FMessage;
};

// Follows one lot through receipts, changes, refusals and a deletion, where each step starts from
// the balance that the one before it left.
TEST_P(StockLedgerTest, EveryMovementMovesItsBalance) {
  const qint64 receipt = Move(QStringLiteral("L1"), 300, QStringLiteral("2026-03-05"));
  ASSERT_NE(receipt, 0) << FMessage.toStdString();
  EXPECT_EQ(Balance(QStringLiteral("L1")), 300);
  // An earlier-dated receipt of the same lot dates it.
  const qint64 earlier = Move(QStringLiteral("L1"), 10, QStringLiteral("2026-03-01"));
  ASSERT_NE(earlier, 0) << FMessage.toStdString();
  // The receipt written second has the larger rid but the earlier date, so this shows that the
  // movement date decides which receipt dates the lot, not the order of arrival.
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT iFirstRid FROM stk_balance WHERE sRotno = 'L1'")).toLongLong(), earlier);
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT dFirstDate FROM stk_balance WHERE sRotno = 'L1'")).toString(),
            QStringLiteral("2026-03-01"));

  // Move's default date is 2026-03-02, when by date only the receipt of 10 had come in. The issue
  // of 100 is still accepted, as stock is checked against the present balance: 300 + 10 - 100 =
  // 210.
  const qint64 issue = Move(QStringLiteral("L1"), -100);
  ASSERT_NE(issue, 0) << FMessage.toStdString();
  EXPECT_EQ(Balance(QStringLiteral("L1")), 210);

  // The steps build on one another. From 210, raising the issue from 100 to 150 takes 50 more and
  // leaves 160. Raising it to 400 would need 250 more, and cutting the receipt from 300 to 100
  // would take back 200, so both are refused. Moving the receipt of 10 to L2 leaves 150, and
  // deleting the issue of 150 gives 300. A new step in between changes the figures of all later
  // ones.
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
    // Only an accepted delete lowers the row count. A receipt moved to another lot keeps its row
    // and is not replaced by a pair of correcting rows.
    EXPECT_EQ(Movements(), rows - (s.Refusal.isEmpty() && QLatin1String(s.Method) == QLatin1String("delete") ? 1 : 0)) << s.What;
    EXPECT_EQ(Balance(QStringLiteral("L1")), s.Expected) << s.What;
  }
  EXPECT_EQ(Balance(QStringLiteral("L2")), 10);

  // An issue beyond the stock writes nothing; a lot never received has none.
  const int rows = Movements();
  // Half a unit beyond the 300 on hand is enough for a refusal, and the message shows the
  // fraction.
  EXPECT_EQ(Move(QStringLiteral("L1"), -300.5), 0);
  EXPECT_EQ(FMessage, U("商品“P1”在“门市部”的库存不足（现有 300，需要 300.5）。"));
  EXPECT_EQ(Move(QStringLiteral("L9"), -1), 0);
  EXPECT_EQ(FMessage, U("商品“P1”在“门市部”的库存不足（现有 0，需要 1）。"));
  EXPECT_EQ(Movements(), rows);
  // The refused issue must not leave an empty balance row behind for a lot that never came in.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM stk_balance WHERE sRotno = 'L9'")), 0);
  // The whole stock can be taken.
  EXPECT_NE(Move(QStringLiteral("L1"), -300), 0) << FMessage.toStdString();
  // An issue of exactly what is on hand is accepted and ends at 0, so the stock check refuses only
  // what goes below zero.
  EXPECT_EQ(Balance(QStringLiteral("L1")), 0);
}

TEST_P(StockLedgerTest, QuantitiesAreKeptToFourPlacesHalvesToEven) {
  // 1.00005 lies half way between 1.0000 and 1.0001. The even last digit wins, so 1 is stored;
  // rounding halves up would store 1.0001.
  const qint64 rid = Move(QStringLiteral("L1"), 1.00005);
  ASSERT_NE(rid, 0) << FMessage.toStdString();
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT nRecQty FROM stk_trx_detail WHERE rid = ?"), {rid}).toDouble(), 1.0);
  ASSERT_NE(Move(QStringLiteral("L1"), 0.1), 0);
  ASSERT_NE(Move(QStringLiteral("L1"), 0.2), 0);
  // Compares doubles without a tolerance, so a sum that drifted in its last digits would fail
  // here.
  EXPECT_EQ(Balance(QStringLiteral("L1")), 1.3);
  // 1.3 on hand: all of it can be issued though 0.1 + 0.2 is no exact double.
  EXPECT_NE(Move(QStringLiteral("L1"), -1.3), 0) << FMessage.toStdString();
  EXPECT_EQ(Balance(QStringLiteral("L1")), 0);
}

TEST_P(StockLedgerTest, BelowZeroOnlyWhenAllowedAndNothingInAClosedPeriod) {
  // Refused before the test sets the parameter, and accepted once it is 是.
  EXPECT_EQ(Move(QStringLiteral("L1"), -2), 0);
  SetStockParam("允许负库存", U("是"));
  EXPECT_NE(Move(QStringLiteral("L1"), -2), 0) << FMessage.toStdString();
  EXPECT_EQ(Balance(QStringLiteral("L1")), -2);
  // Switching the parameter off leaves the balance at -2 as it is and only stops the next issue.
  SetStockParam("允许负库存", U("否"));
  EXPECT_EQ(Move(QStringLiteral("L1"), -1), 0);
  EXPECT_EQ(Balance(QStringLiteral("L1")), -2);

  // This receipt brings the balance from -2 to 3. It has to be written before the period is
  // closed, because the deletion below needs an existing row on the closing day.
  const qint64 march = Move(QStringLiteral("L1"), 5, QStringLiteral("2026-03-31"));
  ASSERT_NE(march, 0);
  // The closing date itself belongs to the closed period: a movement of 31 March is refused and
  // one of 1 April goes through.
  SetStockParam("关帐日期", QStringLiteral("2026-03-31"));
  const int rows = Movements();
  EXPECT_EQ(Move(QStringLiteral("L1"), 5, QStringLiteral("2026-03-31")), 0);
  EXPECT_EQ(FMessage, U("库存已关帐至 2026-03-31，不能写入 2026-03-31 的库存记录。"));
  // The call sends only the rid, so the refusal rests on the date of the stored row.
  const TVelCallResult r = Write(QStringLiteral("delete"), {{QStringLiteral("rid"), march}});
  EXPECT_EQ(r.rststr, U("库存已关帐至 2026-03-31，不能写入 2026-03-31 的库存记录。"));
  EXPECT_EQ(Movements(), rows);
  EXPECT_EQ(Balance(QStringLiteral("L1")), 3);
  EXPECT_NE(Move(QStringLiteral("L1"), 5, QStringLiteral("2026-04-01")), 0) << FMessage.toStdString();
  // Of the movements tried after the closing only the one of April counts: 3 + 5 = 8.
  EXPECT_EQ(Balance(QStringLiteral("L1")), 8);
}

TEST_P(StockLedgerTest, CallersAtOnceNeverTakeMoreThanIsOnHand) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  // Five units for eight callers who take one each: five calls succeed and three fail. Which three
  // is open, so only the totals are checked.
  ASSERT_NE(Move(QStringLiteral("L1"), 5), 0) << FMessage.toStdString();
  const QVariant session = LedgerSession(QStringLiteral("insert"), Movement(QStringLiteral("L1"), -1, QStringLiteral("2026-03-02")));
  const QStringList errors = AtOnce(QStringLiteral("sys_data"), QStringLiteral("insert"), session);
  EXPECT_EQ(errors.size(), 3);
  // All refusals report 0 on hand. A caller that judged by a balance read before the others had
  // finished would name another figure or take too much.
  for (const QString& e : errors) EXPECT_EQ(e, U("商品“P1”在“门市部”的库存不足（现有 0，需要 1）。"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM stk_trx_detail WHERE nIssQty = 1")), 5);
  EXPECT_EQ(Balance(QStringLiteral("L1")), 0);
}

// ---- first-in-first-out issues ----------------------------------------------

class StockFifoTest : public StockLedgerTest {
protected:
  // A receipt of P1 at 门市部 with its cost (0: only a price).
  qint64 Receive(const QString& lot, double qty, const QString& date, double cost, double price = 0) {
    std::map<QString, QVariant> values = Movement(lot, qty, date);
    // The cost is sent even when it is 0, together with the price. The receipt of 50 with cost 0
    // and price 2.125 is later issued at 2.125 a unit, so the price steps in for the missing cost.
    values[QStringLiteral("mRecCost")] = cost;
    values[QStringLiteral("nRecPrice")] = price;
    const TVelCallResult r = Write(QStringLiteral("insert"), values);
    // An EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    return Conn().QueryValue(QStringLiteral("SELECT MAX(rid) FROM stk_trx_detail")).toLongLong();
  }
  TVelCallResult Issue(double qty, const std::map<QString, QVariant>& extra = {}) {
    // The lot stays empty because the call itself chooses the lots. The issue price of 2.5 gives
    // the amounts that a test recomputes in SQL.
    std::map<QString, QVariant> values{{QStringLiteral("sVocno"), QStringLiteral("CK-1")},
                                       {QStringLiteral("dTrxDate"), QStringLiteral("2026-03-20")},
                                       {QStringLiteral("sStore"), U("门市部")},
                                       {QStringLiteral("sItemCode"), QStringLiteral("P1")},
                                       {QStringLiteral("sRotno"), QString()},
                                       {QStringLiteral("nIssQty"), qty},
                                       {QStringLiteral("nIssPrice"), 2.5}};
    // Assignment overwrites, so extra can replace a default as well as add the Source values.
    for (const auto& [name, value] : extra) values[name] = value;
    // The session is that of an insert, so the call carries the operation 增加, which is the grant a
    // user needs for it.
    return Invoke(QStringLiteral("Tcio_mek_stk_special"), QStringLiteral("FIFOIssue"), LedgerGlobal(), {},
                  LedgerSession(QStringLiteral("insert"), values));
  }
  // "lot qty unit cost" of the answer's rows.
  static QStringList Rows(const TVelCallResult& r) {
    // The four columns run in parallel, one entry for each issue row of the answer, and are read
    // by the same index, so the answer must contain all of them. Passing the numbers through
    // TVelDecimal gives them one written form to compare on both engines.
    QStringList rows;
    const QStringList lots = ResultColumn(r.rstrs, QStringLiteral("stk_trx_detail_sRotno"));
    const QStringList qty = ResultColumn(r.rstrs, QStringLiteral("stk_trx_detail_nIssQty"));
    const QStringList unit = ResultColumn(r.rstrs, QStringLiteral("stk_trx_detail_nIssCostPrice"));
    const QStringList cost = ResultColumn(r.rstrs, QStringLiteral("stk_trx_detail_mIssCost"));
    for (int i = 0; i < lots.size(); ++i)
      rows << QStringLiteral("%1 %2 %3 %4").arg(lots[i], TVelDecimal::FromText(qty[i]).ToString(),
                                                 TVelDecimal::FromText(unit[i]).ToString(), TVelDecimal::FromText(cost[i]).ToString());
    return rows;
  }
  int Issued() { return Count(QStringLiteral("SELECT COUNT(*) FROM stk_trx_detail WHERE nIssQty > 0")); }
  QString Status(qint64 rid) {
    return Conn().QueryValue(QStringLiteral("SELECT sStatus FROM stk_trx_detail WHERE rid = ?"), {rid}).toString();
  }
};

TEST_P(StockFifoTest, IssuesTakeTheOldestLotsFirstAtTheirReceiptCost) {
  // L2 arrives first; L1 arrives after it but is dated earlier, so it is
  // the older lot. L3 has only a price.
  Receive(QStringLiteral("L2"), 500, QStringLiteral("2026-03-05"), 575);
  // The unit costs follow from cost over quantity: 315 / 300 = 1.05 for L1 and 575 / 500 = 1.15
  // for L2.
  Receive(QStringLiteral("L1"), 300, QStringLiteral("2026-03-01"), 315);
  Receive(QStringLiteral("L3"), 50, QStringLiteral("2026-03-10"), 0, 2.125);

  // The cases share the three lots and run in order. The first takes 120 of L1 and leaves 180. The
  // second needs 690: the 180 left of L1 cost 189, all 500 of L2 cost 575, and 10 of L3 at 2.125
  // cost 21.25. That leaves 40 in L3 for the last case, at 85.
  struct Case {
    const char* What;
    double Qty;
    QStringList Rows;  // "lot qty unit cost"
  } const cases[] = {
      {"one lot", 120, {QStringLiteral("L1 120 1.05 126")}},
      {"across three lots", 690, {QStringLiteral("L1 180 1.05 189"), QStringLiteral("L2 500 1.15 575"), QStringLiteral("L3 10 2.125 21.25")}},
      {"the last units", 40, {QStringLiteral("L3 40 2.125 85")}},
  };
  for (const Case& k : cases) {
    const TVelCallResult r = Issue(k.Qty);
    ASSERT_EQ(r.result, 1) << k.What << ": " << r.rststr.toStdString();
    EXPECT_EQ(Rows(r), k.Rows) << k.What;
    for (const QString& vocno : ResultColumn(r.rstrs, QStringLiteral("stk_trx_detail_sVocno"))) EXPECT_EQ(vocno, QStringLiteral("CK-1"));
    // An issue already carries a cost from its lots but still counts as 未核 until a costing run has
    // priced it.
    for (const QString& status : ResultColumn(r.rstrs, QStringLiteral("stk_trx_detail_sCalcStatus"))) EXPECT_EQ(status, U("未核"));
  }
  EXPECT_EQ(Issue(1).rststr, U("商品“P1”在“门市部”的库存不足（现有 0，需要 1）。"));
  for (const char* lot : {"L1", "L2", "L3"}) EXPECT_EQ(Balance(QString::fromLatin1(lot)), 0) << lot;
  // The three issues made 1 + 3 + 1 = 5 ledger rows, and each amount is that row's own quantity at
  // 2.5, rounded to the cent.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM stk_trx_detail WHERE nIssQty > 0 AND mIssAmt = ROUND(nIssQty * 2.5, 2)")), 5);
}

// Lots that do not divide evenly: each part is the lot's cost × part / lot
// quantity rounded once to the cent (halves to even), and the issue that
// empties a lot takes what is left, so a lot's issues add up to its cost.
TEST_P(StockFifoTest, PartsOfALotAddUpToItsCost) {
  Receive(QStringLiteral("L1"), 600, QStringLiteral("2026-03-01"), 800);
  Receive(QStringLiteral("L2"), 3, QStringLiteral("2026-03-02"), 10);
  Receive(QStringLiteral("L3"), 8, QStringLiteral("2026-03-03"), 1);
  // Run in order until all lots are empty. L2 costs 10 for 3 units: two parts of 3.33 leave 3.34
  // for the last. L3 costs 1 for 8 units: one unit is 0.125 and becomes 0.12, three are 0.375 and
  // become 0.38, and the last four take 1 - 0.12 - 0.38 = 0.5. The unit column shows the lot's own
  // average, so it does not always multiply out to the cost.
  struct Case {
    double Qty;
    QStringList Rows;  // "lot qty unit cost"
  } const cases[] = {
      {300, {QStringLiteral("L1 300 1.3333 400")}},  // not 300 × 1.3333 = 399.99
      {300, {QStringLiteral("L1 300 1.3333 400")}},
      {1, {QStringLiteral("L2 1 3.3333 3.33")}},
      {1, {QStringLiteral("L2 1 3.3333 3.33")}},
      {2, {QStringLiteral("L2 1 3.3333 3.34"), QStringLiteral("L3 1 0.125 0.12")}},  // the rest of L2; 0.125 to the even cent
      {3, {QStringLiteral("L3 3 0.125 0.38")}},
      {4, {QStringLiteral("L3 4 0.125 0.5")}},
  };
  for (const Case& k : cases) {
    const TVelCallResult r = Issue(k.Qty);
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    EXPECT_EQ(Rows(r), k.Rows) << k.Qty;
  }
  for (const char* lot : {"L1", "L2", "L3"}) EXPECT_EQ(Balance(QString::fromLatin1(lot)), 0) << lot;
  const double total = Conn().QueryValue(QStringLiteral("SELECT SUM(mIssCost) FROM stk_trx_detail WHERE nIssQty > 0")).toDouble();
  // The lots cost 800 + 10 + 1 = 811. The sum arrives as a double, so it is turned into a decimal
  // before the comparison.
  EXPECT_EQ(TVelDecimal::FromDouble(total), TVelDecimal::FromInt(811));
}

TEST_P(StockFifoTest, TooLittleStockOrNoGrantWritesNothing) {
  Receive(QStringLiteral("L1"), 30, QStringLiteral("2026-03-01"), 31.5);
  Receive(QStringLiteral("L2"), 50, QStringLiteral("2026-03-02"), 57.5);
  // The two lots hold 80 together, and the message names that total rather than the stock of one
  // lot. L1 still has its 30 afterwards, so no lot is taken in part before the refusal.
  TVelCallResult r = Issue(200);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("商品“P1”在“门市部”的库存不足（现有 80，需要 200）。"));
  r = Issue(0);
  EXPECT_EQ(r.rststr, U("出库数量必须大于零。"));
  EXPECT_EQ(Issued(), 0);
  EXPECT_EQ(Balance(QStringLiteral("L1")), 30);

  // The demo user holds the function but not its grant 增加.
  Conn().Execute(QStringLiteral("UPDATE sys_user SET iLevel = 1 WHERE sUserCode = 'demo'"));
  // The deployed entry gives the function a path, 库存管理\库存明细测试. The grant row below names that path
  // and not the bare function, so the two texts must agree.
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_deploy"),
                             {{"sSystem", U("库存管理")}, {"sName", U("库存管理\\库存明细测试")}, {"sFunction", kFunction},
                              {"sVisible", U("是")}, {"iLevel", 1}});
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_grant"),
                             {{"sUserName", U("演示用户")}, {"sFunction", U("库存管理\\库存明细测试")}, {"sGrant", U("修改")},
                              {"iLevel", 1}, {"sHasGrant", U("是")}});
  // Puts 增加 on the function's list, so the call asks for a grant that the function has and the
  // demo user was not given.
  Conn().Execute(QStringLiteral("UPDATE sys_function SET sGrant = ? WHERE sFunction = ?"), {U("增加\r\n修改"), kFunction});
  // From here on the calls carry the demo user's token. Stock of 30 and 50 would cover an issue of
  // 10, so a lack of stock cannot be the cause of the refusal.
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  r = Issue(10);
  EXPECT_EQ(r.result, 0);
  EXPECT_FALSE(r.rststr.isEmpty());
  EXPECT_EQ(Issued(), 0);
  EXPECT_EQ(Balance(QStringLiteral("L1")), 30);
}

// 入库, the operation a push item names for its target on the ledger: one
// receipt under the numbering rule's next number when none is sent, its
// cost quantity × price to the cent, the balance moved; no quantity or no
// store is refused and writes nothing.
TEST_P(StockFifoTest, TheReceiveOperationNumbersAndCostsOneReceipt) {
  // The rule for sVocno has three places for the number, so the first one drawn is RK-001.
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_sequenceno"),
                             {{"sName", U("入库单号")}, {"sTableName", kLedger}, {"sFieldName", QStringLiteral("sVocno")},
                              {"sFormat", QStringLiteral("RK-###")}, {"iLength", 3}});
  // Builds its session by hand because LedgerSession would set 增加 as the operation of an insert,
  // and this one has to be 入库. Values in extra replace the defaults.
  const auto receive = [&](const std::map<QString, QVariant>& extra) {
    std::map<QString, QVariant> values{{QStringLiteral("dTrxDate"), QStringLiteral("2026-03-03")},
                                       {QStringLiteral("sStore"), U("门市部")},
                                       {QStringLiteral("sItemCode"), QStringLiteral("P1")},
                                       {QStringLiteral("sRotno"), QStringLiteral("L7")},
                                       {QStringLiteral("nRecQty"), 3},
                                       {QStringLiteral("nRecPrice"), 1.125}};
    for (const auto& [name, value] : extra) values[name] = value;
    std::map<QString, QVariant> session = values;
    session[QStringLiteral("会话信息.操作表名")] = kLedger;
    session[QStringLiteral("会话信息.操作名称")] = U("入库");
    return Invoke(QStringLiteral("sys_data"), QStringLiteral("insert"), LedgerGlobal(), {}, Params(session));
  };
  TVelCallResult r = receive({});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("stk_trx_detail_sVocno")), QStringList{QStringLiteral("RK-001")});
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("stk_trx_detail_mRecCost")).value(0).toDouble(), 3.38);  // 3.375, half to even
  // A number and a cost that are sent are kept: the voucher number may repeat one already used,
  // and 10 stands instead of the computed 3.38.
  r = receive({{QStringLiteral("sVocno"), QStringLiteral("RK-001")}, {QStringLiteral("mRecCost"), 10}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("stk_trx_detail_sVocno")), QStringList{QStringLiteral("RK-001")});
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("stk_trx_detail_mRecCost")).value(0).toDouble(), 10);
  // Both receipts of 3 went to lot L7, so it holds 6.
  EXPECT_EQ(Balance(QStringLiteral("L7")), 6);
  const int rows = Movements();
  EXPECT_EQ(receive({{QStringLiteral("nRecQty"), 0}}).rststr, U("入库数量必须大于零。"));
  EXPECT_EQ(receive({{QStringLiteral("sStore"), QString()}}).rststr, U("入库记录必须有仓库和商品。"));
  EXPECT_EQ(Movements(), rows);
  EXPECT_EQ(Balance(QStringLiteral("L7")), 6);
}

TEST_P(StockFifoTest, TheSourceRowClosesOnceWithItsIssue) {
  const qint64 source = Receive(QStringLiteral("L1"), 30, QStringLiteral("2026-03-01"), 31.5);
  // A status that can still be closed, and a stamp with a known start, so that the step from 4 to
  // 5 shows the row was changed once.
  Conn().Execute(QStringLiteral("UPDATE stk_trx_detail SET sStatus = ?, hSeqStamp = 4 WHERE rid = ?"), {U("2-确认"), source});
  // Names the row to close along with the issue: its function, its rid and the action. The same
  // values go with all three calls, so only the quantity and the state of the source differ.
  const std::map<QString, QVariant> from{{QStringLiteral("SourceFunction"), kFunction},
                                         {QStringLiteral("SourceRid"), source},
                                         {QStringLiteral("SourceAction"), U("返仓确认")}};
  // A failing issue leaves the source row as it was.
  TVelCallResult r = Issue(31, from);
  // 31 units are asked for and 30 are there. The issue and the closing of its source stand or fall
  // together, so the source must still be 2-确认.
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Status(source), U("2-确认"));

  r = Issue(10, from);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Status(source), U("3-关闭"));
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT hSeqStamp FROM stk_trx_detail WHERE rid = ?"), {source}).toInt(), 5);

  // There are still 20 on hand, so it is the closed source that stops this issue. Without that
  // check one source document could be issued twice.
  r = Issue(10, from);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("来源单据的状态已经是“3-关闭”，不能再次返仓确认。"));
  EXPECT_EQ(Issued(), 1);
  EXPECT_EQ(Balance(QStringLiteral("L1")), 20);
}

TEST_P(StockFifoTest, LogicStepsNeverWriteTheLedger) {
  Receive(QStringLiteral("L1"), 30, QStringLiteral("2026-03-01"), 31.5);
  int order = 0;
  // One statement for the balance and one for the ledger itself, as both tables are closed to
  // logic steps.
  for (const char* sql : {"UPDATE stk_balance SET nQty = 0", "DELETE FROM stk_trx_detail"}) {
    // Removes the step of the previous round, so that the statement under test is the only one
    // that can cause the refusal.
    Conn().Execute(QStringLiteral("DELETE FROM sys_logic WHERE sFunction = ?"), {kFunction});
    VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_logic"),
                               {{"sFunction", kFunction}, {"sAction", U("清零")}, {"sOrder", ++order}, {"sType", U("执行")},
                                {"sEnabled", U("是")}, {"sParameter", QString::fromLatin1(sql)}});
    // The values are a valid receipt of 1. With the ledger still at one row and the balance at 30
    // at the end, a refused step also means that the receipt it came with was not kept.
    std::map<QString, QVariant> values = Movement(QStringLiteral("L1"), 1, QStringLiteral("2026-03-02"));
    std::map<QString, QVariant> session = values;
    session[QStringLiteral("会话信息.操作表名")] = kLedger;
    session[QStringLiteral("会话信息.操作名称")] = U("清零");
    const TVelCallResult r = Invoke(QStringLiteral("sys_data"), QStringLiteral("insert"), LedgerGlobal(), {}, Params(session));
    EXPECT_EQ(r.result, 0) << sql;
    EXPECT_EQ(r.rststr, U("库存明细只能由库存记帐写入。")) << sql;
  }
  EXPECT_EQ(Balance(QStringLiteral("L1")), 30);
  EXPECT_EQ(Movements(), 1);
}

// Names come back in lower case, without brackets, quotes or schema, in the order of the
// statements. Tables that are only read do not count, nor does text inside a string or a comment:
// the subselect on stk_balance leaves sal_order as the one table written.
TEST(StockLedgerWrites, TheTablesAStatementWrites) {
  struct Case {
    const char* Sql;
    QStringList Tables;
  } const cases[] = {
      {"UPDATE stk_balance SET nQty = 0", {QStringLiteral("stk_balance")}},
      {"insert into [Stk_Trx_Detail] (a) values (1)", {QStringLiteral("stk_trx_detail")}},
      {"delete stk_trx_detail where rid = 1; DELETE FROM \"stk_balance\"", {QStringLiteral("stk_trx_detail"), QStringLiteral("stk_balance")}},
      {"INSERT OR REPLACE INTO public.stk_balance VALUES (1)", {QStringLiteral("stk_balance")}},
      {"SELECT 'update stk_balance' FROM stk_trx_detail -- delete from stk_balance", {}},
      {"UPDATE sal_order SET nQty = (SELECT SUM(nQty) FROM stk_balance)", {QStringLiteral("sal_order")}},
  };
  for (const Case& k : cases) EXPECT_EQ(VelModuleOperations::WrittenTables(QString::fromLatin1(k.Sql)), k.Tables) << k.Sql;
}

TEST_P(StockFifoTest, CallersAtOnceShareTheLotsWithoutOverselling) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  Receive(QStringLiteral("L1"), 2, QStringLiteral("2026-03-01"), 2);
  Receive(QStringLiteral("L2"), 3, QStringLiteral("2026-03-02"), 3);
  // Names no lot, so each caller takes the oldest unit left. The lots hold 2 + 3 = 5 units, which
  // leaves three of the eight callers with nothing.
  const QVariant session = LedgerSession(QStringLiteral("insert"), {{QStringLiteral("sStore"), U("门市部")},
                                                                    {QStringLiteral("sItemCode"), QStringLiteral("P1")},
                                                                    {QStringLiteral("dTrxDate"), QStringLiteral("2026-03-20")},
                                                                    {QStringLiteral("nIssQty"), 1}});
  const QStringList errors = AtOnce(QStringLiteral("Tcio_mek_stk_special"), QStringLiteral("FIFOIssue"), session);
  EXPECT_EQ(errors.size(), 3);
  for (const QString& e : errors) EXPECT_EQ(e, U("商品“P1”在“门市部”的库存不足（现有 0，需要 1）。"));
  EXPECT_EQ(Issued(), 5);
  // Both lots must end at exactly 0: two callers served from the same last unit would show as a
  // lot below zero or as more than five issues.
  EXPECT_EQ(Balance(QStringLiteral("L1")), 0);
  EXPECT_EQ(Balance(QStringLiteral("L2")), 0);
}

// Checkouts of an item while it is being priced: every call succeeds (a
// checkout waits for the run's lock instead of slipping between its read
// and its write), and the ledger and the balance agree afterwards.
TEST_P(StockFifoTest, CheckoutsDuringACostingRunKeepLedgerAndBalanceInStep) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  Receive(QStringLiteral("L1"), 100, QStringLiteral("2026-03-01"), 100);
  // One checkout takes 5 units. The receipt of 100 cost 100, so a unit costs 1 and any one
  // checkout costs 5.
  const QVariant issue = LedgerSession(QStringLiteral("insert"), {{QStringLiteral("dTrxDate"), QStringLiteral("2026-03-20")},
                                                                  {QStringLiteral("sStore"), U("门市部")},
                                                                  {QStringLiteral("sItemCode"), QStringLiteral("P1")},
                                                                  {QStringLiteral("sRotno"), QString()},
                                                                  {QStringLiteral("nIssQty"), 5}});
  const QVariant price = Params({{QStringLiteral("begdate"), QStringLiteral("2026-03-01")}, {QStringLiteral("enddate"), QStringLiteral("2026-03-31")},
                                 {QStringLiteral("CalcMeans"), U("先进先出")}, {QStringLiteral("sItemCode"), QStringLiteral("P1")}});
  const QVariant global = LedgerGlobal();
  QStringList errors;
  VelParallelCalls(
      8, 1,
      [&](int i, int) {
        // Odd callers check out and even ones run the costing, four of each. All work on item P1,
        // so they compete for the same rows.
        return i % 2 ? Server().Invoke(QStringLiteral("Tcio_mek_stk_special"), QStringLiteral("FIFOIssue"), global, {}, issue)
                     : Server().Invoke(QStringLiteral("Tcio_inv_special"), QStringLiteral("MekInvCalc"), global, {}, price);
      },
      [](const TVelCallResult& r) { return QString::number(r.result); }, errors);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(Issued(), 4);
  EXPECT_EQ(Balance(QStringLiteral("L1")), 80);
  // The balance and the ledger have to give the same 80, which is 100 less 4 × 5. A change lost
  // between a read and a write would set them apart.
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT SUM(nRecQty) - SUM(nIssQty) FROM stk_trx_detail")).toDouble(), 80);
  // Priced once more after the checkouts, every issue costs its 5 units.
  const TVelCallResult r = Invoke(QStringLiteral("Tcio_inv_special"), QStringLiteral("MekInvCalc"), global, {}, price);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The last run is needed because a checkout that came after the final concurrent run would still
  // be 未核.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM stk_trx_detail WHERE nIssQty > 0 AND sCalcStatus = '已核' AND mIssCost = 5")), 4);
}

TEST_P(StockLedgerTest, FirstReceiptsOfOneLotAtOnceAllCount) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  // No balance row exists for this lot yet, so eight callers may try to create it at the same
  // moment. One row has to come out of it, holding all eight units.
  const QVariant session = LedgerSession(QStringLiteral("insert"), Movement(QStringLiteral("NEW"), 1, QStringLiteral("2026-03-02")));
  const QStringList errors = AtOnce(QStringLiteral("sys_data"), QStringLiteral("insert"), session);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(Balance(QStringLiteral("NEW")), 8);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM stk_balance WHERE sRotno = 'NEW'")), 1);
}

// ---- costing runs ---------------------------------------------------------------

class StockCostingTest : public StockLedgerTest {
protected:
  // Filled by position, so the order of the members matters: {"2026-02-15", 0, 0, 0.5, 0.17} is an
  // issue of 0.5 with a stored cost of 0.17.
  struct TRow {
    const char* Date;
    double RecQty, RecCost, IssQty;
    double IssCost = 0;  // a stored cost ("已核") of an earlier issue
    const char* Lot = "";
  };
  // Movements of P1 written straight into the ledger table (the engine
  // reads only the ledger; the balances do not matter here).
  void Rows(const QVector<TRow>& rows) {
    // FRid keeps counting when a test empties the ledger, so rids do not repeat, and rows of one
    // day keep the order they are listed in. The status follows from the figures: an issue with a
    // cost is 已核, one without is 未核, and a receipt has none.
    for (const TRow& r : rows)
      VelSuiteBuilder::InsertRow(Conn(), kLedger,
                                 {{"rid", ++FRid}, {"sVocno", QStringLiteral("V%1").arg(FRid)}, {"dTrxDate", QString::fromLatin1(r.Date)},
                                  {"sStore", U("门市部")}, {"sItemCode", QStringLiteral("P1")}, {"sRotno", QString::fromLatin1(r.Lot)},
                                  {"nRecQty", r.RecQty}, {"mRecCost", r.RecCost}, {"nIssQty", r.IssQty}, {"mIssCost", r.IssCost},
                                  {"sCalcStatus", r.IssCost != 0 ? U("已核") : (r.IssQty != 0 ? U("未核") : QString())}});
  }
  TVelCallResult Calc(const QString& method, const char* begin = "2026-03-01", const char* end = "2026-03-31",
                      const std::map<QString, QVariant>& extra = {}) {
    // By default the whole of March is priced for P1 with the lots taken together. Entries in
    // extra replace these, which is how a single lot is chosen.
    std::map<QString, QVariant> session{{QStringLiteral("begdate"), QString::fromLatin1(begin)},
                                        {QStringLiteral("enddate"), QString::fromLatin1(end)},
                                        {QStringLiteral("CalcMeans"), method},
                                        {QStringLiteral("sItemCode"), QStringLiteral("P1")},
                                        {QStringLiteral("细到批号"), U("否")},
                                        {QStringLiteral("会话信息.操作表名"), kLedger}};
    for (const auto& [name, value] : extra) session[name] = value;
    return Invoke(QStringLiteral("Tcio_inv_special"), QStringLiteral("MekInvCalc"), LedgerGlobal(), {}, Params(session));
  }
  // "unit cost" of every priced issue row, in date order; "-" for one not priced.
  QStringList Costs() {
    QStringList got;
    // The rid settles the order of issues on the same date. The numbers used to read the columns
    // below follow the order of this select.
    TVelRecordsetPtr rs = Conn().Query(QStringLiteral("SELECT nIssCostPrice, mIssCost, sCalcStatus FROM stk_trx_detail "
                                                      "WHERE nIssQty <> 0 ORDER BY dTrxDate, rid"));
    for (rs->First(); !rs->Eof(); rs->Next())
      got << (rs->AsString(2) == U("已核") ? TVelDecimal::FromDouble(rs->Value(0).toDouble()).ToString() + QLatin1Char(' ') +
                                                 TVelDecimal::FromDouble(rs->Value(1).toDouble()).ToString()
                                           : QStringLiteral("-"));
    return got;
  }
  qint64 FRid = 0;
};

// In the first case 15 units take the whole first layer for 10 and half of the second for 10: cost
// 20, unit 20 / 15 = 1.3333. The last 5 take the other 10. With the newest layer first the same 15
// cost 20 + 5 = 25 and the last 5 cost 5. Layers used up before the period count by quantity: the
// 12 issued in February leave 8 of the second layer, worth 16.
TEST_P(StockCostingTest, EachMethodPricesThePeriodsIssuesToTheCent) {
  // The moving average changes with a receipt: 20 units for 30 give 1.5, so 15 cost 22.5 and 5
  // units worth 7.5 remain. Five more for 10 make 10 units worth 17.5, or 1.75 each. For three
  // units worth 1 the average is worked out from what is left: 0.33 goes first, then 0.67 / 2 =
  // 0.335 becomes 0.34, and the last unit takes 0.33.
  struct Case {
    const char* What;
    const char* Method;
    QVector<TRow> Rows;
    // The weighted average is one price for the period. The opening of 3 - 0.5 units is worth 1 -
    // 0.17 = 0.83; with 0.5 more for 0.2 that makes 3 units worth 1.03, or 0.3433 each. Two units
    // come to 0.69 in all, so the first issue costs 0.34 and the last takes 0.35. The seeded issue
    // reads "0 0.17" because it was stored without a unit price.
    QStringList Expected;  // every issue row, earlier ones included
    QString Note = {};     // the call's message
    // Null prices the lots together. A lot name limits the run to that lot, and issues of other
    // lots then stay unpriced.
    const char* Lot = nullptr;
  } const cases[] = {
      {"FIFO: a part of a layer, then the rest whole", "先进先出",
       {{"2026-03-01", 10, 10, 0}, {"2026-03-02", 10, 20, 0}, {"2026-03-03", 0, 0, 15}, {"2026-03-04", 0, 0, 5}},
       {QStringLiteral("1.3333 20"), QStringLiteral("2 10")}},
      {"LIFO: the newest layer first", "后进先出",
       {{"2026-03-01", 10, 10, 0}, {"2026-03-02", 10, 20, 0}, {"2026-03-03", 0, 0, 15}, {"2026-03-04", 0, 0, 5}},
       {QStringLiteral("1.6667 25"), QStringLiteral("1 5")}},
      {"FIFO: halves to even, the layer's rest exact", "先进先出",
       {{"2026-03-01", 8, 1, 0}, {"2026-03-02", 0, 0, 1}, {"2026-03-03", 0, 0, 3}, {"2026-03-04", 0, 0, 4}},
       {QStringLiteral("0.12 0.12"), QStringLiteral("0.1267 0.38"), QStringLiteral("0.125 0.5")}},
      {"FIFO: layers carried over the period's start", "先进先出",
       {{"2026-02-01", 10, 10, 0}, {"2026-02-05", 10, 20, 0}, {"2026-02-10", 0, 0, 12}, {"2026-03-02", 0, 0, 8}},
       {QStringLiteral("-"), QStringLiteral("2 16")}},
      {"moving average: a new average after a receipt, the last units take the rest", "移动平均",
       {{"2026-03-01", 10, 10, 0}, {"2026-03-02", 10, 20, 0}, {"2026-03-03", 0, 0, 15}, {"2026-03-05", 5, 10, 0}, {"2026-03-06", 0, 0, 10}},
       {QStringLiteral("1.5 22.5"), QStringLiteral("1.75 17.5")}},
      {"moving average: thirds", "移动平均",
       {{"2026-03-01", 3, 1, 0}, {"2026-03-02", 0, 0, 1}, {"2026-03-03", 0, 0, 1}, {"2026-03-04", 0, 0, 1}},
       {QStringLiteral("0.3333 0.33"), QStringLiteral("0.335 0.34"), QStringLiteral("0.33 0.33")}},
      {"weighted average: the opening's stored costs, the last issue takes the remainder", "加权平均",
       {{"2026-02-10", 3, 1, 0}, {"2026-02-15", 0, 0, 0.5, 0.17}, {"2026-03-02", 0.5, 0.2, 0}, {"2026-03-03", 0, 0, 1}, {"2026-03-04", 0, 0, 1}},
       {QStringLiteral("0 0.17"), QStringLiteral("0.3433 0.34"), QStringLiteral("0.3433 0.35")}},
      {"weighted average: an issue on the period's first day at the period's average, not in the opening", "加权平均",
       {{"2026-02-10", 10, 10, 0}, {"2026-03-01", 0, 0, 4}, {"2026-03-02", 10, 30, 0}, {"2026-03-05", 0, 0, 6}},
       {QStringLiteral("2 8"), QStringLiteral("2 12")}},
      {"weighted average: thirds", "加权平均",
       {{"2026-03-01", 3, 1, 0}, {"2026-03-02", 0, 0, 1}, {"2026-03-03", 0, 0, 1}},
       {QStringLiteral("0.3333 0.33"), QStringLiteral("0.3333 0.34")}},
      {"moving average beyond the stock", "移动平均",
       {{"2026-03-01", 2, 3, 0}, {"2026-03-02", 0, 0, 3}},
       {QStringLiteral("1.5 4.5")}, U("“P1”出现负库存，按最近单价 1.5 计价。")},
      {"one lot by itself", "移动平均",
       {{"2026-03-01", 10, 10, 0, 0, "L1"}, {"2026-03-01", 10, 30, 0, 0, "L2"}, {"2026-03-02", 0, 0, 5, 0, "L2"}, {"2026-03-03", 0, 0, 5, 0, "L1"}},
       {QStringLiteral("3 15"), QStringLiteral("-")}, {}, "L2"},
  };
  for (const Case& k : cases) {
    // Empties the ledger so that no layer or opening of the previous case gets into the next one.
    Conn().Execute(QStringLiteral("DELETE FROM stk_trx_detail"));
    Rows(k.Rows);
    std::map<QString, QVariant> extra;
    if (k.Lot) extra = {{U("细到批号"), U("是")}, {QStringLiteral("sRotno"), QString::fromLatin1(k.Lot)}};
    TVelCallResult r = Calc(U(k.Method), "2026-03-01", "2026-03-31", extra);
    ASSERT_EQ(r.result, 1) << k.What << ": " << r.rststr.toStdString();
    EXPECT_EQ(r.rststr, k.Note) << k.What;
    EXPECT_EQ(Costs(), k.Expected) << k.What;
    // Pricing the same period again gives the same figures.
    r = Calc(U(k.Method), "2026-03-01", "2026-03-31", extra);
    // A second run has to reach its figures from the receipts again and not take the issue costs
    // it wrote itself as input.
    EXPECT_EQ(Costs(), k.Expected) << k.What << " (again)";
    // Counts the issues that this run priced with its method. Unpriced ones show as "-" and are
    // taken off, and so is an issue seeded with a stored cost, which is 已核 but not through this
    // run. Such a row has to be the second of its case, because only that place is looked at: the
    // case with 0.17 expects 3 - 0 - 1 = 2.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM stk_trx_detail WHERE sCalcStatus = '%1' AND sIssCalcMeans = '%2'")
                        .arg(U("已核"), U(k.Method))),
              k.Expected.size() - k.Expected.count(QStringLiteral("-")) - (k.Rows.size() > 1 && k.Rows[1].IssCost != 0 ? 1 : 0))
        << k.What;
  }
}

TEST_P(StockCostingTest, RefusedRunsChangeNothing) {
  // February has an issue that was never priced, and March one that the run should price. Both
  // must still read "-" after a refusal.
  Rows({{"2026-02-01", 10, 10, 0}, {"2026-02-10", 0, 0, 2}, {"2026-03-02", 0, 0, 3}});
  // Closes February, so a run from 1 February is refused and one from 1 March gets past this
  // check.
  SetStockParam("关帐日期", QStringLiteral("2026-02-28"));
  struct Case {
    const char* What;
    const char* Method;
    const char* Begin;
    const char* End;
    QString Refusal;
  } const cases[] = {
      {"an unpriced earlier issue", "加权平均", "2026-03-01", "2026-03-31", U("“P1”在 2026-03-01 之前还有未核价的出库记录，请先对之前的期间核价。")},
      {"a closed period", "先进先出", "2026-02-01", "2026-03-31", U("库存已关帐至 2026-02-28，不能对 2026-02-01 开始的期间核价。")},
      {"an unknown method", "随便", "2026-03-01", "2026-03-31", U("不可识别的核价方式：随便")},
      {"a period backwards", "先进先出", "2026-03-31", "2026-03-01", U("开始日期 2026-03-31 晚于截止日期 2026-03-01。")},
  };
  for (const Case& k : cases) {
    const TVelCallResult r = Calc(U(k.Method), k.Begin, k.End);
    EXPECT_EQ(r.result, 0) << k.What;
    EXPECT_EQ(r.rststr, k.Refusal) << k.What;
    EXPECT_EQ(Costs(), (QStringList{QStringLiteral("-"), QStringLiteral("-")})) << k.What;
  }
  // FIFO replays the earlier issue by quantity and prices the period.
  const TVelCallResult r = Calc(U("先进先出"));
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  // The receipt of 10 cost 10, so the 3 units of March cost 3 at 1 each. The February issue uses
  // up its 2 units but stays unpriced, as it lies before the period.
  EXPECT_EQ(Costs(), (QStringList{QStringLiteral("-"), QStringLiteral("1 3")}));
}

TEST_P(StockCostingTest, CallersPricingOneItemAtOnceAgree) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  Rows({{"2026-03-01", 3, 1, 0}, {"2026-03-02", 0, 0, 1}, {"2026-03-03", 0, 0, 1}});
  // All eight runs price the same two issues. They must all succeed, and the costs must be those
  // of a single run: 0.67 for two of three units, split into 0.33 and 0.34.
  const QStringList errors =
      AtOnce(QStringLiteral("Tcio_inv_special"), QStringLiteral("MekInvCalc"),
             Params({{QStringLiteral("begdate"), QStringLiteral("2026-03-01")}, {QStringLiteral("enddate"), QStringLiteral("2026-03-31")},
                     {QStringLiteral("CalcMeans"), U("加权平均")}, {QStringLiteral("sItemCode"), QStringLiteral("P1")}}));
  EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(Costs(), (QStringList{QStringLiteral("0.3333 0.33"), QStringLiteral("0.3333 0.34")}));
}

// Each fixture needs its own line, since gtest runs parameterised tests only for a suite that has
// been instantiated. Deriving from StockLedgerTest passes on its helpers, not its tests.
VEL_INSTANTIATE_DORVANE_TEST(StockLedgerTest);
VEL_INSTANTIATE_DORVANE_TEST(StockFifoTest);
VEL_INSTANTIATE_DORVANE_TEST(StockCostingTest);

}  // namespace StockLedgerTests
