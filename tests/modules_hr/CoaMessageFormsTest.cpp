// Internal messages, motto comments and the forum's thread view on the
// desktop, on the demo suite (both engines): which messages may be
// answered and passed on, what the compose dialog keeps, what a read mark
// sends, one comment per click, and the thread's posts as the repeater
// stacks them.
#include "VelTestDemoSession.h"
#include "VelTestDialogDriver.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelRichEditor.h"
#include "modules/hr/widgets/VelCoaMessageActions.h"
#include "modules/hr/widgets/VelForumReply.h"
#include "modules/hr/widgets/VelHrClasses.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelRuntimeClasses.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Runs message, motto and forum actions against a hand-made grid and a demo database, then checks
// both what reached the grid and what was stored. A test fills the recordset of TRowsGrid, an
// action made by Action() takes its current row from there, and the records it hands back land in
// Appended or Updated. Dialogs are modal, so a test gives DriveDialog its steps first and calls
// Execute or clicks the button afterwards; the expectations inside those steps run while the
// dialog is open. The plain TESTs at either end use neither the database nor a session.
QString MU8(const char* text) { return QString::fromUtf8(text); }

// A grid of rows as an action meets it: the current row, appended and
// replaced rows.
class TRowsGrid : public IVelActionGrid {
public:
  QString GridName() const override { return QStringLiteral("grd_rows"); }
  TVelRecordsetPtr GridDataSet() const override { return Rows; }
  // Without rows the answer is -1 whatever Current holds, so a recordset emptied after SetMessage
  // reads as a grid with no current row although Current is still 0.
  int GridCurrentRow() const override { return Rows && Rows->RecordCount() > 0 ? Current : -1; }
  QStringList GridColumnFields() const override { return Rows ? Rows->FieldNames() : QStringList(); }
  // Records are kept instead of shown, so a test can count how often an action added a row, and in
  // Updated how often it replaced one.
  void GridAppendRecord(const QVariant& Recordset) override { Appended << Recordset; }
  void GridUpdateRecord(const QVariant& Recordset) override { Updated << Recordset; }
  void GridDeleteCurrentRow() override {}
  QObject* GridObject() override { return nullptr; }
  // One message row with the prefixed fields the lists show.
  void SetMessage(const QString& kind, const QString& sender, const QString& receiver, const QString& status, qint64 rid = 0) {
    // A new recordset replaces the old one on each call, so nothing carries over between cases.
    // Whoever holds the earlier pointer does not see the new row.
    Rows = TVelRecordset::Create();
    for (const char* f : {"coa_message_sKind", "coa_message_sSender", "coa_message_sReceiver", "coa_message_sStatus", "coa_message_sCaption",
                          "coa_message_sContent"})
      Rows->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 200);
    // The key of the stored message. It stays 0 unless the test passes one, which is enough while
    // an action needs no more than the names and the status; the viewing test passes a real one,
    // because its update must find the stored row.
    Rows->AddField(QStringLiteral("coa_message_rid"), TVelFieldType::ftInteger);
    Rows->AppendRecord({kind, sender, receiver, status, MU8("周会"), MU8("周会改到周五"), rid});
    Rows->First();
    Current = 0;
  }
  TVelRecordsetPtr Rows;
  int Current = -1;
  QVariantList Appended, Updated;
};

