// 产品打包 offscreen: the dialog opens as the window shows, a cancelled
// dialog builds nothing, the dialog's folder checks, a refused project
// leaves the five start lines and a box, failures are red, a saved log has
// "time\ttext" lines.
#include "VelTestDialogs.h"
#include "devtools/widgets/ccp_create_install_frm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Runs the packaging window and its settings dialog offscreen, with a recorder answering the modal
// dialogs and keeping the message texts. The fixture initialises the window before each test; the
// tests then show it, call its handlers or start a build directly, and read the outcome from the
// log tree, the button states and the recorded texts. A temporary folder stands for both the
// project and the target.
QString IW(const char* utf8) { return QString::fromUtf8(utf8); }

class InstallWindowTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Window.FormInit()); }
  QStringList LogTexts() const {
    QStringList out;
    for (int i = 0; i < Window.lvLog->topLevelItemCount(); ++i) out << Window.lvLog->topLevelItem(i)->text(1);
    return out;
  }
  // Declared before the window, so the recorder is in place when the window is built and outlives
  // it.
  TVelDialogRecorder Dialogs;
  Tfrm_ccp_create_install Window;
  QTemporaryDir Dir;
};

TEST_F(InstallWindowTest, ShowingOpensTheDialogAndCancelBuildsNothing) {
  EXPECT_EQ(Window.StepLabels.size(), 12);
  EXPECT_FALSE(Window.btnCancel->isEnabled());
  bool sawDialog = false;
  Dialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_ccp_create_install_config*>(o);
    sawDialog = d != nullptr;
    if (d) {
      EXPECT_TRUE(d->edtDestPath->isReadOnly());
      EXPECT_FALSE(d->chkCreateDemo->isChecked());
      EXPECT_FALSE(d->chkLoadDesignFile->isChecked());
    }
    return int(mrCancel);
  });
  Window.show();
  // The dialog may open only once events are processed, so the loop below pumps them until the
  // recorder has counted a modal dialog. The 5000 ms limit turns a dialog that fails to open into
  // a failed check instead of a hang.
  QElapsedTimer t;
  t.start();
  while (Dialogs.ModalCount() == 0 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(sawDialog);
  EXPECT_EQ(Window.lvLog->topLevelItemCount(), 0);
  EXPECT_TRUE(Window.btnBuild->isEnabled());
}

TEST_F(InstallWindowTest, TheDialogChecksBothFolders) {
  Tfrm_ccp_create_install_config d;
  // Each of the first two clicks has exactly one bad folder and must add one message. The third
  // has two good ones, so it closes with mrOk and the count stays at 2.
  d.edtSrcPath->setText(Dir.path() + IW("/none"));
  d.edtDestPath->setText(Dir.path());
  d.btnCreateInstallClick();
  d.edtSrcPath->setText(Dir.path());
  d.edtDestPath->setText(Dir.path() + IW("/none"));
  d.btnCreateInstallClick();
  EXPECT_EQ(Dialogs.Texts(), (QStringList{IW("指定的项目目录不存在。"), IW("指定的安装包目录不存在。")}));
  d.edtDestPath->setText(Dir.path());
  d.btnCreateInstallClick();
  EXPECT_EQ(d.result(), int(mrOk));
  EXPECT_EQ(Dialogs.Texts().size(), 2);
}

TEST_F(InstallWindowTest, ARefusedProjectLeavesTheStartLinesAndSavedLogsHaveTimeAndText) {
  // With Config.txt present, the refusal comes from the missing Release folder.
  QFile config(Dir.path() + IW("/Config.txt"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write("<config/>");
  config.close();
  Window.Build(Dir.path(), Dir.path(), false, true);
  EXPECT_EQ(Dialogs.Texts(), QStringList{IW("缺少Release目录。")});
  ASSERT_EQ(Window.lvLog->topLevelItemCount(), 5);
  EXPECT_EQ(LogTexts().front(), IW("开始打包"));
  EXPECT_EQ(LogTexts().back(), IW("创建演示帐套：否"));
  EXPECT_TRUE(Window.btnBuild->isEnabled());
  EXPECT_TRUE(Window.btnExit->isEnabled());
  EXPECT_FALSE(Window.btnCancel->isEnabled());
  EXPECT_FALSE(Window.IndicatorLabel->isVisible());

  Window.AddLog(IW("出错了"), llError);
  // Index 5 is the sixth line, right after the five start lines.
  QTreeWidgetItem* red = Window.lvLog->topLevelItem(5);
  EXPECT_EQ(red->data(1, Qt::UserRole).toString(), IW("异常"));
  EXPECT_EQ(red->foreground(1).color(), QColor(Qt::red));
  EXPECT_NE(Window.lvLog->topLevelItem(0)->foreground(1).color(), QColor(Qt::red));

  const QString file = Dir.path() + IW("/log.txt");
  ASSERT_TRUE(Window.SaveLog(file));
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(saved.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Five start lines and the added error; the empty part after a final line break is skipped.
  ASSERT_EQ(lines.size(), 6);
  const QRegularExpression line(IW("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\t.+$"));
  for (const QString& l : lines) EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
  EXPECT_TRUE(lines.back().endsWith(IW("\t出错了")));
}

}  // namespace
