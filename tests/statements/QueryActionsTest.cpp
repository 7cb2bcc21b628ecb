// The query dialog and the query, option, search, group-by option and
// association actions of statements, offscreen, with a schema built here
// and a fake business server where a call is made.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelSearchEngines.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelQueryEditor.h"
#include "runtime/widgets/VelGridActionAdapter.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "statements/widgets/VelGroupByOption.h"
#include "statements/widgets/VelLegend.h"
#include "statements/widgets/VelQueryButton.h"
#include "statements/widgets/VelStatementClasses.h"
#include "statements/widgets/sys_gbf_frm.h"
#include "statements/widgets/sys_groupby_option_frm.h"
#include "statements/widgets/sys_legend_customized_frm.h"
#include "statements/widgets/sys_query_option_frm.h"
#include "statements/widgets/sys_search_engine_frm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "StatementTestSupport.h"

namespace QueryActionsTest {

// A query form "GBF" over table t: a name (contains, default "abc") and a
// number (equals), in the given style.
std::unique_ptr<TVelFormInfo> QueryForm(TVelFormRenderStyle Style) {
  auto form = std::make_unique<TVelFormInfo>();
  form->SetName(SU("GBF"));
  form->SetStyle(Style);
  struct {
    const char* name;
    const char* type;
    TVelMatchType match;
    const char* def;
    const char* group;
  } edits[] = {{"sName", "字符串", mtEqual, "abc", "常用"}, {"nQty", "数量", mtEqual, "", "其他"}};
  // One name serves as the edit's name, field and caption, so a test reads an entry back as
  // "sName" while the condition names the column as "t.sName".
  for (const auto& e : edits) {
    auto edit = std::make_unique<TVelEditInfo>();
    edit->SetName(SU(e.name));
    edit->SetTableName(SU("t"));
    edit->SetFieldName(SU(e.name));
    edit->SetCaption(SU(e.name));
    edit->SetDataType(SU(e.type));
    edit->SetMatchType(e.match);
    edit->SetDefault(SU(e.def));
    edit->SetGroup(SU(e.group));
    edit->SetVisible(true);
    edit->SetEnabled(true);
    form->AddEdit(std::move(edit));
  }
  return form;
}

// A schema over table t: elements t_sA (group-by), t_sM (multi-column),
// t_nS (a sum), t_nQ (numeric, no statistics) and t_sI (internal), and
// the query form.
std::shared_ptr<TVelFunctionSchema> Schema(TVelFormRenderStyle Style = frsNormal) {
  // The data set and its table are both called "t", so whichever of the two names the code reads,
  // the keys come out the same.
  auto schema = std::make_shared<TVelFunctionSchema>();
  auto data = std::make_unique<TVelDataInfo>();
  data->SetName(SU("t"));
  data->SetTableName(SU("t"));
  struct {
    const char* field;
    const char* caption;
    const char* type;
    TVelStatisticsMeans means;
    const char* group;
  } elements[] = {{"sA", "甲", "字符串", smGroupBy, "基本"},
                  {"sM", "栏", "字符串", smMultiColumn, "基本"},
                  {"nS", "和", "金额", smSum, "基本"},
                  {"nQ", "量", "数量", smNone, "基本"},
                  {"sI", "内", "字符串", smNone, "内部信息"}};
  // The elements differ so that each field list drops a different one: the query option offers all
  // but the sum t_nS, the association offers all but the internal t_sI.
  for (const auto& el : elements) {
    auto e = std::make_unique<TVelElementInfo>();
    e->SetTableName(SU("t"));
    e->SetFieldName(SU(el.field));
    // The full name joins table and field with an underscore, "t" and "sA" giving "t_sA". Grids,
    // records and option strings use this form, while SQL conditions use "t.sA".
    e->SetFullName(SU("t_") + SU(el.field));
    e->SetCaption(SU(el.caption));
    e->SetDataType(SU(el.type));
    e->SetStatisticsMeans(el.means);
    e->SetGroup(SU(el.group));
    data->AddElement(std::move(e));
  }
  schema->Datas().Add(std::move(data));
  // The key must stay "GBF", since the tests fetch the form through Forms().GBF().
  schema->Forms().Add(SU("GBF"), QueryForm(Style));
  return schema;
}

// User level 3 against function level 1 is enough for the actions to run. A caller passing 1 gets
// the refused grant instead, and the level also turns up as text where a line holds [用户信息.用户级别].
QVariant Global(int Level = 3) {
  TVelParameters g;
  g.SetValue(SU("用户信息.用户级别"), Level);
  g.SetValue(SU("功能信息.功能名称"), SU("测试"));
  g.SetValue(SU("功能信息.功能级别"), 1);
  g.SetValue(SU("功能信息.功能权限"), SU("修改"));
  return g.Str();
}

// A grid with the columns t_sA, t_sM, t_nQ and one row.
class TGridFixture {
public:
  TGridFixture() : Adapter(&Grid) {
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(SU("t_sA"), TVelFieldType::ftWideString, 20);
    rs->AddField(SU("t_sM"), TVelFieldType::ftWideString, 20);
    rs->AddField(SU("t_nQ"), TVelFieldType::ftFloat, 0);
    // The apostrophe is there to show that text is doubled inside quotes, and 12 to show that a
    // number may stand without them.
    rs->AppendRecord({SU("O'Brien"), SU("m1"), 12});
    Grid.Set_RecordSet(QVariant::fromValue(rs));
  }
  // Grid has to be declared before Adapter: members are built in this order and destroyed in
  // reverse, so the adapter's pointer to the grid stays valid for the adapter's whole life.
  TVelDBGridEh Grid;
  TVelGridActionAdapter Adapter;
};

// Common ground for the tests below. Both class registrations run before each test, because
// dialogs are looked up by class name, so registering again must do no harm. The dialog recorder
// is a member, so each test starts with its own empty queue and message list.
class QueryActionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterRuntimeClasses();
    RegisterStatementClasses();
  }
  TVelDialogRecorder Dialogs;
};

