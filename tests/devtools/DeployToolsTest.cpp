// The script loader and the table creator against the recording fake
// server: which files load through which call with which values, and the
// statements a table's merged definitions give.
#include "VelTestFakeServer.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/VelProgressSink.h"
#include "definitions/VelScript.h"
#include "devtools/VelDeployTools.h"
#include "platform/ado/VelRecordset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString D8(const char* utf8) { return QString::fromUtf8(utf8); }

// Unpacks the session of a recorded call and reads one value from it. The value is returned as a
// variant, so callers can compare numbers and bytes without going through text.
QVariant SessionValue(const TVelFakeCall& call, const char* name) {
  TVelParameters p;
  p.SetStr(call.Session);
  return p.GetValue(D8(name));
}

// A progress sink that asks to stop once the second bar reached a position.
class TDeployStopAt : public IVelProgressSink {
public:
  // A limit of 0 means that it does not ask to stop.
  explicit TDeployStopAt(int at) : FAt(at) {}
  void SetText(const QString&) override {}
  void SetMax(int) override {}
  void SetPosition(int) override {}
  void SetSecondaryMax(int v) override { Max = v; }
  // The position is remembered for Abort, so the stop takes effect the next time the loader asks.
  // With a limit of 1, the report of position 1 makes the next question come back true.
  void SetSecondaryPosition(int v) override { FPos = v; }
  bool Abort() const override { return FAt > 0 && FPos >= FAt; }
  // Starts at -1 so that a bar that was not set up can be told from one set to 0 rows.
  int Max = -1;

private:
  int FAt;
  int FPos = 0;
};

// Both result and rstno are set to 1, so the answer counts as a success whichever of them a caller
// looks at. The optional value is the data a query would return.
TVelCallResult DeployOk(const QVariant& rstrs = {}) {
  TVelCallResult r;
  r.result = r.rstno = 1;
  r.rstrs = rstrs;
  return r;
}

// The answer of DownloadFunction: the stored form of a script.
TVelCallResult DeployScript(const QString& xml) {
  // The script is encoded as it would be stored, and given as a single row with one blob field. A
  // plain text here would not test the decoding on the loader's side.
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(D8("oContent"), TVelFieldType::ftBlob);
  rs->AppendRecord({VelEncodeStoredScript(xml)});
  return DeployOk(VarFromRecordset(rs));
}

// Each row has to list its values in the order of the field names. All fields are text, so numbers
// such as a length of 20 have to be converted by the code that reads them.
TVelRecordsetPtr DeployRows(const QStringList& fields, const QList<QVariantList>& rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : fields) rs->AddField(f, TVelFieldType::ftWideMemo);
  for (const QVariantList& r : rows) rs->AppendRecord(r);
  return rs;
}

class DeployToolsTest : public ::testing::Test {
protected:
  // Creates the file directly in the temporary folder and returns its full path. No sub-folder is
  // made, so the name must not contain one. Writing the same name again replaces the content.
  QString Write(const QString& name, const QByteArray& content) {
    const QString path = Dir.path() + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
  }
  // Returns copies, so the list stays valid after ClearCalls. The order is that of the calls.
  std::vector<TVelFakeCall> CallsOf(const char* method) {
    std::vector<TVelFakeCall> out;
    for (const TVelFakeCall& c : Server.Calls())
      if (c.Method.compare(D8(method), Qt::CaseInsensitive) == 0) out.push_back(c);
    return out;
  }
  QTemporaryDir Dir;
  TVelTestFakeServer Server;
};

