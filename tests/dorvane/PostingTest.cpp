// Posting (Book, GetBookInfo), push (GetPushItems, PushCheck, Push) and
// server formulas (InvokeFormula) of the data object on both engines.
#include "DataFixture.h"

#include "core/VelCreateTableSqlGenerator.h"
#include "core/VelTableSchema.h"
#include "dorvane/schema/VelSuiteBuilder.h"

namespace {

// Builds a small posting setup in the database, a ledger table, its data description, two target
// functions and their logic, and then drives the data object and compares its answers with the
// rows it left. LedgerInsert supplies the statement that the logic rows run, and the letter it
// stores in sKind tells which function wrote a line. PushTest inherits all of this and adds push
// items that write into the same ledger, so counts there include lines of either push route.
// Configuration rows are changed in mid-test, and the next call is expected to follow them.
const QString kPostingObject = QStringLiteral("sys_data");
// Used both as the data name and as the table name.
const QString kLedger = QStringLiteral("demo_ledger");
const QString kLedgerFunction = QStringLiteral("演示台帐");
const QString kSummaryFunction = QStringLiteral("演示汇总");
// Compared as a whole text, so that another kind of refusal does not pass for this one.
const QString kAlreadyPosted = QStringLiteral("该记录已经记帐，不能重复记帐。");

// The system columns both demo tables carry, copied from the goods row.
const char* const kSystemColumns =
    "orderno, iRecno, nReserve, bReserve, vid, hSysTime, hOwner, hChecked, hCreater, hCDate, hModifier, hMDate, "
    "hSheet, hStatus, hCMode, hAttach, hPersonLevel, hPersonDepth, hOrgLevel, hOrgDepth, hSeqStamp, HCtrlID";

// A ledger line of the kind made from the goods row $rid.
QString LedgerInsert(const char* kind) {
  // Prefixes each system column with the alias of the goods row: "orderno, iRecno" becomes
  // "g.orderno, g.iRecno". The split needs exactly a comma and one blank between names, also where
  // two literals of the list meet.
  QStringList copied;
  for (const QString& c : QString::fromLatin1(kSystemColumns).split(QStringLiteral(", "))) copied << QStringLiteral("g.") + c;
  // The column list and the selected list are built from the same names in the same order, so they
  // cannot drift apart. The new rid is the highest plus one, or 1 in an empty ledger. $rid stays
  // in the text as the placeholder for the record being posted.
  return QStringLiteral("INSERT INTO demo_ledger (rid, %1, sCode, iQty, sKind) SELECT (SELECT COALESCE(MAX(rid), 0) + 1 FROM demo_ledger), "
                        "%2, g.sCode, g.iQty, '%3' FROM demo_goods g WHERE g.rid = $rid")
      .arg(QString::fromLatin1(kSystemColumns), copied.join(QStringLiteral(", ")), QString::fromLatin1(kind));
}

}  // namespace

