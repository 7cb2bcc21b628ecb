/*
 * Drives the small modal dialogs that ask for a list line, several lines, a folder, a work range,
 * a text or a number. DriveDialog queues an action, the public function opens the dialog and runs
 * it, and the caller's variable is checked after the return. The variable is passed by reference:
 * OK writes the answer into it, while a dialog that ends without OK must leave it as it was. The
 * recorder also keeps the messages with which a dialog refuses OK.
 */
#include "core/widgets/VelInputDialogs.h"
#include "controls/VelEdit.h"
#include "core/widgets/dlg_directory_sel_frm.h"
#include "core/widgets/dlg_float_input_box_frm.h"
#include "core/widgets/dlg_input_box_frm.h"
#include "core/widgets/dlg_integer_input_box_frm.h"
#include "core/widgets/dlg_multi_sel_frm.h"
#include "core/widgets/dlg_single_sel_frm.h"
#include "core/widgets/dlg_work_range_sel_frm.h"

#include "DialogDriver.h"

#include <QCheckBox>
#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace InputDialogsTest {

// Goes through the lines from top to bottom, so the result is in list order whatever order they
// were checked in.
QStringList CheckedLines(const QListWidget& list) {
  QStringList out;
  for (int i = 0; i < list.count(); ++i)
    if (list.item(i)->checkState() == Qt::Checked) out << list.item(i)->text();
  return out;
}

}  // namespace InputDialogsTest

using namespace InputDialogsTest;

TEST(SelectSingleItem, PreselectsTheValueOrTheFirstLine) {
  TVelDialogRecorder dialogs;
  const QStringList items{QStringLiteral("甲"), QStringLiteral("Beta"), QStringLiteral("丙")};
  QString seen;
  // The action runs inside the SelectSingleItem call below, so seen is only filled once that call
  // has returned.
  DriveDialog<Tfrm_dlg_single_sel>(dialogs, [&](Tfrm_dlg_single_sel& f) {
    EXPECT_EQ(f.windowTitle(), QStringLiteral("选择客户"));
    EXPECT_EQ(f.lbl_prompt->text(), QStringLiteral("客户："));
    seen = f.lst_item->currentItem()->text();
    EXPECT_TRUE(f.btn_ok->isEnabled());
    // Moves away from the preselected line, so the returned 丙 proves that the choice was read when
    // OK was pressed.
    f.lst_item->setCurrentRow(2);
    f.btn_ok->click();
  });
  QString value = QStringLiteral("BETA");
  ASSERT_TRUE(SelectSingleItem(QStringLiteral("选择客户"), QStringLiteral("客户："), items, value));
  EXPECT_EQ(seen, QStringLiteral("Beta")) << "the line equal to the value, capitals ignored";
  EXPECT_EQ(value, QStringLiteral("丙"));

  DriveDialog<Tfrm_dlg_single_sel>(dialogs, [&](Tfrm_dlg_single_sel& f) {
    seen = f.lst_item->currentItem()->text();
    f.BitBtn2->click();
  });
  value = QStringLiteral("丁");
  EXPECT_FALSE(SelectSingleItem(QStringLiteral("x"), QString(), items, value));
  EXPECT_EQ(seen, QStringLiteral("甲")) << "a value not in the list preselects the first line";
  EXPECT_EQ(value, QStringLiteral("丁")) << "cancel leaves the value alone";
}

TEST(SelectSingleItem, OkNeedsASelectedLine) {
  TVelDialogRecorder dialogs;
  DriveDialog<Tfrm_dlg_single_sel>(dialogs, [](Tfrm_dlg_single_sel& f) {
    EXPECT_FALSE(f.btn_ok->isEnabled()) << "an empty list disables OK";
    // A disabled button ignores click(), so the signal is sent directly to reach the handler's own
    // check for a selected line.
    emit f.btn_ok->clicked();  // reached even so (Enter, a stale state): refused
  });
  QString value = QStringLiteral("v");
  // The refused OK does not close the dialog with success, so the call returns false and value
  // keeps its text.
  EXPECT_FALSE(SelectSingleItem(QStringLiteral("x"), QString(), {}, value));
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("请选择一个项目。")});
  EXPECT_EQ(dialogs.Messages()[0].Title, QStringLiteral("信息"));
  EXPECT_EQ(value, QStringLiteral("v"));
}

