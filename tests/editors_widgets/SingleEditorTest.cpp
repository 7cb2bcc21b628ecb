/*
 * Exercises the record editors on forms built in memory: layout, values, validation, dictionaries,
 * special edits, the tabbed, flat, read-only and query variants, and the dialog around an input
 * editor. A test usually fills a TForm, hands it with a host widget to an editor and calls
 * Initialize, after which the controls are found by name. SetValue and GetValue move single
 * values, SessionParamstr the whole set. Editors take the form by pointer, so it is declared
 * before them and outlives them. A dialog recorder answers or collects the boxes that would
 * otherwise wait for a user.
 */
#include "VelTestDialogs.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "controls/VelEdit.h"
#include "controls/VelMemoryEdit.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelFlatEditor.h"
#include "editors/widgets/VelInfoViewer.h"
#include "editors/widgets/VelQueryEditor.h"
#include "editors/widgets/VelSessionDialog.h"
#include "editors/widgets/VelSpecialEdit.h"
#include "editors/widgets/sys_memo_editor_frm.h"
#include "editors/widgets/VelTabbedEditor.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace SingleEditorTest {

// A form definition built in the test.
struct TForm {
  TVelFormInfo Info;
  // Adds an edit that is visible, enabled, optional and one cell in size, and returns it, so that
  // a test names only what differs.
  TVelEditInfo& Add(const QString& Name, const QString& Type = QStringLiteral("字符串"), const QString& Group = QStringLiteral("基本信息")) {
    auto e = std::make_unique<TVelEditInfo>();
    e->SetName(Name);
    e->SetFieldName(Name);
    e->SetFullName(QStringLiteral("t_") + Name);
    e->SetCaption(Name);
    e->SetDataType(Type);
    e->SetGroup(Group);
    e->SetColSpan(1);
    e->SetRowSpan(1);
    e->SetEnabled(true);
    e->SetVisible(true);
    e->SetAllowEmpty(true);
    // The reference is taken before the move, because the pointer is null afterwards. The edit
    // itself does not move, so references from earlier calls stay usable after later ones.
    TVelEditInfo& ref = *e;
    Info.AddEdit(std::move(e));
    return ref;
  }
};

QFont TestFont() {
  QFont f(QStringLiteral("宋体"));
  // The size is set in pixels, so it does not follow the screen's resolution; several tests
  // compare exact positions.
  f.setPixelSize(12);
  return f;
}

TEST(SingleEditor, ColumnRule) {
  struct Case {
    int Cells, Widest, Groups, Expected;
  };
  // Few cells, or none at all, still give 2 columns, and an edit 4 cells wide forces 4 although
  // there are just 3 cells.
  const Case cases[] = {{12, 1, 1, 2}, {40, 1, 2, 3}, {3, 4, 1, 4}, {0, 1, 0, 2},
                        // 18 and more groups divide by 1 (no division by zero or a negative count)
                        {30, 1, 18, 30}, {30, 1, 20, 30}, {35, 1, 17, 35}};
  for (const Case& c : cases) EXPECT_EQ(TVelSingleEditor::ColumnRule(c.Cells, c.Widest, c.Groups), c.Expected) << c.Cells;

  TForm form;
  for (int i = 0; i < 40; ++i) form.Add(QStringLiteral("e%1").arg(i), QStringLiteral("字符串"), i < 20 ? QStringLiteral("A") : QStringLiteral("B"));
  // The hidden edit falls into the default group. If it counted, there would be 41 cells in three
  // groups instead of the 40 cells in two that the table above maps to 3.
  form.Add(QStringLiteral("hidden")).SetVisible(false);
  QWidget host;
  TVelSingleEditor editor(&host, &form.Info);
  // The definitions are added without Initialize: the column count depends on them alone and needs
  // no controls.
  for (int i = 0; i < form.Info.EditCount(); ++i) editor.AddEditInfo(*form.Info.Edit(i));
  EXPECT_EQ(editor.GetColumnCount(), 3);
}

// An editor laid out in a fixed number of columns.
class TThreeColumns : public TVelSingleEditor {
public:
  using TVelSingleEditor::TVelSingleEditor;
  // A fixed count replaces the rule, which would give a handful of edits 2 columns, so the
  // positions below can be worked out by hand.
  int GetColumnCount() override { return 3; }
};

