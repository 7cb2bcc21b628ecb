// 数据更正 and the correction method files on the demo suite, both
// engines: workbooks loaded into the method's grid, rows corrected by the
// business server or kept with its reason, the grid saved; methods written
// to files and loaded back whole.
#include "VelTestActionGrid.h"
#include "VelTestProgressSink.h"
#include "VelTestDemoSession.h"
#include "admin/widgets/sys_data_rectify_frm.h"
#include "admin/widgets/sys_rectify_xml.h"
#include "base/VelVariant.h"
#include "core/VelParameters.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelConnection.h"
#include "platform/office/VelExcel.h"
#include "platform/office/VelDataImports.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Exercises data correction end to end against the demo customers: a method chosen in the tree
// builds the grid, a workbook fills it, and the run takes out the rows it corrected and leaves the
// others with a message. The window tests open through Window() and check the outcome twice, in
// the grid and by SQL through Level(). Two further tests skip the window and drive the save and
// load actions for method files, then compare or count database rows. Message boxes and the file
// dialog go through Dialogs, so an answer has to be queued before the call that asks for it.
QString RW(const char* utf8) { return QString::fromUtf8(utf8); }

using TSink = TTestProgressSink;

// Builds a recordset in memory and exports it, so a test can state its workbook as literals. The
// values of a row go in by position and must follow the order of the field list.
QString Workbook(const QString& folder, const char* name, const QStringList& fields, const QList<QStringList>& rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  // Text columns of width 40 are enough for these tests: the longest value, the one with quotes,
  // has 12 characters.
  for (const QString& f : fields) rs->AddField(f, TVelFieldType::ftWideString, 40);
  for (const QStringList& r : rows) {
    QVariantList values;
    for (const QString& v : r) values << v;
    rs->AppendRecord(values);
  }
  const QString file = QDir(folder).filePath(RW(name));
  // EXPECT and not ASSERT, because a GoogleTest ASSERT returns without a value and cannot stand in
  // a function that returns one. After a failed export the path is still returned.
  EXPECT_TRUE(ExportToExcel(*rs, file));
  return file;
}

}  // namespace

// Gives the window tests and the method file tests one setup: demo rows, the two function scripts,
// the parameters and a temporary folder.
class DataRectifyWindowTest : public TVelDemoSessionTest {
protected:
  // The demo company's customers and correction methods.
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  // Left empty, as the tests construct the window and the actions themselves.
  void RegisterClasses() override {}
  // The file names carry the two function names that the tests hand to Global(); a test with
  // another function name would need its script added here.
  QStringList ScriptFiles() const override {
    return {SourceDir() + RW("/data/Script/功能设计-系统管理-数据更正.txt"), SourceDir() + RW("/data/Script/功能设计-系统管理-更正定义.txt")};
  }
  // Starts from the administrator's parameters and overwrites the function, data and table names
  // in a local object, so Admin stays as it was for the next call.
  QVariant Global(const char* function) {
    TVelParameters g;
    g.SetStr(Admin);
    g.SetValue(RW("功能信息.功能名称"), RW(function));
    g.SetValue(RW("数据信息.数据名称"), RW("sys_rectify"));
    g.SetValue(RW("数据信息.表名"), RW("sys_rectify"));
    return g.Str();
  }
  // The parameters have to be set before FormInit. A failing FormInit is recorded but the window
  // is still returned, which is why callers assert on the method node before they use it.
  std::unique_ptr<Tfrm_sys_data_rectify> Window() {
    Session(Admin);
    auto w = std::make_unique<Tfrm_sys_data_rectify>();
    w->SetGlobalParamstr(Global("系统管理-数据更正"));
    EXPECT_TRUE(w->FormInit());
    return w;
  }
  // Looks through the direct children of the first root and returns the first match. An empty tree
  // or an unknown name gives nullptr, so callers assert before they pass the node on.
  QTreeWidgetItem* Method(Tfrm_sys_data_rectify& w, const char* name) {
    QTreeWidgetItem* root = w.tvItems->topLevelItem(0);
    // Testing root in the loop condition covers the tree without a top-level item: the loop is
    // skipped and nullptr is returned.
    for (int i = 0; root && i < root->childCount(); ++i)
      if (root->child(i)->text(0) == RW(name)) return root->child(i);
    return nullptr;
  }
  // Reads the level straight from the table, so a check does not depend on what the grid shows.
  QString Level(const char* code) {
    return Conn().QueryValue(RW("SELECT sLevel FROM bas_customer WHERE sCode = ?"), {RW(code)}).toString();
  }
  // Belongs to the fixture object, which GoogleTest creates anew for each test; the folder and its
  // files are deleted with it, so names such as rows.xlsx cannot collide between engines.
  QTemporaryDir Folder;
};

