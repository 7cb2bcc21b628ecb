// The chat window on the demo suite, both engines: two offscreen windows
// (Admin and demo) talk through velmor-server's chat service on a loopback
// port; a lost service is shown and the window reconnects; the form
// container's rules, the send keys and the avatar names.
#include "VelTestClock.h"
#include "VelTestDemoSession.h"
#include "VelTestFolders.h"
#include "core/cio_sys_system.h"
#include "editors/widgets/VelRichEditor.h"
#include "modules/hr/widgets/VelFormContainer.h"
#include "modules/hr/widgets/VelHrClasses.h"
#include "modules/hr/widgets/VelUserFace.h"
#include "modules/hr/widgets/coa_chat_dlg_frm.h"
#include "modules/hr/widgets/coa_chat_frm.h"
#include "platform/ado/VelConnection.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "server/VelChatService.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Runs real chat windows against a chat service started inside the test process, on the demo
// suite's database. The fixture stages the avatars, starts the service and opens windows whose
// parameters carry a user's log-on, the service's port and the run folder. A window is told its
// port when it opens, so the port must be obtained first. Messages arrive through the event loop,
// so the tests wait for a visible change before they check lists, texts or the stored status. The
// avatar picker's test stands outside the fixture and works on a temporary folder.
QString CW(const char* utf8) { return QString::fromUtf8(utf8); }

class ChatWindowTest : public TVelDemoSessionTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void RegisterClasses() override {
    RegisterRuntimeClasses();
    RegisterHrClasses();
  }
  QStringList ScriptFiles() const override { return {SourceDir() + CW("/data/demo/Script/功能设计-办公管理-内部聊天.txt")}; }
  void TearDown() override {
    // The order matters: windows go while the service and the session still exist, then the
    // service, and the base class ends the session last.
    FWindows.clear();
    // Some tests never start a service, so the pointer may be null.
    if (FService) FService->Stop();
    FService.reset();
    TVelDemoSessionTest::TearDown();
  }

  void SetUp() override {
    TVelDemoSessionTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function. Without this
    // check the copying below would go on regardless.
    if (IsSkipped() || HasFatalFailure()) return;
    // The avatars staged beside the program.
    const QString from = SourceDir() + CW("/data/Face/");
    // The empty name stands for the Face folder itself. Listing files does not descend into
    // subfolders, so the group 默认 is named separately.
    for (const QString& group : {QString(), CW("默认/")}) {
      QDir(RunFolder()).mkpath(CW("Face/") + group);
      for (const QString& f : QDir(from + group).entryList(QDir::Files)) QFile::copy(from + group + f, RunFolder() + CW("Face/") + group + f);
    }
  }
  quint16 StartService(quint16 port = 0) {
    // Replaces any earlier service. Tests that restart one on the same port call Stop first,
    // because the new service is built before the old one is destroyed.
    FService = std::make_unique<TVelChatService>();
    TVelParameters g;
    g.SetValue(CW("帐套信息.帐套名称"), VelDemoSuiteName());
    g.SetValue(CW("帐套信息.帐套位置"), QString());
    FService->SetGlobalParamstr(g.Str());
    // Port 0 asks for any free port, which is why the real one is read back after the start. A
    // restart passes the old port, since open windows know only that one.
    FService->SetPort(port);
    EXPECT_TRUE(FService->Start());
    return FService->ListeningPort();
  }
  Tfrm_coa_chat* Open(const QVariant& user, quint16 port) {
    Session(Admin);
    TVelParameters g(user);
    g.AddParamstr(Functions->GetFunctionParamStr(CW("办公管理-内部聊天")));
    // Set after the function's own parameters, so that the loopback address and the test's port
    // are the ones that stand.
    g.SetValue(CW("系统管理.服务器地址"), QStringLiteral("127.0.0.1"));
    g.SetValue(CW("系统管理.服务器端口号"), QString::number(port));
    g.SetValue(CW("运行信息.运行目录"), RunFolder());
    auto w = std::make_unique<Tfrm_coa_chat>();
    // The window belongs to the unique_ptr in FWindows. Deleting itself on close, as one test
    // closes it, would lead to a second delete in TearDown.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->SetGlobalParamstr(g.Str());
    w->FormInit();
    w->show();
    FWindows.push_back(std::move(w));
    // A borrowed pointer, valid until TearDown. Growth of the vector moves the owning pointers,
    // not the windows.
    return FWindows.back().get();
  }
  static bool Online(Tfrm_coa_chat* w, const QString& user) {
    // An offline user's row reads "name(离线)", so a text equal to the bare name means online. A
    // user without a row counts as not online.
    QListWidgetItem* item = w->UserItem(user);
    return item && item->text() == user;
  }
  QString Status(const char* receiver, const char* sender) {
    // Sorted by descending rid, so the status is that of the latest message from sender to
    // receiver.
    return Conn().QueryValue(CW("SELECT sStatus FROM coa_chat WHERE sReceiver = ? AND sSender = ? ORDER BY rid DESC"),
                             {CW(receiver), CW(sender)}).toString();
  }

  std::unique_ptr<TVelChatService> FService;
  std::vector<std::unique_ptr<Tfrm_coa_chat>> FWindows;
};

