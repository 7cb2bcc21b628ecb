#pragma once
// The input of drop-down (data-dictionary) fields: a combo box that offers
// the dictionary's values and either remembers a new value typed into it
// (_CanNew) or refuses a value that is not in its list.
#include "controls/VelCustomCombo.h"

class TVelMemoryEdit : public TVelComboBox {
  Q_OBJECT
  VEL_CLASS(TVelMemoryEdit, TVelComboBox)
public:
  explicit TVelMemoryEdit(QWidget* parent = nullptr);
  ~TVelMemoryEdit() override;

  bool _CanNew() const { return FCanNew; }
  void Set_CanNew(bool value) { FCanNew = value; }
  // The typed text (Unassigned when blank); with _CanNew a text not yet in
  // the list is added to it.
  QVariant _Value();
  // Shows the value's text, without a change notification.
  void Set_Value(const QVariant& value);
  void _SetDefault() { Set_Prompt(QString()); }
  bool _HasValue() const { return !Text().isEmpty(); }
  // The hint under the edit that an unlisted value is refused (tests read it).
  QWidget* HintWindow() const;
  bool HintShowed() const { return FHintShowed; }

protected:
  void DoExit() override;
  void mousePressEvent(QMouseEvent* e) override;

private:
  void HideHint();
  bool FCanNew = false;
  QVariant F_Value;
  std::unique_ptr<QLabel> FHintWindow;
  bool FHintShowed = false;
};
