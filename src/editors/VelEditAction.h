#pragma once
// Edit-button actions: the classes an edit's buttons name. When a button is
// clicked the record editor creates (or reuses) the named class through the
// class registry, sets the fields below and calls Execute. Descendants put
// their result back with SetEditValue.
#include "core/VelClassRegistry.h"
#include "core/VelParameters.h"

#include <QRect>
#include <QString>
#include <QVariant>

class TVelEditInfo;
class TVelEditButtonInfo;
class TVelDataDicManager;
class TVelFunctionSchema;

// What an edit action may ask of its record editor.
class IVelRecordEditor {
public:
  virtual ~IVelRecordEditor() = default;
  virtual bool HasEdit(const QString& Name) const = 0;
  virtual QVariant GetValue(const QString& Name) const = 0;
  virtual void SetValue(const QString& Name, const QVariant& Value) = 0;
};

class TVelEditAction {
  VEL_ROOT_CLASS(TVelEditAction)

public:
  TVelEditAction() = default;
  virtual ~TVelEditAction() = default;
  TVelEditAction(const TVelEditAction&) = delete;
  TVelEditAction& operator=(const TVelEditAction&) = delete;

  // True: the editor keeps the object for later clicks of the same button
  // and frees it with itself; false (the base): a new object every click.
  virtual bool GetSuggestCache() const { return false; }
  bool SuggestCache() const { return GetSuggestCache(); }
  virtual void Initialize() {}
  virtual void Execute() {}

  // Borrowed; set before every Execute.
  IVelRecordEditor* Editor() const { return FEditor; }
  void SetEditor(IVelRecordEditor* Value) { FEditor = Value; }
  const TVelEditButtonInfo* EditButtonInfo() const { return FEditButtonInfo; }
  void SetEditButtonInfo(const TVelEditButtonInfo* Value) { FEditButtonInfo = Value; }
  const TVelEditInfo* EditInfo() const { return FEditInfo; }
  void SetEditInfo(const TVelEditInfo* Value) { FEditInfo = Value; }
  QRect EditRect() const { return FEditRect; }
  void SetEditRect(const QRect& Value) { FEditRect = Value; }
  TVelDataDicManager* DataDicManager() const { return FDataDicManager; }
  void SetDataDicManager(TVelDataDicManager* Value) { FDataDicManager = Value; }
  TVelFunctionSchema* FunctionSchema() const { return FFunctionSchema; }
  void SetFunctionSchema(TVelFunctionSchema* Value) { FFunctionSchema = Value; }

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  QVariant RecordParamstr() const { return FRecordParam.Str(); }
  void SetRecordParamstr(const QVariant& Value) { FRecordParam.SetStr(Value); }
  QVariant SessionParamstr() const { return FSessionParam.Str(); }
  void SetSessionParamstr(const QVariant& Value) { FSessionParam.SetStr(Value); }

protected:
  // Writes Value into the edit whose button ran this action.
  void SetEditValue(const QVariant& Value);

  TVelParameters FGlobalParam;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  // Room for the results of a proxy call made by a descendant.
  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  const TVelEditInfo* FEditInfo = nullptr;
  IVelRecordEditor* FEditor = nullptr;
  const TVelEditButtonInfo* FEditButtonInfo = nullptr;
  QRect FEditRect;
  TVelDataDicManager* FDataDicManager = nullptr;
  TVelFunctionSchema* FFunctionSchema = nullptr;
};

// Creates the edit action of that class name. Raises EVelClassNotFound for
// an unknown name and EVelError when the class is no edit action.
std::unique_ptr<TVelEditAction> VelCreateEditAction(const QString& ClassName);
