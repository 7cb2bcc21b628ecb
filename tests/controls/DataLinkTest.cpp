// Edits bound to a field of a data source's current row: they show the row,
// follow moves and changes, write on leaving and by value, take a string
// field's size as their length limit, and go back to keeping their own value
// when the binding is taken away.
#include "ControlsTestForm.h"
#include "VelTestDialogs.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "controls/VelEdit.h"
#include "controls/VelGlossaryEdit.h"
#include "platform/ado/VelDataSource.h"

#include <memory>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Three customers: name (20 characters), quantity, tags.
TVelRecordsetPtr Customers() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sName"), TVelFieldType::ftWideString, 20);
  rs->AddField(QStringLiteral("nQty"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("sTags"), TVelFieldType::ftWideString, 200);
  rs->AppendRecord({U("甲公司"), 1, U("新品,热销")});
  rs->AppendRecord({U("乙公司"), 2, QVariant()});
  rs->AppendRecord({U("丙公司"), 3, U("促销")});
  rs->First();
  return rs;
}

class DataLinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    Rows = Customers();
    Source.SetDataSet(Rows);
  }
  QVariant Stored(int row, const char* field) const { return Rows->ValueAt(row, Rows->FieldIndex(QString::fromLatin1(field))); }

  TVelDialogRecorder Dialogs;
  TVelRecordsetPtr Rows;
  TVelDataSource Source;
  TControlsTestForm Form;
};

TEST_F(DataLinkTest, ShowsTheCurrentRowAndFollowsMovesAndChanges) {
  TVelEdit e(&Form);
  e.Set_DataSource(&Source);
  EXPECT_FALSE(e.DataIndependent());
  EXPECT_FALSE(e.DataLink()->Active());  // a source, no field yet
  EXPECT_TRUE(e.isReadOnly());
  e.Set_DataField(QStringLiteral("sName"));
  EXPECT_TRUE(e.DataLink()->Active());
  EXPECT_FALSE(e.isReadOnly());
  EXPECT_EQ(e.text(), U("甲公司"));
  EXPECT_EQ(e.MaxLength(), 20);  // the string field's size
  Source.SetCurrentRow(2);
  EXPECT_EQ(e.text(), U("丙公司"));
  // A value changed through the source, and another field's change.
  Source.SetFieldValue(QStringLiteral("sName"), U("丙商行"));
  EXPECT_EQ(e.text(), U("丙商行"));
  e.SetText(U("x"));
  Source.SetFieldValue(QStringLiteral("nQty"), 30);
  EXPECT_EQ(e.text(), U("x"));
  // A number field shows its value and gives no length limit.
  TVelIntegerEdit qty(&Form);
  qty.Set_DataSource(&Source);
  qty.Set_DataField(QStringLiteral("nQty"));
  EXPECT_EQ(qty.text(), U("30"));
  EXPECT_EQ(qty.MaxLength(), 0);
  // A field the dataset lacks: nothing to show, nothing to edit.
  TVelEdit missing(&Form);
  missing.Set_DataSource(&Source);
  missing.Set_DataField(QStringLiteral("sNone"));
  EXPECT_FALSE(missing.DataLink()->Active());
  EXPECT_TRUE(missing.text().isEmpty());
  EXPECT_FALSE(missing.DataLink()->Edit());
  // Another dataset on the same source: the edit shows its row.
  TVelRecordsetPtr other = Customers();
  other->Last();
  Source.SetDataSet(other);
  EXPECT_EQ(e.text(), U("丙公司"));
  Source.SetDataSet(TVelRecordsetPtr());
  EXPECT_TRUE(e.text().isEmpty());
  EXPECT_FALSE(e.DataLink()->Active());
}

