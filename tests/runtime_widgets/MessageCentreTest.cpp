// The message centre, the memo viewer, the personal shortcuts and the
// function picker: the picker's tree from deploy rows (a table of paths),
// the list helpers, and the windows on the demo suite of each engine as
// 演示用户 (open, workflow handlers, memos, delete, "不再提醒", shortcuts).
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "base/VelError.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/VelClassRegistry.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelScript.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelNotifyService.h"
#include "runtime/VelWorkflowBase.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_function_sel_frm.h"
#include "runtime/widgets/sys_memo_view_frm.h"
#include "runtime/widgets/sys_message_frm.h"
#include "runtime/widgets/sys_shortcut_frm.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace MessageCentreTest {

// Decodes the bytes as UTF-8 whatever the machine's locale, so the Chinese captions, field names
// and paths typed below compare equal to what the widgets and the database return.
QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

// A workflow step that records what it was given and reports it done.
class TVelWorkflowFlow : public TVelWorkflowBase {
  // The class name is what counts here: the message centre asks the class registry for it when a
  // 业务流转 message is opened, so renaming the class breaks the workflow part of
  // OpenHandsEachKindToItsHandler.
  VEL_CLASS(TVelWorkflowFlow, TVelWorkflowBase)
public:
  void Initialize() override { ++Initialized; }
  // Reports the step done if Initialize has run and a function schema was handed over; the message
  // centre drops the message after that. The function name is read from the session as the handler
  // received it, not from the message row.
  bool HandleFlow(qint64 RefId) override {
    RefIds << RefId;
    Functions << TVelParameters(SessionParamStr()).GetValue(QStringLiteral("sFunction")).toString();
    return Initialized > 0 && FunctionSchema() != nullptr;
  }
  // Static, because the handler is made through the class registry and the test has no pointer to
  // it. The test empties the two lists first, as it runs once per engine in the same process.
  static inline int Initialized = 0;
  static inline QList<qint64> RefIds;
  static inline QStringList Functions;
};

// The message centre with the function manager replaced by a recorder.
class TVelTestMessageForm : public Tfrm_sys_message {
  Q_OBJECT
public:
  using Tfrm_sys_message::Tfrm_sys_message;
  QStringList Invoked;
  QVariant InvokedParams;

protected:
  // Takes the place of really opening the function: the name and the parameter string are kept for
  // the test to compare, and no other window comes up.
  void InvokeFunction(const QString& FunctionName, const QVariant& InvokeParamStr) override {
    Invoked << FunctionName;
    InvokedParams = InvokeParamStr;
  }
};

// Builds the two columns the picker reads, in the order given. The order matters to the tests: of
// two rows with the same path the first one keeps the leaf, and a row that raises hides those
// after it.
TVelRecordsetPtr Deploys(const std::vector<std::pair<QString, QString>>& rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(SU("sName"), TVelFieldType::ftWideString, 255);
  rs->AddField(SU("sFunction"), TVelFieldType::ftWideString, 80);
  for (const auto& [path, function] : rows) rs->AppendRecord({path, function});
  return rs;
}

// The tree as "text" lines indented two spaces a level, with the function
// of each leaf.
QStringList TreeLines(Tfrm_sys_function_sel& picker) {
  // NodeValues maps function to node; it is turned round here so that each node met in the walk
  // can be asked for its function.
  QHash<TVelTreeNode*, QString> functions;
  for (auto it = picker.NodeValues.constBegin(); it != picker.NodeValues.constEnd(); ++it) functions.insert(it.value(), it.key());
  QStringList lines;
  // The walk goes from parent to children before the next sibling, so the lines read like the tree
  // on screen. Y at level 2 holding f1 becomes "    Y = f1"; a folder has no function and gets its
  // text alone.
  for (TVelTreeNode* n = picker.tvItems->Items()->GetFirstNode(); n; n = n->GetNext())
    lines << QString(n->Level() * 2, QLatin1Char(' ')) + n->Text() + (functions.contains(n) ? SU(" = ") + functions.value(n) : QString());
  return lines;
}

