// Definition records written to grouped exchange files and read back, on a
// recording fake server: the layout cases, the range choice, the roots of
// the nine importers and the behaviour of a load that meets a refusal or
// a cancel.
#include "VelTestProgressSink.h"
#include "VelTestActionGrid.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "core/VelConfiguration.h"
#include "core/VelParameters.h"
#include "core/widgets/dlg_directory_sel_frm.h"
#include "core/widgets/dlg_work_range_sel_frm.h"
#include "definitions/VelFunctionSchema.h"
#include "devtools/widgets/ccp_group_xml.h"
#include "core/VelProgressSink.h"
#include "platform/ado/VelRecordset.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace GroupXmlTestImpl {

// Drives the grouped exchange files in both directions without a real server or screen. Export
// tests build rows and a matching schema, let the action find its key columns, then write one text
// file per key value and read the result back. Import tests hand file paths to a loader, whose
// inserts reach a handler on the fake server that records each session string, while the dialog
// recorder answers the message boxes from a queue. The round-trip test joins the two halves and
// compares the values sent with the values that arrived. Dialog answers must be queued before the
// call that needs them, in the order the boxes appear.
QString GT(const char* utf8) { return QString::fromUtf8(utf8); }

using TSink = TTestProgressSink;

// Parses the whole session string again for each lookup, so it can be used on any recorded call.
// Names may be plain field names such as sName or dotted ones such as 会话信息.操作名称.
QString SessionValue(const QVariant& Session, const char* Name) {
  TVelParameters p;
  p.SetStr(Session);
  return p.GetValue(QString::fromUtf8(Name)).toString();
}

// A deploy schema: sSystem, sName interactive, sFunction an output, rid hidden.
std::unique_ptr<TVelFunctionSchema> DeploySchema() {
  auto schema = std::make_unique<TVelFunctionSchema>();
  // A plain pointer into the schema, which keeps ownership; returning the unique_ptr moves only
  // the handle, so the data object stays where it is.
  TVelDataInfo* data = schema->DefaultDataObject();
  struct E {
    const char* field;
    TVelInteractiveMeans means;
  };
  for (const E& e : {E{"rid", imHide}, E{"sSystem", imInteractive}, E{"sName", imInteractive}, E{"sFunction", imOutput},
                     E{"sVisible", imInput}}) {
    auto info = std::make_unique<TVelElementInfo>();
    info->SetFieldName(GT(e.field));
    // The full name must equal the recordset column, e.g. "sys_deploy_" + "sName" for the
    // sys_deploy_sName column that DeployRows adds. It is the link between an element and its
    // values.
    info->SetFullName(GT("sys_deploy_") + GT(e.field));
    info->SetInteractiveMeans(e.means);
    data->AddElement(std::move(info));
  }
  return schema;
}

// Builds the rows under the full names DeploySchema gives. Each inner list holds system, name,
// function and visible in that order; a shorter list is allowed, as value(i) yields an empty
// string past the end, so {"S1", "a"} leaves the last two columns empty.
TVelRecordsetPtr DeployRows(const QList<QStringList>& rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(GT("sys_deploy_rid"), TVelFieldType::ftInteger);
  for (const char* c : {"sys_deploy_sSystem", "sys_deploy_sName", "sys_deploy_sFunction", "sys_deploy_sVisible"})
    rs->AddField(GT(c), TVelFieldType::ftWideString, 80);
  // The record id is counted from 1 in row order and is not part of the input lists.
  int rid = 0;
  for (const QStringList& r : rows) rs->AppendRecord({++rid, r.value(0), r.value(1), r.value(2), r.value(3)});
  // Leaves the cursor on the first row. The test of the selected item relies on it: the current
  // row there is S1.
  rs->First();
  return rs;
}

// A file that cannot be opened gives a null string instead of a failure here, so a missing export
// shows up in the content checks that follow. The bytes go through the XML decoder because the
// exported text declares GB18030, not UTF-8.
QString ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? VelDecodeXmlBytes(f.readAll()) : QString();
}