TEST(SingleEditor, LaysOutGroupsInColumns) {
  TForm form;
  form.Add(QStringLiteral("a"));
  form.Add(QStringLiteral("b"));
  TVelEditInfo& memo = form.Add(QStringLiteral("memo"), QStringLiteral("文本"));
  memo.SetRowSpan(3);
  memo.SetColSpan(2);
  form.Add(QStringLiteral("x"), QStringLiteral("字符串"), QStringLiteral("隐藏组")).SetVisible(false);
  QWidget host;
  host.setFont(TestFont());
  TThreeColumns editor(&host, &form.Info);
  editor.Initialize();
  // 65 is the least width of the caption column, and these short captions stay below it. With the
  // margin of 8 the first edit starts at x = 73.
  EXPECT_EQ(editor.PromptLabelWidth(), 65);
  // a, b side by side; the tall memo takes the full width of the next row
  EXPECT_EQ(editor.Control("a")->geometry(), QRect(73, 20, 140, 20));
  // One column further: 73 + 140 for the first edit, 8 for the gap and 65 for the caption give x =
  // 286.
  EXPECT_EQ(editor.Control("b")->geometry(), QRect(73 + 140 + 8 + 65, 20, 140, 20));
  // The next row starts at 20 + 20 + 5 = 45. Three lines of 20 with two gaps of 5 make the height
  // 70. Although a span of 2 was asked for, the width is that of all three columns: 420 + 146 =
  // 566.
  EXPECT_EQ(editor.Control("memo")->geometry(), QRect(73, 45, 3 * 140 + 2 * (8 + 65), 70));
  ASSERT_EQ(editor.Containers().size(), 2u);
  // A group with nothing to show still gets a container, so the containers keep matching the
  // groups by index.
  QWidget* hidden = editor.Containers()[1];
  EXPECT_EQ(hidden->size(), QSize(1, 1));
  EXPECT_TRUE(hidden->isHidden());
  EXPECT_TRUE(editor.Control("x")->isHidden());
  // the groups are stacked at 8 and the host takes their size
  QWidget* first = editor.Containers()[0];
  EXPECT_EQ(first->pos(), QPoint(8, 8));
  // The hidden container is last in the stack, so its position plus its one pixel plus the margin
  // of 8 gives the height.
  EXPECT_EQ(host.size(), QSize(8 + first->width() + 8, hidden->y() + 1 + 8));
}

TEST(SingleEditor, TheCaptionColumnFollowsTheWidestCaptionOfAllGroups) {
  TForm form;
  form.Add(QStringLiteral("a"), QStringLiteral("字符串"), QStringLiteral("一"));
  form.Add(QStringLiteral("b"), QStringLiteral("字符串"), QStringLiteral("二")).SetCaption(QStringLiteral("一个很长很长很长的标题"));
  QWidget host;
  host.setFont(TestFont());
  TVelSingleEditor editor(&host, &form.Info);
  editor.Initialize();
  const int width = QFontMetrics(TestFont()).horizontalAdvance(QStringLiteral("一个很长很长很长的标题")) + 10;
  // The long caption belongs to the second group, yet it sets the width for both; 65 remains the
  // lower limit should the font be very narrow.
  EXPECT_EQ(editor.PromptLabelWidth(), std::max(65, width));
  EXPECT_EQ(editor.Control("a")->x(), editor.Control("b")->x());
}

TEST(SingleEditor, ValuesRoundAndCarryTheirNames) {
  TForm form;
  form.Add(QStringLiteral("whole"), QStringLiteral("浮点")).SetPrecision(0);
  form.Add(QStringLiteral("money"), QStringLiteral("金额"));
  form.Add(QStringLiteral("count"), QStringLiteral("整数"));
  form.Add(QStringLiteral("name")).SetFieldName(QStringLiteral("sName"));
  form.Add(QStringLiteral("day"), QStringLiteral("日期"));
  QWidget host;
  TVelSingleEditor editor(&host, &form.Info);
  editor.Initialize();
  // The mapping is added after Initialize and still takes effect, as it is used when the session
  // string is built.
  editor.ParamNameMappings().Add(QStringLiteral("name_copy"), QStringLiteral("name"));
  struct Case {
    const char* Name;
    QVariant In, Out;
  };
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 2.125 gives 2.12. 2.675 gives
  // 2.68 although its binary form lies slightly below the half, so the rounding has to follow the
  // decimal digits. Text loses the blanks around it.
  const Case cases[] = {{"whole", 2.5, 2.0},         {"whole", 3.5, 4.0},          {"whole", QStringLiteral("-2.5"), -2.0},
                        {"money", 2.125, 2.12},      {"money", 2.675, 2.68},       {"count", QStringLiteral("7"), 7},
                        {"name", QStringLiteral("  O'Neil "), QStringLiteral("O'Neil")},
                        {"day", QStringLiteral("2026-03-04"), QStringLiteral("2026-03-04")}};
  for (const Case& c : cases) {
    editor.SetValue(QString::fromUtf8(c.Name), c.In);
    // Both sides are compared as text, so the check does not depend on which numeric type GetValue
    // returns.
    EXPECT_EQ(editor.GetValue(QString::fromUtf8(c.Name)).toString(), c.Out.toString()) << c.Name;
  }
  TVelParameters session(editor.SessionParamstr());
  EXPECT_EQ(session.GetValue(QStringLiteral("name")).toString(), QStringLiteral("O'Neil"));
  // One value is stored under the edit's name, under its field name and under the mapped name.
  EXPECT_EQ(session.GetValue(QStringLiteral("sName")).toString(), QStringLiteral("O'Neil"));
  EXPECT_EQ(session.GetValue(QStringLiteral("name_copy")).toString(), QStringLiteral("O'Neil"));

  // Empty edits: Unassigned, or 0 and "" in ModifyMode.
  editor.SetValue(QStringLiteral("count"), QVariant());
  editor.SetValue(QStringLiteral("name"), QVariant());
  EXPECT_TRUE(VarIsEmptyOrNull(editor.GetValue(QStringLiteral("count"))));
  EXPECT_TRUE(VarIsEmptyOrNull(editor.GetValue(QStringLiteral("name"))));
  editor.SetModifyMode(true);
  EXPECT_EQ(editor.GetValue(QStringLiteral("count")), QVariant(0));
  EXPECT_EQ(editor.GetValue(QStringLiteral("name")), QVariant(QString()));

  // A loaded parameter string shows again and clears Changed.
  editor.SetChanged(true);
  TVelParameters in;
  in.SetValue(QStringLiteral("money"), QStringLiteral("12.5"));
  in.SetValue(QStringLiteral("day"), QStringLiteral("2025-12-31"));
  editor.SetSessionParamstr(in.Str());
  EXPECT_FALSE(editor.Changed());
  EXPECT_DOUBLE_EQ(editor.GetValue(QStringLiteral("money")).toDouble(), 12.5);
  EXPECT_EQ(editor.GetValue(QStringLiteral("day")).toString(), QStringLiteral("2025-12-31"));
}

