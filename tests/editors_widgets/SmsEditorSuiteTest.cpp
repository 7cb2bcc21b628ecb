/*
 * Drives the SMS editor window on a demo database through its three buttons: saving the text as a
 * template, loading a picked template, and confirming. The fixture uploads two scripts as Admin
 * and inserts one template row, then each test opens the window as the demo user and checks its
 * fields, the recorded dialogs or the table rows. The template choice runs through a stub provider
 * whose static members carry the prepared answer in and the call's arguments out.
 */
#include "VelTestClock.h"
#include "VelTestFolders.h"
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "controls/VelEdit.h"
#include "definitions/VelScript.h"
#include "editors/VelLookupProvider.h"
#include "editors/widgets/sys_sms_editor_frm.h"
#include "platform/ado/VelConnection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace SmsEditorSuiteTest {

// Answers the template choice with a prepared record.
class TTemplateLookup : public IVelLookupProvider {
public:
  void SetGlobalParamstr(const QVariant&) override {}
  void SetSessionParamstr(const QVariant&) override {}
  // Reports success whatever Answer holds, so a test expresses an empty choice by a recordset
  // without rows, not by a false result.
  bool Lookup(const QString& Title, const QString& FunctionName, const QString& WhereStr, TVelRecordsetPtr& Rec) override {
    Asked << Title << FunctionName << WhereStr;
    Rec = Answer;
    return true;
  }
  // Static because the factory creates the provider out of the test's reach. The values outlive a
  // test, so SetUp clears them.
  static inline QStringList Asked;
  static inline TVelRecordsetPtr Answer;
};

class SmsEditorOnDemoTest : public TVelDemoSuiteTest {
protected:
  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it must be
    // checked again here before the database is used.
    if (IsSkipped() || HasFatalFailure()) return;
    TTemplateLookup::Asked.clear();
    TTemplateLookup::Answer.reset();
    VelSetLookupProviderFactory([] { return std::make_unique<TTemplateLookup>(); });
    // The shipped scripts of the two template functions, filed as the
    // suite generator files them.
    TVelDialogRecorder boxes;
    TVelScriptManager scripts;
    scripts.SetGlobalParamstr(LogOn(QStringLiteral("Admin"), QStringLiteral("admin1")));
    for (const char* name : {"功能设计-系统管理-短信模板.txt", "功能设计-系统管理-短信模板选择.txt"}) {
      QFile f(VelTestSourceDir() + QStringLiteral("/data/Script/") + QString::fromUtf8(name));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
      scripts.Upload(QString::fromUtf8(f.readAll()));
    }
    // A failed upload is noticed through the dialog it raises, which is why the recorder is
    // created before the uploads.
    ASSERT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(u'|').toStdString();
    // Date and person differ from what a save under test writes (2026-12-13, 演示用户), so this row
    // cannot pass for a saved one.
    Conn().ExecuteNative(QStringLiteral("INSERT INTO sys_sms_template (sSystem, dTrxDate, sPerson, sCaption, sContent) VALUES "
                                        "('销售管理', '2026-12-01', '系统管理员', '节日问候', '祝您节日快乐！')"));
  }
  void TearDown() override {
    VelSetLookupProviderFactory({});
    TVelDemoSuiteTest::TearDown();
  }
  // The window as a messaging function of 销售管理 opens it for the demo
  // user.
  std::unique_ptr<Tfrm_sys_sms_editor> Open() {
    TVelParameters global(LogOn(QStringLiteral("demo"), QStringLiteral("demo01")));
    global.SetValue(QStringLiteral("功能信息.所属系统"), QStringLiteral("销售管理"));
    auto form = std::make_unique<Tfrm_sys_sms_editor>();
    form->SetGlobalParamstr(global.Str());
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
    EXPECT_TRUE(form->FormInit());
    return form;
  }
  TVelRecordsetPtr Templates() {
    // Ordering by rid puts the seeded row first and the saved ones after it, which the row-by-row
    // checks rely on.
    return Conn().Query(QStringLiteral("SELECT sSystem, dTrxDate, sPerson, sCaption, sContent FROM sys_sms_template ORDER BY rid"));
  }
};

