// The function, query, sequence-number and data-dictionary objects on both
// engines: design rows for the schema builders, parameters and bindings,
// reports and configuration, raw queries and trees, numbering under
// concurrent callers, dictionary values.
#include "DataFixture.h"

#include "base/VelClock.h"
#include "base/VelVariant.h"
#include "definitions/VelFunctionSchema.h"
#include "dorvane/schema/VelSuiteBuilder.h"

#include <QSet>
#include <thread>
#include <vector>

namespace {

// Kept as constants since these two server objects are addressed by name in nearly every test
// below. The names are the first argument of DataCall and Invoke, with the method name after it.
const QString kFunction = QStringLiteral("sys_function");
const QString kQuery = QStringLiteral("sys_query");

// Takes one named design set out of a LoadSchema answer. The answer is a parameter string in which
// each set is a parameter holding a recordset in its byte form, so it is unpacked first and then
// loaded. An absent name gives null, not an empty recordset, so callers can tell a set that was
// not sent from one without rows.
TVelRecordsetPtr DesignSet(const QVariant& rstrs, const QString& name) {
  TVelParameters p;
  p.AddParamstr(rstrs);
  if (!p.Exists(name)) return nullptr;
  return TVelRecordset::LoadFromBytes(p.GetValue(name).toByteArray());
}

}  // namespace

// Adds nothing to the fixture; deriving gives these tests a suite name of their own, which the
// instantiation macro further down refers to.
class DesignObjectTest : public DataObjectFixture {};