TEST(SingleEditor, ValidateStopsAtTheFirstEmptyRequiredEdit) {
  TForm form;
  form.Add(QStringLiteral("a")).SetAllowEmpty(false);
  form.Add(QStringLiteral("b")).SetAllowEmpty(false);
  form.Add(QStringLiteral("c")).SetAllowEmpty(false);
  form.Info.FindEdit(QStringLiteral("c"))->SetVisible(false);
  QWidget host;
  TVelSingleEditor editor(&host, &form.Info);
  editor.Initialize();
  TVelDialogRecorder boxes;
  EXPECT_FALSE(editor.Validate());
  // Both a and b are empty, so a single box shows that the check stops at the first one. The
  // assertion also guards the call of first() below.
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_EQ(boxes.Texts().first(), QStringLiteral("a：不允许为空！"));
  editor.SetValue(QStringLiteral("a"), QStringLiteral("x"));
  editor.SetValue(QStringLiteral("b"), QStringLiteral("y"));
  // The recorder keeps earlier texts, so it is emptied before asking whether the second run showed
  // a box.
  boxes.Clear();
  EXPECT_TRUE(editor.Validate());  // the hidden edit passes
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST(SingleEditor, ResetEnablingAndTheSixButtonLimit) {
  TForm form;
  form.Add(QStringLiteral("a")).SetDefault(QStringLiteral("甲"));
  form.Add(QStringLiteral("f"), QStringLiteral("浮点")).SetFormula(QStringLiteral("+:a"));
  // The helper would have named this one t_a2; giving it the full name of the first edit makes the
  // pair that is switched together below.
  form.Add(QStringLiteral("a2")).SetFullName(QStringLiteral("t_a"));
  QWidget host;
  TVelSingleEditor editor(&host, &form.Info);
  editor.Initialize();
  editor.SetValue(QStringLiteral("a"), QStringLiteral("乙"));
  editor.SetValue(QStringLiteral("f"), 3.0);
  editor.Reset();
  EXPECT_EQ(editor.GetValue(QStringLiteral("a")).toString(), QStringLiteral("甲"));
  // The formula edit has no default, so the reset empties it rather than leaving the 3 or working
  // it out again.
  EXPECT_TRUE(VarIsEmptyOrNull(editor.GetValue(QStringLiteral("f"))));
  EXPECT_FALSE(editor.Changed());
  // by FullName: both edits of one full name switch together
  editor.SetEnabled(QStringLiteral("T_A"), false);
  // The name was passed as T_A while the edits carry t_a, so full names are matched without regard
  // to capitals.
  EXPECT_FALSE(editor.Control("a")->isEnabled());
  EXPECT_FALSE(editor.Control("a2")->isEnabled());
  EXPECT_TRUE(editor.Control("f")->isEnabled());

  TForm many;
  TVelEditInfo& e = many.Add(QStringLiteral("e"));
  // Seven buttons are one more than allowed. The definition accepts them, and the error comes from
  // Initialize.
  for (int i = 0; i < 7; ++i) {
    auto b = std::make_unique<TVelEditButtonInfo>(&e);
    b->SetCaption(QStringLiteral("b%1").arg(i));
    e.Buttons().Add(std::move(b));
  }
  QWidget host2;
  TVelSingleEditor tooMany(&host2, &many.Info);
  try {
    tooMany.Initialize();
    ADD_FAILURE();
  } catch (const EVelError& err) {
    EXPECT_EQ(err.Message(), QStringLiteral("编辑框最多只支持6个干涉按钮。"));
  }
  TVelSingleEditor none(&host2, nullptr);
  EXPECT_THROW(none.Initialize(), EVelError);
}

TEST(SingleEditor, DictionaryValuesAndNewValuesOfEditableDictionaries) {
  TForm form;
  TVelEditInfo& open = form.Add(QStringLiteral("region"));
  open.SetProviderType(dptDataDic);
  open.SetProvider(QStringLiteral("地区"));
  open.SetEditType(etDropDown);
  TVelEditInfo& fixed = form.Add(QStringLiteral("colour"));
  fixed.SetProviderType(dptDataDic);
  fixed.SetProvider(QStringLiteral("颜色"));
  fixed.SetEditType(etDropDown);
  fixed.SetDefault(QStringLiteral("红"));
  QWidget host;
  // The cache is declared before the editor that points to it, so it is destroyed after it.
  TVelDataDicManager cache;
  TVelSingleEditor editor(&host, &form.Info);
  editor.SetDataDicManager(&cache);
  // The edits are added and their controls created by hand instead of through Initialize, so the
  // lists they show come from the DataDicLoaded calls below and not from a lookup.
  editor.AddEditInfo(*form.Info.Edit(0));
  editor.AddEditInfo(*form.Info.Edit(1));
  for (int i = 0; i < 2; ++i) editor.CreateEditControl(&host, *editor.GetEditInfo(i));
  TVelDataDicItem region(QStringLiteral("地区"));
  // This flag makes the difference between the two drop-downs: with it the user may type a new
  // value, and without it, as for the colours, the box only lets one be picked.
  region.CanNew = true;
  region.Add(QStringLiteral("华东"));
  TVelDataDicItem colour(QStringLiteral("颜色"));
  colour.Add(QStringLiteral("红"));
  colour.Add(QStringLiteral("绿"));
  // The controls have to exist by now, since this call fills their lists, sets their style and
  // lets the default show.
  editor.DataDicLoaded(region);
  editor.DataDicLoaded(colour);
  auto* colourEdit = qobject_cast<TVelMemoryEdit*>(editor.Control("colour"));
  ASSERT_TRUE(colourEdit);
  EXPECT_EQ(colourEdit->Style(), csDropDownList);
  EXPECT_EQ(colourEdit->Text(), QStringLiteral("红"));
  editor.SetValue(QStringLiteral("colour"), QStringLiteral("紫"));  // not in the list: nothing selected
  EXPECT_TRUE(VarIsEmptyOrNull(editor.GetValue(QStringLiteral("colour"))));
  auto* regionEdit = qobject_cast<TVelMemoryEdit*>(editor.Control("region"));
  EXPECT_EQ(regionEdit->Style(), csDropDown);
  EXPECT_TRUE(regionEdit->_CanNew());
  // value-added notifications reach editable drop-downs only
  editor.DataDicValueAdded(&cache, QStringLiteral("地区"), QStringLiteral("华北"));
  // IndexOf is negative for a missing text, so 0 or more means the new value has arrived.
  EXPECT_GE(regionEdit->Items()->IndexOf(QStringLiteral("华北")), 0);
}

TEST(SingleEditor, SpecialEditsByClassNameAndPlaceholdersForUnknownClasses) {
  // Special edits are found by class name, so the classes have to be registered before Initialize
  // looks for them.
  RegisterSpecialEditClasses();
  TForm form;
  form.Add(QStringLiteral("a"));
  TVelEditInfo& picture = form.Add(QStringLiteral("pic"), QStringLiteral("图片"));
  picture.SetEditClassName(QStringLiteral("TVelImageEdit"));
  // No class name is given here: the data type alone is enough to get a special edit.
  form.Add(QStringLiteral("rich"), QStringLiteral("富文本"));
  TVelEditInfo& unknown = form.Add(QStringLiteral("odd"), QStringLiteral("文本"));
  unknown.SetEditType(etSpecial);
  unknown.SetEditClassName(QStringLiteral("TNoSuchEdit"));
  QWidget host;
  host.setFont(TestFont());
  TVelSingleEditor editor(&host, &form.Info);
  editor.Initialize();
  ASSERT_TRUE(editor.SpecialEdit(QStringLiteral("pic")));
  ASSERT_TRUE(editor.SpecialEdit(QStringLiteral("rich")));
  EXPECT_FALSE(editor.IsPlaceholder(QStringLiteral("pic")));
  // An unregistered class does not stop the form. A placeholder takes its place, and it still
  // carries text in and out, as the end of this block shows.
  EXPECT_TRUE(editor.IsPlaceholder(QStringLiteral("odd")));
  // the picture takes at least 2 x 3 cells: its panel starts at the caption column
  const TVelEditInfo* pic = editor.FindEditInfo(QStringLiteral("pic"));
  // The form asked for a single cell; the editor raises the spans, and they are read from its own
  // definition of the edit.
  EXPECT_GE(pic->ColSpan(), 2);
  EXPECT_GE(pic->RowSpan(), 3);
  QWidget* panel = editor.Control(QStringLiteral("pic"));
  // 8 is the bare margin. An edit with a caption beside it would start at 73, so the panel covers
  // the caption column as well.
  EXPECT_EQ(panel->x(), 8);
  EXPECT_EQ(panel->height(), 3 * 20 + 2 * 5);
  // values go through the special edit; an empty picture reads ""
  EXPECT_EQ(editor.GetValue(QStringLiteral("pic")).toString(), QString());
  editor.SetValue(QStringLiteral("rich"), QStringLiteral("<b>粗体</b>"));
  EXPECT_TRUE(editor.GetValue(QStringLiteral("rich")).toByteArray().contains("粗体"));
  editor.SetValue(QStringLiteral("odd"), QStringLiteral("文字"));
  EXPECT_EQ(editor.GetValue(QStringLiteral("odd")).toString(), QStringLiteral("文字"));

  TForm nameless;
  nameless.Add(QStringLiteral("x"), QStringLiteral("文本")).SetEditType(etSpecial);
  // The caption is changed to differ from the name, so the message below shows that it quotes the
  // caption.
  nameless.Info.FindEdit(QStringLiteral("x"))->SetCaption(QStringLiteral("说明"));
  QWidget host2;
  TVelSingleEditor bad(&host2, &nameless.Info);
  try {
    bad.Initialize();
    ADD_FAILURE();
  } catch (const EVelError& err) {
    EXPECT_EQ(err.Message(), QStringLiteral("未定义编辑框“说明”对应的类名。"));
  }
}

TEST(SingleEditor, SearchAndLargeTextButtons) {
  TForm form;
  TVelEditInfo& name = form.Add(QStringLiteral("name"));
  name.SetSearchable(true);
  name.SetShowEditor(true);
  QWidget host;
  TVelSingleEditor editor(&host, &form.Info);
  editor.Initialize();
  auto* edit = qobject_cast<TVelEdit*>(editor.Control(QStringLiteral("name")));
  ASSERT_TRUE(edit);
  // One button comes from each of the two flags, the search button first. The indexes used next
  // depend on that order.
  ASSERT_EQ(edit->_EditButtons()->Count(), 2);
  TEditButton* search = edit->_EditButtons()->GetButton(0);
  TEditButton* large = edit->_EditButtons()->GetButton(1);
  EXPECT_EQ(search->_Hint(), QStringLiteral("使用搜索引擎进行搜索"));
  ASSERT_EQ(search->_DropdownMenu(), editor.SearchEngineMenu());
  const QList<QAction*> engines = editor.SearchEngineMenu()->actions();
  ASSERT_EQ(engines.size(), 3);
  EXPECT_EQ(engines[1]->text(), QStringLiteral("使用百度进行搜索"));

  TVelDialogRecorder dialogs;
  bool handled = false;
  // The handler is called directly in place of a mouse click. It takes over the text to search
  // for, and with none it shows a box.
  search->_OnClick()(edit, handled);  // nothing typed yet
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("尚未填写内容，无法进行搜索。")});
  engines[1]->trigger();
  // Choosing an engine without a search text must open no page, even when the menu is reached in
  // spite of the box.
  EXPECT_TRUE(dialogs.Urls().isEmpty());
  editor.SetValue(QStringLiteral("name"), QStringLiteral(" 办公 用品 "));
  search->_OnClick()(edit, handled);
  // The blanks around the text are dropped, while the one between the words is kept.
  EXPECT_EQ(editor.SearchEngineValue(), QStringLiteral("办公 用品"));
  engines[1]->trigger();
  ASSERT_EQ(dialogs.Urls().size(), 1);
  EXPECT_TRUE(dialogs.Urls().first().startsWith(QStringLiteral("https://www.baidu.com/s?wd="))) << dialogs.Urls().first().toStdString();

  // The large-text editor: OK writes the text back, cancel keeps it.
  dialogs.QueueModal([](QObject* o) {
    // The memo is found by its type, so the test does not depend on the dialog's class or on
    // object names.
    auto* memo = o->findChild<QPlainTextEdit*>();
    if (memo) memo->setPlainText(QStringLiteral("很长的一段文字"));
    return int(mrOk);
  });
  large->_OnClick()(edit, handled);
  EXPECT_EQ(editor.GetValue(QStringLiteral("name")).toString(), QStringLiteral("很长的一段文字"));
  // One queued answer serves one modal run, so cancel needs its own. It leaves the memo untouched.
  dialogs.QueueModal([](QObject*) { return int(mrCancel); });
  large->_OnClick()(edit, handled);
  EXPECT_EQ(editor.GetValue(QStringLiteral("name")).toString(), QStringLiteral("很长的一段文字"));
}

