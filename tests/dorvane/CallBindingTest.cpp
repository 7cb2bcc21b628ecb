// Every business-server call is bound to the logged-on user, the rights of
// the function it names and that function's own data: one table of calls,
// run over TCP through the relay service of velmor-server (and in-process)
// on both engines, as a level-1 user with a grant on one demo function, and
// again with the same user at level 3 and 6.
#include "DataFixture.h"

#include "core/VelCreateTableSqlGenerator.h"
#include "core/VelTableSchema.h"
#include "dorvane/schema/VelSuiteBuilder.h"

#include <QCryptographicHash>
#include <string>
#include <tuple>
#include <utility>

namespace VelCallBindingTest {

const QString kBindData = QStringLiteral("sys_data");
const QString kBindSys = QStringLiteral("sys_system");
const QString kBindQuery = QStringLiteral("sys_query");
const QString kPrice = QStringLiteral("demo_price");
const QString kPartner = QStringLiteral("demo_partner");
const QString kPartnerFunction = QStringLiteral("演示往来");
const QString kPriceFunction = QStringLiteral("演示价格表");
const QString kUser = QStringLiteral("演示用户");

QString U(const char* s) { return QString::fromUtf8(s); }

// A definition script of a function: its data and, inside, the names it
// gives of other data and functions.
QString Script(const QString& function, const QString& data, const QString& inner = {}) {
  // The three-argument arg() fills all the places in one pass, so a "%" inside the inner markup is
  // not taken for a place of its own. DataName refers to the Table wildcard, so the data name is
  // written once.
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Function Version=\"4.31.02\"><Wildcards>"
                        "<Wildcard Name=\"Table\" Value=\"%2\"/></Wildcards><Attribute><System>演示</System>"
                        "<Function>%1</Function><Kind>实体</Kind><Level>1</Level><DataName>$Table</DataName></Attribute>%3</Function>")
      .arg(function, data, inner);
}

}  // namespace VelCallBindingTest

using namespace VelCallBindingTest;

// Builds a suite with three functions: goods, granted to the demo user; partners, not granted; and
// prices, reachable only because the goods definition names them. The tests change the user's
// level directly in the database, log on as him and compare what the server then allows.
// Fingerprint and GoodsValue read the tables natively, so they see what was stored and not what an
// answer claims.
class CallBindingTest : public DataObjectFixture {
protected:
  void SetUp() override {
    // Both bounds are set before the base SetUp runs. The picture test relies on the 1 MB and the
    // row-bound test on the 50 rows; a test that changes an option later has to call
    // RestartServer.
    FOptions.MaxStoredMB = 1;
    FOptions.MaxAnswerRows = 50;
    DataObjectFixture::SetUp();
    // A skip in the base SetUp returns only from that method, so without this check the rest would
    // run with no suite behind it.
    if (IsSkipped()) return;
    for (const QString& table : {kPrice, kPartner}) {
      TVelTableSchema schema(table);
      schema.AddSystemFields();
      schema.AddField(QStringLiteral("sName"), dtString, 60, 0);
      schema.AddField(QStringLiteral("nPrice"), dtFloat, 28, 12);
      // The SQL dialect handed to the generator follows the engine, the SQL Server form for
      // PostgreSQL and the Access form otherwise. The statements go through Exec, not through the
      // native calls.
      TVelCreateTableSqlGenerator gen(IsPg() ? dbkSqlServer : dbkAccess, &schema);
      gen.Gen();
      for (int i = 0; i < gen.Count(); ++i) Exec(gen.Item(i));
      VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_data"),
                                 {{"sDataName", table}, {"sKind", QStringLiteral("实体")}, {"sTableName", table}});
    }
    // This gives the goods a binary column for the case that sends a picture one byte over the
    // size bound.
    Exec(QStringLiteral("ALTER TABLE demo_goods ADD COLUMN oPicture %1").arg(IsPg() ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));

