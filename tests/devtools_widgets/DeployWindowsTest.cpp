// 创建表结构 and 系统构建 against the recording fake server: the system
// choice, the two questions and the per-table question of the creation;
// the system tree of package configurations, what a load deletes and
// files, and the question of a failing file.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/VelParameters.h"
#include "core/widgets/dlg_multi_sel_frm.h"
#include "devtools/widgets/ccp_create_table_frm.h"
#include "devtools/widgets/ccp_script_load_frm.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace DeployWindowsTestImpl {

// Drives the table creation window, the field conflict dialog and the script load window through
// their own handlers, with no real server or user. A base fixture holds the fake server and the
// dialog recorder, and each derived fixture adds its window and the data it needs. A test first
// queues the answers to coming dialogs, then triggers a click, then compares the recorded server
// calls and dialog texts. The order of queued answers matters, because each dialog takes the next
// one. Counts are read per method name, so a test that runs several rounds clears the recorded
// calls between them.
QString DW(const char* utf8) { return QString::fromUtf8(utf8); }

// Builds a successful call result whose recordset holds the given rows. The values of a row must
// stand in the order of the field names, since nothing else links them. Both result and rstno are
// set to 1; the refusals in the tests below leave them at their defaults and fill only rststr.
TVelCallResult Answer(const QStringList& fields, const QList<QVariantList>& rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : fields) rs->AddField(f, TVelFieldType::ftWideMemo);
  for (const QVariantList& r : rows) rs->AppendRecord(r);
  TVelCallResult result;
  result.result = result.rstno = 1;
  result.rstrs = VarFromRecordset(rs);
  return result;
}

// Parses the session parameters sent with a recorded call and returns one of them, so a test can
// check what the window passed and not just that it called.
QVariant SessionOf(const TVelFakeCall& call, const char* name) {
  TVelParameters p;
  p.SetStr(call.Session);
  return p.GetValue(DW(name));
}

class DeployWindowsTest : public ::testing::Test {
protected:
  QVariant Global() {
    TVelParameters global;
    global.SetValue(DW("帐套信息.帐套位置"), QString());
    global.SetValue(DW("用户信息.用户级别"), 5);
    return global.Str();
  }
  // Counts by method name without regard to case and ignores the object name, so two objects with
  // a method of the same name would be counted together.
  int Calls(const char* method) {
    int n = 0;
    for (const TVelFakeCall& c : Server.Calls())
      if (c.Method.compare(DW(method), Qt::CaseInsensitive) == 0) ++n;
    return n;
  }
  // Server and Dialogs are base members, so they are constructed before the Window of a derived
  // fixture and destroyed after it. A window can therefore still reach them while it is being torn
  // down.
  TVelTestFakeServer Server;
  TVelDialogRecorder Dialogs;
};

