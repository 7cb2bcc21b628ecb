/*
 * Filters what is typed into the one-line edit and gives the multi-line memo a caption label, a
 * focus colour and a stored value kept apart from its text. In the line edit each typed character
 * passes the kind's test before the base class sees it, and an integer edit has its text read as a
 * whole on exit. In the memo, assignment and loss of focus both end in one change test, which
 * stores the value and then calls the change handler; typing alone does not reach it. Moves,
 * resizes and label settings all lead to one routine that places the label.
 */
#include "controls/VelEdit.h"

#include "platform/dialogs/VelDialogs.h"

#include <QFocusEvent>
#include <QTextDocument>
#include <QKeyEvent>

namespace VelEditImpl {
bool IsAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsAsciiDigitChar(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsChineseChar(QChar c) {
  const ushort u = c.unicode();
  return (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
         (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF);
}

// Reads a 32-bit integer as the text-to-integer conversion does: leading
// blanks, an optional sign and decimal digits, nothing after them.
bool TextToInt(const QString& text, int& value) {
  int i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  // Only blanks before the number are dropped: "  12" reads as 12, while "12 " fails on its last
  // character.
  const QString rest = text.mid(i);
  if (rest.isEmpty()) return false;
  for (int k = 0; k < rest.size(); ++k) {
    const QChar c = rest[k];
    if (!(IsAsciiDigitChar(c) || (k == 0 && (c == u'-' || c == u'+')))) return false;
  }
  bool ok = false;
  // Reading in 64 bits lets the range test reject 2147483648, and a lone sign or a longer run of
  // digits fails through ok. On failure value is left untouched.
  const qint64 v = rest.toLongLong(&ok);
  if (!ok || v < INT32_MIN || v > INT32_MAX) return false;
  value = int(v);
  return true;
}
}  // namespace VelEditImpl

using namespace VelEditImpl;

bool VelFmtAccepts(TFmtType kind, QChar ch) {
  if (kind == TFmtType::etAllPrintable) return true;
  // Backspace passes for every kind, so a filter never stops the user from deleting.
  if (ch == u'\b') return true;
  switch (kind) {
    case TFmtType::etCharacter: return ch == u' ' || IsAsciiLetter(ch);
    case TFmtType::etDigital: return IsAsciiDigitChar(ch);
    case TFmtType::etString: return ch == u' ' || IsAsciiDigitChar(ch) || IsAsciiLetter(ch);
    // Characters are judged one at a time, so the place and number of signs and points are not
    // checked here.
    case TFmtType::etNumeral: return ch == u'-' || ch == u'.' || IsAsciiDigitChar(ch);
    case TFmtType::etInteger: return ch == u'-' || IsAsciiDigitChar(ch);
    case TFmtType::etChinese: return IsChineseChar(ch);
    case TFmtType::etDigitalnChar: return ch == u' ' || IsAsciiDigitChar(ch) || IsAsciiLetter(ch) || IsChineseChar(ch);
    default: return true;
  }
}

// ------------------------------------------------------------------ TVelEdit

TVelEdit::TVelEdit(QWidget* parent, bool emptyAllowed) : TVelCustomDBEdit(parent, emptyAllowed) {
  setFocusPolicy(Qt::StrongFocus);
}

void TVelEdit::Set_FmtStr(TFmtType value) {
  if (value == FFmtStr) return;
  FFmtStr = value;
  SetAlignment(Qt::AlignLeft);
}

void TVelEdit::KeyPress(QChar& ch) {
  // A refused character becomes the null character, and the base class is still called with it.
  if (!VelFmtAccepts(FFmtStr, ch)) ch = QChar();
  TVelCustomDBEdit::KeyPress(ch);
}

void TVelEdit::DoExit() {
  if (FFmtStr == TFmtType::etInteger) {
    const QString t = GetText();
    if (!t.isEmpty()) {
      int v = 0;
      if (!TextToInt(t, v)) {
        // Must come before the throw, which leaves the method and so skips the base class's exit.
        RefocusAfterFailedExit();
        throw EVelEditError(VelEditText::InvalidInteger() + t);
      }
      // The text is rewritten in plain form before the base class's exit runs: "+007" becomes "7".
      SetText(QString::number(v));
    }
  }
  TVelCustomDBEdit::DoExit();
}

// ------------------------------------------------------------------ TVelMemo

TVelMemo::TVelMemo(QWidget* parent, bool emptyAllowed) : QPlainTextEdit(parent), FEmpty(emptyAllowed) {
  setFocusPolicy(Qt::StrongFocus);
  setTabChangesFocus(true);
  SetColor(clVelWindow);
  FEditLabel = new TVelLabel(this, parentWidget());
  FEditLabel->setBuddy(this);
  FEditLabel->OnResized = [this] { PlaceLabel(); };
  if (parentWidget()) FEditLabel->show();
  VelColourCaption(FEditLabel, FEmpty);
  PlaceLabel();
}

TVelMemo::~TVelMemo() {
  // The guarded pointer turns null if the label was destroyed first, so it is not deleted twice.
  if (FEditLabel) delete FEditLabel.data();
}

void TVelMemo::ChangeTest(const QVariant& value) {
  if (!VelValueDiffers(FValue, value)) return;
  // An empty value stays empty, null becomes an empty string and anything else is kept as text, so
  // a number 5 is stored as "5". The handler runs after the store and sees the new value.
  FValue = VarIsEmpty(value) ? QVariant() : QVariant(VarIsNull(value) ? QString() : value.toString());
  if (FValueChanged) FValueChanged(this, FValue);
}

void TVelMemo::Set_Value(const QVariant& value) {
  const QString text = VarIsEmptyOrNull(value) ? QString() : value.toString();
  // Emptying a memo that is empty and has nothing to undo leaves it as it
  // is; Qt would clear and lay out the document anew all the same (a form
  // empties each of its memos when made and again when reset). The change
  // is announced as setting the text does.
  const QTextDocument* doc = document();
  if (text.isEmpty() && doc->isEmpty() && !doc->isUndoAvailable() && !doc->isRedoAvailable() && !doc->isModified())
    emit textChanged();
  else
    setPlainText(text);
  // Comes after the text is set, so the change handler finds the new text in the memo.
  ChangeTest(value);
}

void TVelMemo::_SetDefault() {
  // The value is dropped directly, without the change test, so the value handler is not called.
  FValue = QVariant();
  clear();
}

bool TVelMemo::_Validity() {
  // Looks at the text on screen, not at the stored value, so lines typed since the last focus loss
  // count.
  if (!toPlainText().isEmpty() || FEmpty) return true;
  VelReportEmpty(FEditLabel);
  if (isEnabled() && isVisible()) setFocus(Qt::OtherFocusReason);
  return false;
}

void TVelMemo::_TryFocus() {
  if (isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus)
    setFocus(Qt::OtherFocusReason);
  else
    focusNextPrevChild(true);
}

void TVelMemo::Set_Empty(bool value) {
  FEmpty = value;
  VelColourCaption(FEditLabel, value);
}

void TVelMemo::Set_LabelPosition(TLabelPosition value) {
  FLabelPosition = value;
  PlaceLabel();
}

void TVelMemo::Set_LabelSpacing(int value) {
  FLabelSpacing = value;
  PlaceLabel();
}

void TVelMemo::PlaceLabel() {
  if (FEditLabel) FEditLabel->move(VelLabelPlace(FLabelPosition, geometry(), FEditLabel->size(), FLabelSpacing, false));
}

void TVelMemo::SetMargin(int& margin, int value) {
  if (value == margin || value < 0) return;
  margin = value;
  // The reference names one of the four margin fields, so the new value is already among those
  // passed here.
  setViewportMargins(FLeftMargin, FTopMargin, FRightMargin, FBottomMargin);
}

TVelColor TVelMemo::Color() const { return VelQColorToColor(palette().color(QPalette::Base)); }

void TVelMemo::SetColor(TVelColor value) { VelSetPaletteColor(this, QPalette::Base, VelColorToQColor(value)); }

void TVelMemo::SetBounds(int left, int top, int width, int height) {
  setGeometry(left, top, width, height);
  PlaceLabel();
}

void TVelMemo::focusInEvent(QFocusEvent* e) {
  QPlainTextEdit::focusInEvent(e);
  // Focus coming back from a popup or another window finds the flag still set. Without this return
  // the focus colour would be saved as the old colour and never be undone.
  if (FHasFocus) return;
  FHasFocus = true;
  FOldColor = Color();
  SetColor(FGetFocusColor);
}

void TVelMemo::focusOutEvent(QFocusEvent* e) {
  QPlainTextEdit::focusOutEvent(e);
  // Switching windows or opening a popup does not count as leaving: the colour stays and the value
  // is not taken over yet.
  if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason || !FHasFocus) return;
  FHasFocus = false;
  ChangeTest(QVariant(toPlainText()));
  SetColor(FOldColor);
}

void TVelMemo::keyPressEvent(QKeyEvent* e) {
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !FWantReturns && !ctrl) {
    focusNextPrevChild(true);
    return;
  }
  if (ctrl && e->key() == Qt::Key_Up) {
    focusNextPrevChild(false);
    return;
  }
  if (ctrl && e->key() == Qt::Key_Down) {
    focusNextPrevChild(true);
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

void TVelMemo::moveEvent(QMoveEvent* e) {
  QPlainTextEdit::moveEvent(e);
  PlaceLabel();
}

void TVelMemo::resizeEvent(QResizeEvent* e) {
  QPlainTextEdit::resizeEvent(e);
  PlaceLabel();
}

void TVelMemo::changeEvent(QEvent* e) {
  QPlainTextEdit::changeEvent(e);
  VelCaptionFollows(this, FEditLabel, e);
}

bool TVelMemo::event(QEvent* e) {
  // An enabled change reaches changeEvent through the base class and is handled there, so it is
  // left out here.
  if (e->type() != QEvent::EnabledChange && VelCaptionFollows(this, FEditLabel, e)) PlaceLabel();
  return QPlainTextEdit::event(e);
}