    // The goods' definition names the price sheet and the price function;
    // the partners are a function of their own, not granted to the user.
    Upload(kGoodsFunction, kGoods,
           QStringLiteral("<Sheets><Sheet Caption=\"价格\" DataName=\"demo_price\"/></Sheets>"
                          "<Buttons><Button Caption=\"价格表\" ClassName=\"TVelOpenFunction\" Function=\"%1\"/></Buttons>")
               .arg(kPriceFunction));
    Upload(kPartnerFunction, kPartner);
    Upload(kPriceFunction, kPrice);
    // The deployed name is the system and the function joined by a backslash. Grants use the same
    // form, as in "演示\演示商品" below.
    for (const QString& f : {kPartnerFunction, kPriceFunction})
      VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_deploy"),
                                 {{"sSystem", U("演示")}, {"sName", U("演示\\") + f}, {"sFunction", f}, {"iLevel", 1}});

    // Each table gets one row named "first", inserted through the server under its own function.
    // Later cases address it as rid 1 and expect the price row to still read "first".
    for (const auto& [function, table] : {std::pair{kPartnerFunction, kPartner}, std::pair{kPriceFunction, kPrice}}) {
      const TVelCallResult r = DataCall(kBindData, QStringLiteral("insert"), {{U("会话信息.操作表名"), table}, {U("sName"), U("first")}},
                                        {}, {{U("功能信息.功能名称"), function}, {U("数据信息.数据名称"), table}, {U("数据信息.表名"), table}});
      ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    }
    // The user holds one grant: adding and changing goods.
    Exec(QStringLiteral("DELETE FROM sys_grant WHERE sUserName = ?"), {kUser});
    // The rights are separate lines of one text. "删除" is left out on purpose of the delete cases,
    // although the function itself offers it in Upload.
    VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_grant"),
                               {{"sUserName", kUser}, {"sFunction", U("演示\\演示商品")}, {"sGrant", U("增加\r\n修改")},
                                {"iLevel", 1}, {"sHasGrant", U("是")}});
    // One grid format for each of two owners: a caller limited to his own rows sees one name, and
    // a caller who sees everything gets two.
    for (const char* owner : {"系统管理员", "演示用户"})
      VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_grid_format"),
                                 {{"sUserName", U(owner)}, {"sName", U(owner) + U("-表格")}, {"sConfig", QStringLiteral("<x/>")}});
    // The action "我是谁" selects the session values as the server filled them in, so a test can read
    // back which level, name and token a statement would really get.
    Exec(QStringLiteral("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sEnabled, sParameter) VALUES (?, ?, 1, ?, ?, ?)"),
         {kGoodsFunction, U("我是谁"), U("查询"), U("是"),
          U("SELECT $用户信息.用户级别 AS lvl, $用户信息.用户姓名 AS who, $用户信息.会话令牌 AS token")});
    FGoods = AddGoods(QStringLiteral("A1"), U("螺丝"), 3);
  }

  void Upload(const QString& function, const QString& data, const QString& inner = {}) {
    // The definition is sent twice with the same content, as text in sXml and as UTF-8 bytes in
    // oContent.
    const QString xml = Script(function, data, inner);
    const TVelCallResult r = Call(kBindSys, QStringLiteral("UploadFunction"),
                                  Params({{QStringLiteral("sFunction"), function},
                                          {QStringLiteral("sSystem"), U("演示")},
                                          {QStringLiteral("sDataName"), data},
                                          {QStringLiteral("sKind"), U("实体")},
                                          {QStringLiteral("iLevel"), QStringLiteral("1")},
                                          {QStringLiteral("sEnabled"), U("是")},
                                          {QStringLiteral("sGrant"), U("增加\r\n修改\r\n删除")},
                                          {QStringLiteral("sXml"), xml},
                                          {QStringLiteral("oContent"), xml.toUtf8()}}));
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  }

  // Row counts and a checksum of the tables a refused call might touch.
  QByteArray Fingerprint() {
    // Two equal digests mean that none of the listed tables changed between the two readings.
    // sys_log is not in the list, so an entry written there by a refused call does not count as a
    // change.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char* table : {"demo_goods", "demo_price", "demo_partner", "sys_user", "sys_grant", "sys_function",
                              "sys_function_link", "sys_grid_format", "sys_credential"}) {
      // The order by the first column keeps the digest from depending on the order in which the
      // engine happens to return the rows.
      TVelRecordsetPtr rs = Conn().QueryNative(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QString::fromLatin1(table)));
      // The row count goes in first and each cell ends with the byte 0x1f, so the cells "ab", "c"
      // and "a", "bc" give different input to the hash.
      hash.addData(QByteArray::number(rs->RecordCount()));
      for (rs->First(); !rs->Eof(); rs->Next())
        for (int i = 0; i < rs->FieldCount(); ++i) hash.addData(rs->AsString(i).toUtf8() + '\x1f');
    }
    return hash.result();
  }

  // Reads one column of the record A1 from the database itself. The column name is pasted into the
  // statement, so it must be a literal of the test.
  QString GoodsValue(const char* column) {
    TVelRecordsetPtr rs = Conn().QueryNative(QStringLiteral("SELECT %1 FROM demo_goods WHERE rid = ?").arg(U(column)), {FGoods});
    rs->First();
    return rs->AsString(0);
  }

  // The rid of the goods record A1, set at the end of SetUp and used by the update and delete
  // cases.
  qint64 FGoods = 0;
};