TEST(CoaMessageReceivers, EmptyItemsAreSkipped) {
  const struct {
    const char* text;
    // The expected receivers joined by "|", which shows where one item ends. For " a ; b ;" the
    // blanks around the names go and the last semicolon adds no third item, so the result is
    // "a|b".
    const char* receivers;
  } cases[] = {{"a;;b", "a|b"}, {"a;", "a"}, {" a ; b ;", "a|b"}, {";;", ""}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(VelMessageReceivers(MU8(c.text)).join(u'|'), MU8(c.receivers)) << c.text;
}

class CoaMessageFormsTest : public TVelDemoSessionTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void RegisterClasses() override {
    RegisterRuntimeClasses();
    RegisterHrClasses();
  }
  QStringList ScriptFiles() const override {
    QStringList files;
    // One design script for each function the tests open by name; an action for a function whose
    // script is not in this list would have no definition to work from.
    for (const char* f : {"收件箱", "发件箱", "座右铭", "座右铭-评论", "论坛"})
      files << SourceDir() + MU8("/data/demo/Script/功能设计-办公管理-") + MU8(f) + QStringLiteral(".txt");
    return files;
  }
  template <class TAction>
  std::unique_ptr<TAction> Action(const QVariant& user, const QString& function) {
    // Filled by the helper along with the action. It moves into FSchemas below, so it lives as
    // long as the fixture, while the actions are locals of the test body and go first. A vector is
    // used because one test may make several actions.
    std::unique_ptr<TVelFunctionSchema> schema;
    auto action = VelTestFunctionAction<TAction>(*Functions, user, function, schema);
    FSchemas.push_back(std::move(schema));
    // The grid belongs to the fixture and the action gets a plain pointer to it. Later calls of
    // SetMessage therefore reach actions that were made before.
    action->SetDBGrid(&FGrid);
    return action;
  }
  int Count(const QString& sql, const QVariantList& params = {}) { return Conn().QueryValue(sql, params).toInt(); }
  std::vector<std::unique_ptr<TVelFunctionSchema>> FSchemas;
  TRowsGrid FGrid;
};

TEST_P(CoaMessageFormsTest, ReplyAndShareFollowTheRowsSenderAndReceiver) {
  const QVariant demo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  Session(demo);
  auto reply = Action<Tcoa_message_reply>(demo, MU8("办公管理-收件箱"));
  auto share = Action<Tcoa_message_share>(demo, MU8("办公管理-收件箱"));
  // The logged-on user is 演示用户. As receiver he may answer and pass on; as sender of a message
  // without receiver he may pass it on but not answer himself; a message between two other people
  // allows neither.
  const struct {
    const char* sender;
    const char* receiver;
    bool reply, share;
  } cases[] = {{"系统管理员", "演示用户", true, true}, {"演示用户", "", false, true}, {"系统管理员", "销售经理", false, false}};
  for (const auto& c : cases) {
    // Both actions are asked again after the row changes under them, so Enabled() has to read the
    // row at each call and not remember the first answer.
    FGrid.SetMessage(MU8("收件箱"), MU8(c.sender), MU8(c.receiver), MU8("待阅"));
    EXPECT_EQ(reply->Enabled(), c.reply) << c.sender << " → " << c.receiver;
    EXPECT_EQ(share->Enabled(), c.share) << c.sender << " → " << c.receiver;
  }
  // The rows go but the fields stay. GridCurrentRow() now gives -1, and both actions must be off
  // without reading a row.
  FGrid.Rows->EmptyDataSet();
  EXPECT_FALSE(reply->Enabled());
  EXPECT_FALSE(share->Enabled());
}

