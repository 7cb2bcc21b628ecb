// The property grid editor on the demo suite's characteristic 服装规格 (SQLite
// and PostgreSQL), and the property edits it puts in the value cells.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelEditValues.h"
#include "editors/widgets/VelPropertyEdits.h"
#include "editors/widgets/VelPropertyGridEditor.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace PropertyGridEditorTest {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

// ---- property edits ----------------------------------------------------------------------

TEST(PropertyEditsTest, TheRegistryMakesTheThreeKindsAndRefusesAnUnknownType) {
  // The owner is declared first, so it outlives the edits made on it. In the first three checks
  // the returned edit is a temporary that dies at the end of its line, so the cast result may only
  // be tested for null, not kept.
  QWidget owner;
  EXPECT_TRUE(dynamic_cast<TVelTextPropertyEdit*>(CreatePropertyEdit(SU("输入"), &owner).get()));
  EXPECT_TRUE(dynamic_cast<TVelComboBoxPropertyEdit*>(CreatePropertyEdit(SU("选择"), &owner).get()));
  EXPECT_TRUE(dynamic_cast<TVelBooleanPropertyEdit*>(CreatePropertyEdit(SU("是否"), &owner).get()));
  // Registering a kind takes no registry object, so the name added further down stays known to the
  // process. Comparing just the first three names keeps this check valid when the test is repeated
  // in one run.
  EXPECT_EQ(PropertyEditTypeNames().mid(0, 3), (QStringList{SU("输入"), SU("选择"), SU("是否")}));
  try {
    CreatePropertyEdit(SU("日期"), &owner);
    // FAIL leaves the test at once, so the registration below runs only after the expected
    // exception was caught.
    FAIL() << "an unknown type was accepted";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), SU("无法处理类型为“日期”的属性"));
  }
  // A kind registered later is found; the panel goes with its edit.
  RegisterPropertyEdit<TVelTextPropertyEdit>(SU("测试文本"));
  auto edit = CreatePropertyEdit(SU("测试文本"), &owner);
  // A QPointer turns null when its widget is destroyed. That lets the last check ask about the
  // panel after the edit is gone; a plain pointer would still hold the old address.
  QPointer<QWidget> host = edit->EditHost();
  EXPECT_EQ(host->parentWidget(), &owner);
  edit.reset();
  EXPECT_TRUE(host.isNull());
}

TEST(PropertyEditsTest, TheChoiceSelectsIgnoringCapitalsAppendsUnknownTextsAndTakesUnassignedAsEmpty) {
  QWidget owner;
  TVelComboBoxPropertyEdit edit(&owner);
  // The rule holds one choice per line. The line break after L ends the last line and does not add
  // a blank fourth choice, hence the count of 3.
  edit.SetPropertyRule(SU("S\r\nM\r\nL\r\n"));
  edit.Initialize();
  QComboBox* box = edit.ComboBox();
  EXPECT_EQ(box->count(), 3);
  EXPECT_TRUE(VarIsEmpty(edit.PropertyValue()));  // nothing selected at first
  const struct {
    QVariant value;
    const char* shown;
    int count;
  } cases[] = {{SU("m"), "M", 3}, {SU("XL"), "XL", 4}, {QVariant(), "", 5}, {QVariant(), "", 5}, {SU("xl"), "XL", 5}};
  // The cases share one edit and build on each other, so their order matters. "m" finds M and the
  // count stays 3, XL is appended (4), the unassigned value appends an empty item (5), the second
  // one finds that item again, and "xl" finds the appended XL.
  for (const auto& c : cases) {
    edit.SetPropertyValue(c.value);
    EXPECT_EQ(edit.PropertyValue().toString(), SU(c.shown)) << c.shown;
    EXPECT_EQ(box->count(), c.count) << c.shown;
  }
}