// An export action wired to its grid, schema and global parameters, with the 保存 grant present. The
// action is handed the addresses of Grid and Schema, so the object must stay in place once built.
// Action is declared last and therefore destroyed first, before the two things it points to.
struct TExportOn {
  explicit TExportOn(TVelRecordsetPtr rows) : Schema(DeploySchema()) {
    Grid.Data = std::move(rows);
    TVelParameters g;
    g.SetValue(GT("帐套信息.帐套位置"), QString());
    g.SetValue(GT("功能信息.功能权限"), GT("保存"));
    Action.SetGlobalParamstr(g.Str());
    Action.SetDBGrid(&Grid);
    Action.SetFunctionSchema(Schema.get());
  }
  std::unique_ptr<TVelFunctionSchema> Schema;
  TVelTestActionGrid Grid;
  Tccp_deploy_save_xml Action;
};

// Five rows fall into four groups, since Abc and ABC differ only in letter case. The steps of the
// export are called one by one instead of through Execute, so neither the range nor the folder
// dialog is needed.
TEST(GroupXml, GroupsFollowTheKeyColumnsAndOnlyInteractiveElementsAreWritten) {
  QTemporaryDir dir;
  TExportOn on(DeployRows({{GT("销售管理"), GT("销售管理\\订单"), GT("f1"), GT("是")},
                           {GT("Abc"), GT("x"), GT("f2"), QString()},
                           {GT("ABC"), GT("y"), GT("f3"), QString()},
                           {GT("A-B"), GT("z"), GT("f4"), QString()},
                           {GT("../x"), GT("w"), GT("f5"), QString()}}));
  on.Action.PrepareGroupFields();
  on.Action.PrepareGroupFields();  // a second run adds no key column twice
  EXPECT_EQ(on.Action.GroupByFields(), QStringList{GT("sys_deploy_sSystem")});
  on.Action.SetDataSet(on.Grid.Data);
  on.Action.SetSavePath(dir.path());
  TSink indicator;
  on.Action.ExportGroups(&indicator);
  QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
  // Abc and ABC share the file named as first met; "../x" stays inside.
  EXPECT_EQ(files.size(), 4) << files.join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(files.contains(GT("布局设计-Abc.txt")));
  EXPECT_TRUE(files.contains(GT("布局设计-A-B.txt")));
  EXPECT_TRUE(files.contains(GT("布局设计-销售管理.txt")));
  const QString abc = ReadFile(dir.filePath(GT("布局设计-Abc.txt")));
  EXPECT_TRUE(abc.startsWith(GT("<?xml version=\"1.0\" encoding=\"GB18030\"?>"))) << abc.toStdString();
  // The search text includes the closing bracket, so a root tag such as <Deploys> is not counted.
  // The two hits are the Abc row and the ABC row.
  EXPECT_EQ(abc.count(GT("<Deploy>")), 2);
  // Only the file name takes the first spelling; the second row keeps its own value ABC inside the
  // file.
  EXPECT_TRUE(abc.contains(GT("\t\t<sSystem>ABC</sSystem>"))) << abc.toStdString();
  const QString sale = ReadFile(dir.filePath(GT("布局设计-销售管理.txt")));
  EXPECT_TRUE(sale.contains(GT("<sName>销售管理\\订单</sName>")));
  // The names are searched as bare substrings of the whole text, which rules them out as tags too.
  // The schema marks them output, input and hidden, so none of the three is interactive.
  for (const char* never : {"sFunction", "sVisible", "rid"}) EXPECT_FALSE(sale.contains(GT(never))) << never;
  for (const QString& f : files) EXPECT_FALSE(f.contains(QLatin1Char('/')));

  // Two key columns: A-B and C give A-B-C.
  TVelRecordsetPtr two = TVelRecordset::Create();
  two->AddField(GT("a"), TVelFieldType::ftWideString, 10);
  two->AddField(GT("b"), TVelFieldType::ftWideString, 10);
  two->AppendRecord({GT("A-B"), GT("C")});
  EXPECT_EQ(VelGroupKeyOf(*two, 0, {GT("a"), GT("b")}), GT("A-B-C"));
  // An empty key still gives a usable name: the prefix and the dash stay and nothing follows them.
  EXPECT_EQ(VelGroupFileName(dir.path(), GT("流水编号"), QString()), QDir(dir.path()).filePath(GT("流水编号-.txt")));
}

