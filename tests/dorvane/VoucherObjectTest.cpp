// The voucher object on both engines: heads listed one row per voucher
// (head and line tables joined by vid, or one table with the head on every
// line), under the conditions, the data slice and the function's logics;
// head fields written on every line of one voucher and nowhere else.
#include "DataFixture.h"

#include "base/VelError.h"
#include "core/VelCreateTableSqlGenerator.h"
#include "core/VelTableSchema.h"
#include "core/VelVoucherStatus.h"
#include "dorvane/objects/VelModuleOperations.h"
#include "dorvane/schema/VelSuiteBuilder.h"

#include <tuple>

namespace VoucherObjectTests {

namespace {

const QString kVoucher = QStringLiteral("sys_voucher");
// The name is used twice over: as the data name in the sys_ tables and as the name of the head
// table. Helpers such as Line() and VoucherGlobal() rely on the two being equal.
const QString kOrder = QStringLiteral("demo_order");
const QString kOrderFunction = QStringLiteral("演示订单");
const QString kBill = QStringLiteral("demo_bill");
const QString kBillFunction = QStringLiteral("演示单据");

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

using TFields = std::vector<std::pair<const char*, TVelDataType>>;

}  // namespace

class VoucherObjectTest : public DorvaneTest {
protected:
  // The order of the steps matters: the tables, then the rows that describe them (data, elements,
  // function), then a log-on, and last the business rows, which go through the server and need all
  // of it.
  void SetUp() override {
    DorvaneTest::SetUp();
    if (IsSkipped()) return;
    MakeTable(kOrder, {{"sBillNo", dtString}, {"sStatus", dtString}, {"sRemark", dtString}, {"nAmount", dtFloat}});
    // Both tables have a column nAmount, so a condition has to name the table;
    // SUM(demo_order_line.nAmount) in the head query depends on that.
    MakeTable(QStringLiteral("demo_order_line"), {{"sItem", dtString}, {"nQty", dtFloat}, {"nAmount", dtFloat}});
    Row("sys_data", {{"sDataName", kOrder}, {"sKind", U("单据")}, {"sCaption", U("订单")}, {"sTableName", kOrder}});
    int order = 0;
    // The group sorts the columns into head and lines: 基本 marks a head field, 明细 a line field. The
    // running number becomes the orderno of the element.
    for (const auto& [table, field, group] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"demo_order", "sBillNo", "基本"}, {"demo_order", "sStatus", "基本"}, {"demo_order", "sRemark", "基本"},
             {"demo_order", "nAmount", "基本"}, {"demo_order_line", "sItem", "明细"}, {"demo_order_line", "nQty", "明细"},
             {"demo_order_line", "nAmount", "明细"}})
      Element(kOrder, QString::fromLatin1(table), field, group, ++order);
    Function(kOrderFunction, kOrder);
    LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
    // The statuses are spread on purpose: 1 and 3 can be edited, 2 is confirmed and 4 is closed.
    // Tests pick a voucher by the status they need.
    for (const auto& [vid, bill, status, amount] : std::vector<std::tuple<int, const char*, const char*, double>>{
             {1, "B1", "1-编制", 100}, {2, "B2", "2-确认", 300}, {3, "B3", "1-编制", 50}, {4, "B4", "3-关闭", 700}})
      Line(kOrderFunction, kOrder, "demo_order",
           {{QStringLiteral("vid"), vid}, {QStringLiteral("sBillNo"), U(bill)}, {QStringLiteral("sStatus"), U(status)},
            {QStringLiteral("nAmount"), amount}});
    // Heads come first because a line may only join a stored voucher. The amounts of the lines add
    // up to the head's: 40 + 60 = 100 for voucher 1, 300 + 400 = 700 for voucher 4.
    for (const auto& [vid, item, amount] : std::vector<std::tuple<int, const char*, double>>{
             {1, "螺丝", 40}, {1, "螺母", 60}, {2, "垫圈", 300}, {3, "螺丝", 50}, {4, "弹簧", 300}, {4, "螺丝", 400}})
      Line(kOrderFunction, kOrder, "demo_order_line",
           {{QStringLiteral("vid"), vid}, {QStringLiteral("sItem"), U(item)}, {QStringLiteral("nQty"), 1}, {QStringLiteral("nAmount"), amount}});
  }

  // AddSystemFields supplies the columns the tests use without listing them, among them rid, vid,
  // orderno, hSeqStamp and hChecked. Strings are 20 wide, the same length Element() records, and
  // numbers get 28 digits with 6 decimals.
  void MakeTable(const QString& name, const TFields& fields) {
    TVelTableSchema schema(name);
    schema.AddSystemFields();
    for (const auto& [field, type] : fields) schema.AddField(QString::fromLatin1(field), type, type == dtString ? 20 : 28, type == dtString ? 0 : 6);
    TVelCreateTableSqlGenerator gen(IsPg() ? dbkSqlServer : dbkAccess, &schema);
    gen.Gen();
    // One schema can give several statements, so all of them are executed, in the order of the
    // generator.
    for (int i = 0; i < gen.Count(); ++i) Conn().Execute(gen.Item(i));
  }
  // Writes straight to the table, past the data object and its checks. It serves for the sys_
  // tables; business rows go through Line(), which lets the server number them.
  void Row(const char* table, const QVariantMap& values) { VelSuiteBuilder::InsertRow(Conn(), QString::fromLatin1(table), values); }
  // A row of a business table, added through the data object.
  // The first row of a voucher goes without a vid (-1): the server numbers
  // it, in the order the vouchers are added.
  void Line(const QString& function, const QString& data, const char* table, const std::map<QString, QVariant>& values) {
    std::map<QString, QVariant> session = values;
    session[QStringLiteral("会话信息.操作表名")] = QString::fromLatin1(table);
    session[QStringLiteral("会话信息.操作名称")] = U("增加");
    const QVariant vid = values.count(QStringLiteral("vid")) ? values.at(QStringLiteral("vid")) : QVariant();
    // The voucher is looked up in the table named like the data, which is the head table in both
    // designs. A row for demo_order_line therefore finds its head already stored and keeps the vid
    // it was given.
    const bool first = vid.isValid() && Conn().Query(QStringLiteral("SELECT 1 FROM %1 WHERE vid = ?").arg(data), {vid})->IsEmpty();
    if (first) session[QStringLiteral("vid")] = -1;
    const TVelCallResult r = Invoke(QStringLiteral("sys_data"), QStringLiteral("insert"), VoucherGlobal(function, data), {}, Params(session));
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    if (first) {
      // The number the server gave must be the one the caller planned, since the tests address
      // vouchers by fixed vids. A gap or a different start in the numbering shows up here and not
      // in some later comparison.
      EXPECT_EQ(ResultColumn(r.rstrs, QString::fromLatin1(table) + QStringLiteral("_vid")).value(0), vid.toString());
    }
  }
  // The full name "<table>_<field>" is also the name of the column in the answers, such as
  // demo_order_sBillNo. Each field is recorded as a string of at most 20 characters, nQty and
  // nAmount included.
  void Element(const QString& data, const QString& table, const char* field, const char* group, int order) {
    Row("sys_element", {{"sDataName", data}, {"sTableName", table}, {"sFieldName", QString::fromLatin1(field)},
                        {"sFullName", table + QLatin1Char('_') + QString::fromLatin1(field)}, {"sCaption", QString::fromLatin1(field)},
                        {"sDataType", U("字符串")}, {"sGroup", U(group)}, {"iMaxLength", 20}, {"orderno", order}});
  }
  // Ties a function to the data it works on. A user's call is checked against this link: the order
  // function cannot be used to list the bills.
  void Function(const QString& function, const QString& data) {
    Row("sys_function", {{"sSystem", U("演示")}, {"sFunction", function}, {"sCaption", function}, {"sDataName", data},
                         {"sKind", U("单据")}, {"sEnabled", U("是")}, {"iLevel", 1}});
  }

  // The table name sent here is the data's own, the head table. A call that means the lines says
  // so in the session under 会话信息.操作表名.
  QVariant VoucherGlobal(const QString& function, const QString& data) const {
    return Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                   {QStringLiteral("用户信息.会话令牌"), FToken},
                   {QStringLiteral("功能信息.功能名称"), function},
                   {QStringLiteral("数据信息.数据名称"), data},
                   {QStringLiteral("数据信息.表名"), data}});
  }
  TVelCallResult Orders(const QString& method, const std::map<QString, QVariant>& session) {
    return Invoke(kVoucher, method, VoucherGlobal(kOrderFunction, kOrder), QVariant(), Params(session));
  }
  TVelCallResult Bills(const QString& method, const std::map<QString, QVariant>& session) {
    return Invoke(kVoucher, method, VoucherGlobal(kBillFunction, kBill), QVariant(), Params(session));
  }
  // The checks are EXPECT and not ASSERT because a fatal assertion can only stand in a function
  // that returns void.
  QStringList Heads(const std::map<QString, QVariant>& session, const char* column = "vid") {
    const TVelCallResult r = Orders(QStringLiteral("QueryHead"), session);
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    return ResultColumn(r.rstrs, kOrder + QLatin1Char('_') + QString::fromLatin1(column));
  }
  // Gives the first column of each row as text, so numbers are compared as strings, such as "3"
  // for a vid.
  QStringList Column(const QString& sql) {
    QStringList values;
    TVelRecordsetPtr rs = Conn().Query(sql);
    for (rs->First(); !rs->Eof(); rs->Next()) values << rs->AsString(0);
    return values;
  }

  // A voucher kept in one table: head values (sBillNo, sCustomer) on every
  // line (sItem, nQty); two vouchers with two and three lines.
  void MakeOneTableVoucher() {
    MakeTable(kBill, {{"sBillNo", dtString}, {"sCustomer", dtString}, {"sStatus", dtString}, {"sItem", dtString}, {"nQty", dtFloat}});
    Row("sys_data", {{"sDataName", kBill}, {"sKind", U("单据")}, {"sCaption", U("单据")}, {"sTableName", kBill}});
    int order = 0;
    // With a single table, the group is the only thing that tells a head field from a line field.
    // The status is left empty by the inserts below; tests that need one set it themselves.
    for (const auto& [field, group] : std::vector<std::pair<const char*, const char*>>{
             {"sBillNo", "基本"}, {"sCustomer", "基本"}, {"sStatus", "基本"}, {"sItem", "明细"}, {"nQty", "明细"}})
      Element(kBill, kBill, field, group, ++order);
    Function(kBillFunction, kBill);
    // The first row of each vid opens the voucher and the following ones join it. The vids start
    // at 1 again although the orders already hold 1 to 4, so the two designs are numbered apart
    // from each other.
    for (const auto& [vid, bill, customer, item] : std::vector<std::tuple<int, const char*, const char*, const char*>>{
             {1, "B1", "甲", "螺丝"}, {1, "B1", "甲", "螺母"}, {2, "B2", "乙", "垫圈"}, {2, "B2", "乙", "螺丝"}, {2, "B2", "乙", "弹簧"}})
      Line(kBillFunction, kBill, "demo_bill",
           {{QStringLiteral("vid"), vid}, {QStringLiteral("sBillNo"), U(bill)}, {QStringLiteral("sCustomer"), U(customer)},
            {QStringLiteral("sItem"), U(item)}, {QStringLiteral("nQty"), 1}});
  }
};

