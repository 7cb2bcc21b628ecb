// "字典维护" on the demo suite (SQLite and PostgreSQL): the 地区 dictionary
// of 演示功能 → 编辑示例 grown, pruned, reordered, rebuilt and taken over
// from its reference list through the business server, the refusals that
// change nothing, the action states, and the opener in the input editor.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "controls/VelCheckBoxTreeView.h"
#include "controls/VelGlossaryEdit.h"
#include "controls/VelMemoryEdit.h"
#include "definitions/VelEditUtils.h"
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "definitions/VelScript.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelInputEditor.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/sys_datadic_editor_frm.h"
#include "editors/widgets/sys_datadic_gaf_frm.h"
#include "controls/VelEdit.h"
#include "platform/ado/VelConnection.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace DataDicEditorSuiteTest {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

// The session parameters in SetUp and the schema lookup in InputEditor share this name, so the
// dictionary windows and the input editor work for the same function.
const char* const kFunction = "演示功能-编辑示例";

// Goes two levels up from the folder of the first seed file. The ".." parts stay in the returned
// text, which is enough for appending a path such as /data/demo/Script.
QString SourceDir() { return QFileInfo(VelDemoSuiteSeeds().first()).dir().absolutePath() + SU("/../.."); }

class DataDicEditorOnDemoTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }

  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    // A skip or a fatal failure in the base class returns from its own SetUp only, so this
    // override has to stop by itself before it logs on.
    if (IsSkipped() || HasFatalFailure()) return;
    TVelScriptManager admin;
    // The script is uploaded under the Admin log-on. The tests then run as demo, whose parameters
    // are built below.
    admin.SetGlobalParamstr(LogOn(SU("Admin"), SU("admin1")));
    admin.SetSkipUnknownActions(true);  // the record actions live above this layer
    admin.UploadFile(SourceDir() + SU("/data/demo/Script/功能设计-演示功能-编辑示例.txt"));
    // Demo's log-on is extended by the function and the table that the maintenance calls are made
    // for. The refusal test changes single entries of this set to get a call turned down.
    TVelParameters g(LogOn(SU("demo"), SU("demo01")));
    g.SetValue(SU("功能信息.功能名称"), SU(kFunction));
    g.SetValue(SU("功能信息.所属系统"), SU("演示功能"));
    g.SetValue(SU("数据信息.数据名称"), SU("demo_edit"));
    g.SetValue(SU("数据信息.表名"), SU("demo_edit"));
    Global = g.Str();
    Cache.SetGlobalParamstr(Global);
  }

  // The form receives everything it needs before FormInit builds the tree. It gets a pointer to
  // the fixture's Cache, so a change made in the window is also seen by an input editor on the
  // same cache. An invalid global stands for the fixture's own parameters.
  std::unique_ptr<Tfrm_sys_datadic_editor> Open(const QString& Name, const QVariant& global = QVariant()) {
    auto form = std::make_unique<Tfrm_sys_datadic_editor>();
    form->SetGlobalParamstr(global.isValid() ? global : Global);
    form->SetDataDicName(Name);
    form->SetDataDicManager(&Cache);
    form->SetFieldName(SU("sRegion"));
    form->FormInit();
    return form;
  }

  // What GetItems answers now, in its order.
  QStringList Stored(const QString& Name) {
    // A new manager has nothing loaded yet, so its answer shows what is stored, whatever the
    // shared Cache holds at that moment.
    TVelDataDicManager fresh;
    fresh.SetGlobalParamstr(Global);
    return fresh.GetItem(Name).Values();
  }

  // The demo form's record editor on the shared cache, as the record dialog builds it.
  std::unique_ptr<TVelInputEditor> InputEditor(QWidget* host) {
    // The editor is handed a form pointer reached through Schema, so the schema is kept in a
    // fixture member and not in a local. Null is returned when the function or its form is not
    // there, and the callers assert on that.
    Provider.SetGlobalParamstr(Global);
    Schema = Provider.Get(SU(kFunction));
    if (!Schema || !Schema->Forms().GAF()) return nullptr;
    auto editor = std::make_unique<TVelInputEditor>(host, Schema->Forms().GAF());
    editor->SetGlobalParamstr(Global);
    editor->SetDataDicManager(&Cache);
    editor->Initialize();
    return editor;
  }

  // Gives the texts of the direct children, one path part each: the value 华东\上海 appears as 上海
  // below 华东.
  static QStringList Children(TVelTreeNode* Node) {
    QStringList out;
    for (int i = 0; i < Node->Count(); ++i) out << Node->Item(i)->Text();
    return out;
  }

  QVariant Global;
  TVelFunctionSchemaProvider Provider;
  TVelFunctionSchemaPtr Schema;
  TVelDataDicManager Cache;
  TVelDialogRecorder Dialogs;
};

