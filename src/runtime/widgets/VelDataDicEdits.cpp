/*
 * Copies a dictionary's values into a drop-down edit, using either the caller's manager or a
 * temporary one.
 */
#include "runtime/widgets/VelDataDicEdits.h"

#include "controls/VelMemoryEdit.h"
#include "editors/VelDataDicManager.h"

void InitMemoryEdit(TVelDataDicManager& Manager, const QString& DataDicName, TVelMemoryEdit* MemoryEdit) {
  if (!MemoryEdit) return;
  const TVelDataDicItem& item = Manager.GetItem(DataDicName);
  MemoryEdit->Set_CanNew(true);
  MemoryEdit->SetStyle(item.CanNew ? csDropDown : csDropDownList);
  TVelComboBoxStrings* items = MemoryEdit->Items();
  items->BeginUpdate();
  // Items already in the edit stay, so a second call appends the values again.
  for (const QString& value : item.Values()) items->Add(value);
  items->EndUpdate();
}

void LoadDataDicIntoMemoryEdit(const QVariant& GlobalParamstr, const QString& DataDicName, TVelMemoryEdit* MemoryEdit) {
  // Lives only for this call; InitMemoryEdit hands the edit texts, not the manager.
  TVelDataDicManager manager;
  manager.SetGlobalParamstr(GlobalParamstr);
  InitMemoryEdit(manager, DataDicName, MemoryEdit);
}
