/*
 * Checks what the editor base class does between its edits and its helpers, with edits that are
 * mere table entries. The tests add edits, set values and then call the editor to calculate
 * formulas, run lookups, execute button actions or fetch providers. A fake lookup provider, a
 * dialog recorder and a fake server replace the surroundings, so no database or user is needed.
 * Several tests rely on names being matched regardless of case and on one object being reused
 * where another would be created anew.
 */
#include "VelTestClock.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "VelTableEditor.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "definitions/VelEditUtils.h"
#include "editors/VelDataDicManager.h"
#include "editors/VelDataProvider.h"
#include "editors/VelLookupProvider.h"
#include "editors/widgets/VelBaseEditor.h"

#include <QHash>
#include <gtest/gtest.h>

namespace BaseEditorTest {

// An editor whose edits are a plain table of values.
class TTableEditor : public TVelTableEditor {
  VEL_CLASS(TTableEditor, TVelTableEditor)
public:
  using TVelTableEditor::TVelTableEditor;
  // Joins dictionary and value into one text, so a single list comparison shows what this
  // subscriber was told.
  void DataDicValueAdded(TVelDataDicManager*, const QString& Dic, const QString& Value) override {
    Added << Dic + u'=' + Value;
  }
  // Returns the editor's own copy, so setters called on the result take effect inside the editor.
  // Without a caption the name is used.
  TVelEditInfo& Edit(const QString& Name, const QString& Caption = QString()) {
    TVelEditInfo e;
    e.SetName(Name);
    e.SetCaption(Caption.isEmpty() ? Name : Caption);
    return AddEditInfo(e);
  }
  QStringList Added;
};

// Records what the editor asks and answers with a prepared record.
class TFakeLookup : public IVelLookupProvider {
public:
  void SetGlobalParamstr(const QVariant& Value) override { Global.SetStr(Value); }
  void SetSessionParamstr(const QVariant& Value) override { Session.SetStr(Value); }
  bool Lookup(const QString& Title, const QString& FunctionName, const QString& WhereStr,
              TVelRecordsetPtr& Rec) override {
    ++Calls;
    LastTitle = Title;
    LastFunction = FunctionName;
    LastWhere = WhereStr;
    // The record is handed out even when Confirm is false, so the editor has to go by the return
    // value to recognise a cancelled lookup.
    Rec = Answer;
    return Confirm;
  }
  TVelParameters Global, Session;
  int Calls = 0;
  QString LastTitle, LastFunction, LastWhere;
  TVelRecordsetPtr Answer;
  bool Confirm = true;
};

// The name index stays right when an edit is renamed after adding: the new
// name is found, the old one is free again.
TEST(BaseEditor, FindsAnEditRenamedAfterAdding) {
  TTableEditor editor(nullptr, nullptr);
  editor.Edit(QStringLiteral("a"));
  editor.Edit(QStringLiteral("b"));
  // The rename goes straight to the edit and bypasses AddEditInfo, so the editor's name search has
  // to notice it by itself.
  editor.GetEditInfo(1)->SetName(QStringLiteral("c"));
  EXPECT_EQ(editor.FindEditInfo(QStringLiteral("C")), editor.GetEditInfo(1));
  EXPECT_EQ(editor.FindEditInfo(QStringLiteral("b")), nullptr);
  EXPECT_EQ(editor.FindEditInfo(QStringLiteral("A")), editor.GetEditInfo(0));
  TVelEditInfo& again = editor.Edit(QStringLiteral("B"));
  EXPECT_EQ(editor.FindEditInfo(QStringLiteral("b")), &again);
  // The renamed edit now holds this name, so adding it counts as a duplicate.
  EXPECT_THROW(editor.Edit(QStringLiteral("c")), EVelError);
}

TEST(BaseEditor, KeepsCopiesOfItsEditsOncePerName) {
  TTableEditor editor(nullptr, nullptr);
  TVelEditInfo e;
  e.SetName(QStringLiteral("sCustomer"));
  e.SetProviderType(dptDataDic);
  e.SetProvider(QStringLiteral("客户类别"));
  TVelEditInfo& copy = editor.AddEditInfo(e);
  EXPECT_NE(&copy, &e);
  // Changing the copy must leave the original without a caption.
  copy.SetCaption(QStringLiteral("changed"));
  EXPECT_TRUE(e.Caption().isEmpty());
  EXPECT_TRUE(editor.HasEdit(QStringLiteral("SCUSTOMER")));
  EXPECT_EQ(editor.FindEditInfo(QStringLiteral("nothing")), nullptr);
  try {
    editor.AddEditInfo(e);
    ADD_FAILURE();
  } catch (const EVelError& err) {
    EXPECT_EQ(err.Message(), QStringLiteral("控件 sCustomer 已经存在。"));
  }
  EXPECT_EQ(editor.EditInfoCount(), 1);
  // A name already known and an empty one both leave the list at a single entry.
  editor.AddDataDicName(QStringLiteral("客户类别"));
  editor.AddDataDicName(QString());
  EXPECT_EQ(editor.DataDicNames(), QStringList{QStringLiteral("客户类别")});
}

TEST(BaseEditor, SubscribesToTheCacheAndGivesTheSlotBack) {
  // Declared before the editors, so it is destroyed after them and still exists when they give
  // their slots back.
  TVelDataDicManager cache;
  std::vector<std::unique_ptr<TTableEditor>> editors;
  // Takes every slot, so the next subscription has to fail.
  for (int i = 0; i < TVelDataDicManager::kMaxSubscribers; ++i) {
    editors.push_back(std::make_unique<TTableEditor>(nullptr, nullptr));
    editors.back()->SetDataDicManager(&cache);
  }
  TTableEditor extra(nullptr, nullptr);
  try {
    extra.SetDataDicManager(&cache);
    ADD_FAILURE();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("已经达到最大订阅数。"));
  }
  // After the refusal the editor must not keep a pointer to a cache it does not subscribe to.
  EXPECT_EQ(extra.DataDicManager(), nullptr);
  const int slot = editors[3]->SubscriberId();
  // Destroying the editor frees its slot. It is the sole free one, so the extra editor must
  // receive the same number.
  editors.erase(editors.begin() + 3);
  extra.SetDataDicManager(&cache);
  EXPECT_EQ(extra.SubscriberId(), slot);
  // Values added through one editor reach every subscriber.
  TVelTestFakeServer server;  // knows no dictionary: an empty open one
  // The value is added through another editor and reaches the extra one by way of the shared
  // cache.
  editors[0]->AddDataDicValue(QStringLiteral("颜色"), QStringLiteral("红"));
  EXPECT_EQ(extra.Added, QStringList{QStringLiteral("颜色=红")});
}