TEST(SelectMultipleItems, SelectAllFollowsTheLinesAndOkNeedsOne) {
  TVelDialogRecorder dialogs;
  const QStringList items{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  // B finds the line b because capitals are ignored, and x matches no line and is dropped, so one
  // line starts checked.
  QStringList selected{QStringLiteral("B"), QStringLiteral("x")};

  DriveDialog<Tfrm_dlg_multi_sel>(dialogs, [&](Tfrm_dlg_multi_sel& f) {
    EXPECT_EQ(CheckedLines(*f.lst_items), QStringList{QStringLiteral("b")});
    EXPECT_FALSE(f.chk_SelectAll->isChecked());
    // Lines a and b are now checked and c is not, so 全选 must stay off until the next line is
    // checked as well.
    f.lst_items->item(0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(f.chk_SelectAll->isChecked());
    f.lst_items->item(2)->setCheckState(Qt::Checked);
    EXPECT_TRUE(f.chk_SelectAll->isChecked()) << "checking the last unchecked line checks 全选";
    EXPECT_EQ(CheckedLines(*f.lst_items).size(), 3) << "and does not touch the lines";
    // 全选 was switched on by the lines just before, so this click switches it off and clears the
    // three lines.
    f.chk_SelectAll->click();
    EXPECT_TRUE(CheckedLines(*f.lst_items).isEmpty()) << "全选 unchecks every line";
    // With no line checked, OK shows a message and the dialog does not close; the action then ends
    // without an answer and the call returns false.
    f.btn_ok->click();
    EXPECT_TRUE(f.isVisible()) << "nothing checked: the dialog stays open";
  });
  EXPECT_FALSE(SelectMultipleItems(QStringLiteral("选择"), QString(), items, selected));
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("请至少选择一个项目。")});
  EXPECT_EQ(selected, (QStringList{QStringLiteral("B"), QStringLiteral("x")})) << "left alone without OK";

  DriveDialog<Tfrm_dlg_multi_sel>(dialogs, [&](Tfrm_dlg_multi_sel& f) {
    // selected still holds B and x, so the dialog opens with only b checked and this click checks
    // all three; unchecking b then leaves a and c.
    f.chk_SelectAll->click();
    f.lst_items->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(f.chk_SelectAll->isChecked());
    f.btn_ok->click();
  });
  ASSERT_TRUE(SelectMultipleItems(QStringLiteral("选择"), QString(), items, selected));
  EXPECT_EQ(selected, (QStringList{QStringLiteral("a"), QStringLiteral("c")})) << "checked lines in list order";

  DriveDialog<Tfrm_dlg_multi_sel>(dialogs, [&](Tfrm_dlg_multi_sel& f) {
    EXPECT_TRUE(f.chk_SelectAll->isChecked()) << "an empty list counts as all checked";
    f.BitBtn2->click();
  });
  // selected held a and c from the previous call, and none of the lines exist in an empty list,
  // yet 全选 still shows as checked.
  EXPECT_FALSE(SelectMultipleItems(QStringLiteral("选择"), QString(), {}, selected));
}