// Fixture with two functions, 演示台帐 and 演示汇总, that both write into demo_ledger when a goods row is
// posted.
class PostingTest : public DataObjectFixture {
protected:
  void SetUp() override {
    DataObjectFixture::SetUp();
    if (IsSkipped()) return;
    // The table comes first, then the rows that describe it. It needs the system fields because
    // LedgerInsert copies them from the goods row.
    TVelTableSchema schema(kLedger);
    schema.AddSystemFields();
    schema.AddField(QStringLiteral("sCode"), dtString, 20, 0);
    schema.AddField(QStringLiteral("iQty"), dtInteger, 0, 0);
    schema.AddField(QStringLiteral("sKind"), dtString, 20, 0);
    TVelCreateTableSqlGenerator gen(IsPg() ? dbkSqlServer : dbkAccess, &schema);
    gen.Gen();
    for (int i = 0; i < gen.Count(); ++i) Exec(gen.Item(i));
    // Describes the table to the data object. The full name joins table and field, as in
    // demo_ledger_sCode, and is the name under which PushTest reads the column back.
    Row("sys_data", {{"sDataName", kLedger}, {"sKind", QStringLiteral("实体")}, {"sTableName", kLedger}});
    int order = 0;
    for (const char* f : {"sCode", "iQty", "sKind"})
      Row("sys_element", {{"sDataName", kLedger}, {"sTableName", kLedger}, {"sFieldName", QString::fromLatin1(f)},
                          {"sFullName", kLedger + QLatin1Char('_') + QString::fromLatin1(f)}, {"orderno", ++order}});
    // Both functions share one data name, so their lines land in one table and only sKind
    // separates them. "增加" is the one grant they offer.
    for (const QString& f : {kLedgerFunction, kSummaryFunction})
      Row("sys_function", {{"sSystem", QStringLiteral("演示")}, {"sFunction", f}, {"sCaption", f}, {"sDataName", kLedger},
                           {"sEnabled", QStringLiteral("是")}, {"iLevel", 1}, {"sGrant", QStringLiteral("增加")}});
    // 演示商品 posts into both, in this order; the second checks the
    // quantity first.
    Row("sys_book", {{"sFunction", kGoodsFunction}, {"sBookName", QStringLiteral("记帐")}, {"sBookFunction", kLedgerFunction}, {"orderno", 1}});
    Row("sys_book", {{"sFunction", kGoodsFunction}, {"sBookName", QStringLiteral("记帐")}, {"sBookFunction", kSummaryFunction}, {"orderno", 2}});
    // The first function has no check, so its line is written whatever the quantity is.
    Logic(kLedgerFunction, "记帐", 1, "执行", LedgerInsert("A"));
    // The step answers 1 to go on and 0 to stop with the message, in which $sCode becomes the code
    // of the record. Since the function posted before this one has no check, a quantity of 0 fails
    // with an A line possibly written already, which makes the rollback test worth having.
    Logic(kSummaryFunction, "记帐", 1, "检查", QStringLiteral("SELECT CASE WHEN iQty > 0 THEN 1 ELSE 0 END FROM demo_goods WHERE rid = $rid"),
          QStringLiteral("数量必须大于零：$sCode"));
    Logic(kSummaryFunction, "记帐", 2, "执行", LedgerInsert("B"));
  }

  void Row(const char* table, const QVariantMap& values) { VelSuiteBuilder::InsertRow(Conn(), QString::fromLatin1(table), values); }
  // Adds one enabled step to the logic of a function. Steps belong together by function and
  // action, and sOrder sets their sequence.
  void Logic(const QString& function, const char* action, int order, const char* type, const QString& sql, const QString& message = {}) {
    Row("sys_logic", {{"sFunction", function}, {"sAction", QString::fromUtf8(action)}, {"sOrder", order},
                      {"sType", QString::fromUtf8(type)}, {"sEnabled", QStringLiteral("是")}, {"sParameter", sql}, {"sMessage", message}});
  }

  // Posts one goods row. extraGlobal is added to the global parameters, which lets a test send
  // descriptions the server is expected to ignore.
  TVelCallResult Book(qint64 rid, const std::map<QString, QVariant>& extraGlobal = {}) {
    return DataCall(kPostingObject, QStringLiteral("Book"),
                    {{QStringLiteral("rid"), rid}, {QStringLiteral("会话信息.操作名称"), QStringLiteral("记帐")}}, {}, extraGlobal);
  }
  // Counts the ledger lines of one kind, or the whole ledger when no kind is given.
  int Ledger(const QString& kind = {}) {
    return kind.isEmpty() ? Count(QStringLiteral("SELECT COUNT(*) FROM demo_ledger"))
                          : Count(QStringLiteral("SELECT COUNT(*) FROM demo_ledger WHERE sKind = ?"), {kind});
  }
  // The demo user with these grant lines on 演示商品.
  void DemoUserWith(const QString& grants) {
    // Several grants go into one text, separated by line breaks, and the function is named with
    // its system in front, "演示\演示商品".
    Exec(QStringLiteral("INSERT INTO sys_grant (sUserName, sFunction, sGrant, iLevel, sHasGrant) VALUES (?, ?, ?, 1, ?)"),
         {QStringLiteral("演示用户"), QStringLiteral("演示\\演示商品"), grants, QStringLiteral("是")});
    LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  }
};

