// The option dialog of the daily-attendance window: by days at first, by
// time when chosen, and no run after 取消.
#include "VelTestDialogs.h"
#include "modules/hr/widgets/VelAtmCaptureForms.h"

#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Answers the option dialog that ConfirmBeforeCapture opens, using a handler queued beforehand,
// then checks both the go-ahead and the chosen rule the window keeps.
QString CU(const char* text) { return QString::fromUtf8(text); }

TEST(AtmAttendanceGen, TheFullAttendanceRuleIsChosenBeforeTheRun) {
  const struct {
    const char* caption;
    bool byTime;
    bool ok;
    bool runs;
    const char* means;
  } cases[] = {
      {"确定 as shown", false, true, true, "按天"},
      {"按出勤时间计算是否全勤", true, true, true, "按时间"},
      {"取消", false, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    TVelDialogRecorder dialogs;
    TfrmAtmAttendanceGen window;
    dialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<TfrmAtmAttendanceGenConfig*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      EXPECT_EQ(d->windowTitle(), CU("设置"));
      EXPECT_TRUE(d->rdoByDay->isChecked());
      if (c.byTime) d->rdoByTime->setChecked(true);
      // Leaving here skips the OK button, so the window must report no run and an empty rule.
      if (!c.ok) return int(mrCancel);
      // Clicking the button, rather than returning a code, lets the dialog set its own result.
      d->btnOK->click();
      return d->result();
    });
    EXPECT_EQ(window.ConfirmBeforeCapture(), c.runs);
    EXPECT_EQ(window.FullAttendanceCalcMeans(), CU(c.means));
  }
}

}  // namespace
