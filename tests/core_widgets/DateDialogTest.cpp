/*
 * Runs the date selection dialog through its public functions, in its range form and its single
 * date form. Each test first queues an action with Drive, then calls the function that opens the
 * dialog; the action runs against the open form, and the dates and result are checked once the
 * call returns. The recorder collects the messages shown on the way, so a refusal can be checked
 * by its text.
 */
#include "controls/VelEdit.h"
#include "core/VelParameters.h"
#include "core/widgets/VelInputDialogs.h"
#include "core/widgets/sys_sel_date_frm.h"

#include "DialogDriver.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace DateDialogTest {

// Fixes the dialog type so that the tests pass only the action. It has to be called before the
// function that opens the dialog, because the action waits in the recorder until then.
void Drive(TVelDialogRecorder& dialogs, std::function<void(Tfrm_sys_sel_date&)> act) {
  DriveDialog<Tfrm_sys_sel_date>(dialogs, std::move(act));
}

}  // namespace DateDialogTest

using namespace DateDialogTest;

TEST(DateDialog, RangeShowsBothDatesAndCopiesThemBack) {
  {
    // A form created directly, without a selection function, still carries its default captions;
    // the inner scope destroys it before the driven dialogs start.
    Tfrm_sys_sel_date plain;
    EXPECT_EQ(plain.GroupBox1->title(), QStringLiteral("请选择日期"));
    EXPECT_EQ(plain.dat_begindate->_EditLabel()->text(), QStringLiteral("日期从"));
    EXPECT_EQ(plain.dat_enddate->_EditLabel()->text(), QStringLiteral("至"));
  }
  TVelDialogRecorder dialogs;
  int rangeWidth = 0;
  Drive(dialogs, [&](Tfrm_sys_sel_date& f) {
    // Kept outside the lambda because the single date dialog further down is measured against this
    // width.
    rangeWidth = f.width();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("请选择发货"));
    EXPECT_EQ(f.GroupBox1->title(), QStringLiteral("请选择发货"));
    EXPECT_EQ(f.dat_begindate->_EditLabel()->text(), QStringLiteral("发货日期从"));
    EXPECT_EQ(f.dat_enddate->_EditLabel()->text(), QStringLiteral("至"));
    EXPECT_TRUE(f.dat_enddate->isVisible());
    EXPECT_EQ(f.BeginDate().toDate(), QDate(2013, 3, 1));
    // Only the end date is changed, so the begin date must come back as it was passed in while the
    // end moves from 31 March to 5 April.
    f.SetEndDate(QDate(2013, 4, 5));
    f.btn_Ok->click();
  });
  QVariant begin = QDate(2013, 3, 1), end = QDate(2013, 3, 31);
  // The captions are built from these two texts: 发货 becomes 请选择发货, and 发货日期 becomes 发货日期从 on the
  // first edit.
  ASSERT_TRUE(TrySelectDateRange(QStringLiteral("发货"), QStringLiteral("发货日期"), begin, end, false));
  EXPECT_EQ(begin.toDate(), QDate(2013, 3, 1));
  EXPECT_EQ(end.toDate(), QDate(2013, 4, 5));

  // One date: the prompt labels the only edit, in a form 130 pixels narrower.
  Drive(dialogs, [&](Tfrm_sys_sel_date& f) {
    EXPECT_EQ(f.width(), rangeWidth - Tfrm_sys_sel_date::SingleDateShrink);
    EXPECT_EQ(f.dat_begindate->_EditLabel()->text(), QStringLiteral("出生日期"));
    EXPECT_FALSE(f.dat_enddate->isVisible());
    EXPECT_FALSE(f.dat_enddate->isEnabled());
    EXPECT_LE(f.btn_Cancel->geometry().right(), f.width());
    f.SetBeginDate(QDate(1990, 1, 2));
    // The key goes to the edit, not the button, so this also shows that Enter in the date field
    // reaches OK.
    f.dat_begindate->setFocus();
    QTest::keyClick(f.dat_begindate, Qt::Key_Return);  // Enter presses OK
  });
  QVariant date;
  ASSERT_TRUE(TrySelectDate(QStringLiteral("生日"), QStringLiteral("出生日期"), date, true));
  EXPECT_EQ(date.toDate(), QDate(1990, 1, 2));
  EXPECT_TRUE(dialogs.Messages().empty());
}

TEST(DateDialog, EmptyDatesAreRefusedUnlessAllowedAndCancelKeepsValues) {
  TVelDialogRecorder dialogs;
  Drive(dialogs, [](Tfrm_sys_sel_date& f) {
    f.dat_begindate->clear();
    // With empty dates not allowed, this click shows a message and leaves the dialog open, so the
    // action has to end it with Cancel.
    f.btn_Ok->click();
    EXPECT_TRUE(f.isVisible());
    f.btn_Cancel->click();
  });
  QVariant begin = QDate(2013, 3, 1), end = QDate(2013, 3, 31);
  EXPECT_EQ(ShowDateRangeDialog(QVariant(), QStringLiteral("期间"), QStringLiteral("期间"), false, begin, end), mrCancel);
  // The message starts with the label of the refused edit: the prompt 期间 plus 从.
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("期间从：不允许为空！")});
  EXPECT_EQ(begin.toDate(), QDate(2013, 3, 1));
  EXPECT_EQ(end.toDate(), QDate(2013, 3, 31));

  Drive(dialogs, [](Tfrm_sys_sel_date& f) {
    f.dat_begindate->clear();
    f.btn_Ok->click();
  });
  // Starts with a real date, so an empty result proves that the cleared edit was copied back and
  // not merely left unset.
  QVariant date = QDate(2013, 3, 1);
  EXPECT_EQ(SelectSingleDate(QVariant(), QStringLiteral("截止日期"), true, date), mrOk);
  EXPECT_TRUE(VarIsEmptyOrNull(date)) << "an allowed empty date comes back empty";
}

TEST(DateDialog, ButtonPicturesComeFromTheIconFolder) {
  TVelDialogRecorder dialogs;
  QTemporaryDir dir;
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(Qt::green);
  // The file name is the caption of the OK button; no picture is saved for Cancel, which gives the
  // dialog one hit and one miss.
  ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("确定.bmp")), "BMP"));
  TVelParameters global;
  global.SetValue(QStringLiteral("运行信息.Icon目录"), dir.path() + QLatin1Char('/'));
  Drive(dialogs, [](Tfrm_sys_sel_date& f) {
    EXPECT_FALSE(f.btn_Ok->icon().isNull());
    EXPECT_TRUE(f.btn_Cancel->icon().isNull()) << "a missing picture is skipped";
    f.btn_Cancel->click();
  });
  QVariant date;
  // The icon folder reaches the dialog through the first argument; the other tests pass an empty
  // variant there.
  EXPECT_EQ(SelectSingleDate(global.Str(), QStringLiteral("日期"), true, date), mrCancel);
}