TEST_P(DataDicEditorOnDemoTest, TheTreeShowsEveryValueBelowTheDictionaryName) {
  auto form = Open(SU("地区"));
  EXPECT_EQ(form->windowTitle(), SU("字典维护"));
  ASSERT_TRUE(form->RootNode);
  EXPECT_EQ(form->RootNode->Text(), SU("地区"));
  EXPECT_EQ(Children(form->RootNode), (QStringList{SU("华东"), SU("华南")}));
  EXPECT_EQ(Children(form->NodeOf(SU("华东"))), (QStringList{SU("上海"), SU("杭州")}));
  EXPECT_TRUE(form->RootNode->Expanded());
  EXPECT_FALSE(form->NodeOf(SU("华东"))->Expanded());
  // ValuePath turns the node back into the path by which NodeOf found it, without the dictionary
  // name at the root.
  EXPECT_EQ(form->ValuePath(form->NodeOf(SU("华东\\杭州"))), SU("华东\\杭州"));
  EXPECT_EQ(form->btnGen->text(), SU("参照"));
  EXPECT_EQ(form->PopupMenu1->actions().size(), 6);
  // The README's picture of the window, when VELMOR_SCREENSHOT_DIR is set.
  const QString shots = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
  // The test runs once for each database; leaving out PostgreSQL keeps a second run from writing
  // the same picture again.
  if (!shots.isEmpty() && !IsPg()) {
    QDir().mkpath(shots);
    form->RootNode->Expand(true);
    form->tv_datadic->SetSelected(form->NodeOf(SU("华东\\上海")));
    form->show();
    EXPECT_TRUE(form->grab().save(shots + SU("/datadic-editor.png")));
  }
}

TEST_P(DataDicEditorOnDemoTest, AValueAddedBelowANodeIsStoredShownAndOfferedByTheOpenEdits) {
  // Declared before the editor, so the host is destroyed after the editor that was built on it.
  QWidget host;
  std::unique_ptr<TVelInputEditor> input = InputEditor(&host);
  ASSERT_TRUE(input);
  TVelInputEditor& editor = *input;
  // This edit exists before the dictionary window opens, and both are given the same Cache. The
  // check on its items further down therefore shows that a control already open follows an
  // addition.
  auto* region = qobject_cast<TVelMemoryEdit*>(editor.Control(SU("sRegion")));
  ASSERT_TRUE(region);

  auto form = Open(SU("地区"));
  // The selected node becomes the parent of what is typed: 南京 entered here is stored as 华东\南京.
  form->tv_datadic->SetSelected(form->NodeOf(SU("华东")));
  // Through the input dialog: two values one after the other.
  Dialogs.QueueModal([](QObject* d) {
    auto* gaf = qobject_cast<Tfrm_sys_datadic_gaf*>(d);
    EXPECT_TRUE(gaf);
    if (!gaf) return int(mrCancel);
    // The whole path counts towards the length. Two characters for 华东 and one for the separator
    // are taken from 200, which leaves 197 for the typed part.
    EXPECT_EQ(gaf->MaxLength(), 200 - 2 - 1);
    for (const char* v : {"南京", "苏州"}) {
      gaf->edt_sValue->Set_Value(SU(v));
      gaf->btn_okClick();
      EXPECT_TRUE(gaf->edt_sValue->text().isEmpty());
    }
    // Cancel just closes the dialog. Both values were added by their own btn_okClick, which also
    // emptied the field for the next one.
    return int(mrCancel);
  });
  // The dialog runs inside this call, so its handler has to be queued beforehand.
  form->actNewExecute();
  EXPECT_TRUE(Stored(SU("地区")).contains(SU("华东\\南京")));
  EXPECT_EQ(Children(form->NodeOf(SU("华东"))), (QStringList{SU("上海"), SU("杭州"), SU("南京"), SU("苏州")}));
  EXPECT_TRUE(form->NodeOf(SU("华东"))->Expanded());
  EXPECT_GE(region->Items()->IndexOf(SU("华东\\苏州")), 0);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_P(DataDicEditorOnDemoTest, RefusalsChangeNeitherTreeNorCache) {
  auto form = Open(SU("颜色"));
  // A single-level dictionary refuses "\" before any call.
  form->tv_datadic->SetSelected(form->RootNode);
  // The dictionary has a single level, so the number of its items equals the number of nodes below
  // the root. One count taken here serves for both comparisons.
  const int before = Cache.GetItem(SU("颜色")).Count();
  EXPECT_FALSE(form->AddValue(SU("深\\浅")));
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("当前数据字典不允许多层，字典值中不允许出现 \\")});
  // The fixed dictionary: the server refuses, nothing moves.
  Dialogs.Clear();
  EXPECT_FALSE(form->AddValue(SU("紫")));
  EXPECT_EQ(Cache.GetItem(SU("颜色")).Count(), before);
  EXPECT_EQ(form->RootNode->Count(), before);
  EXPECT_FALSE(Stored(SU("颜色")).contains(SU("紫")));

  // A rebuild naming a table the function does not read is refused by the
  // server; the tree stays.
  TVelParameters g(Global);
  // Only the table name differs from the fixture's parameters, and the altered string goes to this
  // one form through Open. Global itself stays as it was for the tests below.
  g.SetValue(SU("数据信息.表名"), SU("sys_user"));
  auto other = Open(SU("地区"), g.Str());
  const QStringList tree = Children(other->RootNode);
  Dialogs.Clear();
  other->actRebuildExecute();
  EXPECT_EQ(Dialogs.Texts().size(), 1);
  EXPECT_EQ(Children(other->RootNode), tree);
  // A function the user may not use: every maintenance call is refused.
  g.SetValue(SU("数据信息.表名"), SU("demo_edit"));
  g.SetValue(SU("功能信息.功能名称"), SU("没有这个功能"));
  auto foreign = Open(SU("地区"), g.Str());
  foreign->tv_datadic->SetSelected(foreign->RootNode);
  EXPECT_FALSE(foreign->AddValue(SU("西北")));
  EXPECT_FALSE(Stored(SU("地区")).contains(SU("西北")));
}

