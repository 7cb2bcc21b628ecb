#pragma once
// TVelBaseEditor: the root of every record editor (single-record dialogs,
// query and parameter dialogs, detail rows, property grids). An editor is
// built on a host widget from one form definition and exchanges values with
// its host only as parameter strings. The host protocol (docs/editors.md):
//   create (AOwner, FormInfo) -> SetGlobalParamstr -> SetDataDicManager ->
//   [SetRecordParamstr, SetFunctionSchema, SetOnQueryParameter] ->
//   Initialize -> Reset or SetSessionParamstr -> ... -> Validate ->
//   SessionParamstr -> free.
// The base gives descendants the shared services: edit-info bookkeeping,
// formulas, default values, sequence numbers, dictionaries, lookups and
// edit-button actions.
#include "core/VelClassRegistry.h"
#include "core/VelParameters.h"
#include "editors/VelEditAction.h"

#include <QHash>
#include <QRect>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWidget;
class TVelFormInfo;
class TVelEditInfo;
class TVelEditButtonInfo;
class TVelFunctionSchema;
class TVelDataDicManager;
class TVelDataDicItem;
class TVelDataProviderManager;
class IVelLookupProvider;

// Asked for extra parameters (a paramstr) by formulas and lookups.
using TVelQueryParameter = std::function<QVariant()>;

class TVelBaseEditor : public IVelRecordEditor {
  VEL_ROOT_CLASS(TVelBaseEditor, QWidget*, TVelFormInfo*)

public:
  // AOwner is the host widget the descendants build on; FormInfo is
  // borrowed (either may be null for an editor built by hand).
  TVelBaseEditor(QWidget* AOwner, TVelFormInfo* FormInfo);
  ~TVelBaseEditor() override;
  TVelBaseEditor(const TVelBaseEditor&) = delete;
  TVelBaseEditor& operator=(const TVelBaseEditor&) = delete;

  // ---- the protocol ----
  virtual void Initialize() {}
  virtual bool Validate() { return true; }
  virtual void Reset() {}
  virtual void RefreshDataDics() {}
  virtual void SetEnabled(const QString& Name, bool Enabled) {}
  virtual void SetVisible(const QString& Name, bool Visible) {}
  virtual void SetFocus() {}

  bool HasEdit(const QString& Name) const override;
  QVariant GetValue(const QString& Name) const override { return QVariant(); }
  void SetValue(const QString& Name, const QVariant& Value) override {}
  // Called by the data-dictionary cache when a value was added to one of
  // its dictionaries, and by LoadDataDics once per dictionary.
  virtual void DataDicValueAdded(TVelDataDicManager* Sender, const QString& DicName, const QString& Value) {}
  virtual void DataDicLoaded(TVelDataDicItem& Item) {}

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  QVariant RecordParamstr() const { return FRecordParam.Str(); }
  void SetRecordParamstr(const QVariant& Value) { FRecordParam.SetStr(Value); }
  // The editor's values; writing them clears Changed.
  QVariant SessionParamstr() const { return GetSessionParamstr(); }
  virtual QVariant GetSessionParamstr() const { return FSessionParam.Str(); }
  virtual void SetSessionParamstr(const QVariant& Value) {
    FSessionParam.SetStr(Value);
    FChanged = false;
  }

  TVelDataDicManager* DataDicManager() const { return FDataDicManager; }
  // Stores the cache (borrowed; it must outlive the editor) and subscribes
  // to it; a previous subscription is given back first. Raises the cache's
  // "已经达到最大订阅数。" when it has no free slot.
  void SetDataDicManager(TVelDataDicManager* Value);
  int SubscriberId() const { return FSubscriberId; }
  TVelFunctionSchema* FunctionSchema() const { return FFunctionSchema; }
  void SetFunctionSchema(TVelFunctionSchema* Value) { FFunctionSchema = Value; }
  bool Changed() const { return FChanged; }
  void SetChanged(bool Value) { FChanged = Value; }
  const TVelQueryParameter& OnQueryParameter() const { return FOnQueryParameter; }
  void SetOnQueryParameter(TVelQueryParameter Value) { FOnQueryParameter = std::move(Value); }
  // The lookup provider (owned); new editors take one from the installed
  // factory (VelSetLookupProviderFactory).
  IVelLookupProvider* LookupProvider() const { return FLookupProvider.get(); }
  void SetLookupProvider(std::unique_ptr<IVelLookupProvider> Value);
  TVelDataProviderManager& DataProviderManager() { return *FDataProviderManager; }
  QWidget* Owner() const { return FOwner; }
  TVelFormInfo* FormInfo() const { return FFormInfo; }
  TVelParameters& InnerParam() { return FInnerParam; }