// Goes through Execute, so both dialogs are answered from the queue: first the range, then the
// folder. A form of another class gets Cancel, which makes a changed order of dialogs visible as a
// missing file rather than a crash on a null cast.
TEST(GroupXml, TheCurrentRowAloneWhenTheRangeIsTheSelectedItem) {
  TVelTestFakeServer server;
  TVelDialogRecorder dialogs;
  QTemporaryDir dir;
  TExportOn on(DeployRows({{GT("S1"), GT("a")}, {GT("S2"), GT("b")}}));
  dialogs.QueueModal([](QObject* o) {
    auto* form = qobject_cast<Tfrm_dlg_work_range_sel*>(o);
    if (!form) return int(mrCancel);
    form->rdo_selected->setChecked(true);
    return int(mrOk);
  });
  dialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_dlg_directory_sel*>(o);
    if (!form) return int(mrCancel);
    form->SetSelectedPath(dir.path());
    return int(mrOk);
  });
  QVariant rec;
  on.Action.Execute(rec);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{GT("布局设计-S1.txt")});
  EXPECT_EQ(on.Action.SavePath(), dir.path());

  // Without the grant 保存 the run ends before any dialog.
  TVelParameters g;
  // Replaces the parameters of the first run, which carried 保存, with ones that grant only 导出.
  // Together with SetGrantControl(true) this makes Execute throw.
  g.SetValue(GT("功能信息.功能权限"), GT("导出"));
  g.SetValue(GT("功能信息.功能级别"), 5);
  on.Action.SetGlobalParamstr(g.Str());
  on.Action.SetGrantControl(true);
  // Two dialogs were already counted in the first run, so the check compares with this value
  // instead of with zero.
  const int before = dialogs.ModalCount();
  try {
    on.Action.Execute(rec);
    ADD_FAILURE() << "ran without 保存";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), GT("没有“保存”的权限。"));
  }
  EXPECT_EQ(dialogs.ModalCount(), before);
}

// One importer: the class name it is registered under, the root tag it accepts and the message it
// gives for another root.
struct TLoadCase {
  const char* cls;
  const char* root;
  const char* message;
};

TEST(GroupXml, EachImporterRefusesAnotherRootWithItsOwnMessage) {
  const TLoadCase cases[] = {
      {"Tccp_deploy_load_xml", "Deploys", "当前文件不是正确的功能配置定义文件。"},
      {"Tccp_element_load_xml", "elements", "当前文件不是正确的数据元素定义文件。"},
      {"Tccp_formula_load_xml", "formulas", "当前文件不是正确的运算公式定义文件。"},
      {"Tccp_function_distribute_load_xml", "Distributes", "当前文件不是正确的分发规则定义文件。"},
      {"Tccp_function_flow_load_xml", "Flows", "当前文件不是正确的业务流程定义文件。"},
      {"Tccp_function_link_load_xml", "FunctionLinks", "当前文件不是正确的功能链接定义文件。"},
      {"Tccp_interface_spec_load_xml", "interfaces", "当前文件不是正确的接口规范定义文件。"},
      {"Tccp_migration_load_xml", "migrations", "当前文件不是正确的产品升级定义文件。"},
      {"Tccp_sequenceno_load_xml", "sequencenos", "当前文件不是正确的流水编号定义文件。"},
  };
  // Must come before the first Create, which finds the importers by their class names.
  VelRegisterGroupXmlClasses();
  for (const TLoadCase& c : cases) {
    std::unique_ptr<TVelBaseAction> made = VelClassRegistry().Create<TVelBaseAction>(GT(c.cls));
    // The cast pointer only borrows; the unique_ptr above it owns the importer and must live
    // through both checks.
    auto* loader = dynamic_cast<Tccp_load_xml*>(made.get());
    ASSERT_NE(loader, nullptr) << c.cls;
    QDomDocument right;
    right.appendChild(right.createElement(GT(c.root)));
    EXPECT_NO_THROW(loader->CheckDocument(right)) << c.cls;
    QDomDocument wrong;
    // The wrong root is the right one in other letter case: elements becomes ELEMENTS, while
    // Deploys becomes deploys. Refusing it shows that the root comparison is case sensitive.
    wrong.appendChild(wrong.createElement(GT(c.root).toLower() == GT(c.root) ? GT(c.root).toUpper() : GT(c.root).toLower()));
    try {
      loader->CheckDocument(wrong);
      ADD_FAILURE() << c.cls << " took " << wrong.documentElement().tagName().toStdString();
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), GT(c.message)) << c.cls;
    }
  }
}