// Three of the five rows name existing customers and leave the grid; KH9999 and the text with
// quotes match nobody, so 5 - 3 = 2 rows stay behind with a reason.
TEST_P(DataRectifyWindowTest, CorrectedRowsLeaveAndRefusedOnesKeepTheServersReason) {
  auto w = Window();
  ASSERT_NE(w->tvItems->topLevelItem(0), nullptr);
  QTreeWidgetItem* node = Method(*w, "客户等级调整");
  ASSERT_NE(node, nullptr);
  EXPECT_NE(Method(*w, "商品停用"), nullptr);
  // Selecting the method builds the grid from its field template; Grid() and the column checks
  // below depend on it.
  w->SelectNode(node);
  EXPECT_TRUE(node->font(0).bold());
  ASSERT_NE(w->Grid(), nullptr);
  // The column's index is looked up, not assumed; the template's fields are then expected right
  // behind it, at status + 1 and status + 2.
  const int status = w->FindStatusColumn();
  ASSERT_GE(status, 0);
  EXPECT_EQ(w->Grid()->Columns()[status].Title, RW("更正状态"));
  // The status column exists from the start but stays hidden until a run has left something to
  // report; its visibility is checked again after the run.
  EXPECT_FALSE(w->Grid()->Columns()[status].Visible);
  EXPECT_EQ(w->Grid()->ColumnByField(RW("sCode")), status + 1);
  EXPECT_EQ(w->Grid()->ColumnByField(RW("sLevel")), status + 2);
  EXPECT_TRUE(w->btn_load->isEnabled());
  EXPECT_FALSE(w->btn_rectify->isEnabled());

  // Hits and misses alternate: rows 1, 3 and 5 match, rows 2 and 4 do not. A run that lost its
  // place after removing a row would skip one and show up in the counts. Pasted into the SQL text,
  // the fourth code would make the condition true for every customer and set them to Z, hence the
  // count of Z levels at the end.
  const QString file = Workbook(Folder.path(), "rows.xlsx", {RW("sCode"), RW("sLevel")},
                                {{RW("KH0001"), RW("C")}, {RW("KH9999"), RW("B")}, {RW("KH0002"), RW("C")},
                                 {RW("x' OR '1'='1"), RW("Z")}, {RW("KH0003"), RW("A")}});
  w->LoadFile(file);
  ASSERT_EQ(w->Grid()->_RowCount(), 5);
  EXPECT_TRUE(w->btn_rectify->isEnabled());
  // The click returns when the run is over, so the grid and the tables can be checked directly
  // after it.
  w->btn_rectify->click();
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  ASSERT_EQ(w->Grid()->_RowCount(), 2);
  EXPECT_TRUE(w->Grid()->Columns()[w->FindStatusColumn()].Visible);
  // Grid rows count from 1 here, unlike the record indexes used with recordsets further down.
  for (int r = 1; r <= 2; ++r) {
    w->Grid()->Set_Row(r);
    // The reason names the item inside the method, 调整等级, and not the method 客户等级调整.
    EXPECT_EQ(w->Grid()->GetFieldValue(RW("__status__")).toString(), RW("更正项目“调整等级”没有找到需要更正的记录。"));
  }
  EXPECT_EQ(Level("KH0001"), RW("C"));
  EXPECT_EQ(Level("KH0002"), RW("C"));
  EXPECT_EQ(Level("KH0003"), RW("A"));
  EXPECT_EQ(Conn().QueryValue(RW("SELECT COUNT(*) FROM bas_customer WHERE sLevel = 'Z'")).toInt(), 0);

  // 保存 writes what is left with its 更正状态; loaded again, it keeps it.
  const QString saved = QDir(Folder.path()).filePath(RW("数据更正-客户等级调整.xlsx"));
  // The callback runs when the save button opens its dialog and stands in for the user. For an
  // object that is no file dialog it answers cancel, so the run goes on to the checks instead of
  // waiting.
  Dialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<QFileDialog*>(o);
    if (!d) return int(mrCancel);
    d->selectFile(saved);
    return int(mrOk);
  });
  // Taken before the click, so the later comparison proves that saving opened one modal dialog.
  const int modals = Dialogs.ModalCount();
  EXPECT_TRUE(w->btn_save->isEnabled());
  w->btn_save->click();
  EXPECT_EQ(Dialogs.ModalCount(), modals + 1);
  EXPECT_EQ(Dialogs.Texts(), QStringList{RW("数据保存成功。")});
  ASSERT_TRUE(QFile::exists(saved));
  // LoadFile takes the path directly and so needs no queued file dialog.
  w->LoadFile(saved);
  // The grid still held 2 rows when the file was loaded; a count of 2 and not 4 shows that loading
  // replaces the rows.
  ASSERT_EQ(w->Grid()->_RowCount(), 2);
  w->Grid()->Set_Row(1);
  EXPECT_EQ(w->Grid()->GetFieldValue(RW("__status__")).toString(), RW("更正项目“调整等级”没有找到需要更正的记录。"));
}