// ---- query dialog -----------------------------------------------------------------------

TEST_F(QueryActionsTest, QueryDialogLaysOutItsEditorAndButtonsByTheFormulas) {
  // Both styles must give the same frame and buttons; only the kind of editor inside the panel
  // differs.
  for (const TVelFormRenderStyle style : {frsNormal, frsMultiPage}) {
    auto schema = Schema(style);
    Tfrm_sys_gbf dialog;
    dialog.SetGlobalParamstr(Global());
    dialog.SetFormInfo(schema->Forms().GBF());
    dialog.FormInit();
    EXPECT_EQ(dialog.windowTitle(), SU("输入"));
    ASSERT_NE(dialog.QueryEditor(), nullptr);
    EXPECT_EQ(dynamic_cast<TVelTabbedQueryEditor*>(dialog.QueryEditor()) != nullptr, style == frsMultiPage);
    const QRect panel = dialog.ControlsPanel()->geometry();
    EXPECT_EQ(panel.topLeft(), QPoint(8, 8));
    // The two 75 wide buttons and the 5 between them end flush with the panel. With a panel at x 8
    // and 400 wide, OK starts at 8 + 400 - 155 = 253 and Cancel at 333, which ends at 408.
    EXPECT_EQ(dialog.ConfirmButton()->geometry(), QRect(panel.x() + panel.width() - 2 * 75 - 5, panel.y() + panel.height() + 5, 75, 25));
    EXPECT_EQ(dialog.CancelButton()->geometry(), dialog.ConfirmButton()->geometry().translated(80, 0));
    EXPECT_EQ(dialog.ConfirmButton()->text(), SU("确定"));
    EXPECT_EQ(dialog.CancelButton()->text(), SU("取消"));
    // The width is the panel plus a margin of 8 on either side. The height adds below the panel a
    // gap of 5, the 25 of the buttons and a bottom margin of 8.
    EXPECT_EQ(dialog.size(), QSize(panel.width() + 16, panel.y() + panel.height() + 25 + 5 + 8));
  }
}

TEST_F(QueryActionsTest, QueryDialogAnswersItsDefaultsAndConditionAndValidates) {
  auto schema = Schema();
  Tfrm_sys_gbf dialog;
  dialog.SetGlobalParamstr(Global());
  dialog.SetFormInfo(schema->Forms().GBF());
  dialog.FormInit();
  // Right after FormInit: the defaults and the condition built from them.
  TVelParameters answer(dialog.SessionParamstr());
  EXPECT_EQ(answer.GetValue(SU("sName")).toString(), SU("abc"));
  EXPECT_FALSE(dialog.WhereString().isEmpty());
  EXPECT_TRUE(dialog.WhereString().contains(SU("t.sName")));
  // The condition also travels inside the answer under "wherestr", which is how a button can pick
  // it up without knowing the dialog's methods.
  EXPECT_EQ(answer.GetValue(SU("wherestr")).toString(), dialog.WhereString());

  // Values written in show in the edits and in the condition.
  TVelParameters values;
  values.SetValue(SU("sName"), SU("xyz"));
  dialog.SetSessionParamstr(values.Str());
  EXPECT_TRUE(dialog.WhereString().contains(SU("xyz"))) << dialog.WhereString().toStdString();

  // A rejecting handler keeps the dialog open; it is given the answer.
  dialog.show();
  QString seen;
  bool accept = false;
  // The handler holds accept by reference, so the same handler first refuses and later, once
  // accept is set to true, lets the dialog close.
  dialog.SetOnValidate([&](const QVariant& v) {
    seen = TVelParameters(v).GetValue(SU("wherestr")).toString();
    return accept;
  });
  dialog.ConfirmButton()->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(seen, dialog.WhereString());
  // A refusal by the handler brings up no message of the dialog's own; telling the user is left to
  // the handler.
  EXPECT_TRUE(Dialogs.Texts().isEmpty());
  accept = true;
  dialog.ConfirmButton()->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  // A number field holding no number: the editor's message, still open.
  dialog.SetOnValidate(nullptr);
  dialog.show();
  values.SetValue(SU("nQty"), SU("12a"));
  dialog.SetSessionParamstr(values.Str());
  dialog.ConfirmButton()->click();
  // The checks apply only if the edit kept "12a". An edit that drops such text when it is written
  // has nothing left to reject, and the dialog may then close.
  if (dialog.QueryEditor()->GetValue(SU("nQty")).toString() == SU("12a")) {
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Dialogs.Texts().size(), 1);
  }

  // Cancel and Esc close without OK.
  dialog.show();
  dialog.CancelButton()->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  dialog.show();
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
}

