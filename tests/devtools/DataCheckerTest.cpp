// The data definition checker: the element rules as one table, and whole
// data objects read through the design object on the demo suite of each
// engine (passed lines, object notes, a definition that cannot be read).
#include "VelTestDemoSuite.h"
#include "base/VelError.h"
#include "core/VelDataTypes.h"
#include "core/cio_sys_design.h"
#include "devtools/VelDataChecker.h"
#include "dorvane/schema/VelSuiteBuilder.h"

#include <gtest/gtest.h>
#include "DevtoolsTestText.h"

namespace DataChecker {

// The two directions are checked with different names. 成功 is read as a hint, not as passed, so the
// reader must not assume that it means the same as 通过 here.
TEST(DataCheckerRules, ResultNames) {
  EXPECT_EQ(DataCheckResultFromName(U("通过")), dcrPassed);
  EXPECT_EQ(DataCheckResultFromName(U("错误")), dcrError);
  EXPECT_EQ(DataCheckResultFromName(U("成功")), dcrHint);
  EXPECT_EQ(DataCheckResultName(dcrWarning), U("警告"));
}

// Runs each case through the static rule function on a recordset built in memory, so no database
// is needed. A row that breaks several rules lists their messages in rule order.
TEST(DataCheckerRules, ElementRulesInTableOrder) {
  // The field order matters: nine text fields come first and three integers after them, and the
  // rows below are filled by position.
  auto rs = TVelRecordset::Create();
  for (const char* f : {"sFieldName", "sFullName", "sDataType", "sDataDicName", "sSequenceNo", "sContent", "sMatch", "sSumType", "sStatistics"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 60);
  for (const char* f : {"iMaxLength", "iColSpan", "iRowSpan"}) rs->AddField(QString::fromLatin1(f), TVelFieldType::ftInteger);
  const QString boolean = DataTypeToName(dtBoolean), date = DataTypeToName(dtDate);
  struct TCase {
    const char* Field;
    const char* FullName;
    QString Type;
    // Length is the declared maximum. 255 is still accepted and 256 refused, and the date field
    // named hCDate has to declare 10.
    int Length;
    const char *Dic, *Seq, *Content;
    const char* Expected;
  } cases[] = {
      {"sName", "t_sName", U("字符串"), 255, "", "", "", ""},
      {"sName", "t_sName", U("字符串"), 256, "", "", "", "字符串类型长度不允许超过255"},
      {"sNo", "t_sNo", U("字符串"), 20, "", "DH[###]", "", ""},
      {"sNo", "t_sNo", U("字符串"), 20, "", "DH###", "", "流水号中必须包含类似于[###]的流水部分定义。"},
      {"iQty", "t_iQty", U("整数"), 0, "字典", "", "编码", "对于数值、日期、时间以及BLOB类型，不能设置数据字典、流水编号、系统编码字段的取值;"
                                                         "数据字典、流水编号、系统编码、数据选择字段不能同时取值"},
      {"bReserve", "SelectCol", boolean, 0, "", "", "", ""},
      {"BRESERVE", "t_bReserve", boolean, 0, "", "", "", "该字段全名需要设置成selectcol"},
      {"hCDate", "t_hCDate", U("字符串"), 8, "", "", "",
       "数据类型应为：日期;字段长度应为：10"},
      {"hCDate", "t_hCDate", date, 10, "", "", "", ""},
  };
  for (const TCase& c : cases) {
    // The three empty strings stand for sMatch, sSumType and sStatistics, and both spans are 1, so
    // those rules stay quiet. Adding a field above means adding a value at the same place here.
    rs->AppendRecord({U(c.Field), U(c.FullName), c.Type, U(c.Dic), U(c.Seq), U(c.Content), QString(), QString(), QString(), c.Length, 1, 1});
    // RecordCount() - 1 is the row just appended, so earlier cases do not affect the result. An
    // empty expected text means no message at all.
    EXPECT_EQ(TVelDataChecker::ElementMessages(*rs, rs->RecordCount() - 1).join(u';'), U(c.Expected)) << c.Field << " " << c.Length;
  }
}

// Joins one reported finding into a single string, so a whole run can be compared as a list. For
// example t_report|数据定义||通过| has an empty item and an empty reason.
struct TLine {
  QString Data, Check, Item, Reason;
  TVelDataCheckResult Result;
  QString Text() const { return Data + U("|") + Check + U("|") + Item + U("|") + DataCheckResultName(Result) + U("|") + Reason; }
};

class DataCheckerTest : public TVelDemoSuiteTest {
protected:
  // Fills the demo suite with the company rows, which the log-ons below need for their users.
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function. Without this
    // check the log-on would run with no usable database.
    if (IsSkipped() || HasFatalFailure()) return;
    Admin = LogOn(U("Admin"), U("admin1"));
    // A refused log-on is seen here as an empty parameter set. Stopping now keeps later tests from
    // failing for a reason that has nothing to do with the checker.
    ASSERT_GT(TVelParameters(Admin).Count(), 0);
  }
  // Runs one checker over the names in turn and returns its findings as text in the order
  // reported. An error raised by the checker passes through to the caller and the collected lines
  // are lost.
  QStringList Check(const QVariant& Global, const QStringList& Names, bool StopAfterFirstStep = false) {
    QStringList lines;
    TVelDataChecker checker;
    checker.SetGlobalParamstr(Global);
    // The callbacks hold lines and checker by reference. That works because both live in this
    // function and the checks run before it returns.
    checker.SetOnReport([&](void*, const QString& Data, const QString& Check, const QString& Item, TVelDataCheckResult Result,
                            const QString& Reason, const QString&) { lines << TLine{Data, Check, Item, Reason, Result}.Text(); });
    checker.SetOnProgress([&](void*, const QString&, const QString&, int Position, int) {
      // Position 0 is reported when the first step starts. The abort is therefore already set
      // while that step runs, but its own line still comes out.
      if (StopAfterFirstStep && Position == 0) checker.SetAbort(true);
    });
    for (const QString& name : Names) checker.Check(name);
    return lines;
  }
  // The rows go straight into sys_data, so definitions that are wrong on purpose, such as an
  // entity without a table name, can be stored.
  void Data(const char* Name, const char* Kind, const char* Table) {
    VelSuiteBuilder::InsertRow(Conn(), U("sys_data"),
                               {{U("sSystem"), U("销售管理")}, {U("sDataName"), U(Name)}, {U("sKind"), U(Kind)}, {U("sTableName"), U(Table)}});
  }
  // The full name is made from the field, so sName becomes t_sName, the text the findings show.
  // The row span is fixed at 1, and a column span outside 1 to 10 can be passed to provoke a
  // finding.
  void Element(const char* Data, const char* Field, const char* Type, int Length, const char* IsAK, int ColSpan = 1) {
    VelSuiteBuilder::InsertRow(Conn(), U("sys_element"),
                               {{U("sDataName"), U(Data)}, {U("sFieldName"), U(Field)}, {U("sFullName"), U("t_") + U(Field)},
                                {U("sDataType"), U(Type)}, {U("iMaxLength"), Length}, {U("iColSpan"), ColSpan}, {U("iRowSpan"), 1},
                                {U("sIsAK"), U(IsAK)}});
  }
  QVariant Admin;
};

TEST_P(DataCheckerTest, ObjectsGiveTheirFindingsOrTwoPassedLines) {
  // A report passes without a table name and without an AK field. The entity t_empty is faulted
  // for its missing table, and t_nokey for its missing AK field.
  Data("t_report", "报表", "");
  Element("t_report", "sName", "字符串", 20, "否");
  Data("t_nokey", "实体", "t_nokey");
  Element("t_nokey", "sName", "字符串", 300, "否");
  // A column span of 0 is below the allowed 1. With the length of 300 on sName this gives the
  // object one field finding for each element.
  Element("t_nokey", "sCode", "字符串", 20, "否", 0);
  Data("t_empty", "实体", "");
  // T_NOKEY finds the object stored as t_nokey, and the lines repeat the name as it was asked for.
  // A step with no finding gives one passed line, so t_empty passes the field step because it has
  // no element to check.
  EXPECT_EQ(Check(Admin, {U("t_report"), U("T_NOKEY"), U("t_empty")}),
            (QStringList{U("t_report|数据定义||通过|"), U("t_report|字段定义||通过|"),
                         U("T_NOKEY|数据定义||错误|未进行AK字段的设置"),
                         U("T_NOKEY|字段定义|字段 t_sName|错误|字符串类型长度不允许超过255"),
                         U("T_NOKEY|字段定义|字段 t_sCode|错误|列跨度必须在1~10之间"),
                         U("t_empty|数据定义||错误|未设置对应表名;未定义数据元素"), U("t_empty|字段定义||通过|")}));
  // Stopped while the first step runs: no further step starts.
  EXPECT_EQ(Check(Admin, {U("t_report")}, true), QStringList{U("t_report|数据定义||通过|")});
}

TEST_P(DataCheckerTest, ADefinitionThatCannotBeReadEndsTheRun) {
  // The design object answers only designers; the demo user's refusal
  // leaves the definition empty.
  const QVariant demo = LogOn(U("demo"), U("demo01"));
  // The log-on itself must succeed. Otherwise the error below could come from a missing session
  // and would not show how a refusal is handled.
  ASSERT_GT(TVelParameters(demo).Count(), 0);
  try {
    Check(demo, {U("bas_customer")});
    FAIL() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), U("不能读取名称为 Data 的定义信息。"));
  }
}

