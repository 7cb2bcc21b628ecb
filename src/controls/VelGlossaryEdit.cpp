/*
 * Combines free text with phrases ticked in a popup list, and keeps the result in FGloValue as one
 * comma text. Typing reaches FGloValue through Change, while values from the field or the popup go
 * through InternalSetValue, which sets value and text together under FInternalText. DropDown hands
 * the current text to the popup, and CloseUp merges the ticked phrases back with SetEditValue.
 * While the list is open, KeyDown passes navigation keys on to it and leaves the others to the
 * edit.
 */
#include "controls/VelGlossaryEdit.h"

#include "controls/VelCommaText.h"
#include "controls/VelGsy.h"
#include "controls/VelPopup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

TVelCustomGlossaryEdit::TVelCustomGlossaryEdit(QWidget* parent) : TVelCustomDBEdit(parent) {
  SetMainButton(std::make_unique<TVisibleEditButton>(this));
  FEditButton->Set_Style(ebsGlyph);
  FEditButton->Set_GlyphKind(gkGloss);
  TEditButton* add = FEditButtons->Add();
  add->Set_Style(ebsGlyph);
  add->Set_GlyphKind(gkFile);
  add->Set_ShortCut(QKeySequence(Qt::Key_Insert));
  DataChanged();
}

TVelCustomGlossaryEdit::~TVelCustomGlossaryEdit() { FCloser.reset(); }

// The button added in the constructor is the first in FEditButtons; the main button is held apart
// in FEditButton. The _NewButton properties go through here and do nothing, or return an empty
// result, if the collection is empty.
TEditButton* TVelCustomGlossaryEdit::NewButton() const {
  return FEditButtons->Count() > 0 ? FEditButtons->GetButton(0) : nullptr;
}

bool TVelCustomGlossaryEdit::_NewButtonEnable() const { return NewButton() && NewButton()->_Enable(); }
void TVelCustomGlossaryEdit::Set_NewButtonEnable(bool value) {
  if (NewButton()) NewButton()->Set_Enable(value);
}
bool TVelCustomGlossaryEdit::_NewButtonVisible() const { return NewButton() && NewButton()->_Visible(); }
void TVelCustomGlossaryEdit::Set_NewButtonVisible(bool value) {
  if (NewButton()) NewButton()->Set_Visible(value);
}
QString TVelCustomGlossaryEdit::_NewButtonHelpStr() const { return NewButton() ? NewButton()->_Hint() : QString(); }
void TVelCustomGlossaryEdit::Set_NewButtonHelpStr(const QString& value) {
  if (NewButton()) NewButton()->Set_Hint(value);
}

// FPhrases and FFlags grow together, so that one index fits both. A duplicate returns before
// either list or the popup is touched.
bool TVelCustomGlossaryEdit::_AddItems(const QString& itemName, const QString& isCheck) {
  const QString name = itemName.trimmed();
  if (VelCommaIndexOf(FPhrases, name) >= 0) return false;
  FPhrases << name;
  FFlags << isCheck.left(8);
  GetPopupGlossary()->AddItems(name, isCheck.left(8));
  if (!ReadOnly() && FDataLink->Edit()) {
    // The whole value is replaced by the ticked phrases of the list. FPopup exists by now, as
    // GetPopupGlossary was called above.
    InternalSetValue(FPopup->SelValue());
    if (hasFocus()) selectAll();
  }
  return true;
}

void TVelCustomGlossaryEdit::_ClearItems() {
  FPhrases.clear();
  FFlags.clear();
  GetPopupGlossary()->ClearItems();
  if (!ReadOnly() && FDataLink->Edit()) {
    InternalSetValue(QVariant());
    if (hasFocus()) selectAll();
  }
}

// With the phrases A, B and C, the text "A,x" and B ticked, the list first becomes A, x, B. A is a
// phrase that is no longer ticked and goes, x is no phrase and stays, so the value is "x,B".
// Without any text the ticked phrases are taken as they are.
void TVelCustomGlossaryEdit::SetEditValue(const QString& addint, const QString& selvalue) {
  if (addint.isEmpty()) {
    InternalSetValue(selvalue);
    return;
  }
  const QStringList ticked = VelCommaSplit(selvalue);
  QStringList result = VelCommaSplit(addint);
  for (const QString& t : ticked)
    if (VelCommaIndexOf(result, t) < 0) result << t;
  // Phrases of the list that are no longer ticked go; typed text stays.
  for (int i = int(result.size()) - 1; i >= 0; --i)
    if (VelCommaIndexOf(FPhrases, result[i]) >= 0 && VelCommaIndexOf(ticked, result[i]) < 0) result.removeAt(i);
  InternalSetValue(VelCommaJoin(result));
}

bool TVelCustomGlossaryEdit::_Validity() {
  if (!GetText().isEmpty() || _Empty()) return true;
  VelReportEmpty(_EditLabel());
  // The focus is moved here so that the user can fill in the edit, provided it can take input.
  if (isEnabled() && isVisible()) setFocus(Qt::OtherFocusReason);
  return false;
}

// Puts the old flag back instead of clearing it, so a call made while the flag is set doesn't end
// the outer one's protection.
void TVelCustomGlossaryEdit::SetTextInternally(const QString& text) {
  const bool old = FInternalText;
  FInternalText = true;
  SetText(text);
  FInternalText = old;
}

void TVelCustomGlossaryEdit::InternalSetValue(const QVariant& value) {
  const QString text = VarIsEmptyOrNull(value) ? QString() : value.toString();
  // Null and empty text both become an invalid QVariant, so UpdatePostData hands on no value
  // rather than an empty string.
  if (text.isEmpty()) {
    FGloValue = QVariant();
    SetTextInternally(QString());
  } else {
    FGloValue = text;
    SetTextInternally(text);
  }
}

