// The built-in definition test classes on the demo suite of each engine:
// layout entries, navigation pages, data definitions, named statements,
// dictionaries, and the tester's handling of a function that cannot load.
#include "VelTestDemoSuite.h"
#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"
#include "devtools/VelDataDefineTest.h"
#include "devtools/VelDataDicTest.h"
#include "devtools/VelDeployTest.h"
#include "devtools/VelNavigateHtmlTest.h"
#include "devtools/VelResourceManager.h"
#include "devtools/VelSqlStringTest.h"
#include "devtools/VelTestRegistry.h"
#include "devtools/VelTester.h"
#include "dorvane/schema/VelSuiteBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "DevtoolsTestText.h"

namespace DefinitionTests {


// One reported line, kept in parts so that single fields can be checked where the full text
// depends on the database.
struct TLine {
  QString Name, Item, Content, Reason;
  TVelTestResult Result;
  // The test's name is left out, so it has to be checked on its own where it matters. A passed
  // layout test reads 成功|布局测试|布局测试| with an empty reason at the end.
  QString Text() const { return TestResultName(Result) + U("|") + Item + U("|") + Content + U("|") + Reason; }
};

class DefinitionTestsTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    // The base SetUp may have skipped or failed, and its return does not end this function. Going
    // on would log on to a suite that is not there.
    if (IsSkipped() || HasFatalFailure()) return;
    TVelParameters g(LogOn(U("Admin"), U("admin1")));
    ASSERT_GT(g.Count(), 0);
    // The help folder is moved into a temporary one, since the navigation test writes its pages
    // there. It has to be set before Str() is taken below, or the tests would run with the old
    // value.
    g.SetValue(U("运行信息.Help目录"), FHelp.path() + U("/Help/"));
    Admin = g.Str();
    // Loaded once for each test and passed to the classes under test, which look up the functions
    // that layout entries point to.
    Functions = VelTestQueryBySql(g, TVelParameters(), U("SELECT * FROM sys_function"));
  }

  // Runs one test on an object; the lines it reported.
  std::vector<TLine> Run(TVelBaseTest& Test, const QString& Object) {
    // The session, the function list and the callback have to be in place before Test starts, as
    // the findings arrive during that call. The callback writes into this local list, so a test
    // object must not be run again later without passing through here.
    std::vector<TLine> lines;
    Test.SetGlobalParamstr(Admin);
    Test.SetAllFunctions(Functions);
    Test.SetOnReport([&](void*, const QString& Name, const QString& Item, const QString& Content, TVelTestResult Result,
                         const QString& Reason, const QString&) { lines.push_back({Name, Item, Content, Reason, Result}); });
    Test.Test(Object);
    return lines;
  }
  static QStringList Texts(const std::vector<TLine>& Lines) {
    QStringList t;
    for (const TLine& l : Lines) t << l.Text();
    return t;
  }
  // Stores an enabled navigation page. The name is the file name under which the page test writes
  // the content to the help folder.
  void Resource(const QString& System, const QString& Name, const QByteArray& Content) {
    VelSuiteBuilder::InsertRow(Conn(), U("sys_resource"),
                               {{U("sSystem"), System}, {U("sKind"), U("业务导航")}, {U("sName"), Name}, {U("oContent"), Content},
                                {U("sEnabled"), U("是")}});
  }

  QVariant Admin;
  TVelRecordsetPtr Functions;
  QTemporaryDir FHelp;
};

TEST_P(DefinitionTestsTest, LayoutEntriesPointToFunctions) {
  // A fresh test object is used for each run, so no state such as an abort carries over.
  TVelDeployTest ok;
  EXPECT_EQ(Texts(Run(ok, U("销售管理"))), QStringList{U("成功|布局测试|布局测试|")});
  // The entry names a function that does not exist in sys_function. The error line then replaces
  // the success line: the layout test reports success only when it has found nothing wrong.
  VelSuiteBuilder::InsertRow(Conn(), U("sys_deploy"),
                             {{U("sSystem"), U("销售管理")}, {U("sName"), U("销售管理\\不存在")}, {U("sFunction"), U("销售管理-不存在")}});
  TVelDeployTest missing;
  const std::vector<TLine> lines = Run(missing, U("销售管理"));
  EXPECT_EQ(Texts(lines), QStringList{U("错误|功能引用测试|销售管理\\不存在|其指向的功能“销售管理-不存在”不存在。")});
  EXPECT_EQ(lines[0].Name, U("布局测试"));
  TVelDeployTest aborted;
  // Set before the run starts, so no line comes out at all, not even the one for success. An empty
  // result therefore does not mean that the layout passed.
  aborted.SetAbort(true);
  EXPECT_TRUE(Run(aborted, U("基础资料")).empty());
}

