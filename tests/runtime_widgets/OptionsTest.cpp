// "选项": the editor each value rule gives, what can be typed into number
// editors, internal parameters, the read-only dialog, OK writing the values
// into their rows, and the function window saving them after OK.
#include "MaintainTestSupport.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "runtime/widgets/VelFunctionForm.h"
#include "runtime/widgets/sys_option_frm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <array>
#include <gtest/gtest.h>

namespace OptionsTest {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// rid, name, value, description, type, value rule.
TVelRecordsetPtr Params(std::initializer_list<std::array<const char*, 6>> rows) {
  // AppendRecord fills by position, so these seven fields must stay in the order of the seven
  // values given below. rid comes first because Value() reads it from column 0.
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("rid"), TVelFieldType::ftInteger);
  for (const char* f : {"sSystem", "sName", "sValue", "sDescr", "sType", "sReference"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 100);
  // The six strings of a row fill rid and the five fields after sSystem. sSystem is the same for
  // each row, so a parameter's full name is 系统管理.<name>.
  for (const auto& r : rows)
    rs->AppendRecord({QString::fromLatin1(r[0]).toInt(), U("系统管理"), U(r[1]), U(r[2]), U(r[3]), U(r[4]), U(r[5])});
  return rs;
}

TVelRecordsetPtr Sample() {
  // The rows cover each kind of editor. Row 3 writes its rule in capitals, row 4 is marked
  // internal, and row 6 has a prefix that is no known rule and so falls back to plain text.
  return Params({{"1", "允许", "否", "是否允许", "", "s=是;否"},
                 {"2", "天数", "7", "", "", "i=i"},
                 {"3", "比例", "0.5", "", "", "I=F"},
                 {"4", "内部值", "x", "", "内部", ""},
                 {"5", "方式", "b", "", "", "s=a;b;c"},
                 {"6", "文本", "t", "", "", "x=a;b"}});
}

QString Value(const TVelRecordsetPtr& rs, int rid) {
  for (int r = 0; r < rs->RecordCount(); ++r)
    if (rs->TextAt(r, 0).toInt() == rid) return rs->TextAt(r, rs->FieldIndex(QStringLiteral("sValue")));
  return QStringLiteral("<none>");
}

TEST(ParamValueType, TheRuleChoosesTheEditor) {
  struct Case {
    const char* reference;
    TVelParamValueType type;
    // The choices are expected for a select only. A boolean leaves the list empty although its
    // rule names two words.
    QStringList items;
  } cases[] = {{"s=是;否", pvtBoolean, {}},  {"S=是;否", pvtBoolean, {}},     {"", pvtString, {}},
               {"i=s", pvtString, {}},       {"i=i", pvtInteger, {}},        {"I=F", pvtFloat, {}},
               {"s=a;b", pvtSelect, {"a", "b"}}, {"s=", pvtString, {}},     {"x=a;b", pvtString, {}},
               {"天数", pvtString, {}}};
  // The prefix is read without regard to case. A list after s= gives a select, except that the
  // pair 是;否 gives a boolean and an empty list gives a string.
  for (const Case& c : cases) {
    // A fresh list for each case, so choices left by an earlier rule cannot be taken for this
    // one's.
    QStringList items;
    EXPECT_EQ(VelParamValueType(U(c.reference), &items), c.type) << c.reference;
    EXPECT_EQ(items, c.items) << c.reference;
  }
}

TEST(OptionsDialog, EditorsByRuleNumbersOnlyAndOKWritesTheRows) {
  TVelRecordsetPtr rows = Sample();
  Tfrm_sys_option dialog;
  // The dialog works on this same recordset: the values it writes on OK are read back through rows
  // at the end.
  dialog.SetFunctionParams(rows);
  dialog.FormInit();
  EXPECT_EQ(dialog.windowTitle(), U("选项"));
  // The internal parameter is not listed.
  QStringList names;
  for (int i = 0; i < dialog.lvParams->topLevelItemCount(); ++i) names << dialog.lvParams->topLevelItem(i)->text(0);
  EXPECT_EQ(names, (QStringList{U("允许"), U("天数"), U("比例"), U("方式"), U("文本")}));
  EXPECT_EQ(dialog.lvParams->topLevelItem(0)->text(2), U("是否允许"));

  // Item() counts listed rows, not records. The internal parameter with rid 4 is skipped, so
  // Item(3) is 方式 with rid 5 and Item(4) is 文本 with rid 6.
  auto* check = qobject_cast<QCheckBox*>(dialog.Item(0)->Control());
  auto* days = qobject_cast<QLineEdit*>(dialog.Item(1)->Control());
  auto* ratio = qobject_cast<QLineEdit*>(dialog.Item(2)->Control());
  auto* way = qobject_cast<QComboBox*>(dialog.Item(3)->Control());
  auto* text = qobject_cast<QLineEdit*>(dialog.Item(4)->Control());
  // A wrong kind of editor makes its cast null. The test has to stop here, because the pointers
  // are used without a check below.
  ASSERT_TRUE(check && days && ratio && way && text);
  EXPECT_FALSE(check->isChecked());
  EXPECT_EQ(way->currentText(), QStringLiteral("b"));
  EXPECT_EQ(text->text(), QStringLiteral("t"));

  // Only the selected row's editor shows.
  dialog.lvParams->setCurrentItem(dialog.lvParams->topLevelItem(1));
  // The dialog itself is never shown, so isVisible() would be false for each editor. isHidden()
  // tells which ones were hidden explicitly.
  EXPECT_FALSE(days->isHidden());
  EXPECT_TRUE(check->isHidden());
  EXPECT_TRUE(way->isHidden());

  days->clear();
  // Typed keys reach the editor one at a time and can be refused singly: the minus sign and the
  // letter are dropped, and 1 and 2 remain.
  QTest::keyClicks(days, QStringLiteral("-1a2"));
  EXPECT_EQ(days->text(), QStringLiteral("12"));
  ratio->clear();
  // The first point is accepted and the second refused, but the digit after it still goes in,
  // which gives 1.23.
  QTest::keyClicks(ratio, QStringLiteral("1.2.3"));
  EXPECT_EQ(ratio->text(), QStringLiteral("1.23"));
  check->setChecked(true);
  way->setCurrentIndex(2);
  // The key goes in after the text already there, so "t" becomes "tx".
  QTest::keyClicks(text, QStringLiteral("x"));
  // The list shows what is edited.
  EXPECT_EQ(dialog.lvParams->topLevelItem(0)->text(1), U("是"));
  EXPECT_EQ(dialog.lvParams->topLevelItem(2)->text(1), QStringLiteral("1.23"));

  // The handler is called directly, without running the dialog modally, so the outcome is read
  // from result().
  dialog.btnOKClick();
  EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
  EXPECT_EQ(Value(rows, 1), U("是"));
  EXPECT_EQ(Value(rows, 2), QStringLiteral("12"));
  EXPECT_EQ(Value(rows, 3), QStringLiteral("1.23"));
  // The internal row keeps its value although the dialog never listed it.
  EXPECT_EQ(Value(rows, 4), QStringLiteral("x"));
  EXPECT_EQ(Value(rows, 5), QStringLiteral("c"));
  EXPECT_EQ(Value(rows, 6), QStringLiteral("tx"));
}

TEST(OptionsDialog, ReadOnlyShowsTheValuesWithoutEditors) {
  TVelRecordsetPtr rows = Sample();
  Tfrm_sys_option dialog;
  dialog.SetFunctionParams(rows);
  // Read-only is set before FormInit, and after it the rows are listed but have no items and no
  // editors.
  dialog.SetReadOnly(true);
  dialog.FormInit();
  EXPECT_EQ(dialog.lvParams->topLevelItemCount(), 5);
  EXPECT_EQ(dialog.lvParams->topLevelItem(1)->text(1), QStringLiteral("7"));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dialog.Item(i), nullptr);
  EXPECT_TRUE(dialog.btnOK->isHidden());
  EXPECT_EQ(dialog.btnCancel->text(), U("关闭"));
  EXPECT_TRUE(dialog.pnlEditor->findChildren<QLineEdit*>().isEmpty());
}

