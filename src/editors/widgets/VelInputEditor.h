#pragma once
// TVelInputEditor: the editor of parameter and record dialogs. A formula
// edit is worked out again each time it is entered; the host hears of
// every enter and exit; marked edits can be locked while a record is
// modified.
#include "editors/widgets/VelSingleEditor.h"

#include <functional>

class QMenu;

using TVelEditorNotify = std::function<void(QObject* Sender)>;

class TVelInputEditor : public TVelSingleEditor {
  VEL_CLASS(TVelInputEditor, TVelSingleEditor)

public:
  using TVelSingleEditor::TVelSingleEditor;

  // Disables (enables again) every edit whose info has Lock and Enabled set.
  void LockControls() { SetLocked(false); }
  void UnlockControls() { SetLocked(true); }
  const TVelEditorNotify& OnEnter() const { return FOnEnter; }
  void SetOnEnter(TVelEditorNotify Value) { FOnEnter = std::move(Value); }
  const TVelEditorNotify& OnExit() const { return FOnExit; }
  void SetOnExit(TVelEditorNotify Value) { FOnExit = std::move(Value); }

  void EditEnter(QObject* Sender) override;
  void EditExit(QObject* Sender) override;

  // Opens "字典维护" modally for the dictionary behind the edit; a
  // dictionary that takes no new values answers with a message instead.
  void OpenDataDicEditor(const QString& EditName);
  // The context menu of a dictionary-backed edit: the edit's own entries
  // (when Standard is given) and "字典维护...".
  QMenu* CreateDataDicMenu(const QString& EditName, QMenu* Standard = nullptr);
  // A value added to a dictionary is offered at once by the multiple-choice
  // edits of that dictionary as well.
  void DataDicValueAdded(TVelDataDicManager* Sender, const QString& DicName, const QString& Value) override;

protected:
  TVelGlossaryEdit* CreateGlossaryEdit(QWidget* AOwner, TVelEditInfo& EditInfo) override;
  TVelMemoryEdit* CreateMemoryEdit(QWidget* AOwner, TVelEditInfo& EditInfo) override;

private:
  void AddDataDicMenu(QWidget* Edit, const TVelEditInfo& EditInfo);
  void SetLocked(bool Enabled);
  TVelEditorNotify FOnEnter;
  TVelEditorNotify FOnExit;
};
