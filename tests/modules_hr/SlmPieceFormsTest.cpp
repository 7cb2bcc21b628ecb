// The resignation-reversal dialog: 确定 needs a kind and a status, the
// first value of each chosen at first.
#include "VelTestDialogs.h"
#include "modules/hr/widgets/VelSlmPieceActions.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QString PU(const char* text) { return QString::fromUtf8(text); }

TEST(EmpEmployeeUndo, BothValuesAreNeeded) {
  const struct {
    const char* caption;
    QStringList kinds, statuses;
    const char* refusal;
  } cases[] = {
      {"no kinds", {}, {PU("在职")}, "员工分类不能为空。"},
      {"no statuses", {PU("正式")}, {}, "员工状态不能为空。"},
      {"both", {PU("正式"), PU("临时")}, {PU("在职")}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    TVelDialogRecorder dialogs;
    Tfrm_emp_employee_undo d;
    EXPECT_EQ(d.windowTitle(), PU("离职红冲"));
    d.SetValues(c.kinds, c.statuses);
    d.btnOK->click();
    if (c.refusal) {
      EXPECT_EQ(dialogs.Texts(), QStringList{PU(c.refusal)});
      EXPECT_NE(d.result(), int(mrOk));
    } else {
      EXPECT_TRUE(dialogs.Texts().isEmpty());
      EXPECT_EQ(d.result(), int(mrOk));
      EXPECT_EQ(d.prp_sKind->currentText(), PU("正式")) << "the first value chosen";
    }
  }
}

}  // namespace