TEST(SelectDirectoryDialog, OpensAtTheFolderAndReturnsTheChosenOne) {
  // Built without a starting folder, unlike the driven dialog below, where a valid folder enables
  // OK at once.
  EXPECT_FALSE(Tfrm_dlg_directory_sel().btn_ok->isEnabled()) << "OK waits for a folder";
  TVelDialogRecorder dialogs;
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("子目录")));
  const QString sub = QDir(dir.path()).filePath(QStringLiteral("子目录"));
  DriveDialog<Tfrm_dlg_directory_sel>(dialogs, [&](Tfrm_dlg_directory_sel& f) {
    EXPECT_EQ(f.windowTitle(), QStringLiteral("浏览文件夹"));
    // The dialog reports a cleaned path, so the expected value is cleaned in the same way before
    // comparing.
    EXPECT_EQ(f.SelectedPath(), QDir::cleanPath(dir.path()));
    EXPECT_TRUE(f.btn_ok->isEnabled());
    f.SetSelectedPath(sub);
    f.btn_ok->click();
  });
  QString folder = dir.path();
  ASSERT_TRUE(BrowseForFolder(QStringLiteral("请选择备份目录"), folder));
  EXPECT_EQ(folder, sub);

  DriveDialog<Tfrm_dlg_directory_sel>(dialogs, [&](Tfrm_dlg_directory_sel& f) {
    // The starting folder is assigned after this action is queued but before the dialog opens, so
    // the action already sees the missing path in use.
    EXPECT_NE(f.SelectedPath(), dir.filePath(QStringLiteral("missing"))) << "a missing folder is not selected";
    f.BitBtn2->click();
  });
  folder = dir.filePath(QStringLiteral("missing"));
  EXPECT_FALSE(SelectDirectoryDialog(QStringLiteral("目录"), QString(), folder));
  // The missing path must survive Cancel, even though the dialog could not select it.
  EXPECT_EQ(folder, dir.filePath(QStringLiteral("missing")));
}

TEST(SelectWorkRange, TitlesAfterTheWorkAndAnswersTheChoice) {
  TVelDialogRecorder dialogs;
  DriveDialog<Tfrm_dlg_work_range_sel>(dialogs, [](Tfrm_dlg_work_range_sel& f) {
    // The work name is put in front of fixed texts: 打印 gives 打印范围选择, 打印全部 and 打印选中项.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("打印范围选择"));
    EXPECT_EQ(f.GroupBox1->title(), QStringLiteral("打印范围选择"));
    EXPECT_EQ(f.rdo_all->text(), QStringLiteral("打印全部"));
    EXPECT_EQ(f.rdo_selected->text(), QStringLiteral("打印选中项"));
    f.btn_ok->click();
  });
  // Starts as false on purpose: the dialog still offers all records first, so the preset does not
  // follow the incoming value.
  bool all = false;
  ASSERT_TRUE(SelectWorkRange(QStringLiteral("打印"), all));
  EXPECT_TRUE(all) << "the preset choice is all records";

  DriveDialog<Tfrm_dlg_work_range_sel>(dialogs, [](Tfrm_dlg_work_range_sel& f) {
    f.rdo_selected->click();
    f.btn_ok->click();
  });
  ASSERT_TRUE(SelectWorkRange(QStringLiteral("导出"), all));
  EXPECT_FALSE(all);

  // Closes the form without a button; all is set to true beforehand, so a wrongly written answer
  // would show as false.
  DriveDialog<Tfrm_dlg_work_range_sel>(dialogs, [](Tfrm_dlg_work_range_sel& f) { f.reject(); });
  all = true;
  EXPECT_FALSE(SelectWorkRange(QStringLiteral("导出"), all));
  EXPECT_TRUE(all);
}

