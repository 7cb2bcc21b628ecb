/*
 * Holds one date or time twice, as masked text and as the parsed value in FParsed, and keeps the
 * two in step. Typing reaches ValueFromText through Change, which parses without filling gaps.
 * Values from the data link or the calendar set FParsed directly and write the text through
 * SetTextInternally, whose flag stops Change from parsing it again. ValidateEdit completes partial
 * input, and _Validity tells the user about input that gives no value. Between DropDown and
 * CloseUp, FCalendarVisible sends navigation keys and the wheel to the calendar.
 */
#include "controls/VelDateTimeEdit.h"

#include "controls/VelMonthCalendar.h"
#include "controls/VelPopup.h"
#include "base/VelClock.h"
#include "platform/dialogs/VelDialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

namespace VelDateTimeEditImpl {
QString InvalidDateTime() { return QStringLiteral("输入的时间/日期无效"); }
QString InvalidDate() { return QStringLiteral("输入的日期不正确"); }

// A date-time from a value handed to the edit: dates, times, days since
// 1899-12-30, or the texts "yyyy-MM-dd[ hh:mm[:ss]]" and "hh:mm[:ss]".
bool ToDateTime(const QVariant& v, QDateTime& out) {
  // A bare time is placed on 1899-12-30, the day that number 0 stands for, so times and numbers
  // share one origin. Callers may use `out` only when the result is true.
  switch (v.metaType().id()) {
    case QMetaType::QDate: out = QDateTime(v.toDate(), QTime(0, 0)); return out.isValid();
    case QMetaType::QDateTime: out = v.toDateTime(); return out.isValid();
    case QMetaType::QTime: out = QDateTime(QDate(1899, 12, 30), v.toTime()); return v.toTime().isValid();
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::LongLong: {
      const double d = v.toDouble();
      // Whole milliseconds, rounded so that binary fractions don't lose one: 1.5 days is 129600000
      // ms, which gives 1899-12-31 12:00.
      const qint64 ms = qint64(std::llround(d * 86400000.0));
      out = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(ms);
      return out.isValid();
    }
    default: break;
  }
  QString s = v.toString().trimmed();
  s.replace(u'/', u'-');
  // The text must match a format completely, so the order only decides which one is tried first. A
  // date without a time falls through to the last format and gets midnight.
  for (const char* f : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-M-d h:m:s", "yyyy-M-d"}) {
    out = QDateTime::fromString(s, QString::fromLatin1(f));
    if (out.isValid()) return true;
  }
  for (const char* f : {"hh:mm:ss", "hh:mm", "h:m:s", "h:m"}) {
    const QTime t = QTime::fromString(s, QString::fromLatin1(f));
    if (t.isValid()) {
      out = QDateTime(QDate(1899, 12, 30), t);
      return true;
    }
  }
  return false;
}
}  // namespace VelDateTimeEditImpl

using namespace VelDateTimeEditImpl;

TVelCustomDBDateTimeEdit::TVelCustomDBDateTimeEdit(QWidget* parent)
    : TVelCustomDBDateTimeEdit(parent, TDateTimeKind::dtkTime) {}

TVelCustomDBDateTimeEdit::TVelCustomDBDateTimeEdit(QWidget* parent, TDateTimeKind kind, bool emptyAllowed)
    : TVelCustomDBEdit(parent, emptyAllowed) {
  BeginPiecesUpdate();
  // The button is installed first because ApplyDateStyle already works on FEditButton.
  SetMainButton(std::make_unique<TVisibleEditButton>(this));
  FKind = kind;
  ApplyDateStyle(dsYYYYMMDD);
  UpdateMask();
  // A date shows the calendar button, a time none (as Set_Kind leaves them).
  FEditButton->Set_Visible(kind == TDateTimeKind::dtkDate);
  if (kind != TDateTimeKind::dtkTime) Redisplay();
  EndPiecesUpdate();
}

TVelCustomDBDateTimeEdit::~TVelCustomDBDateTimeEdit() { FCloser.reset(); }

QString TVelCustomDBDateTimeEdit::DateTimeFormat() const {
  return FKind == TDateTimeKind::dtkDate ? VelDateStyleFormat(FEffectiveStyle) : VelTimeFormat();
}