TEST(InputEditor, EnteringAFormulaEditWorksItOutAgainAndLocksFollowTheFlags) {
  TForm form;
  form.Add(QStringLiteral("qty"), QStringLiteral("浮点")).SetPrecision(2);
  form.Add(QStringLiteral("price"), QStringLiteral("浮点")).SetPrecision(2);
  TVelEditInfo& amount = form.Add(QStringLiteral("amount"), QStringLiteral("浮点"));
  // The operator comes before the colon and the operands after it: the amount is qty times price,
  // here 3 * 2.5 = 7.5.
  amount.SetFormula(QStringLiteral("*:qty;price"));
  amount.SetPrecision(2);
  form.Add(QStringLiteral("key")).SetLock(true);
  TVelEditInfo& off = form.Add(QStringLiteral("off"));
  // This edit is both locked and disabled, which shows that unlocking brings back the state given
  // in the form and does not simply enable all controls.
  off.SetLock(true);
  off.SetEnabled(false);
  QWidget host;
  TVelInputEditor editor(&host, &form.Info);
  QStringList entered;
  editor.SetOnEnter([&](QObject* s) { entered << s->objectName(); });
  editor.Initialize();
  editor.SetValue(QStringLiteral("qty"), 3.0);
  editor.SetValue(QStringLiteral("price"), 2.5);
  editor.SetValue(QStringLiteral("amount"), 1.0);  // typed over
  // Entering is simulated by a direct call, which needs no window or focus. It replaces the typed
  // 1 with the worked out 7.5 and then reports the control once.
  editor.EditEnter(editor.Control("amount"));
  EXPECT_DOUBLE_EQ(editor.GetValue(QStringLiteral("amount")).toDouble(), 7.5);
  EXPECT_EQ(entered, QStringList{QStringLiteral("amount")});

  editor.LockControls();
  EXPECT_FALSE(editor.Control("key")->isEnabled());
  EXPECT_TRUE(editor.Control("qty")->isEnabled());
  editor.UnlockControls();
  EXPECT_TRUE(editor.Control("key")->isEnabled());
  EXPECT_FALSE(editor.Control("off")->isEnabled());
}