TEST(FunctionPicker, TreeFromDeployPaths) {
  TVelDialogRecorder dialogs;
  Tfrm_sys_function_sel picker;
  // The ticks are given by function name before there are nodes; BuildTree puts them on the leaves
  // it makes, which the first CheckedItems below confirms.
  picker.SetCheckedItems({SU("f2")});
  TVelRecordsetPtr rows = Deploys({{SU("A\\X\\Y"), SU("f1")},
                                   {SU("B\\X"), SU("f2")},
                                   {SU("个人桌面\\我的"), SU("f3")},
                                   {SU("个人桌面"), SU("f4")},
                                   {SU("A\\X\\Y"), SU("f5")},  // same path: the leaf keeps f1
                                   {SU(" A \\ Z "), SU("f6")}});
  picker.BuildTree(*rows);
  EXPECT_EQ(TreeLines(picker), (QStringList{SU("A"), SU("  X"), SU("    Y = f1"), SU("  Z = f6"), SU("B"), SU("  X = f2")}));
  EXPECT_EQ(picker.CheckedItems(), QStringList{SU("f2")});
  picker.tvItems->SetCheckState(picker.NodeValues.value(SU("f1")), csChecked);
  // f1 was ticked after f2 and still comes first, so the result does not follow the order of
  // ticking.
  EXPECT_EQ(picker.CheckedItems(), (QStringList{SU("f1"), SU("f2")}));

  // Eleven levels stop the building; what was built stays.
  Tfrm_sys_function_sel deep;
  // The row before the deep one keeps its nodes, nothing of the deep path itself is left in the
  // tree, and C is not reached because the exception ends the loop over the rows.
  rows = Deploys({{SU("A\\B"), SU("f1")}, {SU("1\\2\\3\\4\\5\\6\\7\\8\\9\\10\\11"), SU("f2")}, {SU("C"), SU("f3")}});
  try {
    deep.BuildTree(*rows);
    FAIL() << "eleven levels";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), SU("目录层次过深。"));
  }
  EXPECT_EQ(TreeLines(deep), (QStringList{SU("A"), SU("  B = f1")}));
}

TEST(MessageHelpers, FitListViewColumnTakesTheFreeWidth) {
  QTreeWidget list;
  list.setColumnCount(5);
  const int widths[] = {80, 130, 80, 160, 400};
  for (int i = 0; i < 5; ++i) list.setColumnWidth(i, widths[i]);
  // A tree widget stretches its last column by default; left on, the header would set the width of
  // column 4 itself and hide what the helper computed.
  list.header()->setStretchLastSection(false);
  list.resize(681, 371);
  // The free width is the list's less the other columns and the margin: 681 - (80 + 130 + 80 +
  // 160) - 17 = 214. The 400 that column 4 had before does not count.
  FitListViewColumn(&list, 4, 17);
  EXPECT_EQ(list.columnWidth(4), 214);
  EXPECT_GT(GetVScrollBarWidth(), 0);
}

TEST(MemoView, ShowsSubjectAndTextReadOnly) {
  TVelDialogRecorder dialogs;
  QString subject, text;
  bool readOnly = false;
  // Queued before the viewer opens, since ShowMemoView does not return until the modal is
  // answered. The texts are copied to locals while the form still exists; a form of another class
  // leaves them empty and the checks below fail.
  dialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_sys_memo_view*>(o);
    if (!form) return int(mrCancel);
    subject = form->Edit1->text();
    text = form->Memo1->toPlainText();
    readOnly = form->Edit1->isReadOnly() && form->Memo1->isReadOnly();
    EXPECT_TRUE(form->BitBtn1->icon().isNull());  // no icon folder: no glyph, nothing raised
    return int(mrCancel);
  });
  // An empty variant as global parameters means no icon folder is known, which is the case the
  // glyph check in the handler is about.
  ShowMemoView(QVariant(), SU("主题"), SU("内容"));
  EXPECT_EQ(subject, SU("主题"));
  EXPECT_EQ(text, SU("内容"));
  EXPECT_TRUE(readOnly);
}