// Writes the text as UTF-8 whatever encoding its declaration names. A failed ASSERT here leaves
// only this helper, not the calling test. The file is closed when f goes out of scope, so a loader
// can read it straight after the call.
void WriteFile(const QString& path, const QString& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text.toUtf8());
}

// The good file holds three rows: one with spaces around its name, one the server refuses and one
// without children. All three must reach the server, and only the two accepted ones may reach the
// grid.
TEST(GroupXml, EveryRowBecomesANewRecordAndARefusedRowDoesNotStopTheFile) {
  TVelTestFakeServer server;
  TVelDialogRecorder dialogs;
  QVariantList inserted;
  server.Answer(GT("sys_data"), GT("insert"), [&](const TVelFakeCall& call) {
    // Recorded before the refusal is decided, so the list counts attempts and not successes. That
    // is why three entries are expected although one row is refused.
    inserted << call.Session;
    TVelCallResult r;
    if (SessionValue(call.Session, "sName") == GT("bad")) {
      r.rststr = GT("编号规则“bad”已经存在。");
      return r;
    }
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(GT("sys_sequenceno_sName"), TVelFieldType::ftWideString, 60);
    // The accepted answer carries the stored record back as a recordset, with result 1 marking
    // success; the refused answer above sets only the message text.
    rs->AppendRecord({SessionValue(call.Session, "sName")});
    r.result = 1;
    r.rstrs = VarFromRecordset(rs);
    return r;
  });
  QTemporaryDir dir;
  const QString good = dir.filePath(GT("流水编号-a.txt"));
  WriteFile(good, GT("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<sequencenos>\n\t<sequenceno>\n\t\t<sName>  one </sName>"
                     "<sFormat>YYYY</sFormat>\n\t</sequenceno>\n\t<sequenceno><sName>bad</sName></sequenceno>\n"
                     "\t<sequenceno/>\n</sequencenos>\n"));
  const QString wrong = dir.filePath(GT("流水编号-b.txt"));
  WriteFile(wrong, GT("<Deploys/>"));
  TVelTestActionGrid grid;
  Tccp_sequenceno_load_xml loader;
  TVelParameters g;
  g.SetValue(GT("帐套信息.帐套位置"), QString());
  loader.SetGlobalParamstr(g.Str());
  loader.SetDBGrid(&grid);
  loader.SetTableName(GT("sys_sequenceno"));
  // The answers are used in the order the boxes appear. The wrong file is first in the list, so
  // its question to go on takes mrYes; the refused row of the good file comes later and takes
  // mrOk.
  dialogs.QueueAnswer(mrYes);  // go on after the wrong file
  dialogs.QueueAnswer(mrOk);   // the proxy's box for the refused row
  TSink indicator;
  loader.LoadFiles(&indicator, {wrong, good});
  ASSERT_EQ(inserted.size(), 3);
  // The file has "  one " with blanks on both sides; the importer sends it trimmed.
  EXPECT_EQ(SessionValue(inserted[0], "sName"), GT("one"));
  EXPECT_EQ(SessionValue(inserted[0], "sFormat"), GT("YYYY"));
  EXPECT_EQ(SessionValue(inserted[0], "会话信息.操作名称"), GT("增加"));
  EXPECT_EQ(SessionValue(inserted[0], "会话信息.操作表名"), GT("sys_sequenceno"));
  // A row without children carries the two operation values alone.
  TVelParameters bare;
  bare.SetStr(inserted[2]);
  // The two are the operation name and the operation table name, checked on the first row above.
  // An empty row is thus still sent, without any field of its own.
  EXPECT_EQ(bare.Count(), 2);
  EXPECT_EQ(grid.Appended.size(), 2);
  const QStringList texts = dialogs.Texts();
  ASSERT_EQ(texts.size(), 2);
  EXPECT_EQ(texts[0], GT("当前文件不是正确的流水编号定义文件。\r是否继续？"));
  EXPECT_TRUE(texts[1].contains(GT("编号规则“bad”已经存在。"))) << texts[1].toStdString();

  // Cancelled before the next row: the rows loaded so far stay.
  inserted.clear();
  TSink cancelled;
  // Takes the place of the earlier handler for the same call. It sets the cancel flag while the
  // first insert is being answered, so the loader meets the flag only after that row is stored:
  // one insert out of three rows.
  server.Answer(GT("sys_data"), GT("insert"), [&](const TVelFakeCall& call) {
    inserted << call.Session;
    cancelled.Cancelled = true;
    TVelCallResult r;
    r.result = 1;
    return r;
  });
  loader.LoadFiles(&cancelled, {good});
  EXPECT_EQ(inserted.size(), 1);
}