// ---- query button ------------------------------------------------------------------------

class QueryButtonTest : public QueryActionsTest {
protected:
  // A click on the button with those parameter lines and Session.
  TVelActionResult Click(const QString& Lines, TVelParameters& Session, const QString& DialogClass = QString(),
                         const QVariant& GlobalParamstr = Global()) {
    // Info and the schema are handed over as pointers. Both are fixture members declared before
    // Button, so they outlive it.
    Info.FCaption = SU("查询");
    Info.FParameter = Lines;
    Info.FSession = DialogClass;
    Button.SetButtonInfo(&Info);
    Button.SetFunctionSchema(Schema.get());
    Button.SetGlobalParamstr(GlobalParamstr);
    // The session starts with leftovers: an old operation name and a "旧值" entry. The tests use
    // them to prove that a successful query builds a new session and does not add to the old one.
    TVelParameters s;
    s.SetValue(SU("会话信息.操作标题"), SU("查询"));
    s.SetValue(SU("会话信息.操作名称"), SU("旧"));
    s.SetValue(SU("旧值"), SU("x"));
    Button.SetSessionParamstr(s.Str());
    QVariant rec;
    const TVelActionResult r = Button.Execute(rec);
    // When the action answers with parameters they are in rec. When it is cancelled rec holds
    // none, and the button's own session is read instead.
    Session.SetStr(TVelParameters::IsParamstr(rec) ? rec : Button.SessionParamstr());
    return r;
  }
  // The next modal run: the dialog's entries set to Values, then OK.
  void Answer(const QString& Name, const QString& Value, int Result = mrOk) {
    // Name, Value and Result are captured by copy because the lambda runs later, inside Execute,
    // when the arguments of this call are gone.
    Dialogs.QueueModal([=, this](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_gbf*>(o);
      // Any other dialog is answered with Cancel, so a wrong class shows up as a wrong result and
      // not as a null pointer access.
      if (!d) return int(mrCancel);
      // Read before the new value is written, so Seen tells what the dialog opened with: the
      // default the first time, the previous entry after that.
      Seen = d->QueryEditor()->GetValue(SU("sName")).toString();
      TVelParameters v;
      v.SetValue(Name, Value);
      d->SetSessionParamstr(v.Str());
      return Result;
    });
  }

  // The full path from the global scope is needed. Inside this class the plain name
  // QueryActionsTest means the base fixture, and Schema means this member.
  std::shared_ptr<TVelFunctionSchema> Schema = ::QueryActionsTest::Schema();
  TVelActionButtonInfo Info;
  TVelQueryButton Button;
  QString Seen;
};

TEST_F(QueryButtonTest, DialogConditionGoesIntoTheLinesWithWhereInFront) {
  // The dialog class comes from the lines here, with blanks around its name that must be trimmed.
  // [clicksession.wherestr] is filled from the dialog's answer, [用户信息.用户级别] from the global
  // parameters.
  const QString lines = SU("ClickSessionClassName= Tfrm_sys_gbf \nwherestr=[clicksession.wherestr]\nappendwherestr=t.x = '[用户信息.用户级别]'");
  TVelParameters session;
  Answer(SU("sName"), SU("xyz"));
  ASSERT_EQ(Click(lines, session), arParameter) << Dialogs.Texts().join(u'|').toStdString();
  // The dialog stays with the button under its caption, which makes it possible to compare the
  // condition sent with the one the dialog still holds.
  Tfrm_sys_gbf* dialog = qobject_cast<Tfrm_sys_gbf*>(Button.CachedDialog(SU("查询")));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Seen, SU("abc"));  // the default at first
  // The dialog's condition has no keyword; the button puts " where " in front, with a blank on
  // both sides so it can be appended to a statement.
  EXPECT_EQ(session.GetValue(SU("wherestr")).toString(), SU(" where ") + dialog->WhereString());
  EXPECT_TRUE(session.GetValue(SU("wherestr")).toString().contains(SU("xyz")));
  EXPECT_EQ(session.GetValue(SU("appendwherestr")).toString(), SU("t.x = '3'"));
  // The dialog's single entries reach the session as well, not just the finished condition.
  EXPECT_EQ(session.GetValue(SU("sName")).toString(), SU("xyz"));
  EXPECT_FALSE(session.Exists(SU("旧值")));
  EXPECT_FALSE(session.Exists(SU("会话信息.操作名称")));

  // The second click shows the same dialog with the previous entries; an
  // empty condition gives an empty value.
  Answer(SU("sName"), QString());
  // Seen is "xyz" and not "abc": a kept dialog does not go back to its defaults. With the name
  // emptied there is no condition, so no lone " where " may be left in the value.
  ASSERT_EQ(Click(lines, session), arParameter);
  EXPECT_EQ(Button.CachedDialog(SU("查询")), dialog);
  EXPECT_EQ(Seen, SU("xyz"));
  EXPECT_EQ(session.GetValue(SU("wherestr")).toString(), QString());

  // Cancel: the base result, no new session.
  Answer(SU("sName"), SU("q"), mrCancel);
  // Cancel gives arTrue where OK gives arParameter, so a caller can tell that there is nothing to
  // query with. Three modal runs for three clicks show that the kept dialog is still asked each
  // time.
  EXPECT_EQ(Click(lines, session), arTrue);
  EXPECT_EQ(Dialogs.ModalCount(), 3);
}