TEST_F(DeployToolsTest, FilesGoByTheKindTheirNamesBeginWith) {
  const QByteArray script = QByteArrayLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Function Version=\"4.31.02\"><Attribute><System>S</System>"
      "<Function>S-F</Function><Group>\xe5\x8a\x9f\xe8\x83\xbd</Group></Attribute></Function>");
  // One loader serves all the files below, so a file of one kind must not change how the next is
  // treated.
  TVelScriptLoader loader;
  // No kind: nothing happens.
  loader.Load(Write(D8("流水编号.txt"), "<x/>"));
  // The kind has to match as a whole. A name that merely starts with the same characters is not
  // taken for 流水编号, and it is passed over without an error.
  loader.Load(Write(D8("流水编号说明-1.txt"), "<x/>"));
  EXPECT_EQ(Server.CallCount(), 0);
  // The extension does not count.
  for (const char* name : {"功能设计-销售订单.txt", "功能设计-销售订单.TXT", "功能设计-x"}) loader.Load(Write(D8(name), script));
  // All three names load, including the one with a capital extension and the one with none.
  EXPECT_EQ(CallsOf("UploadFunction").size(), 3u);
  // Report templates: four parts at least, stored at the design level.
  Server.ClearCalls();
  try {
    loader.Load(Write(D8("报表设计-A-B.fr3"), "r"));
    ADD_FAILURE() << "a report name of three parts loaded";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), D8("文件名命名规则错误，请按照“报表设计-系统名称-功能名称-报表名称.fr3”进行命名。"));
  }
  // The first part after the kind is the system and the last is the report name. Everything
  // between belongs to the function, with the system in front: A, B, C and D give system A,
  // function A-B-C and name D.
  loader.Load(Write(D8("报表设计-A-B-C-D.fr3"), "rpt"));
  ASSERT_EQ(Server.CallCount(), 1);
  const TVelFakeCall report = Server.LastCall();
  EXPECT_EQ(report.Method, D8("LoadData"));
  EXPECT_EQ(SessionValue(report, "sSystem").toString(), D8("A"));
  EXPECT_EQ(SessionValue(report, "sFunction").toString(), D8("A-B-C"));
  EXPECT_EQ(SessionValue(report, "sName").toString(), D8("D"));
  // This loader stores reports at level 5, while the customisation loader stores them at 4. The
  // two must not be mixed up when code is shared.
  EXPECT_EQ(SessionValue(report, "iLevel").toInt(), 5);
  EXPECT_EQ(SessionValue(report, "oContent").toByteArray(), QByteArray("rpt"));
  // Layout and parameter rows: one LoadData per row into their tables; no
  // rows, no call.
  Server.ClearCalls();
  loader.Load(Write(D8("布局设计-销售扩展.txt"),
                    "<Rows><Row><sName>A\\B</sName><sFunction>A-B</sFunction></Row><Row><sName>A\\C</sName></Row></Rows>"));
  loader.Load(Write(D8("参数设计-销售扩展.txt"), "<Rows><Row><sSystem>A</sSystem><sName>n</sName></Row></Rows>"));
  // A root without rows is not an error. The total below is two layout rows, one parameter row and
  // nothing from this file.
  loader.Load(Write(D8("布局设计-空.txt"), "<Rows/>"));
  const std::vector<TVelFakeCall> rows = CallsOf("LoadData");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(SessionValue(rows[0], "会话信息.操作表名").toString(), D8("sys_deploy"));
  EXPECT_EQ(SessionValue(rows[1], "sName").toString(), D8("A\\C"));
  // The second row has no sFunction. The value may be missing or empty, but it must not be the A-B
  // left over from the row before.
  EXPECT_FALSE(SessionValue(rows[1], "sFunction").isValid() && !SessionValue(rows[1], "sFunction").toString().isEmpty());
  EXPECT_EQ(SessionValue(rows[2], "会话信息.操作表名").toString(), D8("sys_param"));
  // Whole files to their methods.
  Server.ClearCalls();
  // These kinds are not split into rows: each file goes out in one call, with its text unchanged
  // in the value Xml.
  loader.Load(Write(D8("数据设计-样品.txt"), "<Datas/>"));
  loader.Load(Write(D8("数据字典-样品.txt"), "<Dics/>"));
  loader.Load(Write(D8("数据关联-样品.txt"), "<Relations/>"));
  ASSERT_EQ(Server.CallCount(), 3);
  EXPECT_EQ(Server.Calls()[0].Method, D8("LoadDataDesign"));
  EXPECT_EQ(SessionValue(Server.Calls()[0], "Xml").toString(), D8("<Datas/>"));
  EXPECT_EQ(Server.Calls()[1].Method, D8("LoadDataDic"));
  EXPECT_EQ(Server.Calls()[2].Method, D8("LoadRelation"));
  // Kinds without handling, and WriteMenuInfo, call nothing.
  Server.ClearCalls();
  loader.Load(Write(D8("在线帮助-x.txt"), "x"));
  // The call has three valid arguments and still must not reach the server.
  loader.WriteMenuInfo(D8("销售扩展"), D8("销售扩展"), D8("功能"));
  EXPECT_EQ(Server.CallCount(), 0);
}