void TVelCustomDBDateTimeEdit::UpdateMask() { SetEditMaskText(VelDateTimeMask(FKind, FEffectiveStyle)); }

void TVelCustomDBDateTimeEdit::ApplyDateStyle(TDateStyle style) {
  FEffectiveStyle = style;
  // The program's short date format is "YYYY-MM-DD": the full style shows
  // the calendar button, the others do not.
  FEditButton->Set_Visible(style == dsYYYYMMDD);
}

void TVelCustomDBDateTimeEdit::Set_Kind(TDateTimeKind value) {
  if (value == FKind) return;
  FKind = value;
  FEditButton->Set_Visible(value == TDateTimeKind::dtkDate);
  UpdateMask();
  Redisplay();
}

void TVelCustomDBDateTimeEdit::Set_DateKind(TDateStyle value) {
  if (value == FDateKind) return;
  FDateKind = value;
  ApplyDateStyle(value);
  UpdateMask();
  Redisplay();
}

void TVelCustomDBDateTimeEdit::Redisplay() { DataChanged(); }

QVariant TVelCustomDBDateTimeEdit::ParseText(QString& text, bool complete, bool raiseOnError) const {
  if (FKind == TDateTimeKind::dtkDate) return ParseDateText(DateTimeFormat(), text, FEffectiveStyle, raiseOnError, complete);
  return ParseTimeText(VelTimeFormat(), text, complete, raiseOnError);
}

// For text whose value is already known. Without the flag, Change would parse it again, and a
// short style would lose its value: "2013-05" has no day, so parsing without completion gives an
// empty FParsed.
void TVelCustomDBDateTimeEdit::SetTextInternally(const QString& text) {
  FInternalText = true;
  SetText(text);
  FInternalText = false;
}

// FParsed decides whether there is a value, but the text is what gets handed out. Half-typed input
// therefore counts as empty, although characters are on screen.
QVariant TVelCustomDBDateTimeEdit::GetEditValue() {
  if (VarIsEmptyOrNull(FParsed)) return FParsed;
  return QVariant(GetText());
}

void TVelCustomDBDateTimeEdit::InternalSetValue(const QVariant& value) {
  if (VarIsEmptyOrNull(value) || (value.metaType().id() == QMetaType::QString && value.toString().isEmpty())) {
    FParsed = QVariant();
    SetTextInternally(QString());
    return;
  }
  QDateTime dt;
  bool ok = ToDateTime(value, dt);
  if (!ok && FKind == TDateTimeKind::dtkDate && value.metaType().id() == QMetaType::QString) {
    // the edit's own text in a shorter style ("2013-05")
    QString text = value.toString();
    // The size test lets in only text as long as the current format: "2013-05" has 7 characters
    // like "YYYY-MM". The day is then completed from today, so on the 17th FParsed becomes
    // 2013-05-17 while the edit shows "2013-05".
    if (text.size() == DateTimeFormat().size()) {
      const QVariant d = ParseDateText(DateTimeFormat(), text, FEffectiveStyle, false, true);
      if (d.isValid()) {
        dt = QDateTime(d.toDate(), QTime(0, 0));
        ok = true;
      }
    }
  }
  if (!ok) throw EDBDateTimeError(InvalidDateTime());
  if (FKind == TDateTimeKind::dtkDate) {
    FParsed = dt.date();
    SetTextInternally(VelFormatDateTime(DateTimeFormat(), dt.date()));
  } else {
    // Rebuilt from hour, minute and second to drop milliseconds, which the displayed format can't
    // show.
    const QTime t(dt.time().hour(), dt.time().minute(), dt.time().second());
    FParsed = t;
    SetTextInternally(VelFormatDateTime(VelTimeFormat(), QDate(), t));
  }
}

void TVelCustomDBDateTimeEdit::InternalSetText(const QString& text) {
  QString copy = text;
  // Parsed before the text is shown: a time that can't be parsed throws here and leaves both
  // FParsed and the old text in place. A date that can't be parsed only empties FParsed.
  FParsed = ParseText(copy, false, FKind == TDateTimeKind::dtkTime);
  SetTextInternally(text);
}

