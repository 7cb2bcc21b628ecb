// The dialog of the salary hand-over window: 确定 needs a period and at
// least one ticked item; the run's session values carry the period under
// both date names and the ticked items one per line in list order.
#include "VelTestDialogs.h"
#include "modules/hr/widgets/VelSlmSalaryCalc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <gtest/gtest.h>

namespace {

QString ScU(const char* text) { return QString::fromUtf8(text); }

// Fills the list with every item ticked, as the starting point from which the cases untick.
void AddItems(Tfrm_slm_salary_calc_config& d, const QStringList& items) {
  for (const QString& text : items) {
    // Passing the list to the constructor appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(text, d.lst_items);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  // The box has to agree with the ticked items. Otherwise the later click on it would tick it
  // instead of clearing the list.
  d.chk_SelectAll->setChecked(true);
}

// Each refused case lacks exactly one thing, so its message can be matched to that one check.
TEST(SlmSalaryCalcConfig, ConfirmNeedsAPeriodAndATickedItem) {
  const struct {
    const char* caption;
    bool year, no;
    int untick;  // -1: none; -2: all through 全部选中
    const char* refusal;
  } cases[] = {
      {"no year", false, true, -1, "期间年度不能为空。"},
      {"no number", true, false, -1, "期间编号不能为空。"},
      {"全部选中 cleared", true, true, -2, "请选择本次需要生成的工资项。"},
      {"one item left out", true, true, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    TVelDialogRecorder dialogs;
    Tfrm_slm_salary_calc_config d;
    EXPECT_EQ(d.windowTitle(), ScU("工资计算"));
    // No period manager behind them: the combos filled quietly.
    const QSignalBlocker years(d.prp_sPeriodYear), nos(d.prp_sPeriodNo);
    // The first item added to an empty combo box becomes its current one; a combo left empty
    // stands for a missing value.
    if (c.year) d.prp_sPeriodYear->addItem(QStringLiteral("2026"));
    if (c.no) d.prp_sPeriodNo->addItem(QStringLiteral("11"));
    AddItems(d, {ScU("基本工资"), ScU("奖金"), ScU("实发工资")});
    // A real click is used so that the box toggles as it does for a user: it was ticked, so all
    // items lose their ticks.
    if (c.untick == -2) d.chk_SelectAll->click();
    if (c.untick >= 0) d.lst_items->item(c.untick)->setCheckState(Qt::Unchecked);
    d.Confirm();
    if (c.refusal) {
      EXPECT_EQ(dialogs.Texts(), QStringList{ScU(c.refusal)});
      // A refused confirmation must leave the dialog without an OK result.
      EXPECT_NE(d.result(), int(mrOk));
    } else {
      EXPECT_TRUE(dialogs.Texts().isEmpty());
      EXPECT_EQ(d.result(), int(mrOk));
      EXPECT_EQ(d.CheckedItems(), (QStringList{ScU("基本工资"), ScU("实发工资")}));
    }
  }
}

// Settings are taken from a filled dialog directly, without confirming it or showing either
// window.
TEST(SlmSalaryCalc, TheDialogsAnswersBecomeTheRunsSessionValues) {
  Tfrm_slm_salary_calc_config d;
  const QSignalBlocker years(d.prp_sPeriodYear), nos(d.prp_sPeriodNo);
  d.prp_sPeriodYear->addItem(QStringLiteral("2026"));
  d.prp_sPeriodNo->addItem(QStringLiteral("11"));
  d.dat_begin->setDate(QDate(2026, 11, 1));
  d.dat_end->setDate(QDate(2026, 11, 30));
  AddItems(d, {ScU("基本工资"), ScU("奖金"), ScU("实发工资")});
  d.lst_items->item(1)->setCheckState(Qt::Unchecked);
  Tfrm_slm_salary_calc window;
  // The dialog must be filled completely by now, as its period, dates and ticks are read in this
  // call.
  window.TakeSettings(d);
  TVelParameters& s = window.SessionParam();
  // Each item is followed by CRLF, the last one too, and the unticked 奖金 leaves no empty line
  // behind.
  EXPECT_EQ(s.GetValue(QStringLiteral("CalcSalaryItems")).toString(), ScU("基本工资\r\n实发工资\r\n"));
  for (const char* name : {"begdate", "dBegDate"}) EXPECT_EQ(s.GetValue(QString::fromLatin1(name)).toString(), QStringLiteral("2026-11-01"));
  for (const char* name : {"enddate", "dEndDate"}) EXPECT_EQ(s.GetValue(QString::fromLatin1(name)).toString(), QStringLiteral("2026-11-30"));
  EXPECT_EQ(s.GetValue(QStringLiteral("sPeriodYear")).toString(), QStringLiteral("2026"));
  EXPECT_EQ(s.GetValue(QStringLiteral("sPeriodNo")).toString(), QStringLiteral("11"));
}

}  // namespace