class CreateTableWindowTest : public DeployWindowsTest {
protected:
  // The answers are registered before FormInit, so calls made during initialisation or a later
  // search find them in place.
  void SetUp() override {
    Server.Answer(DW("sys_system"), DW("GetAllFunction"),
                  Answer({DW("sGroup"), DW("sSystem"), DW("sFunction"), DW("sScriptVersion")},
                         {{DW("功能"), DW("销售"), DW("销售-订单"), DW("4.31.02")}}));
    // Two tables of one system are enough for the tests to tell "go on to the next table" from
    // "stop here".
    Server.Answer(DW("sys_query"), DW("QueryBySQL"),
                  Answer({DW("sSystem"), DW("sDataName"), DW("sTableName"), DW("sCaption"), DW("sSheet")},
                         {{DW("销售"), DW("a"), DW("t_a"), DW("甲表"), QString()}, {DW("销售"), DW("b"), DW("t_b"), DW("乙表"), QString()}}));
    // One field definition for each table, alike except that sCode is a key field in t_a and not
    // in t_b.
    Server.Answer(DW("sys_system"), DW("GetElements"),
                  Answer({DW("sTableName"), DW("sSection"), DW("sFieldName"), DW("sDataType"), DW("iMaxLength"), DW("sIsAK"), DW("sIsIndex")},
                         {{DW("t_a"), DW("基本"), DW("sCode"), DW("字符串"), 20, DW("是"), DW("否")},
                          {DW("t_b"), DW("基本"), DW("sCode"), DW("字符串"), 20, DW("否"), DW("否")}}));
    // The fields are declared but there are no rows: the default elements are present as an empty
    // recordset, not as a failed call.
    Server.Answer(DW("sys_system"), DW("GetDefElements"), Answer({DW("sFieldName"), DW("sDataType"), DW("iMaxLength")}, {}));
    Window.SetGlobalParamstr(Global());
    ASSERT_TRUE(Window.FormInit());
    // Stopped so that the timer cannot start work of its own in the middle of a test; the tests
    // call the handlers directly.
    Window.Timer1->stop();
  }
  // The search with the system choice answered (all ticked) or cancelled.
  void Search(bool choose) {
    Dialogs.QueueModal([](QObject*) { return int(mrCancel); });  // the progress window runs its work
    // Takes the second modal window, after the progress window has used up the first handler.
    // Queued the other way round, the cast would fail and the expectation would report it.
    Dialogs.QueueModal([choose](QObject* o) {
      auto* d = qobject_cast<Tfrm_dlg_multi_sel*>(o);
      EXPECT_NE(d, nullptr);
      // EXPECT_NE does not leave the function, so this guard is what keeps a wrong window from
      // being dereferenced. It also serves the cancelled case.
      if (!d || !choose) return int(mrCancel);
      for (int i = 0; i < d->lst_items->count(); ++i) d->lst_items->item(i)->setCheckState(Qt::Checked);
      return int(mrOk);
    });
    Window.btn_refreshClick();
  }
  Tfrm_ccp_create_table Window;
};