// The distribute, flow, function-link, formula and upgrade-item files make
// the round trip: the
// rows one exporter writes (grouped by its key columns) come back through
// the matching importer as the same values, one new record each, into the
// table the importer is given.
TEST(GroupXml, EveryWrittenKindMakesTheRoundTrip) {
  // One kind of definition. The saver and loader are registry class names, and the table name also
  // serves as the prefix of the full column names.
  struct Case {
    const char* saver;
    const char* loader;
    const char* table;
    QStringList fields;  // the interactive columns, the key ones among them
    int files;           // the groups the rows fall into
  };
  const Case cases[] = {
      {"Tccp_function_distribute_save_xml", "Tccp_function_distribute_load_xml", "sys_function_distribute",
       {GT("sFunction"), GT("sRuleName"), GT("sTarget")}, 2},
      {"Tccp_function_flow_save_xml", "Tccp_function_flow_load_xml", "sys_function_flow",
       {GT("sFunction"), GT("sFlowName"), GT("sCondition")}, 2},
      {"Tccp_function_link_save_xml", "Tccp_function_link_load_xml", "sys_function_link",
       {GT("sFunction"), GT("sKind"), GT("sName")}, 1},
      {"Tccp_formula_save_xml", "Tccp_formula_load_xml", "sys_formula", {GT("sName"), GT("sSql"), GT("sHint")}, 1},
      {"Tccp_migration_save_xml", "Tccp_migration_load_xml", "sys_migration",
       {GT("sProductName"), GT("sSql"), GT("sTable")}, 1},
  };
  VelRegisterGroupXmlClasses();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saver);
    const QString table = GT(c.table);
    auto schema = std::make_unique<TVelFunctionSchema>();
    TVelRecordsetPtr rows = TVelRecordset::Create();
    for (const QString& f : c.fields) {
      auto info = std::make_unique<TVelElementInfo>();
      info->SetFieldName(f);
      // Schema and recordset use the same composed name, e.g. sys_formula_sName, so the exporter
      // can find each element's value in the row.
      info->SetFullName(table + QLatin1Char('_') + f);
      info->SetInteractiveMeans(imInteractive);
      schema->DefaultDataObject()->AddElement(std::move(info));
      rows->AddField(table + QLatin1Char('_') + f, TVelFieldType::ftWideString, 80);
    }
    // The first two rows share their key; the third differs in the second
    // key column only (one group where the key is the first column alone).
    const QList<QStringList> values{{GT("销售管理-销售订单"), GT("规则一"), GT("a < 1 & \"b\"")},
                                    {GT("销售管理-销售订单"), GT("规则一"), QString()},
                                    {GT("销售管理-销售订单"), GT("规则二"), GT("多行\n文本")}};
    // The third values are chosen to strain the writer: markup characters and quotes, an empty
    // value and a line break must all survive. With two key columns the keys end in 规则一 and 规则二,
    // giving 2 files; with one they are equal and give 1.
    for (const QStringList& v : values) rows->AppendRecord({v[0], v[1], v[2]});
    rows->First();

    std::unique_ptr<TVelBaseAction> savedBy = VelClassRegistry().Create<TVelBaseAction>(GT(c.saver));
    auto* saver = dynamic_cast<TVelGroupSaveToXml*>(savedBy.get());
    ASSERT_NE(saver, nullptr);
    TVelTestActionGrid grid;
    grid.Data = rows;
    TVelParameters g;
    g.SetValue(GT("帐套信息.帐套位置"), QString());
    saver->SetGlobalParamstr(g.Str());
    saver->SetDBGrid(&grid);
    saver->SetFunctionSchema(schema.get());
    QTemporaryDir dir;
    saver->PrepareGroupFields();
    saver->SetDataSet(rows);
    saver->SetSavePath(dir.path());
    TSink exporting;
    saver->ExportGroups(&exporting);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), c.files) << files.join(u',').toStdString();

    // Set up anew for each kind, after its export, so nothing recorded for one kind can be counted
    // for the next.
    TVelTestFakeServer server;
    TVelDialogRecorder dialogs;
    QList<QStringList> arrived;
    server.Answer(GT("sys_data"), GT("insert"), [&](const TVelFakeCall& call) {
      QStringList row;
      // The byte array made by toUtf8 lives until the end of this statement, which is long enough
      // for the call that reads its pointer.
      for (const QString& f : c.fields) row << SessionValue(call.Session, f.toUtf8().constData());
      arrived << row;
      EXPECT_EQ(SessionValue(call.Session, "会话信息.操作表名"), table);
      TVelCallResult r;
      r.result = 1;
      return r;
    });
    std::unique_ptr<TVelBaseAction> loadedBy = VelClassRegistry().Create<TVelBaseAction>(GT(c.loader));
    auto* loader = dynamic_cast<Tccp_load_xml*>(loadedBy.get());
    ASSERT_NE(loader, nullptr);
    TVelTestActionGrid target;
    loader->SetGlobalParamstr(g.Str());
    loader->SetDBGrid(&target);
    loader->SetTableName(table);
    QStringList paths;
    for (const QString& f : files) paths << dir.filePath(f);
    TSink importing;
    loader->LoadFiles(&importing, paths);
    // Both lists are sorted because grouping and loading by file name need not keep the order of
    // the rows. The empty value compares equal whether it is a null or an empty QString.
    QList<QStringList> sent = values, got = arrived;
    std::sort(sent.begin(), sent.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, sent);
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join(u'|').toStdString();
  }
}