TEST_P(DataDicEditorOnDemoTest, DeleteMoveAndRebuild) {
  auto form = Open(SU("地区"));
  // A node with children: a warning, no question, nothing removed.
  form->tv_datadic->SetSelected(form->NodeOf(SU("华东")));
  form->actDeleteExecute();
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("要删除的分类有子项,请先删除子项后再删除该分类!")});
  EXPECT_TRUE(form->NodeOf(SU("华东")));
  // An unused leaf: asked, then removed (cancel first keeps it).
  Dialogs.Clear();
  // The same node stays selected for both runs. The first answer keeps the value, the second
  // removes it, and each run asks once, which gives the two equal texts expected below.
  form->tv_datadic->SetSelected(form->NodeOf(SU("华东\\杭州")));
  Dialogs.QueueAnswer(mrCancel);
  form->actDeleteExecute();
  EXPECT_TRUE(Stored(SU("地区")).contains(SU("华东\\杭州")));
  Dialogs.QueueAnswer(mrOk);
  form->actDeleteExecute();
  EXPECT_EQ(Dialogs.Texts(), (QStringList{SU("是否真的要删除所选分类?"), SU("是否真的要删除所选分类?")}));
  EXPECT_FALSE(Stored(SU("地区")).contains(SU("华东\\杭州")));
  EXPECT_EQ(Children(form->NodeOf(SU("华东"))), QStringList{SU("上海")});

  // Up and down change the order GetItems answers.
  form->tv_datadic->SetSelected(form->NodeOf(SU("华南")));
  form->actMoveUpExecute();
  EXPECT_EQ(Children(form->RootNode), (QStringList{SU("华南"), SU("华东")}));
  // The stored list holds nested values as well as the two regions, so the relative position is
  // compared and not the whole list.
  QStringList order = Stored(SU("地区"));
  EXPECT_LT(order.indexOf(SU("华南")), order.indexOf(SU("华东")));
  form->actMoveDownExecute();
  EXPECT_EQ(Children(form->RootNode), (QStringList{SU("华东"), SU("华南")}));
  order = Stored(SU("地区"));
  EXPECT_LT(order.indexOf(SU("华东")), order.indexOf(SU("华南")));

  // Rebuild from the function's own table adds the used values.
  Conn().ExecuteNative(SU("UPDATE demo_edit SET sRegion = ? WHERE sCode = 'BJ0001'"), {SU("西南\\成都")});
  Dialogs.Clear();
  form->actRebuildExecute();
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  EXPECT_TRUE(form->NodeOf(SU("西南\\成都")));
  EXPECT_TRUE(form->NodeOf(SU("华南\\深圳")));
  // The tree, the shared Cache and a newly read list are checked one by one, since each could lag
  // behind the others.
  EXPECT_GE(Cache.GetItem(SU("地区")).IndexOf(SU("西南\\成都")), 0);
  EXPECT_TRUE(Stored(SU("地区")).contains(SU("西南\\成都")));
}