TEST_P(VoucherObjectTest, QueryHeadListsOneHeadPerVoucherUnderHeadAndLineConditions) {
  TVelCallResult r = Orders(QStringLiteral("QueryHead"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  ASSERT_TRUE(rs);
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("demo_order_sBillNo")),
            (QStringList{QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3"), QStringLiteral("B4")}));
  EXPECT_TRUE(rs->HasField(QStringLiteral("demo_order_vid")));
  // The line table may be joined to test conditions, but none of its columns may come through into
  // the list of heads.
  for (int i = 0; i < rs->FieldCount(); ++i)
    EXPECT_FALSE(rs->FieldDef(i).Name.startsWith(QStringLiteral("demo_order_line"))) << rs->FieldDef(i).Name.toStdString();

  struct Case {
    const char* where;
    const char* having;
    QStringList vids;
  };
  // The second case starts with the word WHERE and must work like a bare condition. For the sums,
  // the vouchers have 100, 300, 50 and 700, so more than 250 leaves 2 and 4. COUNT(*) > 1 fits 1
  // and 4, which have two lines each, and the status condition then takes out the closed 4.
  const std::vector<Case> cases{
      {"demo_order.sStatus = '1-编制'", "", {"1", "3"}},
      {"WHERE demo_order.vid = 2", "", {"2"}},
      // A line condition selects the heads of the vouchers with such a line, once each.
      {"demo_order_line.sItem = '螺丝'", "", {"1", "3", "4"}},
      {"", "SUM(demo_order_line.nAmount) > 250", {"2", "4"}},
      {"demo_order.sStatus <> '3-关闭'", "COUNT(*) > 1", {"1"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Heads({{QStringLiteral("wherestr"), U(c.where)}, {QStringLiteral("havingstr"), U(c.having)}}), c.vids)
        << c.where << " / " << c.having;

  // Conditions pass the guard.
  r = Orders(QStringLiteral("QueryHead"), {{QStringLiteral("wherestr"), QStringLiteral("1 = 1; DELETE FROM demo_order")}});
  // The text carries a second statement behind the condition. The call is refused as a whole, and
  // the count shows that the orders are all still there.
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_order")), 4);
}

TEST_P(VoucherObjectTest, QueryHeadKeepsTheDataSliceAndRunsALogicOfTheOperationsName) {
  // The slice is set on the data and matched against hSheet of the rows. Only 2 and 4 carry the
  // value, so 1 and 3 disappear from the list without any condition from the caller.
  Conn().Execute(QStringLiteral("UPDATE sys_data SET sSheet = 'north' WHERE sDataName = 'demo_order'"));
  Conn().Execute(QStringLiteral("UPDATE demo_order SET hSheet = 'north' WHERE vid IN (2, 4)"));
  EXPECT_EQ(Heads({}), (QStringList{QStringLiteral("2"), QStringLiteral("4")}));

  Conn().Execute(QStringLiteral("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sEnabled, sParameter) VALUES (?, ?, 1, ?, ?, ?)"),
                 {kOrderFunction, U("单头查询"), U("查询"), U("是"),
                  QStringLiteral("SELECT sBillNo AS demo_order_sBillNo FROM demo_order WHERE vid = 3")});
  // Voucher 3 lies outside the slice set above, so the listing could not have returned it: B3 can
  // only come from the statement of the logic.
  EXPECT_EQ(Heads({{QStringLiteral("会话信息.操作名称"), U("单头查询")}}, "sBillNo"), QStringList{QStringLiteral("B3")});
  // Without a logic of that name the heads are listed.
  EXPECT_EQ(Heads({{QStringLiteral("会话信息.操作名称"), U("其他查询")}}).size(), 2);
}

TEST_P(VoucherObjectTest, UpdateWritesHeadFieldsOfThatVoucherOnly) {
  // Three kinds of field are sent together: sRemark is a head field and is written, sItem is a
  // line field without a rid to say which line, and hCreater is a system field. The last two are
  // passed over without an error.
  TVelCallResult r = Orders(QStringLiteral("Update"), {{QStringLiteral("vid"), 3},
                                                        {QStringLiteral("会话信息.操作表名"), kOrder},
                                                        {QStringLiteral("sRemark"), U("改期")},
                                                        {QStringLiteral("sItem"), QStringLiteral("X")},
                                                        {QStringLiteral("hCreater"), U("冒名者")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("demo_order_sRemark")), QStringList{U("改期")});
  EXPECT_EQ(Column(QStringLiteral("SELECT vid FROM demo_order WHERE sRemark <> '' ORDER BY vid")), QStringList{QStringLiteral("3")});
  // The creator stays the user who inserted the voucher, and the modifier is taken from the
  // session's user, not from what was sent.
  EXPECT_EQ(Column(QStringLiteral("SELECT hCreater FROM demo_order WHERE vid = 3")), QStringList{U("系统管理员")});
  EXPECT_EQ(Column(QStringLiteral("SELECT hModifier FROM demo_order WHERE vid = 3")), QStringList{U("系统管理员")});
  EXPECT_EQ(Column(QStringLiteral("SELECT sItem FROM demo_order_line ORDER BY rid")),
            (QStringList{U("螺丝"), U("螺母"), U("垫圈"), U("螺丝"), U("弹簧"), U("螺丝")}));

  struct Case {
    std::map<QString, QVariant> session;
    const char* message;
  };
  // The third value is 21 characters long, one more than the field takes. The fourth names an
  // operation for which this function has no logic; it is refused and not treated as a plain
  // change.
  const std::vector<Case> refused{
      {{{QStringLiteral("vid"), 99}, {QStringLiteral("sRemark"), QStringLiteral("x")}}, "要修改的单据不存在或已被删除。"},
      {{{QStringLiteral("vid"), 3}, {QStringLiteral("会话信息.操作表名"), QStringLiteral("demo_order_line")}}, "不能修改表 demo_order_line"},
      {{{QStringLiteral("vid"), 3}, {QStringLiteral("sRemark"), QString(21, QLatin1Char('x'))}}, "超过字段 sRemark"},
      {{{QStringLiteral("vid"), 3}, {QStringLiteral("会话信息.操作名称"), U("结案")}}, "未定义操作逻辑：结案"},
  };
  for (const Case& c : refused) {
    r = Orders(QStringLiteral("Update"), c.session);
    EXPECT_EQ(r.result, 0) << c.message;
    EXPECT_TRUE(r.rststr.contains(U(c.message))) << r.rststr.toStdString();
  }
  // The remark of the successful update is still there, so none of the refused calls wrote part of
  // its fields.
  EXPECT_EQ(Column(QStringLiteral("SELECT sRemark FROM demo_order WHERE vid = 3")), QStringList{U("改期")});
}

TEST_P(VoucherObjectTest, OneTableVoucherListsItsFirstLineAsHeadAndUpdatesEveryLine) {
  MakeOneTableVoucher();
  TVelCallResult r = Bills(QStringLiteral("QueryHead"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("demo_bill_sBillNo")), (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
  // The row that stands for the voucher still belongs to one particular line, so its item and
  // quantity are left out of the head.
  EXPECT_FALSE(rs->HasField(QStringLiteral("demo_bill_sItem")));
  EXPECT_FALSE(rs->HasField(QStringLiteral("demo_bill_nQty")));
  r = Bills(QStringLiteral("QueryHead"), {{QStringLiteral("wherestr"), U("demo_bill.sItem = '垫圈'")}});
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("demo_bill_vid")), QStringList{QStringLiteral("2")});

  // The customer is stored on each of the three rows of voucher 2 and has to change on all of
  // them, or the copies of the head would disagree. The item sent along has no rid and changes no
  // line.
  r = Bills(QStringLiteral("Update"), {{QStringLiteral("vid"), 2}, {QStringLiteral("sCustomer"), U("丙")}, {QStringLiteral("sItem"), U("改")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Column(QStringLiteral("SELECT sCustomer FROM demo_bill ORDER BY rid")), (QStringList{U("甲"), U("甲"), U("丙"), U("丙"), U("丙")}));
  EXPECT_EQ(Column(QStringLiteral("SELECT sItem FROM demo_bill ORDER BY rid")),
            (QStringList{U("螺丝"), U("螺母"), U("垫圈"), U("螺丝"), U("弹簧")}));
}

// A row added to a voucher design without a vid, or with -1, opens a new
// voucher numbered by the server; a vid that is given must be a stored
// voucher; a change never moves a row to another voucher. Callers at once
// never share a number.
TEST_P(VoucherObjectTest, InsertsNumberNewVouchersAndKeepRowsInStoredOnes) {
  MakeOneTableVoucher();
  auto insert = [&](const QVariant& vid, const QString& bill) {
    std::map<QString, QVariant> s{{QStringLiteral("会话信息.操作表名"), kBill}, {QStringLiteral("sBillNo"), bill}, {QStringLiteral("sItem"), U("螺丝")}};
    // An invalid QVariant stands for a vid that is not sent at all, which is a different case from
    // an empty string or -1.
    if (vid.isValid()) s[QStringLiteral("vid")] = vid;
    return Invoke(QStringLiteral("sys_data"), QStringLiteral("insert"), VoucherGlobal(kBillFunction, kBill), {}, Params(s));
  };
  struct TCase {
    QVariant vid;
    const char* answer;  // the stored vid, or the refusal
  };
  // The order of the cases counts. Vids 1 and 2 are stored, so the three ways of asking for a new
  // voucher give 3, 4 and 5 in turn. Then 2 and "1" join stored vouchers, the second one sent as
  // text, while 99 and "x" name none.
  for (const TCase& t : {TCase{QVariant(), "3"}, TCase{-1, "4"}, TCase{QStringLiteral(""), "5"}, TCase{2, "2"}, TCase{QStringLiteral("1"), "1"},
                         TCase{99, "单据不存在或已被删除。"}, TCase{QStringLiteral("x"), "单据不存在或已被删除。"}}) {
    const int before = Count(QStringLiteral("SELECT COUNT(*) FROM demo_bill"));
    const TVelCallResult r = insert(t.vid, QStringLiteral("N"));
    if (r.result == 1) {
      EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("demo_bill_vid")).value(0), U(t.answer)) << t.vid.toString().toStdString();
    } else {
      EXPECT_EQ(r.rststr, U(t.answer)) << t.vid.toString().toStdString();
      // A refused insert must not leave a row behind, for instance one under a new number.
      EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_bill")), before);
    }
  }
  // A change that names another voucher keeps the row where it is.
  const QString rid = Column(QStringLiteral("SELECT rid FROM demo_bill WHERE vid = 1 ORDER BY rid")).value(0);
  // The call succeeds even though it names voucher 2: the vid is passed over and the item is
  // written, so the row changes in place.
  const TVelCallResult moved = Invoke(QStringLiteral("sys_data"), QStringLiteral("update"), VoucherGlobal(kBillFunction, kBill), {},
                                      Params({{QStringLiteral("会话信息.操作表名"), kBill}, {QStringLiteral("rid"), rid},
                                              {QStringLiteral("vid"), 2}, {QStringLiteral("sItem"), U("改")}}));
  ASSERT_EQ(moved.result, 1) << moved.rststr.toStdString();
  EXPECT_EQ(Column(QStringLiteral("SELECT vid FROM demo_bill WHERE rid = %1").arg(rid)), (QStringList{QStringLiteral("1")}));
  EXPECT_EQ(Column(QStringLiteral("SELECT sItem FROM demo_bill WHERE rid = %1").arg(rid)), (QStringList{U("改")}));

  if (IsTcp()) return;  // the in-process run covers the database
  QStringList errors;
  // Eight callers insert 50 rows each. The vids are gathered in a set, so a number given out twice
  // would leave fewer than 8 × 50 = 400 entries.
  const QSet<QString> vids = VelParallelCalls(
      8, 50,
      [&](int t, int i) {
        return Server().Invoke(QStringLiteral("sys_data"), QStringLiteral("insert"), VoucherGlobal(kBillFunction, kBill), {},
                               Params({{QStringLiteral("会话信息.操作表名"), kBill}, {QStringLiteral("vid"), -1},
                                       {QStringLiteral("sBillNo"), QStringLiteral("P%1-%2").arg(t).arg(i)}}));
      },
      [](const TVelCallResult& r) { return ResultColumn(r.rstrs, QStringLiteral("demo_bill_vid")).value(0); }, errors);
  EXPECT_TRUE(errors.isEmpty()) << errors.value(0).toStdString();
  EXPECT_EQ(vids.size(), 400);
  // Counts the same thing in the database. The bill numbers starting with P keep the rows inserted
  // earlier in this test out of the count.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT vid) FROM demo_bill WHERE sBillNo LIKE 'P%'")), 400);
}

// ---- storing whole vouchers --------------------------------------------------------

// A line as the entry dialog sends it: its rid (0 for a new line), item and
// quantity.
struct TSentLine {
  // A rid of 0 is not sent as a number; Lines() leaves the field null for it.
  qint64 Rid;
  const char* Item;
  double Qty;
};

// One of the two designs: its function, data, head table, lines' table.
struct TDesign {
  const char* Name;
  // Head and Lines are the same name in the one-table design. A test that adds up the rows of both
  // must not count that table twice.
  QString Function, Data, Head, Lines;
};

class VoucherSaveTest : public VoucherObjectTest {
protected:
  void SetUp() override {
    VoucherObjectTest::SetUp();
    if (IsSkipped()) return;
    // Adds the second design to the orders of the base fixture, so each test can run its steps
    // over both.
    MakeOneTableVoucher();
  }
  std::vector<TDesign> Designs() const {
    return {{"head and line tables", kOrderFunction, kOrder, kOrder, QStringLiteral("demo_order_line")},
            {"one table", kBillFunction, kBill, kBill, kBill}};
  }
  // The lines under full names ("<table>_<column>") or short ones.
  static QVariant Lines(const TDesign& d, const std::vector<TSentLine>& lines, bool fullNames = true) {
    // Builds the recordset a save sends as its lines. The fields are set by position, so the
    // AddField calls and the SetValue calls below must keep the same order.
    TVelRecordsetPtr rs = TVelRecordset::Create();
    const QString prefix = fullNames ? d.Lines + QLatin1Char('_') : QString();
    rs->AddField(prefix + QStringLiteral("rid"), TVelFieldType::ftLargeint);
    rs->AddField(prefix + QStringLiteral("sItem"), TVelFieldType::ftWideString, 20);
    rs->AddField(prefix + QStringLiteral("nQty"), TVelFieldType::ftFloat);
    for (const TSentLine& line : lines) {
      rs->Append();
      if (line.Rid > 0) rs->SetValue(0, line.Rid);
      rs->SetValue(1, U(line.Item));
      rs->SetValue(2, line.Qty);
      rs->Post();
    }
    return VarFromRecordset(rs);
  }
  // The vid and the operation are set here and replace anything in the session. The bill number is
  // only a default, and a stamp is sent only if the test gives one; without it the save makes no
  // check for staleness.
  TVelCallResult Save(const TDesign& d, qint64 vid, const std::vector<TSentLine>& lines, std::map<QString, QVariant> session = {},
                      bool fullNames = true) {
    session[QStringLiteral("vid")] = vid;
    session[QStringLiteral("会话信息.操作名称")] = U("增加");
    session[QStringLiteral("会话信息.操作表名")] = d.Head;
    if (!session.count(QStringLiteral("sBillNo"))) session[QStringLiteral("sBillNo")] = QStringLiteral("N1");
    return Invoke(kVoucher, QStringLiteral("Save"), VoucherGlobal(d.Function, d.Data), Lines(d, lines, fullNames), Params(session));
  }
  // After a failed save the column is empty and the result is 0, which is no stored vid. The
  // failure itself is reported with the name of the design.
  qint64 SavedVid(const TDesign& d, const TVelCallResult& r) {
    EXPECT_EQ(r.result, 1) << d.Name << ": " << r.rststr.toStdString();
    return ResultColumn(r.rstrs, d.Head + QStringLiteral("_vid")).value(0).toLongLong();
  }
  // rid:item of the voucher's lines in their order.
  QStringList StoredLines(const TDesign& d, qint64 vid) {
    return Column(QStringLiteral("SELECT %1 || ':' || sItem FROM %2 WHERE vid = %3 ORDER BY orderno")
                      .arg(IsPg() ? QStringLiteral("CAST(rid AS varchar)") : QStringLiteral("rid"), d.Lines)
                      .arg(vid));
  }
  // The list follows orderno, so its index is the position in which the line was last sent. Tests
  // use it to send a stored line again under its own rid.
  QList<qint64> LineRids(const TDesign& d, qint64 vid) {
    QList<qint64> rids;
    for (const QString& v : Column(QStringLiteral("SELECT rid FROM %1 WHERE vid = %2 ORDER BY orderno").arg(d.Lines).arg(vid))) rids << v.toLongLong();
    return rids;
  }
  // In the one-table design the head has one row per line, hence the MAX. It does not show whether
  // all rows carry the same stamp; tests that need this count the rows.
  int Stamp(const TDesign& d, qint64 vid) {
    return Count(QStringLiteral("SELECT MAX(hSeqStamp) FROM %1 WHERE vid = ?").arg(d.Head), {vid});
  }
  int Rows(const QString& table) { return Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)); }
};

TEST_P(VoucherSaveTest, ANewVoucherThenASaveThatKeepsChangesAddsAndDropsLines) {
  for (const TDesign& d : Designs()) {
    const TVelCallResult r = Save(d, -1, {{0, "甲件", 1}, {0, "乙件", 2}, {0, "丙件", 3}}, {{QStringLiteral("sBillNo"), QStringLiteral("S1")}});
    const qint64 vid = SavedVid(d, r);
    // The orders already hold four vouchers and the bills two; 2 is the bound that fits both
    // designs.
    ASSERT_GT(vid, 2) << d.Name;  // past the vouchers already stored
    TVelRecordsetPtr head = VarToRecordset(r.rstrs);
    // The answer is a single head row, also where the voucher has just been stored as three rows
    // of one table.
    ASSERT_EQ(head->RecordCount(), 1) << d.Name;
    EXPECT_EQ(ResultColumn(r.rstrs, d.Head + QStringLiteral("_sBillNo")), QStringList{QStringLiteral("S1")}) << d.Name;
    const QList<qint64> rids = LineRids(d, vid);
    ASSERT_EQ(rids.size(), 3) << d.Name;
    EXPECT_EQ(Column(QStringLiteral("SELECT sItem FROM %1 WHERE vid = %2 ORDER BY orderno").arg(d.Lines).arg(vid)),
              (QStringList{U("甲件"), U("乙件"), U("丙件")}))
        << d.Name;
    EXPECT_EQ(Column(QStringLiteral("SELECT DISTINCT sBillNo FROM %1 WHERE vid = %2").arg(d.Head).arg(vid)), QStringList{QStringLiteral("S1")});
    EXPECT_EQ(Stamp(d, vid), 0) << d.Name;

    // Kept, changed, dropped, added; the sent order becomes the stored one.
    const TVelCallResult again = Save(d, vid, {{rids[1], "乙件改", 5}, {0, "丁件", 4}, {rids[0], "甲件", 1}},
                                      {{QStringLiteral("sBillNo"), QStringLiteral("S1b")}, {QStringLiteral("hSeqStamp"), 0}},
                                      /*fullNames=*/false);
    // The lines were sent in the order second, new, first, with short column names, and the third
    // was left out. The vid stays the same, since a save of a stored voucher changes it in place.
    EXPECT_EQ(SavedVid(d, again), vid) << d.Name;
    const QList<qint64> after = LineRids(d, vid);
    ASSERT_EQ(after.size(), 3) << d.Name;
    // Kept lines are found again by their rid and keep it, even when their text and position
    // change. Only the added line in the middle gets a rid of its own.
    EXPECT_EQ(after[0], rids[1]) << d.Name;
    EXPECT_EQ(after[2], rids[0]) << d.Name;
    EXPECT_FALSE(rids.contains(after[1])) << d.Name;
    EXPECT_EQ(Column(QStringLiteral("SELECT sItem FROM %1 WHERE vid = %2 ORDER BY orderno").arg(d.Lines).arg(vid)),
              (QStringList{U("乙件改"), U("丁件"), U("甲件")}))
        << d.Name;
    // A stored line missing from the sent set is deleted, so a caller has to send all lines it
    // wants to keep, not just the changed ones.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE rid = ?").arg(d.Lines), {rids[2]}), 0) << d.Name;
    EXPECT_EQ(Column(QStringLiteral("SELECT DISTINCT sBillNo FROM %1 WHERE vid = %2").arg(d.Head).arg(vid)), QStringList{QStringLiteral("S1b")});
    // Every row of the voucher carries the raised stamp.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE vid = ? AND hSeqStamp = 1").arg(d.Lines), {vid}), 3) << d.Name;
  }
  // A new voucher starts "1-编制" whatever the caller sends.
  const TDesign order = Designs()[0];
  // The caller sends "2-确认", which would get the voucher past confirmation in one step; the stored
  // status shows that it was not taken over.
  const qint64 vid = SavedVid(order, Save(order, -1, {{0, "件", 1}}, {{QStringLiteral("sStatus"), U("2-确认")}}));
  EXPECT_EQ(Column(QStringLiteral("SELECT sStatus FROM demo_order WHERE vid = %1").arg(vid)), QStringList{U("1-编制")});
}

TEST_P(VoucherSaveTest, RefusalsChangeNothing) {
  const TDesign order = Designs()[0];
  // A failing check step of the function's logic "增加".
  Conn().Execute(QStringLiteral("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sEnabled, sParameter, sMessage) VALUES (?, ?, 1, ?, ?, ?, ?)"),
                 {kOrderFunction, U("增加"), U("检查"), U("是"), QStringLiteral("SELECT COUNT(*) FROM demo_order_line WHERE vid = $vid AND nQty > 10"),
                  U("至少有一行数量超过 10。")});
  // The check counts the lines of the voucher being saved, so it can only run once they are
  // written. Its refusal has to undo them, and these two counts prove that neither a head nor a
  // line is left.
  const int heads = Rows(kOrder), lines = Rows(QStringLiteral("demo_order_line"));
  TVelCallResult r = Save(order, -1, {{0, "甲件", 1}, {0, "乙件", 2}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("至少有一行数量超过 10。"));
  EXPECT_EQ(Rows(kOrder), heads);
  EXPECT_EQ(Rows(QStringLiteral("demo_order_line")), lines);
  // A quantity of 12 meets the condition, so the same logic now lets the voucher through. It is
  // the one head this test adds.
  EXPECT_GT(SavedVid(order, Save(order, -1, {{0, "甲件", 1}, {0, "乙件", 12}})), 4);

  const qint64 line1 = LineRids(order, 1).value(0);
  struct Case {
    const char* what;
    qint64 vid;
    std::map<QString, QVariant> session;
    std::vector<TSentLine> lines;
    const char* message;
  };
  // Each line sent here has a quantity of 1, which the check logic above would refuse too. The
  // messages show that status, stamp, missing lines and a missing voucher are dealt with before
  // it. In the stale case the stored stamp is 0 and the caller sends 7. An empty set of lines is
  // refused and not read as the wish to delete them all.
  const std::vector<Case> cases{
      {"confirmed", 2, {}, {{0, "件", 1}}, "当前单据已经审核，不允许修改。"},
      {"closed", 4, {}, {{0, "件", 1}}, "当前单据已经关闭，不允许修改。"},
      {"stale", 1, {{QStringLiteral("hSeqStamp"), 7}}, {{line1, "改", 1}}, "单据已被系统管理员于"},
      {"no lines", 1, {}, {}, "当前单据没有明细信息，无法保存。"},
      {"gone", 99, {}, {{0, "件", 1}}, "要修改的单据不存在或已被删除。"},
  };
  for (const Case& c : cases) {
    r = Save(order, c.vid, c.lines, c.session);
    EXPECT_EQ(r.result, 0) << c.what;
    // Only the beginning is compared, because the message about a stale voucher goes on with
    // details after the user's name.
    EXPECT_TRUE(r.rststr.startsWith(U(c.message))) << c.what << ": " << r.rststr.toStdString();
  }
  EXPECT_EQ(Column(QStringLiteral("SELECT sItem FROM demo_order_line WHERE vid IN (1, 2, 4) ORDER BY rid")),
            (QStringList{U("螺丝"), U("螺母"), U("垫圈"), U("弹簧"), U("螺丝")}));
  // Update and Delete refuse confirmed and closed vouchers too.
  for (const char* method : {"Update", "Delete"})
    for (int vid : {2, 4}) {
      // Voucher 2 is confirmed and 4 is closed. The rule sits on the voucher and not on one
      // method, so changing and deleting are turned down like saving.
      r = Orders(QString::fromLatin1(method), {{QStringLiteral("vid"), vid}, {QStringLiteral("sRemark"), QStringLiteral("x")}});
      EXPECT_EQ(r.result, 0) << method << vid;
      EXPECT_TRUE(r.rststr.startsWith(U("当前单据已经"))) << r.rststr.toStdString();
    }
  EXPECT_EQ(Rows(kOrder), heads + 1);
}

TEST_P(VoucherSaveTest, ACopyIsANewVoucherAndLeavesItsSourceAlone) {
  for (const TDesign& d : Designs()) {
    const QList<qint64> source = LineRids(d, 1);
    const QStringList before = StoredLines(d, 1);
    // The lines still carry the rids of voucher 1, as when a dialog copies what it has loaded, but
    // the vid of -1 asks for a new voucher. The rids must then count for nothing; following them
    // would move or overwrite the source's lines.
    const qint64 copy = SavedVid(d, Save(d, -1, {{source[0], "螺丝", 1}, {source[1], "螺母", 9}}));
    EXPECT_NE(copy, 1) << d.Name;
    EXPECT_EQ(StoredLines(d, 1), before) << d.Name;
    const QList<qint64> copied = LineRids(d, copy);
    ASSERT_EQ(copied.size(), 2) << d.Name;
    // Each copied line has a rid of its own, so a later change to the copy cannot reach the
    // source.
    for (qint64 rid : copied) EXPECT_FALSE(source.contains(rid)) << d.Name;
  }
}

TEST_P(VoucherSaveTest, DeleteRemovesTheWholeVoucherOnceAndRefusesAStaleOne) {
  for (const TDesign& d : Designs()) {
    const qint64 vid = SavedVid(d, Save(d, -1, {{0, "甲件", 1}, {0, "乙件", 2}}));
    // The vid and the design are captured by reference, and each call gets its own copy of the
    // session, so a stamp sent once does not carry over to the next call.
    auto del = [&](std::map<QString, QVariant> session) {
      session[QStringLiteral("vid")] = vid;
      session[QStringLiteral("会话信息.操作表名")] = d.Head;
      session[QStringLiteral("会话信息.操作名称")] = U("删除");
      return Invoke(kVoucher, QStringLiteral("Delete"), VoucherGlobal(d.Function, d.Data), Params({}), Params(session));
    };
    // Every stored row of the voucher goes to the operation log, once.
    const QString logged = QStringLiteral("SELECT COUNT(*) FROM sys_log WHERE sAction = ? AND sFunction = ?");
    const int before = Count(logged, {U("删除"), d.Function});
    // The expected number of log entries is counted before the delete: one head and two lines make
    // 3 in the two-table design. In the one-table design the two rows are counted once, which is
    // what the comparison of the names is for.
    int rows = Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE vid = ?").arg(d.Head), {vid});
    if (d.Lines.compare(d.Head, Qt::CaseInsensitive) != 0) rows += Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE vid = ?").arg(d.Lines), {vid});
    // The stored stamp is 0, so 3 is refused, and no log entry may be left for a delete that did
    // not take place.
    TVelCallResult r = del({{QStringLiteral("hSeqStamp"), 3}});
    EXPECT_EQ(r.result, 0) << d.Name;
    EXPECT_TRUE(r.rststr.startsWith(U("单据已被"))) << r.rststr.toStdString();
    EXPECT_EQ(Count(logged, {U("删除"), d.Function}), before) << d.Name;
    r = del({{QStringLiteral("hSeqStamp"), 0}});
    EXPECT_EQ(r.result, 1) << d.Name << r.rststr.toStdString();
    EXPECT_EQ(Count(logged, {U("删除"), d.Function}), before + rows) << d.Name;
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE vid = ?").arg(d.Head), {vid}), 0) << d.Name;
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE vid = ?").arg(d.Lines), {vid}), 0) << d.Name;
    // The third call sends no stamp and finds nothing to delete. It is answered with a refusal,
    // not with a success that did nothing.
    r = del({});
    EXPECT_EQ(r.result, 0) << d.Name;
    EXPECT_EQ(r.rststr, U("要删除的单据不存在或已被删除。"));
  }
  // Voucher 1 was not named in any of the calls and still has both its lines.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_order_line WHERE vid = 1")), 2);
}

TEST_P(VoucherSaveTest, UpdateChangesTheLineRidNamesAndRaisesEveryStamp) {
  const TDesign order = Designs()[0];
  // The second line is chosen on purpose: an update that went to the first line or to all lines
  // would show in the comparisons below.
  const qint64 line = LineRids(order, 1).value(1);
  // One call writes to two tables: sRemark goes to the head and nQty to the line the rid names. No
  // stamp is sent, so none is compared.
  TVelCallResult r = Orders(QStringLiteral("Update"), {{QStringLiteral("vid"), 1},
                                                        {QStringLiteral("rid"), line},
                                                        {QStringLiteral("sRemark"), U("加急")},
                                                        {QStringLiteral("nQty"), 6}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Column(QStringLiteral("SELECT nQty FROM demo_order_line WHERE vid = 1 ORDER BY rid")).value(1).toDouble(), 6);
  EXPECT_EQ(Column(QStringLiteral("SELECT nQty FROM demo_order_line WHERE vid = 1 ORDER BY rid")).value(0).toDouble(), 1);
  EXPECT_EQ(Column(QStringLiteral("SELECT sRemark FROM demo_order WHERE vid = 1")), QStringList{U("加急")});
  // Only one line was changed, yet both carry the new stamp. The stamp belongs to the voucher as a
  // whole, so a caller who loaded the voucher earlier is found out whichever line it holds.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_order_line WHERE vid = 1 AND hSeqStamp = 1")), 2);
  // A line of another voucher is not reached through this one.
  r = Orders(QStringLiteral("Update"), {{QStringLiteral("vid"), 3}, {QStringLiteral("rid"), line}, {QStringLiteral("nQty"), 9}});
  // The rid exists but belongs to voucher 1, while the call names voucher 3. Both have to fit
  // together, or the line would change without the checks and the stamp of its own voucher.
  EXPECT_EQ(r.result, 0);
  // The first update raised the stamp to 1, so a caller that still sends 0 has an old copy and is
  // refused.
  r = Orders(QStringLiteral("Update"), {{QStringLiteral("vid"), 1}, {QStringLiteral("hSeqStamp"), 0}, {QStringLiteral("sRemark"), U("晚了")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.startsWith(U("单据已被"))) << r.rststr.toStdString();
}

TEST_P(VoucherSaveTest, SaveSingleFindsTheHeadByItsKeyFields) {
  for (const TDesign& d : Designs()) {
    // The key fields travel in the global parameters, as a list of names separated by semicolons,
    // and their values in the session. Each call brings one line along with the head.
    auto single = [&](const char* keys, const char* bill, const char* item) {
      QVariant global = VoucherGlobal(d.Function, d.Data);
      TVelParameters g(global);
      g.SetValue(QStringLiteral("单据信息.单据头AK字段"), QString::fromLatin1(keys));
      return Invoke(kVoucher, QStringLiteral("SaveSingle"), g.Str(), QVariant(),
                    Params({{QStringLiteral("sBillNo"), QString::fromLatin1(bill)}, {QStringLiteral("sItem"), U(item)}, {QStringLiteral("nQty"), 2}}));
    };
    const qint64 vid = SavedVid(d, single("sBillNo;", "G1", "甲件"));
    // No voucher with G1 was stored before the first call, so that one created it. The second
    // finds it by the bill number and adds its line, which makes two lines under one vid.
    EXPECT_EQ(SavedVid(d, single("sBillNo;", "G1", "乙件")), vid) << d.Name;
    EXPECT_EQ(LineRids(d, vid).size(), 2) << d.Name;
    EXPECT_NE(SavedVid(d, single("sBillNo;", "G2", "丙件")), vid) << d.Name;
    // An unknown field, text that is not a field name and an empty list are all refused. Without a
    // usable key no head can be told from another, and the lines of G1 stay at two.
    for (const char* keys : {"sNoSuch;", "sBillNo;1=1 OR sBillNo", ""}) {
      const TVelCallResult r = single(keys, "G1", "丁件");
      EXPECT_EQ(r.result, 0) << keys;
    }
    EXPECT_EQ(LineRids(d, vid).size(), 2) << d.Name;
  }
}

TEST_P(VoucherSaveTest, QueryHeadKeepsAUserToTheirLevel) {
  // The levels are paths. The user is placed at 总部\华北 together with voucher 4, while voucher 3
  // lies in the neighbouring branch 总部\华南.
  Conn().Execute(QStringLiteral("UPDATE demo_order SET hPersonLevel = ? WHERE vid = 3"), {U("总部\\华南")});
  Conn().Execute(QStringLiteral("UPDATE demo_order SET hPersonLevel = ? WHERE vid = 4"), {U("总部\\华北")});
  Conn().Execute(QStringLiteral("UPDATE sys_user SET iLevel = 1, sPersonLevel = ? WHERE sUserCode = 'demo'"), {U("总部\\华北")});
  Row("sys_deploy", {{"sSystem", U("演示")}, {"sName", U("演示\\演示订单")}, {"sFunction", kOrderFunction}, {"sVisible", U("是")},
                     {"iLevel", 1}});
  Row("sys_grant", {{"sUserName", U("演示用户")}, {"sFunction", U("演示\\演示订单")}, {"sGrant", U("增加")}, {"iLevel", 1},
                    {"sHasGrant", U("是")}});
  // The log-on comes after the user's level, the deployment and the grant are written, and the
  // calls below then run as this user instead of the administrator.
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  // Vouchers 1 and 2 were given no level by this test and stay visible; only 3 is kept from the
  // user.
  EXPECT_EQ(Heads({}), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}));
  // The item occurs in vouchers 1, 3 and 4. A condition from the caller narrows the list but does
  // not bring back voucher 3.
  EXPECT_EQ(Heads({{QStringLiteral("wherestr"), U("demo_order_line.sItem = '螺丝'")}}), (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
  const TVelCallResult r = Orders(QStringLiteral("QueryHead"), {{QStringLiteral("wherestr"), QStringLiteral("1 = 1; DROP TABLE demo_order")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_order")), 4);
}

TEST_P(VoucherSaveTest, ConcurrentSavesGiveDistinctVidsAndOneWinnerPerStamp) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  const TDesign order = Designs()[0];
  const QVariant global = VoucherGlobal(order.Function, order.Data);
  const QVariant lines = Lines(order, {{0, "甲件", 1}, {0, "乙件", 2}});
  QStringList errors;
  // Eight callers store 25 new vouchers each, all with the same two lines: 200 different vids and
  // 400 lines are expected. A number given out twice would show in the set, a lost or doubled line
  // in the last count.
  const QSet<QString> vids = VelParallelCalls(
      8, 25,
      [&](int t, int i) {
        return Server().Invoke(kVoucher, QStringLiteral("Save"), global, lines,
                               Params({{QStringLiteral("vid"), -1}, {QStringLiteral("sBillNo"), QStringLiteral("P%1-%2").arg(t).arg(i)}}));
      },
      [](const TVelCallResult& r) { return ResultColumn(r.rstrs, QStringLiteral("demo_order_vid")).value(0); }, errors);
  EXPECT_TRUE(errors.isEmpty()) << errors.value(0).toStdString();
  EXPECT_EQ(vids.size(), 200);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT vid) FROM demo_order WHERE sBillNo LIKE 'P%'")), 200);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_order_line WHERE vid IN (SELECT vid FROM demo_order WHERE sBillNo LIKE 'P%')")), 400);

  errors.clear();
  // Now all eight change the same voucher and all send the stamp 0. The first to finish raises it
  // to 1, and the other seven then hold an old stamp.
  const QList<qint64> rids = LineRids(order, 1);
  VelParallelCalls(
      8, 1,
      [&](int t, int) {
        return Server().Invoke(kVoucher, QStringLiteral("Save"), global, Lines(order, {{rids[0], "甲", double(t)}, {rids[1], "乙", 1}}),
                               Params({{QStringLiteral("vid"), 1}, {QStringLiteral("hSeqStamp"), 0}, {QStringLiteral("sBillNo"), QStringLiteral("B1")}}));
      },
      [](const TVelCallResult&) { return QString(); }, errors);
  ASSERT_EQ(errors.size(), 7) << errors.join(u'|').toStdString();
  for (const QString& e : errors) EXPECT_TRUE(e.startsWith(U("单据已被系统管理员于"))) << e.toStdString();
  // The stamp was raised once, so the seven refused saves did not write in between either.
  EXPECT_EQ(Stamp(order, 1), 1);
}

TEST_P(VoucherObjectTest, AUserListsTheFunctionsOwnDataAndChangesHeadsWithTheGrantOnly) {
  MakeOneTableVoucher();
  Row("sys_deploy", {{"sSystem", U("演示")}, {"sName", U("演示\\演示订单")}, {"sFunction", kOrderFunction}, {"sVisible", U("是")},
                     {"iLevel", 1}});
  // The user gets the grant 增加 only. Listing the heads works with it, while the update further
  // down asks for 修改.
  Row("sys_grant", {{"sUserName", U("演示用户")}, {"sFunction", U("演示\\演示订单")}, {"sGrant", U("增加")}, {"iLevel", 1},
                    {"sHasGrant", U("是")}});
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  EXPECT_EQ(Heads({}).size(), 4);
  // The function is one the user may use, but the data belongs to another function. The pair is
  // refused, so a grant for one function does not open the data of the rest.
  TVelCallResult r = Invoke(kVoucher, QStringLiteral("QueryHead"), VoucherGlobal(kOrderFunction, kBill), QVariant(), Params({}));
  EXPECT_EQ(r.result, 0);
  EXPECT_FALSE(r.rststr.isEmpty());
  r = Orders(QStringLiteral("Update"), {{QStringLiteral("vid"), 1}, {QStringLiteral("sRemark"), QStringLiteral("x")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.contains(U("“修改”权限"))) << r.rststr.toStdString();
  EXPECT_EQ(Column(QStringLiteral("SELECT sRemark FROM demo_order WHERE vid = 1")), QStringList{QString()});
}


// ---- status changes and the line audit ---------------------------------------------

class VoucherStatusTest : public VoucherSaveTest {
protected:
  void SetUp() override {
    VoucherSaveTest::SetUp();
    if (IsSkipped()) return;
    // The bills were inserted without a status. They are set to the first one here, so both
    // designs start the status tests from the same point for voucher 1.
    Conn().Execute(QStringLiteral("UPDATE demo_bill SET sStatus = ?"), {U("1-编制")});
  }
  // A status operation through the data object's update, as the status
  // window sends it: the voucher's vid and the status it was listed in.
  TVelCallResult Change(const TDesign& d, const char* op, qint64 vid, std::map<QString, QVariant> session = {}) {
    session[QStringLiteral("vid")] = vid;
    session[QStringLiteral("会话信息.操作名称")] = U(op);
    // The head table is only a default: the line audit sends the lines' table instead, through the
    // same operation name.
    if (!session.count(QStringLiteral("会话信息.操作表名"))) session[QStringLiteral("会话信息.操作表名")] = d.Head;
    return Invoke(QStringLiteral("sys_data"), QStringLiteral("update"), VoucherGlobal(d.Function, d.Data), QVariant(), Params(session));
  }
  // Gives one entry for an order and one per line for a bill, so a test can see whether a row of
  // the voucher was left behind in its old status.
  QStringList Statuses(const TDesign& d, qint64 vid) {
    return Column(QStringLiteral("SELECT sStatus FROM %1 WHERE vid = %2 ORDER BY rid").arg(d.Head).arg(vid));
  }
  // A line that was not audited yet may hold a null flag; it is read as an empty string to be
  // compared with the expected lists.
  QStringList Checked(const TDesign& d, qint64 vid) {
    return Column(QStringLiteral("SELECT COALESCE(hChecked, '') FROM %1 WHERE vid = %2 ORDER BY rid").arg(d.Lines).arg(vid));
  }
  // A demo user of level 1 holding only these grants of both functions.
  void LogOnWithGrants(const QStringList& grants) {
    // The deployed name, "演示\" followed by the function, must be the same text in both tables,
    // since the grant refers to the function by it.
    for (const QString& f : {kOrderFunction, kBillFunction}) {
      Row("sys_deploy", {{"sSystem", U("演示")}, {"sName", U("演示\\") + f}, {"sFunction", f}, {"sVisible", U("是")}, {"iLevel", 1}});
      for (const QString& g : grants)
        Row("sys_grant", {{"sUserName", U("演示用户")}, {"sFunction", U("演示\\") + f}, {"sGrant", g}, {"iLevel", 1}, {"sHasGrant", U("是")}});
    }
    Conn().Execute(QStringLiteral("UPDATE sys_user SET iLevel = 1 WHERE sUserCode = 'demo'"));
    LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  }
};

// The four operations walk a voucher round the cycle on both designs: every
// row of the vid moves, the stamp rises, another voucher stays; from a wrong
// status, or one other than the caller listed, nothing changes.
TEST_P(VoucherStatusTest, TransitionsMoveEveryRowFromTheirOldStatusOnly) {
  struct Step {
    const char* op;
    const char* listed;  // "<head>_sStatus" sent; nullptr: none
    const char* refusedFrom;  // nullptr: moves; else the status named in the refusal
    const char* after;
  };
  // The steps build on each other and lead from 1-编制 through 2-确认 and 3-关闭 back to the start, so
  // the second design and the checks after the loop find the voucher as it was. Four of the twelve
  // steps move it. Two of the refused ones fit the operation or repeat it but name an outdated
  // status, such as 3-关闭 for a voucher that is still 1-编制.
  const std::vector<Step> steps{
      {"反审核", nullptr, "1-编制", "1-编制"}, {"结案", nullptr, "1-编制", "1-编制"},   {"反结案", nullptr, "1-编制", "1-编制"},
      {"审核", "3-关闭", "1-编制", "1-编制"},  {"审核", "1-编制", nullptr, "2-确认"},   {"审核", "1-编制", "2-确认", "2-确认"},
      {"反结案", nullptr, "2-确认", "2-确认"}, {"结案", "2-确认", nullptr, "3-关闭"},   {"结案", nullptr, "3-关闭", "3-关闭"},
      {"反审核", nullptr, "3-关闭", "3-关闭"}, {"反结案", "3-关闭", nullptr, "2-确认"}, {"反审核", "2-确认", nullptr, "1-编制"},
  };
  for (const TDesign& d : Designs()) {
    const qint64 vid = 1;
    const QStringList other = Statuses(d, 2);
    int stamp = Stamp(d, vid);
    for (const Step& step : steps) {
      std::map<QString, QVariant> session;
      if (step.listed) {
        // The two names carry different things: the full name holds the status the caller saw in
        // its list, the short one the status it wants to reach.
        session[d.Head + QStringLiteral("_sStatus")] = U(step.listed);
        session[QStringLiteral("sStatus")] = VelVoucherTransition(U(step.op)).NewStatus;
      }
      const TVelCallResult r = Change(d, step.op, vid, session);
      const std::string what = std::string(d.Name) + " " + step.op;
      if (step.refusedFrom) {
        EXPECT_EQ(r.result, 0) << what;
        // The message names the stored status, not the one that was sent, so the user learns how
        // the voucher really stands.
        EXPECT_EQ(r.rststr, U("单据的状态已经是“%1”，不能进行“%2”。").arg(U(step.refusedFrom), U(step.op))) << what;
        EXPECT_EQ(Stamp(d, vid), stamp) << what;
      } else {
        ASSERT_EQ(r.result, 1) << what << ": " << r.rststr.toStdString();
        EXPECT_EQ(ResultColumn(r.rstrs, d.Head + QStringLiteral("_sStatus")), QStringList{U(step.after)}) << what;
        // Each successful step raises the stamp by exactly one, and the refused ones leave it
        // alone; after a full round it stands four higher.
        EXPECT_EQ(Stamp(d, vid), ++stamp) << what;
      }
      const QStringList statuses = Statuses(d, vid);
      EXPECT_FALSE(statuses.isEmpty());
      for (const QString& s : statuses) EXPECT_EQ(s, U(step.after)) << what;
    }
    EXPECT_EQ(Statuses(d, 2), other) << d.Name;
    // Every line carries the voucher's stamp.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE vid = 1 AND hSeqStamp <> %2").arg(d.Lines).arg(stamp)), 0) << d.Name;
  }
  // The head row's rid finds its voucher as well; a voucher that is gone is named.
  TVelCallResult r = Invoke(QStringLiteral("sys_data"), QStringLiteral("update"), VoucherGlobal(kOrderFunction, kOrder), QVariant(),
                            Params({{QStringLiteral("rid"), Count(QStringLiteral("SELECT rid FROM demo_order WHERE vid = 3"))},
                                    {QStringLiteral("会话信息.操作名称"), U("审核")}}));
  // This call sent a rid and no vid. The voucher is found through its head row and confirmed like
  // any other.
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Statuses(Designs()[0], 3), QStringList{U("2-确认")});
  r = Change(Designs()[0], "审核", 99);
  EXPECT_EQ(r.rststr, U("要审核的单据不存在或已被删除。"));
  // A status operation on the lines' table without the audit flag is refused, and the voucher
  // keeps its status.
  r = Change(Designs()[0], "审核", 1, {{QStringLiteral("会话信息.操作表名"), QStringLiteral("demo_order_line")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Statuses(Designs()[0], 1), QStringList{U("1-编制")});
}

// "审核" alone grants all four; another operation's own grant serves for it
// only; without either the refusal names "审核".
TEST_P(VoucherStatusTest, TheGrantOfConfirmingAllowsAllFour) {
  const TDesign order = Designs()[0];
  LogOnWithGrants({U("审核")});
  // The sequence is a legal round through the statuses, so a refusal could only come from the
  // grants. It ends at 1-编制, ready for the second half.
  for (const char* op : {"审核", "结案", "反结案", "反审核"}) {
    const TVelCallResult r = Change(order, op, 1);
    EXPECT_EQ(r.result, 1) << op << ": " << r.rststr.toStdString();
  }
  EXPECT_EQ(Statuses(order, 1), QStringList{U("1-编制")});
  // Holding "结案" instead: that operation only.
  Conn().Execute(QStringLiteral("UPDATE sys_grant SET sGrant = ? WHERE sGrant = ?"), {U("结案"), U("审核")});
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  TVelCallResult r = Change(order, "审核", 1);
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.contains(U("“审核”权限"))) << r.rststr.toStdString();
  // Voucher 2 starts out confirmed and can be closed directly. Taking that back is a different
  // operation, for which neither its own grant nor 审核 is held, so it stays closed.
  r = Change(order, "结案", 2);
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  r = Change(order, "反结案", 2);
  EXPECT_TRUE(r.rststr.contains(U("“审核”权限"))) << r.rststr.toStdString();
  EXPECT_EQ(Statuses(order, 2), QStringList{U("3-关闭")});
}

// The line audit: "审核" with "hChecked" and the line's own status sets the
// flag of the line "rid" names and nothing else; the generic change writes
// neither the flag nor the status.
TEST_P(VoucherStatusTest, TheLineAuditSetsTheFlagOfOneLine) {
  for (const TDesign& d : Designs()) {
    const QList<qint64> lines = LineRids(d, 1);
    ASSERT_GE(lines.size(), 2) << d.Name;
    const int stamp = Stamp(d, 1);
    // The presence of hChecked turns 审核 from a status change into the audit of one line. The
    // lines' table is sent as well, and Change() leaves it in place.
    auto audit = [&](qint64 rid, const char* flag, std::map<QString, QVariant> session = {}) {
      session[QStringLiteral("rid")] = rid;
      session[QStringLiteral("hChecked")] = U(flag);
      session[QStringLiteral("会话信息.操作表名")] = d.Lines;
      return Change(d, "审核", 1, session);
    };
    TVelCallResult r = audit(lines[1], "是", {{QStringLiteral("sStatus"), U("1-编制")}});
    ASSERT_EQ(r.result, 1) << d.Name << ": " << r.rststr.toStdString();
    EXPECT_EQ(ResultColumn(r.rstrs, d.Lines + QStringLiteral("_hChecked")), QStringList{U("是")});
    // One entry per line, empty at first. Only the audited position is set, so a flag written to a
    // neighbouring line would break the comparison.
    QStringList expected(lines.size(), QString());
    expected[1] = U("是");
    EXPECT_EQ(Checked(d, 1), expected) << d.Name;
    EXPECT_EQ(Statuses(d, 1).value(0), U("1-编制")) << d.Name;
    // The audit changes the voucher too and raises its stamp once, although just one line was
    // touched and the status stays.
    EXPECT_EQ(Stamp(d, 1), stamp + 1) << d.Name;
    // This time no status is sent: it is optional for an audit. Withdrawing the approval stores 否
    // and does not go back to an empty flag.
    r = audit(lines[1], "否");
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    expected[1] = U("否");
    EXPECT_EQ(Checked(d, 1), expected) << d.Name;
    // A confirmed voucher's lines are audited as well.
    Conn().Execute(QStringLiteral("UPDATE %1 SET sStatus = ? WHERE vid = 1").arg(d.Head), {U("2-确认")});
    EXPECT_EQ(audit(lines[0], "是", {{QStringLiteral("sStatus"), U("2-确认")}}).result, 1) << d.Name;
    expected[0] = U("是");
    struct Refusal {
      qint64 rid;
      const char* flag;
      const char* message;
    };
    // The flag takes just two values, and a rid without a row is reported as a missing record.
    // Neither call may change a flag that is already set, which the comparison after the loop
    // checks.
    for (const Refusal& x : std::vector<Refusal>{{lines[0], "可能", "审核标志只能是“是”或“否”。"}, {999999, "是", "要审核的记录不存在或已被删除。"}}) {
      r = audit(x.rid, x.flag);
      EXPECT_EQ(r.result, 0) << d.Name;
      EXPECT_EQ(r.rststr, U(x.message)) << d.Name;
    }
    EXPECT_EQ(Checked(d, 1), expected) << d.Name;
    EXPECT_EQ(Statuses(d, 1).value(0), U("2-确认")) << d.Name;
  }
  // A 修改 of the record through the data object or the voucher object
  // writes neither the status nor the flag.
  const TDesign order = Designs()[0];
  // Voucher 3 is still 1-编制 and can be edited, so the changes below succeed and only the protected
  // fields are passed over.
  const qint64 head = Count(QStringLiteral("SELECT rid FROM demo_order WHERE vid = 3"));
  TVelCallResult r = Invoke(QStringLiteral("sys_data"), QStringLiteral("update"), VoucherGlobal(kOrderFunction, kOrder), QVariant(),
                            Params({{QStringLiteral("rid"), head},
                                    {QStringLiteral("会话信息.操作表名"), kOrder},
                                    {QStringLiteral("会话信息.操作名称"), U("修改")},
                                    {QStringLiteral("sStatus"), U("3-关闭")},
                                    {QStringLiteral("hChecked"), U("是")},
                                    {QStringLiteral("sRemark"), U("改")}}));
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  r = Orders(QStringLiteral("Update"), {{QStringLiteral("vid"), 3}, {QStringLiteral("sStatus"), U("2-确认")}, {QStringLiteral("sRemark"), U("再改")}});
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  // The three parts are status, flag and remark. The remark comes from the second update, while
  // the status and the empty flag are as they were before both.
  EXPECT_EQ(Column(QStringLiteral("SELECT sStatus || '/' || COALESCE(hChecked, '') || '/' || sRemark FROM demo_order WHERE vid = 3")),
            QStringList{U("1-编制//再改")});
}

// A logic of the operation's name answers instead of the status change.
TEST_P(VoucherStatusTest, AFunctionsOwnLogicReplacesTheStatusChange) {
  // The statement finds its row through $rid, which is filled from the call. That is why the
  // head's rid is sent along with the vid.
  Conn().Execute(QStringLiteral("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sEnabled, sParameter) VALUES (?, ?, 1, ?, ?, ?)"),
                 {kOrderFunction, U("结案"), U("执行"), U("是"), QStringLiteral("UPDATE demo_order SET sRemark = 'closed by logic' WHERE rid = $rid")});
  const qint64 head = Count(QStringLiteral("SELECT rid FROM demo_order WHERE vid = 2"));
  const TVelCallResult r = Change(Designs()[0], "结案", 2, {{QStringLiteral("rid"), head}});
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  // From 2-确认 the operation would normally lead to 3-关闭. The status stays and the remark is
  // written, so the logic ran in place of the status change and not in addition to it.
  EXPECT_EQ(Column(QStringLiteral("SELECT sStatus || '/' || sRemark FROM demo_order WHERE vid = 2")), QStringList{U("2-确认/closed by logic")});
}

// Eight users confirm one voucher at once: one succeeds, the others are told
// its status has changed; it is confirmed once.
TEST_P(VoucherStatusTest, OfEightConcurrentConfirmationsOneSucceeds) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  for (const TDesign& d : Designs()) {
    const QVariant global = VoucherGlobal(d.Function, d.Data);
    const int stamp = Stamp(d, 1);
    QStringList errors;
    VelParallelCalls(
        8, 1,
        [&](int, int) {
          return Server().Invoke(QStringLiteral("sys_data"), QStringLiteral("update"), global, QVariant(),
                                 Params({{QStringLiteral("vid"), 1},
                                         {QStringLiteral("sStatus"), U("2-确认")},
                                         {d.Head + QStringLiteral("_sStatus"), U("1-编制")},
                                         {QStringLiteral("会话信息.操作表名"), d.Head},
                                         {QStringLiteral("会话信息.操作名称"), U("审核")}}));
        },
        [](const TVelCallResult&) { return QString(); }, errors);
    // All eight send the same listed status, which is true for the first one only. The others find
    // 2-确认 in the database and get the same refusal as in a single call.
    ASSERT_EQ(errors.size(), 7) << d.Name << ": " << errors.join(u'|').toStdString();
    for (const QString& e : errors) EXPECT_EQ(e, U("单据的状态已经是“2-确认”，不能进行“审核”。")) << d.Name;
    EXPECT_EQ(Stamp(d, 1), stamp + 1) << d.Name;
  }
}

// A module's writer of the lines' table sees every line a save adds,
// changes and drops, and its refusal takes the whole save back.
TEST_P(VoucherSaveTest, AModulesWriterOfTheLinesSeesEveryLineASaveWrites) {
  for (const TDesign& d : Designs()) {
    QStringList seen;
    TVelTableWriter writer;
    writer.Table = d.Lines;
    // The callback runs after the row is written and through the context of the save itself, so
    // its query sees the new quantity before the save is complete.
    writer.After = [&seen, &d](TVelCallContext& c, const TVelTableWrite& w) {
      seen << QString::number(int(w.Kind));
      // A deleted line can no longer be read, so the check of the quantity is left out for it; the
      // kind has been noted by then.
      if (w.Kind == TVelWriteKind::wkDelete) return;
      TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT nQty FROM %1 WHERE rid = ?").arg(d.Lines), {w.Rid});
      rs->First();
      if (rs->AsFloat(0) < 0) throw EVelError(U("数量不能小于零。"));
    };
    VelModuleOperations::RegisterWriter(writer);
    // The registration outlives the loop body, but the callback refers to seen and d, which do
    // not. The destructor takes the writer back on each way out, also when an ASSERT ends the test
    // early.
    struct TTakeBack {
      QString Table;
      ~TTakeBack() { VelModuleOperations::RemoveWriter(Table); }
    } takeBack{d.Lines};

    const qint64 vid = SavedVid(d, Save(d, -1, {{0, "甲件", 1}, {0, "乙件", 2}}));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("0"), QStringLiteral("0")})) << d.Name;
    const QList<qint64> rids = LineRids(d, vid);
    ASSERT_EQ(rids.size(), 2) << d.Name;
    seen.clear();
    const QStringList before = StoredLines(d, vid);
    // This save would change one line to −1 and drop the other. The exception's text becomes the
    // answer, and both lines must still be stored afterwards, the dropped one included.
    TVelCallResult r = Save(d, vid, {{rids[0], "甲件", -1}}, {{QStringLiteral("hSeqStamp"), 0}});
    EXPECT_EQ(r.result, 0) << d.Name;
    EXPECT_EQ(r.rststr, U("数量不能小于零。")) << d.Name;
    EXPECT_EQ(StoredLines(d, vid), before) << d.Name;
    seen.clear();
    // The stamp 0 is still accepted here, which shows that the refused save did not raise it.
    EXPECT_EQ(SavedVid(d, Save(d, vid, {{rids[0], "甲件", 4}}, {{QStringLiteral("hSeqStamp"), 0}})), vid) << d.Name;
    // One line kept and changed, the other dropped.
    EXPECT_TRUE(seen.contains(QStringLiteral("1"))) << d.Name;
    EXPECT_TRUE(seen.contains(QStringLiteral("2"))) << d.Name;
    EXPECT_EQ(LineRids(d, vid), QList<qint64>{rids[0]}) << d.Name;
  }
}

// The derived fixtures are suites of their own in the test framework: they inherit the helpers but
// not the tests of their base, so each needs its own instantiation.
VEL_INSTANTIATE_DORVANE_TEST(VoucherObjectTest);
VEL_INSTANTIATE_DORVANE_TEST(VoucherSaveTest);
VEL_INSTANTIATE_DORVANE_TEST(VoucherStatusTest);

}  // namespace VoucherObjectTests
