/*
 * Holds what record editors share: edit descriptions, parameter sets, dictionary names, a lookup
 * provider and cached button actions. GetValue and SetValue are empty in this class, so formulas,
 * where texts and lookups reach real values only through a descendant's overrides. A lookup writes
 * its results to the edits or, for targets that are no edit, to the inner parameters, where later
 * formulas find them. The dictionary cache is borrowed and calls back into the editor, so the
 * subscription must end before the editor does.
 */
#include "editors/widgets/VelBaseEditor.h"

#include "base/VelVariant.h"
#include "core/VelWildcardParser.h"
#include "core/cio_sys_sequenceno.h"
#include "core/utl_public.h"
#include "definitions/VelEditUtils.h"
#include "editors/VelDataDicManager.h"
#include "editors/VelDataProvider.h"
#include "editors/VelDefaultValue.h"
#include "editors/VelFormula.h"
#include "editors/VelLookupProvider.h"
#include "platform/dialogs/VelDialogs.h"

namespace VelBaseEditor_cpp {

QString VarText(const QVariant& V) { return VarIsEmptyOrNull(V) ? QString() : V.toString(); }

void ShowInfoBox(const QString& Text) {
  VelDialogs::MessageBox(Text, QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
}

// Runs Action at the end of a scope, also when an exception passes.
template <class F>
struct TFinally {
  F Action;
  // Destructors are noexcept by default: an exception leaving Action would end the program.
  ~TFinally() { Action(); }
};
template <class F>
TFinally(F) -> TFinally<F>;

}  // namespace VelBaseEditor_cpp

using namespace VelBaseEditor_cpp;

TVelBaseEditor::TVelBaseEditor(QWidget* AOwner, TVelFormInfo* FormInfo)
    : FDataProviderManager(std::make_unique<TVelDataProviderManager>()),
      FOwner(AOwner),
      FFormInfo(FormInfo),
      FLookupProvider(VelCreateLookupProvider()) {}

TVelBaseEditor::~TVelBaseEditor() {
  // The subscribed callback captures this, so the cache would otherwise call into a destroyed
  // editor.
  if (FSubscriberId != -1 && FDataDicManager) FDataDicManager->RemoveSubscriber(FSubscriberId);
}

void TVelBaseEditor::SetDataDicManager(TVelDataDicManager* Value) {
  if (Value == FDataDicManager) return;
  if (FSubscriberId != -1 && FDataDicManager) FDataDicManager->RemoveSubscriber(FSubscriberId);
  // Cleared before subscribing, because AddSubscriber may raise. The editor is then left with no
  // cache and no id, and the destructor has nothing to give back.
  FSubscriberId = -1;
  FDataDicManager = nullptr;
  if (!Value) return;
  FSubscriberId = Value->AddSubscriber([this](TVelDataDicManager* Sender, const QString& Name, const QString& V) {
    DataDicValueAdded(Sender, Name, V);
  });
  FDataDicManager = Value;
}

void TVelBaseEditor::SetLookupProvider(std::unique_ptr<IVelLookupProvider> Value) {
  FLookupProvider = std::move(Value);
}

bool TVelBaseEditor::HasEdit(const QString& Name) const { return FindEditInfo(Name) != nullptr; }

TVelEditInfo& TVelBaseEditor::AddEditInfo(const TVelEditInfo& EditInfo) {
  if (HasEdit(EditInfo.Name())) throw EVelError(QStringLiteral("控件 %1 已经存在。").arg(EditInfo.Name()));
  auto copy = std::make_unique<TVelEditInfo>();
  copy->Assign(EditInfo);
  if (copy->ProviderType() == dptDataDic && !copy->Provider().isEmpty()) AddDataDicName(copy->Provider());
  // The hash value, the entry in FIndexedNames and the entry in FEditInfos must share one
  // position. Edits are only ever appended, which keeps positions valid, and the unique_ptr keeps
  // returned references valid while the vector grows.
  FEditIndex.insert(copy->Name().toCaseFolded(), int(FEditInfos.size()));
  FIndexedNames.push_back(copy->Name());
  FEditInfos.push_back(std::move(copy));
  return *FEditInfos.back();
}

TVelEditInfo* TVelBaseEditor::GetEditInfo(int Index) const {
  if (Index < 0 || Index >= EditInfoCount()) throw EVelListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return FEditInfos[size_t(Index)].get();
}

TVelEditInfo* TVelBaseEditor::FindEditInfo(const QString& Name) const {
  // The index by name first (forms of a few hundred edits look names up
  // for every value); a name changed after adding is still found below.
  const auto it = FEditIndex.constFind(Name.toCaseFolded());
  // The name is compared again because the index keeps the old key after a rename: if "A" became
  // "B", the key "a" still leads to that edit, which must not answer for "A".
  if (it != FEditIndex.constEnd() && FEditInfos[size_t(*it)]->Name().compare(Name, Qt::CaseInsensitive) == 0)
    return FEditInfos[size_t(*it)].get();
  // Only an edit renamed after adding can be missing from the index: an
  // edit still holding the string it was indexed under is passed over
  // (adding a form's edits looked each new name up against all before it).
  for (size_t i = 0; i < FEditInfos.size(); ++i) {
    const QString& current = FEditInfos[i]->Name();
    const QString& indexed = FIndexedNames[i];
    // Compares buffer addresses, not characters. The indexed copy shares its buffer with the
    // edit's name through QString's implicit sharing, and holding that copy keeps the buffer from
    // being reused for another name. A name that was set again to equal text merely costs one real
    // comparison.
    if (current.constData() == indexed.constData() && current.size() == indexed.size()) continue;
    if (current.compare(Name, Qt::CaseInsensitive) == 0) return FEditInfos[i].get();
  }
  return nullptr;
}

void TVelBaseEditor::AddDataDicName(const QString& Name) {
  if (!Name.isEmpty() && !FDataDicNames.contains(Name)) FDataDicNames << Name;
}

void TVelBaseEditor::AddDataDicValue(const QString& DicName, const QString& Value) {
  if (FDataDicManager) FDataDicManager->Add(DicName, Value);
}

void TVelBaseEditor::LoadDataDics() {
  if (FDataDicNames.isEmpty()) return;
  std::unique_ptr<TVelDataDicManager> temporary;
  if (!FDataDicManager) {
    temporary = std::make_unique<TVelDataDicManager>();
    temporary->SetGlobalParamstr(GlobalParamstr());
    FDataDicManager = temporary.get();  // for this call only, without a subscription
  }
  // Declared after temporary and so destroyed before it: the member is cleared while the temporary
  // cache still exists, also when loading raises.
  TFinally restore{[&] {
    if (temporary) FDataDicManager = nullptr;
  }};
  FDataDicManager->Load(FDataDicNames);
  for (const QString& name : FDataDicNames) DataDicLoaded(FDataDicManager->GetItem(name));
}

void TVelBaseEditor::CalcFormulae() {
  for (const auto& e : FEditInfos) {
    if (e->Formula().isEmpty()) continue;
    // Edits are handled in the order they were added, and each result is written at once. A
    // formula that refers to another calculated edit therefore sees its result only if that edit
    // comes earlier.
    if (!VarIsEmptyOrNull(GetValue(e->Name()))) continue;
    SetValue(e->Name(), EvaluateFormula(e->Formula()));
  }
}

QString TVelBaseEditor::ExpandDefaultValue(const QString& Text) const {
  return VelExpandDefaultValue(FGlobalParam, &FSessionParam, Text);
}

QVariant TVelBaseEditor::EvaluateFormula(const QString& Formula) {
  QVariant result = 0;
  try {
    TVelParameters queried;
    if (FOnQueryParameter) queried.SetStr(FOnQueryParameter());
    TVelFormula formula;
    formula.SetFormula(Formula);
    QVariantList args;
    // Calc takes its arguments by position, so each parameter must add exactly one. An edit wins
    // over an inner parameter, and that over a queried one; a name found nowhere is passed as its
    // own text.
    for (const QString& p : formula.Params()) {
      if (HasEdit(p)) args << GetValue(p);
      else if (FInnerParam.Exists(p)) args << FInnerParam.GetValue(p);
      else if (queried.Exists(p)) args << queried.GetValue(p);
      else args << p;
    }
    formula.Calc(args, result);
  } catch (const EVelError& e) {
    ShowInfoBox(e.Message());
  } catch (const std::exception& e) {
    ShowInfoBox(QString::fromUtf8(e.what()));
  }
  return result;
}

QString TVelBaseEditor::GetSequenceNo(const TVelEditInfo& EditInfo) {
  // A local set, so the numbering entries do not end up among the editor's own values. The edit's
  // provider serves as both the rule name and the format.
  TVelParameters session(GetSessionParamstr());
  session.SetValue(QStringLiteral("SequenceName"), EditInfo.Provider());
  session.SetValue(QStringLiteral("SequenceNo_TableName"), EditInfo.TableName());
  session.SetValue(QStringLiteral("SequenceNo_FieldName"), EditInfo.FieldName());
  session.SetValue(QStringLiteral("SequenceNo_Format"), EditInfo.Provider());
  QString seqno, rststr;
  int rstno = 0;
  QVariant rstrs;
  if (!GetNextSequenceNo(GlobalParamstr(), session.Str(), seqno, rstno, rststr, rstrs)) return QString();
  return seqno;
}

QString TVelBaseEditor::VariableText(const QString& Name) const { return VarText(GetValue(Name)); }

bool TVelBaseEditor::LookupWhereText(const TVelEditInfo& EditInfo, bool UseTypedValue, QString& Where) const {
  Where = EditInfo.LookupWhere();
  QStringList names;
  ExtractVariableNames(Where, names);
  // This applies to a single variable whichever edit it names. With two or more, the text stays
  // and only the edit's own value is blanked: for "$code" and "$dept" opened from the button of
  // code, code is empty and dept keeps its value.
  if (!UseTypedValue && names.size() == 1) {
    Where.clear();  // opened by the button: show every row
    return true;
  }
  if (names.isEmpty()) return true;
  const auto value = [&](const QString& name) -> QString {
    const bool own = name.compare(EditInfo.Name(), Qt::CaseInsensitive) == 0 ||
                     name.compare(QLatin1String("componentparam"), Qt::CaseInsensitive) == 0;
    if (own && !UseTypedValue) return QString();
    return VariableText(name);
  };
  QString filled, refused;
  // On refusal, refused carries the variable's name, which is turned into the edit's caption for
  // the message. Where then still holds the unfilled text, so callers must stop on false.
  if (!VelSubstituteSqlValues(Where, value, filled, &refused)) {
    const TVelEditInfo* edit = FindEditInfo(refused);
    const QString caption = edit && !edit->Caption().isEmpty() ? edit->Caption() : refused;
    ShowInfoBox(QStringLiteral("“%1”的值不是有效的数字，无法查找。").arg(caption));
    return false;
  }
  Where = filled;
  return true;
}

bool TVelBaseEditor::PrepareLookupProvider() {
  if (!FLookupProvider) {
    ShowInfoBox(QStringLiteral("没有可用的数据选择功能。"));
    return false;
  }
  TVelParameters session(GetSessionParamstr());
  if (FOnQueryParameter) session.AddParamstr(FOnQueryParameter());
  // Must come before the global set is handed over below. It changes the editor's own set, so edit
  // actions run later receive the entry too; the queried parameters above go only into the local
  // session copy.
  FGlobalParam.SetValue(QStringLiteral("功能信息.来源系统"), FGlobalParam.GetValue(QStringLiteral("功能信息.所属系统")));
  FLookupProvider->SetGlobalParamstr(GlobalParamstr());
  FLookupProvider->SetSessionParamstr(session.Str());
  return true;
}

void TVelBaseEditor::LookupEdit(const TVelEditInfo& EditInfo, bool UseTypedValue) {
  // Saving and restoring the input method around the lookup is a Windows
  // keyboard-layout facility; input methods here keep their own state.
  QString where;
  if (!LookupWhereText(EditInfo, UseTypedValue, where) || !PrepareLookupProvider()) return;
  TVelRecordsetPtr rec;
  if (!FLookupProvider->Lookup(QStringLiteral("数据选择"), EditInfo.Provider(), where, rec) || !rec) return;
  const TVelKeyValues& mappings = EditInfo.Mappings();
  for (int i = 0; i < mappings.Count(); ++i) {
    const QString target = mappings.GetKey(i), field = mappings.GetValueAt(i);
    QVariant value;
    // A mapping's key is the target and its value the record's field. If the field is missing or
    // the record is at its end, value stays invalid and is still written, replacing what the
    // target held.
    if (rec->HasField(field) && !rec->Eof()) value = rec->Value(field);
    if (HasEdit(target)) SetValue(target, value);
    else FInnerParam.SetValue(target, value);
  }
}

TVelEditAction* TVelBaseEditor::CachedEditAction(const TVelEditButtonInfo& ButtonInfo) const {
  const auto it = FEditActions.find(&ButtonInfo);
  return it == FEditActions.end() ? nullptr : it->second.get();
}

void TVelBaseEditor::ExecuteEditAction(const TVelEditInfo& EditInfo, const TVelEditButtonInfo& ButtonInfo,
                                       const QVariant& SessionParamstr, const QRect& ScreenRect) {
  // The action is taken out of the cache while it runs, so pressing the same button again from
  // within creates a second action instead of re-entering this one. The key is the address of
  // ButtonInfo, which must therefore stay the same object for as long as its action is cached.
  std::unique_ptr<TVelEditAction> action;
  if (auto it = FEditActions.find(&ButtonInfo); it != FEditActions.end()) {
    action = std::move(it->second);
    FEditActions.erase(it);
  } else {
    action = VelCreateEditAction(ButtonInfo.ButtonClassName());
  }
  TFinally keep{[&] {
    // Asked only after the run, also when Execute raises. An action that does not want to be kept
    // is destroyed on return.
    if (action && action->SuggestCache()) FEditActions[&ButtonInfo] = std::move(action);
  }};
  // Everything is set on every run, since a cached action still carries the values of its previous
  // one.
  action->SetGlobalParamstr(GlobalParamstr());
  action->SetRecordParamstr(RecordParamstr());
  action->SetSessionParamstr(SessionParamstr);
  action->SetDataDicManager(FDataDicManager);
  action->SetEditButtonInfo(&ButtonInfo);
  action->SetEditInfo(&EditInfo);
  action->SetEditRect(ScreenRect);
  action->SetEditor(this);
  action->SetFunctionSchema(nullptr);
  action->Execute();
}