TEST_P(CallBindingTest, EveryCallIsBoundToTheUserTheFunctionAndItsData) {
  using Session = std::map<QString, QVariant>;
  // Builds the three session values that tie a call to a function and its data; the table name is
  // taken to be the same as the data name.
  const auto asFunction = [](const QString& function, const QString& data) {
    return Session{{U("功能信息.功能名称"), function}, {U("数据信息.数据名称"), data}, {U("数据信息.表名"), data}};
  };
  const Session goods = asFunction(kGoodsFunction, kGoods);
  const Session partners = asFunction(kPartnerFunction, kPartner);
  // Only the data name is switched to the price sheet. The function stays the goods function, so
  // access has to come from the sheet its definition names.
  Session priceSheet = goods;
  priceSheet[U("数据信息.数据名称")] = kPrice;
  // These values claim level 9 and the administrator's name. The server must replace them with
  // those of the user behind the token.
  Session forged = goods;
  forged[U("用户信息.用户级别")] = QStringLiteral("9");
  forged[U("用户信息.用户姓名")] = U("系统管理员");
  // What a client's log-on answered, sent back as it is.
  Session own = goods;
  own[U("用户信息.用户姓名")] = kUser;
  // 1024 * 1024 + 1 = 1048577 bytes, the smallest content that breaks the 1 MB bound set in SetUp.
  const QByteArray picture(1024 * 1024 + 1, 'x');

  struct Row {
    const char* name;
    QString object;
    QString method;
    Session global;   // besides the suite and the token
    Session session;
    // A refusal is matched as a part of the message, so an entry may be just a table name where
    // the full wording does not matter.
    const char* refused[3];  // at level 1, 3, 6: the message (a part of it), or nullptr when allowed
    // Runs only for an allowed call, after its result was found to be 1. The default of an empty
    // function lets a row leave it out.
    std::function<void(const TVelCallResult&, int level)> check = {};
  };
  // Returns a reader for one column of an answer, so that the checks below can be written as
  // column("sName")(r).
  const auto column = [](const char* name) {
    return [name](const TVelCallResult& r) { return ResultColumn(r.rstrs, U(name)); };
  };
  // Below level 3 only the caller's own grid format; both from level 3 on.
  const auto ownFormats = [&](const TVelCallResult& r, int level) {
    const QStringList names = column("sName")(r);
    if (level < 3)
      EXPECT_EQ(names, QStringList{U("演示用户-表格")});
    else
      EXPECT_EQ(names.size(), 2);
  };
  // All rows run against one suite and once per level, so an expectation must survive what earlier
  // rows wrote. The price row still reads "first" in each pass because changing it is refused at
  // all three levels. The partner row is overwritten from level 3 on, so no row checks its name.
  const Row rows[] = {
      {"users by SQL", kBindQuery, U("QueryBySQL"), goods, {{U("sqlstr"), U("SELECT sUserName FROM sys_user")}},
       {"没有权限访问 sys_user。", nullptr, nullptr}},
      {"grants by SQL", kBindQuery, U("QueryBySQL"), goods, {{U("sqlstr"), U("SELECT g.sGrant FROM sys_grant g")}},
       {"没有权限访问 sys_grant。", nullptr, nullptr}},
      {"log by SQL", kBindQuery, U("QueryBySQL"), goods, {{U("sqlstr"), U("SELECT COUNT(*) FROM demo_goods, sys_log")}},
       {"没有权限访问 sys_log。", nullptr, nullptr}},
      {"credentials by SQL", kBindQuery, U("QueryBySQL"), goods, {{U("sqlstr"), U("SELECT sHash FROM sys_credential")}},
       {"没有权限访问 sys_credential。", "不允许访问", "不允许访问"}},
      {"another function's table after a join's condition by SQL", kBindQuery, U("QueryBySQL"), goods,
       {{U("sqlstr"), U("SELECT x.sName FROM demo_goods g JOIN demo_price p ON g.rid = p.rid, demo_partner x")}},
       {"没有权限访问 demo_partner。", nullptr, nullptr}},
      {"deployment by SQL", kBindQuery, U("QueryBySQL"), goods, {{U("sqlstr"), U("SELECT sName FROM sys_deploy WHERE sName LIKE '系统管理%'")}},
       {"没有权限访问 sys_deploy。", nullptr, nullptr}},
      {"own function's table by SQL", kBindQuery, U("QueryBySQL"), goods, {{U("sqlstr"), U("SELECT sCode FROM demo_goods WHERE sCode = 'A1'")}},
       {nullptr, nullptr, nullptr},
       [&](const TVelCallResult& r, int) { EXPECT_EQ(column("sCode")(r), QStringList{QStringLiteral("A1")}); }},
      {"sheet named by the definition by SQL", kBindQuery, U("QueryBySQL"), goods, {{U("sqlstr"), U("SELECT sName FROM demo_price")}},
       {nullptr, nullptr, nullptr}},
      {"another function's table by SQL", kBindQuery, U("QueryBySQL"), goods, {{U("sqlstr"), U("SELECT sName FROM demo_partner")}},
       {"没有权限访问 demo_partner。", nullptr, nullptr}},
      {"own grid formats only", kBindQuery, U("QueryBySQL"), goods,
       {{U("sqlstr"), U("SELECT g.sName FROM sys_grid_format g ORDER BY g.sName")}},
       {nullptr, nullptr, nullptr},
       ownFormats},
      {"own grid formats only, after a join's condition", kBindQuery, U("QueryBySQL"), goods,
       {{U("sqlstr"), U("SELECT f.sName FROM demo_price p JOIN demo_price q ON p.rid = q.rid, sys_grid_format f ORDER BY f.sName")}},
       {nullptr, nullptr, nullptr},
       ownFormats},
      {"sheet data named by the definition", kBindData, U("query"), priceSheet, {},
       {nullptr, nullptr, nullptr},
       [&](const TVelCallResult& r, int) { EXPECT_EQ(column("demo_price_sName")(r), QStringList{QStringLiteral("first")}); }},
      {"another function's data through this one", kBindData, U("query"),
       [&] { Session g = goods; g[U("数据信息.数据名称")] = kPartner; return g; }(), {},
       {"数据中没有表 demo_partner", "数据中没有表 demo_partner", "数据中没有表 demo_partner"}},
      {"another function's table in a condition", kBindData, U("query"), goods,
       {{U("wherestr"), U("EXISTS (SELECT 1 FROM demo_partner)")}},
       {"demo_partner", "demo_partner", "demo_partner"}},
      {"sheet table changed through this function", kBindData, U("update"), priceSheet,
       {{U("会话信息.操作表名"), kPrice}, {U("rid"), QStringLiteral("1")}, {U("sName"), U("changed")}},
       {"没有表 demo_price", "没有表 demo_price", "没有表 demo_price"}},
      {"another function's table changed", kBindData, U("update"), partners,
       {{U("会话信息.操作表名"), kPartner}, {U("rid"), QStringLiteral("1")}, {U("sName"), U("changed")}},
       {"您没有该功能的使用权限", nullptr, nullptr}},
      {"forged user values", kBindData, U("query"), forged,
       {{U("会话信息.操作名称"), U("我是谁")}, {U("用户信息.用户级别"), QStringLiteral("9")}},
       {nullptr, nullptr, nullptr},
       [&](const TVelCallResult& r, int level) {
         // The level comes from sys_user, not from the 9 that is sent both in the global and in
         // the session values.
         EXPECT_EQ(column("lvl")(r), QStringList{QString::number(level)});
         EXPECT_EQ(column("who")(r), QStringList{kUser});
         // The token column is empty although the call carried a valid token: a statement can name
         // the value but does not receive it.
         EXPECT_EQ(column("token")(r), QStringList{QString()});
       }},
      {"the user's own values sent back", kBindData, U("query"), own, {{U("会话信息.操作名称"), U("我是谁")}},
       {nullptr, nullptr, nullptr},
       [&](const TVelCallResult& r, int level) {
         // Sending back the right name is no reason for a refusal, and the answer is the same as
         // for the forged values.
         EXPECT_EQ(column("lvl")(r), QStringList{QString::number(level)});
         EXPECT_EQ(column("who")(r), QStringList{kUser});
         EXPECT_EQ(column("token")(r), QStringList{QString()});
       }},
      {"forged level for an administrator's method", kBindQuery, U("ExecSQL"), forged,
       {{U("sqlstr"), U("UPDATE demo_partner SET sName = 'x'")}},
       {"您没有执行“ExecSQL”的权限", nullptr, nullptr}},
      {"update with control columns", kBindData, U("update"), goods,
       {{U("会话信息.操作表名"), kGoods}, {U("rid"), FGoods}, {U("sName"), U("六角螺丝")},
        {U("HCtrlID"), U("flow-9")}, {U("hStatus"), U("审核")}, {U("hOwner"), kUser}},
       {nullptr, nullptr, nullptr},
       [&](const TVelCallResult&, int) {
         // The call succeeds and the ordinary column is changed, while the control columns sent
         // with it are ignored. The owner stays the administrator, under whom the record was added
         // in SetUp.
         EXPECT_EQ(GoodsValue("sName"), U("六角螺丝"));
         EXPECT_EQ(GoodsValue("HCtrlID"), QString());
         EXPECT_EQ(GoodsValue("hStatus"), QString());
         EXPECT_EQ(GoodsValue("hOwner"), U("系统管理员"));
       }},
      {"download of an ungranted function", kBindSys, U("DownloadFunction"), goods, {{U("功能信息.功能名称"), kPartnerFunction}},
       {"您没有功能“演示往来”的使用权限", nullptr, nullptr}},
      {"download of a function the definition names", kBindSys, U("DownloadFunction"), goods,
       {{U("功能信息.功能名称"), kPriceFunction}}, {nullptr, nullptr, nullptr}},
      {"granted add", kBindData, U("insert"), goods, {{U("会话信息.操作表名"), kGoods}, {U("sCode"), U("B2")}},
       {nullptr, nullptr, nullptr},
       [&](const TVelCallResult& r, int) { EXPECT_EQ(column("demo_goods_hCreater")(r), QStringList{kUser}); }},
      {"ungranted add", kBindData, U("insert"), partners, {{U("会话信息.操作表名"), kPartner}, {U("sName"), U("new")}},
       {"您没有该功能的使用权限", nullptr, nullptr}},
      {"ungranted delete", kBindData, U("delete"), goods, {{U("会话信息.操作表名"), kGoods}, {U("rid"), FGoods}},
       {"的“删除”权限", nullptr, nullptr}},
      {"picture over the bound", kBindData, U("insert"), goods,
       {{U("会话信息.操作表名"), kGoods}, {U("sCode"), U("C3")}, {U("oPicture"), picture}},
       {"文件超过允许的大小 1 MB。", "文件超过允许的大小 1 MB。", "文件超过允许的大小 1 MB。"}},
  };

  // The position in this array is also the index into refused: level 1 reads refused[0], level 3
  // refused[1] and level 6 refused[2]. The two must be changed together.
  const int levels[] = {1, 3, 6};
  for (int li = 0; li < 3; ++li) {
    const int level = levels[li];
    Exec(QStringLiteral("UPDATE sys_user SET iLevel = ? WHERE sUserName = ?"), {level, kUser});
    // A new log-on for each level gives each pass a token of its own.
    const QString token = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
    // The delete row is left out from level 3 on. It is allowed there and would remove A1, which
    // the goods query and the update row still need at level 6.
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + " at level " + std::to_string(level));
      // Delete at level 3 and above takes a fresh record each time.
      if (QString::fromUtf8(row.name) == QStringLiteral("ungranted delete") && level >= 3) continue;
      std::map<QString, QVariant> global{{U("帐套信息.帐套名称"), VelDemoSuiteName()}, {U("用户信息.会话令牌"), token}};
      // The row's values are laid over the suite and the token and would replace an entry of the
      // same name.
      for (const auto& [k, v] : row.global) global[k] = v;
      // Taken after the log-on and right before the call, so that the only writes between the two
      // readings are those of the call itself.
      const QByteArray before = Fingerprint();
      const TVelCallResult r = Invoke(row.object, row.method, Params(global), {}, Params(row.session));
      if (const char* refusal = row.refused[li]) {
        EXPECT_EQ(r.result, 0);
        EXPECT_TRUE(r.rststr.contains(U(refusal))) << r.rststr.toStdString();
        // The message alone would not show a call that wrote first and refused afterwards; the
        // digest does.
        EXPECT_EQ(Fingerprint(), before) << "a refused call changed the suite";
      } else {
        // An unexpected refusal ends the whole test here, since later rows build on what this one
        // should have done.
        ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
        if (row.check) row.check(r, level);
      }
      // Checked for allowed and refused calls alike: no message may repeat the caller's token.
      EXPECT_FALSE(r.rststr.contains(token));
    }
  }
}