// Each save stores one template with the caller's system, today, the
// user's name, subject and content; answering No stores nothing.
TEST_P(SmsEditorOnDemoTest, SaveAsTemplateInsertsOneRowPerSave) {
  // Fixes today's date, which the saved row must show in dTrxDate.
  TVelFixedClock clock(2026, 12, 13, 9, 30);
  TVelDialogRecorder dialogs;
  auto form = Open();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("手机短信"));
  form->edt_sCaption->Set_Value(QStringLiteral("催款提醒"));
  // The quote and semicolons must come back from the table character for character.
  form->mmo_sContent->setPlainText(QStringLiteral("您的货款已到期，请尽快安排付款。'; DROP TABLE sys_user; --"));
  // The answer has to be queued before the click that asks the question.
  dialogs.QueueAnswer(mrNo);
  EXPECT_FALSE(form->btnSaveClick());
  EXPECT_EQ(Templates()->RecordCount(), 1);
  // Fatal on a wrong count, since the next lines index the first message.
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text, QStringLiteral("是否确定将该短信内容保存为模板？"));
  EXPECT_EQ(dialogs.Messages()[0].Buttons, mbYes | mbNo);

  // Drops the refused attempt from the record. No answer is queued for the two saves below, and
  // both are still expected to go through.
  dialogs.Clear();
  form->btnSave->click();
  form->edt_sCaption->Set_Value(QString());
  form->mmo_sContent->setPlainText(QStringLiteral("第二条"));
  form->btnSave->click();
  EXPECT_EQ(dialogs.Texts(), QStringList({QStringLiteral("是否确定将该短信内容保存为模板？"), QStringLiteral("保存成功。"),
                                          QStringLiteral("是否确定将该短信内容保存为模板？"), QStringLiteral("保存成功。")}));
  TVelRecordsetPtr rows = Templates();
  // One seeded row plus two saves; the refused one added nothing.
  ASSERT_EQ(rows->RecordCount(), 3);
  rows->First();
  rows->Next();
  EXPECT_EQ(rows->AsString(QStringLiteral("sSystem")), QStringLiteral("销售管理"));
  EXPECT_EQ(rows->AsString(QStringLiteral("dTrxDate")), QStringLiteral("2026-12-13"));
  EXPECT_EQ(rows->AsString(QStringLiteral("sPerson")), QStringLiteral("演示用户"));
  EXPECT_EQ(rows->AsString(QStringLiteral("sCaption")), QStringLiteral("催款提醒"));
  EXPECT_EQ(rows->AsString(QStringLiteral("sContent")), QStringLiteral("您的货款已到期，请尽快安排付款。'; DROP TABLE sys_user; --"));
  rows->Next();
  // An empty subject does not block saving.
  EXPECT_EQ(rows->AsString(QStringLiteral("sCaption")), QString());
  EXPECT_EQ(rows->AsString(QStringLiteral("sContent")), QStringLiteral("第二条"));
}

TEST_P(SmsEditorOnDemoTest, PickedTemplateFillsBothFields) {
  TVelDialogRecorder dialogs;
  auto form = Open();
  form->edt_sCaption->Set_Value(QStringLiteral("原主题"));
  form->mmo_sContent->setPlainText(QStringLiteral("原内容"));
  // An empty choice changes nothing.
  TTemplateLookup::Answer = Conn().Query(QStringLiteral("SELECT sCaption, sContent FROM sys_sms_template WHERE 1 = 0"));
  form->btnLoad->click();
  // Comparing the whole list also proves that one click made exactly one lookup, with an empty
  // condition.
  EXPECT_EQ(TTemplateLookup::Asked, QStringList({QStringLiteral("短信模板选择"), QStringLiteral("系统管理-短信模板选择"), QString()}));
  EXPECT_EQ(form->edt_sCaption->GetText(), QStringLiteral("原主题"));
  EXPECT_EQ(form->mmo_sContent->toPlainText(), QStringLiteral("原内容"));
  // Here the columns carry the table name as a prefix, and the window must fill its fields from
  // those names.
  TTemplateLookup::Answer = Conn().Query(
      QStringLiteral("SELECT sCaption AS sys_sms_template_sCaption, sContent AS sys_sms_template_sContent FROM sys_sms_template "
                     "WHERE sCaption = ?"),
      {QStringLiteral("节日问候")});
  form->btnLoad->click();
  EXPECT_EQ(form->edt_sCaption->GetText(), QStringLiteral("节日问候"));
  EXPECT_EQ(form->mmo_sContent->toPlainText(), QStringLiteral("祝您节日快乐！"));
  EXPECT_TRUE(dialogs.Texts().isEmpty());
  // A picture of the window, when asked for (VELMOR_SCREENSHOT_DIR).
  const QString shots = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    QDir().mkpath(shots);
    form->show();
    // Lets the shown window handle its pending events before it is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(shots + QStringLiteral("/sms-editor.png")));
  }
}

// 确定 refuses an empty text; with one it calls OnConfirm and closes with
// OK, and the caller reads the two fields.
TEST_P(SmsEditorOnDemoTest, ConfirmNeedsAText) {
  TVelDialogRecorder dialogs;
  auto form = Open();
  int confirmed = 0;
  form->SetOnConfirm([&] { ++confirmed; });
  form->btnOK->click();
  EXPECT_EQ(confirmed, 0);
  EXPECT_NE(form->result(), int(mrOk));
  EXPECT_EQ(dialogs.Texts().size(), 1);
  form->mmo_sContent->setPlainText(QStringLiteral("今天下午三点开会。"));
  form->btnOK->click();
  // Still 1 after two clicks, so the refused click did not reach the callback.
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(form->result(), int(mrOk));
  EXPECT_EQ(form->mmo_sContent->toPlainText(), QStringLiteral("今天下午三点开会。"));
}

// TEST_P bodies run only once the suite is instantiated with parameters.
VEL_INSTANTIATE_DB_TEST(SmsEditorOnDemoTest);

}  // namespace SmsEditorSuiteTest