TEST(BaseEditor, FormulasFillOnlyEmptyEdits) {
  TVelDialogRecorder boxes;
  TTableEditor editor(nullptr, nullptr);
  editor.Edit(QStringLiteral("qty"));
  editor.Edit(QStringLiteral("price"));
  // The names in a formula are looked up in several places: qty and price are edits, rate comes
  // from the inner parameters, bonus from the query callback, and 4 is taken as a number.
  editor.Edit(QStringLiteral("amount")).SetFormula(QStringLiteral("金额:qty;price"));
  editor.Edit(QStringLiteral("kept")).SetFormula(QStringLiteral("金额:qty;price"));
  editor.Edit(QStringLiteral("scaled")).SetFormula(QStringLiteral("*:qty;rate"));
  editor.Edit(QStringLiteral("literal")).SetFormula(QStringLiteral("*:qty;4"));
  editor.Edit(QStringLiteral("queried")).SetFormula(QStringLiteral("+:qty;bonus"));
  editor.Edit(QStringLiteral("broken")).SetFormula(QStringLiteral("平均:qty"));
  editor.SetValue(QStringLiteral("qty"), 3);
  editor.SetValue(QStringLiteral("price"), QStringLiteral("2.5"));
  editor.SetValue(QStringLiteral("kept"), QString());  // a text counts as a value
  editor.InnerParam().SetValue(QStringLiteral("rate"), 10);
  editor.SetOnQueryParameter([] {
    TVelParameters p;
    p.SetValue(QStringLiteral("bonus"), 100);
    return p.Str();
  });
  // With qty 3 this works out as 3 * 2.5 = 7.5, 3 * 10 = 30, 3 * 4 = 12 and 3 + 100 = 103.
  editor.CalcFormulae();
  EXPECT_DOUBLE_EQ(editor.GetValue(QStringLiteral("amount")).toDouble(), 7.5);
  EXPECT_EQ(editor.GetValue(QStringLiteral("kept")), QVariant(QString()));
  EXPECT_DOUBLE_EQ(editor.GetValue(QStringLiteral("scaled")).toDouble(), 30);
  EXPECT_DOUBLE_EQ(editor.GetValue(QStringLiteral("literal")).toDouble(), 12);
  EXPECT_DOUBLE_EQ(editor.GetValue(QStringLiteral("queried")).toDouble(), 103);
  // The failing formula shows one box and leaves 0.
  ASSERT_EQ(boxes.Messages().size(), 1u);
  EXPECT_EQ(boxes.Messages()[0].Text, QStringLiteral("不可识别的计算类型：平均"));
  EXPECT_EQ(boxes.Messages()[0].Title, QStringLiteral("信息"));
  // The error does not leave CalcFormulae: it ends in a message box and the edit gets 0.
  EXPECT_EQ(editor.GetValue(QStringLiteral("broken")), QVariant(0));
}