// Runs each test on a fresh demo suite as 演示用户. The administrator's session serves to upload the
// function scripts; the windows under test get Demo.
class MessageOnDemoTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  static QString Source() { return SourceDir(); }

  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    // A skip or a fatal failure in the base SetUp ends that method but not this one, so it has to
    // be asked for before the connection is used.
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterRuntimeClasses();
    const QVariant admin = LogOn(SU("Admin"), SU("admin1"));
    ASSERT_TRUE(admin.isValid());
    TVelScriptManager scripts;
    scripts.SetGlobalParamstr(admin);
    scripts.SetSkipUnknownActions(true);
    for (const char* name : {"系统管理-系统消息", "系统管理-快捷方式"})
      scripts.UploadFile(Source() + SU("/data/Script/功能设计-") + SU(name) + SU(".txt"));
    scripts.UploadFile(Source() + SU("/data/demo/Script/功能设计-销售管理-销售订单.txt"));
    Demo = LogOn(SU("demo"), SU("demo01"));
    ASSERT_TRUE(Demo.isValid());
    // The session is one string of name and value pairs, so it is taken apart, extended and
    // written back. Images go to the run folder, where the shortcut test can create files; icons
    // come from the source tree.
    TVelParameters global(Demo);
    global.SetValue(SU("运行信息.Image目录"), RunFolder() + SU("Image/"));
    global.SetValue(SU("运行信息.Icon目录"), Source() + SU("/data/Icon/"));
    Demo = global.Str();
    Objects = std::make_unique<TVelGlobalObjects>();
    Objects->SetGlobalParamstr(Demo);
    // The windows reach these two through global pointers, while the fixture owns the objects;
    // TearDown has to take the pointers back.
    SetVelGlobalObjects(Objects.get());
    Service.SetGlobalParamstr(Demo);
    SetVelNotifyService(&Service);
  }
  void TearDown() override {
    // The pointers are cleared before the objects behind them go, and before the base class takes
    // down the suite, so nothing can reach a dead object or a closed session through them.
    SetVelNotifyService(nullptr);
    SetVelGlobalObjects(nullptr);
    Objects.reset();
    TVelDemoSuiteTest::TearDown();
  }

  // Writes the row straight into the table, past the notify service, so a test can choose kind and
  // references freely. The rid is read back as the largest one, which holds as long as no one else
  // inserts in between. The row starts with reminding on.
  int AddMessage(const QString& kind, const QString& function, const QString& action, int refId, int memoId, const QString& content) {
    VelSuiteBuilder::InsertRow(Conn(), SU("sys_message"),
                               {{SU("sUserName"), SU("演示用户")}, {SU("sKind"), kind}, {SU("dTrxDate"), SU("2099-01-01")},
                                {SU("tTrxTime"), SU("08:00:00")}, {SU("sFunction"), function}, {SU("sAction"), action},
                                {SU("iRefId"), refId}, {SU("iMemoId"), memoId}, {SU("sContent"), content},
                                {SU("sIsRemind"), SU("是")}});
    return Conn().QueryNative(SU("SELECT MAX(rid) FROM sys_message"))->ValueAt(0, 0).toInt();
  }
  // Reads the first cell of the first row, so it serves for MIN(rid) as well as for COUNT. MIN
  // over no rows is NULL and comes out as 0, which is why adminMemo is checked to be above 0.
  int Count(const QString& sql, const QVariantList& params = {}) { return Conn().QueryNative(sql, params)->ValueAt(0, 0).toInt(); }

  // The list is loaded in FormInit and needs the session by then. Rows a test wants to see must be
  // inserted before this call; changes made afterwards show up after LoadMessages.
  std::unique_ptr<TVelTestMessageForm> OpenMessages() {
    auto form = std::make_unique<TVelTestMessageForm>();
    form->SetGlobalParamstr(Demo);
    form->FormInit();
    return form;
  }
  // Finds the first line by its content, column 4, so the contents within a test have to differ.
  // Null means the line has gone, which the tests use to check a removal.
  QTreeWidgetItem* ItemOf(Tfrm_sys_message& form, const QString& content) {
    for (int i = 0; i < form.lvMessages->topLevelItemCount(); ++i)
      if (form.lvMessages->topLevelItem(i)->text(4) == content) return form.lvMessages->topLevelItem(i);
    return nullptr;
  }
  // Contents that are no longer in the list are passed over without a failure; a test that depends
  // on the line must check ItemOf itself.
  void SelectOnly(Tfrm_sys_message& form, const QStringList& contents) {
    form.lvMessages->clearSelection();
    for (const QString& c : contents)
      if (QTreeWidgetItem* item = ItemOf(form, c)) item->setSelected(true);
  }

  QVariant Demo;
  std::unique_ptr<TVelGlobalObjects> Objects;
  TVelNotifyService Service;
  TVelDialogRecorder Dialogs;
};