TEST_F(DeployToolsTest, FailuresRaiseTheServersText) {
  TVelCallResult refused;
  refused.rststr = D8("不允许装入表“x”。");
  // The answer holds for each LoadData call from here on, so the first row is already refused.
  Server.Answer(D8("sys_design"), D8("LoadData"), refused);
  TVelScriptLoader loader;
  try {
    loader.Load(Write(D8("布局设计-x.txt"), "<Rows><Row><sName>1</sName></Row><Row><sName>2</sName></Row></Rows>"));
    ADD_FAILURE() << "a refused row loaded";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), refused.rststr);
  }
  // The second row is not sent after the first has been refused, and the error carries the
  // server's text without any addition.
  EXPECT_EQ(CallsOf("LoadData").size(), 1u);
  // A file that is not well-formed XML ends in the same error type as a refusal, so callers need
  // one handler for both.
  EXPECT_THROW(loader.Load(Write(D8("参数设计-坏.txt"), "<Rows><Row>")), EVelError);
}

TEST_F(DeployToolsTest, NumberingRowsStopQuietlyAfterTheCurrentRow) {
  // Numbering rows go in through a function's own insert, so the loader first downloads the schema
  // of 系统管理-流水编号. Without this answer it would have nothing to build the insert from.
  Server.Answer(D8("sys_system"), D8("DownloadFunction"),
                DeployScript(D8("<?xml version=\"1.0\"?><Function Version=\"4.11.01\"><Attribute><System>系统管理</System>"
                          "<Function>系统管理-流水编号</Function><Level>1</Level></Attribute></Function>")));
  // Asks to stop as soon as the second bar shows 1, that is, after the first row.
  TDeployStopAt stop(1);
  TVelScriptLoader loader(&stop);
  loader.Load(Write(D8("流水编号-销售.txt"),
                    "<Rows><Row><sName>a</sName></Row><Row><sName>b</sName></Row><Row><sName>c</sName></Row></Rows>"));
  // The full row count is set before the first row is sent, so the maximum is 3 although only one
  // row goes through.
  EXPECT_EQ(stop.Max, 3);
  const std::vector<TVelFakeCall> inserts = CallsOf("insert");
  // Row a is finished, and b and c are not started. The stop raises no error, so a caller can't
  // tell from the return of Load that rows were left out.
  ASSERT_EQ(inserts.size(), 1u);
  EXPECT_EQ(SessionValue(inserts[0], "sName").toString(), D8("a"));
  EXPECT_EQ(SessionValue(inserts[0], "会话信息.操作表名").toString(), D8("sys_sequenceno"));
  EXPECT_EQ(SessionValue(inserts[0], "会话信息.操作名称").toString(), D8("增加"));
  // The schema is downloaded once per loader.
  loader.Load(Write(D8("流水编号-采购.txt"), "<Rows/>"));
  // Still one download after a second file of the kind, since the loader keeps the schema. A new
  // loader would fetch it again.
  EXPECT_EQ(CallsOf("DownloadFunction").size(), 1u);
}

// ---- the table creator ----