TEST_P(ChatWindowTest, TwoWindowsTalkThroughTheService) {
  const quint16 port = StartService();
  const QVariant demoUser = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  Tfrm_coa_chat* admin = Open(Admin, port);
  Tfrm_coa_chat* demo = Open(demoUser, port);
  // qWaitFor keeps processing events, which windows in this thread need to receive anything, and
  // returns as soon as the condition holds. The 60 seconds are only the upper limit.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Online(admin, CW("演示用户")) && Online(demo, CW("系统管理员")); }, 60000));
  EXPECT_EQ(admin->UserItem(CW("销售经理"))->text(), CW("销售经理(离线)"));
  // The welcome message waits for demo: the administrator blinks.
  EXPECT_EQ(demo->FlashUsers(), QStringList{CW("系统管理员")});

  ASSERT_TRUE(demo->SelectUser(CW("系统管理员")));
  demo->ChatWithSelected();
  EXPECT_TRUE(demo->FlashUsers().isEmpty());
  Tfrm_coa_chat_dlg* toAdmin = demo->Conversation(CW("系统管理员"));
  ASSERT_NE(toAdmin, nullptr);
  EXPECT_EQ(toAdmin->Hint()->text(), CW("与 系统管理员 进行聊天"));
  EXPECT_TRUE(toAdmin->Log()->RichEdit()->toPlainText().contains(CW("欢迎使用内部聊天")));
  // Opening the conversation marked the waiting message as read. The arguments are receiver first,
  // then sender.
  EXPECT_EQ(Status("演示用户", "系统管理员"), CW("已读"));

  // demo writes: it is stored unread and the administrator's row blinks at once.
  toAdmin->Message()->RichEdit()->setPlainText(CW("你好"));
  toAdmin->Send();
  ASSERT_TRUE(QTest::qWaitFor([&] { return admin->FlashUsers().contains(CW("演示用户")); }, 60000));
  EXPECT_EQ(Status("系统管理员", "演示用户"), CW("未读"));
  // Blinking toggles the avatar off and on.
  QListWidgetItem* row = admin->UserItem(CW("演示用户"));
  const int face = Tfrm_coa_chat::ImageIndex(row);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Tfrm_coa_chat::ImageIndex(row) != face; }, 60000));
  // Blinking stores -(index + 1) rather than -index, so that picture 0 also gets a negative value.
  // Applying it twice gives the start again: 4 becomes -5, and -5 becomes 4.
  EXPECT_EQ(Tfrm_coa_chat::ImageIndex(row), -(face + 1));

  // A double click stops it and shows the message, now read.
  ASSERT_TRUE(admin->SelectUser(CW("演示用户")));
  // Emits the list's signal directly, which spares the test from aiming mouse events at the row.
  emit admin->Users()->itemDoubleClicked(row);
  EXPECT_TRUE(admin->FlashUsers().isEmpty());
  EXPECT_EQ(Tfrm_coa_chat::ImageIndex(row), face);
  Tfrm_coa_chat_dlg* toDemo = admin->Conversation(CW("演示用户"));
  ASSERT_NE(toDemo, nullptr);
  EXPECT_EQ(admin->ChatForms()->ActivateName(), CW("演示用户"));
  EXPECT_TRUE(toDemo->Log()->RichEdit()->toPlainText().contains(CW("你好")));
  EXPECT_EQ(Status("系统管理员", "演示用户"), CW("已读"));

  // An answer shows at once in demo's open conversation and is marked read.
  toDemo->Message()->RichEdit()->setPlainText(CW("收到"));
  toDemo->Send();
  ASSERT_TRUE(QTest::qWaitFor([&] { return toAdmin->Log()->RichEdit()->toPlainText().contains(CW("收到")); }, 60000));
  // A wait of its own, because the text can be on screen before the stored status has changed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Status("演示用户", "系统管理员") == CW("已读"); }, 60000));
  EXPECT_TRUE(demo->FlashUsers().isEmpty());

  // The history lists both directions.
  toDemo->ShowHistory(true);
  const QString history = toDemo->History()->RichEdit()->toPlainText();
  EXPECT_TRUE(history.contains(CW("你好")) && history.contains(CW("收到")) && history.contains(CW("欢迎使用内部聊天")));

  // The administrator leaves: demo's list shows him offline.
  admin->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return demo->UserItem(CW("系统管理员"))->text() == CW("系统管理员(离线)"); }, 60000));
  // No message box may have appeared on the way; if one did, its text is printed.
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_P(ChatWindowTest, ALostServiceIsShownAndTheWindowReconnects) {
  const quint16 port = StartService();
  Tfrm_coa_chat* w = Open(Admin, port);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Online(w, CW("系统管理员")); }, 60000));
  FService->Stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->StatusText()->text().isEmpty(); }, 60000));
  EXPECT_EQ(w->StatusText()->text(), CW("已断开与服务器的连接，请检查网络连接情况或者Velmor服务器是否被关闭。"));
  EXPECT_EQ(w->UserItem(CW("系统管理员"))->text(), CW("系统管理员(离线)"));
  // The service is back twenty minutes into the session: the window's
  // token, its log-on's, is still admitted.
  TVelFixedClock later(QDateTime::currentDateTime().addSecs(20 * 60));
  // The old port again: the window keeps trying the address it was opened with.
  StartService(port);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Online(w, CW("系统管理员")); }, 60000)) << w->StatusText()->text().toStdString();
  EXPECT_TRUE(w->StatusText()->text().isEmpty());
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_P(ChatWindowTest, ATokenOfAnotherLogOnIsRefusedAndTheWindowSaysWhy) {
  const quint16 port = StartService();
  // The name of one user with the token of another.
  TVelParameters other(Admin);
  other.SetValue(CW("用户信息.用户姓名"), CW("演示用户"));
  Tfrm_coa_chat* w = Open(other.Str(), port);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->StatusText()->text().isEmpty(); }, 60000));
  EXPECT_EQ(w->StatusText()->text(), CW("聊天服务拒绝了本次连接：登录令牌属于另一用户。"));
  // It is not retried, and nobody is online.
  QTest::qWait(700);
  // The 700 ms before this give a retry time to happen, with events still processed.
  EXPECT_FALSE(w->Connected());
  EXPECT_EQ(w->UserItem(CW("系统管理员"))->text(), CW("系统管理员(离线)"));
}