void TVelCustomDBDateTimeEdit::DataChanged() {
  try {
    InternalSetValue(FDataLink->Value());
  } catch (const EVelError&) {
    // A field value that is no date or time shows as empty instead of letting the exception out of
    // a data update.
    FParsed = QVariant();
    SetTextInternally(QString());
  }
  UpdateControlReadOnly();
  SetModified(false);
}

void TVelCustomDBDateTimeEdit::UpdatePostData() { FDataLink->SetValue(GetEditValue()); }

void TVelCustomDBDateTimeEdit::Change() {
  TVelCustomDBEdit::Change();
  if (!FInternalText) ValueFromText();
}

// Runs while the user is still typing, so nothing is completed and nothing is raised: until all
// parts of the format are there, FParsed is empty.
void TVelCustomDBDateTimeEdit::ValueFromText() {
  QString text = GetText();
  try {
    FParsed = ParseText(text, false, false);
  } catch (const EVelError&) {
    FParsed = QVariant();
  }
}

void TVelCustomDBDateTimeEdit::ValidateEdit() {
  // The base check can move the focus and so lead back here; the flag makes the inner call return
  // at once. Each way out has to reset it, the exception path included, or later calls would do
  // nothing.
  if (FValidating) return;
  FValidating = true;
  try {
    TVelCustomDBEdit::ValidateEdit();
  } catch (...) {
    FValidating = false;
    throw;
  }
  QString text = GetText();
  // Completion happens here and not during typing: missing parts come from today for a date or
  // become 0 for a time, and parts that are too large are cut to their limit.
  const QVariant v = ParseText(text, true, false);
  if (!v.isValid() && HasTypedParts()) {
    // A typed date that gives none stays as typed, to be mended: the
    // window's check refuses it with its message (_Validity).
    FParsed = QVariant();
    FValidating = false;
    return;
  }
  if (!v.isValid())
    SetTextInternally(QString());
  else if (FKind == TDateTimeKind::dtkDate)
    SetTextInternally(VelFormatDateTime(DateTimeFormat(), v.toDate()));
  else
    SetTextInternally(VelFormatDateTime(VelTimeFormat(), QDate(), v.toTime()));
  // Assigned after the text, from the completed value, so FParsed matches what is now displayed.
  FParsed = v;
  FValidating = false;
}

bool TVelCustomDBDateTimeEdit::_ValidityUD() {
  QString text = GetText();
  return ParseText(text, true, false).isValid() || _Empty();
}

// Looks at the displayed text, so half-typed input counts even where it parses to nothing.
bool TVelCustomDBDateTimeEdit::HasTypedParts() const {
  const QString text = EditText();
  for (QChar c : text)
    if (c != u' ' && c != VelDateTimeText::DateSeparator && c != VelDateTimeText::TimeSeparator) return true;
  return false;
}

bool TVelCustomDBDateTimeEdit::_Validity() {
  QString typed = GetText();
  // Typed input without a value is refused first, with a message about the wrong date or time.
  // What still fails _ValidityUD below has nothing typed and is reported as missing.
  if (HasTypedParts() && !ParseText(typed, true, false).isValid()) {
    VelDialogs::MessageBox(FKind == TDateTimeKind::dtkDate ? InvalidDate() : InvalidDateTime(), VelEditText::HintTitle(),
                           TVelMsgIcon::Warning, mbOK);
    if (isEnabled() && isVisible()) setFocus(Qt::OtherFocusReason);
    return false;
  }
  if (_ValidityUD()) return true;
  VelReportEmpty(_EditLabel());
  if (isEnabled() && isVisible()) setFocus(Qt::OtherFocusReason);
  return false;
}

void TVelCustomDBDateTimeEdit::StepPartAtCaret(bool up) {
  int pos = GetSelStart();
  int len = GetSelLength();
  // StepDatePart also returns the bounds of the part in pos and len. They are selected after
  // SetEditText, which places the caret itself, so repeated steps stay on the same part.
  const QString stepped = StepDatePart(EditText(), DateTimeFormat(), up, pos, len);
  SetEditText(stepped);
  setSelection(pos, len);
}