TEST(PropertyEditsTest, EveryKindGivesItsValueAndMarksChangedOnEveryChange) {
  QWidget owner;
  TVelTextPropertyEdit text(&owner);
  TVelBooleanPropertyEdit yesNo(&owner);
  int reports = 0;
  // The casts give both list elements the same pointer type; without them the element type of the
  // braced list could not be deduced.
  for (TVelPropertyEdit* e : {static_cast<TVelPropertyEdit*>(&text), static_cast<TVelPropertyEdit*>(&yesNo)})
    e->SetOnChanged([&reports](TVelPropertyEdit*) { ++reports; });
  // An unticked box holds no value.
  EXPECT_FALSE(yesNo.PropertyValue().isValid());
  yesNo.CheckBox()->click();
  EXPECT_TRUE(yesNo.Changed());
  EXPECT_EQ(yesNo.PropertyValue().toString(), SU("是"));
  text.Edit()->setText(SU("纯棉"));
  EXPECT_TRUE(text.Changed());
  EXPECT_EQ(text.PropertyValue().toString(), SU("纯棉"));
  // One click and one setText make two reports. The count is read before the SetPropertyValue
  // calls below, so this test does not settle whether those report as well.
  EXPECT_EQ(reports, 2);
  yesNo.SetPropertyValue(SU("否"));
  EXPECT_FALSE(yesNo.CheckBox()->isChecked());
  yesNo.SetPropertyValue(SU("是"));
  EXPECT_TRUE(yesNo.CheckBox()->isChecked());
  // The check box sits 5 pixels in, 15 wide, centred in its panel.
  yesNo.SetEditRect(QRect(0, 0, 80, 30));
  const QRect box = yesNo.CheckBox()->geometry();
  EXPECT_EQ(box.left(), 5);
  EXPECT_EQ(box.width(), 15);
  // Integer centres round down: a rectangle 30 high from 0 has its centre at 14, not 15. The
  // tolerance of one pixel accepts 14 to 16.
  EXPECT_LE(qAbs(box.center().y() - 15), 1);
}

// ---- the grid editor ---------------------------------------------------------------------

// The detail form of a characteristic voucher: a head edit of another
// group, the name and value edits and one further column.
std::unique_ptr<TVelFormInfo> DetailForm(bool WithValue = true, bool WithName = true) {
  // WithValue is the first parameter and WithName the second, the reverse of the order in which
  // the edits are added. Two bools swap without a compile error, so callers have to watch the
  // order.
  auto form = std::make_unique<TVelFormInfo>();
  form->SetName(SU("GAF"));
  const auto add = [&](const char* field, const char* caption, const char* group, int span) {
    auto e = std::make_unique<TVelEditInfo>();
    e->SetName(SU(field));
    e->SetFieldName(SU(field));
    e->SetTableName(SU("vou_spec"));
    // The full name joins table and field, as in vou_spec_sRemark. StoredRows uses the same names
    // for its columns and the session check reads by them, so the three have to change together.
    e->SetFullName(SU("vou_spec_") + SU(field));
    e->SetCaption(SU(caption));
    e->SetGroup(SU(group));
    e->SetColSpan(span);
    e->SetVisible(true);
    // The form takes ownership here and the local pointer is null afterwards, so all settings have
    // to be made before this line.
    form->AddEdit(std::move(e));
  };
  // This edit belongs to another group than the rest. It must not turn up as a grid column, which
  // the check of the column titles proves.
  add("sCode", "单号", "基本信息", 1);
  if (WithName) add("sPropertyName", "属性名称", "明细信息", 1);
  // A span of 2 shows as a column 200 pixels wide in the grid and the name's span of 1 as 100
  // pixels, so changing a span here breaks the width check.
  if (WithValue) add("sPropertyValue", "属性值", "明细信息", 2);
  add("sRemark", "补充说明", "明细信息", 2);
  return form;
}

TEST(PropertyGridEditorFormTest, AFormWithoutTheNameOrValueEditStopsInitialize) {
  const struct {
    bool withName, withValue;
    const char* message;
  } cases[] = {{true, false, "未发现属性值列对应的字段定义。"}, {false, true, "未发现属性名称列所对应的字段定义。"}};
  // The editor gets a bare pointer to the form, so the form is declared before it and destroyed
  // after it. ADD_FAILURE records the error and goes on, unlike FAIL, so the second case still
  // runs.
  for (const auto& c : cases) {
    QWidget host;
    auto form = DetailForm(c.withValue, c.withName);
    TVelPropertyGridEditor editor(&host, form.get());
    try {
      editor.Initialize();
      ADD_FAILURE() << c.message;
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), SU(c.message));
    }
  }
  // Without any form Initialize has to throw too. The exception type is checked here but not its
  // message.
  QWidget host;
  TVelPropertyGridEditor editor(&host, nullptr);
  EXPECT_THROW(editor.Initialize(), EVelError);
}

class PropertyGridOnDemoTest : public TVelDemoSuiteTest {
protected:
  static QString SourceDir() { return QFileInfo(VelDemoSuiteSeeds().first()).dir().absolutePath() + SU("/../.."); }

  void CreateDemoSuite() override { CreateDemoCompanyRows(); }