TEST(TabbedEditor, PagesShareOneColumnCount) {
  TForm form;
  for (int i = 0; i < 30; ++i) form.Add(QStringLiteral("a%1").arg(i), QStringLiteral("字符串"), QStringLiteral("甲"));
  for (int i = 0; i < 50; ++i) form.Add(QStringLiteral("b%1").arg(i), QStringLiteral("字符串"), QStringLiteral("乙"));
  QWidget host;
  TVelTabbedEditor editor(&host, &form.Info);
  editor.Initialize();
  // The pages hold 30 and 50 edits, yet there is one count for both, so the columns stay in place
  // when the user changes the page.
  EXPECT_EQ(editor.GetColumnCount(), 3);
  ASSERT_TRUE(editor.PageControl());
  EXPECT_EQ(editor.PageControl()->count(), 2);
  EXPECT_EQ(editor.PageControl()->tabText(1), QStringLiteral("乙"));
  // three per row on both pages
  EXPECT_EQ(editor.Control("a3")->y(), editor.Control("a0")->y() + 25);
  // With three columns, index 3 opens the second row: 20 for the edit and 5 for the gap make 25.
  // The same step on both pages proves the shared count.
  EXPECT_EQ(editor.Control("b3")->y(), editor.Control("b0")->y() + 25);
}