// A file that is cut short, of another kind, not XML at all, nested or
// attributed beyond the reader's bounds, or larger than any definition
// list is refused with a clear message before any of its rows is stored,
// and the next file still loads.
TEST(GroupXml, BadFilesAreRefusedWholeAndTheNextFileStillLoads) {
  TVelTestFakeServer server;
  TVelDialogRecorder dialogs;
  int inserted = 0;
  server.Answer(GT("sys_data"), GT("insert"), [&](const TVelFakeCall&) {
    ++inserted;
    TVelCallResult r;
    r.result = 1;
    return r;
  });
  QTemporaryDir dir;
  // Three equal rows, the number each pass of the loop expects from the good file.
  const QString rows = GT("\t<formula><sName>客户欠款</sName><sSql>SELECT 1</sSql></formula>\n").repeated(3);
  const QString whole = GT("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<formulas>\n") + rows + GT("</formulas>\n");
  const QString good = dir.filePath(GT("运算公式-good.txt"));
  WriteFile(good, whole);
  struct Bad {
    const char* name;
    QByteArray bytes;
    const char* says;  // part of the message
  };
  QByteArray nested = QByteArray("<formulas>") + QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000) +
                      QByteArray("</formulas>");
  QByteArray attributes = "<formulas><formula";
  // The attribute names are numbered a0 to a999, since a repeated name would make the XML
  // malformed and the file would be refused for another reason than the number of attributes.
  for (int i = 0; i < 1000; ++i) attributes += " a" + QByteArray::number(i) + "=\"1\"";
  attributes += "/></formulas>";
  // Starts like a zip archive: a NUL byte first, so the length is given.
  static const char kGarbage[] = "\x00\x01PK\x03\x04 not xml";
  // The cut of 30 bytes removes exactly the closing tags of the last sSql, its formula and the
  // list with their line ends. Two complete rows still stand before the break, so a loader that
  // stored rows while reading would be caught. The foreign file contains a formula element, yet
  // its root decides.
  const Bad bad[] = {
      {"cut", whole.toUtf8().left(whole.toUtf8().size() - 30), "XML"},
      {"foreign", QByteArray("<Function Version=\"4.31.02\"><formula/></Function>"), "当前文件不是正确的运算公式定义文件。"},
      {"garbage", QByteArray(kGarbage, sizeof kGarbage - 1), "XML"},
      {"nested", nested, "256"},
      {"attributes", attributes, "256"},
  };
  // No grid is set on this loader, so the rows must be stored without one to show them in.
  Tccp_formula_load_xml loader;
  TVelParameters g;
  g.SetValue(GT("帐套信息.帐套位置"), QString());
  loader.SetGlobalParamstr(g.Str());
  loader.SetTableName(GT("sys_formula"));
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    const QString path = dir.filePath(GT("运算公式-") + GT(b.name) + GT(".txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Raw bytes are written here instead of using WriteFile, because the garbage case is not text
    // and must not pass through a QString.
    f.write(b.bytes);
    f.close();
    // Boxes and inserts are reset for each case, so the expected single message and three rows
    // belong to this pair of files alone.
    dialogs.Clear();
    dialogs.QueueAnswer(mrYes);
    inserted = 0;
    TSink indicator;
    loader.LoadFiles(&indicator, {path, good});
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_TRUE(dialogs.Texts()[0].contains(GT(b.says))) << dialogs.Texts()[0].toStdString();
    EXPECT_TRUE(dialogs.Texts()[0].endsWith(GT("\r是否继续？")));
    EXPECT_EQ(inserted, 3);  // the good file's rows alone
  }

  // Over the size bound (a sparse file: nothing is written to disk): refused
  // unparsed; answering No ends the run before the next file.
  const QString huge = dir.filePath(GT("运算公式-huge.txt"));
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<formulas>");
    // One byte over the limit. Were the size not checked first, the unfinished content would be
    // refused as broken XML, so the 64 MB in the message tells the two refusals apart.
    ASSERT_TRUE(f.resize(VelExchangeFileMaxBytes + 1));
  }
  dialogs.Clear();
  dialogs.QueueAnswer(mrNo);
  inserted = 0;
  TSink indicator;
  loader.LoadFiles(&indicator, {huge, good});
  ASSERT_EQ(dialogs.Texts().size(), 1);
  EXPECT_TRUE(dialogs.Texts()[0].contains(GT("64 MB"))) << dialogs.Texts()[0].toStdString();
  EXPECT_EQ(inserted, 0);
}

}  // namespace GroupXmlTestImpl