TEST_F(QueryButtonTest, DialogClassFromSessionOrNoneAndTheRefusals) {
  TVelParameters session;
  // Refusals first: a dialog once made is kept under the caption.
  struct {
    const char* dialog;
    const char* message;
  } refusals[] = {{"TVelNoSuchDialog", "未找到名为“TVelNoSuchDialog”的对话框类。"},
                  {"Tfrm_sys_query_option", "类“Tfrm_sys_query_option”不是参数对话框，不能用来输入查询条件。"}};
  // The first class does not exist; the second is a real dialog but not one that answers
  // parameters. Each has its own message.
  for (const auto& c : refusals) {
    try {
      Click(SU("wherestr=[clicksession.wherestr]"), session, SU(c.dialog));
      ADD_FAILURE() << c.dialog;
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), SU(c.message));
    }
  }
  // A refused grant runs nothing.
  EXPECT_THROW(Click(SU("wherestr=[clicksession.wherestr]"), session, SU("Tfrm_sys_gbf"), Global(1)), EVelError);
  EXPECT_EQ(Dialogs.ModalCount(), 0);

  // The button's Session names the dialog.
  Answer(SU("sName"), SU("s1"));
  EXPECT_EQ(Click(SU("wherestr=[clicksession.wherestr]"), session, SU("Tfrm_sys_gbf")), arParameter);
  EXPECT_TRUE(session.GetValue(SU("wherestr")).toString().startsWith(SU(" where ")));
  // No dialog: only the lines, the placeholder empty.
  EXPECT_EQ(Click(SU("wherestr=[clicksession.wherestr]\nk=v"), session), arParameter);
  EXPECT_EQ(session.GetValue(SU("wherestr")).toString(), QString());
  EXPECT_EQ(session.GetValue(SU("k")).toString(), SU("v"));
  EXPECT_FALSE(session.Exists(SU("旧值")));
  EXPECT_EQ(Dialogs.ModalCount(), 1);
}

// ---- query by the current row ---------------------------------------------------------------

TEST_F(QueryActionsTest, QueryByFillsTheConditionFromTheRowSafely) {
  TVelTestFakeServer server;
  TVelRecordsetPtr rows = TVelRecordset::Create();
  rows->AddField(SU("t_sA"), TVelFieldType::ftWideString, 20);
  rows->AppendRecord({SU("r1")});
  rows->AppendRecord({SU("r2")});
  // The answer has two rows and one column, the grid's own data one row and three columns, so the
  // counts show which of the two the grid holds.
  TVelCallResult answer;
  answer.result = 1;
  answer.rstrs = QVariant::fromValue(rows);
  server.Answer(SU("sys_data"), SU("query"), answer);
  // "$t_sA" is also the start of "$t_sAx". Replacing the shorter name blindly would give
  // 'O''Brienx'; the whole name has to be matched, and a field the row lacks becomes empty. A
  // number may stand outside quotes, text may not.
  struct {
    const char* name;
    const char* where;
    const char* sent;  // nullptr: refused, no call
  } cases[] = {
      {"quote doubled", "t.sA = '$t_sA'", "t.sA = 'O''Brien'"},
      {"prefix names", "t.sA = '$t_sA' and t.sAx = '$t_sAx' and t.n = $t_nQ", "t.sA = 'O''Brien' and t.sAx = '' and t.n = 12"},
      {"text outside quotes", "t.sA = $t_sA", nullptr},
  };
  for (const auto& c : cases) {
    // Cleared per case so that the call count speaks for this case alone. The grid is new each
    // time too, since a successful query replaces its rows.
    server.ClearCalls();
    TGridFixture grid;
    TVelQueryBy action;
    action.SetGlobalParamstr(Global());
    action.SetDBGrid(&grid.Adapter);
    TVelParameters s;
    s.SetValue(SU("会话信息.操作参数"), SU("wherestr=") + SU(c.where));
    action.SetSessionParamstr(s.Str());
    QVariant rec;
    if (!c.sent) {
      // Text outside quotes would become part of the statement itself, so the action throws before
      // it makes any call.
      EXPECT_THROW(action.Execute(rec), EVelError) << c.name;
      EXPECT_EQ(server.CallCount(), 0) << c.name;
      continue;
    }
    EXPECT_EQ(action.Execute(rec), arTrue) << c.name;
    ASSERT_EQ(server.CallCount(), 1) << c.name;
    const TVelParameters sent(server.LastCall().Session);
    EXPECT_EQ(sent.GetValue(SU("wherestr")).toString(), SU(c.sent)) << c.name;
    EXPECT_EQ(sent.GetValue(SU("会话信息.操作名称")).toString(), SU("查询")) << c.name;
    // The record goes along with its raw value. The apostrophe is doubled only where the value is
    // put into the condition.
    EXPECT_EQ(TVelParameters(server.LastCall().Record).GetValue(SU("t_sA")).toString(), SU("O'Brien")) << c.name;
    EXPECT_EQ(grid.Grid.DataSet()->RecordCount(), 2) << c.name;  // the answer's rows
  }
  // A failed query leaves the grid as it was.
  TVelCallResult refused;
  refused.result = 0;
  refused.rststr = SU("查询失败");
  server.Answer(SU("sys_data"), SU("query"), refused);
  TGridFixture grid;
  TVelQueryBy action;
  action.SetGlobalParamstr(Global());
  action.SetDBGrid(&grid.Adapter);
  TVelParameters s;
  s.SetValue(SU("会话信息.操作参数"), SU("wherestr=t.sA = '$t_sA'"));
  action.SetSessionParamstr(s.Str());
  QVariant rec;
  // The result is arTrue here as well, so the caller cannot learn from it that the query failed;
  // only the unchanged grid shows it.
  EXPECT_EQ(action.Execute(rec), arTrue);
  EXPECT_EQ(grid.Grid.DataSet()->RecordCount(), 1);
  EXPECT_EQ(grid.Grid.DataSet()->FieldCount(), 3);
}