TEST_F(CreateTableWindowTest, CancelledChoiceListsNothing) {
  // No answer is queued for a question, because none may come up: the empty text list below shows
  // that a cancelled choice ends the search before the offer to create tables.
  Search(false);
  EXPECT_EQ(Window.lvTables->topLevelItemCount(), 0);
  EXPECT_TRUE(Window.btn_create->isEnabled());
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_F(CreateTableWindowTest, QuestionsDecideWhatIsCreated) {
  // Queued before the search, since the question is asked inside Search at the end of the run.
  Dialogs.QueueAnswer(mrNo);  // create now? No
  Search(true);
  ASSERT_EQ(Window.lvTables->topLevelItemCount(), 2);
  EXPECT_EQ(Window.lvTables->topLevelItem(1)->text(1), DW("乙表"));
  EXPECT_EQ(Dialogs.Texts(), QStringList{DW("查找表完成，是否立即进行表的创建？")});
  EXPECT_EQ(Calls("CreateTable"), 0);
  // No to the data-loss question: nothing created.
  Dialogs.QueueAnswer(mrNo);
  Window.btn_createClick();
  EXPECT_EQ(Calls("CreateTable"), 0);
  // The first table fails: Yes goes on to the second, No stops.
  Server.Answer(DW("sys_design"), DW("CreateTable"), [](const TVelFakeCall& call) {
    // Refuses t_a and accepts t_b, going by the TableName in the session. A refusal is a result
    // left at its default with the reason in rststr, which then becomes the first part of the
    // question.
    TVelCallResult r;
    if (SessionOf(call, "TableName").toString() == DW("t_a")) {
      r.rststr = DW("表 t_a 不能创建。");
      return r;
    }
    r.result = r.rstno = 1;
    return r;
  });
  // With Yes, t_a is refused, the run goes on and t_b is created, which makes 2 calls. With No,
  // the run ends after t_a, which makes 1 call.
  for (const int answer : {int(mrYes), int(mrNo)}) {
    Server.ClearCalls();
    Dialogs.Clear();
    // The first answer accepts the data-loss question, the second goes to the question about the
    // failing table.
    Dialogs.QueueAnswer(mrYes);
    Dialogs.QueueAnswer(answer);
    Window.btn_createClick();
    EXPECT_EQ(Calls("CreateTable"), answer == mrYes ? 2 : 1);
    // Index 1 is the second recorded text, after the data-loss question. value() gives an empty
    // string when there is no such entry, so a missing question fails the comparison without an
    // out-of-range access.
    EXPECT_EQ(Dialogs.Texts().value(1), DW("表 t_a 不能创建。是否继续？"));
  }
  // Only the checked tables.
  Window.pmi_SelectNoneClick();
  // Only t_b is ticked, and the handler accepts it, so one queued answer covers the whole run.
  Window.lvTables->topLevelItem(1)->setCheckState(0, Qt::Checked);
  Server.ClearCalls();
  Dialogs.QueueAnswer(mrYes);
  Window.btn_createClick();
  EXPECT_EQ(Calls("CreateTable"), 1);
}

// The definitions are handed over as sName, sCode and must be listed with sCode first. Column 3
// then shows 18, the length that belongs to sCode, so the values have moved together with their
// field.
TEST(InvalidFieldsDialog, ListsTheConflictsByField) {
  const QVector<TVelFieldDefinition> fields{{DW("t"), DW("sName"), DW("字符串"), 20, DW("F2")},
                                            {DW("t"), DW("sCode"), DW("字符串"), 18, DW("F1")}};
  Tfrm_ccp_invalid_fields dialog(DW("t"), fields);
  EXPECT_EQ(dialog.windowTitle(), DW("字段定义错误"));
  EXPECT_EQ(dialog.lbl_prompt->text(), DW("表 t 的字段出现了以下不一致的情况："));
  ASSERT_EQ(dialog.lv_fields->topLevelItemCount(), 2);
  EXPECT_EQ(dialog.lv_fields->topLevelItem(0)->text(0), DW("sCode"));
  EXPECT_EQ(dialog.lv_fields->topLevelItem(0)->text(3), DW("18"));
}

class ScriptLoadWindowTest : public DeployWindowsTest {
protected:
  void SetUp() override {
    Window.SetGlobalParamstr(Global());
    ASSERT_TRUE(Window.FormInit());
  }
  // Creates the missing parent folders first, because QFile::open does not. A failed ASSERT leaves
  // just this helper; the caller carries on.
  void Write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // The smallest function script the tests need: a version, the system P and the given function
  // name.
  QByteArray Script(const char* function) {
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Function Version=\"4.31.02\"><Attribute><System>P</System><Function>") +
           function + QByteArrayLiteral("</Function></Attribute></Function>");
  }
  // A configuration of two systems named ...\计划 (生产 in folder A, 质量 in B).
  QString Project() {
    const QString root = Dir.path();
    // The subdir entries are relative to the folder of Config.txt, so "..\A" and "../B" both lead
    // to folders beside Pack. One uses a backslash and the other a slash, so both spellings are
    // covered, and the second system has no kind element.
    Write(root + DW("/Pack/Config.txt"),
          DW("<config><parameters/><functions/><systems>"
             "<system><name>生产管理\\计划</name><target>生产</target><subdir>..\\A</subdir><kind>功能</kind></system>"
             "<system><name>质量管理\\计划</name><target>质量</target><subdir>../B</subdir></system>"
             "</systems></config>")
              .toUtf8());
    Write(root + DW("/A/功能设计/功能设计-P-a.txt"), Script("P-a"));
    Write(root + DW("/A/功能设计/功能设计-P-b.txt"), Script("P-b"));
    // Lies in a kind folder but lacks the file name prefix of its neighbours. It is counted in the
    // file list, yet it does not lead to an upload.
    Write(root + DW("/A/功能设计/x-草稿.txt"), "draft");
    Write(root + DW("/A/说明/功能设计-P-c.txt"), Script("P-c"));  // not a kind folder
    Write(root + DW("/B/布局设计/布局设计-Q.txt"), "<Rows><Row><sName>Q</sName></Row></Rows>");
    return root + DW("/Pack/Config.txt");
  }
  // Finds a system by its top-level text and returns that node's first child. The parent is needed
  // because both children read 计划. Returns null when the top node is missing or has no child,
  // which the tests assert against before using the result.
  TVelTreeNode* Node(const char* top) {
    for (TVelTreeNode* n = Window.tvDirectories->Items()->GetFirstNode(); n; n = n->getNextSibling())
      if (n->Text() == DW(top)) return n->getFirstChild();
    return nullptr;
  }
  // Declared before Window, so the folder is removed after the window is gone.
  QTemporaryDir Dir;
  Tfrm_ccp_script_load Window;
};