// A window open while its log-on ends (logged off here; a restore by
// someone else ends it as well) is refused when it reconnects, and says why.
TEST_P(ChatWindowTest, AWindowWhoseLogOnEndedIsToldSoWhenItReconnects) {
  const quint16 port = StartService();
  const QVariant demoUser = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  Tfrm_coa_chat* w = Open(demoUser, port);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Online(w, CW("演示用户")); }, 60000));
  Tcio_sys_system proxy{QString()};
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // Returns 1 on success. Without a completed log-off the refusal expected below would have no
  // cause.
  ASSERT_EQ(proxy.Logout(demoUser, QVariant(), QVariant(), rstno, rststr, rstrs), 1) << rststr.toStdString();
  // Breaking the connection is what forces the window to present its token again.
  FService->Stop();
  StartService(port);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->StatusText()->text().startsWith(CW("聊天服务拒绝")); }, 60000))
      << w->StatusText()->text().toStdString();
  EXPECT_EQ(w->StatusText()->text(), CW("聊天服务拒绝了本次连接：您尚未登录或登录已失效，请重新登录。"));
  QTest::qWait(700);
  EXPECT_FALSE(w->Connected());
}

TEST_P(ChatWindowTest, WithoutTheServiceEveryoneIsOffline) {
  // Started only to learn a port number; once stopped, nothing listens there.
  quint16 closed = StartService();
  FService->Stop();
  Tfrm_coa_chat* w = Open(Admin, closed);
  EXPECT_EQ(Dialogs.Texts(), QStringList{CW("远程服务器无应答，可能是服务器端程序尚未启动。")});
  // Guards the loop below, which would pass without checking anything on an empty list.
  ASSERT_GT(w->Users()->count(), 1);
  for (int i = 0; i < w->Users()->count(); ++i) EXPECT_TRUE(w->Users()->item(i)->text().endsWith(CW("(离线)")));
  // A message cannot be sent.
  try {
    // Must throw. The try block is used instead of EXPECT_THROW so that the message can be
    // compared as well.
    w->SendChatMessage(CW("演示用户"), "x");
    ADD_FAILURE() << "sent without a connection";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), CW("连接已断开"));
  }
}