// ---- group-by fields ---------------------------------------------------------------------

TEST_F(QueryActionsTest, OptionDialogTicksAllResyncsAndNeedsOneField) {
  Tfrm_sys_query_option dialog;
  // All three are added with false as the last argument, and the multi-column check box is
  // expected to stay hidden.
  for (const char* name : {"a", "b", "c"}) dialog.AddCandidate(SU(name), SU("t_") + SU(name), false);
  dialog.SetGroupByFields(QString());
  dialog.FormInit();
  EXPECT_FALSE(dialog.chkSelAll()->isChecked());
  EXPECT_EQ(dialog.GroupByFields(), QString());
  EXPECT_TRUE(dialog.chkMultiColumn()->isHidden());
  EXPECT_EQ(dialog.cboMultiColumn()->maxVisibleItems(), 20);
  // OK without a tick: the message, not closed.
  dialog.show();
  dialog.btnOK()->click();
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("至少需要选择一个分组条件.")});
  EXPECT_TRUE(dialog.isVisible());
  // "全选" ticks all.
  dialog.chkSelAll()->click();
  // The answer is the full names joined by semicolons in list order, not the captions shown.
  EXPECT_EQ(dialog.GroupByFields(), SU("t_a;t_b;t_c"));
  // A click in the list resyncs "全选" without touching the other ticks.
  dialog.lstGroupByFields()->item(1)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(dialog.chkSelAll()->isChecked());
  EXPECT_EQ(dialog.GroupByFields(), SU("t_a;t_c"));
  dialog.lstGroupByFields()->item(1)->setCheckState(Qt::Checked);
  EXPECT_TRUE(dialog.chkSelAll()->isChecked());
  // The same button that was refused with no tick now closes the dialog, since at least one field
  // is chosen.
  dialog.btnOK()->click();
  EXPECT_EQ(dialog.result(), int(mrOk));
}

TEST_F(QueryActionsTest, QueryOptionAnswersTheTickedFieldsAndAKnownMultiColumnField) {
  auto schema = Schema();
  // In the first case t_zz is in no data definition and is dropped. In the second the answer
  // follows the order of the list, so "t_nQ;t_sA" comes back as "t_sA;t_nQ", and t_sA is not a
  // multi-column element, so the expand field comes back empty.
  struct {
    const char* groupBy;
    const char* multi;
    const char* candidates;  // the captions offered
    const char* outGroupBy;
    const char* outMulti;
  } cases[] = {
      {"t_sA;t_zz", "t_sM", "甲|栏|量|内", "t_sA", "t_sM"},
      {"t_nQ;t_sA", "t_sA", "甲|栏|量|内", "t_sA;t_nQ", ""},
  };
  for (const auto& c : cases) {
    TVelQueryOption action;
    action.SetGlobalParamstr(Global());
    action.SetFunctionSchema(schema.get());
    TVelParameters s;
    s.SetValue(SU("查询选项.GroupBy字段"), SU(c.groupBy));
    s.SetValue(SU("查询选项.多栏展开基准字段"), SU(c.multi));
    action.SetSessionParamstr(s.Str());
    QStringList offered;
    // Capturing by reference is fine here because the dialog runs within Execute below, while
    // offered is still alive.
    Dialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_query_option*>(o);
      for (int i = 0; i < d->lstGroupByFields()->count(); ++i) offered << d->lstGroupByFields()->item(i)->text();
      d->btnOK()->click();
      return d->result();
    });
    QVariant rec;
    ASSERT_EQ(action.Execute(rec), arParameter) << c.groupBy;
    EXPECT_EQ(offered.join(u'|'), SU(c.candidates));
    const TVelParameters out(rec);
    EXPECT_EQ(out.GetValue(SU("查询选项.GroupBy字段")).toString(), SU(c.outGroupBy));
    EXPECT_EQ(out.GetValue(SU("查询选项.多栏展开基准字段")).toString(), SU(c.outMulti));
  }
  // Cancel answers nothing; no data definition: the message.
  TVelQueryOption action;
  action.SetGlobalParamstr(Global());
  action.SetFunctionSchema(schema.get());
  QVariant rec;
  // No answer is queued for this run, and the test relies on the recorder ending such a dialog
  // without OK.
  EXPECT_EQ(action.Execute(rec), arNone);
  TVelFunctionSchema empty;
  action.SetFunctionSchema(&empty);
  // An empty schema gives a message and arTrue, unlike the arNone of a cancelled dialog.
  EXPECT_EQ(action.Execute(rec), arTrue);
  EXPECT_EQ(Dialogs.Texts().last(), SU("未发现数据定义信息，不能进行查询选项的设置。"));
}