// 取消 pressed while the rows run: the row under way finishes, the next
// ones stay in the grid untouched.
TEST_P(DataRectifyWindowTest, CancelStopsBeforeTheNextRow) {
  auto w = Window();
  QTreeWidgetItem* node = Method(*w, "客户等级调整");
  ASSERT_NE(node, nullptr);
  w->SelectNode(node);
  // The levels before the run are kept and must differ from C; otherwise an untouched row could
  // not be told from a corrected one.
  const QString second = Level("KH0002"), third = Level("KH0003");
  ASSERT_NE(second, RW("C"));
  ASSERT_NE(third, RW("C"));
  w->LoadFile(Workbook(Folder.path(), "cancel.xlsx", {RW("sCode"), RW("sLevel")},
                       {{RW("KH0001"), RW("C")}, {RW("KH0002"), RW("C")}, {RW("KH0003"), RW("C")}}));
  ASSERT_EQ(w->Grid()->_RowCount(), 3);
  // Queued before the run starts, the click is delivered once the run lets events through. It also
  // needs the cancel button enabled by then, since click() on a disabled button does nothing.
  QTimer::singleShot(0, w.get(), [&w] { w->btn_cancel->click(); });
  w->btn_rectify->click();
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Level("KH0001"), RW("C"));
  EXPECT_EQ(Level("KH0002"), second);
  EXPECT_EQ(Level("KH0003"), third);
  // One of three rows was corrected and removed, so 3 - 1 = 2 remain for another run.
  EXPECT_EQ(w->Grid()->_RowCount(), 2);
  // Both buttons must be back in their idle state after a cancelled run.
  EXPECT_TRUE(w->btn_rectify->isEnabled());
  EXPECT_FALSE(w->btn_cancel->isEnabled());
}

// Calls BuildRectifyGrid with template texts directly, without choosing a method, to reach
// templates that the demo methods do not have.
TEST_P(DataRectifyWindowTest, TemplatesAndMissingColumns) {
  auto w = Window();
  // "a, b": two columns after the status column.
  ASSERT_TRUE(w->BuildRectifyGrid(RW("sCode, sLevel")));
  // The blank after the comma must not become part of the name: the second column is found as
  // sLevel.
  EXPECT_EQ(w->Grid()->ColumnByField(RW("sCode")), w->FindStatusColumn() + 1);
  EXPECT_EQ(w->Grid()->ColumnByField(RW("sLevel")), w->FindStatusColumn() + 2);
  // A name twice: the grid's refusal, nothing to load into.
  EXPECT_FALSE(w->BuildRectifyGrid(RW("sCode,sCode")));
  // An ASSERT, because front() on an empty list is undefined.
  ASSERT_EQ(Dialogs.Texts().size(), 1);
  EXPECT_TRUE(Dialogs.Texts().front().startsWith(RW("GRID列"))) << Dialogs.Texts().front().toStdString();
  EXPECT_TRUE(Dialogs.Texts().front().endsWith(RW("已经存在。")));
  EXPECT_FALSE(w->btn_load->isEnabled());
  EXPECT_FALSE(w->btn_save->isEnabled());
  // Empties the recorded messages, so the exact comparison after the blank template sees that
  // template's message alone.
  Dialogs.Clear();
  EXPECT_FALSE(w->BuildRectifyGrid(RW("  ")));
  EXPECT_EQ(Dialogs.Texts(), QStringList{RW("未发现字段模板的定义信息。")});

  // A workbook without sLevel: 否 loads nothing, 是 loads with it empty.
  ASSERT_TRUE(w->BuildRectifyGrid(RW("sCode,sLevel")));
  const QString file = Workbook(Folder.path(), "codes.xlsx", {RW("sCode")}, {{RW("KH0001")}, {RW("KH0002")}});
  Dialogs.Clear();
  // The question about the missing field comes up inside LoadFile, so the answer has to be waiting
  // before the call.
  Dialogs.QueueAnswer(mrNo);
  w->LoadFile(file);
  ASSERT_EQ(Dialogs.Texts().size(), 1);
  EXPECT_TRUE(Dialogs.Texts().front().startsWith(RW("文件中缺少字段：sLevel"))) << Dialogs.Texts().front().toStdString();
  EXPECT_EQ(w->Grid()->_RowCount(), 0);
  // Same file and same grid with the other answer, which shows that the refusal left the grid
  // ready for loading.
  Dialogs.QueueAnswer(mrYes);
  w->LoadFile(file);
  ASSERT_EQ(w->Grid()->_RowCount(), 2);
  w->Grid()->Set_Row(1);
  EXPECT_TRUE(w->Grid()->GetFieldValue(RW("sLevel")).toString().isEmpty());
}