TEST(BaseEditor, DefaultsSeeTheEditorsValues) {
  TVelFixedClock clock(2013, 2, 5);
  TTableEditor editor(nullptr, nullptr);
  TVelParameters global, session;
  // The parameter holds a date mark rather than a date, so expanding [day] takes two steps: first
  // to $d, then to the fixed day.
  global.SetValue(QStringLiteral("day"), QStringLiteral("$d"));
  session.SetValue(QStringLiteral("who"), QStringLiteral("张三"));
  editor.SetGlobalParamstr(global.Str());
  editor.SetSessionParamstr(session.Str());
  EXPECT_EQ(editor.ExpandDefaultValue(QStringLiteral("[day]")), QStringLiteral("2013-02-05"));
  // The prefix before the dot selects the session parameters.
  EXPECT_EQ(editor.ExpandDefaultValue(QStringLiteral("[会话参数.who]")), QStringLiteral("张三"));
  // The longer mark wins: $dd is the day in two digits, not $d followed by a letter d.
  EXPECT_EQ(editor.ExpandDefaultValue(QStringLiteral("$dd")), QStringLiteral("05"));
}

// Builds a record with one row. Without the code field it lets a test see what a mapping does when
// its source is missing.
TVelRecordsetPtr CustomerRecord(bool withCode) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sName"), TVelFieldType::ftWideString, 60);
  if (withCode) rs->AddField(QStringLiteral("sCode"), TVelFieldType::ftWideString, 20);
  rs->Append();
  rs->SetValue(QStringLiteral("sName"), QStringLiteral("O'Neil"));
  if (withCode) rs->SetValue(QStringLiteral("sCode"), QStringLiteral("C01"));
  rs->Post();
  // Puts the cursor on the posted row, from which the editor reads its values.
  rs->First();
  return rs;
}