TEST_P(PostingTest, PostsIntoEveryPostingFunctionOnceInOrder) {
  TVelCallResult r = DataCall(kPostingObject, QStringLiteral("GetBookInfo"), {{QStringLiteral("sBookName"), QStringLiteral("记帐")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sBookFunction")), (QStringList{kLedgerFunction, kSummaryFunction}));
  // A posting name without definition gives an empty list.
  EXPECT_TRUE(ResultColumn(DataCall(kPostingObject, QStringLiteral("GetBookInfo"), {{QStringLiteral("sBookName"), QStringLiteral("过帐")}}).rstrs,
                           QStringLiteral("sBookFunction"))
                  .isEmpty());

  const qint64 a = AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 4);
  r = Book(a);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The goods row posts into two functions, so 2 is expected here, and likewise two ledger lines
  // and two log rows.
  EXPECT_EQ(r.rstno, 2);
  EXPECT_EQ(Ledger(QStringLiteral("A")), 1);
  EXPECT_EQ(Ledger(QStringLiteral("B")), 1);
  // Both lines must carry the code and the quantity of the goods row, not just exist.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_ledger WHERE sCode = 'A1' AND iQty = 4")), 2);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_book_log WHERE iRid = ? AND sUserName = ?"), {a, QStringLiteral("系统管理员")}), 2);

  // Posted once: a second call is refused and adds nothing.
  r = Book(a);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, kAlreadyPosted);
  EXPECT_EQ(Ledger(), 2);
}

TEST_P(PostingTest, AFailingStepLeavesNothingOfTheRecordsPosting) {
  // Quantity 0 passes the first function and fails the check of the second.
  const qint64 a = AddGoods(QStringLiteral("Z0"), QStringLiteral("空"), 0);
  TVelCallResult r = Book(a);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("数量必须大于零：Z0"));
  // The A line must be gone too, although its own function raised no objection: the posting of a
  // record succeeds or fails as one.
  EXPECT_EQ(Ledger(), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_book_log")), 0);
  // Mended, the record posts.
  Exec(QStringLiteral("UPDATE demo_goods SET iQty = 2 WHERE rid = ?"), {a});
  // Were any trace of the failed attempt taken for a posting, this call would be refused as a
  // repeat.
  r = Book(a);
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Ledger(), 2);

  // No record, a switched-off posting function, a posting function
  // without its logic: refused, nothing posted.
  EXPECT_EQ(Book(987654).rststr, QStringLiteral("要记帐的记录不存在或已被删除。"));
  // This one row serves the remaining refusals. Each must leave it unposted, or the next call
  // would answer that it is already posted instead of the expected text.
  const qint64 b = AddGoods(QStringLiteral("B1"), QStringLiteral("螺母"), 3);
  // Only the second function is off, yet the first may not post alone.
  Exec(QStringLiteral("UPDATE sys_function SET sEnabled = ? WHERE sFunction = ?"), {QStringLiteral("否"), kSummaryFunction});
  EXPECT_EQ(Book(b).rststr, QStringLiteral("功能“演示汇总”已经停用。"));
  // Switched on again before its logic is removed, so that the next refusal can only be about the
  // logic.
  Exec(QStringLiteral("UPDATE sys_function SET sEnabled = ? WHERE sFunction = ?"), {QStringLiteral("是"), kSummaryFunction});
  Exec(QStringLiteral("DELETE FROM sys_logic WHERE sFunction = ?"), {kSummaryFunction});
  EXPECT_EQ(Book(b).rststr, QStringLiteral("功能“演示汇总”没有定义记帐逻辑。"));
  // Still the two lines of the first record, none of the second.
  EXPECT_EQ(Ledger(), 2);
  // Without any posting definition the call is refused; it does not succeed with nothing done.
  Exec(QStringLiteral("DELETE FROM sys_book"));
  EXPECT_EQ(Book(b).rststr, QStringLiteral("未进行记帐逻辑的定义。"));
}