TEST(FlatEditor, ShowsTheBasicGroupOnlyWithLines) {
  TForm none;
  none.Add(QStringLiteral("a"), QStringLiteral("字符串"), QStringLiteral("其他"));
  QWidget host;
  TVelFlatEditor empty(&host, &none.Info);
  // A form without the basic group is no error: nothing is built, and the editor stays empty.
  empty.Initialize();
  EXPECT_EQ(empty.ControlCount(), 0);
  EXPECT_TRUE(empty.Lines().empty());

  TForm form;
  form.Add(QStringLiteral("a"));
  form.Add(QStringLiteral("b"));
  form.Add(QStringLiteral("c"), QStringLiteral("字符串"), QStringLiteral("其他"));
  QWidget host2;
  TVelFlatEditor flat(&host2, &form.Info);
  flat.SetFullGridLine(false);
  EXPECT_EQ(flat.InputControlYSpace(), 16);  // either way
  flat.Initialize();
  // The edit of the other group gets no control, which leaves two, with one line for each.
  EXPECT_EQ(flat.ControlCount(), 2);
  EXPECT_EQ(flat.Lines().size(), 2u);
  QWidget* a = flat.Control("a");
  // The line is one pixel high, lies one pixel below the edit and has the edit's width.
  EXPECT_EQ(flat.Lines()[0]->geometry(), QRect(a->x(), a->y() + a->height() + 1, a->width(), 1));
  EXPECT_EQ(host2.size(), flat.Panel()->size());

  QWidget host3;
  TVelFlatEditor grid(&host3, &form.Info);
  grid.SetFullGridLine(true);
  grid.Initialize();
  // Two controls with three frames each make six.
  EXPECT_EQ(grid.Lines().size(), 6u);  // three frames per control
}

// The flat editor's text room: 5 pixels below the top of every edit and
// 18 pixels at the right per in-edit button (a number edit's calculator, a
// date edit's calendar), a postfix's width + 5 more; kept when the edit is
// laid out again, and only on the flat editor.
TEST(FlatEditor, TextMarginsLeaveRoomForButtonsAndPostfix) {
  TForm form;
  struct Case {
    const char* Name;
    const char* Type;
    const char* Postfix;
    int Buttons;
  } const cases[] = {
      {"a", "字符串", "", 0}, {"n", "整数", "", 1}, {"f", "金额", "", 1}, {"d", "日期", "", 1}, {"u", "字符串", "元", 0}, {"q", "数量", "件", 1},
  };
  for (const Case& c : cases) form.Add(QString::fromLatin1(c.Name), QString::fromUtf8(c.Type)).SetPostfix(QString::fromUtf8(c.Postfix));
  QWidget host;
  host.setFont(TestFont());
  TVelFlatEditor flat(&host, &form.Info);
  flat.Initialize();
  // The window is shown before anything is measured, because Qt delivers pending resize events to
  // widgets when they are first shown.
  host.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* edit = qobject_cast<TVelCustomDBEdit*>(flat.Control(QString::fromLatin1(c.Name)));
    ASSERT_NE(edit, nullptr);
    const QString postfix = QString::fromUtf8(c.Postfix);
    // A plain text edit keeps 0 and a number edit 18. The quantity edit has both pieces: 18 for
    // its button, then the width of 件 and 5 more.
    const int right = c.Buttons * TVelFlatEditor::TextButtonMargin + (postfix.isEmpty() ? 0 : QFontMetrics(edit->font()).horizontalAdvance(postfix) + 5);
    EXPECT_EQ(edit->textMargins(), QMargins(edit->GetEditRect().left(), TVelFlatEditor::TextTopMargin, right, 0));
    // The text never runs under the in-edit buttons or the postfix, and
    // the line still fits below the top margin.
    EXPECT_GE(right, edit->ButtonWidth() + edit->AftLabelWidth());
    EXPECT_GE(edit->height() - TVelFlatEditor::TextTopMargin, edit->fontMetrics().height()) << edit->height();
    // A wider edit lays out its pieces again, which could put back the ordinary margins; both of
    // the flat editor's have to survive that.
    edit->resize(edit->width() + 40, edit->height());
    EXPECT_EQ(edit->textMargins().top(), TVelFlatEditor::TextTopMargin);
    EXPECT_EQ(edit->textMargins().right(), right);
  }
  // The input editor keeps the room its edits' pieces leave.
  QWidget other;
  TVelInputEditor input(&other, &form.Info);
  input.Initialize();
  auto* number = qobject_cast<TVelCustomDBEdit*>(input.Control(QStringLiteral("n")));
  ASSERT_NE(number, nullptr);
  // The same form in an input editor has no top margin, so the flat editor's setting lives in its
  // controls and not in the shared form.
  EXPECT_EQ(number->textMargins().top(), 0);
}