TEST_P(DefinitionTestsTest, NavigationPagesAndTheirLinks) {
  TVelNavigateHtmlTest none;
  // A system without any page is an error in itself, reported once with the general item name.
  EXPECT_EQ(Texts(Run(none, U("销售管理"))), QStringList{U("错误|业务导航|业务导航|缺少业务导航文件")});
  // Links are read from the lower-cased page; the deploy names compare as stored.
  Resource(U("销售管理"), U("业务导航-销售管理-流程导航.html"),
           U("<a HREF=\"DEPLOY:销售管理\\销售订单\">订单</a> <a href=\"deploy:销售管理\\没有\">x</a> <a href=\"deploy:open").toUtf8());
  // This name would lead out of the help folder. It must give an error line and no file, while the
  // other page is still written and checked.
  Resource(U("销售管理"), U("../../escaped.html"), QByteArray("x"));
  TVelNavigateHtmlTest page;
  const QStringList lines = Texts(Run(page, U("销售管理")));
  // The page holds three links. 销售订单 has a layout entry and gives no line, 没有 has none and gives
  // an error, and the last link has no closing quote and is not reported.
  EXPECT_EQ(lines, (QStringList{U("错误|业务导航|业务导航|“../../escaped.html”不是有效的文件名。"),
                                U("错误|业务导航-销售管理-流程导航.html|销售管理\\没有|其指向的布局“销售管理\\没有”不存在。")}));
  // The valid page is written even though one of its links is wrong. The next two checks cover the
  // places where the refused name could have ended up.
  EXPECT_TRUE(QFile::exists(FHelp.path() + U("/Help/业务导航-销售管理-流程导航.html")));
  EXPECT_FALSE(QFile::exists(FHelp.path() + U("/escaped.html")));
  EXPECT_FALSE(QFile::exists(FHelp.path() + U("/Help/escaped.html")));
  // The prefix is removed and the rest lower-cased, so Deploy:A\B gives a\b. Names taken from a
  // page must therefore not be compared by case with names from elsewhere.
  EXPECT_EQ(TVelNavigateHtmlTest::PageLinks(U("<A HREF=\"Deploy:A\\B\">")), QStringList{U("a\\b")});
}

TEST_P(DefinitionTestsTest, DataDefinitionsOfTheDemo) {
  TVelDataDefineTest missing;
  // Without a definition the run ends after this one line, with no further findings about
  // elements.
  EXPECT_EQ(Texts(Run(missing, U("没有的数据"))), QStringList{U("错误|数据对象|数据对象|未发现数据对象“没有的数据”的定义。")});
  // A voucher without 明细 and with a 基本 section; one element with two rule breaks.
  VelSuiteBuilder::InsertRow(Conn(), U("sys_data"),
                             {{U("sSystem"), U("销售管理")}, {U("sDataName"), U("t_voucher")}, {U("sKind"), U("单据")}, {U("sTableName"), QString()}});
  // Only the properties under test are parameters. The row span is fixed at 1 so that it adds no
  // finding, and the full name t_ plus the field is what element findings show.
  auto element = [&](const char* field, const char* type, const char* section, int colspan, const char* isAK) {
    VelSuiteBuilder::InsertRow(Conn(), U("sys_element"),
                               {{U("sDataName"), U("t_voucher")}, {U("sFieldName"), U(field)}, {U("sFullName"), U("t_") + U(field)},
                                {U("sDataType"), U(type)}, {U("sSection"), U(section)}, {U("iColSpan"), colspan},
                                {U("iRowSpan"), 1}, {U("sIsAK"), U(isAK)}});
  };
  element("a", "字符串", "表头", 1, "是");
  // This one element causes four of the five lines below: 文本 may not be an AK, the span 0 is out
  // of range, 基本 is not allowed in a voucher, and no 明细 element exists beside it.
  element("m", "文本", "基本", 0, "是");
  TVelDataDefineTest voucher;
  // Findings on the object come first, then those on single elements, then those on the sections
  // as a whole. The AK line ends with a line break, which is part of the reason text.
  EXPECT_EQ(Texts(Run(voucher, U("t_voucher"))),
            (QStringList{U("错误|数据对象|数据对象|对于单据和实体类的数据对象，需要定义其对应表名"),
                         U("错误|数据对象|AK检查|m 该数据类型不可以作为AK之一\n"),
                         U("错误|数据元素|t_m|列跨度必须在1~10之间"),
                         U("错误|数据元素|分区信息|对于单据类型的数据对象，其数据元素中必须存在分区信息为“表头”和“明细”的项目"),
                         U("错误|数据元素|分区信息|对于单据类型的数据对象，其数据元素中不允许出现分区信息为“基本”、“扩展”的项目")}));
}