TEST_P(DataDicEditorOnDemoTest, ActionStatesFollowSelectionAndDictionary) {
  struct Case {
    const char* Dictionary;
    const char* Node;  // "" = the root
    bool New, Delete, Up, Down;
  };
  // Moving depends on the place among the siblings: 华东 is the first of two, so it can go down but
  // not up, and 杭州 after 上海 is the reverse. 绿 in the fixed dictionary can move both ways although
  // nothing may be added or deleted there.
  const Case cases[] = {
      {"地区", "", true, false, false, false},
      {"地区", "华东", true, true, false, true},
      {"地区", "华南", true, true, true, false},
      {"地区", "华东\\杭州", true, true, true, false},
      {"颜色", "", false, false, false, false},
      {"颜色", "绿", false, false, true, true},
  };
  // A single-level dictionary that takes new values: no new below the root.
  Conn().ExecuteNative(SU("UPDATE sys_datadic SET sNew = '是' WHERE sName = '销售区域'"));
  for (const Case& c : cases) {
    auto form = Open(SU(c.Dictionary));
    TVelTreeNode* node = form->NodeOf(SU(c.Node));
    ASSERT_TRUE(node) << c.Node;
    form->tv_datadic->SetSelected(node);
    const std::string at = std::string(c.Dictionary) + "/" + c.Node;
    EXPECT_EQ(form->actNew->isEnabled(), c.New) << at;
    EXPECT_EQ(form->btnAdd->isEnabled(), c.New) << at;
    EXPECT_EQ(form->actDelete->isEnabled(), c.Delete) << at;
    EXPECT_EQ(form->actMoveUp->isEnabled(), c.Up) << at;
    EXPECT_EQ(form->actMoveDown->isEnabled(), c.Down) << at;
    // Rebuild follows the dictionary and not the node, so the expected state is worked out from
    // the name instead of a column in the table.
    EXPECT_EQ(form->actRebuild->isEnabled(), SU(c.Dictionary) == SU("地区")) << at;
  }
  auto single = Open(SU("销售区域"));
  ASSERT_GT(single->RootNode->Count(), 0);
  single->tv_datadic->SetSelected(single->RootNode->Item(0));
  // A value below this node would make a second level, which the dictionary does not take.
  // Deleting the node is still allowed.
  EXPECT_FALSE(single->actNew->isEnabled());
  EXPECT_TRUE(single->actDelete->isEnabled());
}