TEST_P(ChatWindowTest, SendKeysFollowTheChosenOption) {
  Tfrm_coa_chat_dlg dlg;
  TVelParameters g(Admin);
  dlg.SetGlobalParamstr(g.Str());
  dlg.SetUserName(CW("演示用户"));
  QStringList sent;
  // Takes the place of the network: no service runs here, and only the receiver of each message is
  // noted.
  dlg.SetOnSendMessage([&](QObject*, const QString& to, const QByteArray& content) { sent << to; });
  dlg.FormInit();
  QTextEdit* edit = dlg.Message()->RichEdit();
  struct Case {
    bool CtrlEnter;
    Qt::KeyboardModifiers Modifiers;
    bool Sends;
  };
  // The two options mirror each other: the combination that sends under one does not send under
  // the other.
  for (const Case& c : {Case{true, Qt::NoModifier, false}, Case{true, Qt::ControlModifier, true}, Case{false, Qt::NoModifier, true},
                        Case{false, Qt::ControlModifier, false}}) {
    (c.CtrlEnter ? dlg.SendByCtrlEnter() : dlg.SendByEnter())->setChecked(true);
    sent.clear();
    edit->setPlainText(CW("你好"));
    QTest::keyClick(edit, Qt::Key_Return, c.Modifiers);
    EXPECT_EQ(sent.size(), c.Sends ? 1 : 0) << c.CtrlEnter << " " << int(c.Modifiers);
    // Sending empties the editor, while a key that does not send must leave text in it.
    EXPECT_EQ(edit->toPlainText().isEmpty(), c.Sends);
  }
  // An empty editor sends neither by key nor by button.
  edit->clear();
  sent.clear();
  EXPECT_FALSE(dlg.SendButton()->isEnabled());
  // The last case of the loop left "send by Enter" chosen, so this is the sending key and only the
  // empty text can stop it.
  QTest::keyClick(edit, Qt::Key_Return);
  // Called directly, past the disabled button, so Send has to check for empty text itself.
  dlg.Send();
  EXPECT_TRUE(sent.isEmpty());
  // Pictures from outside the message are not loaded.
  EXPECT_EQ(VelChatSafeHtml(CW("<p>a<img src=\"/etc/passwd\">b<img src=\"data:image/png;base64,AA\"></p>")),
            CW("<p>ab<img src=\"data:image/png;base64,AA\"></p>"));
}