  // The global values of the demo user inside a characteristic function of
  // the system 演示 whose characteristic is Name.
  QVariant Global(const QString& Name) {
    TVelParameters g(LogOn(SU("demo"), SU("demo01")));
    g.SetValue(SU("功能信息.所属系统"), SU("演示"));
    // The key starts with the system name set in the line above, so a fixture for another system
    // has to change both.
    g.SetValue(SU("演示.特征名称"), Name);
    return g.Str();
  }

  std::unique_ptr<TVelPropertyGridEditor> Editor(const QString& Name) {
    // Host and Form are fixture members and so outlive the editors held by the test bodies. The
    // global values go in before Initialize, because the characteristic they name decides which
    // rows are loaded.
    auto editor = std::make_unique<TVelPropertyGridEditor>(&Host, Form.get());
    editor->SetGlobalParamstr(Global(Name));
    editor->Initialize();
    return editor;
  }

  void AddProperty(const QString& Name, const QString& Property, const QString& Type, int Order) {
    // The values are bound to placeholders, so a name such as O'Neil needs no escaping here. Order
    // goes to orderno, which decides the row order in the grid, not the order of the inserts.
    Conn().Execute(SU("INSERT INTO sys_characteristic (sName, sPropertyName, sPropertyType, orderno) VALUES (?, ?, ?, ?)"),
                   {Name, Property, Type, Order});
  }

  // A stored voucher's rows: full names of the voucher table.
  static TVelRecordsetPtr StoredRows(const QList<QStringList>& Rows) {
    TVelRecordsetPtr rs = TVelRecordset::Create();
    for (const char* f : {"vou_spec_sPropertyName", "vou_spec_sPropertyValue", "vou_spec_sRemark"})
      rs->AddField(SU(f), TVelFieldType::ftString, 255);
    // Each row needs three strings, as the indexes are not checked against its length; a missing
    // value or remark is passed as an empty QString.
    for (const QStringList& r : Rows) rs->AppendRecord({r[0], r[1], r[2]});
    return rs;
  }

  QWidget Host;
  std::unique_ptr<TVelFormInfo> Form = DetailForm();
  TVelDialogRecorder Dialogs;
};

TEST_P(PropertyGridOnDemoTest, TheCharacteristicGivesItsRowsInOrderWithAnEditOfEachType) {
  auto editor = Editor(SU("服装规格"));
  QTableWidget* grid = editor->Grid();
  // Later lines index rows 0 to 3, so a wrong count has to stop the test here. The recorded box
  // texts go into the failure message to show what a failed load reported.
  ASSERT_EQ(editor->PropertyCount(), 4) << Dialogs.Texts().join(u'|').toStdString();
  QStringList titles;
  for (int c = 0; c < grid->columnCount(); ++c) titles << grid->horizontalHeaderItem(c)->text();
  // The number and explanation columns have no edit in the form; the other three titles are
  // captions of the detail group. 单号 is missing because its edit is in the other group.
  EXPECT_EQ(titles, (QStringList{SU("序号"), SU("属性名称"), SU("属性说明"), SU("属性值"), SU("补充说明")}));
  EXPECT_EQ((QList<int>{grid->columnWidth(0), grid->columnWidth(1), grid->columnWidth(2), grid->columnWidth(3),
                        grid->columnWidth(4)}),
            (QList<int>{30, 100, 150, 200, 200}));
  const char* names[] = {"颜色", "尺码", "备注", "含税"};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(grid->item(r, 0)->text(), QString::number(r + 1));
    EXPECT_EQ(grid->item(r, 1)->text(), SU(names[r]));
    // The value column holds the panel of the property edit itself as its cell widget, so the
    // edit's type decides what the user sees in that row.
    EXPECT_EQ(grid->cellWidget(r, 3), editor->PropertyEdit(r)->EditHost());
  }
  EXPECT_EQ(grid->item(0, 2)->text(), SU("面料的颜色"));
  auto* colour = dynamic_cast<TVelComboBoxPropertyEdit*>(editor->PropertyEdit(0));
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour->ComboBox()->count(), 2);
  EXPECT_EQ(colour->ComboBox()->itemText(1), SU("绿"));
  EXPECT_TRUE(dynamic_cast<TVelComboBoxPropertyEdit*>(editor->PropertyEdit(1)));
  EXPECT_TRUE(dynamic_cast<TVelTextPropertyEdit*>(editor->PropertyEdit(2)));
  EXPECT_TRUE(dynamic_cast<TVelBooleanPropertyEdit*>(editor->PropertyEdit(3)));
  EXPECT_FALSE(editor->Changed());

  const QString shots = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
  // The test body runs once per database, and both runs would write the same picture, so the
  // PostgreSQL run leaves it out.
  if (!shots.isEmpty() && !IsPg()) {
    QDir().mkpath(shots);
    Host.resize(700, 180);
    editor->SetProperties(VarFromRecordset(StoredRows({{SU("颜色"), SU("红"), QString()},
                                                       {SU("尺码"), SU("L"), QString()},
                                                       {SU("备注"), SU("春季新款"), SU("样衣已确认")},
                                                       {SU("含税"), SU("是"), QString()}})));
    Host.show();
    EXPECT_TRUE(Host.grab().save(shots + SU("/property-grid.png")));
  }
}

