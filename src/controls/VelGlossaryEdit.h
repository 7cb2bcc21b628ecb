#pragma once
// The input of multiple-choice fields: free text plus phrases ticked in a
// drop-down phrase list. The value is the edit's text, the phrases as
// comma text; a second button (Insert) asks the owner for a new phrase.
#include "controls/VelCustomDBEdit.h"

#include <memory>

class TPopupGlossary;
class TVelPopupCloser;

class TVelCustomGlossaryEdit : public TVelCustomDBEdit {
  Q_OBJECT
public:
  explicit TVelCustomGlossaryEdit(QWidget* parent = nullptr);
  ~TVelCustomGlossaryEdit() override;

  // Adds a phrase (its IsCheck flag cut to 8 characters); false when the
  // phrase, blanks trimmed, is already there.
  bool _AddItems(const QString& itemName, const QString& isCheck = QString());
  // Removes every phrase; an editable edit loses its value.
  void _ClearItems();
  QStringList Phrases() const { return FPhrases; }
  QString PhraseFlag(int index) const { return FFlags.value(index); }

  bool _NewButtonEnable() const;
  void Set_NewButtonEnable(bool value);
  bool _NewButtonVisible() const;
  void Set_NewButtonVisible(bool value);
  QString _NewButtonHelpStr() const;
  void Set_NewButtonHelpStr(const QString& value);
  void Set_OnNewItemsEvent(TNotifyEvent e) { FOnNewItems = std::move(e); }

  // Merges the popup's ticked phrases into the typed text.
  void SetEditValue(const QString& addint, const QString& selvalue);
  bool _Validity() override;

  TPopupGlossary* GetPopupGlossary();
  bool GlossaryVisible() const { return FGlossaryVisible; }
  void DropDown() override;
  void CloseUp(bool Accept) override;

protected:
  QVariant GetEditValue() override { return FGloValue; }
  void InternalSetValue(const QVariant& value) override;
  void InternalSetText(const QString& text) override;
  void DataChanged() override;
  void UpdatePostData() override;
  void Change() override;
  void EditButtonClick(TEditButtonControl* sender) override;
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  void KeyPress(QChar& ch) override;
  void FocusLost() override;
  void wheelEvent(QWheelEvent* e) override;

private:
  void SetTextInternally(const QString& text);
  TEditButton* NewButton() const;
  bool FInternalText = false;
  QVariant FGloValue;
  bool FGlossaryVisible = false;
  TPopupGlossary* FPopup = nullptr;
  std::unique_ptr<TVelPopupCloser> FCloser;
  QStringList FPhrases;
  QStringList FFlags;
  TNotifyEvent FOnNewItems;
};

class TVelGlossaryEdit : public TVelCustomGlossaryEdit {
  Q_OBJECT
public:
  using TVelCustomGlossaryEdit::TVelCustomGlossaryEdit;
};