TEST_P(ChatWindowTest, TheContainerAddsTabsAndRefusesASecondFormOfAName) {
  QWidget host;
  TVelTabSetFormContainer c(&host);
  EXPECT_EQ(c.TabSet()->height(), 20);
  EXPECT_EQ(c.TabSet()->shape(), QTabBar::RoundedSouth);
  // Show without a form and without a handler still adds and selects the tab.
  c.Show(CW("甲"));
  EXPECT_EQ(c.ActivateName(), CW("甲"));
  // Exists asks for a form, not for a tab: 甲 has a tab and is active, yet has no form.
  EXPECT_FALSE(c.Exists(CW("甲")));
  auto* a = new Tfrm_coa_chat_dlg;
  c.Add(CW("乙"), a);
  EXPECT_TRUE(c.Exists(CW("乙")));
  EXPECT_EQ(c.ActivateName(), CW("乙"));
  EXPECT_EQ(c.FormPanel()->currentWidget(), a);
  // The refused form has host as its parent, so it is destroyed with host although the container
  // never took it.
  EXPECT_THROW(c.Add(CW("乙"), new Tfrm_coa_chat_dlg(&host)), EVelError);
  // A handler supplies the form of a new name.
  c.SetOnCreateForm([](const QString&, TVelForm*& form) { form = new Tfrm_coa_chat_dlg; });
  c.Show(CW("丙"));
  EXPECT_TRUE(c.Exists(CW("丙")));
  // 甲, 乙 and 丙; the refused second 乙 left no extra tab.
  EXPECT_EQ(c.TabSet()->count(), 3);
}