TEST_P(PropertyGridOnDemoTest, PropertiesAreWrittenReadBackAndReset) {
  auto editor = Editor(SU("服装规格"));
  ASSERT_EQ(editor->PropertyCount(), 4);
  // 蓝 is not among the two choices of 颜色, 尺码 has no stored row, 备注 has a remark without a value,
  // and 不存在 is no property of the characteristic, so its row is dropped.
  editor->SetProperties(VarFromRecordset(StoredRows({{SU("颜色"), SU("蓝"), QString()},
                                                     {SU("备注"), QString(), SU("样衣")},
                                                     {SU("含税"), SU("是"), QString()},
                                                     {SU("不存在"), SU("x"), SU("y")}})));
  EXPECT_FALSE(editor->Changed());
  auto* colour = dynamic_cast<TVelComboBoxPropertyEdit*>(editor->PropertyEdit(0));
  // The write resets first (the empty item), then appends and selects 蓝.
  EXPECT_EQ(colour->ComboBox()->count(), 4);
  // The two choices have the indexes 0 and 1, the empty item from the reset has 2, and so the
  // appended value lands on 3.
  EXPECT_EQ(colour->ComboBox()->itemText(3), SU("蓝"));
  EXPECT_EQ(colour->ComboBox()->currentText(), SU("蓝"));
  EXPECT_EQ(editor->Grid()->item(2, 4)->text(), SU("样衣"));

  // 尺码 has neither a value nor a further cell and is left out.
  TVelRecordsetPtr rs = VarToRecordset(editor->Properties());
  ASSERT_TRUE(rs);
  // The rows come back under plain field names, while StoredRows hands them in under full names
  // with the table in front.
  EXPECT_EQ(rs->FieldNames(), (QStringList{SU("sPropertyName"), SU("sPropertyValue"), SU("sRemark")}));
  QStringList rows;
  for (rs->First(); !rs->Eof(); rs->Next())
    rows << rs->AsString(0) + u'=' + rs->AsString(1) + u'/' + rs->AsString(2);
  // 备注 keeps its row on the strength of the remark alone, and the unknown property has left no
  // trace.
  EXPECT_EQ(rows, (QStringList{SU("颜色=蓝/"), SU("备注=/样衣"), SU("含税=是/")}));

  editor->Reset();
  EXPECT_FALSE(editor->Changed());
  // The loop stops before row 3: a cleared check box gives an invalid value, which is checked on
  // its own below, while the other kinds are judged by their empty text.
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(VelValueText(editor->PropertyEdit(r)->PropertyValue()).isEmpty()) << r;
  EXPECT_FALSE(editor->PropertyEdit(3)->PropertyValue().isValid());
  EXPECT_TRUE(editor->Grid()->item(2, 4)->text().isEmpty());
  // An unticked box says nothing either: no row at all.
  EXPECT_EQ(VarToRecordset(editor->Properties())->RecordCount(), 0);
  // Nothing to write resets as well.
  editor->SetProperties(QVariant());
  EXPECT_EQ(VarToRecordset(editor->Properties())->RecordCount(), 0);
}

TEST_P(PropertyGridOnDemoTest, ANameWithAQuoteLoadsItsOwnRowsAndAnUnknownTypeStops) {
  // 甲 is inserted first but has the higher order number, so it must come second. The row of "O"
  // would show up if the name were cut at its quote.
  AddProperty(SU("O'Neil"), SU("甲"), SU("输入"), 2);
  AddProperty(SU("O'Neil"), SU("乙"), SU("是否"), 1);
  AddProperty(SU("O"), SU("丙"), SU("输入"), 1);
  auto editor = Editor(SU("O'Neil"));
  ASSERT_EQ(editor->PropertyCount(), 2) << Dialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(editor->Grid()->item(0, 1)->text(), SU("乙"));
  EXPECT_EQ(editor->Grid()->item(1, 1)->text(), SU("甲"));

  // The type is stored without complaint; the error comes when the editor loads the row and asks
  // for an edit of that type, with the same message as a direct request.
  AddProperty(SU("坏特征"), SU("日期"), SU("日期"), 1);
  try {
    Editor(SU("坏特征"));
    FAIL() << "an unknown type was accepted";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), SU("无法处理类型为“日期”的属性"));
  }
  // A characteristic without properties gives an empty grid.
  EXPECT_EQ(Editor(SU("没有的特征"))->PropertyCount(), 0);
}

