/*
 * Checks that the parameter window hides secrets, both in its list and in the text file it saves.
 * The first test passes names and values straight to the masking function. The second opens the
 * window on a global and a session set, answers the file dialog through a queued callback and
 * compares the whole saved text.
 */
#include "VelTestDialogs.h"
#include "core/VelParameters.h"
#include "core/utl_public.h"
#include "runtime/widgets/sys_param_view_frm.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace ParamViewTest {

TEST(ParamView, SecretsAreMasked) {
  // A telling name masks the whole value. In a connection string only the password part is
  // replaced, up to the next semicolon: "pwd = s;Data Source=x" becomes "pwd =******;Data
  // Source=x".
  struct TCase {
    const char* name;
    const char* value;
    const char* shown;
  } cases[] = {
      {"用户信息.会话令牌", "abc123", "******"},
      {"用户信息.密码", "x", "******"},
      {"系统.DbPwd", "x", "******"},
      {"数据信息.连接", "Provider=SQLOLEDB;Password=geheim;User ID=sa", "Provider=SQLOLEDB;Password=******;User ID=sa"},
      {"数据信息.连接2", "pwd = s;Data Source=x", "pwd =******;Data Source=x"},
      {"用户信息.用户名", "Admin", "Admin"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(VelParamViewValue(QString::fromUtf8(c.name), QString::fromUtf8(c.value)), QString::fromUtf8(c.shown)) << c.name;
}

TEST(ParamView, SavedFileHasBothSetsUnderTheirHeadings) {
  TVelDialogRecorder dialogs;
  TVelParameters globals;
  globals.SetValue(QStringLiteral("用户信息.用户名"), QStringLiteral("Admin"));
  globals.SetValue(QStringLiteral("用户信息.会话令牌"), QStringLiteral("t0k"));
  TVelParameters session;
  session.SetValue(QStringLiteral("wherestr"), QStringLiteral("a = 1"));
  Tfrm_sys_param_view view(globals, session);
  EXPECT_EQ(view.windowTitle(), QStringLiteral("参数查看"));
  ASSERT_EQ(view.lv_GlobalParam->topLevelItemCount(), 2);
  EXPECT_EQ(view.lv_GlobalParam->topLevelItem(1)->text(1), QStringLiteral("******"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("参数.txt"));
  // Queued before the click, because the file dialog is opened and answered inside btn_execClick.
  dialogs.QueueModal([&](QObject* o) {
    qobject_cast<QFileDialog*>(o)->selectFile(path);
    return int(mrOk);
  });
  view.btn_execClick();
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("保存完毕")});
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Values are written as they are, so one that contains an equals sign gives the line "wherestr =
  // a = 1".
  EXPECT_EQ(AnsiDecode(file.readAll()),
            QStringLiteral("==========以下为GlobalParam中的内容==========\n\n"
                           "用户信息.用户名 = Admin\n用户信息.会话令牌 = ******\n\n\n"
                           "==========以下为SessionParam中的内容==========\n\nwherestr = a = 1\n"));
}

}  // namespace ParamViewTest