TEST_P(ChatWindowTest, FaceNamesStayInsideTheFaceFolder) {
  QTemporaryDir dir;
  const QString root = dir.path() + QStringLiteral("/Face/");
  QDir().mkpath(root + CW("组"));
  const QString source = SourceDir() + CW("/data/Face/");
  // The ASSERT leaves only this lambda on failure, not the test itself.
  auto copy = [&](const QString& from, const QString& to) { ASSERT_TRUE(QFile::copy(source + from, root + to)); };
  // A face consists of a large picture "-l" and a small one "-s". H gets both, since the tests
  // below fall back to it.
  copy(CW("H-l.bmp"), CW("H-l.bmp"));
  copy(CW("H-s.bmp"), CW("H-s.bmp"));
  copy(CW("默认/红衣-l.bmp"), CW("组/红-l.bmp"));
  copy(CW("默认/红衣-s.bmp"), CW("组/红-s.bmp"));
  copy(CW("默认/蓝衣-l.bmp"), CW("组/大-l.bmp"));  // large only
  copy(CW("默认/蓝衣-l.bmp"), CW("组/a.b-l.bmp"));
  copy(CW("默认/蓝衣-l.bmp"), CW("组/-l.bmp"));
  TVelUserFace faces(root);
  struct Case {
    QString Face;
    QString Effective;
  };
  // A face is kept only when it can be used: 大 lacks its small picture, 无\人 does not exist, and
  // names with ".." or an absolute path are refused. All of these become H.
  for (const Case& c : {Case{CW("组\\红"), CW("组\\红")}, Case{CW("组\\大"), CW("H")}, Case{CW("..\\x"), CW("H")},
                        Case{CW("/etc/x"), CW("H")}, Case{CW("组\\..\\红"), CW("H")}, Case{CW("无\\人"), CW("H")}})
    EXPECT_EQ(faces.EffectiveFace(c.Face), c.Effective) << c.Face.toStdString();
  // The list goes by the large pictures alone, so 大 appears although it is not usable as a face.
  // No entry is named a.b.
  EXPECT_EQ(faces.GroupFaces(CW("组")), (QStringList{CW("组\\"), CW("组\\大"), CW("组\\红")}));
  const int red = faces.GetFaceIndex(CW("组\\红"));
  EXPECT_GE(red, 0);
  // Asking again gives the same index, so the picture is not added a second time.
  EXPECT_EQ(faces.GetFaceIndex(CW("组\\红")), red);
  EXPECT_EQ(faces.GetFaceIndex(CW("组\\大")), faces.GetFaceIndex(CW("H")));
  // A picture over 1 MiB is not used.
  QFile big(root + CW("组/胖-l.bmp"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // One byte over the limit. The small picture is supplied below, so the face is not turned down
  // for lacking one.
  big.write(QByteArray(TVelUserFace::kMaxPictureBytes + 1, 'x'));
  big.close();
  copy(CW("默认/红衣-s.bmp"), CW("组/胖-s.bmp"));
  EXPECT_EQ(faces.EffectiveFace(CW("组\\胖")), CW("H"));
}

// "用户头像" lists the picture folder's groups in name order, the first
// one's faces at once and another's when it is chosen; 确定 waits for a
// face, and the face chosen is "group\name". A folder without groups
// lists nothing.
TEST(UserFacePicker, GroupsAndTheirFacesAreListed) {
  QTemporaryDir dir;
  const QString root = dir.path() + QStringLiteral("/Face/");
  const QString source = VelTestSourceDir() + CW("/data/Face/");
  for (const char* group : {"人物", "动物"}) ASSERT_TRUE(QDir().mkpath(root + CW(group)));
  auto copy = [&](const char* from, const char* to) { ASSERT_TRUE(QFile::copy(source + CW(from), root + CW(to))); };
  copy("默认/红衣-l.bmp", "人物/红衣-l.bmp");
  copy("默认/红衣-s.bmp", "人物/红衣-s.bmp");
  copy("默认/蓝衣-l.bmp", "人物/蓝衣-l.bmp");
  copy("默认/蓝衣-l.bmp", "动物/猫-l.bmp");
  copy("H-l.bmp", "H-l.bmp");  // the default face is no group
  TVelUserFace faces(root);
  Tfrm_sys_user_face_sel picker(faces);
  EXPECT_EQ(picker.windowTitle(), CW("用户头像"));
  ASSERT_TRUE(picker.FormInit());
  QStringList groups;
  for (int i = 0; i < picker.Groups()->count(); ++i) groups << picker.Groups()->item(i)->text();
  // The expected order comes from the same kind of name sort on the folder, so the test does not
  // depend on how 人物 and 动物 compare; rows are then looked up by name.
  EXPECT_EQ(groups, QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name));
  const auto listed = [&] {
    QStringList names;
    for (int i = 0; i < picker.Faces()->count(); ++i) names << picker.Faces()->item(i)->text();
    return names;
  };
  picker.Groups()->setCurrentRow(int(groups.indexOf(CW("人物"))));
  // 蓝衣 has only a large picture here and is listed all the same.
  EXPECT_EQ(listed(), (QStringList{CW("红衣"), CW("蓝衣")}));
  EXPECT_FALSE(picker.OkButton()->isEnabled());
  EXPECT_TRUE(picker.Face().isEmpty());
  // Item 1 is 蓝衣, the second name in the list just checked.
  picker.Faces()->item(1)->setSelected(true);
  EXPECT_TRUE(picker.OkButton()->isEnabled());
  EXPECT_EQ(picker.Face(), CW("人物\\蓝衣"));
  picker.Groups()->setCurrentRow(int(groups.indexOf(CW("动物"))));
  EXPECT_EQ(listed(), QStringList{CW("猫")});
  EXPECT_FALSE(picker.OkButton()->isEnabled()) << "a new group's list has no face chosen";

  // The folder does not exist, which must give empty lists rather than an error.
  TVelUserFace empty(dir.path() + QStringLiteral("/none/"));
  Tfrm_sys_user_face_sel nothing(empty);
  nothing.FormInit();
  EXPECT_EQ(nothing.Groups()->count(), 0);
  EXPECT_EQ(nothing.Faces()->count(), 0);
}

}  // namespace

// Supplies the parameters for the TEST_P cases, which would not run without it. The plain TEST of
// the picker does not need it and runs once.
VEL_INSTANTIATE_DB_TEST(ChatWindowTest);