// The data descriptions a client sends under suffixed names never run.
TEST_P(PostingTest, SuffixedDescriptionsOfTheClientAreIgnored) {
  const qint64 a = AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 4);
  // The suffix is the name of the first posting function, so these values would take effect if the
  // server looked for a description per function in the parameters.
  const TVelCallResult r = Book(a, {{QStringLiteral("数据信息.Sql字符串_演示台帐"), QStringLiteral("SELECT 1; DROP TABLE demo_goods")},
                                    {QStringLiteral("数据信息.表名_演示台帐"), QStringLiteral("sys_user")},
                                    {QStringLiteral("功能信息.逻辑Xml_演示台帐"), QStringLiteral("<Logic>DELETE FROM demo_goods</Logic>")},
                                    {QStringLiteral("会话信息.操作表名_演示台帐"), QStringLiteral("sys_user")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The goods row is still there, so neither the DROP nor the DELETE was run.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods")), 1);
  // Both lines went to demo_ledger, not to the table the client named.
  EXPECT_EQ(Ledger(), 2);
}

TEST_P(PostingTest, PostingNeedsItsGrant) {
  const qint64 a = AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 4);
  // The user may add and change goods but lacks "记帐", so the refusal names the source function and
  // the missing grant.
  DemoUserWith(QStringLiteral("增加\r\n修改"));
  TVelCallResult r = Book(a);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("您没有“演示商品”的“记帐”权限，请与管理员联系授权。"));
  EXPECT_EQ(Ledger(), 0);
  // The grant changes in the table without a new logon, and the calls below must already follow
  // it.
  Exec(QStringLiteral("UPDATE sys_grant SET sGrant = ? WHERE sUserName = ?"), {QStringLiteral("记帐"), QStringLiteral("演示用户")});
  // The posting function must be usable by the user too.
  Row("sys_deploy", {{"sSystem", QStringLiteral("演示")}, {"sName", QStringLiteral("演示\\演示汇总")}, {"sFunction", kSummaryFunction},
                     {"sVisible", QStringLiteral("是")}, {"iLevel", 1}});
  // Once 演示汇总 has a deploy row, the user needs a right to it and has none. The first function
  // alone would be allowed, but nothing is posted.
  r = Book(a);
  EXPECT_EQ(r.rststr, QStringLiteral("您没有该功能的使用权限，请与管理员联系授权。"));
  EXPECT_EQ(Ledger(), 0);
  // Without the deploy row the function is open to the user again, and the same call goes through.
  Exec(QStringLiteral("DELETE FROM sys_deploy WHERE sFunction = ?"), {kSummaryFunction});
  r = Book(a);
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_book_log WHERE sUserName = ?"), {QStringLiteral("演示用户")}), 2);
}

TEST_P(PostingTest, EightCallersPostingOneRecordPostItOnce) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  const qint64 a = AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 4);
  // Built once and shared by the eight callers, so they all post under the same session.
  const QVariant global = FunctionGlobal(FToken);
  QStringList errors;
  // The calls run against the server object directly, one per caller. The results are gathered in
  // a set, where equal answers fall together, so the number of refusals is read from errors.
  const QSet<QString> results = VelParallelCalls(
      8, 1, [&](int, int) { return Server().Invoke(kPostingObject, QStringLiteral("Book"), global, {}, Params({{QStringLiteral("rid"), a}})); },
      [](const TVelCallResult& r) { return QString::number(r.result); }, errors);
  // One caller wins and seven lose. The losers must get the ordinary refusal, not a lock or
  // duplicate key error from the database.
  EXPECT_EQ(errors.size(), 7);
  for (const QString& e : errors) EXPECT_EQ(e, kAlreadyPosted);
  EXPECT_TRUE(results.contains(QStringLiteral("1")));
  EXPECT_EQ(Ledger(QStringLiteral("A")), 1);
  EXPECT_EQ(Ledger(QStringLiteral("B")), 1);
}