TEST(BaseEditor, LookupsFillTheirConditionSafely) {
  TVelDialogRecorder boxes;
  TTableEditor editor(nullptr, nullptr);
  auto fake = std::make_unique<TFakeLookup>();
  // Taken before the move, because afterwards the editor owns the fake and the local pointer is
  // empty.
  TFakeLookup& lookup = *fake;
  editor.SetLookupProvider(std::move(fake));
  TVelParameters global;
  global.SetValue(QStringLiteral("功能信息.所属系统"), QStringLiteral("销售"));
  editor.SetGlobalParamstr(global.Str());
  TVelEditInfo& name = editor.Edit(QStringLiteral("sName"), QStringLiteral("客户名称"));
  name.SetProvider(QStringLiteral("客户资料"));
  name.SetLookupWhere(QStringLiteral("sName LIKE '%$sName%'"));
  // A mapping names the target first and the record field second, which is found regardless of
  // case. sHidden is no edit, so its value lands in the inner parameters.
  name.Mappings().Add(QStringLiteral("sCode"), QStringLiteral("SCODE"));
  name.Mappings().Add(QStringLiteral("sHidden"), QStringLiteral("sCode"));
  TVelEditInfo& rid = editor.Edit(QStringLiteral("rid"), QStringLiteral("客户编号"));
  rid.SetLookupWhere(QStringLiteral("rid = $rid AND sName = '$sName'"));
  editor.Edit(QStringLiteral("sCode"));
  editor.SetValue(QStringLiteral("sName"), QStringLiteral("O'Neil"));
  lookup.Answer = CustomerRecord(true);

  // Enter in the edit filters by the typed text, quotes doubled.
  editor.LookupEdit(name, true);
  EXPECT_EQ(lookup.LastWhere, QStringLiteral("sName LIKE '%O''Neil%'"));
  EXPECT_EQ(lookup.LastTitle, QStringLiteral("数据选择"));
  EXPECT_EQ(lookup.LastFunction, QStringLiteral("客户资料"));
  // The system of the calling function is passed on as the source system of the lookup.
  EXPECT_EQ(lookup.Global.GetValue(QStringLiteral("功能信息.来源系统")).toString(), QStringLiteral("销售"));
  EXPECT_EQ(editor.GetValue(QStringLiteral("sCode")).toString(), QStringLiteral("C01"));
  EXPECT_EQ(editor.InnerParam().GetValue(QStringLiteral("sHidden")).toString(), QStringLiteral("C01"));
  // The button shows every row.
  editor.LookupEdit(name, false);
  EXPECT_EQ(lookup.LastWhere, QString());

  editor.SetValue(QStringLiteral("rid"), 15);
  editor.LookupEdit(rid, true);
  // The number stands bare in the condition, while the name inside the quotes has its own quote
  // doubled.
  EXPECT_EQ(lookup.LastWhere, QStringLiteral("rid = 15 AND sName = 'O''Neil'"));
  EXPECT_EQ(lookup.Calls, 3);
  // A value that is no number outside a literal runs no lookup.
  editor.SetValue(QStringLiteral("rid"), QStringLiteral("1 OR 1=1"));
  editor.LookupEdit(rid, true);
  // The count is unchanged, so the condition was rejected before the provider was asked.
  EXPECT_EQ(lookup.Calls, 3);
  ASSERT_EQ(boxes.Texts().size(), 1);
  // The message names the edit by its caption, not by its field name.
  EXPECT_TRUE(boxes.Texts()[0].contains(QStringLiteral("客户编号")));

  // A field missing from the record clears its target; a cancelled lookup
  // changes nothing.
  lookup.Answer = CustomerRecord(false);
  editor.LookupEdit(name, true);
  // The field held C01 from the first lookup, so an empty value proves that it was cleared.
  EXPECT_TRUE(VarIsEmptyOrNull(editor.GetValue(QStringLiteral("sCode"))));
  editor.SetValue(QStringLiteral("sCode"), QStringLiteral("keep"));
  lookup.Answer = CustomerRecord(true);
  // The record does contain a code now, so only the cancelled result can explain that the old
  // value stays.
  lookup.Confirm = false;
  editor.LookupEdit(name, true);
  EXPECT_EQ(editor.GetValue(QStringLiteral("sCode")).toString(), QStringLiteral("keep"));
}

// An action that counts its runs; throws when asked to.
class TCountingAction : public TVelEditAction {
  VEL_CLASS(TCountingAction, TVelEditAction)
public:
  void Execute() override {
    ++Runs;
    // Written before the possible throw, so a failing run is counted and shows in the edit as
    // well.
    SetEditValue(Runs);
    if (FSessionParam.GetValue(QStringLiteral("fail")).toString() == QStringLiteral("1"))
      throw EVelError(QStringLiteral("failed"));
  }
  int Runs = 0;
};
class TCachedAction : public TCountingAction {
  VEL_CLASS(TCachedAction, TCountingAction)
public:
  // Asks the editor to keep the object between clicks; this is the one difference from its base
  // class.
  bool GetSuggestCache() const override { return true; }
};
// A registered class that is no edit action, for the check that the editor refuses a wrong base
// class.
class TNotAnAction : public TVelDataProvider {
  VEL_CLASS(TNotAnAction, TVelDataProvider)
};