TEST(InfoViewer, IsReadOnly) {
  TForm form;
  form.Add(QStringLiteral("a"));
  form.Add(QStringLiteral("n"), QStringLiteral("整数"));
  QWidget host;
  TVelInfoViewer viewer(&host, &form.Info);
  viewer.Initialize();
  // The text edit and the integer edit are different classes, so the flag is checked on one of
  // each.
  EXPECT_TRUE(qobject_cast<TVelEdit*>(viewer.Control("a"))->ReadOnly());
  EXPECT_TRUE(qobject_cast<TVelIntegerEdit*>(viewer.Control("n"))->ReadOnly());
}

TEST(QueryEditor, RangesCopiesAndTheWhereText) {
  TForm form;
  TVelEditInfo& day = form.Add(QStringLiteral("t_day"), QStringLiteral("日期"));
  day.SetFieldName(QStringLiteral("dDay"));
  day.SetTableName(QStringLiteral("T"));
  // A range turns this one definition into two edits, t_day for the start and t_day2 for the end.
  day.SetMatchType(mtRange);
  // Required here, but the query editor lifts that, since a condition left blank just means no
  // limit.
  day.SetAllowEmpty(false);
  TVelEditInfo& name = form.Add(QStringLiteral("t_name"));
  name.SetFieldName(QStringLiteral("sName"));
  name.SetMatchType(mtContains);
  TVelEditInfo& n = form.Add(QStringLiteral("t_n"), QStringLiteral("整数"));
  n.SetFieldName(QStringLiteral("F"));
  n.SetMatchType(mtEqual);
  TVelEditInfo& hidden = form.Add(QStringLiteral("t_kind"));
  hidden.SetFieldName(QStringLiteral("sKind"));
  hidden.SetMatchType(mtEqual);
  hidden.SetVisible(false);
  hidden.SetDefault(QStringLiteral("A"));
  form.Add(QStringLiteral("t_skip"));  // mtNone: not shown
  QWidget host;
  TVelQueryEditor editor(&host, &form.Info);
  editor.Initialize();
  // The range counts twice, and the name, the number and the hidden edit once each. The edit
  // without a match type adds nothing.
  EXPECT_EQ(editor.ControlCount(), 5);
  EXPECT_EQ(editor.FindEditInfo(QStringLiteral("t_day"))->Caption(), QStringLiteral("t_day从"));
  EXPECT_EQ(editor.FindEditInfo(QStringLiteral("t_day2"))->Caption(), QStringLiteral("至"));
  EXPECT_TRUE(editor.FindEditInfo(QStringLiteral("t_day"))->AllowEmpty());
  EXPECT_EQ(editor.WhereString(), QStringLiteral("sKind =  'A'"));  // the hidden fixed condition

  editor.SetValue(QStringLiteral("t_day"), QStringLiteral("2026-01-01"));
  // A range with one end filled gives one comparison. The table name goes in front only where the
  // definition has one.
  EXPECT_EQ(editor.WhereString(), QStringLiteral("T.dDay >= '2026-01-01' and sKind =  'A'"));
  editor.SetValue(QStringLiteral("t_day2"), QStringLiteral("2026-01-31"));
  editor.SetValue(QStringLiteral("t_name"), QStringLiteral("O'Neil"));
  editor.SetValue(QStringLiteral("t_n"), 5);
  // The conditions follow the order of the form. The quote in O'Neil is doubled, so it stays
  // inside the literal, and the number stands without quotes.
  EXPECT_EQ(editor.WhereString(), QStringLiteral("T.dDay >= '2026-01-01' and T.dDay <= '2026-01-31' and "
                                                 "sName LIKE '%O''Neil%' and F =  5 and sKind =  'A'"));
  TVelParameters s(editor.SessionParamstr());
  EXPECT_EQ(s.GetValue(QStringLiteral("wherestr")).toString(), editor.WhereString());
  EXPECT_EQ(s.GetValue(QStringLiteral("t_day_Beg")).toString(), QStringLiteral("2026-01-01"));
  EXPECT_EQ(s.GetValue(QStringLiteral("dDay_Beg")).toString(), QStringLiteral("2026-01-01"));
  EXPECT_EQ(s.GetValue(QStringLiteral("t_day_End")).toString(), QStringLiteral("2026-01-31"));
  // The start is kept under names ending in _Beg, while the bare field name holds the end of the
  // range.
  EXPECT_EQ(s.GetValue(QStringLiteral("dDay")).toString(), QStringLiteral("2026-01-31"));
  EXPECT_EQ(s.GetValue(QStringLiteral("t_t_day")).toString(), QStringLiteral("2026-01-31"));  // FullName, the "to" value

  TForm nothing;
  nothing.Add(QStringLiteral("a"));
  QWidget host2;
  TVelQueryEditor empty(&host2, &nothing.Info);
  empty.Initialize();
  EXPECT_EQ(empty.ControlCount(), 0);
  EXPECT_EQ(empty.WhereString(), QString());
}