// Adds three push items to the goods function, one for each case: with a condition, switched off,
// and with its own logic. Tests address them by position, 0 to 2.
class PushTest : public PostingTest {
protected:
  void SetUp() override {
    PostingTest::SetUp();
    if (IsSkipped()) return;
    // True for a quantity above 2: the goods with 4 pass, those with 1 do not.
    const QString enough = QStringLiteral("EXISTS (SELECT 1 FROM demo_goods WHERE rid = $rid AND iQty > 2)");
    // Item 0 names no push logic, so a push inserts the mapped values into the target.
    Row("sys_push", {{"sFunction", kGoodsFunction}, {"sPushName", QStringLiteral("转台帐")}, {"sPushFunction", kLedgerFunction},
                     {"sCondition", enough}, {"sEnabled", QStringLiteral("是")}, {"orderno", 1}});
    // Item 1 has no condition, so its switched-off state is the only reason to refuse it.
    Row("sys_push", {{"sFunction", kGoodsFunction}, {"sPushName", QStringLiteral("停用项")}, {"sPushFunction", kLedgerFunction},
                     {"sEnabled", QStringLiteral("否")}, {"orderno", 2}});
    // Item 2 has no condition either and names the logic action "生成", defined in the two steps
    // below.
    Row("sys_push", {{"sFunction", kGoodsFunction}, {"sPushName", QStringLiteral("按逻辑")}, {"sPushFunction", kSummaryFunction},
                     {"sPushLogic", QStringLiteral("生成")}, {"sEnabled", QStringLiteral("是")}, {"orderno", 3}});
    Logic(kSummaryFunction, "生成", 1, "执行", LedgerInsert("L"));
    // A query step after the insert: its rows become the answer of the push.
    Logic(kSummaryFunction, "生成", 2, "查询", QStringLiteral("SELECT sCode, sKind FROM demo_ledger WHERE sKind = 'L'"));
    // The list includes the switched-off item and follows orderno. FIds is filled in that order,
    // which is what ties the positions used in the tests to the items.
    const TVelCallResult r = DataCall(kPostingObject, QStringLiteral("GetPushItems"), {});
    EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sPushName")),
              (QStringList{QStringLiteral("转台帐"), QStringLiteral("停用项"), QStringLiteral("按逻辑")}));
    for (const QString& id : ResultColumn(r.rstrs, QStringLiteral("rid"))) FIds << id.toLongLong();
  }

  TVelCallResult Call(const char* method, int item, qint64 rid, const std::map<QString, QVariant>& mapped = {}) {
    std::map<QString, QVariant> session = mapped;
    // Added to the mapped values, which travel in the same session parameters. For a position
    // outside the list, value() gives 0, an id that belongs to no item.
    session[QStringLiteral("PushInfo_PushId")] = FIds.value(item);
    // The record as the push action sends it: the grid row's full names.
    return DataCall(kPostingObject, QString::fromLatin1(method), session, Params({{QStringLiteral("demo_goods_rid"), rid}}));
  }

  // Ids of the push items in list order, read from the server in SetUp.
  QList<qint64> FIds;
};

TEST_P(PushTest, CheckAndPushCreateTheTargetRows) {
  const qint64 big = AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 4);
  const qint64 small = AddGoods(QStringLiteral("A2"), QStringLiteral("垫片"), 1);
  struct TCase {
    int item;
    qint64 rid;
    int rstno;
    QString reason;
  };
  // The small row fails item 0 with its quantity of 1 but passes item 2, which sets no condition.
  for (const TCase& k : {TCase{0, big, 1, {}}, TCase{0, small, 0, QStringLiteral("当前记录不满足数据流转“转台帐”的条件。")},
                         TCase{1, big, 0, QStringLiteral("数据流转“停用项”已经停用。")}, TCase{2, small, 1, {}}}) {
    const TVelCallResult r = Call("PushCheck", k.item, k.rid);
    // A check that says no is still a successful call: result stays 1, rstno carries the answer
    // and rststr the reason.
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    EXPECT_EQ(r.rstno, k.rstno) << k.item;
    EXPECT_EQ(r.rststr, k.reason);
  }

  // The generic insert of the target with the mapped values.
  TVelCallResult r = Call("Push", 0, big, {{QStringLiteral("sCode"), QStringLiteral("P1")}, {QStringLiteral("iQty"), QStringLiteral("7")},
                                           {QStringLiteral("sKind"), QStringLiteral("推")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("demo_ledger_sCode")), QStringList{QStringLiteral("P1")});
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_ledger WHERE sCode = 'P1' AND iQty = 7")), 1);
  // The target's push logic; its query answers the created rows.
  r = Call("Push", 2, small);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sCode")), QStringList{QStringLiteral("A2")});
  // Refused the same way as the check, nothing made.
  r = Call("Push", 0, small);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("当前记录不满足数据流转“转台帐”的条件。"));
  EXPECT_EQ(Call("Push", 1, big).result, 0);
  // One line from the insert and one from the logic; the two refused pushes added none.
  EXPECT_EQ(Ledger(), 2);
  // An item of no function of the call.
  EXPECT_EQ(Call("PushCheck", 7, big).result, 0);
}