// ---- search engine -----------------------------------------------------------------------

TEST_F(QueryActionsTest, SearchOpensTheEngineWithTheValueEncoded) {
  TGridFixture grid;
  // Unencoded, "&" would start another parameter and "#" would cut off the rest. A blank becomes
  // %20, and 中 becomes its three UTF-8 bytes, %E4%B8%AD.
  struct {
    const char* value;
    int engine;
    const char* url;  // nullptr: cancelled
  } cases[] = {
      {"a b&c#d 中", 0, "https://www.google.com/search?q=a%20b%26c%23d%20%E4%B8%AD"},
      {"x=1?", 1, "https://www.baidu.com/s?wd=x%3D1%3F"},
      {"v", 2, nullptr},
  };
  for (const auto& c : cases) {
    Dialogs.Clear();
    TVelSearchEngine action;
    action.SetGlobalParamstr(Global());
    TVelParameters r, s;
    r.SetValue(SU("t_sA"), SU(c.value));
    // The parameter is the name of the field to search for, given here with blanks and a line end
    // that must be trimmed before the record is read.
    s.SetValue(SU("会话信息.操作参数"), SU(" t_sA \r\n"));
    action.SetRecordParamstr(r.Str());
    action.SetSessionParamstr(s.Str());
    QStringList names;
    Dialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_search_engine*>(o);
      for (int i = 0; i < d->lv_SearchEngine()->topLevelItemCount(); ++i) names << d->lv_SearchEngine()->topLevelItem(i)->text(0);
      // The first engine is already selected when the dialog opens, so OK works without a click in
      // the list.
      EXPECT_EQ(d->EngineIndex(), 0);
      EXPECT_TRUE(d->btn_ok()->isEnabled());
      d->lv_SearchEngine()->setCurrentItem(d->lv_SearchEngine()->topLevelItem(c.engine));
      return c.url ? int(mrOk) : int(mrCancel);
    });
    QVariant rec;
    EXPECT_EQ(action.Execute(rec), arTrue);
    EXPECT_EQ(names, (QStringList{SU("Google"), SU("百度"), SU("雅虎")}));
    EXPECT_EQ(Dialogs.Urls(), c.url ? QStringList{SU(c.url)} : QStringList()) << c.value;
  }
  // "确定" only while an engine is selected.
  Tfrm_sys_search_engine dialog;
  dialog.lv_SearchEngine()->clearSelection();
  EXPECT_FALSE(dialog.btn_ok()->isEnabled());
  // With no engine selected there is no address either, not one from the engine selected before.
  EXPECT_TRUE(dialog.Url().isEmpty());
  // An engine whose address is not https opens nothing.
  Dialogs.Clear();
  const TVelSearchEngines other({{SU("坏"), SU("ftp://example.com/?q=$searchvalue")}, {SU("明"), SU("http://example.com/?q=$searchvalue")}});
  EXPECT_FALSE(other.Search(0, SU("v")));
  EXPECT_FALSE(other.Search(1, SU("v")));
  EXPECT_TRUE(Dialogs.Urls().isEmpty());
}

// ---- group-by options ----------------------------------------------------------------------