TEST_F(ScriptLoadWindowTest, TickedSystemsAreReplacedByTheirFolders) {
  Window.OpenConfig(Project());
  TVelTreeNode* production = Node("生产管理");
  TVelTreeNode* quality = Node("质量管理");
  ASSERT_NE(production, nullptr);
  ASSERT_NE(quality, nullptr);
  EXPECT_EQ(production->Text(), DW("计划"));
  EXPECT_EQ(quality->Text(), DW("计划"));
  ASSERT_NE(Window.InfoOf(quality), nullptr);
  // The relative "../B" has become an absolute path with forward slashes and a trailing slash,
  // with no Pack or ".." left in it.
  EXPECT_EQ(Window.InfoOf(quality)->FPath, QDir(Dir.path()).absolutePath() + DW("/B/"));
  EXPECT_EQ(TVelCheckBoxTreeView::StateOf(production), csChecked);
  // The node's own design folder: its kind folders' files.
  Window.tvDirectories->SetSelected(production);
  // The change handler is called directly after the selection, so the list is filled at this
  // point. The 3 entries are P-a, P-b and the draft; P-c lies in a folder that is no kind folder.
  Window.tvDirectoriesChange();
  EXPECT_EQ(Window.lvFiles->count(), 3);
  // Unticked: neither deleted nor loaded.
  Window.tvDirectories->SetCheckState(quality, csUnchecked);
  Window.btn_load->click();
  // An ASSERT, because front() in the next lines needs at least one recorded call.
  ASSERT_EQ(Calls("DeleteSystem"), 1);
  // The first recorded call carries the target element of the configuration as sSystem, while
  // sMenuCaption is the full name including its backslash.
  EXPECT_EQ(SessionOf(Server.Calls().front(), "sSystem").toString(), DW("生产"));
  EXPECT_EQ(SessionOf(Server.Calls().front(), "sMenuCaption").toString(), DW("生产管理\\计划"));
  EXPECT_EQ(Calls("UploadFunction"), 2);
  // LoadData would come from the layout file in folder B, whose system was unticked.
  EXPECT_EQ(Calls("LoadData"), 0);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_F(ScriptLoadWindowTest, AFailingFileAsksAndNoStops) {
  Window.OpenConfig(Project());
  TVelCallResult refused;
  refused.rststr = DW("坏脚本");
  Server.Answer(DW("sys_system"), DW("UploadFunction"), refused);
  // With No, the run stops at the first refused function: 1 upload and no LoadData. With Yes, both
  // functions are tried and refused, and the run still reaches the layout file of the second
  // system: 2 uploads and 1 LoadData.
  for (const int answer : {int(mrNo), int(mrYes)}) {
    Server.ClearCalls();
    Dialogs.Clear();
    Dialogs.QueueAnswer(answer);
    // Meant for the second refused file, which is reached only in the round that answers Yes.
    Dialogs.QueueAnswer(mrYes);
    Window.btn_load->click();
    EXPECT_EQ(Calls("UploadFunction"), answer == mrNo ? 1 : 2);
    EXPECT_EQ(Calls("LoadData"), answer == mrNo ? 0 : 1);
    ASSERT_FALSE(Dialogs.Texts().isEmpty());
    // Only the part after the file name is compared, so the test does not depend on which file
    // comes first or on the temporary path.
    EXPECT_TRUE(Dialogs.Texts().front().contains(DW(" 时发生错误：坏脚本\r是否继续？"))) << Dialogs.Texts().front().toStdString();
  }
  // A system the server will not delete is not loaded over.
  Server.ClearCalls();
  Dialogs.Clear();
  TVelCallResult kept;
  kept.rststr = DW("系统“生产”不能删除。");
  Server.Answer(DW("sys_design"), DW("DeleteSystem"), kept);
  Window.btn_load->click();
  EXPECT_EQ(Calls("UploadFunction"), 0);
  // Both systems are still ticked. The refusal for the first does not keep the second from being
  // tried, but neither gets as far as sending a file.
  EXPECT_EQ(Calls("DeleteSystem"), 2);
  EXPECT_EQ(Calls("LoadData"), 0);
}

}  // namespace DeployWindowsTestImpl