// A push that names its source row closes it in the same transaction: a
// row closed once is refused the second time, a failing push leaves it
// confirmed, and the source action must be held.
TEST_P(PushTest, ThePushClosesItsConfirmedSourceRowOnce) {
  // Has to run before the status is set, and rows added after the update below start without a
  // status.
  Conn().ExecuteNative(QStringLiteral("ALTER TABLE demo_goods ADD COLUMN sStatus VARCHAR(10)"));
  const qint64 big = AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 4);
  const qint64 small = AddGoods(QStringLiteral("A2"), QStringLiteral("垫片"), 1);
  Exec(QStringLiteral("UPDATE demo_goods SET sStatus = ?"), {QStringLiteral("2-确认")});
  const auto status = [&](qint64 rid) {
    return Conn().QueryValue(QStringLiteral("SELECT sStatus FROM demo_goods WHERE rid = ?"), {rid}).toString();
  };
  // Besides a mapped value the call names the source function, row and action; these three tie the
  // push to the row that it closes.
  const auto push = [&](int item, qint64 rid) {
    return Call("Push", item, rid,
                {{QStringLiteral("sCode"), QStringLiteral("P1")}, {QStringLiteral("SourceFunction"), kGoodsFunction},
                 {QStringLiteral("SourceRid"), rid}, {QStringLiteral("SourceAction"), QStringLiteral("审核")}});
  };
  // Refused by the item's condition: the row stays confirmed.
  EXPECT_EQ(push(0, small).result, 0);
  EXPECT_EQ(status(small), QStringLiteral("2-确认"));
  TVelCallResult r = push(0, big);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(status(big), QStringLiteral("3-关闭"));
  // Through another item of the same row: closed already, nothing made.
  r = push(2, big);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("来源单据的状态已经是“3-关闭”，不能再次审核。"));
  EXPECT_EQ(Ledger(), 1);
  // Without the source action's grant.
  const qint64 more = AddGoods(QStringLiteral("A3"), QStringLiteral("螺母"), 5);
  // The row was added after the general update, so it needs its own confirmed status.
  Exec(QStringLiteral("UPDATE demo_goods SET sStatus = ? WHERE rid = ?"), {QStringLiteral("2-确认"), more});
  Row("sys_deploy", {{"sSystem", QStringLiteral("演示")}, {"sName", QStringLiteral("演示\\演示台帐")}, {"sFunction", kLedgerFunction},
                     {"sVisible", QStringLiteral("是")}, {"iLevel", 1}});
  // The user gets "增加" on the target as well as on the goods function. With quantity 5 the
  // condition holds too, which leaves the missing "审核" as the only obstacle.
  Exec(QStringLiteral("INSERT INTO sys_grant (sUserName, sFunction, sGrant, iLevel, sHasGrant) VALUES (?, ?, ?, 1, ?)"),
       {QStringLiteral("演示用户"), QStringLiteral("演示\\演示台帐"), QStringLiteral("增加"), QStringLiteral("是")});
  DemoUserWith(QStringLiteral("增加"));
  r = push(0, more);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("您没有“演示商品”的“审核”权限，请与管理员联系授权。"));
  // The refusal comes without a change on either side: the source stays confirmed and the ledger
  // keeps its one line.
  EXPECT_EQ(status(more), QStringLiteral("2-确认"));
  EXPECT_EQ(Ledger(), 1);
}