void TVelCustomDBDateTimeEdit::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (FCalendarVisible) {
    // Enter accepts and Esc cancels the open calendar (and move no focus).
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      CloseUp(key != Qt::Key_Escape);
      key = 0;
      return;
    }
    // Home and End go to the calendar only with Ctrl; without it they fall through and move the
    // caret in the text.
    const bool nav = key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down ||
                     key == Qt::Key_Left || key == Qt::Key_Right ||
                     ((key == Qt::Key_Home || key == Qt::Key_End) && (mods & Qt::ControlModifier));
    if (nav) {
      QKeyEvent forwarded(QEvent::KeyPress, key, shift);
      FCalendar->ForwardKey(&forwarded);
      key = 0;
      return;
    }
  }
  if ((key == Qt::Key_Up || key == Qt::Key_Down) && mods == Qt::NoModifier) {
    // When the edit is read-only or the data link refuses editing, the key stays set and goes on
    // to the base class.
    if (!ReadOnly() && FDataLink->Edit()) {
      StepPartAtCaret(key == Qt::Key_Up);
      key = 0;
      return;
    }
  }
  if ((key == Qt::Key_Left || key == Qt::Key_Right) && mods == Qt::NoModifier && GetSelLength() > 1) {
    const int start = GetSelStart();
    // A selected part is reduced to a single position before the base class moves on from it. For
    // the month in "YYYY-MM-DD" (start 5, length 2) Left starts from 5 and Right from 6.
    const int target = key == Qt::Key_Left ? start : start + GetSelLength() - 1;
    deselect();
    setCursorPosition(target);
  }
  if (key == Qt::Key_Backspace) {
    QString text = GetText();
    // Backspace at the very start, with no usable value in the edit, goes back to the previous
    // control instead of deleting.
    if (!ParseText(text, true, false).isValid() && GetSelStart() == 0) {
      SelectNextControl(false);
      key = 0;
      return;
    }
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    QString text = GetText();
    // Enter on input that even completion can't turn into a value fills in the current date or
    // time. SetText is used without the internal flag, so Change doesn't skip it. The key then
    // goes on to the base class.
    if (!ParseText(text, true, false).isValid()) {
      const QDateTime now = VelNow();
      SetText(VelFormatDateTime(DateTimeFormat(), now.date(), now.time()));
    }
  }
  TVelCustomDBEdit::KeyDown(key, shift);
}

void TVelCustomDBDateTimeEdit::KeyPress(QChar& ch) {
  // Converted first, so that full-width digits and separators from an input method pass the tests
  // below and the mask like plain ones.
  ch = VelHalfWidth(ch);
  if (FCalendarVisible && (ch == u'\r' || ch == QChar(0x1B))) {
    CloseUp(ch == u'\r');
    ch = QChar();
    return;
  }
  if (ch == VelDateTimeText::DateSeparator || ch == VelDateTimeText::TimeSeparator || ch == u'/' || ch == u'.') {
    // The next part is selected. A caret just behind a separator stands in
    // the part that follows the one just typed in full (the mask moved it
    // on): the separator typed after those digits keeps it there.
    const QString text = EditText();
    const int caret = GetSelStart();
    auto isSeparator = [](QChar c) { return c == VelDateTimeText::DateSeparator || c == VelDateTimeText::TimeSeparator; };
    // After typing 2024 the caret stands at 5, behind the first separator. A separator typed now
    // selects the month at 5; the search below would start from 5, find the separator at 7 and
    // skip to the day.
    if (caret > 0 && caret < text.size() && isSeparator(text[caret - 1]) && GetSelLength() <= 1) {
      int pos = caret, len = 0;
      if (SelectDatePart(DateTimeFormat(), pos, len)) setSelection(pos, len);
      ch = QChar();
      return;
    }
    // From position 2 of a full date the separator at 4 is found and the month at 5 selected. With
    // no separator left, pos stays 0 and the selection wraps to the first part.
    int pos = 0;
    for (int i = caret; i < text.size(); ++i) {
      if (text[i] == VelDateTimeText::DateSeparator || text[i] == VelDateTimeText::TimeSeparator) {
        pos = i + 1;
        break;
      }
    }
    int len = 0;
    if (SelectDatePart(DateTimeFormat(), pos, len)) setSelection(pos, len);
    ch = QChar();
    return;
  }
  TVelCustomDBEdit::KeyPress(ch);
}