TEST_P(MessageOnDemoTest, OpenHandsEachKindToItsHandler) {
  // Read before the messages are added, because the last one refers to this memo through iMemoId.
  const int memoRid = Count(SU("SELECT MIN(rid) FROM sys_memo WHERE hOwner = ?"), {SU("演示用户")});
  TVelWorkflowFlow::RefIds.clear();
  TVelWorkflowFlow::Functions.clear();
  AddMessage(SU("系统消息"), SU("销售管理-销售订单"), SU("审核"), 15, 0, SU("审核订单"));
  AddMessage(SU("业务流转"), SU("销售管理-销售订单"), QString(), 15, 0, SU("流转"));
  AddMessage(SU("数据分发"), SU("销售管理-销售订单"), QString(), 7, 0, SU("分发"));
  AddMessage(SU("备忘提醒"), QString(), QString(), 0, 0, SU("无去处"));
  AddMessage(SU("备忘提醒"), QString(), QString(), 0, memoRid, SU("我的备忘"));
  auto form = OpenMessages();
  // The seeded two and the five above, all of 演示用户.
  EXPECT_EQ(form->lvMessages->topLevelItemCount(), 7);
  EXPECT_EQ(form->Messages()->RecordCount(), 7);
  EXPECT_EQ(form->lvMessages->headerItem()->text(1), SU("消息时间"));

  SelectOnly(*form, {SU("审核订单")});
  form->btn_openClick();
  EXPECT_EQ(form->Invoked, QStringList{SU("销售管理-销售订单")});
  // The message's sAction arrives as 初始功能 and its iRefId as 功能调用.RefId, so the function opened can
  // go straight to action 审核 on record 15.
  const TVelParameters nav(form->InvokedParams);
  EXPECT_EQ(nav.GetValue(SU("功能信息.初始功能")).toString(), SU("审核"));
  EXPECT_EQ(nav.GetValue(SU("功能调用.RefId")).toInt(), 15);
  EXPECT_NE(ItemOf(*form, SU("审核订单")), nullptr);  // stays

  // A workflow class not registered: the registry's message, the message stays.
  SelectOnly(*form, {SU("分发")});
  form->btn_openClick();
  ASSERT_EQ(Dialogs.Messages().size(), 1u);
  EXPECT_TRUE(Dialogs.Messages()[0].Text.contains(SU("TVelWorkflowShare"))) << Dialogs.Messages()[0].Text.toStdString();
  EXPECT_NE(ItemOf(*form, SU("分发")), nullptr);

  // Registered at this point and not in SetUp. From here on a 业务流转 message finds its handler,
  // which gets iRefId 15, and the finished message leaves both the list and the recordset: 7
  // becomes 6.
  VelClassRegistry().RegisterClass<TVelWorkflowFlow>();
  SelectOnly(*form, {SU("流转")});
  form->btn_openClick();
  EXPECT_EQ(TVelWorkflowFlow::RefIds, QList<qint64>{15});
  EXPECT_EQ(TVelWorkflowFlow::Functions, QStringList{SU("销售管理-销售订单")});
  EXPECT_EQ(ItemOf(*form, SU("流转")), nullptr);
  EXPECT_EQ(form->Messages()->RecordCount(), 6);

  // The registry's message from the step before is still recorded, and Texts() is compared as a
  // whole list.
  Dialogs.Clear();
  SelectOnly(*form, {SU("无去处")});
  form->btn_openClick();
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("无法确定当前消息对应的功能名称。")});

  QString subject;
  Dialogs.QueueModal([&](QObject* o) {
    if (auto* view = qobject_cast<Tfrm_sys_memo_view*>(o)) subject = view->Edit1->text();
    return int(mrCancel);
  });
  SelectOnly(*form, {SU("我的备忘")});
  form->btn_openClick();
  EXPECT_EQ(subject, SU("核对客户欠款"));
  // The memo deleted meanwhile; and another user's memo is not found either.
  Conn().ExecuteNative(SU("DELETE FROM sys_memo WHERE rid = ?"), {memoRid});
  Dialogs.Clear();
  // The line 我的备忘 is still selected, so the same click now looks for a memo that no longer exists.
  form->btn_openClick();
  const int adminMemo = Count(SU("SELECT MIN(rid) FROM sys_memo WHERE hOwner = ?"), {SU("系统管理员")});
  ASSERT_GT(adminMemo, 0);
  // Called directly, because no message of 演示用户 points to this memo. Its owner is 系统管理员, and the
  // answer is the same text as for a deleted memo.
  form->ShowMemo(adminMemo);
  EXPECT_EQ(Dialogs.Texts(), (QStringList{SU("没有找到对应的备忘信息，该备忘可能已经被删除。"),
                                          SU("没有找到对应的备忘信息，该备忘可能已经被删除。")}));
}

