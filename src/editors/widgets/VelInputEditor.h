#pragma once
// TVelInputEditor: the editor of parameter and record dialogs. A formula
// edit is worked out again each time it is entered; the host hears of
// every enter and exit; marked edits can be locked while a record is
// modified.
#include "editors/widgets/VelSingleEditor.h"

#include <functional>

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

private:
  void SetLocked(bool Enabled);
  TVelEditorNotify FOnEnter;
  TVelEditorNotify FOnExit;
};
