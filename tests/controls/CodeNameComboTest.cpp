// The code-name combo: items shown as "code-name", found by code or value
// ignoring capitals, long codes cut, a repeated code updating its record.
#include "ControlsTestForm.h"
#include "controls/VelComboBox.h"
#include "controls/VelMemoryEdit.h"

namespace {

TEST(CodeNameComboTest, RecordsAndLookups) {
  TControlsTestForm form;
  TVelCustomBaseComboBox combo(&form);
  TVelBaseComboBoxStrings* items = combo.BaseItems();
  EXPECT_EQ(items->_GetValueIndex(QStringLiteral("c")), -1);
  items->_Add(QStringLiteral("00"), QStringLiteral("其他"), QStringLiteral("A"));
  items->_Add(QStringLiteral("01"), QStringLiteral("办公用品"), QStringLiteral("C"));
  EXPECT_EQ(combo.itemText(1), QStringLiteral("01-办公用品"));
  EXPECT_EQ(items->_GetCodeIndex(QStringLiteral("01")), 1);
  EXPECT_EQ(items->_GetValueIndex(QStringLiteral("c")), 1);
  EXPECT_EQ(items->_GetValueIndex(QStringLiteral("x")), -1);
  EXPECT_EQ(combo.currentIndex(), -1);
  // a 60-character code is kept as 50
  items->_Add(QString(60, u'9'), QStringLiteral("长"), QString(300, u'v'));
  EXPECT_EQ(items->Record(2).Code.size(), 50);
  EXPECT_EQ(items->Record(2).Value.size(), 255);
  EXPECT_EQ(items->_GetCodeIndex(QString(50, u'9')), 2);
  // a repeated code updates its record and its item
  items->_Add(QStringLiteral("01"), QStringLiteral("文具"), QStringLiteral("D"));
  EXPECT_EQ(items->_ValueCount(), 3);
  EXPECT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(1), QStringLiteral("01-文具"));
  EXPECT_EQ(items->_GetValueIndex(QStringLiteral("d")), 1);
  EXPECT_THROW(items->Record(7), EVelListError);
  items->_ClearValue();
  EXPECT_EQ(items->_ValueCount(), 0);
  EXPECT_EQ(combo.count(), 0);
}

}  // namespace

namespace {

// Forms create the combos by their class names, ignoring capitals.
TEST(CodeNameComboTest, CombosAreCreatedByName) {
  RegisterComboClasses();
  TVelClassRegistry& r = VelClassRegistry();
  EXPECT_TRUE(r.InheritsFrom(QStringLiteral("TVelCustomBaseComboBox"), QStringLiteral("TVelCustomComboBox")));
  EXPECT_TRUE(r.InheritsFrom(QStringLiteral("TVelMemoryEdit"), QStringLiteral("TVelComboBox")));
  TControlsTestForm form;
  QWidget* created = r.CreateObject<TVelCustomCombo>(QStringLiteral("tvelcustombasecombobox"), &form);
  auto* combo = qobject_cast<TVelCustomBaseComboBox*>(created);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->parentWidget(), &form);
  EXPECT_EQ(combo->ClassName(), QStringLiteral("TVelCustomBaseComboBox"));
  combo->BaseItems()->_Add(QStringLiteral("01"), QStringLiteral("办公用品"), QStringLiteral("a"));
  EXPECT_EQ(combo->itemText(0), QString::fromUtf8("01-办公用品"));
  EXPECT_NE(qobject_cast<TVelMemoryEdit*>(r.CreateObject<TVelCustomCombo>(QStringLiteral("TVelMemoryEdit"), &form)), nullptr);
  EXPECT_THROW(r.CreateObject<TVelCustomCombo>(QStringLiteral("TVelNoCombo"), &form), EVelClassNotFound);
}

}  // namespace