TEST_P(PropertyGridOnDemoTest, OnlyFurtherColumnsTakeEditingScrollingHidesTheEditsAndChangesMark) {
  // The number is padded to two digits, giving 属性00 to 属性39, and doubles as the order, so row 5
  // holds 属性05.
  for (int i = 0; i < 40; ++i) AddProperty(SU("长特征"), SU("属性%1").arg(i, 2, 10, QChar(u'0')), SU("输入"), i);
  auto editor = Editor(SU("长特征"));
  ASSERT_EQ(editor->PropertyCount(), 40);
  QTableWidget* grid = editor->Grid();
  // Column 3 is locked as well, since its values are typed into the embedded edit and not into the
  // cell.
  for (int c = 0; c < 4; ++c) EXPECT_FALSE(grid->item(0, c)->flags() & Qt::ItemIsEditable) << c;
  EXPECT_TRUE(grid->item(0, 4)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(grid->item(0, 1)->flags() & Qt::ItemIsSelectable);

  // Selecting a further cell makes its row the one GetValue and SetValue use.
  EXPECT_TRUE(VarIsEmpty(editor->GetValue(SU("sRemark"))));
  grid->setCurrentCell(5, 4);
  EXPECT_EQ(editor->SelectedRowIndex(), 5);
  editor->SetValue(SU("sRemark"), SU("说明"));
  EXPECT_TRUE(editor->Changed());
  // The field name is given in capitals on purpose: the lookup ignores them.
  EXPECT_EQ(editor->GetValue(SU("SREMARK")).toString(), SU("说明"));
  EXPECT_EQ(editor->GetValue(SU("sPropertyName")).toString(), SU("属性05"));
  TVelParameters session(editor->SessionParamstr());
  EXPECT_EQ(session.GetValue(SU("vou_spec_sRemark")).toString(), SU("说明"));
  // Loading the session string clears the mark, so the next check starts from an unchanged editor.
  editor->SetSessionParamstr(session.Str());
  EXPECT_FALSE(editor->Changed());

  // Typing into a value edit, or into a further cell, marks the change.
  auto* text = dynamic_cast<TVelTextPropertyEdit*>(editor->PropertyEdit(0));
  ASSERT_TRUE(text);
  text->Edit()->setText(SU("x"));
  EXPECT_TRUE(editor->Changed());
  // Cleared again, so that the mark seen next can come only from the cell and not from the value
  // edit.
  editor->SetChanged(false);
  grid->item(7, 4)->setText(SU("y"));
  EXPECT_TRUE(editor->Changed());

  Host.resize(250, 200);
  Host.show();
  QCoreApplication::processEvents();  // the grid works out its scroll ranges
  grid->scrollToTop();
  grid->horizontalScrollBar()->setValue(0);  // the selected cell scrolled it
  // A scroll bar signals only when its value changes. If both already stood at 0 nothing would
  // place the edits, so it is asked for directly.
  editor->ArrangeEdits();
  EXPECT_TRUE(editor->PropertyEdit(0)->Visible());
  grid->verticalScrollBar()->setValue(10);
  EXPECT_FALSE(editor->PropertyEdit(0)->Visible());  // above the first row shown
  // Rows below the view keep their edits visible: 30 rows from row 10 to 39 cannot fit in a host
  // 200 pixels high.
  EXPECT_TRUE(editor->PropertyEdit(39)->Visible());
  // Scrolled fully right the last column's right edge meets the view's: a
  // wide further column pushes the value column out.
  grid->setColumnWidth(4, 600);
  grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
  // columnAt(0) names the column at the left edge of the view. At 4 or more the value column is
  // fully scrolled out, which the loop below depends on.
  ASSERT_GE(grid->columnAt(0), 4);
  for (int r = 0; r < editor->PropertyCount(); ++r) EXPECT_FALSE(editor->PropertyEdit(r)->Visible()) << r;
  grid->horizontalScrollBar()->setValue(0);
  EXPECT_TRUE(editor->PropertyEdit(39)->Visible());

  editor->SetReadOnly(true);
  EXPECT_FALSE(grid->item(0, 4)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(editor->PropertyEdit(0)->EditHost()->isEnabled());
}

VEL_INSTANTIATE_DB_TEST(PropertyGridOnDemoTest);

}  // namespace PropertyGridEditorTest