TEST_P(DataDicEditorOnDemoTest, TheReferenceRunSkipsPresentValuesAndStopsWhenAborted) {
  auto form = Open(SU("地区"));
  form->tv_datadic->SetSelected(form->RootNode);
  // "华东" is there: only the others are added, in order.
  TVelProgressIndicator indicator;
  indicator.SetMax(3);
  form->GenerateReferences({SU("华北"), SU("华东"), SU("西北")}, &indicator);
  // The entry that was skipped counts as a step too, so the position reaches 3 after two
  // additions.
  EXPECT_EQ(indicator.Position(), 3);
  EXPECT_TRUE(form->NodeOf(SU("华北")) && form->NodeOf(SU("西北")));
  EXPECT_EQ(indicator.Text(), SU("正在生成字典项..."));

  // Capitals ignored: "a;B;c" against "b" adds a and c.
  Conn().ExecuteNative(SU("INSERT INTO sys_datadic_desc (sDataDicName, sValue, orderno) VALUES ('地区', 'b', 99)"));
  // Cache has loaded 地区 already and does not know the row just inserted. The form is put together
  // by hand because Open would attach it to Cache.
  TVelDataDicManager fresh;
  fresh.SetGlobalParamstr(Global);
  auto again = std::make_unique<Tfrm_sys_datadic_editor>();
  again->SetGlobalParamstr(Global);
  again->SetDataDicName(SU("地区"));
  again->SetDataDicManager(&fresh);
  again->FormInit();
  again->tv_datadic->SetSelected(again->RootNode);
  again->GenerateReferences({SU("a"), SU("B"), SU("c")}, nullptr);
  EXPECT_TRUE(again->NodeOf(SU("a")) && again->NodeOf(SU("c")));
  // The lookup by path minds capitals while the check for present values does not: B counted as
  // present because of b, yet there is no node named B.
  EXPECT_FALSE(again->NodeOf(SU("B")));

  // Cancelled after the first entry: the run stops there.
  TVelProgressIndicator stopping;
  auto* cancel = stopping.findChild<QPushButton*>();
  ASSERT_TRUE(cancel);
  // The subscriber is told when d is added and presses the button at that moment, so the run finds
  // itself cancelled before it reaches e.
  const int id = fresh.AddSubscriber([cancel](TVelDataDicManager*, const QString&, const QString&) { cancel->click(); });
  again->GenerateReferences({SU("d"), SU("e")}, &stopping);
  // The subscriber holds a pointer to a button of stopping, which is destroyed before fresh, so it
  // is taken off the list as soon as the run ends.
  fresh.RemoveSubscriber(id);
  EXPECT_TRUE(again->NodeOf(SU("d")));
  EXPECT_FALSE(again->NodeOf(SU("e")));

  // A dictionary without a reference list answers the message.
  Dialogs.Clear();
  auto colours = Open(SU("颜色"));
  colours->actGenExecute();
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("未定义该字典的参考值，无法进行字典内容的参照。")});
}

TEST_P(DataDicEditorOnDemoTest, TheInputEditorOpensTheWindowFromTheDictionaryEdits) {
  QWidget host;
  std::unique_ptr<TVelInputEditor> input = InputEditor(&host);
  ASSERT_TRUE(input);
  TVelInputEditor& editor = *input;
  // The caller owns the menu that CreateDataDicMenu returns.
  std::unique_ptr<QMenu> menu(editor.CreateDataDicMenu(SU("sRegion")));
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions().first()->text(), SU("字典维护..."));

  QString opened;
  Dialogs.QueueModal([&opened](QObject* d) {
    if (auto* f = qobject_cast<Tfrm_sys_datadic_editor*>(d)) opened = f->DataDicName() + SU("|") + f->FieldName();
    return int(mrCancel);
  });
  menu->actions().first()->trigger();
  EXPECT_EQ(opened, SU("地区|sRegion"));
  // The fixed dictionary answers with the message and opens nothing.
  editor.OpenDataDicEditor(SU("sColor"));
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("当前字典为系统字典，不允许进行编辑。")});
  // The one window counted is that of the menu above; the message for sColor is recorded as a text
  // and does not raise the count.
  EXPECT_EQ(Dialogs.ModalCount(), 1);
}

VEL_INSTANTIATE_DB_TEST(DataDicEditorOnDemoTest);

TEST(DataDicEditorOpener, MultipleChoiceEditsOfferAnAddedValueAtOnce) {
  TVelFormInfo form;
  auto info = std::make_unique<TVelEditInfo>();
  info->SetName(SU("colours"));
  info->SetCaption(SU("颜色"));
  info->SetEditType(etMultiChoice);
  info->SetProviderType(dptDataDic);
  info->SetProvider(SU("颜色"));
  form.AddEdit(std::move(info));
  QWidget host;
  TVelDataDicManager cache;
  TVelInputEditor editor(&host, &form);
  editor.SetDataDicManager(&cache);
  editor.AddEditInfo(*form.Edit(0));
  editor.CreateEditControl(&host, *editor.GetEditInfo(0));
  TVelDataDicItem colours(SU("颜色"));
  colours.Add(SU("红"));
  // No server is involved here. The loaded items and the later addition are passed in by direct
  // calls, in the order in which a manager would report them.
  editor.DataDicLoaded(colours);
  editor.DataDicValueAdded(&cache, SU("颜色"), SU("紫"));
  auto* edit = qobject_cast<TVelGlossaryEdit*>(editor.Control(SU("colours")));
  ASSERT_TRUE(edit);
  // _AddItems answers false for an item the edit offers already, so a false here proves that 紫 has
  // arrived. 黑 is the counter-check with an item that is not there.
  EXPECT_FALSE(edit->_AddItems(SU("紫")));  // already offered
  EXPECT_TRUE(edit->_AddItems(SU("黑")));
}

}  // namespace DataDicEditorSuiteTest