// Seeds the design tables with direct inserts, makes one LoadSchema call and checks each set in
// the answer for its exact row count and the columns the builder needs. Several tables get a
// second row that must not come back, so the counts check the filtering too.
TEST_P(DesignObjectTest, LoadSchemaAnswersTheDesignSetsTheBuilderReads) {
  // Writes straight into the table through the fixture's connection, so the rows exist without
  // going through the server methods under test.
  auto row = [&](const char* table, const QVariantMap& values) {
    VelSuiteBuilder::InsertRow(Conn(), QString::fromLatin1(table), values);
  };
  // The test's own default elements in place of the template's.
  Conn().ExecuteNative(QStringLiteral("DELETE FROM sys_element_default"));
  // Two default elements are seeded but DefaultElement is expected to have one row. They differ in
  // sKind and in sTableName, where the first holds the $MasterTable placeholder.
  row("sys_element_default", {{"sKind", QStringLiteral("实体")}, {"sTableName", QStringLiteral("$MasterTable")},
                              {"sFieldName", QStringLiteral("rid")}, {"sFullName", QStringLiteral("$MasterTable_rid")}});
  row("sys_element_default", {{"sKind", QStringLiteral("单据")}, {"sFieldName", QStringLiteral("vid")}});
  // Of the two numbering rules only the one whose sTableName is the goods table may be answered;
  // the rule for "other" shows that the set is limited to the function's own table.
  row("sys_sequenceno", {{"sName", QStringLiteral("商品编号")}, {"sTableName", kGoods}, {"sFieldName", QStringLiteral("sCode")}});
  row("sys_sequenceno", {{"sName", QStringLiteral("其他")}, {"sTableName", QStringLiteral("other")}, {"sFieldName", QStringLiteral("x")}});
  row("sys_session", {{"sFunction", kGoodsFunction}, {"sSessionName", QStringLiteral("demo_goods.GAF")},
                      {"sSourceType", QStringLiteral("数据元素")}});
  row("sys_grid", {{"sFunction", kGoodsFunction}, {"sGridName", QStringLiteral("Default")}, {"sAllowSort", QStringLiteral("是")}});
  // oContent is filled on purpose: the check at the end that the Report set has no such column
  // would prove little if nothing had been stored.
  row("sys_report", {{"sFunction", kGoodsFunction}, {"sName", QStringLiteral("商品清单")}, {"sHint", QStringLiteral("全部")},
                     {"oContent", QByteArray("report")}, {"sEnabled", QStringLiteral("是")}});
  row("sys_data_interfere", {{"sFunction", kGoodsFunction}, {"sKind", QStringLiteral("下拉选择")},
                             {"sFullName", QStringLiteral("demo_goods_sUnit")}, {"sLogic", QStringLiteral("单位")}});
  row("sys_datamining", {{"sFunction", kGoodsFunction}, {"sCaption", QStringLiteral("库存")}, {"sKpiName", QStringLiteral("k")}});

  const TVelCallResult r = DataCall(kFunction, QStringLiteral("LoadSchema"), {{QStringLiteral("功能信息.脚本版本"), QStringLiteral("4.31.02")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // One expected set: its parameter name, the exact number of rows, and columns that must be
  // present. Columns beyond the list are allowed, since only HasField is asked. The six Element
  // rows are not inserted by this test, so they belong to the data the fixture starts with.
  struct Expect {
    const char* set;
    int rows;
    QStringList columns;
  } expects[] = {
      {"Data", 1, {"sDataName", "sKind", "sCaption", "sTableName", "sSheet"}},
      {"DefaultElement", 1, {"sCaption", "sFullName", "sTableName", "sFieldName", "sDataType", "iMaxLength", "sAttribute",
                             "sIsAK", "sIsIndex", "sSection", "sInteractive", "iWidth", "iDispPrecision", "sParamDepend"}},
      {"Element", 6, {"sFullName", "sSumType", "sSumFormula", "sMultiColumn", "sStatistics", "sSequenceNo", "sAvgBy"}},
      {"SequenceNo", 1, {"sTableName", "sFieldName", "sName"}},
      {"Session", 1, {"sSessionName", "sStyle", "sSourceType", "sSourceName"}},
      {"Grid", 1, {"sGridName", "sAllowSort", "sSourceType", "sSourceName"}},
      {"Report", 1, {"sName", "sHint"}},
      {"Interfere", 1, {"sKind", "sFullName", "sCaption", "sClassName", "sHint", "sLogic", "sSession", "sParameter", "sFilter",
                        "sEnabled", "sConvention"}},
      {"DataMining", 1, {"sCaption", "sDataName", "sKpiName", "sUom", "sFormula", "sParameter"}},
  };
  for (const Expect& e : expects) {
    const TVelRecordsetPtr rs = DesignSet(r.rstrs, QString::fromLatin1(e.set));
    // Has to be ASSERT and not EXPECT: a missing set is a null pointer, and the next line
    // dereferences it.
    ASSERT_TRUE(rs) << e.set;
    EXPECT_EQ(rs->RecordCount(), e.rows) << e.set;
    for (const QString& col : e.columns) EXPECT_TRUE(rs->HasField(col)) << e.set << "." << col.toStdString();
  }
  // Reports travel without their content; the element rows keep their order.
  EXPECT_FALSE(DesignSet(r.rstrs, QStringLiteral("Report"))->HasField(QStringLiteral("oContent")));
  TVelRecordsetPtr elements = DesignSet(r.rstrs, QStringLiteral("Element"));
  // Moves to the first row before a field is read by name; sCode being there is the check on the
  // order of the elements.
  elements->First();
  EXPECT_EQ(elements->AsString(QStringLiteral("sFieldName")), QStringLiteral("sCode"));
}

// Runs through the per-function stores one after another in the same database, so later steps
// depend on earlier ones: the report saved first is still listed beside the second one, and the
// binding set by the administrator is what the demo user reads at the end.
TEST_P(DesignObjectTest, ParametersBindingsReportsAndConfiguration) {
  // Function parameters: the form sends its recordset itself.
  TVelRecordsetPtr params = TVelRecordset::Create();
  // The three columns match those of sys_function_param that the saved row is found by and written
  // to: system and name identify the parameter, sValue is the new content.
  params->AddField(QStringLiteral("sSystem"), TVelFieldType::ftWideString, 60);
  params->AddField(QStringLiteral("sName"), TVelFieldType::ftWideString, 60);
  params->AddField(QStringLiteral("sValue"), TVelFieldType::ftWideMemo);
  params->AppendRecord({QStringLiteral("系统管理"), QStringLiteral("结转日期"), QStringLiteral("2026-01-31")});
  // Only parameters the function defines are saved.
  Exec(QStringLiteral("INSERT INTO sys_function_param (rid, sFunction, sSystem, sName, sValue) VALUES (1, ?, ?, ?, ?)"),
       {kGoodsFunction, QStringLiteral("系统管理"), QStringLiteral("结转日期"), QString()});
  // The recordset goes in the last argument, the slot that carries a parameter string in the other
  // calls; the record slot before it stays empty.
  TVelCallResult r = Invoke(kFunction, QStringLiteral("SaveParam"), FunctionGlobal(FToken), {}, VarFromRecordset(params));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  r = DataCall(kFunction, QStringLiteral("LoadParam"), {});
  // Comparing with a list of one value also shows that saving filled the existing row, which was
  // inserted with an empty value, and did not add a second one.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sValue")), QStringList{QStringLiteral("2026-01-31")});

  // Bindings of another user: set by an administrator, read by the user.
  const std::map<QString, QVariant> demoUser{{QStringLiteral("用户信息.用户姓名"), QStringLiteral("演示用户")}};
  // ParamBind_FieldNames lists the fields to bind, separated by CR LF, and each listed field is
  // then sent as a parameter of its own. Here sClass has a value and sUnit is empty, and the
  // reading below expects a row for sClass alone: an empty value leaves no binding. The extra
  // entries in the last argument name the user the binding is for, while the caller is still the
  // administrator.
  r = DataCall(kFunction, QStringLiteral("SetParamBind"),
               {{QStringLiteral("ParamBind_FieldNames"), QStringLiteral("sClass\r\nsUnit")},
                {QStringLiteral("sClass"), QStringLiteral("五金")},
                {QStringLiteral("sUnit"), QString()}},
               {}, demoUser);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  r = DataCall(kFunction, QStringLiteral("GetParamBind"), {}, {}, demoUser);
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sParamName")), QStringList{QStringLiteral("sClass")});
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sParamValue")), QStringList{QStringLiteral("五金")});

  // Reports: stored, listed, read back; a missing one is no row.
  r = DataCall(kFunction, QStringLiteral("SaveReport"),
               {{QStringLiteral("ReportName"), QStringLiteral("清单")}, {QStringLiteral("Content"), QByteArray("\x01\x02report")}});
  // The content begins with the bytes 1 and 2 so that the reading below proves a binary round
  // trip. The letter r is no hexadecimal digit, so the \x02 escape ends before "report".
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  r = DataCall(kFunction, QStringLiteral("GetReports"), {});
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sName")), QStringList{QStringLiteral("清单")});
  r = DataCall(kFunction, QStringLiteral("LoadReport"), {{QStringLiteral("ReportName"), QStringLiteral("清单")}});
  TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  // Guards both the null pointer and the row count before First and Value are used.
  ASSERT_TRUE(rs && rs->RecordCount() == 1);
  rs->First();
  EXPECT_EQ(rs->Value(QStringLiteral("oContent")).toByteArray(), QByteArray("\x01\x02report"));
  r = DataCall(kFunction, QStringLiteral("LoadReport"), {{QStringLiteral("ReportName"), QStringLiteral("无")}});
  // A report that does not exist is a successful call with an empty recordset, so a client has to
  // look at the row count and not at the result code.
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(VarToRecordset(r.rstrs)->RecordCount(), 0);

  // A customer's report (level 4) and the standard one (level 5) of one
  // name: listed once, the customer's answered and saved into; a disabled
  // customer's report gives way to the standard one.
  const QString function = Conn().QueryValue(QStringLiteral("SELECT sFunction FROM sys_report WHERE sName = ?"), {QStringLiteral("清单")}).toString();
  // The function name was read back from the row SaveReport wrote, so these rows fall under the
  // same function. The customer's row is inserted between the two standard ones: a lookup that
  // simply took the first row would answer "standard" and one that took the last "standard again",
  // so "customer" can only come from the level.
  for (const auto& [level, content] : {std::pair{5, "standard"}, std::pair{4, "customer"}, std::pair{5, "standard again"}})
    VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_report"),
                               {{QStringLiteral("sFunction"), function}, {QStringLiteral("sName"), QStringLiteral("对账单")},
                                {QStringLiteral("iLevel"), level}, {QStringLiteral("sEnabled"), QStringLiteral("是")},
                                {QStringLiteral("oContent"), QByteArray(content)}});
  // Loads the report by name through the server and returns its content. Anything but exactly one
  // row yields a marker text, so a duplicate or a missing row shows up as a readable mismatch in
  // the comparison and not as a null dereference.
  const auto loaded = [&] {
    const TVelRecordsetPtr one = VarToRecordset(DataCall(kFunction, QStringLiteral("LoadReport"), {{QStringLiteral("ReportName"), QStringLiteral("对账单")}}).rstrs);
    if (!one || one->RecordCount() != 1) return QByteArray("<not one row>");
    one->First();
    return one->Value(QStringLiteral("oContent")).toByteArray();
  };
  // Four rows are stored by now, one for the first name and three for the second, yet each name
  // may appear once.
  EXPECT_EQ(ResultColumn(DataCall(kFunction, QStringLiteral("GetReports"), {}).rstrs, QStringLiteral("sName")),
            (QStringList{QStringLiteral("清单"), QStringLiteral("对账单")}));
  EXPECT_EQ(loaded(), QByteArray("customer"));
  // The Report set of LoadSchema has to follow the same rule as GetReports: two names, so two
  // rows, not four.
  EXPECT_EQ(DesignSet(DataCall(kFunction, QStringLiteral("LoadSchema"), {{QStringLiteral("功能信息.脚本版本"), QStringLiteral("4.31.02")}}).rstrs,
                      QStringLiteral("Report"))
                ->RecordCount(),
            2);
  // Saving under a name that has both levels must change the level 4 row. The query below then
  // reads the level 5 rows directly, since LoadReport would not show them while the customer's
  // report is enabled.
  ASSERT_EQ(DataCall(kFunction, QStringLiteral("SaveReport"), {{QStringLiteral("ReportName"), QStringLiteral("对账单")}, {QStringLiteral("Content"), QByteArray("changed")}})
                .result,
            1);
  EXPECT_EQ(loaded(), QByteArray("changed"));
  const TVelRecordsetPtr standard =
      Conn().QueryNative(QStringLiteral("SELECT oContent FROM sys_report WHERE sName = ? AND iLevel = 5 ORDER BY rid"), {QStringLiteral("对账单")});
  // ASSERT protects the two reads by row and column index that follow; index 0 is the row with the
  // lower rid.
  ASSERT_EQ(standard->RecordCount(), 2);
  EXPECT_EQ(standard->BytesAt(0, 0), QByteArray("standard"));
  EXPECT_EQ(standard->BytesAt(1, 0), QByteArray("standard again"));
  // Disabled directly in the table. The name must stay in the list, because the standard rows are
  // still enabled, while the content answered changes from "changed" back to "standard", the first
  // of the two level 5 rows.
  Conn().ExecuteNative(QStringLiteral("UPDATE sys_report SET sEnabled = ? WHERE sName = ? AND iLevel = 4"), {QStringLiteral("否"), QStringLiteral("对账单")});
  EXPECT_EQ(ResultColumn(DataCall(kFunction, QStringLiteral("GetReports"), {}).rstrs, QStringLiteral("sName")),
            (QStringList{QStringLiteral("清单"), QStringLiteral("对账单")}));
  EXPECT_EQ(loaded(), QByteArray("standard"));

  // Configuration: the record slot carries the recordset.
  TVelRecordsetPtr config = TVelRecordset::Create();
  // The columns sent are ConfigName and ConfigValue, but LoadConfig answers the value under
  // sValue, so the names differ between writing and reading.
  config->AddField(QStringLiteral("ConfigName"), TVelFieldType::ftWideString, 60);
  config->AddField(QStringLiteral("ConfigValue"), TVelFieldType::ftWideMemo);
  config->AppendRecord({QStringLiteral("列宽"), QStringLiteral("80")});
  r = Invoke(kFunction, QStringLiteral("SaveConfig"), FunctionGlobal(FToken), VarFromRecordset(config), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  r = DataCall(kFunction, QStringLiteral("LoadConfig"), {});
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sValue")), QStringList{QStringLiteral("80")});

  // The granted users: the administrator; the demo user once granted.
  r = DataCall(kFunction, QStringLiteral("GetGrantUsers"), {});
  // No grant has been given to the demo user yet, so only the administrator is listed; the same
  // call after the insert into sys_grant gives two names.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sUserName")), QStringList{QStringLiteral("系统管理员")});

  // A plain user may not bind nor store parameters, nor read another's bindings.
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  // Grants the function to the demo user by its path, system and function joined by a single
  // backslash (doubled in the source). This makes the user one of the granted users but must not
  // open the calls refused below.
  Exec(QStringLiteral("INSERT INTO sys_grant (sUserName, sFunction, sGrant, iLevel, sHasGrant) VALUES (?, ?, ?, 1, ?)"),
       {QStringLiteral("演示用户"), QStringLiteral("演示\\演示商品"), QString(), QStringLiteral("是")});
  // The demo user is now both the caller and the user named in demoUser, so the refusal shows that
  // a plain user may not set even their own bindings.
  EXPECT_EQ(DataCall(kFunction, QStringLiteral("SetParamBind"), {}, {}, demoUser).result, 0);
  EXPECT_EQ(Invoke(kFunction, QStringLiteral("SaveParam"), FunctionGlobal(FToken), {}, VarFromRecordset(params)).result, 0);
  // Reading is allowed when the named user is the caller, and it returns what the administrator
  // set earlier. The next call differs only in naming the administrator and must fail.
  r = DataCall(kFunction, QStringLiteral("GetParamBind"), {}, {}, demoUser);
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sParamValue")), QStringList{QStringLiteral("五金")});
  EXPECT_EQ(DataCall(kFunction, QStringLiteral("GetParamBind"), {}, {}, {{QStringLiteral("用户信息.用户姓名"), QStringLiteral("系统管理员")}})
                .result,
            0);
  r = DataCall(kFunction, QStringLiteral("GetGrantUsers"), {});
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sUserName")).size(), 2);
}

// Storing a definition is a right of 系统管理-报表管理 ("设计"; level 3 and
// above pass every grant), over TCP as in-process; the function must exist.
TEST_P(DesignObjectTest, SavingAReportNeedsTheDesignRightOfReportManagement) {
  // The two users lie on either side of the level that passes every grant. Neither gets a row in
  // sys_grant here, so the level alone makes the difference.
  for (const auto& [code, level] : {std::pair{"clerk", 1}, std::pair{"chief", 3}})
    VelSuiteBuilder::AddUser(Conn(), {{QStringLiteral("sUserCode"), QString::fromLatin1(code)},
                                      {QStringLiteral("sUserName"), QString::fromLatin1(code)},
                                      {QStringLiteral("iLevel"), level}},
                             QStringLiteral("pass1234"));
  // Name and content are the same for all three attempts; only the token and the function name
  // vary, so a different outcome can only come from those.
  TVelParameters s;
  s.SetValue(QStringLiteral("ReportName"), QStringLiteral("出货单"));
  s.SetValue(QStringLiteral("Content"), QByteArray("<Report/>"));
  // Starts from the global parameters of the given token and replaces the function name in them,
  // which is how the test addresses a function that does not exist without touching the rest of
  // the call.
  const auto save = [&](const QString& token, const QString& function) {
    TVelParameters g(FunctionGlobal(token));
    g.SetValue(QStringLiteral("功能信息.功能名称"), function);
    return Invoke(kFunction, QStringLiteral("SaveReport"), g.Str(), {}, s.Str());
  };
  // Counts by report name across all functions, so a row stored under a wrong function would be
  // noticed as well.
  const auto stored = [&] {
    return Count(QStringLiteral("SELECT COUNT(*) FROM sys_report WHERE sName = ?"), {QStringLiteral("出货单")});
  };
  // Checks the table as well as the result: a refused save must leave no row behind.
  TVelCallResult r = save(LogOn(QStringLiteral("clerk"), QStringLiteral("pass1234")), kGoodsFunction);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(stored(), 0);
  // Uses the user who passes the right check, so the call gets as far as looking for the function
  // and the message is the one about the missing function, quoting its name.
  r = save(LogOn(QStringLiteral("chief"), QStringLiteral("pass1234")), QStringLiteral("没有的功能"));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("功能“没有的功能”不存在，报表没有保存。"));
  r = save(LogOn(QStringLiteral("chief"), QStringLiteral("pass1234")), kGoodsFunction);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(stored(), 1);
}

// Pairs the raw SQL calls with a single goods row of quantity 2. That row is the witness: its
// presence and its quantity at the end show that no refused statement took effect.
TEST_P(DesignObjectTest, QueryBySqlReadsButNeverWritesNorReadsCredentials) {
  AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 2);
  // The statement ends with a semicolon, which must be accepted: a closing separator does not make
  // it two statements.
  TVelCallResult r = DataCall(kQuery, QStringLiteral("QueryBySQL"),
                              {{QStringLiteral("sqlstr"), QStringLiteral("SELECT DISTINCT sName FROM demo_goods;")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sName")), QStringList{QStringLiteral("螺丝")});
  // The method name and the parameter name are written in other letter cases than above and still
  // have to be found. The query also shows that a system table such as sys_function may be read,
  // unlike the ones in the list below.
  r = DataCall(kQuery, QStringLiteral("querybysql"),
               {{QStringLiteral("SqlStr"), QStringLiteral("SELECT sFunction FROM sys_function WHERE sFunction = '演示商品'")}});
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  // Covers different ways past a plain read: tables with credentials or logons, a write, a write
  // behind a harmless SELECT, a system catalogue hidden in a subquery, SELECT INTO, which creates
  // a table, a table outside the known ones, and two reads in one text.
  for (const char* sql : {"SELECT sHash FROM sys_credential", "SELECT * FROM sys_logon",
                          "DELETE FROM demo_goods", "SELECT 1; DELETE FROM demo_goods",
                          "SELECT * FROM demo_goods WHERE rid IN (SELECT 1 FROM pg_authid)",
                          "SELECT * INTO copy_goods FROM demo_goods", "SELECT * FROM secret_table",
                          "SELECT sName FROM demo_goods; SELECT sCode FROM demo_goods"}) {
    r = DataCall(kQuery, QStringLiteral("QueryBySQL"), {{QStringLiteral("sqlstr"), QString::fromUtf8(sql)}});
    EXPECT_EQ(r.result, 0) << sql;
  }
  // The list held two DELETE statements on this table, one alone and one after a SELECT; the row
  // still being there shows neither ran.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods")), 1);

  // ExecSQL: administrators only, one statement.
  r = DataCall(kQuery, QStringLiteral("EXECSQL"),
               {{QStringLiteral("sqlstr"), QStringLiteral("UPDATE sys_param SET sValue = '2026-02-28' WHERE sName = '结转日期'")}});
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  r = DataCall(kQuery, QStringLiteral("ExecSQL"),
               {{QStringLiteral("sqlstr"), QStringLiteral("UPDATE demo_goods SET iQty = 0; DROP TABLE demo_goods")}});
  EXPECT_EQ(r.result, 0);
  // Both statements would be permitted singly, so the refusal and its message concern their number
  // alone.
  r = DataCall(kQuery, QStringLiteral("ExecSQL"),
               {{QStringLiteral("sqlstr"), QStringLiteral("UPDATE demo_goods SET iQty = 3; UPDATE demo_goods SET iQty = 4")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("一次只能执行一条 SQL 语句。"));
  // Being an administrator is not enough for the credential table; it stays closed to ExecSQL too.
  r = DataCall(kQuery, QStringLiteral("ExecSQL"), {{QStringLiteral("sqlstr"), QStringLiteral("DELETE FROM sys_credential")}});
  EXPECT_EQ(r.result, 0);
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  r = DataCall(kQuery, QStringLiteral("ExecSQL"), {{QStringLiteral("sqlstr"), QStringLiteral("UPDATE demo_goods SET iQty = 0")}});
  EXPECT_EQ(r.result, 0);
  // Quantity 2 is the value from the start. Had one of the refused updates run, it would be 0, 3
  // or 4 and the count would be zero.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods WHERE iQty = 2")), 1);
}

// RecursiveQuery runs a stored query again for every row it found, feeding that row's values in as
// parameters. The test covers a normal tree, a row that is its own parent, and a chain longer than
// the depth limit.
TEST_P(DesignObjectTest, RecursiveQueryWalksATreeWithLevels) {
  // A class tree kept in the goods table: sClass names the parent's code.
  for (const auto& [code, parent] : std::vector<std::pair<QString, QString>>{
           {QStringLiteral("R"), QString()}, {QStringLiteral("R1"), QStringLiteral("R")}, {QStringLiteral("R2"), QStringLiteral("R")},
           {QStringLiteral("R11"), QStringLiteral("R1")}, {QStringLiteral("X"), QStringLiteral("X")}}) {
    // Inserted through the data object, not directly. R has the children R1 and R2, R1 has the
    // child R11, and X names itself as its parent.
    const TVelCallResult r = DataCall(QStringLiteral("sys_data"), QStringLiteral("insert"),
                                      {{QStringLiteral("会话信息.操作表名"), kGoods}, {QStringLiteral("sCode"), code},
                                       {QStringLiteral("sClass"), parent}});
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  }
  // The stored query behind the action name used below. $sCode takes the code of the current node,
  // so with R it finds R1 and R2 and with R1 it finds R11. ORDER BY fixes the order of siblings,
  // on which the expected lists depend.
  Exec(QStringLiteral("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sParameter) VALUES (?, ?, 1, ?, ?)"),
       {kGoodsFunction, QStringLiteral("下级"), QStringLiteral("查询"),
        QStringLiteral("SELECT sCode FROM demo_goods WHERE sClass = $sCode ORDER BY sCode")});
  TVelCallResult r = DataCall(kQuery, QStringLiteral("RecursiveQuery"),
                              {{QStringLiteral("会话信息.操作名称"), QStringLiteral("下级")}, {QStringLiteral("sCode"), QStringLiteral("R")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The walk is depth first: R11 comes directly after its parent R1 and before R1's sibling R2.
  // The starting code R is only a parameter and does not appear itself.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sCode")),
            (QStringList{QStringLiteral("R1"), QStringLiteral("R11"), QStringLiteral("R2")}));
  // The top rows are level 1.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("__Level__")), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")}));
  // A row that is its own parent ends the walk instead of looping.
  r = DataCall(kQuery, QStringLiteral("RecursiveQuery"),
               {{QStringLiteral("会话信息.操作名称"), QStringLiteral("下级")}, {QStringLiteral("sCode"), QStringLiteral("X")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The query for X finds X, which is reported once. Running it again for that row would find the
  // same row, so the walk has to notice this.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sCode")), QStringList{QStringLiteral("X")});

  // A chain deeper than a tree can show stops at level 31.
  for (int i = 1; i <= 33; ++i) {
    // Builds the chain D1 to D33, each naming the one before as its parent. D0 is never inserted;
    // it exists only as the parent of D1 and as the starting parameter.
    const TVelCallResult add = DataCall(QStringLiteral("sys_data"), QStringLiteral("insert"),
                                        {{QStringLiteral("会话信息.操作表名"), kGoods}, {QStringLiteral("sCode"), QStringLiteral("D%1").arg(i)},
                                         {QStringLiteral("sClass"), QStringLiteral("D%1").arg(i - 1)}});
    ASSERT_EQ(add.result, 1) << add.rststr.toStdString();
  }
  r = DataCall(kQuery, QStringLiteral("RecursiveQuery"),
               {{QStringLiteral("会话信息.操作名称"), QStringLiteral("下级")}, {QStringLiteral("sCode"), QStringLiteral("D0")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const QStringList levels = ResultColumn(r.rstrs, QStringLiteral("__Level__"));
  // Of the 33 rows in the chain 31 come back, one for each level, and the last is D31; D32 and D33
  // are left out. The call still succeeds, so the cut is not reported as an error.
  ASSERT_EQ(levels.size(), 31);
  EXPECT_EQ(levels.last(), QStringLiteral("31"));
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sCode")).last(), QStringLiteral("D31"));
}

// The format consists of a fixed G, the year and month, a dash and a counter of three digits. The
// test seeds stored numbers, draws three new ones and compares them with the expected run.
TEST_P(DesignObjectTest, SequenceNumbersFollowTheRulesFormat) {
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_sequenceno"),
                             {{"sName", QStringLiteral("商品编号")}, {"sTableName", kGoods}, {"sFieldName", QStringLiteral("sCode")},
                              {"sFormat", QStringLiteral("G{YYYYMM}-###")}});
  const QString month = VelToday().toString(QStringLiteral("yyyyMM"));
  // Numbering goes on after the highest number stored for this month (one
  // typed by hand, imported or seeded); another month's numbers do not count.
  AddGoods(QStringLiteral("G%1-002").arg(month), QStringLiteral("手工"), 1);
  // Last month's number ends in 009, higher than this month's 002. If it counted, the first number
  // drawn would end in 010 and not in 003.
  AddGoods(QStringLiteral("G%1-009").arg(VelToday().addMonths(-1).toString(QStringLiteral("yyyyMM"))), QStringLiteral("上月"), 1);
  QStringList numbers;
  // None of the numbers drawn is stored in a goods row, yet each call has to give the next one:
  // 003, 004, 005. The highest stored number alone would give 003 three times.
  for (int i = 0; i < 3; ++i) {
    // SequenceNo_Format is sent with the name of the rule and not with a pattern; the numbers
    // still follow the sFormat kept in the rule's row.
    const TVelCallResult r = DataCall(QStringLiteral("sys_sequenceno"), QStringLiteral("GetVocno"),
                                      {{QStringLiteral("SequenceName"), QStringLiteral("商品编号")},
                                       {QStringLiteral("SequenceNo_TableName"), kGoods},
                                       {QStringLiteral("SequenceNo_FieldName"), QStringLiteral("sCode")},
                                       {QStringLiteral("SequenceNo_Format"), QStringLiteral("商品编号")}});
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    numbers << ParamText(r.rstrs, QStringLiteral("Seqno"));
  }
  EXPECT_EQ(numbers, (QStringList{QStringLiteral("G%1-003").arg(month), QStringLiteral("G%1-004").arg(month),
                                  QStringLiteral("G%1-005").arg(month)}));
  // An unknown rule fails with a message that quotes the name, and no default format is used in
  // its place.
  const TVelCallResult r = DataCall(QStringLiteral("sys_sequenceno"), QStringLiteral("GetVocno"),
                                    {{QStringLiteral("SequenceName"), QStringLiteral("没有的规则")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("编号规则“没有的规则”不存在。"));
}

// Lets several threads draw from one rule at the same time and collects the numbers in a set, so
// that a number given twice shows as a missing member.
TEST_P(DesignObjectTest, EightThreadsDrawDistinctSequenceNumbers) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  // This rule names no table or field, so there are no stored numbers to go on from. Six counter
  // places hold the 4000 numbers drawn here.
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_sequenceno"),
                             {{"sName", QStringLiteral("单号")}, {"sFormat", QStringLiteral("D######")}});
  constexpr int kThreads = 8;
  constexpr int kCalls = 500;
  // Both parameter values are built once before the threads start and are only passed along by
  // them; the fixture's token is read here and not from the threads.
  const QVariant global = FunctionGlobal(FToken);
  const QVariant session = Params({{QStringLiteral("SequenceName"), QStringLiteral("单号")}});
  QStringList errors;
  // The first function makes one call, the second takes the number out of its answer, and failures
  // are gathered in errors.
  const QSet<QString> all = VelParallelCalls(
      kThreads, kCalls,
      [&](int, int) { return Server().Invoke(QStringLiteral("sys_sequenceno"), QStringLiteral("GetVocno"), global, {}, session); },
      [](const TVelCallResult& r) { return ParamText(r.rstrs, QStringLiteral("Seqno")); }, errors);
  // Checked before the size, because a failed call also makes the set smaller and would otherwise
  // look like a duplicate.
  EXPECT_TRUE(errors.isEmpty()) << errors.value(0).toStdString();
  // 8 threads with 500 calls each give 4000 numbers. With that many distinct values, D004000 among
  // them fits a count that started at 1 and left no gap.
  EXPECT_EQ(all.size(), kThreads * kCalls);
  EXPECT_TRUE(all.contains(QStringLiteral("D004000")));
}

// Works on three dictionaries with different flags and follows their values through adding,
// listing, swapping, deleting and rebuilding. Each step relies on the values the previous ones
// left behind.
TEST_P(DesignObjectTest, DictionaryValuesAddDeleteMoveAndRebuild) {
  auto row = [&](const QVariantMap& values) { VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_datadic"), values); };
  // The flags decide what Insert allows: this dictionary takes new values (sNew) and paths
  // (sTree), the second takes new values but no paths, and the third takes no new values.
  row({{"sName", QStringLiteral("商品分类")}, {"sNew", QStringLiteral("是")}, {"sTree", QStringLiteral("是")}});
  row({{"sName", QStringLiteral("单位")}, {"sNew", QStringLiteral("是")}, {"sTree", QStringLiteral("否")},
       {"sReference", QStringLiteral("计量单位")}});
  row({{"sName", QStringLiteral("状态")}, {"sNew", QStringLiteral("否")}});
  const QString desc = QStringLiteral("sys_datadic_desc");
  // Adds one value to one dictionary and returns the whole answer, since some callers check the
  // result and others the message.
  auto insert = [&](const QString& dic, const QString& value) {
    return DataCall(desc, QStringLiteral("Insert"),
                    {{QStringLiteral("bReserve"), 0}, {QStringLiteral("sDataDicName"), dic}, {QStringLiteral("sValue"), value},
                     {QStringLiteral("sSystem"), QStringLiteral("演示")}, {QStringLiteral("sStatus"), QStringLiteral("新增")}});
  };
  // A path adds its missing parents too.
  TVelCallResult r = insert(QStringLiteral("商品分类"), QStringLiteral("五金\\螺丝"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The answer holds only the value that was asked for. That its parent was added too becomes
  // visible in GetItems below.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sValue")), QStringList{QStringLiteral("五金\\螺丝")});
  ASSERT_EQ(insert(QStringLiteral("单位"), QStringLiteral("个")).result, 1);
  ASSERT_EQ(insert(QStringLiteral("单位"), QStringLiteral("箱")).result, 1);
  // The backslash separates the levels of a path, so in a dictionary without levels the value is
  // refused because of that character.
  r = insert(QStringLiteral("单位"), QStringLiteral("包\\个"));
  EXPECT_EQ(r.rststr, QStringLiteral("当前数据字典不允许多层，字典值中不允许出现 \\"));
  r = insert(QStringLiteral("状态"), QStringLiteral("新"));
  EXPECT_EQ(r.result, 0);

  // GetItems: one run of rows per dictionary, flags on every row.
  r = DataCall(QStringLiteral("sys_datadic"), QStringLiteral("GetItems"),
               {{QStringLiteral("DataDicNames"), QStringLiteral("单位\r\n商品分类\r\n状态\r\n没有")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The rows follow the order of the names asked for. A dictionary without values still gets one
  // row, with an empty value, so that its flags reach the client; an unknown name gets no row.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sName")),
            (QStringList{QStringLiteral("单位"), QStringLiteral("单位"), QStringLiteral("商品分类"), QStringLiteral("商品分类"),
                         QStringLiteral("状态")}));
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sValue")),
            (QStringList{QStringLiteral("个"), QStringLiteral("箱"), QStringLiteral("五金"), QStringLiteral("五金\\螺丝"), QString()}));
  // The indexes follow from the list above: row 0 is the first unit, row 2 the first class value,
  // row 4 the single row of the dictionary without values.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sTree")).at(2), QStringLiteral("是"));
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sNew")).at(4), QStringLiteral("否"));
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sReference")).at(0), QStringLiteral("计量单位"));

  // Swaps the places of two values named by their text. They were added as 个, 箱 and must be listed
  // as 箱, 个 afterwards.
  r = DataCall(desc, QStringLiteral("ExchangeOrder"),
               {{QStringLiteral("DataDicName"), QStringLiteral("单位")}, {QStringLiteral("DataDicValue1"), QStringLiteral("箱")},
                {QStringLiteral("DataDicValue2"), QStringLiteral("个")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  r = DataCall(QStringLiteral("sys_datadic"), QStringLiteral("GetItems"), {{QStringLiteral("DataDicNames"), QStringLiteral("单位")}});
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sValue")), (QStringList{QStringLiteral("箱"), QStringLiteral("个")}));

  // The parent still has a child and must be refused. Deleting the child next works and leaves the
  // parent in place, which matters for the rebuild below.
  r = DataCall(desc, QStringLiteral("DelItem"),
               {{QStringLiteral("DataDicName"), QStringLiteral("商品分类")}, {QStringLiteral("DataDicValue"), QStringLiteral("五金")}});
  EXPECT_EQ(r.rststr, QStringLiteral("要删除的分类有子项,请先删除子项后再删除该分类!"));
  r = DataCall(desc, QStringLiteral("DelItem"),
               {{QStringLiteral("DataDicName"), QStringLiteral("商品分类")}, {QStringLiteral("DataDicValue"), QStringLiteral("五金\\螺丝")}});
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();

  // Rebuild takes over the values the records use.
  for (const QString& cls : {QStringLiteral("五金\\螺母"), QStringLiteral("电料")}) {
    // Two goods rows are stored with only a class: one below the existing parent and one at the
    // top level. Neither value is in the dictionary yet.
    ASSERT_EQ(DataCall(QStringLiteral("sys_data"), QStringLiteral("insert"),
                       {{QStringLiteral("会话信息.操作表名"), kGoods}, {QStringLiteral("sClass"), cls}})
                  .result,
              1);
  }
  r = DataCall(desc, QStringLiteral("Rebuild"),
               {{QStringLiteral("dicttype"), QStringLiteral("商品分类")}, {QStringLiteral("会话信息.操作表名"), kGoods},
                {QStringLiteral("FieldName"), QStringLiteral("sClass")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The result has the parent, its new child and the new top value. The child deleted earlier does
  // not return, since no goods row uses it.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sValue")),
            (QStringList{QStringLiteral("五金"), QStringLiteral("五金\\螺母"), QStringLiteral("电料")}));
  // Rebuild takes its table and field from the caller, so it has to refuse the credential table;
  // otherwise the hashes would be copied into dictionary values that GetItems hands out.
  r = DataCall(desc, QStringLiteral("Rebuild"),
               {{QStringLiteral("dicttype"), QStringLiteral("商品分类")}, {QStringLiteral("会话信息.操作表名"), QStringLiteral("sys_credential")},
                {QStringLiteral("FieldName"), QStringLiteral("sHash")}});
  EXPECT_EQ(r.result, 0);
}

// GoogleTest runs a parameterized suite only once it is instantiated, so the tests above depend on
// this line.
VEL_INSTANTIATE_DORVANE_TEST(DesignObjectTest);

// The client's schema builder on the design rows this server answers.
class SchemaOnServerTest : public DataObjectFixture {};

// Seeds design rows, lets the schema builder fetch them from the fixture's server while it reads a
// short function description, and then checks the finished schema. The rows and the lookups at the
// end belong together: each lookup shows that one kind of row found its place.
TEST_P(SchemaOnServerTest, TheBuilderMakesTheFunctionFromTheServersDesignRows) {
  // The builder reaches the server through a local factory set below, which has no counterpart in
  // the TCP run.
  if (IsTcp()) GTEST_SKIP() << "the builder calls the in-process server";
  auto row = [&](const char* table, const QVariantMap& values) {
    VelSuiteBuilder::InsertRow(Conn(), QString::fromLatin1(table), values);
  };
  // The test's own default elements in place of the template's.
  Conn().ExecuteNative(QStringLiteral("DELETE FROM sys_element_default"));
  // $MasterTable stands for the function's own table. With demo_goods as that table, the element
  // has to appear as demo_goods_rid, which is looked up below.
  row("sys_element_default", {{"sKind", QStringLiteral("实体")}, {"sTableName", QStringLiteral("$MasterTable")},
                              {"sFieldName", QStringLiteral("rid")}, {"sFullName", QStringLiteral("$MasterTable_rid")},
                              {"sCaption", QStringLiteral("记录标识")}, {"sDataType", QStringLiteral("整数")},
                              {"sInteractive", QStringLiteral("隐藏")}});
  // The rule is tied to an element by table and field name, so it must turn up as the SequenceNo
  // of demo_goods_sCode.
  row("sys_sequenceno", {{"sName", QStringLiteral("商品编号")}, {"sTableName", kGoods}, {"sFieldName", QStringLiteral("sCode")}});
  row("sys_session", {{"sFunction", kGoodsFunction}, {"sSessionName", QStringLiteral("demo_goods.GAF")},
                      {"sSourceType", QStringLiteral("数据元素")}});
  row("sys_grid", {{"sFunction", kGoodsFunction}, {"sGridName", QStringLiteral("Default")}, {"sAllowSort", QStringLiteral("是")},
                   {"sSourceType", QStringLiteral("数据元素")}});
  row("sys_report", {{"sFunction", kGoodsFunction}, {"sName", QStringLiteral("商品清单")}, {"sEnabled", QStringLiteral("是")}});
  // A binding for the user who opens the function. The user name must equal the one put into the
  // global parameters below, or the element sUnit would not be bound.
  row("sys_param_bind", {{"sFunction", kGoodsFunction}, {"sUserName", QStringLiteral("系统管理员")},
                         {"sParamName", QStringLiteral("sUnit")}, {"sParamValue", QStringLiteral("个")}});
  // The fixture owns the server, so the shared pointer gets a deleter that does nothing; the
  // default one would delete an object that is not its own.
  auto server = std::shared_ptr<TVelDorvane>(&Server(), [](TVelDorvane*) {});
  // The factory keeps a copy of the pointer and answers the same server each time, so the builder
  // sees the rows seeded above.
  VelBusinessServer::SetLocalFactory([server]() -> TVelBusinessServerPtr { return server; });

  // The global parameters begin with those of the logged-on token, without which the builder's
  // calls would have no session; the entries set after that are put on top.
  TVelParameters g;
  g.AddParamstr(FunctionGlobal(FToken));
  g.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
  g.SetValue(QStringLiteral("用户信息.用户姓名"), QStringLiteral("系统管理员"));
  TVelFunctionSchema schema;
  schema.SetGlobalParamstr(g.Str());
  // The description has only the function's attributes and no elements, grids or reports, so
  // whatever the schema contains of these afterwards came from the server.
  schema.Initialize(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                   "<Function Version=\"4.31.02\"><Attribute><System>演示</System><Function>演示商品</Function>"
                                   "<Caption>演示商品</Caption><Kind>实体</Kind><Level>1</Level><DataName>demo_goods</DataName>"
                                   "</Attribute></Function>"));
  // Reset before the first check, because a failing ASSERT leaves the test at once and the factory
  // would go on handing out a server that ends with the fixture.
  VelBusinessServer::SetLocalFactory({});
  TVelDataInfo* data = schema.DefaultDataObject();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->TableName(), kGoods);
  // Six elements of the goods function, the number the Element set has in the LoadSchema test, and
  // the default element for rid make seven.
  EXPECT_EQ(data->ElementCount(), 7);
  ASSERT_TRUE(data->FindElement(QStringLiteral("demo_goods_rid")));
  EXPECT_EQ(data->FindElement(QStringLiteral("demo_goods_sCode"))->SequenceNo(), QStringLiteral("商品编号"));
  TVelElementInfo* unit = data->FindElement(QStringLiteral("demo_goods_sUnit"));
  ASSERT_TRUE(unit);
  // The bound value becomes the element's default and the element is disabled, so the user sees
  // the value but cannot change it.
  EXPECT_EQ(unit->Default(), QStringLiteral("个"));
  EXPECT_FALSE(unit->Enabled());
  // Nothing but the seeded session demo_goods.GAF mentions this form, so finding it shows the
  // session row was used; the default grid likewise rests on the sys_grid row.
  EXPECT_TRUE(schema.Forms().Find(QStringLiteral("GAF")));
  EXPECT_TRUE(schema.Grids().Default());
}

// The second suite needs an instantiation of its own; the one above covers only the tests of its
// own class.
VEL_INSTANTIATE_DORVANE_TEST(SchemaOnServerTest);
