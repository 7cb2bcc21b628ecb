// The voucher object on both engines: heads listed one row per voucher
// (head and line tables joined by vid, or one table with the head on every
// line), under the conditions, the data slice and the function's logics;
// head fields written on every line of one voucher and nowhere else.
#include "DataFixture.h"

#include "core/VelCreateTableSqlGenerator.h"
#include "core/VelTableSchema.h"
#include "dorvane/schema/VelSuiteBuilder.h"

#include <tuple>

namespace VoucherObjectTests {

namespace {

const QString kVoucher = QStringLiteral("sys_voucher");
const QString kOrder = QStringLiteral("demo_order");
const QString kOrderFunction = QStringLiteral("演示订单");
const QString kBill = QStringLiteral("demo_bill");
const QString kBillFunction = QStringLiteral("演示单据");

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

using TFields = std::vector<std::pair<const char*, TVelDataType>>;

}  // namespace

class VoucherObjectTest : public DorvaneTest {
protected:
  void SetUp() override {
    DorvaneTest::SetUp();
    if (IsSkipped()) return;
    MakeTable(kOrder, {{"sBillNo", dtString}, {"sStatus", dtString}, {"sRemark", dtString}, {"nAmount", dtFloat}});
    MakeTable(QStringLiteral("demo_order_line"), {{"sItem", dtString}, {"nQty", dtFloat}, {"nAmount", dtFloat}});
    Row("sys_data", {{"sDataName", kOrder}, {"sKind", U("单据")}, {"sCaption", U("订单")}, {"sTableName", kOrder}});
    int order = 0;
    for (const auto& [table, field, group] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"demo_order", "sBillNo", "基本"}, {"demo_order", "sStatus", "基本"}, {"demo_order", "sRemark", "基本"},
             {"demo_order", "nAmount", "基本"}, {"demo_order_line", "sItem", "明细"}, {"demo_order_line", "nQty", "明细"},
             {"demo_order_line", "nAmount", "明细"}})
      Element(kOrder, QString::fromLatin1(table), field, group, ++order);
    Function(kOrderFunction, kOrder);
    LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
    for (const auto& [vid, bill, status, amount] : std::vector<std::tuple<int, const char*, const char*, double>>{
             {1, "B1", "1-编制", 100}, {2, "B2", "2-确认", 300}, {3, "B3", "1-编制", 50}, {4, "B4", "3-关闭", 700}})
      Line(kOrderFunction, kOrder, "demo_order",
           {{QStringLiteral("vid"), vid}, {QStringLiteral("sBillNo"), U(bill)}, {QStringLiteral("sStatus"), U(status)},
            {QStringLiteral("nAmount"), amount}});
    for (const auto& [vid, item, amount] : std::vector<std::tuple<int, const char*, double>>{
             {1, "螺丝", 40}, {1, "螺母", 60}, {2, "垫圈", 300}, {3, "螺丝", 50}, {4, "弹簧", 300}, {4, "螺丝", 400}})
      Line(kOrderFunction, kOrder, "demo_order_line",
           {{QStringLiteral("vid"), vid}, {QStringLiteral("sItem"), U(item)}, {QStringLiteral("nQty"), 1}, {QStringLiteral("nAmount"), amount}});
  }

  void MakeTable(const QString& name, const TFields& fields) {
    TVelTableSchema schema(name);
    schema.AddSystemFields();
    for (const auto& [field, type] : fields) schema.AddField(QString::fromLatin1(field), type, type == dtString ? 20 : 28, type == dtString ? 0 : 6);
    TVelCreateTableSqlGenerator gen(IsPg() ? dbkSqlServer : dbkAccess, &schema);
    gen.Gen();
    for (int i = 0; i < gen.Count(); ++i) Conn().Execute(gen.Item(i));
  }
  void Row(const char* table, const QVariantMap& values) { VelSuiteBuilder::InsertRow(Conn(), QString::fromLatin1(table), values); }
  // A row of a business table, added through the data object.
  void Line(const QString& function, const QString& data, const char* table, const std::map<QString, QVariant>& values) {
    std::map<QString, QVariant> session = values;
    session[QStringLiteral("会话信息.操作表名")] = QString::fromLatin1(table);
    session[QStringLiteral("会话信息.操作名称")] = U("增加");
    const TVelCallResult r = Invoke(QStringLiteral("sys_data"), QStringLiteral("insert"), VoucherGlobal(function, data), {}, Params(session));
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  }
  void Element(const QString& data, const QString& table, const char* field, const char* group, int order) {
    Row("sys_element", {{"sDataName", data}, {"sTableName", table}, {"sFieldName", QString::fromLatin1(field)},
                        {"sFullName", table + QLatin1Char('_') + QString::fromLatin1(field)}, {"sCaption", QString::fromLatin1(field)},
                        {"sDataType", U("字符串")}, {"sGroup", U(group)}, {"iMaxLength", 20}, {"orderno", order}});
  }
  void Function(const QString& function, const QString& data) {
    Row("sys_function", {{"sSystem", U("演示")}, {"sFunction", function}, {"sCaption", function}, {"sDataName", data},
                         {"sKind", U("单据")}, {"sEnabled", U("是")}, {"iLevel", 1}});
  }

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
  QStringList Heads(const std::map<QString, QVariant>& session, const char* column = "vid") {
    const TVelCallResult r = Orders(QStringLiteral("QueryHead"), session);
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    return ResultColumn(r.rstrs, kOrder + QLatin1Char('_') + QString::fromLatin1(column));
  }
  QStringList Column(const QString& sql) {
    QStringList values;
    TVelRecordsetPtr rs = Conn().Query(sql);
    for (rs->First(); !rs->Eof(); rs->Next()) values << rs->AsString(0);
    return values;
  }

  // A voucher kept in one table: head values (sBillNo, sCustomer) on every
  // line (sItem, nQty); two vouchers with two and three lines.
  void MakeOneTableVoucher() {
    MakeTable(kBill, {{"sBillNo", dtString}, {"sCustomer", dtString}, {"sItem", dtString}, {"nQty", dtFloat}});
    Row("sys_data", {{"sDataName", kBill}, {"sKind", U("单据")}, {"sCaption", U("单据")}, {"sTableName", kBill}});
    int order = 0;
    for (const auto& [field, group] : std::vector<std::pair<const char*, const char*>>{
             {"sBillNo", "基本"}, {"sCustomer", "基本"}, {"sItem", "明细"}, {"nQty", "明细"}})
      Element(kBill, kBill, field, group, ++order);
    Function(kBillFunction, kBill);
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
  for (int i = 0; i < rs->FieldCount(); ++i)
    EXPECT_FALSE(rs->FieldDef(i).Name.startsWith(QStringLiteral("demo_order_line"))) << rs->FieldDef(i).Name.toStdString();

  struct Case {
    const char* where;
    const char* having;
    QStringList vids;
  };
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
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_order")), 4);
}