  // Fills every edit with a formula that holds no value (Null or Empty).
  void CalcFormulae();

  // ---- services for descendants (public so hosts and tests reach them) ----
  // Keeps a copy of the description; raises "控件 X 已经存在。" for a name
  // already present.
  TVelEditInfo& AddEditInfo(const TVelEditInfo& EditInfo);
  TVelEditInfo* GetEditInfo(int Index) const;
  TVelEditInfo* FindEditInfo(const QString& Name) const;
  int EditInfoCount() const { return int(FEditInfos.size()); }
  void AddDataDicName(const QString& Name);
  const QStringList& DataDicNames() const { return FDataDicNames; }
  void AddDataDicValue(const QString& DicName, const QString& Value);
  // Loads every collected dictionary in one call (through a temporary
  // cache when none is set) and hands each to DataDicLoaded.
  void LoadDataDics();
  QString ExpandDefaultValue(const QString& Text) const;
  // The formula's result; an error is shown in one "信息" box and the
  // result stays what it was (0 when the error came before the calculation).
  QVariant EvaluateFormula(const QString& Formula);
  // The next number of the edit's numbering rule; "" when the call fails.
  QString GetSequenceNo(const TVelEditInfo& EditInfo);
  // Runs the edit's lookup and writes the chosen record through its
  // mappings. UseTypedValue: started by Enter in the edit (filter by what
  // was typed) rather than by its button.
  void LookupEdit(const TVelEditInfo& EditInfo, bool UseTypedValue);
  // The two steps of a lookup: the edit's where text with the record's
  // "$name" values (false, after telling the user, when a value cannot go
  // in), and the provider given the parameter sets (false, after telling
  // the user, without a provider).
  bool LookupWhereText(const TVelEditInfo& EditInfo, bool UseTypedValue, QString& Where) const;
  bool PrepareLookupProvider();
  // Runs the action class of an edit button (see TVelEditAction).
  void ExecuteEditAction(const TVelEditInfo& EditInfo, const TVelEditButtonInfo& ButtonInfo,
                         const QVariant& SessionParamstr, const QRect& ScreenRect);
  // The action kept for a button (SuggestCache), or null.
  TVelEditAction* CachedEditAction(const TVelEditButtonInfo& ButtonInfo) const;

protected:
  TVelParameters FGlobalParam;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  TVelParameters FInnerParam;
  bool FChanged = false;

private:
  QString VariableText(const QString& Name) const;

  QStringList FDataDicNames;
  int FSubscriberId = -1;
  std::vector<std::unique_ptr<TVelEditInfo>> FEditInfos;
  QHash<QString, int> FEditIndex;  // case-folded name -> position in FEditInfos
  std::vector<QString> FIndexedNames;  // each edit's name as indexed (a renamed edit holds another string)
  std::map<const TVelEditButtonInfo*, std::unique_ptr<TVelEditAction>> FEditActions;
  TVelDataDicManager* FDataDicManager = nullptr;
  std::unique_ptr<TVelDataProviderManager> FDataProviderManager;
  TVelFunctionSchema* FFunctionSchema = nullptr;
  QWidget* FOwner = nullptr;
  TVelFormInfo* FFormInfo = nullptr;
  std::unique_ptr<IVelLookupProvider> FLookupProvider;
  TVelQueryParameter FOnQueryParameter;
};