TEST_F(QueryActionsTest, GroupByOptionsTickSendAndShowOrHideTheirColumns) {
  // A line "K=t_sA;否" reads as option K, its column t_sA and its default, 是 for ticked or 否 for
  // not. Names are compared without case, so "k" after "K" is a duplicate and the first line
  // counts. A line without a default is no option: it is not listed, sends nothing and leaves its
  // column alone.
  struct {
    const char* name;
    QString parameters;
    const char* session;  // an option value already in the session, "K=是"
    bool optional;
    const char* untick;   // caption unticked in the dialog, or nullptr
    int listed;
    const char* sentK;    // K's value sent, nullptr: dialog stays open
    bool columnA;         // column t_sA visible afterwards
  } cases[] = {
      {"default off hides", SU("K=t_sA;否\nL=t_sM;是"), nullptr, false, nullptr, 2, "否", false},
      {"duplicate caption listed once", SU("K=t_sA;是\nk=t_sM;否"), nullptr, false, nullptr, 1, "是", true},
      {"session wins", SU("K=t_sA;否\nL=t_sM;否"), "是", false, nullptr, 2, "是", true},
      {"empty session keeps default", SU("K=t_sA;否\nL=t_sM;是"), "", false, nullptr, 2, "否", false},
      {"none ticked refused", SU("K=t_sA;是\nL=t_sM;否"), nullptr, false, "K", 2, nullptr, true},
      {"optional may be empty", SU("K=t_sA;是\nL=t_sM;否"), nullptr, true, "K", 2, "否", false},
      {"not an option", SU("K=t_sA\nL=t_sM;是"), nullptr, false, nullptr, 1, "", true},
  };
  for (const auto& c : cases) {
    Dialogs.Clear();
    TGridFixture grid;
    // Held through the base type, so both variants run the same steps; they part only when nothing
    // is ticked, which the optional one accepts.
    std::unique_ptr<TVelGroupByOption> action =
        c.optional ? std::make_unique<TVelOptionalGroupbyOption>() : std::make_unique<TVelGroupByOption>();
    action->SetGlobalParamstr(Global());
    action->SetDBGrid(&grid.Adapter);
    TVelActionButtonInfo info;
    info.FCaption = SU("分组选项");
    info.FParameter = c.parameters;
    action->SetButtonInfo(&info);
    TVelParameters s;
    s.SetValue(SU("其他"), SU("留"));
    // A null leaves the entry out while "" sets an empty one. Both cases must fall back to the
    // default from the line.
    if (c.session) s.SetValue(SU("K"), SU(c.session));
    action->SetSessionParamstr(s.Str());
    // Starts at -1, so a dialog that never ran fails the count check and cannot pass for an empty
    // list.
    int listed = -1;
    Dialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_groupby_option*>(o);
      listed = d->lst_option()->count();
      if (c.untick)
        for (int i = 0; i < listed; ++i)
          if (d->lst_option()->item(i)->text() == SU(c.untick)) d->lst_option()->item(i)->setCheckState(Qt::Unchecked);
      // The result is reset first, so a value of mrOk afterwards can come only from the click. If
      // the click is refused the dialog would wait for the user, which the test turns into Cancel.
      d->setResult(0);
      d->OKButton()->click();
      return d->result() == mrOk ? int(mrOk) : int(mrCancel);
    });
    QVariant rec;
    const TVelActionResult r = action->Execute(rec);
    EXPECT_EQ(listed, c.listed) << c.name;
    // The column is looked up by field and its visibility read after Execute, so the grid has to
    // change at once and not only after the next query.
    const int a = grid.Grid.ColumnByField(SU("t_sA"));
    EXPECT_EQ(grid.Grid.Columns().at(a).Visible, c.columnA) << c.name;
    if (!c.sentK) {
      // Refused and then cancelled, the action gives arTrue and the column must be as visible as
      // before.
      EXPECT_EQ(r, arTrue) << c.name;
      if (SU(c.name).startsWith(SU("none"))) {
        EXPECT_EQ(Dialogs.Texts(), QStringList{SU("至少需要选择一个分组条件。")}) << c.name;
      }
      continue;
    }
    ASSERT_EQ(r, arFilterParameter) << c.name;
    const TVelParameters sent(rec);
    EXPECT_EQ(sent.GetValue(SU("K")).toString(), SU(c.sentK)) << c.name;
    // Session entries that are no options pass through unchanged.
    EXPECT_EQ(sent.GetValue(SU("其他")).toString(), SU("留")) << c.name;
    EXPECT_EQ(action->OptionParams().GetValue(SU("K")).toString(), SU(c.sentK)) << c.name;
  }
}

TEST_F(QueryActionsTest, GroupByOptionAdjustsTheRebuiltGridOnceAfterTheQuery) {
  TGridFixture grid;
  TVelGroupByOption action;
  action.SetGlobalParamstr(Global());
  action.SetDBGrid(&grid.Adapter);
  TVelActionButtonInfo info;
  // X points to a column the grid does not have, so its setting cannot be applied and has to wait.
  info.FParameter = SU("K=t_sA;否\nL=t_sM;是\nX=t_gone;是");
  action.SetButtonInfo(&info);
  // Confirms without touching a tick, so the defaults count: K off, L and X on.
  Dialogs.QueueModal([](QObject*) { return int(mrOk); });
  QVariant rec;
  ASSERT_EQ(action.Execute(rec), arFilterParameter);
  // Each entry pairs a column with its option caption and waits here to be applied once more after
  // the query.
  EXPECT_EQ(action.OptionColumns(), (QStringList{SU("t_sA=K"), SU("t_sM=L"), SU("t_gone=X")}));
  // The next query rebuilt the grid: every column shown again.
  QVector<TVelGridColumn> columns = grid.Grid.Columns();
  for (TVelGridColumn& column : columns) column.Visible = true;
  grid.Grid.SetColumns(columns);
  action.AfterExecute();
  EXPECT_FALSE(grid.Grid.Columns().at(grid.Grid.ColumnByField(SU("t_sA"))).Visible);
  EXPECT_TRUE(grid.Grid.Columns().at(grid.Grid.ColumnByField(SU("t_sM"))).Visible);
  // Applied entries are taken off the list so that a later call cannot undo what the user changes
  // by hand. The entry for the missing column stays.
  EXPECT_EQ(action.OptionColumns(), QStringList{SU("t_gone=X")});
}

// ---- association query ------------------------------------------------------------------------