// The same statement sent by callers of different levels, one after the
// other and again: each call is checked for its own caller. A table an
// administrator may read stays refused to a user below that level, and a
// per-user table gives a user his own rows only, whoever sent the text
// before.
TEST_P(CallBindingTest, TheSameStatementIsCheckedForEachCallerAfterAnother) {
  const QString partners = U("SELECT sName FROM demo_partner");
  const QString formats = U("SELECT g.sName FROM sys_grid_format g ORDER BY g.sName");
  // Level 6 comes first, so level 1 sends a text that has just been allowed to someone else. The
  // second round shows the reverse as well: a refusal to level 1 does not stick to the text when
  // level 6 sends it again.
  for (const int level : {6, 1, 6, 1}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Exec(QStringLiteral("UPDATE sys_user SET iLevel = ? WHERE sUserName = ?"), {level, kUser});
    const QString token = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
    // Both statements of a pass use this one set under the goods function, to which demo_partner
    // does not belong.
    const QVariant global = Params({{U("帐套信息.帐套名称"), VelDemoSuiteName()},
                                    {U("用户信息.会话令牌"), token},
                                    {U("功能信息.功能名称"), kGoodsFunction},
                                    {U("数据信息.数据名称"), kGoods},
                                    {U("数据信息.表名"), kGoods}});
    const TVelCallResult other = Invoke(kBindQuery, QStringLiteral("QueryBySQL"), global, {}, Params({{U("sqlstr"), partners}}));
    // The table opens at level 3, so of the levels used here 6 reads it and 1 does not.
    if (level >= 3) {
      EXPECT_EQ(other.result, 1) << other.rststr.toStdString();
    } else {
      EXPECT_EQ(other.result, 0);
      EXPECT_TRUE(other.rststr.contains(U("没有权限访问 demo_partner。"))) << other.rststr.toStdString();
    }
    // This statement is allowed at both levels, and the difference lies in the rows: two names at
    // level 6, only the user's own at level 1.
    const TVelCallResult own = Invoke(kBindQuery, QStringLiteral("QueryBySQL"), global, {}, Params({{U("sqlstr"), formats}}));
    ASSERT_EQ(own.result, 1) << own.rststr.toStdString();
    const QStringList names = ResultColumn(own.rstrs, QStringLiteral("sName"));
    if (level >= 3)
      EXPECT_EQ(names.size(), 2);
    else
      EXPECT_EQ(names, QStringList{U("演示用户-表格")});
  }
}

