/*
 * Drives the account window and its name editor against real files in a temporary folder, with a
 * recorder answering the dialogs that would otherwise wait for a user. Each test gets a fresh
 * fixture, whose setup creates a small database before a window is opened on that folder. Answers
 * are queued before the action that needs them; the results are then checked in the list, the
 * recorded messages and the files on disk.
 */
#include "platform/ado/VelConnection.h"
#include "suites/VelAccountSuiteManager.h"
#include "shell/widgets/Acc_Book_Edt_frm.h"
#include "shell/widgets/Acc_mtn_frm.h"
#include "VelTestDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class AccMtnFormTest : public ::testing::Test {
protected:
  // A failed ASSERT here is fatal, so the test body is skipped when there is no folder to work in.
  // The file name VM.mdb uses the same product code that Open() passes to the form.
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    TVelOpenOptions o;
    o.CreateFile = true;
    auto c = TVelConnection::Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + Run() + QStringLiteral("VM.mdb"), o);
    c->ExecuteNative(QStringLiteral("CREATE TABLE sys_param (sSystem TEXT, sName TEXT, sValue TEXT, sType TEXT)"));
  }
  // Ends in a slash because callers append file names directly.
  QString Run() const { return FDir.path() + QLatin1Char('/'); }
  // Parameters are passed before FormInit(). A second call builds a new window on the same folder,
  // so it shows what earlier windows left on disk.
  std::unique_ptr<Tfrm_Acc_mtn> Open() {
    auto f = std::make_unique<Tfrm_Acc_mtn>();
    TVelParameters p;
    p.SetValue(QStringLiteral("运行信息.运行目录"), Run());
    p.SetValue(QStringLiteral("运行信息.Icon目录"), Run() + QStringLiteral("Icon/"));
    p.SetValue(QStringLiteral("产品信息.产品代码"), QStringLiteral("VM"));
    f->SetGlobalParamstr(p.Str());
    f->FormInit();
    return f;
  }
  // Answers the next editor with a name typed and "确定" clicked.
  static std::function<int(QObject*)> TypeName(const QString& name) {
    // The name is captured by value because the callback runs after TypeName() has returned. The
    // result is read back from the editor, so a name it refuses is reported as mrCancel.
    return [name](QObject* o) {
      auto* editor = qobject_cast<Tfrm_Acc_Book_Edt*>(o);
      EXPECT_NE(editor, nullptr);
      EXPECT_EQ(editor->windowTitle(), QStringLiteral("新增本地帐套"));
      editor->edt_Name->setText(name);
      QTest::mouseClick(editor->btn_Ok, Qt::LeftButton);
      return editor->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
    };
  }
  void Select(Tfrm_Acc_mtn& f, int row) {
    f.lvAccounts->setCurrentItem(f.lvAccounts->topLevelItem(row));
  }
  QTemporaryDir FDir;
  TVelDialogRecorder FDialogs;
};

}  // namespace

TEST_F(AccMtnFormTest, AddAndDeleteThroughTheWindow) {
  auto f = Open();
  EXPECT_EQ(f->lvAccounts->topLevelItemCount(), 0);
  FDialogs.QueueModal(TypeName(QStringLiteral("甲")));
  f->btnInsert->trigger();
  ASSERT_EQ(f->lvAccounts->topLevelItemCount(), 1);
  EXPECT_TRUE(QFile::exists(Run() + QStringLiteral("Account/甲/config.ini")));

  // A duplicate shows the manager's message and adds no row.
  FDialogs.QueueModal(TypeName(QStringLiteral("甲")));
  f->btnInsert->trigger();
  EXPECT_EQ(f->lvAccounts->topLevelItemCount(), 1);
  // Fatal, because the next line indexes the list. A count of 1 also shows that the first,
  // successful add recorded no message.
  ASSERT_EQ(FDialogs.Messages().size(), 1u);
  EXPECT_TRUE(FDialogs.Messages()[0].Text.startsWith(QStringLiteral("在以下位置存在同名帐套“甲”")));

  // Cancel changes nothing.
  FDialogs.QueueModal([](QObject*) { return int(mrCancel); });
  f->btnInsert->trigger();
  EXPECT_EQ(f->lvAccounts->topLevelItemCount(), 1);

  // "删除" after confirmation removes the row and config.ini, the data stays.
  Select(*f, 0);
  EXPECT_TRUE(f->btnDelete->isEnabled());
  FDialogs.QueueAnswer(mrOk);
  f->btnDelete->trigger();
  EXPECT_EQ(f->lvAccounts->topLevelItemCount(), 0);
  // The duplicate message is still at index 0, so the confirmation is read from the back.
  EXPECT_EQ(FDialogs.Messages().back().Text, QStringLiteral("是否确认需要删除当前选中帐套？"));
  EXPECT_FALSE(QFile::exists(Run() + QStringLiteral("Account/甲/config.ini")));
  EXPECT_TRUE(QFile::exists(Run() + QStringLiteral("Account/甲/VM_甲.mdb")));
}

TEST_F(AccMtnFormTest, EmptyNameIsRefusedByTheEditor) {
  Tfrm_Acc_Book_Edt editor;
  QTest::mouseClick(editor.btn_Ok, Qt::LeftButton);
  // A new dialog's result is already Rejected, so the message check below is what proves the click
  // was handled.
  EXPECT_NE(editor.result(), QDialog::Accepted);
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("帐套名称不允许为空")});
}

TEST_F(AccMtnFormTest, ShareBoxesFollowTheirRowsAndServerSuitesAreLocked) {
  {
    auto f = Open();
    for (const char* n : {"A", "B", "C"}) {
      FDialogs.QueueModal(TypeName(QString::fromUtf8(n)));
      f->btnInsert->trigger();
    }
    auto s = std::make_unique<TVelAccountSuite>();
    s->Name = QStringLiteral("S");
    s->ServerName = QStringLiteral("h:9009");
    // Added through the manager, not the editor; the window opened below must pick it up as the
    // fourth row.
    f->Manager()->Add(std::move(s));
  }
  auto f = Open();
  ASSERT_EQ(f->lvAccounts->topLevelItemCount(), 4);
  // The server suite ("S(h_9009)" comes last by folder name): box disabled, "删除" disabled.
  EXPECT_FALSE(f->ShareBoxes()[3]->isEnabled());
  Select(*f, 3);
  EXPECT_FALSE(f->btnDelete->isEnabled());
  // btn_delete and btnDelete are separate controls: the server suite disables only the latter.
  EXPECT_TRUE(f->btn_delete->isEnabled());

  // Delete the second, then share the (new) second row: suite C changes.
  Select(*f, 1);
  FDialogs.QueueAnswer(mrOk);
  f->btnDelete->trigger();
  ASSERT_EQ(f->lvAccounts->topLevelItemCount(), 3);
  // Rows were A, B, C, S and are now A, C, S, so index 1 is C. A box still tied to its old row
  // number 2 would change S instead.
  QTest::mouseClick(f->ShareBoxes()[1], Qt::LeftButton);
  QSettings ini(Run() + QStringLiteral("Account/C/config.ini"), QSettings::IniFormat);
  EXPECT_EQ(ini.value(QStringLiteral("Info/Shared")).toInt(), 1);
  QSettings a(Run() + QStringLiteral("Account/A/config.ini"), QSettings::IniFormat);
  // toInt() also gives 0 for a missing key, so A passes whether Shared is 0 or was never written.
  EXPECT_EQ(a.value(QStringLiteral("Info/Shared")).toInt(), 0);
}