TEST(InputTextBox, EmptyIsRefusedUnlessAllowed) {
  TVelDialogRecorder dialogs;
  DriveDialog<Tfrm_dlg_input_box>(dialogs, [](Tfrm_dlg_input_box& f) {
    EXPECT_EQ(f.windowTitle(), QStringLiteral("改名"));
    EXPECT_EQ(f.FControl1->_EditLabel()->text(), QStringLiteral("新名称"));
    EXPECT_EQ(f.FControl1->text(), QStringLiteral("旧名"));
    EXPECT_EQ(f.FControl1->geometry().left(), 15);
    // The left margin of 15 is repeated on the right, which makes the edit 30 narrower than the
    // form.
    EXPECT_EQ(f.FControl1->geometry().width(), f.width() - 30);
    EXPECT_LT(f.FControl1->_EditLabel()->geometry().bottom(), f.FControl1->geometry().top()) << "the prompt sits above";
    // The first OK meets an empty text and is refused, the second meets 新名 and closes. Both happen
    // in one run, which shows that the dialog remains usable after a refusal.
    f.FControl1->clear();
    f.btn_ok->click();
    EXPECT_TRUE(f.isVisible()) << "an empty text is refused";
    f.FControl1->setText(QStringLiteral("新名"));
    f.btn_ok->click();
  });
  QString value = QStringLiteral("旧名");
  ASSERT_TRUE(InputTextBox(QStringLiteral("改名"), QStringLiteral("新名称"), value, 0, false));
  EXPECT_EQ(value, QStringLiteral("新名"));
  // Exactly one message is expected, from the first OK; the accepted second one must stay silent.
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Title, QStringLiteral("提示"));
  EXPECT_EQ(dialogs.Messages()[0].Text, QStringLiteral("新名称：不允许为空！"));

  DriveDialog<Tfrm_dlg_input_box>(dialogs, [](Tfrm_dlg_input_box& f) {
    f.FControl1->clear();
    f.btn_ok->click();
  });
  // value enters as 新名, so the empty result comes from the cleared edit.
  ASSERT_TRUE(InputTextBox(QStringLiteral("备注"), QStringLiteral("备注"), value, 0, true));
  EXPECT_EQ(value, QString()) << "allowed: closes with the empty text";

  DriveDialog<Tfrm_dlg_input_box>(dialogs, [](Tfrm_dlg_input_box& f) {
    f.FControl1->setText(QStringLiteral("changed"));
    f.BitBtn2->click();
  });
  value = QStringLiteral("kept");
  EXPECT_FALSE(InputTextBox(QStringLiteral("备注"), QStringLiteral("备注"), value, 0, true));
  EXPECT_EQ(value, QStringLiteral("kept"));
}

TEST(InputTextBox, MaxLengthLimitsTheText) {
  TVelDialogRecorder dialogs;
  // A length of 4 cuts the typed text to abcd, while 0 means no limit and lets all eight letters
  // through.
  for (int maxLength : {4, 0}) {
    DriveDialog<Tfrm_dlg_input_box>(dialogs, [](Tfrm_dlg_input_box& f) {
      f.FControl1->clear();
      // The text is sent as key presses, so the limit is met the way a user would meet it, at the
      // fifth letter.
      QTest::keyClicks(f.FControl1, QStringLiteral("abcdefgh"));
      f.btn_ok->click();
    });
    QString value;
    ASSERT_TRUE(InputTextBox(QStringLiteral("x"), QStringLiteral("x"), value, maxLength, false));
    EXPECT_EQ(value, maxLength ? QStringLiteral("abcd") : QStringLiteral("abcdefgh")) << maxLength;
  }
}

TEST(InputNumberBox, FloatAndIntegerValuesComeBackTyped) {
  TVelDialogRecorder dialogs;
  DriveDialog<Tfrm_dlg_float_input_box>(dialogs, [](Tfrm_dlg_float_input_box& f) {
    EXPECT_EQ(f.Value1().toDouble(), 2.5);
    EXPECT_EQ(f.Value2(), QVariant()) << "Value2 always reads Empty";
    f.FControl1->setFocus();
    // Selecting the old number first makes the typed one replace it; otherwise the new digits
    // would be added to 2.5.
    f.FControl1->selectAll();
    QTest::keyClicks(f.FControl1, QStringLiteral("3.75"));
    f.btn_ok->click();
  });
  double amount = 2.5;
  ASSERT_TRUE(InputFloatBox(QStringLiteral("单价"), QStringLiteral("新单价"), amount, false));
  EXPECT_DOUBLE_EQ(amount, 3.75);

  DriveDialog<Tfrm_dlg_integer_input_box>(dialogs, [](Tfrm_dlg_integer_input_box& f) {
    EXPECT_EQ(f.Value1().toInt(), 7);
    f.FControl1->setFocus();
    f.FControl1->selectAll();
    // Typed as text but returned as an int, so the conversion on the way out is covered as well.
    QTest::keyClicks(f.FControl1, QStringLiteral("42"));
    f.btn_ok->click();
  });
  int count = 7;
  ASSERT_TRUE(InputIntegerBox(QStringLiteral("数量"), QStringLiteral("份数"), count, false));
  EXPECT_EQ(count, 42);
  EXPECT_TRUE(dialogs.Messages().empty());
}

