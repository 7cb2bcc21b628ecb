/*
 * Keeps a line edit's text within an edit mask by handling keys, characters and clipboard commands
 * before the line edit does. An edit takes a snapshot from CurrentState, lets FMaskEngine change
 * it and hands it to ApplyState, which shows the text and places the caret. A masked caret is
 * really a one-character selection, made in SetCursor, and FCaretPos remembers which end of a
 * longer selection moves. DoEnter stores the text that Reset restores, and DoExit validates before
 * the base class handles the exit.
 */
#include "controls/VelCustomMaskEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>

TVelCustomMaskEdit::TVelCustomMaskEdit(QWidget* parent, bool emptyAllowed) : TVelCustomEdit(parent, emptyAllowed) {}

void TVelCustomMaskEdit::SetEditMask(const QString& value) {
  if (value == FEditMask) return;
  const int oldStart = GetSelStart();
  // Read with the old engine: once FMaskEngine is replaced, the old mask's literals and blanks
  // can't be told from typed characters.
  const QString valueText = GetText();
  FEditMask = value;
  FMaskEngine = TVelEditMask(value);
  FChanging = true;
  SetWindowText(FMaskEngine.IsMasked() ? FMaskEngine.EditTextFor(valueText) : valueText);
  FChanging = false;
  SetMaxLength(0);
  if (FMaskEngine.IsMasked() && FMaskEngine.MaxChars() > 0) SetMaxLength(FMaskEngine.MaxChars());
  if (hasFocus()) SetCursor(oldStart);
}

void TVelCustomMaskEdit::SetEditText(const QString& value) {
  if (value == text()) return;
  SetWindowText(value);
  CheckCursor();
}

QString TVelCustomMaskEdit::GetText() const { return FMaskEngine.ValueText(text()); }

void TVelCustomMaskEdit::SetText(const QString& value) {
  if (IsMasked())
    SetEditText(FMaskEngine.EditTextFor(value));
  else
    SetWindowText(value);
}

// Clears the modified flag last, so a second Esc finds nothing to undo and KeyPress passes it on.
void TVelCustomMaskEdit::Reset() {
  if (!Modified()) return;
  SetEditText(FOldValue);
  SetModified(false);
}

bool TVelCustomMaskEdit::Validate(const QString& text, int& pos) { return FMaskEngine.Validate(text, pos); }

void TVelCustomMaskEdit::ValidateError() {
  QApplication::beep();
  throw EDBEditError(VelEditText::InvalidMaskInput());
}

void TVelCustomMaskEdit::ValidateEdit() {
  int pos = 0;
  if (IsMasked() && Modified() && !Validate(EditText(), pos)) {
    // Set before setFocus, which can run DoEnter at once; without it DoEnter would store the
    // rejected text as the one Reset goes back to.
    FMaskReEnter = true;
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
    SetCursor(pos);
    ValidateError();
  }
}

void TVelCustomMaskEdit::SetCursor(int pos) {
  // Change() and KeyDown() test this flag, so the selection calls below can't start another caret
  // move.
  FSettingCursor = true;
  if (!IsMasked()) {
    pos = qBound(0, pos, int(text().size()));
    deselect();
    setCursorPosition(pos);
  } else {
    // MaxChars() itself is allowed: it is the place behind the last character, where nothing is
    // left to select. For pos 3 the call below is setSelection(4, -1), which selects character 3
    // and leaves the caret in front of it.
    pos = qBound(0, pos, MaxChars());
    if (pos < MaxChars()) {
      // The character under the caret is selected (typing overwrites it)
      // and the caret is drawn at its left end.
      setSelection(pos + 1, -1);
    } else {
      deselect();
      setCursorPosition(pos);
    }
  }
  FCaretPos = pos;
  FSettingCursor = false;
}

void TVelCustomMaskEdit::CheckCursor() {
  if (IsMasked() && !hasSelectedText()) SetCursor(GetSelStart());
}

TVelEditMask::TState TVelCustomMaskEdit::CurrentState() const {
  TVelEditMask::TState s;
  s.Text = text();
  s.SelStart = GetSelStart();
  s.SelLength = GetSelLength();
  return s;
}

// SelLength is ignored, as SetCursor derives the selection from SelStart. An unchanged text leaves
// the modified flag alone, so a mere caret move is no edit.
void TVelCustomMaskEdit::ApplyState(const TVelEditMask::TState& s) {
  if (s.Text != text()) {
    SetWindowText(s.Text);
    SetModified(true);
  }
  SetCursor(s.SelStart);
}

void TVelCustomMaskEdit::Change() {
  TVelCustomEdit::Change();
  if (IsMasked() && hasFocus() && !hasSelectedText() && !FSettingCursor) {
    const int p = cursorPosition();
    if (FMaskEngine.IsLiteral(p)) SetCursor(FMaskEngine.NextInput(p));
  }
}

void TVelCustomMaskEdit::MaskCut() {
  if (!hasSelectedText()) return;
  // Copying comes before the read-only test: a read-only edit still fills the clipboard and keeps
  // its text.
  QApplication::clipboard()->setText(selectedText());
  if (ReadOnly() || !EditCanModify()) return;
  auto s = CurrentState();
  s.Text = FMaskEngine.Blanked(s.Text, s.SelStart, s.SelLength);
  ApplyState(s);
}

void TVelCustomMaskEdit::MaskPaste() {
  if (ReadOnly() || !EditCanModify()) return;
  auto s = CurrentState();
  FMaskEngine.Paste(s, QApplication::clipboard()->text());
  ApplyState(s);
}

