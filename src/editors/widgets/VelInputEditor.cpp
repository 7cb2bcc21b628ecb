#include "editors/widgets/VelInputEditor.h"

#include "definitions/VelEditUtils.h"

#include <QWidget>

void TVelInputEditor::SetLocked(bool Enabled) {
  for (int i = 0; i < EditInfoCount(); ++i) {
    const TVelEditInfo* info = GetEditInfo(i);
    if (!info->Lock() || !info->Enabled()) continue;
    if (QWidget* c = Control(info->Name())) c->setEnabled(Enabled);
  }
}

void TVelInputEditor::EditEnter(QObject* Sender) {
  TVelSingleEditor::EditEnter(Sender);
  if (TVelEditInfo* info = EditInfoOf(Sender); info && !info->Formula().isEmpty())
    SetValue(info->Name(), EvaluateFormula(info->Formula()));
  if (FOnEnter) FOnEnter(Sender);
}

void TVelInputEditor::EditExit(QObject* Sender) {
  TVelSingleEditor::EditExit(Sender);
  if (FOnExit) FOnExit(Sender);
}