TEST(InputNumberBox, EmptyIsRefusedUnlessAllowedAndCancelKeepsTheValue) {
  TVelDialogRecorder dialogs;
  DriveDialog<Tfrm_dlg_integer_input_box>(dialogs, [](Tfrm_dlg_integer_input_box& f) {
    // An empty variant empties the number field, which is not the same as entering 0: it is
    // refused here.
    f.FControl1->Set_Value(QVariant());
    f.btn_ok->click();
    EXPECT_TRUE(f.isVisible());
    // Needed to end the dialog, because the refused OK left it open.
    f.BitBtn2->click();
  });
  int count = 7;
  EXPECT_FALSE(InputIntegerBox(QStringLiteral("数量"), QStringLiteral("份数"), count, false));
  EXPECT_EQ(count, 7);
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("份数：不允许为空！")});

  DriveDialog<Tfrm_dlg_float_input_box>(dialogs, [](Tfrm_dlg_float_input_box& f) {
    f.FControl1->Set_Value(QVariant());
    f.btn_ok->click();
  });
  double amount = 2.5;
  ASSERT_TRUE(InputFloatBox(QStringLiteral("单价"), QStringLiteral("单价"), amount, true));
  // A double cannot hold an empty value, so a caller that allows empty input cannot tell it from
  // an entered 0.
  EXPECT_EQ(amount, 0.0) << "an allowed empty number reads 0";
}

TEST(InputTextBox, EnterAnswersOkAndEscCancel) {
  TVelDialogRecorder dialogs;
  DriveDialog<Tfrm_dlg_input_box>(dialogs, [](Tfrm_dlg_input_box& f) {
    f.FControl1->setFocus();
    // Return goes to the edit, whose text abc is not empty, so OK accepts it.
    QTest::keyClick(f.FControl1, Qt::Key_Return);
  });
  QString value = QStringLiteral("abc");
  EXPECT_TRUE(InputTextBox(QStringLiteral("x"), QStringLiteral("x"), value, 0, false));

  DriveDialog<Tfrm_dlg_input_box>(dialogs, [](Tfrm_dlg_input_box& f) {
    f.FControl1->setFocus();
    // Escape is sent to the form itself and must act as Cancel, so the call returns false.
    QTest::keyClick(&f, Qt::Key_Escape);
  });
  EXPECT_FALSE(InputTextBox(QStringLiteral("x"), QStringLiteral("x"), value, 0, false));
}

TEST(InputDialogs, CentredOverTheMainWindowNotTheScreen) {
  TVelDialogRecorder dialogs;
  QMainWindow main;
  main.setGeometry(700, 500, 600, 400);  // well away from the screen's centre
  main.show();
  QApplication::setActiveWindow(&main);
  QCoreApplication::processEvents();
  // Read after the events are processed, so that it includes the window frame as it stands once
  // the window is shown.
  const QRect frame = main.frameGeometry();
  for (int i = 0; i < 2; ++i) {
    // Once with the main window active, once with no active window at all.
    if (i == 1) QApplication::setActiveWindow(nullptr);
    QPoint centre;
    DriveDialog<Tfrm_dlg_input_box>(dialogs, [&](Tfrm_dlg_input_box& f) {
      // Measured while the dialog is open and before Cancel, as the form is out of reach once the
      // call returns.
      centre = f.frameGeometry().center();
      f.BitBtn2->click();
    });
    QString value;
    EXPECT_FALSE(InputTextBox(QStringLiteral("改名"), QStringLiteral("新名称"), value, 0, true));
    EXPECT_TRUE(frame.contains(centre)) << i << ": " << centre.x() << "," << centre.y();
    // A small distance is allowed because centring in whole pixels rounds when widths or heights
    // differ by an odd number.
    EXPECT_LE((centre - frame.center()).manhattanLength(), 2) << i;
  }
}