// A round trip: a second item is added to a demo method, the method is saved, its rows are
// deleted, the file is loaded and the items are compared cell by cell.
TEST_P(DataRectifyWindowTest, AMethodWrittenToAFileLoadsBackWhole) {
  Session(Admin);
  const qint64 id = Conn().QueryValue(RW("SELECT rid FROM sys_rectify WHERE sName = ?"), {RW("客户等级调整")}).toLongLong();
  // Chosen to strain the file format: line breaks and indents that must survive, and the
  // characters <, & and > that XML has to escape.
  const QString multi = RW("UPDATE bas_customer\n   SET sLevel = $sLevel\n WHERE sCode = $sCode AND sName <> '<x&y>'");
  Conn().ExecuteNative(RW("INSERT INTO sys_rectify_detail (iRectifyId, sItemName, sSqlString, sDescr, sRemark, orderno) VALUES (?, ?, ?, ?, ?, 20)"),
                       {id, RW("再次调整"), multi, RW("说明"), RW("备注")});
  TVelTestActionGrid grid;
  // The aliases put the table name before the field, as in sys_rectify_sName; SetTableName gives
  // the action the same table name.
  grid.Data = Conn().QueryNative(RW("SELECT rid AS sys_rectify_rid, sKind AS sys_rectify_sKind, sName AS sys_rectify_sName, "
                                    "sFieldName AS sys_rectify_sFieldName, sDescr AS sys_rectify_sDescr, sRemark AS sys_rectify_sRemark "
                                    "FROM sys_rectify WHERE rid = ?"),
                                 {id});
  grid.Data->First();
  TSysRectifySaveXml save;
  save.SetGlobalParamstr(Global("系统管理-更正定义"));
  save.SetDBGrid(&grid);
  save.SetTableName(RW("sys_rectify"));
  save.SetPath(Folder.path());
  TSink sink;
  // Row 0 is the one record the query above returned.
  save.SaveRows(&sink, {0});
  ASSERT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  const QString file = QDir(Folder.path()).filePath(RW("数据更正-客户等级调整.txt"));
  ASSERT_TRUE(QFile::exists(file));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // Compared as raw bytes, because the declaration, the tabs and the CR LF line ends are part of
  // the layout and decoding could hide a difference.
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB18030\"?>"));
  EXPECT_TRUE(bytes.contains("\t\t\t<sSqlString>\r\nUPDATE bas_customer SET sLevel"));

  // Finds the items by the method's name and not by id, since the loaded method is a new row and
  // may get another rid. The fixed order makes the two readings comparable row by row.
  const auto items = [&] {
    return Conn().QueryNative(RW("SELECT d.sItemName, d.sSqlString, d.sDescr, d.sRemark FROM sys_rectify_detail d JOIN sys_rectify r "
                                 "ON r.rid = d.iRectifyId WHERE r.sName = ? ORDER BY d.orderno, d.rid"),
                              {RW("客户等级调整")});
  };
  // Has to be read before the deletion, as it is the reference for the loaded items.
  const TVelRecordsetPtr before = items();
  // Deleting a method takes its items with it.
  Conn().ExecuteNative(RW("DELETE FROM sys_rectify WHERE rid = ?"), {id});
  Conn().ExecuteNative(RW("DELETE FROM sys_rectify_detail WHERE iRectifyId = ?"), {id});
  TSysRectifyLoadXml load;
  TVelTestActionGrid target;
  load.SetGlobalParamstr(Global("系统管理-更正定义"));
  load.SetDBGrid(&target);
  load.SetTableName(RW("sys_rectify"));
  load.LoadFiles(&sink, {file});
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(target.Appended.size(), 1);
  const TVelRecordsetPtr after = items();
  // Asserted first, so that the loop cannot read beyond a shorter result.
  ASSERT_EQ(after->RecordCount(), before->RecordCount());
  for (int r = 0; r < before->RecordCount(); ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(after->TextAt(r, c), before->TextAt(r, c)) << r << "," << c;

  // A name that is no plain file name is refused.
  for (const char* name : {"../x", "a/b", "..", ""}) EXPECT_ANY_THROW(VelRectifyFileName(Folder.path(), RW(name))) << name;
}

