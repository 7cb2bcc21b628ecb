// The resignation-reversal dialog: 确定 needs a kind and a status, the
// first value of each chosen at first. The coefficient dialog's cells take
// only the characters of a number.
#include "VelTestDialogs.h"
#include "modules/hr/widgets/VelSlmPieceActions.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString PfU(const char* text) { return QString::fromUtf8(text); }

TEST(EmpEmployeeUndo, BothValuesAreNeeded) {
  const struct {
    const char* caption;
    QStringList kinds, statuses;
    const char* refusal;
  } cases[] = {
      {"no kinds", {}, {PfU("在职")}, "员工分类不能为空。"},
      {"no statuses", {PfU("正式")}, {}, "员工状态不能为空。"},
      {"both", {PfU("正式"), PfU("临时")}, {PfU("在职")}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    TVelDialogRecorder dialogs;
    Tfrm_emp_employee_undo d;
    EXPECT_EQ(d.windowTitle(), PfU("离职红冲"));
    d.SetValues(c.kinds, c.statuses);
    d.btnOK->click();
    if (c.refusal) {
      EXPECT_EQ(dialogs.Texts(), QStringList{PfU(c.refusal)});
      EXPECT_NE(d.result(), int(mrOk));
    } else {
      EXPECT_TRUE(dialogs.Texts().isEmpty());
      EXPECT_EQ(d.result(), int(mrOk));
      EXPECT_EQ(d.prp_sKind->currentText(), PfU("正式")) << "the first value chosen";
    }
  }
}

TEST(SlmPieceSetCoefficient, CellsTakeOnlyTheCharactersOfANumber) {
  const struct {
    const char* cell;
    char16_t key;
    bool accepted;
  } cases[] = {
      {"", u'-', true},   {"1", u'-', false}, {"1", u'.', true},   {"1.5", u'.', false}, {"", u'7', true},
      {"1", u'\b', true}, {"1", u'a', false}, {"1", u' ', false}, {"1", u'+', false},   {"1", u',', false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VelCoefficientKeyAccepted(QString::fromUtf8(c.cell), QChar(c.key)), c.accepted) << c.cell << " + " << char(c.key);

  // Typed into the editor of a coefficient cell: "-1.5" from an emptied cell
  // keeps "-", one "." and the digits.
  Tfrm_slm_piece_set_coefficient d;
  d.SetKinds({PfU("正常"), PfU("周末")});
  d.show();
  QTableWidget* t = d.ValueListEditor1;
  t->setCurrentCell(1, 1);
  t->editItem(t->item(1, 1));
  auto* edit = t->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->clear();
  QTest::keyClicks(edit, QStringLiteral("-1x.5.-"));
  EXPECT_EQ(edit->text(), QStringLiteral("-1.5"));
  t->setCurrentCell(0, 1);  // leaving the cell stores it
  EXPECT_EQ(d.Coefficients().GetValue(PfU("周末")), QStringLiteral("-1.5"));
  EXPECT_EQ(d.Coefficients().GetValue(PfU("正常")), QStringLiteral("1"));
}

}  // namespace