// The function window: 选项 opens the dialog read-only below level 3, and
// after OK the rows go to SaveParam.
TEST(OptionsDialog, TheFunctionWindowSavesAfterOKOnly) {
  TVelTestFakeServer server;
  TVelDialogRecorder dialogs;
  TVelCallResult loaded;
  loaded.result = 1;
  loaded.rstrs = VarFromRecordset(Params({{"1", "允许", "否", "", "", "s=是;否"}}));
  server.Answer(QStringLiteral("sys_function"), QStringLiteral("LoadParam"), loaded);

  // level is the user level put into the globals, answer is what the dialog returns, and the last
  // two say whether it opens read-only and whether a save follows. Level 3 with Cancel shows that
  // being allowed to edit does not by itself save.
  struct Case {
    const char* level;
    int answer;
    bool readOnly;
    bool saved;
  } cases[] = {{"3", mrOk, false, true}, {"3", mrCancel, false, false}, {"1", mrCancel, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // The server outlives the cases, so a SaveParam recorded by the first one would otherwise
    // count for the next.
    server.ClearCalls();
    TVelFunctionForm form;
    TVelParameters g;
    g.SetValue(U("用户信息.用户级别"), QString::fromLatin1(c.level));
    // The user level travels in the global parameter string, which is set before the parameters
    // are loaded and the dialog is opened.
    form.SetGlobalParamstr(g.Str());
    form.LoadFunctionParams();
    ASSERT_TRUE(form.HasFunctionParams());
    bool readOnly = false;
    // Runs when ShowOptions opens the dialog, and its return value is the modal answer. For OK it
    // must also press the button itself, because that is what writes the edited value into the
    // row.
    dialogs.QueueModal([&](QObject* d) {
      auto* options = qobject_cast<Tfrm_sys_option*>(d);
      readOnly = options->ReadOnly();
      if (c.answer == mrOk) {
        qobject_cast<QCheckBox*>(options->Item(0)->Control())->setChecked(true);
        options->btnOKClick();
      }
      return c.answer;
    });
    form.ShowOptions();
    EXPECT_EQ(readOnly, c.readOnly);
    bool saved = false;
    for (const TVelFakeCall& call : server.Calls())
      if (call.Method == QStringLiteral("SaveParam")) {
        saved = true;
        // The rows are sent as the session argument of the call and already hold the edited value.
        EXPECT_EQ(Value(VarToRecordset(call.Session), 1), U("是"));
      }
    EXPECT_EQ(saved, c.saved);
    // After a save the window's own globals carry the new value too, under system and name joined
    // by a point.
    if (c.saved) { EXPECT_EQ(form.Globals().GetValue(U("系统管理.允许")).toString(), U("是")); }
  }
}

}  // namespace OptionsTest