// A client sends one global set call after call: each call is bound to the
// user as the suite holds him at that call (a level changed between two
// calls counts at once), and forged user values in a set sent again never
// come through.
TEST_P(CallBindingTest, TheSameSetSentAgainIsBoundToTheUserAsHeIsNow) {
  Exec(QStringLiteral("UPDATE sys_user SET iLevel = 1 WHERE sUserName = ?"), {kUser});
  const QString token = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  // Built once and passed to all the calls below. The forged level 9 and administrator name are
  // therefore sent again with each of them.
  const QVariant global = Params({{U("帐套信息.帐套名称"), VelDemoSuiteName()},
                                  {U("用户信息.会话令牌"), token},
                                  {U("功能信息.功能名称"), kGoodsFunction},
                                  {U("数据信息.数据名称"), kGoods},
                                  {U("数据信息.表名"), kGoods},
                                  {U("用户信息.用户级别"), QStringLiteral("9")},
                                  {U("用户信息.用户姓名"), U("系统管理员")}});
  const QVariant whoAmI = Params({{U("会话信息.操作名称"), U("我是谁")}});
  const struct {
    int level;  // set in the suite before the calls
  } steps[] = {{1}, {1}, {3}, {3}, {1}, {6}};
  for (const auto& step : steps) {
    SCOPED_TRACE("level " + std::to_string(step.level));
    // Only the row in sys_user changes. There is no new log-on, so the token in the set stays the
    // same through all the steps.
    Exec(QStringLiteral("UPDATE sys_user SET iLevel = ? WHERE sUserName = ?"), {step.level, kUser});
    const TVelCallResult r = Invoke(kBindData, QStringLiteral("query"), global, {}, whoAmI);
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("lvl")), QStringList{QString::number(step.level)});
    EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("who")), QStringList{kUser});
    EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("token")), QStringList{QString()});
    // A call that is refused by the level in between leaves the next alone.
    const TVelCallResult admin = Invoke(kBindQuery, QStringLiteral("ExecSQL"), global, {},
                                        Params({{U("sqlstr"), U("UPDATE demo_partner SET sName = 'x'")}}));
    // At level 1 this call is refused, and the next step has to work all the same. From level 3 on
    // it is allowed.
    EXPECT_EQ(admin.result, step.level >= 3 ? 1 : 0) << admin.rststr.toStdString();
  }
  // The same set object changed in place between two calls (a client in
  // the same process holds it): the call reads it as it is now.
  const TVelRecordsetPtr rows = VarToRecordset(global);
  auto setToken = [&](const QString& value) {
    for (int i = 0; i < rows->RecordCount(); ++i)
      if (rows->ValueAt(i, TVelParameters::pcName).toString() == U("用户信息.会话令牌")) {
        // ValueAt counts rows from 0 and SetRecNo from 1, hence i + 1.
        rows->SetRecNo(i + 1);
        // The row has to be put into edit mode before the value is set, and Post then stores it.
        rows->Edit();
        rows->SetValue(TVelParameters::pcString, value);
        rows->Post();
      }
  };
  // The set has just worked with the real token, so a server that went by its earlier reading of
  // the set would still answer 1 here.
  setToken(QStringLiteral("forged-token-0123456789"));
  EXPECT_EQ(Invoke(kBindData, QStringLiteral("query"), global, {}, whoAmI).result, 0);
  // Putting the real token back must work at once: the refusal before it neither ends the session
  // nor sticks to the set.
  setToken(token);
  EXPECT_EQ(Invoke(kBindData, QStringLiteral("query"), global, {}, whoAmI).result, 1);
  // Logged off: the same set is refused.
  ASSERT_EQ(Invoke(kBindSys, QStringLiteral("Logout"), global, {}, {}).result, 1);
  // The token in the set is unchanged, but the session behind it ended with the log-off.
  const TVelCallResult after = Invoke(kBindData, QStringLiteral("query"), global, {}, whoAmI);
  EXPECT_EQ(after.result, 0);
}

// Dictionaries and numbering rules through the functions that use them:
// below the administrator level only those of the user's usable functions
// (their own fields, the sheets their definitions name), for a loader that
// asks without naming a function too.
TEST_P(CallBindingTest, DictionariesAndNumberingRulesFollowTheUsableFunctions) {
  // These rows tie a field of each table to a dictionary or a numbering rule. Goods lead to "单位",
  // partners to "往来地区" and the price sheet to the rule "价格号".
  for (const auto& [data, dictionary, rule] : {std::tuple{kGoods, U("单位"), QString()},
                                               std::tuple{kPartner, U("往来地区"), QString()},
                                               std::tuple{kPrice, QString(), U("价格号")}})
    VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_element"),
                               {{"sDataName", data}, {"sTableName", data}, {"sFieldName", QStringLiteral("sName")},
                                {"sDataDicName", dictionary}, {"sSequenceNo", rule}});
  // "无人使用" gets no field that refers to it, so only the administrator level can see it.
  for (const QString& dictionary : {U("单位"), U("往来地区"), U("无人使用")}) {
    VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_datadic"), {{"sName", dictionary}, {"sNew", U("是")}});
    VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_datadic_desc"),
                               {{"sDataDicName", dictionary}, {"sValue", dictionary + U("值")}, {"orderno", 1}});
  }
  // "商品号" and "往来号" name their table themselves. "价格号" names none and can be reached only through
  // the field of the price sheet.
  for (const auto& [rule, table] : {std::pair{U("商品号"), kGoods}, std::pair{U("往来号"), kPartner},
                                     std::pair{U("价格号"), QString()}})
    VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_sequenceno"),
                               {{"sName", rule}, {"sTableName", table}, {"sFieldName", table.isEmpty() ? QString() : U("sName")},
                                {"sFormat", QStringLiteral("N####")}, {"iLength", 4}});
  // Counts the stored counters, to show that a refused number request did not open one.
  const auto counters = [&] { return Count(QStringLiteral("SELECT COUNT(*) FROM sys_sequenceno_value")); };

  for (const int level : {1, 3}) {
    SCOPED_TRACE(level);
    Exec(QStringLiteral("UPDATE sys_user SET iLevel = ? WHERE sUserName = ?"), {level, kUser});
    const QString token = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
    // The dictionary manager of the main window names no function.
    const QVariant global = Params({{U("帐套信息.帐套名称"), VelDemoSuiteName()}, {U("用户信息.会话令牌"), token}});
    // Three names are asked for in one call. Those the user may not see are left out of the answer
    // and do not make the call fail.
    TVelCallResult r = Invoke(QStringLiteral("sys_datadic"), QStringLiteral("GetItems"), global, {},
                              Params({{QStringLiteral("DataDicNames"), U("单位\r\n往来地区\r\n无人使用")}}));
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sName")),
              level < 3 ? QStringList{U("单位")} : (QStringList{U("单位"), U("往来地区"), U("无人使用")}));
    // "价格号" is open at level 1 because the goods definition names the price sheet. "往来号" belongs
    // to the partners alone and needs level 3.
    for (const auto& [rule, allowed] : {std::pair{U("商品号"), true}, std::pair{U("价格号"), true},
                                        std::pair{U("往来号"), level >= 3}}) {
      const int before = counters();
      // The partner table is named with each rule. That name decides nothing: at level 1 it
      // neither blocks the goods rule nor opens the partner rule.
      r = Invoke(QStringLiteral("sys_sequenceno"), QStringLiteral("GetVocno"), global, {},
                 Params({{QStringLiteral("SequenceName"), rule}, {QStringLiteral("SequenceNo_TableName"), kPartner}}));
      EXPECT_EQ(r.result, allowed ? 1 : 0) << rule.toStdString() << ": " << r.rststr.toStdString();
      if (!allowed) {
        // The message can be a fixed text because "往来号" is the only rule that is refused, and only
        // at level 1.
        EXPECT_EQ(r.rststr, U("您没有使用编号规则“往来号”的权限，请与管理员联系授权。"));
        EXPECT_EQ(counters(), before);
      }
    }
  }
}