class TableCreaterTest : public DeployToolsTest {
protected:
  // The creator asks the server for default columns to add to those of a table. These two provide
  // rid, which becomes the primary key, and hSheet, which joins the unique index of a sheeted
  // table.
  void SetUp() override {
    // Default elements: the key and one more.
    Server.Answer(D8("sys_system"), D8("GetDefElements"),
                  DeployOk(VarFromRecordset(DeployRows({D8("sFieldName"), D8("sDataType"), D8("iMaxLength")},
                                           {{D8("rid"), D8("整数"), 0}, {D8("hSheet"), D8("字符串"), 20}}))));
  }
  // Gives a text column, so definitions can conflict only by length. The function argument says
  // where a definition comes from, and the last two flags ask for a key column or an index.
  static TVelFieldDefinition Field(const char* table, const char* field, int length, const char* function, bool ak = false,
                                   bool index = false) {
    return {D8(table), D8(field), D8("字符串"), length, D8(function), ak, index};
  }
  // Reads the statements of the latest CreateTable call: SqlCount gives their number, and they are
  // stored as Sql0, Sql1 and so on. No call gives an empty list, which callers have to check
  // before using the first entry.
  QStringList SentSqls() {
    QStringList out;
    const std::vector<TVelFakeCall> calls = CallsOf("CreateTable");
    if (calls.empty()) return out;
    for (int i = 0; i < SessionValue(calls.back(), "SqlCount").toInt(); ++i)
      out << SessionValue(calls.back(), QStringLiteral("Sql%1").arg(i).toUtf8().constData()).toString();
    return out;
  }
};

TEST_F(TableCreaterTest, MergedDefinitionsGiveColumnsAndIndexes) {
  struct TCase {
    const char* What;
    // The same column may appear several times, once for each function that uses it. It is enough
    // that one of the definitions marks it as a key: in the first case only F2 does, and udx_t is
    // still created.
    QVector<TVelFieldDefinition> Fields;
    // A sheeted table has hSheet added to its unique index, so a code can be repeated on another
    // sheet. Without key columns there is no unique index at all, not even one on hSheet alone.
    bool Sheeted;
    QStringList Expected;  // fragments of the statements
    QStringList Absent;
  };
  const QVector<TCase> cases{
      {"agreeing definitions, key on the second",
       {Field("t", "sCode", 20, "F1"), Field("t", "sCode", 20, "F2", true), Field("t", "sCode", 20, "F3"), Field("t", "sName", 40, "F1", false, true)},
       false,
       {D8("CREATE UNIQUE INDEX udx_t ON t(sCode)"), D8("CREATE INDEX idx_t_sName ON t(sName)")},
       {D8("hSheet)")}},
      {"sheeted table with key columns", {Field("t", "sCode", 20, "D", true)}, true, {D8("udx_t ON t(sCode, hSheet)")}, {}},
      {"sheeted table without key columns", {Field("t", "sCode", 20, "D")}, true, {}, {D8("UNIQUE")}},
  };
  for (const TCase& c : cases) {
    // SentSqls takes the last call, so without this a case that sent nothing would be judged by
    // the statements of the case before.
    Server.ClearCalls();
    TVelTableCreater creater;
    for (const TVelFieldDefinition& f : c.Fields) creater.AddField(f);
    // Being sheeted is a property of the table and not of a field, so it is told to the creator
    // separately and before the table is created.
    if (c.Sheeted) creater.AddSheetedTable(D8("t"));
    creater.CreateTable(D8("t"));
    const QStringList sqls = SentSqls();
    ASSERT_FALSE(sqls.isEmpty()) << c.What;
    // The column must appear once in the first statement, however many definitions gave it. Three
    // agreeing definitions of sCode therefore merge into one.
    EXPECT_EQ(sqls[0].count(D8("sCode")), 1) << c.What << sqls[0].toStdString();
    EXPECT_TRUE(sqls[0].contains(D8("PRIMARY KEY(rid)"))) << c.What;
    const QString all = sqls.join(QLatin1Char('\n'));
    for (const QString& e : c.Expected) EXPECT_TRUE(all.contains(e)) << c.What << " lacks " << e.toStdString() << "\n" << all.toStdString();
    for (const QString& a : c.Absent) EXPECT_FALSE(all.contains(a)) << c.What << " has " << a.toStdString();
    EXPECT_EQ(SessionValue(CallsOf("CreateTable").back(), "TableName").toString(), D8("t"));
  }
}