TEST_F(DataLinkTest, TypingPutsTheRowIntoEditAndLeavingWritesTheField) {
  TVelEdit name(&Form), other(&Form);
  other.move(0, 40);
  name.Set_DataSource(&Source);
  name.Set_DataField(QStringLiteral("sName"));
  ASSERT_TRUE(Form.ShowActive());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&name));
  EXPECT_FALSE(name.DataLink()->Editing());
  name.selectAll();
  QTest::keyClicks(&name, "Acme");
  EXPECT_EQ(Source.State(), TVelDataSetState::dsEdit);
  EXPECT_TRUE(name.DataLink()->Editing());
  EXPECT_EQ(Source.FieldValue(QStringLiteral("sName")).toString(), U("甲公司"));  // not yet
  other.setFocus(Qt::TabFocusReason);
  EXPECT_EQ(Source.FieldValue(QStringLiteral("sName")).toString(), U("Acme"));
  EXPECT_EQ(name.text(), U("Acme"));
  // Moving on posts the row; the edit shows the next one.
  Source.SetCurrentRow(1);
  EXPECT_EQ(Source.State(), TVelDataSetState::dsBrowse);
  EXPECT_FALSE(name.DataLink()->Editing());
  EXPECT_EQ(Stored(0, "sName").toString(), U("Acme"));
  EXPECT_EQ(name.text(), U("乙公司"));
  // Esc after typing goes back to the field's value.
  ASSERT_TRUE(TControlsTestForm::FocusOn(&name));
  QTest::keyClicks(&name, "zz");
  QTest::keyClick(&name, Qt::Key_Escape);
  EXPECT_EQ(name.text(), U("乙公司"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_F(DataLinkTest, ValuesAreWrittenByTheirKindAndBadTextChangesNothing) {
  TVelEdit qty(&Form);
  qty.Set_DataSource(&Source);
  qty.Set_DataField(QStringLiteral("nQty"));
  qty.Set_Value(7);
  EXPECT_EQ(Source.FieldValue(QStringLiteral("nQty")), QVariant(7));
  qty.Set_Prompt(QStringLiteral("12"));
  EXPECT_EQ(Source.FieldValue(QStringLiteral("nQty")), QVariant(12));
  // Text a number field refuses: the error goes to the caller, the field
  // keeps its value and the edit shows it again.
  EXPECT_THROW(qty.Set_Prompt(QStringLiteral("abc")), EVelError);
  EXPECT_EQ(Source.FieldValue(QStringLiteral("nQty")), QVariant(12));
  EXPECT_EQ(qty.text(), U("12"));
  // An emptied number has no value.
  qty.Set_Prompt(QString());
  EXPECT_TRUE(VarIsNull(Source.FieldValue(QStringLiteral("nQty"))));
  Source.Post();
  EXPECT_TRUE(VarIsNull(Stored(0, "nQty")));

  // The multiple-choice edit writes its phrases to a text field.
  TVelGlossaryEdit tags(&Form);
  tags.Set_DataSource(&Source);
  tags.Set_DataField(QStringLiteral("sTags"));
  EXPECT_EQ(tags.text(), U("新品,热销"));
  tags.Set_Value(U("促销,进口"));
  Source.SetCurrentRow(1);
  EXPECT_TRUE(tags.text().isEmpty());
  EXPECT_EQ(Stored(0, "sTags").toString(), U("促销,进口"));
}

TEST_F(DataLinkTest, EditOnAnEmptyDatasetAndAPostedRow) {
  TVelEdit e(&Form);
  e.Set_DataSource(&Source);
  e.Set_DataField(QStringLiteral("sName"));
  EXPECT_TRUE(e.DataLink()->Edit());
  EXPECT_EQ(Source.State(), TVelDataSetState::dsEdit);
  Source.Cancel();
  EXPECT_FALSE(e.DataLink()->Editing());
  Rows->EmptyDataSet();
  Source.NotifyDataChanged();
  EXPECT_TRUE(e.text().isEmpty());
  EXPECT_FALSE(e.DataLink()->Edit());  // no row to edit
  EXPECT_EQ(Source.State(), TVelDataSetState::dsBrowse);
  // A row being appended takes the edit's value.
  Rows->Append();
  Source.NotifyDataChanged();
  e.Set_Value(U("新客户"));
  Source.Post();
  ASSERT_EQ(Rows->RecordCount(), 1);
  EXPECT_EQ(Stored(0, "sName").toString(), U("新客户"));
}

TEST_F(DataLinkTest, UnbindingMakesTheEditKeepItsOwnValueAgain) {
  TVelEdit e(&Form);
  e.Set_Value(U("自己的"));
  EXPECT_EQ(e.DataLink()->DataIndependentValue.toString(), U("自己的"));
  e.Set_DataSource(&Source);
  // Bound now: the kept value is gone and the edit shows no field yet.
  EXPECT_FALSE(e.DataLink()->DataIndependentValue.isValid());
  EXPECT_TRUE(e.text().isEmpty());
  e.Set_DataField(QStringLiteral("sName"));
  EXPECT_EQ(e.text(), U("甲公司"));
  e.Set_DataSource(nullptr);
  EXPECT_FALSE(e.DataIndependent());  // a field name alone still binds
  EXPECT_TRUE(e.text().isEmpty());
  EXPECT_EQ(e.MaxLength(), 0);
  e.Set_DataField(QString());
  EXPECT_TRUE(e.DataIndependent());
  EXPECT_TRUE(e.text().isEmpty());
  EXPECT_FALSE(e._Value().isValid());
  EXPECT_FALSE(e.isReadOnly());
  e.Set_Value(U("又是自己的"));
  EXPECT_EQ(e.DataLink()->DataIndependentValue.toString(), U("又是自己的"));
  EXPECT_EQ(Stored(0, "sName").toString(), U("甲公司"));
  // An explicit limit stays when a field binds and unbinds.
  e.SetMaxLength(8);
  e.Set_DataSource(&Source);
  e.Set_DataField(QStringLiteral("sName"));
  EXPECT_EQ(e.MaxLength(), 8);
  e.Set_DataField(QString());
  e.Set_DataSource(nullptr);
  EXPECT_EQ(e.MaxLength(), 8);
}

TEST_F(DataLinkTest, ASourceThatGoesAwayLeavesTheEditInactive) {
  TVelEdit e(&Form);
  auto source = std::make_unique<TVelDataSource>();
  source->SetDataSet(Rows);
  e.Set_DataSource(source.get());
  e.Set_DataField(QStringLiteral("sName"));
  EXPECT_EQ(e.text(), U("甲公司"));
  source.reset();
  EXPECT_EQ(e._DataSource(), nullptr);
  EXPECT_TRUE(e.text().isEmpty());
  EXPECT_FALSE(e.DataLink()->Active());
}

}  // namespace