TEST_P(VoucherObjectTest, QueryHeadKeepsTheDataSliceAndRunsALogicOfTheOperationsName) {
  Conn().Execute(QStringLiteral("UPDATE sys_data SET sSheet = 'north' WHERE sDataName = 'demo_order'"));
  Conn().Execute(QStringLiteral("UPDATE demo_order SET hSheet = 'north' WHERE vid IN (2, 4)"));
  EXPECT_EQ(Heads({}), (QStringList{QStringLiteral("2"), QStringLiteral("4")}));

  Conn().Execute(QStringLiteral("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sEnabled, sParameter) VALUES (?, ?, 1, ?, ?, ?)"),
                 {kOrderFunction, U("单头查询"), U("查询"), U("是"),
                  QStringLiteral("SELECT sBillNo AS demo_order_sBillNo FROM demo_order WHERE vid = 3")});
  EXPECT_EQ(Heads({{QStringLiteral("会话信息.操作名称"), U("单头查询")}}, "sBillNo"), QStringList{QStringLiteral("B3")});
  // Without a logic of that name the heads are listed.
  EXPECT_EQ(Heads({{QStringLiteral("会话信息.操作名称"), U("其他查询")}}).size(), 2);
}

TEST_P(VoucherObjectTest, UpdateWritesHeadFieldsOfThatVoucherOnly) {
  TVelCallResult r = Orders(QStringLiteral("Update"), {{QStringLiteral("vid"), 3},
                                                        {QStringLiteral("会话信息.操作表名"), kOrder},
                                                        {QStringLiteral("sRemark"), U("改期")},
                                                        {QStringLiteral("sItem"), QStringLiteral("X")},
                                                        {QStringLiteral("hCreater"), U("冒名者")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("demo_order_sRemark")), QStringList{U("改期")});
  EXPECT_EQ(Column(QStringLiteral("SELECT vid FROM demo_order WHERE sRemark <> '' ORDER BY vid")), QStringList{QStringLiteral("3")});
  EXPECT_EQ(Column(QStringLiteral("SELECT hCreater FROM demo_order WHERE vid = 3")), QStringList{U("系统管理员")});
  EXPECT_EQ(Column(QStringLiteral("SELECT hModifier FROM demo_order WHERE vid = 3")), QStringList{U("系统管理员")});
  EXPECT_EQ(Column(QStringLiteral("SELECT sItem FROM demo_order_line ORDER BY rid")),
            (QStringList{U("螺丝"), U("螺母"), U("垫圈"), U("螺丝"), U("弹簧"), U("螺丝")}));

  struct Case {
    std::map<QString, QVariant> session;
    const char* message;
  };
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
  EXPECT_EQ(Column(QStringLiteral("SELECT sRemark FROM demo_order WHERE vid = 3")), QStringList{U("改期")});
}

TEST_P(VoucherObjectTest, OneTableVoucherListsItsFirstLineAsHeadAndUpdatesEveryLine) {
  MakeOneTableVoucher();
  TVelCallResult r = Bills(QStringLiteral("QueryHead"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("demo_bill_sBillNo")), (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
  EXPECT_FALSE(rs->HasField(QStringLiteral("demo_bill_sItem")));
  EXPECT_FALSE(rs->HasField(QStringLiteral("demo_bill_nQty")));
  r = Bills(QStringLiteral("QueryHead"), {{QStringLiteral("wherestr"), U("demo_bill.sItem = '垫圈'")}});
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("demo_bill_vid")), QStringList{QStringLiteral("2")});

  r = Bills(QStringLiteral("Update"), {{QStringLiteral("vid"), 2}, {QStringLiteral("sCustomer"), U("丙")}, {QStringLiteral("sItem"), U("改")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Column(QStringLiteral("SELECT sCustomer FROM demo_bill ORDER BY rid")), (QStringList{U("甲"), U("甲"), U("丙"), U("丙"), U("丙")}));
  EXPECT_EQ(Column(QStringLiteral("SELECT sItem FROM demo_bill ORDER BY rid")),
            (QStringList{U("螺丝"), U("螺母"), U("垫圈"), U("螺丝"), U("弹簧")}));
}

TEST_P(VoucherObjectTest, StoringAndDeletingWholeVouchersAreNotProvidedYet) {
  for (const char* method : {"Save", "SaveSingle", "Delete"}) {
    const TVelCallResult r = Orders(QString::fromLatin1(method), {{QStringLiteral("vid"), 1}});
    EXPECT_EQ(r.result, 0) << method;
    EXPECT_TRUE(r.rststr.contains(QStringLiteral("没有提供"))) << r.rststr.toStdString();
  }
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_order_line WHERE vid = 1")), 2);
}

TEST_P(VoucherObjectTest, AUserListsTheFunctionsOwnDataAndChangesHeadsWithTheGrantOnly) {
  MakeOneTableVoucher();
  Row("sys_deploy", {{"sSystem", U("演示")}, {"sName", U("演示\\演示订单")}, {"sFunction", kOrderFunction}, {"sVisible", U("是")},
                     {"iLevel", 1}});
  Row("sys_grant", {{"sUserName", U("演示用户")}, {"sFunction", U("演示\\演示订单")}, {"sGrant", U("增加")}, {"iLevel", 1},
                    {"sHasGrant", U("是")}});
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  EXPECT_EQ(Heads({}).size(), 4);
  TVelCallResult r = Invoke(kVoucher, QStringLiteral("QueryHead"), VoucherGlobal(kOrderFunction, kBill), QVariant(), Params({}));
  EXPECT_EQ(r.result, 0);
  EXPECT_FALSE(r.rststr.isEmpty());
  r = Orders(QStringLiteral("Update"), {{QStringLiteral("vid"), 1}, {QStringLiteral("sRemark"), QStringLiteral("x")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.contains(U("“修改”权限"))) << r.rststr.toStdString();
  EXPECT_EQ(Column(QStringLiteral("SELECT sRemark FROM demo_order WHERE vid = 1")), QStringList{QString()});
}

VEL_INSTANTIATE_DORVANE_TEST(VoucherObjectTest);

}  // namespace VoucherObjectTests
