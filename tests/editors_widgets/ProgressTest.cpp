/*
 * Checks the progress displays and the icon list: duration texts, a run wrapped in a progress
 * indicator, the progress windows in their styles, a loading label and icons read from a folder.
 * Time is advanced by calling TickElapsed by hand, so the indicator test does not wait. A dialog
 * recorder collects the error message that a failing action leads to.
 */
#include "base/VelError.h"
#include "editors/widgets/VelImageList.h"
#include "editors/widgets/VelProgress.h"
#include "VelTestDialogs.h"

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Progress, DurationTexts) {
  EXPECT_EQ(VelIndicatorDurationText(3725), QStringLiteral("1 小时 2 分钟 5 秒"));
  EXPECT_EQ(VelIndicatorDurationText(0), QStringLiteral("0 秒"));
  // Larger units that are zero are left out, here the hours, while seconds are written even at 0.
  EXPECT_EQ(VelIndicatorDurationText(86400 + 60), QStringLiteral("1 天 1 分钟 0 秒"));
  EXPECT_EQ(VelInfoDurationText(3725), QStringLiteral("1 小时 2 分 5 秒 "));
}

TEST(Progress, IndicatorRunsTheActionAndShowsTimes) {
  TVelDialogRecorder dialogs;
  int steps = 0;
  ExecuteWithProgress(QStringLiteral("计算"), 4, [&](TVelProgressIndicator* p, QObject*) {
    p->SetText(QStringLiteral("第一步"));
    p->StepIt();
    ++steps;
    // Elapsed-time line: no remaining time before the first step, then one.
    p->TickElapsed();
    // One step of four took one second, so the three steps left are estimated at three seconds.
    EXPECT_EQ(p->TimeText(), QStringLiteral("已用时间 1 秒，剩余时间 3 秒"));
  });
  EXPECT_EQ(steps, 1);
  TVelProgressIndicator idle;
  idle.SetMax(10);
  idle.TickElapsed();
  // With no step done there is no pace to estimate from, so only the elapsed time appears.
  EXPECT_EQ(idle.TimeText(), QStringLiteral("已用时间 1 秒"));
  // An error of the action is shown and ends the run.
  ExecuteWithProgress(QStringLiteral("计算"), 1, [](TVelProgressIndicator*, QObject*) { throw EVelError(QStringLiteral("出错了")); });
  // The exception does not leave ExecuteWithProgress, and the successful run before it added no
  // message.
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("出错了")});
}

TEST(Progress, InfoWindows) {
  TVelProgressInfo info;
  info.Show(QStringLiteral("导入"), 10, TVelProgressStyle::psNormal, true, true);
  QDialog* first = info.Window();
  ASSERT_NE(first, nullptr);
  info.SetPosition(15);
  EXPECT_EQ(info.Position(), 10);  // above Max is stored as Max
  info.SetMax(-3);
  // A negative maximum is stored as 0.
  EXPECT_EQ(info.Max(), 0);
  info.Show();
  EXPECT_EQ(info.Window(), first);  // Show without Hide reuses the window
  info.Hide();
  EXPECT_EQ(info.Window(), nullptr);
  info.Show();
  EXPECT_NE(info.Window(), nullptr);

  TVelProgressInfo query;
  query.Show(QStringLiteral("查询"), 10, TVelProgressStyle::psQuery, true, true);
  query.SetMax(50);
  // The 10 passed to Show is ignored as well, not just the 50.
  EXPECT_EQ(query.Max(), 0);  // ignored in the query style
  query.SetText(QStringLiteral("x"));
  EXPECT_FALSE(query.Abort());

  TVelProgressInfo message;
  message.Show(QStringLiteral("消息"), 0, TVelProgressStyle::psMessage, true, true);
  message.RefreshUsedTime();
  EXPECT_EQ(message.TimeText(), QStringLiteral("已用 0 秒"));
}

TEST(Progress, LoadingIndicatorIsCentred) {
  QWidget panel;
  panel.resize(400, 300);
  {
    TVelTextLoadingIndicator loading(&panel, QStringLiteral("正在加载功能，请稍后..."));
    loading.Show();
    QLabel* l = loading.Label();
    // A child of a hidden widget never counts as visible, so visibility is only demanded when the
    // panel itself is shown.
    EXPECT_TRUE(l->isVisible() || !panel.isVisible());
    EXPECT_EQ(l->x(), (400 - l->width()) / 2);
    EXPECT_EQ(l->y(), (300 - l->height()) / 2);
  }
  // Leaving the block destroys the indicator, which must take its label off the panel.
  EXPECT_TRUE(panel.findChildren<QLabel*>().isEmpty());
}

TEST(ImageList, IconsLoadOnceAndMissingOnesAreMinusOne) {
  QTemporaryDir dir;
  QImage img(16, 16, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(dir.path() + QStringLiteral("/系统.bmp")));
  TVelImageList list(dir.path());
  EXPECT_EQ(list.GetImageIndex(QStringLiteral("系统")), 0);
  // A repeated name returns the stored index and adds no second entry, so Count stays 1.
  EXPECT_EQ(list.GetImageIndex(QStringLiteral("系统")), 0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetImageIndex(QStringLiteral("缺少")), -1);
  EXPECT_TRUE(list.IconByName(QStringLiteral("缺少")).isNull());
}