TEST_P(PushTest, ATargetTheUserMayNotUseIsRefused) {
  const qint64 big = AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 4);
  // The deploy row makes the target subject to a right of its own, and the user's only grant line
  // is on the goods function.
  Row("sys_deploy", {{"sSystem", QStringLiteral("演示")}, {"sName", QStringLiteral("演示\\演示台帐")}, {"sFunction", kLedgerFunction},
                     {"sVisible", QStringLiteral("是")}, {"iLevel", 1}});
  DemoUserWith(QStringLiteral("增加"));
  TVelCallResult r = Call("PushCheck", 0, big);
  // The row itself meets the condition of the item, so the 0 comes from the missing right.
  EXPECT_EQ(r.rstno, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("您没有该功能的使用权限，请与管理员联系授权。"));
  r = Call("Push", 0, big, {{QStringLiteral("sCode"), QStringLiteral("P1")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Ledger(), 0);
  // Usable, but without "增加" there.
  Exec(QStringLiteral("INSERT INTO sys_grant (sUserName, sFunction, sGrant, iLevel, sHasGrant) VALUES (?, ?, ?, 1, ?)"),
       {QStringLiteral("演示用户"), QStringLiteral("演示\\演示台帐"), QStringLiteral("修改"), QStringLiteral("是")});
  // A grant line exists now, so the reason changes from the use of the function to the missing
  // action.
  EXPECT_EQ(Call("PushCheck", 0, big).rststr, QStringLiteral("您没有“演示台帐”的“增加”权限，请与管理员联系授权。"));
  Exec(QStringLiteral("UPDATE sys_grant SET sGrant = ? WHERE sFunction = ?"), {QStringLiteral("增加"), QStringLiteral("演示\\演示台帐")});
  r = Call("Push", 0, big, {{QStringLiteral("sCode"), QStringLiteral("P1")}});
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Ledger(), 1);
}

TEST_P(PostingTest, ServerFormulas) {
  // Two rows of the same code, so the expected 7 is the sum 4 + 3 and not the value of one row.
  AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 4);
  AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 3);
  Row("sys_formula", {{"sName", QStringLiteral("商品数量")}, {"iParamCount", 1},
                      {"sSql", QStringLiteral("SELECT SUM(iQty) FROM demo_goods WHERE sCode = $1")}});
  // Stored as a formula although it is no query; calling it must be refused and must leave the
  // goods alone.
  Row("sys_formula", {{"sName", QStringLiteral("写入")}, {"iParamCount", 0}, {"sSql", QStringLiteral("DELETE FROM demo_goods")}});
  struct TCase {
    const char* formula;
    int result;
    QString text;
  };
  // Blanks and quotes around the argument make no difference. For B9 the SUM over no rows is NULL,
  // which is a success with an empty text. The argument that contains SQL is taken as a plain
  // value: no goods have that code, so it too gives an empty sum.
  for (const TCase& k : {TCase{"{商品数量(A1)}", 1, QStringLiteral("7")}, TCase{"{ 商品数量 ( 'A1' ) }", 1, QStringLiteral("7")},
                         TCase{"{商品数量(B9)}", 1, QString()},
                         TCase{"{商品数量(A1, B)}", 0, QStringLiteral("公式“商品数量”需要 1 个参数。")},
                         TCase{"{无此公式(1)}", 0, QStringLiteral("未定义公式“无此公式”。")},
                         TCase{"{商品数量('; DELETE FROM demo_goods; --)}", 1, QString()},
                         TCase{"{写入()}", 0, QStringLiteral("公式“写入”只能是一条查询语句。")},
                         TCase{"商品数量", 0, QStringLiteral("公式“商品数量”的写法不正确。")}}) {
    const TVelCallResult r = DataCall(kPostingObject, QStringLiteral("InvokeFormula"), {{QStringLiteral("Formula"), QString::fromUtf8(k.formula)}});
    EXPECT_EQ(r.result, k.result) << k.formula << " " << r.rststr.toStdString();
    EXPECT_EQ(r.rststr, k.text) << k.formula;
  }
  // Both rows are left, so neither the argument nor the DELETE formula reached the table as a
  // statement.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods")), 2);
}

VEL_INSTANTIATE_DORVANE_TEST(PostingTest);
// Tests belong to the fixture they name, so PushTest needs its own line and does not run the
// posting tests again.
VEL_INSTANTIATE_DORVANE_TEST(PushTest);