TEST_F(TableCreaterTest, ConflictsAndPlaceholdersCreateNothing) {
  TVelTableCreater creater;
  QString shownTable;
  QVector<TVelFieldDefinition> shown;
  // Called with all the definitions of the conflicting column, so that a user can see which
  // functions disagree. Here it only records them and corrects nothing, so the creation has to
  // fail.
  creater.OnInvalidFields = [&](const QString& table, const QVector<TVelFieldDefinition>& fields) {
    shownTable = table;
    shown = fields;
  };
  creater.AddField(Field("t", "sCode", 18, "F1"));
  // The same column with 18 and 20 characters. The creator must not pick one of the lengths by
  // itself.
  creater.AddField(Field("t", "sCode", 20, "F2"));
  try {
    creater.CreateTable(D8("t"));
    ADD_FAILURE() << "conflicting lengths created the table";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), D8("未完成对表 t 的创建。"));
  }
  EXPECT_EQ(shownTable, D8("t"));
  // Both definitions arrive in the order they were added, each with its own length and function.
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0].Length, 18);
  EXPECT_EQ(shown[1].Function, D8("F2"));
  try {
    creater.CreateTable(D8("u"));
    ADD_FAILURE() << "a table without definitions created";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), D8("未发现关于表 u 的定义信息。"));
  }
  // A name starting with $ is passed over without an error, although it has no definitions either.
  // Table u, just above, does raise one.
  creater.CreateTable(D8("$t"));
  // Covers all three attempts: the definitions are checked before anything goes to the server,
  // even before the default columns are asked for.
  EXPECT_EQ(Server.CallCount(), 0);
  // The server's refusal comes back as the error.
  TVelCallResult refused;
  refused.rststr = D8("不允许创建表“t”。");
  Server.Answer(D8("sys_design"), D8("CreateTable"), refused);
  // A new table is used because the conflict on t remains in this creator and would stop it before
  // the server is reached.
  creater.AddField(Field("v", "sCode", 20, "F1"));
  try {
    creater.CreateTable(D8("v"));
    ADD_FAILURE() << "a refused creation passed";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), refused.rststr);
  }
}

TEST_F(TableCreaterTest, SearchReadsOldScriptsAndDataDesigns) {
  // The version in the last column decides whether a function's script is read for table
  // definitions. Of the three functions, 销售-旧 has the old version and belongs to a system that is
  // offered.
  const QStringList catalogue{D8("sGroup"), D8("sSystem"), D8("sFunction"), D8("sScriptVersion")};
  Server.Answer(D8("sys_system"), D8("GetAllFunction"),
                DeployOk(VarFromRecordset(DeployRows(catalogue, {{D8("功能"), D8("销售"), D8("销售-旧"), D8("4.11.01")},
                                                     {D8("功能"), D8("销售"), D8("销售-新"), D8("4.31.02")},
                                                     {D8("功能"), D8("系统管理"), D8("系统管理-x"), D8("4.11.01")}}))));
  // Newer definitions do not come from scripts but from the data design: this answer gives the
  // tables, the next one their elements.
  Server.Answer(D8("sys_query"), D8("QueryBySQL"),
                DeployOk(VarFromRecordset(DeployRows({D8("sSystem"), D8("sDataName"), D8("sTableName"), D8("sCaption"), D8("sSheet")},
                                         {{D8("采购"), D8("采购单"), D8("pur_order"), D8("采购订单"), D8("采购")}}))));
  // Three elements are offered but only sNo is kept. sExt lies in the section 扩展, and sX belongs
  // to a table that no data object names.
  Server.Answer(D8("sys_system"), D8("GetElements"),
                DeployOk(VarFromRecordset(DeployRows({D8("sTableName"), D8("sSection"), D8("sFieldName"), D8("sDataType"), D8("iMaxLength"),
                                          D8("sIsAK"), D8("sIsIndex")},
                                         {{D8("pur_order"), D8("基本"), D8("sNo"), D8("字符串"), 20, D8("是"), D8("否")},
                                          {D8("pur_order"), D8("扩展"), D8("sExt"), D8("字符串"), 20, D8("否"), D8("否")},
                                          {D8("other"), D8("基本"), D8("sX"), D8("字符串"), 20, D8("否"), D8("否")}}))));
  // The script also has an element in 明细扩展, on table x. It must be left out, so x does not show up
  // among the tables found.
  Server.Answer(D8("sys_system"), D8("DownloadFunction"),
                DeployScript(D8("<?xml version=\"1.0\"?><Function Version=\"4.11.01\"><Attribute><System>销售</System>"
                          "<Function>销售-旧</Function><Level>1</Level></Attribute><Datas><Data Kind=\"实体\" Name=\"旧单\" TableName=\"sal_old\">"
                          "<Elements><Element FullName=\"sal_old_sNo\" TableName=\"sal_old\" FieldName=\"sNo\" DataType=\"字符串\" "
                          "MaxLength=\"18\" IsAK=\"是\" Section=\"基本\"/><Element FullName=\"x_sY\" TableName=\"x\" FieldName=\"sY\" "
                          "DataType=\"字符串\" MaxLength=\"8\" Section=\"明细扩展\"/></Elements></Data></Datas></Function>")));
  TVelTableCreater creater;
  QStringList found, offered;
  creater.OnFindNewTable = [&](const QString& t) { found << t; };
  // The first list is what can be chosen, and the second is filled by the callback. Returning true
  // accepts it, and here every offered system is taken.
  creater.OnChooseSystems = [&](const QStringList& systems, QStringList& chosen) {
    offered = systems;
    chosen = systems;
    return true;
  };
  creater.LoadTables(false, false);
  // Systems with functions come first, followed by those known from data designs. 系统管理 has a
  // function in the catalogue but is held back unless system tables are asked for.
  EXPECT_EQ(offered, (QStringList{D8("销售"), D8("采购")}));
  EXPECT_EQ(found, (QStringList{D8("sal_old"), D8("pur_order")}));
  // Only the old script was read.
  ASSERT_EQ(CallsOf("DownloadFunction").size(), 1u);
  // One field comes from the old script and one from the data design, in the same order as the
  // tables. The first keeps the function it was read from.
  ASSERT_EQ(creater.Fields().size(), 2);
  EXPECT_EQ(creater.Fields()[0].Function, D8("销售-旧"));
  EXPECT_TRUE(creater.Fields()[0].IsAK);
  EXPECT_EQ(creater.Fields()[1].FieldName, D8("sNo"));
  // The description is the caption of the data object, and the table name is found whatever its
  // case.
  EXPECT_EQ(creater.GetTableDescription(D8("PUR_ORDER")), D8("采购订单"));
  // Cancelling the choice finds nothing; system tables offer 系统管理.
  TVelTableCreater second;
  // Returns false without filling the list, as a cancelled dialog would. The search must then end
  // with no tables and no error.
  second.OnChooseSystems = [&](const QStringList& systems, QStringList&) {
    offered = systems;
    return false;
  };
  second.LoadTables(false, true);
  EXPECT_TRUE(offered.contains(D8("系统管理")));
  EXPECT_TRUE(second.Tables().isEmpty());
}