// Loads good files, then a file whose second item fails, then one whose name is taken, and checks
// after each step which methods exist.
TEST_P(DataRectifyWindowTest, FilesWithoutItemsLoadAndARefusedItemTakesItsMethodOut) {
  Session(Admin);
  const auto write = [&](const char* name, const QString& text) {
    const QString file = QDir(Folder.path()).filePath(RW(name));
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // Declared GB2312, written as such.
    f.write(QStringEncoder("GB18030").encode(text));
    // The local QFile closes as the lambda returns, so the text is fully on disk before the loader
    // opens the file.
    return file;
  };
  // Leaves the Rectify element open; each caller appends its items, if it has some, and the
  // closing tag. The %1 takes the method's name.
  const QString head = RW("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Rectify><Attribute><sKind>k</sKind><sName>%1</sName>"
                          "<sFieldName>sCode</sFieldName></Attribute>");
  const QString item = RW("<Item><sItemName>i</sItemName><sSqlString>UPDATE bas_customer SET sLevel = 'A' WHERE sCode = $sCode"
                          "</sSqlString></Item>");
  // The file without an Items element stands in the middle, so the third method also proves that
  // the run went on past it.
  const QStringList files{write("1.txt", head.arg(RW("一")) + RW("<Items>") + item + RW("</Items></Rectify>")),
                          write("2.txt", head.arg(RW("二")) + RW("</Rectify>")),
                          write("3.txt", head.arg(RW("三")) + RW("<Items>") + item + RW("</Items></Rectify>"))};
  TVelTestActionGrid target;
  TSysRectifyLoadXml load;
  load.SetGlobalParamstr(Global("系统管理-更正定义"));
  load.SetDBGrid(&target);
  load.SetTableName(RW("sys_rectify"));
  TSink sink;
  load.LoadFiles(&sink, files);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(target.Appended.size(), 3);
  for (const char* name : {"一", "二", "三"})
    EXPECT_EQ(Conn().QueryValue(RW("SELECT COUNT(*) FROM sys_rectify WHERE sName = ?"), {RW(name)}).toInt(), 1) << name;

  // An item the server refuses (a name longer than its design allows): the
  // method of that file goes again, and the run stops there.
  const QString longName = QString(150, QLatin1Char('x'));
  // The first item of this file is good and the second is refused, so taking the method out must
  // also take out an item that came before the failure.
  const QString refused = write("4.txt", head.arg(RW("四")) + RW("<Items>") + item + RW("<Item><sItemName>") + longName +
                                             RW("</sItemName></Item></Items></Rectify>"));
  // A correct file placed after the bad one; that its method is absent shows the run stopped.
  const QString later = write("6.txt", head.arg(RW("六")) + RW("</Rectify>"));
  load.LoadFiles(&sink, {refused, later});
  ASSERT_EQ(Dialogs.Texts().size(), 1);
  EXPECT_TRUE(Dialogs.Texts().front().contains(RW("4.txt"))) << Dialogs.Texts().front().toStdString();
  for (const char* name : {"四", "六"})
    EXPECT_EQ(Conn().QueryValue(RW("SELECT COUNT(*) FROM sys_rectify WHERE sName = ?"), {RW(name)}).toInt(), 0) << name;
  // Counts items whose method no longer exists, which would reveal a method removed without its
  // items.
  EXPECT_EQ(Conn().QueryValue(RW("SELECT COUNT(*) FROM sys_rectify_detail WHERE iRectifyId NOT IN (SELECT rid FROM sys_rectify)")).toInt(), 0);
  // A method whose name is taken stops the run with the file's name.
  Dialogs.Clear();
  // The name 一 was stored by 1.txt above, so this file collides on the name alone.
  load.LoadFiles(&sink, {write("5.txt", head.arg(RW("一")) + RW("</Rectify>")), later});
  ASSERT_EQ(Dialogs.Texts().size(), 1);
  EXPECT_TRUE(Dialogs.Texts().front().contains(RW("5.txt"))) << Dialogs.Texts().front().toStdString();
  EXPECT_EQ(Conn().QueryValue(RW("SELECT COUNT(*) FROM sys_rectify WHERE sName = ?"), {RW("六")}).toInt(), 0);
}

// Without an instantiation GoogleTest would not run the parameterised tests above.
VEL_INSTANTIATE_DB_TEST(DataRectifyWindowTest);