void TVelCustomMaskEdit::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  TVelCustomEdit::KeyDown(key, shift);
  if (key == 0 || !IsMasked() || FSettingCursor || (shift & Qt::AltModifier)) return;
  const bool withShift = shift & Qt::ShiftModifier;
  const bool withCtrl = shift & Qt::ControlModifier;
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
      if (withCtrl) return;
      if (withShift) {
        // Keeps FCaretPos in step with the end the line edit is about to move; key stays set so
        // that it does.
        FCaretPos = key == Qt::Key_Right ? qMin(FCaretPos + 1, MaxChars()) : qMax(FCaretPos - 1, 0);
        return;  // the line edit extends the selection
      }
      const int start = GetSelStart();
      const int len = GetSelLength();
      if (len <= 1) {
        if (key == Qt::Key_Left) {
          const int p = FMaskEngine.PrevInput(start);
          SetCursor(p >= 0 ? p : start);
        } else {
          SetCursor(len == 0 ? start : FMaskEngine.NextInput(start + 1));
        }
      } else {
        // A longer selection collapses towards the end that moved last. With characters 2 to 4
        // selected, start is 2 and len 3: a FCaretPos of 5 puts the caret on 4, a FCaretPos of 2
        // leaves it on 2.
        SetCursor(FCaretPos == start + len ? FCaretPos - 1 : FCaretPos);
      }
      key = 0;
      return;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
      key = 0;
      return;
    case Qt::Key_Home:
    case Qt::Key_End: {
      const int target = key == Qt::Key_Home ? 0 : MaxChars();
      if (withShift) {
        const int from = FCaretPos;
        // The length is signed: Home from 4 gives setSelection(4, -4), which leaves the caret at
        // 0.
        setSelection(from, target - from);
        FCaretPos = target;
      } else {
        SetCursor(target);
      }
      key = 0;
      return;
    }
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      if (key == Qt::Key_Delete && withShift) {
        MaskCut();
        key = 0;
        return;
      }
      if (EditCanModify() && !ReadOnly()) {
        auto s = CurrentState();
        FMaskEngine.DeleteKey(s, key == Qt::Key_Backspace);
        ApplyState(s);
      }
      // Swallowed even when the text may not change, or the line edit would delete on its own and
      // take literals with it.
      key = 0;
      return;
    case Qt::Key_V:
      if (withCtrl) {
        MaskPaste();
        key = 0;
      }
      return;
    case Qt::Key_X:
      if (withCtrl) {
        MaskCut();
        key = 0;
      }
      return;
    case Qt::Key_Insert:
      if (withShift) {
        MaskPaste();
        key = 0;
      }
      return;
    default:
      CheckCursor();
      return;
  }
}

void TVelCustomMaskEdit::KeyPress(QChar& ch) {
  TVelCustomEdit::KeyPress(ch);
  if (ch.isNull() || !IsMasked()) return;
  const ushort c = ch.unicode();
  if (c == 3 || c == 0x16 || c == 0x18) return;  // Ctrl+C, Ctrl+V, Ctrl+X
  if (c == 0x1B) {
    // Unmodified, Esc is left to the dialog.
    if (!Modified()) return;
    Reset();
  } else if (EditCanModify() && !ReadOnly() && c != 8) {
    if (c == 13) {
      ValidateEdit();
    } else {
      auto s = CurrentState();
      const auto r = FMaskEngine.TypeChar(s, ch);
      if (r == TVelEditMask::trRefused)
        QApplication::beep();
      else
        ApplyState(s);
    }
  }
  // Cleared whatever happened above, so the line edit can't insert the character past the mask.
  // Backspace (8) ends here without effect, since KeyDown has dealt with it.
  ch = QChar();
}

void TVelCustomMaskEdit::DoEnter() {
  if (IsMasked()) {
    if (!FMaskReEnter) {
      FOldValue = EditText();
      TVelCustomEdit::DoEnter();
    }
    FMaskReEnter = false;
    CheckCursor();
  } else {
    TVelCustomEdit::DoEnter();
  }
}

void TVelCustomMaskEdit::ReEntered() {
  FMaskReEnter = false;
  CheckCursor();
}

// An exception from ValidateEdit skips the base class call, so the exit is not completed with text
// the mask refuses.
void TVelCustomMaskEdit::DoExit() {
  if (IsMasked()) {
    ValidateEdit();
    CheckCursor();
  }
  TVelCustomEdit::DoExit();
}

void TVelCustomMaskEdit::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) FBtnDownX = int(e->position().x());
  TVelCustomEdit::mousePressEvent(e);
}

void TVelCustomMaskEdit::mouseReleaseEvent(QMouseEvent* e) {
  TVelCustomEdit::mouseReleaseEvent(e);
  if (!IsMasked() || e->button() != Qt::LeftButton) return;
  const int start = GetSelStart();
  const int len = GetSelLength();
  // A drag to the right leaves the moving end at the right of the selection, a drag to the left at
  // its start; the arrow keys continue from there.
  FCaretPos = (len > 0 && e->position().x() > FBtnDownX) ? start + len : start;
  CheckCursor();
}

void TVelCustomMaskEdit::keyReleaseEvent(QKeyEvent* e) {
  TVelCustomEdit::keyReleaseEvent(e);
  // KeyDown leaves Ctrl with an arrow to the line edit, so the one-character selection is restored
  // once the key is released.
  if ((e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) && (e->modifiers() & Qt::ControlModifier)) CheckCursor();
}

bool TVelCustomMaskEdit::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Accepting the override makes Qt deliver Esc here as a normal key press, which KeyPress turns
    // into Reset, instead of firing a shortcut.
    if (k->key() == Qt::Key_Escape && IsMasked() && Modified()) {
      e->accept();
      return true;
    }
  }
  return TVelCustomEdit::event(e);
}