TEST(BaseEditor, EditActionsAreKeptOnlyWhenTheyAskForIt) {
  VelClassRegistry().RegisterClass<TCachedAction>();
  VelClassRegistry().RegisterClass<TNotAnAction>();
  TTableEditor editor(nullptr, nullptr);
  TVelEditInfo& edit = editor.Edit(QStringLiteral("qty"));
  TVelEditButtonInfo plain(&edit), cached(&edit), wrong(&edit);
  plain.SetButtonClassName(QStringLiteral("TCountingAction"));
  // The class name differs in case from the registered one and still has to be found.
  cached.SetButtonClassName(QStringLiteral("tcachedaction"));
  wrong.SetButtonClassName(QStringLiteral("TNotAnAction"));
  TVelParameters fail;
  fail.SetValue(QStringLiteral("fail"), QStringLiteral("1"));

  // Two clicks leave 1 in the edit because each starts with a fresh counter; a kept object would
  // leave 2.
  for (int i = 0; i < 2; ++i) editor.ExecuteEditAction(edit, plain, QVariant(), QRect());
  EXPECT_EQ(editor.GetValue(QStringLiteral("qty")), QVariant(1));  // a new object each click
  EXPECT_EQ(editor.CachedEditAction(plain), nullptr);
  EXPECT_THROW(editor.ExecuteEditAction(edit, plain, fail.Str(), QRect()), EVelError);
  EXPECT_EQ(editor.CachedEditAction(plain), nullptr);

  editor.ExecuteEditAction(edit, cached, QVariant(), QRect(1, 2, 3, 4));
  // The second run throws after counting itself. The third then writes 3, which shows that the
  // error did not discard the kept object.
  EXPECT_THROW(editor.ExecuteEditAction(edit, cached, fail.Str(), QRect()), EVelError);
  editor.ExecuteEditAction(edit, cached, QVariant(), QRect());
  EXPECT_EQ(editor.GetValue(QStringLiteral("qty")), QVariant(3));  // one object kept throughout
  auto* kept = dynamic_cast<TCachedAction*>(editor.CachedEditAction(cached));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Editor(), &editor);
  // The kept action still points at the button it was created for.
  EXPECT_EQ(kept->EditButtonInfo(), &cached);

  EXPECT_THROW(editor.ExecuteEditAction(edit, wrong, QVariant(), QRect()), EVelError);
  TVelEditButtonInfo missing(&edit);
  missing.SetButtonClassName(QStringLiteral("TNoSuchAction"));
  // An unknown name raises its own exception type, apart from the general error for a class of the
  // wrong kind.
  EXPECT_THROW(editor.ExecuteEditAction(edit, missing, QVariant(), QRect()), EVelClassNotFound);
}

// Adds nothing to its base, so the false that Execute returns below is the base class's answer.
class TEchoProvider : public TVelDataProvider {
  VEL_CLASS(TEchoProvider, TVelDataProvider)
};
class TNotAProvider : public TVelEditAction {
  VEL_CLASS(TNotAProvider, TVelEditAction)
};

TEST(BaseEditor, OneProviderObjectPerClassName) {
  VelClassRegistry().RegisterClass<TEchoProvider>();
  VelClassRegistry().RegisterClass<TNotAProvider>();
  TTableEditor editor(nullptr, nullptr);
  TVelDataProvider* p = editor.DataProviderManager().GetProvider(QStringLiteral("TEchoProvider"));
  // The other spelling yields the same object, so providers are stored per class and not per
  // spelling.
  EXPECT_EQ(editor.DataProviderManager().GetProvider(QStringLiteral("techoprovider")), p);
  EXPECT_FALSE(p->Execute());
  EXPECT_THROW(editor.DataProviderManager().GetProvider(QStringLiteral("TNotAProvider")), EVelError);
  // The refused class must leave no entry behind in the manager.
  EXPECT_EQ(editor.DataProviderManager().Count(), 1);
}

}  // namespace BaseEditorTest