TEST_P(MessageOnDemoTest, AMessageSentToAUserOpensItsRecord) {
  // The administrator's message service sends; the sender is the session's user.
  TVelNotifyService admin;
  // A second service beside the fixture's own, which runs as 演示用户. The sender column checked
  // further down shows that the name comes from this session.
  admin.SetGlobalParamstr(LogOn(SU("Admin"), SU("admin1")));
  SendMessageToUser(admin, SU("演示用户"), SU("销售管理"), SU("销售管理-销售订单"), SU("请复核这张订单"), 3);
  SendMessageToUsers(admin, {SU("演示用户"), SU("无此人"), SU("系统管理员")}, SU("销售管理"), SU("销售管理-销售订单"),
                     SU("群发通知"), 4);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  // Each name is followed by a line break, the last one too, and 无此人 is sent along unchecked. The
  // server leaves it out without a complaint: three names, two rows.
  EXPECT_EQ(admin.SessionParam.GetValue(SU("UserNames")).toString(), SU("演示用户\r\n无此人\r\n系统管理员\r\n"));
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_message WHERE sContent = ?"), {SU("群发通知")}), 2);

  auto form = OpenMessages();
  QTreeWidgetItem* item = ItemOf(*form, SU("请复核这张订单"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(2), SU("系统管理员"));
  SelectOnly(*form, {SU("请复核这张订单")});
  form->btn_openClick();
  EXPECT_EQ(form->Invoked, QStringList{SU("销售管理-销售订单")});
  EXPECT_EQ(TVelParameters(form->InvokedParams).GetValue(SU("功能调用.RefId")).toInt(), 3);

  // One receiver: the name and a line break.
  SendMessageToUser(admin, SU("演示用户"), SU("销售管理"), SU("销售管理-销售订单"), SU("单发"), 5);
  // The list of receivers is replaced with each sending; the three names of the group message are
  // gone.
  EXPECT_EQ(admin.SessionParam.GetValue(SU("UserNames")).toString(), SU("演示用户\r\n"));
}

TEST_P(MessageOnDemoTest, DeleteAndStopReminding) {
  const int a = AddMessage(SU("系统消息"), SU("销售管理-销售订单"), QString(), 1, 0, SU("甲"));
  const int b = AddMessage(SU("系统消息"), SU("销售管理-销售订单"), QString(), 2, 0, SU("乙"));
  const int c = AddMessage(SU("系统消息"), SU("销售管理-销售订单"), QString(), 3, 0, SU("丙"));
  auto form = OpenMessages();
  SelectOnly(*form, {SU("甲")});
  // The answer has to wait in the recorder before the click, since the confirmation is asked
  // inside the handler.
  Dialogs.QueueAnswer(mrYes);
  form->pmiDonotRemindClick();
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_message WHERE rid = ? AND sIsRemind = ?"), {a, SU("否")}), 1);
  EXPECT_NE(ItemOf(*form, SU("甲")), nullptr);

  // 乙 went away behind the list's back: its delete is refused, it stays.
  Conn().ExecuteNative(SU("DELETE FROM sys_message WHERE rid = ?"), {b});
  // One row of the three no longer exists, which shows that each message is deleted by itself: the
  // refusal for 乙 does not hold back 丙 after it.
  SelectOnly(*form, {SU("甲"), SU("乙"), SU("丙")});
  Dialogs.Clear();
  Dialogs.QueueAnswer(mrYes);
  form->btnDeleteClick();
  // Only the first dialog is compared, as further ones may follow the question.
  EXPECT_EQ(Dialogs.Messages()[0].Text, SU("是否确定需要删除所选消息？"));
  EXPECT_EQ(ItemOf(*form, SU("甲")), nullptr);
  EXPECT_NE(ItemOf(*form, SU("乙")), nullptr);
  EXPECT_EQ(ItemOf(*form, SU("丙")), nullptr);
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_message WHERE rid IN (?, ?)"), {a, c}), 0);

  // No messages: the hint in blue, nothing to open or delete.
  Conn().ExecuteNative(SU("DELETE FROM sys_message"));
  // The list needs a size and a shown window so that its viewport has an area to paint the hint in
  // before the picture is taken.
  form->resize(681, 371);
  form->show();
  QApplication::processEvents();
  form->LoadMessages();
  EXPECT_EQ(form->lvMessages->topLevelItemCount(), 0);
  EXPECT_FALSE(form->btn_open->isEnabled());
  EXPECT_FALSE(form->btnDelete->isEnabled());
  const QImage shot = form->lvMessages->viewport()->grab().toImage();
  bool blue = false;
  for (int y = 0; y < shot.height() && !blue; ++y)
    for (int x = 0; x < shot.width() && !blue; ++x) {
      const QColor p = shot.pixelColor(x, y);
      // Wide limits, because smoothed text has few pixels of the pure colour. Blue (0, 0, 255)
      // passes; a white ground (255, 255, 255) fails on red and green.
      blue = p.blue() > 180 && p.red() < 90 && p.green() < 90;
    }
  EXPECT_TRUE(blue);
  EXPECT_EQ(form->lvMessages->EmptyText, SU("没有系统消息"));
}

TEST_P(MessageOnDemoTest, ShortcutsAddedFromThePickerOpenTheirFunctions) {
  // The default icon in the image folder; no function has a picture of its own.
  const QString images = TVelParameters(Demo).GetValue(SU("运行信息.Image目录")).toString();
  ASSERT_FALSE(images.isEmpty());
  // QImage does not create folders when saving, so the folder under the run folder has to be there
  // first.
  QDir().mkpath(images);
  QImage icon(32, 32, QImage::Format_RGB32);
  icon.fill(Qt::darkGreen);
  ASSERT_TRUE(icon.save(images + SU("默认功能图标.png")));
  Tfrm_sys_shortcut form;
  form.SetGlobalParamstr(Demo);
  ASSERT_TRUE(form.FormInit());
  EXPECT_EQ(form.lvItems->count(), 0);
  EXPECT_FALSE(form.mmi_open->isEnabled());

  // The picker lists the functions 演示用户 may use; tick 客户资料 and 销售订单.
  Dialogs.QueueModal([](QObject*) { return int(mrCancel); });  // its progress window "初始化" runs its work
  // Queued answers are used up in order: the first went to the progress window, this one to the
  // picker. Swapped, the picker would be cancelled and no shortcut added.
  Dialogs.QueueModal([&](QObject* o) {
    auto* picker = qobject_cast<Tfrm_sys_function_sel*>(o);
    if (!picker) return int(mrCancel);
    EXPECT_FALSE(picker->NodeValues.contains(SU("用户管理")));  // level 3
    for (const char* f : {"基础资料-客户资料", "销售管理-销售订单"}) {
      TVelTreeNode* node = picker->NodeValues.value(SU(f));
      EXPECT_NE(node, nullptr) << f;
      if (node) picker->tvItems->SetCheckState(node, csChecked);
    }
    return int(mrOk);
  });
  form.mmi_addClick();
  QStringList captions;
  for (int i = 0; i < form.lvItems->count(); ++i) captions << form.lvItems->item(i)->text();
  // The caption is the part of the function name after the "-": 基础资料-客户资料 becomes 客户资料.
  EXPECT_EQ(captions, (QStringList{SU("客户资料"), SU("销售订单")}));
  EXPECT_FALSE(form.lvItems->item(0)->icon().isNull());

  // A duplicate adds nothing; a name without "-" is its own caption.
  form.AddShortcuts({SU("销售管理-销售订单"), SU("无横线")});
  captions.clear();
  for (int i = 0; i < form.lvItems->count(); ++i) captions << form.lvItems->item(i)->text();
  EXPECT_EQ(captions, (QStringList{SU("客户资料"), SU("销售订单"), SU("无横线")}));
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_shortcut WHERE sUserName = ?"), {SU("演示用户")}), 3);

  QStringList opened;
  // With a handler set, the form hands over the function name, and the test can see which shortcut
  // was meant.
  form.OnInvokeFunction = [&](Tfrm_sys_shortcut*, const QString& f) { opened << f; };
  // Selected and current are two separate states of a Qt list; both are set here, as a user's
  // click would do.
  form.lvItems->item(1)->setSelected(true);
  form.lvItems->setCurrentItem(form.lvItems->item(1));
  EXPECT_TRUE(form.mmi_open->isEnabled());
  form.mmi_openClick();
  EXPECT_EQ(opened, QStringList{SU("销售管理-销售订单")});

  form.lvItems->clearSelection();
  // The current item is still 销售订单 from the step before. That 无横线 goes and the other two stay
  // shows that deleting follows the selection.
  form.lvItems->item(2)->setSelected(true);
  Dialogs.QueueAnswer(mrYes);
  form.mmi_deleteClick();
  EXPECT_EQ(form.lvItems->count(), 2);
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_shortcut WHERE sTarget = ?"), {SU("无横线")}), 0);
}

// TEST_P cases run only for the parameters they are instantiated with; this line supplies the
// engines.
VEL_INSTANTIATE_DB_TEST(MessageOnDemoTest);

}  // namespace MessageCentreTest

#include "MessageCentreTest.moc"
