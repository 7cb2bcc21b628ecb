// The system functions that change the suite through the business server,
// on a fresh demo suite of each engine served in-process: created by name
// and run as the function manager runs them.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "admin/widgets/sys_backup_frm.h"
#include "admin/widgets/sys_chgpw_frm.h"
#include "admin/widgets/sys_functions.h"
#include "base/VelClock.h"
#include "runtime/VelFunction.h"
#include "suites/VelStartup.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SystemFunctionsEngineTest : public TVelDemoSuiteTest {
protected:
  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    // A skip or fatal failure in the base SetUp only leaves that method, so it is checked here
    // before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    // Run creates functions by class name, which needs these registrations.
    RegisterSystemClasses();
  }

  // Hides the base LogOn, hence the qualified call, and supplies the run information it takes as a
  // third argument.
  QVariant LogOn(const QString& user, const QString& password) {
    TVelParameters run;
    VelFillRunInformation(run, RunFolder(), false);
    return TVelDemoSuiteTest::LogOn(user, password, run.Str());
  }
  // Runs the function of that class with the session's parameters, as the
  // function manager does.
  void Run(const char* className, const QVariant& global) {
    // The function lives only for this call; the session parameters must be set before Execute
    // reads them.
    std::unique_ptr<TVelFunction> function = VelClassRegistry().Create<TVelFunction>(QString::fromLatin1(className));
    function->SetGlobalParamstr(global);
    function->Execute();
  }

  TVelDialogRecorder FDialogs;
};

}  // namespace

TEST_P(SystemFunctionsEngineTest, OwnPasswordChangeIsCheckedByTheServer) {
  const QVariant global = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  ASSERT_TRUE(global.isValid());
  // Queued before Run because the dialog opens during Execute. The handler plays the user, and its
  // return value stands for the dialog's result.
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_chgpw*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    auto attempt = [&](const char* oldPw, const char* newPw, const char* confirm) {
      // Clearing first makes each attempt return only the messages of its own click, while the
      // same dialog stays in use for all three.
      FDialogs.Clear();
      w->edt_OldPassword->setText(QString::fromUtf8(oldPw));
      w->edt_NewPassword->setText(QString::fromUtf8(newPw));
      w->edt_ConfirmPassword->setText(QString::fromUtf8(confirm));
      w->btn_Ok->click();
      return FDialogs.Texts();
    };
    // The new passwords match here, so only the old one can be refused; the next attempt turns
    // this round.
    EXPECT_EQ(attempt("wrong1", "Secret9", "Secret9"), QStringList{QStringLiteral("原密码错误。")});
    EXPECT_EQ(attempt("demo01", "Secret9", "Secret8"), QStringList{QStringLiteral("两次新密码输入不一致,请重新输入新密码")});
    // The refused attempts must not have accepted the dialog.
    EXPECT_NE(w->result(), int(QDialog::Accepted));
    EXPECT_EQ(attempt("demo01", "Secret9", "Secret9"), QStringList{QStringLiteral("密码修改成功")});
    return w->result();
  });
  Run("Tsys_change_password", global);
  // Logging on again shows that the change reached the server: the old password fails and the new
  // one works.
  EXPECT_FALSE(LogOn(QStringLiteral("demo"), QStringLiteral("demo01")).isValid());
  EXPECT_TRUE(LogOn(QStringLiteral("demo"), QStringLiteral("Secret9")).isValid());
  TVelRecordsetPtr stored = Conn().QueryNative(QStringLiteral("SELECT sHash FROM sys_credential WHERE sUserCode = 'demo'"));
  stored->First();
  // The stored value must not contain the password in plain text.
  EXPECT_FALSE(stored->AsString(0).contains(QStringLiteral("Secret9")));
}

TEST_P(SystemFunctionsEngineTest, BackupThenRestoreThroughTheServer) {
  const QVariant global = LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  ASSERT_TRUE(global.isValid());
  QTemporaryDir folder;
  FDialogs.QueueModal([&](QObject* o) {
    auto* b = qobject_cast<Tfrm_sys_backup*>(o);
    EXPECT_NE(b, nullptr);
    if (b) {
      b->edt_path->setText(folder.path());
      b->btn_Run->click();
    }
    return int(mrCancel);
  });
  Run("Tsys_backup", global);
  // The expected name is built from the current day, with an extension that depends on the engine.
  const QString file = folder.path() + QStringLiteral("/Velmor-") + VelToday().toString(QStringLiteral("yyyy-MM-dd")) +
                       (IsPg() ? QStringLiteral(".VelSQL") : QStringLiteral(".VelAccess"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("数据备份完成，文件已保存为：") + file});
  // A missing file has size 0 too, so this also proves it exists; the restore below cannot go on
  // without it.
  ASSERT_TRUE(QFileInfo(file).size() > 0) << file.toStdString();

  // This row is written after the backup, so a real restore must make it disappear, which the last
  // check confirms.
  Conn().ExecuteNative(QStringLiteral("INSERT INTO sys_log (sUserName) VALUES ('后来的')"));
  // Drops the backup message so that the comparison below sees only the restore's own two texts,
  // the question first.
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* r = qobject_cast<Tfrm_sys_restore*>(o);
    EXPECT_NE(r, nullptr);
    if (r) {
      r->edt_path->setText(file);
      r->btn_Run->click();
    }
    return int(mrCancel);
  });
  Run("Tsys_restore", global);
  EXPECT_EQ(FDialogs.Texts(), (QStringList{QStringLiteral("系统还原后将不可恢复,请做好数据备份.是否继续??"), QStringLiteral("数据还原完成")}));
  EXPECT_TRUE(Conn().QueryNative(QStringLiteral("SELECT 1 FROM sys_log WHERE sUserName = '后来的'"))->IsEmpty());
}

// The TEST_P cases above run only through this instantiation.
VEL_INSTANTIATE_DB_TEST(SystemFunctionsEngineTest);