void TVelCustomGlossaryEdit::InternalSetText(const QString& text) { SetTextInternally(text); }

void TVelCustomGlossaryEdit::DataChanged() {
  TakeFieldMaxLength();
  InternalSetValue(FDataLink->Value());
  UpdateControlReadOnly();
  SetModified(false);
}

void TVelCustomGlossaryEdit::UpdatePostData() { FDataLink->SetValue(FGloValue); }

void TVelCustomGlossaryEdit::Change() {
  TVelCustomDBEdit::Change();
  // Text set by the edit itself is skipped, because InternalSetValue has already stored the value
  // that belongs to it.
  if (!FInternalText) FGloValue = GetText();
}

void TVelCustomGlossaryEdit::EditButtonClick(TEditButtonControl* sender) {
  // Control 0 belongs to the main button and control 1 to the one for new phrases. The owner is
  // told before the base class handles the click.
  if (FOnNewItems && ButtonControlCount() > 1 && sender == ButtonControl(1)) FOnNewItems(ButtonControl(1));
  TVelCustomDBEdit::EditButtonClick(sender);
}

TPopupGlossary* TVelCustomGlossaryEdit::GetPopupGlossary() {
  if (!FPopup) FPopup = new TPopupGlossary(this, this);
  return FPopup;
}

void TVelCustomGlossaryEdit::DropDown() {
  TVelCustomDBEdit::DropDown();
  if (FGlossaryVisible) return;
  TPopupGlossary* popup = GetPopupGlossary();
  // Taken from the text on screen, so phrases already in it can be ticked when the list opens.
  popup->SetValue(GetText().isEmpty() ? QVariant() : QVariant(GetText()));
  popup->SetFlat(_Flat());
  VelShowPopupAt(this, popup, 0);
  FGlossaryVisible = true;
  FDroppedDown = true;
  FCloser = std::make_unique<TVelPopupCloser>(this, this, popup);
  deselect();
}

void TVelCustomGlossaryEdit::CloseUp(bool Accept) {
  if (!FGlossaryVisible) return;
  // Cleared before the focus moves and the popup hides, so that a call to CloseUp caused by either
  // returns at once.
  FGlossaryVisible = false;
  FCloser.reset();
  QWidget* focus = QApplication::focusWidget();
  // The focus is fetched back before the popup hides, as Qt would otherwise pass it on to some
  // other widget.
  if (focus && (focus == FPopup || FPopup->isAncestorOf(focus))) setFocus(Qt::OtherFocusReason);
  FPopup->hide();
  if (Accept && !ReadOnly() && FDataLink->Edit()) {
    const QVariant v = FPopup->GetValue();
    // A cancelled popup returns the value it was opened with. Merging that into the same text
    // neither adds nor removes a phrase.
    SetEditValue(GetText(), VarIsEmptyOrNull(v) ? QString() : v.toString());
    if (hasFocus()) selectAll();
  }
  FDroppedDown = false;
  TVelCustomDBEdit::CloseUp(Accept);
}

void TVelCustomGlossaryEdit::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  // Leaves out the keypad modifier, which would otherwise make a plain arrow key from the keypad
  // fail the comparison with NoModifier.
  const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (FGlossaryVisible) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      CloseUp(true);
      key = 0;
      return;
    }
    if (key == Qt::Key_Escape) {
      CloseUp(false);
      key = 0;
      return;
    }
    // Home and End go to the list with Ctrl held; without it they still move the caret in the
    // text.
    const bool nav = key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down ||
                     key == Qt::Key_Space ||
                     ((key == Qt::Key_Home || key == Qt::Key_End) && (mods & Qt::ControlModifier));
    if (nav) {
      QKeyEvent forwarded(QEvent::KeyPress, key, shift, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
      FPopup->ForwardKey(&forwarded);
      key = 0;
      return;
    }
  }
  // With three characters selected from position 2, Left puts the caret at 2 and Right at 2 + 3 -
  // 1 = 4. The key isn't cleared, so the base class still handles it afterwards.
  if ((key == Qt::Key_Left || key == Qt::Key_Right) && mods == Qt::NoModifier && GetSelLength() > 1) {
    const int start = GetSelStart();
    const int target = key == Qt::Key_Left ? start : start + GetSelLength() - 1;
    deselect();
    setCursorPosition(target);
  }
  TVelCustomDBEdit::KeyDown(key, shift);
}

void TVelCustomGlossaryEdit::KeyPress(QChar& ch) {
  if (FGlossaryVisible && (ch == u'\r' || ch == QChar(0x1B))) {
    CloseUp(ch == u'\r');
    ch = QChar();
    return;
  }
  TVelCustomDBEdit::KeyPress(ch);
}

void TVelCustomGlossaryEdit::FocusLost() {
  // Closes the list without taking its ticks once the focus is outside it.
  if (FGlossaryVisible && FocusLeftPopup(FPopup)) CloseUp(false);
  TVelCustomDBEdit::FocusLost();
}

void TVelCustomGlossaryEdit::wheelEvent(QWheelEvent* e) {
  if (FGlossaryVisible) {
    // The popup moves its highlight by the wheel, so the edit must not handle the event as well.
    QCoreApplication::sendEvent(FPopup, e);
    return;
  }
  // Over an editable edit the wheel does nothing.
  if (e->modifiers() == Qt::NoModifier && !ReadOnly()) {
    e->accept();
    return;
  }
  TVelCustomDBEdit::wheelEvent(e);
}