void TVelCustomDBDateTimeEdit::FocusLost() {
  // Focus moving into the calendar itself must not close it; when it goes elsewhere, the calendar
  // closes without taking its date.
  if (FCalendarVisible && FocusLeftPopup(FCalendar)) CloseUp(false);
  TVelCustomDBEdit::FocusLost();
}

void TVelCustomDBDateTimeEdit::wheelEvent(QWheelEvent* e) {
  if (FCalendarVisible) {
    QCoreApplication::sendEvent(FCalendar, e);
    return;
  }
  // A horizontal wheel movement has y 0 and is left to the base class, as is a wheel turn with a
  // modifier held.
  if (e->modifiers() == Qt::NoModifier && !ReadOnly() && FDataLink->Edit() && e->angleDelta().y() != 0) {
    StepPartAtCaret(e->angleDelta().y() > 0);
    e->accept();
    return;
  }
  TVelCustomDBEdit::wheelEvent(e);
}

TPopupMonthCalendar* TVelCustomDBDateTimeEdit::GetPopupCalendar() {
  // Created on first use and kept; CloseUp only hides it, so later openings reuse the same
  // calendar.
  if (!FCalendar) FCalendar = new TPopupMonthCalendar(this, this);
  return FCalendar;
}

void TVelCustomDBDateTimeEdit::ButtonDown(bool isDown) {
  if (FEditButton->_Style() == ebsUpDown)
    StepPartAtCaret(!isDown);
  else
    TVelCustomDBEdit::ButtonDown(isDown);
}

void TVelCustomDBDateTimeEdit::DropDown() {
  TVelCustomDBEdit::DropDown();
  if (FCalendarVisible) return;
  TPopupMonthCalendar* cal = GetPopupCalendar();
  const QDate date = FParsed.metaType().id() == QMetaType::QDate ? FParsed.toDate() : VelToday();
  if (!cal->SetDate(date)) {
    // The base class version is called directly, because CloseUp of this class returns at once
    // while FCalendarVisible is false.
    TVelCustomDBEdit::CloseUp(false);
    VelDialogs::MessageBox(InvalidDate(), VelEditText::HintTitle(), TVelMsgIcon::Warning, mbOK);
    return;
  }
  VelShowPopupAt(this, cal, 0);
  FCalendarVisible = true;
  FDroppedDown = true;
  FCloser = std::make_unique<TVelPopupCloser>(this, this, cal);
}

void TVelCustomDBDateTimeEdit::EditButtonMouseUp(TEditButtonControl* sender, QMouseEvent* e) {
  TVelCustomDBEdit::EditButtonMouseUp(sender, e);
  // A release on the button itself is an ordinary click and leaves the calendar open. Outside it,
  // the position is passed on in screen coordinates, as the button and the calendar have different
  // origins.
  if (e->button() != Qt::LeftButton || !FCalendarVisible || sender->rect().contains(e->position().toPoint())) return;
  FCalendar->ReleaseAt(e->globalPosition().toPoint());
}

void TVelCustomDBDateTimeEdit::CloseUp(bool Accept) {
  if (!FCalendarVisible) return;
  // Cleared before the focus and visibility change below: if these lead to FocusLost or to another
  // CloseUp, the call finds nothing to close.
  FCalendarVisible = false;
  FCloser.reset();
  QWidget* focus = QApplication::focusWidget();
  // Focus is taken back before hiding, as Qt would otherwise pick a new focus widget for the
  // hidden calendar.
  if (focus && (focus == FCalendar || FCalendar->isAncestorOf(focus))) setFocus(Qt::OtherFocusReason);
  FCalendar->hide();
  // The chosen day is written only if the data link agrees to edit; otherwise the calendar closes
  // and the old value stays.
  if (Accept && !ReadOnly() && FDataLink->Edit() && FKind == TDateTimeKind::dtkDate) {
    InternalSetValue(FCalendar->selectedDate());
    if (hasFocus()) selectAll();
  }
  FDroppedDown = false;
  TVelCustomDBEdit::CloseUp(Accept);
}