// The rules are tried on rows in memory, without a database. They differ from those of the data
// checker, so a change to one table does not carry over to the other.
TEST(DataDefineRules, ElementRulesInTableOrder) {
  auto rs = TVelRecordset::Create();
  for (const char* f : {"sDataType", "sDataDicName", "sSequenceNo", "sContent", "sMatch", "sSumType", "sStatistics"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 60);
  for (const char* f : {"iMaxLength", "iColSpan", "iRowSpan"}) rs->AddField(QString::fromLatin1(f), TVelFieldType::ftInteger);
  // Limits are tried on both sides: length 255 and 256, column span 0, and row span 11 beside a
  // column span of 10. 日期 may not have a dictionary, while 长时间 may.
  struct TCase {
    const char* Type;
    int Length, Col, Row;
    const char *Dic, *Seq, *Match, *Sum, *Statistic;
    const char* Expected;
  } cases[] = {
      {"字符串", 255, 1, 1, "", "", "", "", "", ""},
      {"字符串", 256, 1, 1, "", "", "", "", "", "字符串类型长度不允许超过255"},
      {"长时间", 0, 1, 1, "字典", "", "", "", "", ""},
      {"日期", 0, 1, 1, "字典", "", "", "", "", "对于数值、日期、时间以及BLOB类型，不能设置数据字典、流水编号、系统编码字段的取值"},
      {"字符串", 10, 1, 1, "字典", "流水", "", "", "", "数据字典、流水编号、系统编码、数据选择字段不能同时取值"},
      {"字符串", 10, 0, 1, "", "", "", "", "", "列跨度必须在1~10之间"},
      {"字符串", 10, 10, 11, "", "", "", "", "", "行跨度必须在1~10之间"},
      {"整数", 0, 1, 1, "", "", "包含", "", "分组",
       "数值类型字段匹配方式不能设置为包含、左边为、右边为, 数值类型，统计方式不能为分组"},
      {"文本", 0, 1, 1, "", "", "等于", "", "", "不能为文本类型和BOLB类型设置匹配方式"},
      {"字符串", 10, 1, 1, "", "", "", "合计", "平均", "非数值类型，列合计方式必须为空, 非数值类型，统计方式必须为空、分组或多栏"},
      {"字符串", 10, 1, 1, "", "", "", "", "多栏", ""},
  };
  for (const TCase& c : cases) {
    // The values are set by name and sContent gets none. The rule against several sources is tried
    // with a dictionary and a sequence number together.
    rs->Append();
    rs->SetValue(QStringLiteral("sDataType"), U(c.Type));
    rs->SetValue(QStringLiteral("iMaxLength"), c.Length);
    rs->SetValue(QStringLiteral("iColSpan"), c.Col);
    rs->SetValue(QStringLiteral("iRowSpan"), c.Row);
    rs->SetValue(QStringLiteral("sDataDicName"), U(c.Dic));
    rs->SetValue(QStringLiteral("sSequenceNo"), U(c.Seq));
    rs->SetValue(QStringLiteral("sMatch"), U(c.Match));
    rs->SetValue(QStringLiteral("sSumType"), U(c.Sum));
    rs->SetValue(QStringLiteral("sStatistics"), U(c.Statistic));
    rs->Post();
    // Reads the row just posted. Where two rules are broken, as with 包含 and 分组 on an integer, both
    // messages must appear in rule order.
    EXPECT_EQ(TVelDataDefineTest::ElementMessages(*rs, rs->RecordCount() - 1).join(QStringLiteral(", ")), U(c.Expected)) << c.Type;
  }
}

TEST_P(DefinitionTestsTest, NamedStatementsRunAndReturnTheirFields) {
  TVelSqlStringTest none;
  // An object without named statements gives no line at all, so there is no success line to wait
  // for here.
  EXPECT_TRUE(Run(none, U("sal_order")).empty());
  auto statement = [&](const char* data, const char* name, const QString& sql) {
    VelSuiteBuilder::InsertRow(Conn(), U("sys_sql"),
                               {{U("sSystem"), U("销售管理")}, {U("sDataName"), U(data)}, {U("sSqlName"), U(name)}, {U("sSqlString"), sql}});
  };
  // Returns only one of the object's fields, so the others must be named as missing. The $wherestr
  // mark has to be replaced before the database sees the statement, or it would fail with a syntax
  // error.
  statement("sal_order", "查询", U("SELECT sal_order.sBillNo AS sal_order_sBillNo FROM sal_order $wherestr"));
  statement("sal_order", "统计", U("SELECT COUNT(*) AS n FROM sal_order"));
  // The text of this failure comes from the database and differs between engines. The test below
  // therefore asks only for some reason and not for exact words.
  statement("sal_order", "坏的", U("SELECT nothing FROM no_such_table"));
  TVelSqlStringTest order;
  const std::vector<TLine> lines = Run(order, U("sal_order"));
  // Each statement gives one line, and the broken one does not stop the run. ASSERT protects the
  // indexed reads that follow.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Result, trError);
  EXPECT_EQ(lines[0].Content, U("查询"));
  EXPECT_TRUE(lines[0].Reason.startsWith(U("返回的语句中缺少字段："))) << lines[0].Reason.toStdString();
  // A field that the statement does return must not be listed. The comparison ignores case, so a
  // change of case cannot hide a wrong entry.
  EXPECT_FALSE(lines[0].Reason.contains(U("sal_order_sBillNo"), Qt::CaseInsensitive));
  // 统计 returns only n and still passes, so the check for missing fields does not apply to it as it
  // does to 查询.
  EXPECT_EQ(lines[1].Text(), U("成功|SQL测试|统计|"));
  EXPECT_EQ(lines[2].Result, trError);
  EXPECT_EQ(lines[2].Content, U("坏的"));
  EXPECT_FALSE(lines[2].Reason.isEmpty());
  // A hand-over object's "查询" also needs selectcol.
  VelSuiteBuilder::InsertRow(Conn(), U("sys_data"), {{U("sSystem"), U("销售管理")}, {U("sDataName"), U("t_handover")}, {U("sKind"), U("交接")}});
  // The object has no elements, so selectcol is the one field that can be missing and the reason
  // names it alone.
  statement("t_handover", "查询", U("SELECT 1 AS x"));
  TVelSqlStringTest handover;
  EXPECT_EQ(Texts(Run(handover, U("t_handover"))), QStringList{U("错误|SQL测试|查询|返回的语句中缺少字段：selectcol")});
}

TEST_P(DefinitionTestsTest, MissingDictionaryStillAllowsTheSuccessLine) {
  // The schema is built by hand, so the test does not depend on what the demo function contains.
  // It is declared before the test object, which is given a pointer to it, and so outlives that
  // object.
  TVelFunctionSchema schema;
  auto form = std::make_unique<TVelFormInfo>();
  form->SetName(QStringLiteral("GAF"));
  auto edit = std::make_unique<TVelEditInfo>();
  edit->SetName(QStringLiteral("a"));
  edit->SetFieldName(QStringLiteral("a"));
  // The provider type makes the provider's text a dictionary name. An edit without it would not be
  // expected to lead to a dictionary check.
  edit->SetProviderType(dptDataDic);
  edit->SetProvider(U("没有的字典"));
  // Ownership moves to the form here and to the schema next. The local pointers are empty
  // afterwards, so everything has to be set before each move.
  form->AddEdit(std::move(edit));
  schema.Forms().Add(QStringLiteral("GAF"), std::move(form));
  TVelDataDicTest test;
  test.SetFunctionSchema(&schema);
  // The success line follows the error, unlike in the layout test. A reader of the results has to
  // look at all the lines and not only at the last one.
  EXPECT_EQ(Texts(Run(test, U("销售管理-销售订单"))), (QStringList{U("错误|字典定义|没有的字典|未进行字典的定义"), U("成功|数据字典测试|数据字典测试|")}));
}

TEST_P(DefinitionTestsTest, AFunctionThatCannotLoadGivesOneLine) {
  // The registry is shared by the whole program. It is emptied first so that exactly the two
  // classes below can be selected, and again at the end so that they do not stay behind for other
  // tests.
  ClearTestClassesForTest();
  RegisterTestClass<TVelDataDicTest>();
  RegisterTestClass<TVelDeployTest>();
  TVelTester tester;
  tester.SetGlobalParamstr(Admin);
  std::vector<TLine> lines;
  tester.SetOnReport([&](void*, const QString& Name, const QString& Item, const QString& Content, TVelTestResult Result,
                         const QString& Reason, const QString&) { lines.push_back({Name, Item, Content, Reason, Result}); });
  tester.SelectClasses({QStringLiteral("TVelDataDicTest"), QStringLiteral("TVelDeployTest")});
  // Comes after the session is set, as it needs that session to read the function list checked
  // next.
  tester.Prepare();
  EXPECT_GT(tester.AllFunctions()->RecordCount(), 0);
  tester.Test(U("销售管理-没有的功能"), tkFunction);
  // Two classes are selected but only one line comes out: the function fails to load before either
  // class runs, and the failure is reported once.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Result, trError);
  // The line comes from the tester itself and not from a test class, so name, item and content are
  // all empty and the reason alone carries the error.
  EXPECT_EQ(lines[0].Name + lines[0].Item + lines[0].Content, QString());
  EXPECT_FALSE(lines[0].Reason.isEmpty());
  ClearTestClassesForTest();
}

VEL_INSTANTIATE_DB_TEST(DefinitionTestsTest);

}  // namespace DefinitionTests