TEST_P(CallBindingTest, DictionaryMaintenanceBindsToTheCallsFunction) {
  Exec(QStringLiteral("UPDATE sys_user SET iLevel = 1 WHERE sUserName = ?"), {kUser});
  // The log-on also makes the new token the one that later calls use, so the calls below run as
  // the demo user at level 1.
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_datadic"), {{"sName", U("单位")}, {"sNew", U("是")}, {"sTree", U("是")}});
  for (const char* v : {"个", "箱"})
    VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_datadic_desc"), {{"sDataDicName", U("单位")}, {"sValue", U(v)}});
  // The two values filed above carry no order number, so rid decides between rows that orderno
  // leaves equal.
  const auto values = [&] {
    QStringList out;
    TVelRecordsetPtr rs = Conn().QueryNative(QStringLiteral("SELECT sValue FROM sys_datadic_desc WHERE sDataDicName = ? ORDER BY orderno, rid"), {U("单位")});
    for (rs->First(); !rs->Eof(); rs->Next()) out << rs->AsString(0);
    return out;
  };
  // The new value is written as a path below the existing "箱", with a backslash between the
  // levels.
  const std::map<QString, QVariant> insert{{U("bReserve"), 0}, {U("sDataDicName"), U("单位")}, {U("sValue"), U("箱\\大箱")},
                                           {U("sStatus"), U("新增")}};
  const std::map<QString, QVariant> exchange{{U("DataDicName"), U("单位")}, {U("DataDicValue1"), U("箱")}, {U("DataDicValue2"), U("个")}};
  const std::map<QString, QVariant> remove{{U("DataDicName"), U("单位")}, {U("DataDicValue"), U("个")}};
  const auto rebuild = [](const QString& table) {
    return std::map<QString, QVariant>{{U("dicttype"), U("单位")}, {U("FieldName"), U("sName")}, {U("会话信息.操作表名"), table}};
  };
  const QString dsi = QStringLiteral("sys_datadic_desc");

  // A function the user may not use, or none: every call refused, nothing changed.
  for (const QString& function : {kPartnerFunction, QString()}) {
    SCOPED_TRACE(function.toStdString());
    // Laid over the defaults of DataCall. Calls that leave this argument out run under the goods
    // function, as those further down do.
    const std::map<QString, QVariant> g{{U("功能信息.功能名称"), function}};
    // Read once per function and compared after all four calls, so a change by one of them shows.
    const QStringList before = values();
    for (const auto& [method, session] : {std::pair{U("Insert"), insert}, std::pair{U("ExchangeOrder"), exchange},
                                          std::pair{U("DelItem"), remove}, std::pair{U("Rebuild"), rebuild(kGoods)}})
      EXPECT_EQ(DataCall(dsi, method, session, {}, g).result, 0) << method.toStdString();
    EXPECT_EQ(values(), before);
  }

  // The user's own function: every call works; the rebuild reads its table.
  TVelCallResult r = DataCall(dsi, U("Insert"), insert);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sValue")), QStringList{U("箱\\大箱")});
  // The order of the steps matters: the exchange needs both old values, its expected list already
  // holds the inserted one, and the removal comes only after it.
  r = DataCall(dsi, U("ExchangeOrder"), exchange);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(values(), (QStringList{U("箱"), U("个"), U("箱\\大箱")}));
  r = DataCall(dsi, U("DelItem"), remove);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  r = DataCall(dsi, U("Rebuild"), rebuild(kGoods));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // "螺丝" is the name of the goods record A1. It was never inserted into the dictionary, so it can
  // only come from the rebuild reading demo_goods.
  EXPECT_TRUE(ResultColumn(r.rstrs, QStringLiteral("sValue")).contains(U("螺丝")));
  // A table of another function's data, or a log-on table: refused.
  for (const QString& table : {kPartner, QStringLiteral("sys_user")}) {
    const QStringList before = values();
    r = DataCall(dsi, U("Rebuild"), rebuild(table));
    EXPECT_EQ(r.result, 0) << table.toStdString();
    EXPECT_EQ(values(), before);
  }
}

// The tests below this line are covered too, because GoogleTest combines tests and parameters when
// it starts and not at this point of the file.
VEL_INSTANTIATE_DORVANE_TEST(CallBindingTest);

