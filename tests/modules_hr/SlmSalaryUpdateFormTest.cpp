// The "工资修改" dialog: what an amount cell takes as it is typed, and
// 确定 handing only the hand-adjusted amounts on (a refusal keeps the
// dialog open).
#include "modules/hr/widgets/VelSlmSalaryList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace SlmSalaryUpdateFormTests {

// Checks the dialog in two parts. AcceptsKey is tried directly as a table of text and key pairs,
// then through the line edit that the table opens for an amount cell. After that btnOK drives
// OnConfirm, which receives the amounts as session parameters and decides by its return value
// whether the dialog closes. Rows go straight into sgItem as code, name, source mark and amount in
// columns 0 to 3.
QString CU(const char* text) { return QString::fromUtf8(text); }

TEST(SlmSalaryUpdate, AnAmountCellTakesDigitsOnePointAndALeadingMinus) {
  const struct {
    const char* text;
    char key;
    bool accepted;
  } cases[] = {{"", '-', true},  {"1", '-', false}, {"12", '.', true}, {"12.", '.', false}, {"", '5', true},
               {"1", 'a', false}, {"", ' ', false},  {"-", '0', true},  {"1.5", '7', true}};
  for (const auto& c : cases)
    EXPECT_EQ(TfrmSlmSalaryUpdate::AcceptsKey(QString::fromLatin1(c.text), QLatin1Char(c.key)), c.accepted) << c.text << " + " << c.key;

  // Typed into the cell's editor: the refused keys never arrive.
  TfrmSlmSalaryUpdate form;
  form.sgItem->setRowCount(1);
  for (int col = 0; col < 4; ++col) form.sgItem->setItem(0, col, new QTableWidgetItem(QStringList{QStringLiteral("03"), CU("奖金"), CU("手工调整"), QString()}[col]));
  form.sgItem->editItem(form.sgItem->item(0, 3));
  // editItem creates the editor as a child of the viewport, so the search has to come after that
  // call.
  auto* editor = form.sgItem->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  for (const QString& key : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("."), QStringLiteral("5"), QStringLiteral("."),
                             QStringLiteral("-"), QStringLiteral("x")}) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
    QApplication::sendEvent(editor, &press);
  }
  EXPECT_EQ(editor->text(), QStringLiteral("12.5"));
  // Emptying the text makes a minus leading again; with 12.5 in the cell it was refused.
  editor->clear();
  QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
  QApplication::sendEvent(editor, &minus);
  EXPECT_EQ(editor->text(), QStringLiteral("-"));
}

TEST(SlmSalaryUpdate, ConfirmHandsOnTheHandAdjustedAmounts) {
  TfrmSlmSalaryUpdate form;
  const QStringList rows[] = {{QStringLiteral("01"), CU("基本工资"), CU("自动计算"), QStringLiteral("5000.00")},
                              {QStringLiteral("03"), CU("奖金"), CU("手工调整"), QStringLiteral("500.00")},
                              {QStringLiteral("04"), CU("其他扣款"), CU("手工调整"), QStringLiteral("12.50")}};
  form.sgItem->setRowCount(3);
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 4; ++col) form.sgItem->setItem(r, col, new QTableWidgetItem(rows[r][col]));
  QStringList seen;
  bool store = false;
  form.OnConfirm = [&](const TVelParameters& session) {
    // Amounts are looked up by item name. 基本工资 is marked 自动计算, so its name must be absent and the
    // third entry stays empty.
    seen = {session.GetValue(CU("奖金")).toString(), session.GetValue(CU("其他扣款")).toString(),
            session.Exists(CU("基本工资")) ? QStringLiteral("sent") : QString()};
    // Captured by reference, so one callback refuses the first click and accepts the second.
    return store;
  };
  form.btnOK->click();
  EXPECT_EQ(seen, (QStringList{QStringLiteral("500.00"), QStringLiteral("12.50"), QString()}));
  EXPECT_NE(form.result(), int(mrOk)) << "a refused store keeps the dialog";
  store = true;
  form.btnOK->click();
  EXPECT_EQ(form.result(), int(mrOk));
}

}  // namespace SlmSalaryUpdateFormTests
