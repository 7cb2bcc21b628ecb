// The walk through the demo tour (docs/tour.md), the paragraph about taking records out
// of the system: SMS tasks for the ticked contacts, a mail to the current
// contact, a stored document opened in its program.
#include "DemoWalk.h"
#include "controls/VelEdit.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/sys_sms_editor_frm.h"
#include "runtime/widgets/sys_maintain_frm.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// 基础资料 → 客户联系人 → tick three contacts (one without a mobile
// number) → 短信 → "明天[$1]送货，[姓名]" → 确定: two tasks in 系统管理 →
// 短信平台, 等待发送, tomorrow's date and each contact's name in the text;
// 邮件 opens a mailto address with the contact's values percent-encoded.
TEST_P(DemoWalk, ContactsGetSmsTasksAndAMail) {
  Conn().ExecuteNative(WU("UPDATE bas_contact SET sMobile = '' WHERE sName = '孙浩'"));
  Tfrm_sys_maintain* window = Open("demo", "demo01", "基础资料\\客户联系人");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  QStringList names;
  QList<int> picked;
  for (int r = 1; r <= grid->_RowCount() && picked.size() < 3; ++r) {
    grid->Set_Row(r);
    const QString name = grid->GetFieldValue(WU("bas_contact_sName")).toString();
    if (name == WU("周晓岚") || name == WU("孙浩") || name == WU("沈家豪")) picked << r - 1, names << name;
  }
  ASSERT_EQ(picked.size(), 3);
  grid->SelectRows(picked);
  bool shown = false;
  FDialogs.QueueModal([&](QObject* o) {
    auto* editor = qobject_cast<Tfrm_sys_sms_editor*>(o);
    EXPECT_NE(editor, nullptr);
    if (!editor) return int(mrCancel);
    shown = true;
    EXPECT_EQ(editor->windowTitle(), WU("手机短信"));
    editor->edt_sCaption->setText(WU("送货通知"));
    editor->mmo_sContent->setPlainText(WU("明天[$1]送货，[姓名]"));
    editor->btnOK->click();
    return int(mrOk);
  });
  EXPECT_TRUE(window->InvokeAction(WU("短信")));
  ASSERT_TRUE(shown);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  const QString tomorrow = QDate::currentDate().addDays(1).toString(WU("yyyy-MM-dd"));
  TVelRecordsetPtr tasks = Conn().QueryNative(WU("SELECT sContent, sStatus, sPerson, sCaption FROM sys_sms_task ORDER BY rid"));
  ASSERT_EQ(tasks->RecordCount(), 2);
  QStringList contents;
  for (tasks->First(); !tasks->Eof(); tasks->Next()) {
    contents << tasks->AsString(0);
    EXPECT_EQ(tasks->AsString(1), WU("等待发送"));
    EXPECT_EQ(tasks->AsString(2), WU("演示用户"));
    EXPECT_EQ(tasks->AsString(3), WU("送货通知"));
  }
  EXPECT_EQ(contents, (QStringList{WU("明天%1送货，周晓岚").arg(tomorrow), WU("明天%1送货，沈家豪").arg(tomorrow)}));

  // 邮件 on the current contact.
  for (int r = 1; r <= grid->_RowCount(); ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(WU("bas_contact_sName")).toString() == WU("周晓岚")) break;
  }
  const QString customer = grid->GetFieldValue(WU("bas_customer_sName")).toString();
  EXPECT_TRUE(window->InvokeAction(WU("邮件")));
  ASSERT_EQ(FDialogs.Urls().size(), 1) << FDialogs.Texts().join(u'|').toStdString();
  const QUrl mail(FDialogs.Urls().value(0));
  EXPECT_EQ(mail.scheme(), WU("mailto"));
  EXPECT_EQ(mail.path(), WU("contact01@example.com"));
  EXPECT_EQ(QUrl::fromPercentEncoding(mail.query(QUrl::FullyEncoded).section(u'=', 1).toUtf8()), customer);

  // The tasks are listed in 系统管理 → 短信平台.
  CloseMain(FMain);
  Tfrm_sys_maintain* outbox = Open("demo", "demo01", "系统管理\\短信平台");
  ASSERT_NE(outbox, nullptr);
  EXPECT_EQ(outbox->Grid()->_RowCount(), 2);
}

// 基础资料 → 文档资料 → 阅读: the document's file is written under its own
// name into the user's private folder and opened.
TEST_P(DemoWalk, DocumentsAreReadInTheirProgram) {
  Conn().ExecuteNative(WU("UPDATE bas_document SET oContent = NULL"));
  Tfrm_sys_maintain* window = Open("demo", "demo01", "基础资料\\文档资料");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  grid->Set_Row(1);
  const QString caption = grid->GetFieldValue(WU("bas_document_sCaption")).toString();
  const QString ext = grid->GetFieldValue(WU("bas_document_sFileExt")).toString();
  const qint64 rid = grid->GetFieldValue(WU("bas_document_rid")).toLongLong();
  Conn().Execute(WU("UPDATE bas_document SET oContent = ? WHERE rid = ?"), {QByteArray("%PDF-1.4 demo"), rid});
  EXPECT_TRUE(window->InvokeAction(WU("阅读")));
  ASSERT_EQ(FDialogs.LocalFiles().size(), 1) << FDialogs.Texts().join(u'|').toStdString();
  const QString path = FDialogs.LocalFiles().value(0);
  EXPECT_EQ(QFileInfo(path).fileName(), caption + ext);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("%PDF-1.4 demo"));
  EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOwner | QFileDevice::ExeUser), QFileDevice::Permissions());
}

}  // namespace