// A log-on name longer than any column answers like any wrong one and is
// logged; a user renamed to a long name (or to another log-on name) still
// logs on and stamps its writes; the last administrator cannot be demoted.
TEST_P(CallBindingTest, LongNamesAndRenamesKeepUsersWorking) {
  // Kept because the log-on further down replaces FToken, and the last part of the test needs the
  // administrator's session again.
  const QString admin = FToken;
  const QString longCode = QStringLiteral("abcdefghijklmnopqrs");
  // Read beforehand, so that the test asks for exactly one more entry whatever the log already
  // holds.
  const int failures = Count(QStringLiteral("SELECT COUNT(*) FROM sys_log WHERE sAction = ?"), {U("登录失败")});
  TVelCallResult r = Call(kBindSys, QStringLiteral("Login"),
                          Params({{QStringLiteral("UserCode"), longCode}, {QStringLiteral("Password"), QStringLiteral("x")}}), {}, {});
  EXPECT_EQ(r.result, 0);
  // The wording is the one for a wrong password, so the answer does not tell that the code itself
  // was impossible.
  EXPECT_EQ(r.rststr, U("用户名或密码错误。"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_log WHERE sAction = ?"), {U("登录失败")}), failures + 1);

  // Count returns the first cell as a number, so it serves to fetch a rid too.
  const qint64 demo = Count(QStringLiteral("SELECT rid FROM sys_user WHERE sUserCode = ?"), {QStringLiteral("demo")});
  // 4 + 21 = 25 characters, more than the 18 that a user stamp held in the first schema version.
  const QString longName = U("演示用户") + QString(21, QLatin1Char('x'));
  const std::map<QString, QVariant> users{{U("功能信息.功能名称"), U("用户管理")},
                                          {U("数据信息.数据名称"), QStringLiteral("sys_user")},
                                          {U("数据信息.表名"), QStringLiteral("sys_user")}};
  // The name and the log-on code change in one update, made under the user management function
  // with the administrator's token.
  r = DataCall(kBindData, QStringLiteral("update"),
               {{U("会话信息.操作表名"), QStringLiteral("sys_user")}, {U("rid"), demo}, {U("sUserName"), longName},
                {U("sUserCode"), QStringLiteral("demo2")}},
               {}, users);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The old code must stop working at once, while the password carries over to the new code.
  EXPECT_EQ(Call(kBindSys, QStringLiteral("Login"),
                 Params({{QStringLiteral("UserCode"), QStringLiteral("demo")}, {QStringLiteral("Password"), QStringLiteral("demo01")}}),
                 {}, {})
                .result,
            0);
  LogOn(QStringLiteral("demo2"), QStringLiteral("demo01"));
  // The grant followed the name: a stamped write under the goods function.
  r = DataCall(kBindData, QStringLiteral("insert"), {{U("会话信息.操作表名"), kGoods}, {U("sCode"), QStringLiteral("L1")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The stamps carry the whole name of 25 characters, neither cut off nor left at the old one.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("demo_goods_hCreater")), QStringList{longName});
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("demo_goods_hOwner")), QStringList{longName});

  // The only administrator demoting himself is refused and nothing changes.
  FToken = admin;
  // Looked up by code. The update then names this rid with level 1, while the session belongs to
  // the same user.
  const qint64 self = Count(QStringLiteral("SELECT rid FROM sys_user WHERE sUserCode = ?"), {QStringLiteral("Admin")});
  r = DataCall(kBindData, QStringLiteral("update"), {{U("会话信息.操作表名"), QStringLiteral("sys_user")}, {U("rid"), self}, {U("iLevel"), 1}},
               {}, users);
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.contains(U("至少一个可以登录的管理员"))) << r.rststr.toStdString();
  // Read from the table itself, since a message alone would not show that the level stayed at 6.
  EXPECT_EQ(Count(QStringLiteral("SELECT iLevel FROM sys_user WHERE rid = ?"), {self}), 6);
}

// An answer over the row bound fails with the message; the next call works.
TEST_P(CallBindingTest, AnswersStayWithinTheRowBound) {
  // A join of three without a condition returns the cube of the row count: with n parameters n * n
  // * n rows, so four already give 64 and pass the bound of 50.
  TVelCallResult r = Call(kBindQuery, QStringLiteral("QueryBySQL"),
                          Params({{U("sqlstr"), U("SELECT a.sName FROM sys_param a, sys_param b, sys_param c")}}));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("查询结果超过 50 行，请缩小查询范围。"));
  r = Call(kBindQuery, QStringLiteral("QueryBySQL"), Params({{U("sqlstr"), U("SELECT sCode FROM demo_goods ORDER BY sCode")}}));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The same session goes on working after the refusal, and SetUp added just the one goods record.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sCode")), QStringList{QStringLiteral("A1")});
}

// An answer's size counts 8 bytes a cell and a text's UTF-16 units at two
// bytes each, however the read keeps the text (a stored column's as the
// database's UTF-8, an expression's as a value): one row of "物" (three
// bytes in UTF-8, two in UTF-16) goes within a bound of exactly its size
// and is refused one byte below it.
TEST_P(CallBindingTest, AnswersStayWithinTheByteBound) {
  // The literal is longer than the stored text, so the two reads have clearly different sizes: 8 +
  // 2 * 100 = 208 bytes and 8 + 2 * 1000 = 2008 bytes.
  const QString stored(100, QChar(0x7269)), literal(1000, QChar(0x7269));
  Exec(QStringLiteral("UPDATE demo_goods SET sClass = ? WHERE sCode = 'A1'"), {stored});
  const struct {
    QString Sql, Text;
  } reads[] = {{QStringLiteral("SELECT sClass AS sText FROM demo_goods WHERE sCode = 'A1'"), stored},
               {QStringLiteral("SELECT '%1' AS sText FROM demo_goods WHERE sCode = 'A1'").arg(literal), literal}};
  for (const auto& read : reads) {
    // One row with one cell: 8 for the cell and two for each UTF-16 unit. Counted in UTF-8 the
    // stored text would come to 308 and would not fit the bound of 208.
    const qint64 size = 8 + 2 * read.Text.size();
    for (const auto& [bound, passes] : {std::pair{size, true}, {size - 1, false}}) {
      SCOPED_TRACE(read.Sql.left(30).toStdString() + " within " + std::to_string(bound));
      FOptions.MaxAnswerBytes = bound;
      // The changed bound takes effect with the restart, which is therefore needed for each of the
      // four combinations.
      RestartServer();
      const TVelCallResult r = Call(kBindQuery, QStringLiteral("QueryBySQL"), Params({{U("sqlstr"), read.Sql}}));
      EXPECT_EQ(r.result, passes ? 1 : 0) << r.rststr.toStdString();
      if (passes) EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sText")), QStringList{read.Text});
      else EXPECT_TRUE(r.rststr.startsWith(U("查询结果超过"))) << r.rststr.toStdString();
    }
  }
}