TEST(QueryEditor, RefusesANumericFieldThatIsNoNumberAndEmbedsInOneColumn) {
  TForm form;
  TVelEditInfo& n = form.Add(QStringLiteral("t_n"));
  n.SetDataType(QStringLiteral("整数"));
  // The edit kind is set to text although the data type is a whole number, so the control itself
  // does not stop letters and the editor has to check.
  n.SetEditType(etString);  // a numeric field shown in a text edit
  n.SetFieldName(QStringLiteral("F"));
  n.SetMatchType(mtEqual);
  form.Add(QStringLiteral("t_b")).SetMatchType(mtContains);
  QWidget host;
  TVelQueryEditor editor(&host, &form.Info);
  editor.SetEmbeded(true);
  editor.Initialize();
  // Side by side the two edits would share one y; embedding puts the second one row lower, 20 + 5
  // pixels.
  EXPECT_EQ(editor.Control("t_b")->y(), editor.Control("t_n")->y() + 25);  // one column
  editor.SetValue(QStringLiteral("t_n"), QStringLiteral("5 OR 1=1"));
  TVelDialogRecorder boxes;
  EXPECT_FALSE(editor.Validate());
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("“t_n”必须是数字。")});
  // The text is kept out of the condition even after Validate has failed, so a caller that ignores
  // the result still gets no such condition.
  EXPECT_EQ(editor.WhereString(), QString());
}

TEST(SessionDialog, GeometryOfTheInputDialog) {
  TForm form;
  form.Add(QStringLiteral("a"));
  Tfrm_sys_session dialog;
  dialog.setFont(TestFont());
  dialog.SetFormInfo(&form.Info);
  dialog.FormInit();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("输入"));
  EXPECT_TRUE(dialog.OwnsDataDicManager());
  TVelSingleEditor* editor = dialog.InputEditor();
  EXPECT_EQ(editor->Control("a")->pos(), QPoint(73, 20));
  // The width is 73 + 140 for caption and edit plus 16 = 229.
  EXPECT_EQ(editor->Containers().front()->size(), QSize(229, 53));
  // The group plus 8 pixels on every side: 229 + 16 = 245 and 53 + 16 = 69.
  EXPECT_EQ(dialog.ControlsPanel()->geometry(), QRect(8, 8, 245, 69));
  // Across, 245 + 16 = 261. Down, the panel ends at 77, the buttons start 5 lower at 82 and are 25
  // high, and 8 remain below: 115.
  EXPECT_EQ(dialog.size(), QSize(261, 115));
  EXPECT_EQ(dialog.ConfirmButton()->geometry(), QRect(98, 82, 75, 25));
  // The button ends at 178 + 75 = 253, flush with the panel's right edge, and the OK button stops
  // 5 pixels before it.
  EXPECT_EQ(dialog.CancelButton()->geometry(), QRect(178, 82, 75, 25));

  TVelDataDicManager cache;
  Tfrm_sys_session borrowed;
  borrowed.SetFormInfo(&form.Info);
  // The cache has to be set before FormInit, which otherwise makes one that the dialog owns. It is
  // declared before the dialog, so it outlives it.
  borrowed.SetDataDicManager(&cache);
  borrowed.FormInit();
  EXPECT_FALSE(borrowed.OwnsDataDicManager());
  EXPECT_EQ(borrowed.DataDicManager(), &cache);
}

TEST(SessionDialog, EscapeCancelsEnterDoesNothingAndOnValidateDecides) {
  TForm form;
  form.Add(QStringLiteral("a")).SetAllowEmpty(false);
  Tfrm_sys_session dialog;
  dialog.SetFormInfo(&form.Info);
  int asked = 0;
  bool agree = false;
  // The callback captures by reference, so changing agree later changes its answer without setting
  // it again.
  dialog.SetOnValidate([&](const QVariant& v) {
    ++asked;
    return agree && TVelParameters(v).GetValue(QStringLiteral("a")).toString() == QStringLiteral("x");
  });
  dialog.FormInit();
  dialog.show();
  // Showing only posts part of the work; the events have to run before the focus reaches the first
  // edit.
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), QStringLiteral("a"));

  TVelDialogRecorder boxes;
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&dialog, &enter);
  // The visibility is the telling check here: a result of 0 is also what a rejected dialog has.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 0);

  dialog.ConfirmButton()->click();  // empty required edit: one box, stays open
  EXPECT_EQ(boxes.Texts().size(), 1);
  // The required edits are checked first, and the callback is not asked while one of them is
  // empty.
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(dialog.isVisible());
  dialog.InputEditor()->SetValue(QStringLiteral("a"), QStringLiteral("x"));
  dialog.ConfirmButton()->click();
  EXPECT_EQ(asked, 1);
  // A refusal by the callback keeps the dialog open without closing it as cancelled.
  EXPECT_TRUE(dialog.isVisible());
  agree = true;
  dialog.ConfirmButton()->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(TVelParameters(dialog.SessionParamstr()).GetValue(QStringLiteral("a")).toString(), QStringLiteral("x"));

  dialog.show();
  // The required edit is emptied again, so a validation on Escape would add a second box to the
  // count below.
  dialog.InputEditor()->SetValue(QStringLiteral("a"), QString());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&dialog, &escape);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(boxes.Texts().size(), 1);  // no validation on Escape
}

}  // namespace SingleEditorTest