TEST_P(CoaMessageFormsTest, ReplyKeepsWhatWasTypedLastAndCancelSendsNothing) {
  const QVariant demo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  Session(demo);
  auto reply = Action<Tcoa_message_reply>(demo, MU8("办公管理-收件箱"));
  FGrid.SetMessage(MU8("收件箱"), MU8("系统管理员"), MU8("演示用户"), MU8("已阅"));
  // The steps are queued here and run when Execute opens the dialog below. The receiver is filled
  // in from the row's sender and locked, so a reply can't be sent to somebody else.
  DriveDialog<Tfrm_coa_message_gaf>(Dialogs, [](Tfrm_coa_message_gaf& d) {
    EXPECT_EQ(d.edt_receivers->text(), MU8("系统管理员"));
    EXPECT_FALSE(d.edt_receivers->isEnabled());
    d.edt_sCaption->setText(MU8("收到"));
    d.mmo_sContent->setPlainText(MU8("周五见"));
    d.btn_ok->click();
    EXPECT_TRUE(d.isVisible()) << "a reply's dialog stays open";
    d.btn_cancel->click();
  });
  QVariant rec;
  reply->Execute(rec);
  // One receiver makes two rows: the copy in the sender's 发件箱 and the one in the receiver's 收件箱.
  // Both carry the same subject, so counting by subject gives 2.
  EXPECT_EQ(Count(MU8("SELECT COUNT(*) FROM coa_message WHERE sCaption = ?"), {MU8("收到")}), 2);
  // The grid gets one record for the one message sent, though two rows were stored.
  EXPECT_EQ(FGrid.Appended.size(), 1);
  // The second reply shows the first one's subject and content; 取消 sends nothing.
  DriveDialog<Tfrm_coa_message_gaf>(Dialogs, [](Tfrm_coa_message_gaf& d) {
    EXPECT_EQ(d.edt_sCaption->text(), MU8("收到"));
    EXPECT_EQ(d.mmo_sContent->toPlainText(), MU8("周五见"));
    d.btn_cancel->click();
  });
  reply->Execute(rec);
  // Still the two rows of the first reply. The count has no condition, so a row stored by the
  // cancelled dialog would show under any subject.
  EXPECT_EQ(Count(MU8("SELECT COUNT(*) FROM coa_message")), 2);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_P(CoaMessageFormsTest, SendNeedsReceiversAndContentAndSkipsEmptyItems) {
  Session(Admin);
  auto send = Action<Tcoa_message_send>(Admin, MU8("办公管理-发件箱"));
  // Three clicks on the same dialog: with nothing filled in the receivers are refused, with
  // receivers alone the content is refused, and with both the message goes out. The dialog has to
  // stay open after the first two, or the later steps would have nothing to act on.
  DriveDialog<Tfrm_coa_message_gaf>(Dialogs, [](Tfrm_coa_message_gaf& d) {
    d.btn_ok->click();
    d.edt_receivers->setText(MU8("演示用户;;销售经理;"));
    d.btn_ok->click();
    // 300 characters are more than the field takes; what is left is cut to kMaxContent at once,
    // before anything is sent.
    d.mmo_sContent->setPlainText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(d.mmo_sContent->toPlainText().size(), Tfrm_coa_message_gaf::kMaxContent);
    d.btn_ok->click();
    EXPECT_FALSE(d.isVisible()) << "新短信 closes its dialog";
  });
  QVariant rec;
  send->Execute(rec);
  EXPECT_EQ(Dialogs.Texts(), (QStringList{MU8("收件人：不允许为空！"), MU8("短信内容：不允许为空！")}));
  // "演示用户;;销售经理;" holds two names and two empty items, so there are two received copies. An empty
  // item taken as a receiver would make it 3 or more.
  EXPECT_EQ(Count(MU8("SELECT COUNT(*) FROM coa_message WHERE sKind = ?"), {MU8("收件箱")}), 2);
  // The sender keeps one copy for the whole message, not one for each receiver.
  EXPECT_EQ(Count(MU8("SELECT COUNT(*) FROM coa_message WHERE sKind = ? AND sSender = ?"), {MU8("发件箱"), MU8("系统管理员")}), 1);
}

TEST_P(CoaMessageFormsTest, ViewingMarksOnlyAWaitingMessage) {
  const QVariant demo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  Session(Admin);
  auto send = Action<Tcoa_message_send>(Admin, MU8("办公管理-发件箱"));
  // Sends without a dialog, through the same action. The 2 counts stored rows: one sent copy and
  // one received copy for the single receiver.
  ASSERT_EQ(send->SendAll(MU8("周会"), MU8("演示用户"), MU8("周会改到周五"), nullptr), 2);
  // The received copy is picked by its kind, since the sent copy has a key of its own and is not
  // the row that waits to be read.
  const qint64 rid = Conn().QueryValue(MU8("SELECT rid FROM coa_message WHERE sKind = ?"), {MU8("收件箱")}).toLongLong();
  Session(demo);
  auto view = Action<Tcoa_message_view>(demo, MU8("办公管理-收件箱"));
  // Each call queues a fresh script and then opens the message, because a script serves one
  // dialog. It is called twice below, with the same stored row but a different status in the grid.
  const auto show = [&] {
    DriveDialog<Tfrm_coa_message_gaf>(Dialogs, [](Tfrm_coa_message_gaf& d) {
      EXPECT_EQ(d.edt_sCaption->text(), MU8("周会"));
      EXPECT_TRUE(d.edt_sCaption->isReadOnly());
      EXPECT_TRUE(d.edt_receivers->isHidden());
      d.btn_ok->click();
      EXPECT_TRUE(d.isVisible()) << "确定 of the display does nothing";
      d.btn_cancel->click();
    });
    QVariant rec;
    view->Execute(rec);
  };
  // A row shown 已阅 sends no update, even when the stored one still waits.
  FGrid.SetMessage(MU8("收件箱"), MU8("系统管理员"), MU8("演示用户"), MU8("已阅"), rid);
  show();
  EXPECT_TRUE(FGrid.Updated.isEmpty());
  // Exactly one row waits, the received copy. The action went by the status in the grid's row, 已阅,
  // and left the stored row as it was.
  EXPECT_EQ(Count(MU8("SELECT COUNT(*) FROM coa_message WHERE sStatus = ?"), {MU8("待阅")}), 1);
  FGrid.SetMessage(MU8("收件箱"), MU8("系统管理员"), MU8("演示用户"), MU8("待阅"), rid);
  show();
  EXPECT_EQ(FGrid.Updated.size(), 1);
  // The same key with 待阅 in the grid now updates the stored row, so none waits any more, and the
  // grid is given the changed record once.
  EXPECT_EQ(Count(MU8("SELECT COUNT(*) FROM coa_message WHERE sStatus = ?"), {MU8("待阅")}), 0);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_P(CoaMessageFormsTest, EveryMottoClickIsOneComment) {
  const QVariant demo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  Session(demo);
  auto agree = Action<TCoaMottoAgree>(demo, MU8("办公管理-座右铭"));
  auto disagree = Action<TCoaMottoDisagree>(demo, MU8("办公管理-座右铭"));
  FGrid.Rows = TVelRecordset::Create();
  FGrid.Rows->AddField(QStringLiteral("coa_motto_rid"), TVelFieldType::ftInteger);
  // The row consists of the motto's key and nothing else, so the two actions must manage with that
  // one field.
  FGrid.Rows->AppendRecord({Conn().QueryValue(QStringLiteral("SELECT MIN(rid) FROM coa_motto"))});
  FGrid.Current = 0;
  QVariant rec;
  agree->Execute(rec);
  agree->Execute(rec);
  disagree->Execute(rec);
  // Each of the three clicks confirms by itself; the second 顶 by the same person is neither
  // refused nor merged with the first, which gives 2 顶 and 1 踩 below.
  EXPECT_EQ(Dialogs.Texts(), (QStringList{MU8("评论成功"), MU8("评论成功"), MU8("评论成功")}));
  EXPECT_EQ(Count(MU8("SELECT COUNT(*) FROM coa_motto_comment WHERE sPerson = ? AND sEvaluate = ?"), {MU8("演示用户"), MU8("顶")}), 2);
  EXPECT_EQ(Count(MU8("SELECT COUNT(*) FROM coa_motto_comment WHERE sEvaluate = ?"), {MU8("踩")}), 1);
}

TEST_P(CoaMessageFormsTest, TheThreadStacksPostsAndAppendsAReply) {
  const QVariant demo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  Session(demo);
  const qint64 topic = Conn().QueryValue(MU8("SELECT rid FROM coa_forum WHERE sCaption = ?"), {MU8("新版系统上线说明")}).toLongLong();
  // An empty content shows an empty area.
  Conn().ExecuteNative(QStringLiteral("UPDATE coa_forum SET oContent = NULL WHERE iParentId = ?"), {topic});
  auto action = Action<TSysForumReply>(demo, MU8("办公管理-论坛"));
  Tfrm_sys_forum_reply window;
  // The window's parameters come first and FormInit() last, since FormInit() builds the posts from
  // them: rid names the topic and 会话信息.操作表名 the table.
  window.GlobalParam.SetStr(action->GlobalParamstr());
  window.SessionParam.SetValue(QStringLiteral("rid"), topic);
  window.SessionParam.SetValue(MU8("会话信息.操作表名"), QStringLiteral("coa_forum"));
  window.FormInit();
  // The topic and its replies share one list, with the topic at index 0. The assertion stops the
  // test here, because the lines below reach into panels and editors by index.
  ASSERT_EQ(window.Repeater->PanelCount(), 3) << topic << Dialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(window.Repeater->Panel(0)->height(), 200);
  EXPECT_EQ(window.Repeater->Panel(0)->findChild<QLabel*>(QStringLiteral("lbl_person"))->text(), MU8("系统管理员"));
  EXPECT_TRUE(window.Repeater->Panel(0)->findChild<QLabel*>(QStringLiteral("lbl_header"))->text().startsWith(MU8(" 发表于：")));
  ASSERT_EQ(window.ContentEditors.size(), 3);
  EXPECT_TRUE(window.ContentEditors[0]->RichEdit()->toPlainText().contains(MU8("新版系统本周上线")));
  EXPECT_TRUE(window.ContentEditors[1]->RichEdit()->toPlainText().isEmpty());
  EXPECT_TRUE(window.ContentEditors[1]->ReadOnly());

  // 取消 sends nothing; an empty reply is refused; a reply comes last.
  const int posts = Count(QStringLiteral("SELECT COUNT(*) FROM coa_forum"));
  DriveDialog<Tfrm_sys_forum_reply_gaf>(Dialogs, [](Tfrm_sys_forum_reply_gaf& d) { d.btn_cancel->click(); });
  window.btn_reply->click();
  // One dialog serves both attempts: the first click finds no content and leaves it open, the
  // second sends the text set in between.
  DriveDialog<Tfrm_sys_forum_reply_gaf>(Dialogs, [](Tfrm_sys_forum_reply_gaf& d) {
    d.btn_ok->click();
    EXPECT_TRUE(d.isVisible());
    d.RichEditor->RichEdit()->setHtml(MU8("<p>我也来说两句</p>"));
    d.btn_ok->click();
  });
  window.btn_reply->click();
  EXPECT_EQ(Dialogs.Texts(), QStringList{MU8("请输入回复内容。")});
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM coa_forum")), posts + 1);
  // The new post is added to the open window without another FormInit(). It takes index 3, after
  // the three posts already there.
  ASSERT_EQ(window.Repeater->PanelCount(), 4);
  EXPECT_EQ(window.Repeater->Panel(3)->findChild<QLabel*>(QStringLiteral("lbl_person"))->text(), MU8("演示用户"));
  EXPECT_TRUE(window.ContentEditors.last()->RichEdit()->toPlainText().contains(MU8("我也来说两句")));
  EXPECT_EQ(window.Repeater->Recordset()->RecordCount(), 4);
}

TEST(ForumRepeater, AnEmptyThreadThenOneReplyShowsOnePost) {
  QWidget host;
  TVelRepeater repeater(&host);
  // Counts the calls of the render function and doubles as the index expected next. A panel
  // rendered twice or out of order would fail the comparison.
  int rendered = 0;
  repeater.SetOnRender([&](QObject*, QFrame* panel, int index, const QVariant& values) {
    EXPECT_EQ(index, rendered++);
    EXPECT_EQ(TVelParameters(values).GetValue(QStringLiteral("t_sPerson")).toString(), QStringLiteral("x"));
    panel->setFixedHeight(200);
  });
  TVelRecordsetPtr empty = TVelRecordset::Create();
  empty->AddField(QStringLiteral("t_sPerson"), TVelFieldType::ftWideString, 30);
  repeater.SetRecordset(empty);
  EXPECT_EQ(repeater.PanelCount(), 0);
  // The appended set has the same fields as the empty one, as the repeater joins both into one
  // list.
  TVelRecordsetPtr one = empty->CloneStructure();
  one->AppendRecord({QStringLiteral("x")});
  // The empty set has rendered nothing, so this post must get index 0 and be the only call of the
  // render function.
  repeater.Append(one);
  EXPECT_EQ(repeater.PanelCount(), 1);
  EXPECT_EQ(rendered, 1);
}

// TEST_P bodies run only through an instantiation; without this line the tests of the fixture
// would compile but not be run.
VEL_INSTANTIATE_DB_TEST(CoaMessageFormsTest);

}  // namespace