// Grant lines filed as "新增" in older suites mean the add right: the user
// adds, and the grant list the client checks its buttons against says
// "增加".
TEST_P(CallBindingTest, OlderAddGrantsReadAsTheAddRight) {
  // Written straight into the table, as an older suite would hold it, and not through a call that
  // might turn it into the newer word.
  Exec(QStringLiteral("UPDATE sys_grant SET sGrant = ? WHERE sUserName = ?"), {U("新增\r\n修改"), kUser});
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  TVelCallResult r = Call(kBindSys, QStringLiteral("GetUserGrant"), Params({{U("用户信息.用户姓名"), kUser}}));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  TVelRecordsetPtr g = VarToRecordset(r.rstrs);
  ASSERT_TRUE(g->Locate(QStringLiteral("sName"), U("演示\\演示商品")));
  // Only the first line is translated; "修改" and the order of the lines stay as they were.
  EXPECT_EQ(g->AsString(QStringLiteral("sGrant")), U("增加\r\n修改"));
  r = DataCall(kBindData, QStringLiteral("insert"), {{U("会话信息.操作表名"), kGoods}, {U("sCode"), QStringLiteral("N1")}});
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  // Reading the older word as the add right must not open anything further, so the delete is still
  // refused.
  r = DataCall(kBindData, QStringLiteral("delete"), {{U("会话信息.操作表名"), kGoods}, {U("rid"), FGoods}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("您没有“演示商品”的“删除”权限，请与管理员联系授权。"));
}

// A suite of the first schema version: 18-character user stamps and no
// definition links. The first call upgrades it; a user with a long name
// then logs on (the log-on is itself a stamped write) and adds a record.
TEST_P(CallBindingTest, UpgradeWidensStampsAndKeepsTheLinks) {
  // The test starts a server of its own on the suite further down and calls it directly, so the
  // TCP run would add nothing.
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the upgrade";
  if (IsPg()) {
    for (const char* stamp : {"hOwner", "hCreater", "hModifier"}) {
      const QString column = U(stamp);
      for (const char* table : {"sys_log", "sys_user", "sys_period"}) {
        // The name follows the pattern table_column_check in lower case, for example
        // sys_log_howner_check. The old constraint has to go first because the new one takes the
        // same name.
        const QString check = (U(table) + QLatin1Char('_') + column + QStringLiteral("_check")).toLower();
        Conn().ExecuteNative(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(U(table), check));
        Conn().ExecuteNative(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 CHECK (char_length(%3) <= 18)").arg(U(table), check, column));
      }
      // The goods table limits its stamps by the column type and not by a check, so here the type
      // is narrowed.
      Conn().ExecuteNative(QStringLiteral("ALTER TABLE demo_goods ALTER COLUMN %1 TYPE varchar(18)").arg(column));
    }
  } else {
    // The log of version 1, rows kept.
    TVelRecordsetPtr rs = Conn().QueryNative(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'sys_log'"));
    rs->First();
    QString ddl = rs->AsString(0);
    for (const char* stamp : {"hOwner", "hCreater", "hModifier"})
      ddl.replace(QStringLiteral("length(%1) <= 30").arg(U(stamp)), QStringLiteral("length(%1) <= 18").arg(U(stamp)));
    // The copy needs another name while both tables exist; the rename at the end gives it the
    // original one.
    ddl.replace(QStringLiteral("CREATE TABLE sys_log"), QStringLiteral("CREATE TABLE sys_log_old"));
    Exec(ddl);
    // SELECT * fits because both tables come from the same definition and so have the same columns
    // in the same order.
    Exec(QStringLiteral("INSERT INTO sys_log_old SELECT * FROM sys_log"));
    Exec(QStringLiteral("DROP TABLE sys_log"));
    Exec(QStringLiteral("ALTER TABLE sys_log_old RENAME TO sys_log"));
  }
  // Counted after the rebuild and before the log-on, so the later comparison shows whether the
  // upgrade kept the rows.
  const int logRows = Count(QStringLiteral("SELECT COUNT(*) FROM sys_log"));
  Exec(QStringLiteral("DELETE FROM sys_function_link"));
  // The stored version is what marks the suite as old, so it is set only after the tables and
  // links have been put back.
  Exec(QStringLiteral("UPDATE sys_param SET sValue = '1' WHERE sName = ?"), {U("架构版本")});
  const QString longName = U("演示用户") + QString(21, QLatin1Char('y'));
  Exec(QStringLiteral("UPDATE sys_user SET sUserName = ? WHERE sUserCode = 'demo'"), {longName});
  // A rename through the server moves the grants along, but this one goes straight to the tables,
  // so the grant must be changed by hand or the insert below would be refused.
  Exec(QStringLiteral("UPDATE sys_grant SET sUserName = ? WHERE sUserName = ?"), {longName, kUser});

  const std::shared_ptr<TVelDorvane> fresh = ServerFor(Suite());
  // The first call to this server is the log-on itself. The upgrade has to widen the log's stamps
  // before the entry with the name of 25 characters is written.
  TVelCallResult r = fresh->Invoke(kBindSys, QStringLiteral("Login"), Global({}), {},
                                   Params({{QStringLiteral("UserCode"), QStringLiteral("demo")}, {QStringLiteral("Password"), QStringLiteral("demo01")}}));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Exactly one more than before: the old rows survived and only the log-on added an entry.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_log")), logRows + 1);
  // The links were deleted above, so a link to the price sheet can only have been rebuilt from the
  // stored definitions.
  EXPECT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM sys_function_link WHERE sName = ?"), {kPrice}), 0);
  // The token is taken from the answer because this log-on went to the separate server and not
  // through LogOn, which would have stored it.
  const QString token = ParamText(r.rstrs, U("用户信息.会话令牌"));
  r = fresh->Invoke(kBindData, QStringLiteral("insert"), FunctionGlobal(token), {},
                    Params({{U("会话信息.操作表名"), kGoods}, {U("sCode"), QStringLiteral("W1")}}));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("demo_goods_hCreater")), QStringList{longName});
}