// The design object's statement of a data object, as 生成SQL asks for it:
// the full one, the DISTINCT head one, none for an object without
// elements; designers only.
TEST_P(DataCheckerTest, StatementsAreGeneratedFromTheElements) {
  // Asks for one named statement and returns the call's result: 1 for success, 0 for a refusal.
  // The text comes back through Sql, and the object and statement names travel in the session
  // values.
  auto gen = [&](const QVariant& Global, const char* Data, const char* Name, QString& Sql) {
    // The braces are needed: with round brackets the line would declare a function and not create
    // a proxy.
    Tcio_sys_design proxy{QString()};
    TVelParameters session;
    session.SetValue(U("sys_sql_sDataName"), U(Data));
    session.SetValue(U("sSqlName"), U(Name));
    int rstno = 0;
    QVariant rstrs;
    return proxy.GenSqlString(Global, TVelParameters().Str(), session.Str(), rstno, Sql, rstrs);
  };
  Data("t_voucher", "单据", "t_voucher");
  // The full name is the table and the field joined, so t_voucher and sNo give t_voucher_sNo. That
  // is the column name looked for in the statements below.
  auto element = [&](const char* Data, const char* Table, const char* Field, const char* Section) {
    VelSuiteBuilder::InsertRow(Conn(), U("sys_element"),
                               {{U("sDataName"), U(Data)}, {U("sTableName"), U(Table)}, {U("sFieldName"), U(Field)},
                                {U("sFullName"), U(Table) + U("_") + U(Field)}, {U("sDataType"), U("字符串")}, {U("iMaxLength"), 20},
                                {U("sSection"), U(Section)}});
  };
  element("t_voucher", "t_voucher", "sNo", "表头");
  element("t_voucher", "t_voucher", "sItem", "明细");
  QString full, head;
  ASSERT_EQ(gen(Admin, "t_voucher", "查询", full), 1) << full.toStdString();
  EXPECT_TRUE(full.startsWith(U("SELECT "))) << full.toStdString();
  EXPECT_FALSE(full.contains(U("DISTINCT")));
  // No element named rid was defined for the voucher, so t_voucher_rid shows that the generator
  // adds default columns of its own.
  for (const char* column : {"t_voucher_rid", "t_voucher_sNo", "t_voucher_sItem"}) EXPECT_TRUE(full.contains(U(column))) << column;
  ASSERT_EQ(gen(Admin, "t_voucher", "单头查询", head), 1) << head.toStdString();
  EXPECT_TRUE(head.contains(U("DISTINCT"))) << head.toStdString();
  EXPECT_TRUE(head.contains(U("t_voucher_sNo")));
  // The head statement leaves out the 明细 field and the default columns. Any value that differs
  // from line to line would make the rows distinct again, and the head would be repeated for each
  // detail line.
  for (const char* column : {"t_voucher_rid", "t_voucher_orderno", "t_voucher_sItem"}) EXPECT_FALSE(head.contains(U(column))) << column;

  // A report object gets no default columns; an object without elements
  // an empty statement.
  Data("t_report", "报表", "t_report");
  element("t_report", "t_report", "sName", "");
  // The text starts as x so that the check for an empty statement proves the call has overwritten
  // it.
  QString report, empty = U("x");
  ASSERT_EQ(gen(Admin, "t_report", "查询", report), 1);
  EXPECT_TRUE(report.contains(U("t_report_sName")));
  EXPECT_FALSE(report.contains(U("t_report_rid")));
  Data("t_empty", "实体", "t_empty");
  // Having nothing to generate is a success: the result is 1 and the statement empty. Callers have
  // to test the text and not the result alone.
  ASSERT_EQ(gen(Admin, "t_empty", "查询", empty), 1);
  EXPECT_TRUE(empty.isEmpty());

  const QVariant demo = LogOn(U("demo"), U("demo01"));
  QString refused;
  // The refusal comes back as the result 0 and not as an exception, unlike the checker's run for
  // the same user.
  EXPECT_EQ(gen(demo, "t_voucher", "查询", refused), 0);
}

// Parameterised tests need this line to run. The DataCheckerRules tests use plain TEST and do not
// depend on it.
VEL_INSTANTIATE_DB_TEST(DataCheckerTest);

}  // namespace DataChecker