TEST_F(QueryActionsTest, AssociationConditionQuotesTextAndWritesOnlyNumbersPlainly) {
  // A numeric field is written without quotes only if its value really is a number, and then with
  // "=" even when the match is not exact. "12a" or "1 or 1=1" is quoted like text. A value holding
  // "%1" must survive as it is, which chained QString::arg calls would not ensure. No terms give
  // an empty string, not a lone WHERE.
  struct {
    const char* name;
    std::vector<TVelLegendTerm> terms;
    bool exact;
    const char* where;
  } cases[] = {
      {"number and like", {{SU("T"), SU("F1"), SU("数值"), SU("12")}, {SU("T"), SU("F2"), SU("字符串"), SU("abc")}}, false,
       " WHERE T.F1 = 12 AND T.F2 LIKE '%abc%'"},
      {"exact text", {{SU("T"), SU("F2"), SU("字符串"), SU("abc")}}, true, " WHERE T.F2 = 'abc'"},
      {"apostrophe exact", {{SU("T"), SU("F2"), SU("字符串"), SU("O'Brien")}}, true, " WHERE T.F2 = 'O''Brien'"},
      {"apostrophe like", {{SU("T"), SU("F2"), SU("字符串"), SU("a'b")}}, false, " WHERE T.F2 LIKE '%a''b%'"},
      {"numeric field not a number", {{SU("T"), SU("F1"), SU("金额"), SU("12a")}}, true, " WHERE T.F1 = '12a'"},
      {"numeric injection", {{SU("T"), SU("F1"), SU("整形"), SU("1 or 1=1")}}, false, " WHERE T.F1 LIKE '%1 or 1=1%'"},
      {"placeholders stay text", {{SU("T"), SU("F2"), SU("字符串"), SU("%1 %2")}}, true, " WHERE T.F2 = '%1 %2'"},
      {"none", {}, true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(VelLegendWhereString(c.terms, c.exact), SU(c.where)) << c.name;
}

TEST_F(QueryActionsTest, AssociationAsksTheFieldsAndQueriesWithinTheSlice) {
  auto schema = Schema();
  TVelParameters row;
  row.SetValue(SU("t_sA"), SU("O'Brien"));
  row.SetValue(SU("t_nQ"), SU("12"));
  // The slice adds a last term on t.hSheet with its apostrophe doubled, so "S'1" becomes 'S''1'.
  // An empty slice adds none. The 12 stands plain in both queries, whether the match is exact or
  // not.
  struct {
    const char* name;
    const char* slice;
    QStringList ticks;
    bool exact;
    int modal;  // mrOk or mrCancel
    TVelActionResult result;
    const char* where;
  } cases[] = {
      {"two fields", "", {SU("甲"), SU("量")}, false, mrOk, arParameter, " WHERE t.sA LIKE '%O''Brien%' AND t.nQ = 12"},
      {"slice", "S'1", {SU("量")}, true, mrOk, arParameter, " WHERE t.nQ = 12 AND t.hSheet = 'S''1'"},
      {"nothing ticked", "", {}, true, mrOk, arTrue, nullptr},
      {"cancel", "", {SU("甲")}, true, mrCancel, arTrue, nullptr},
  };
  for (const auto& c : cases) {
    Dialogs.Clear();
    TVelLegend action;
    // The slice and the table name come from the global parameters, so they are added to the usual
    // set before it is handed over.
    TVelParameters g(Global());
    g.SetValue(SU("数据信息.数据分片"), SU(c.slice));
    g.SetValue(SU("数据信息.表名"), SU("t"));
    action.SetGlobalParamstr(g.Str());
    action.SetRecordParamstr(row.Str());
    action.SetFunctionSchema(schema.get());
    TVelParameters s;
    s.SetValue(SU("旧"), SU("x"));
    action.SetSessionParamstr(s.Str());
    QStringList listed;
    Dialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_legend_customized*>(o);
      // Exact match is the dialog's starting state; the case then sets its own.
      EXPECT_TRUE(d->chk_Exact()->isChecked());
      d->chk_Exact()->setChecked(c.exact);
      for (int i = 0; i < d->lv_items()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = d->lv_items()->topLevelItem(i);
        listed << item->text(0);
        // Ticks go by caption, since that is what the dialog shows, while the condition uses the
        // field behind it.
        if (c.ticks.contains(item->text(0))) item->setCheckState(0, Qt::Checked);
      }
      if (c.modal == mrCancel) return int(mrCancel);
      d->setResult(0);
      d->OKButton()->click();
      return d->result() == mrOk ? int(mrOk) : int(mrCancel);
    });
    QVariant rec;
    EXPECT_EQ(action.Execute(rec), c.result) << c.name;
    EXPECT_EQ(listed.join(u'|'), SU("甲|栏|和|量")) << c.name;
    if (!c.where) {
      // Only an OK with nothing ticked brings the message.
      if (c.modal == mrOk) { EXPECT_EQ(Dialogs.Texts(), QStringList{SU("请选择联想条件")}) << c.name; }
      // An action that ends without a query leaves the session as it was, old entry included.
      EXPECT_EQ(TVelParameters(action.SessionParamstr()).GetValue(SU("旧")).toString(), SU("x")) << c.name;
      continue;
    }
    const TVelParameters sent(rec);
    EXPECT_EQ(sent.GetValue(SU("wherestr")).toString(), SU(c.where)) << c.name;
    // A successful query starts from a fresh session. The ticked field's value is sent under both
    // its short name "nQ" and its full name "t_nQ", so a receiver may use either.
    EXPECT_FALSE(sent.Exists(SU("旧"))) << c.name;
    EXPECT_EQ(sent.GetValue(SU("nQ")).toString(), SU("12")) << c.name;
    EXPECT_EQ(sent.GetValue(SU("t_nQ")).toString(), SU("12")) << c.name;
  }
}

}  // namespace QueryActionsTest