TEST(DesignFolders, PathsResolveAgainstTheirBaseAndDraftsAreSkipped) {
  struct TCase {
    // The base may end with a slash or not, while the result ends with one in each case.
    // Backslashes and slashes both separate the parts of the relative path.
    const char* Base;
    const char* Relative;
    const char* Expected;
  };
  const TCase cases[] = {{"/A/B/C/", "..\\..\\Design", "/A/Design/"},
                         {"/A/B/C/", "../../Design", "/A/Design/"},
                         {"/A/B/C", "x/../y", "/A/B/x/y/"},  // every ".." takes a base part, wherever it stands
                         {"/A/", "../../../Z", "/Z/"},
                         {"/A/B/", "/etc", "/A/B/etc/"},  // never absolute
                         {"/A/B/", " ", "/A/B/"}};
  // For /A/B/C and x/../y the single .. removes C from the base and not the x before it, so x and
  // y follow /A/B. With more .. than base parts the surplus is dropped, so /A/ and ../../../Z give
  // /Z/. A blank path gives the base itself.
  for (const TCase& c : cases) EXPECT_EQ(VelResolveDesignPath(D8(c.Base), D8(c.Relative)), D8(c.Expected)) << c.Relative;
  // The file name decides and not the folder, so the same folder may hold drafts and files that
  // are to be loaded.
  for (const char* name : {"!a.txt", "x-草稿.txt", "X.txt"}) EXPECT_TRUE(VelIsSkippedDesignFile(D8("/d/") + D8(name))) << name;
  EXPECT_FALSE(VelIsSkippedDesignFile(D8("/x/功能设计-a.txt")));
}

}  // namespace
