/*
 * Keeps a number in FNumValue apart from the text that shows it. Values from the data link, from
 * code or from the calculator pass through InternalSetValue, which converts them with ToNumber,
 * rounds them and writes the text. Typed characters take the other way: KeyPress checks them with
 * IsValidChar, then Change regroups the text and reads the value back from it. FInternalText marks
 * text written by the edit itself, so that Change doesn't take it for typing. The whole-number
 * variant replaces the conversion, the display text and the key filter.
 */
#include "controls/VelFloatEdit.h"

#include "controls/VelCalc.h"
#include "controls/VelDateTimeText.h"
#include "controls/VelPopup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <cmath>

// Virtual calls made from here reach the versions of this class, not those of a class derived from
// it.
TVelCustomDBFloatEdit::TVelCustomDBFloatEdit(QWidget* parent, bool emptyAllowed) : TVelCustomDBEdit(parent, emptyAllowed) {
  BeginPiecesUpdate();
  FEditButton->Set_Style(ebsGlyph);
  FEditButton->Set_GlyphKind(gkCalc);
  FEditButton->Set_Width(18);
  FEditButton->Set_Visible(true);
  _AftLabel()->SetVisible(true);
  SetMaxLength(0);
  DeriveEditFormat();
  ApplyAlignment();
  Redisplay();
  EndPiecesUpdate();
}

// Defined here because the header merely forward-declares TVelPopupCloser, and the unique_ptr
// needs the full type to delete it.
TVelCustomDBFloatEdit::~TVelCustomDBFloatEdit() { FCloser.reset(); }

void TVelCustomDBFloatEdit::DeriveEditFormat() { FEditFormat = VelEditFormat(FDisplayFormat, FDecimalPlaces); }

// Going through DataChanged makes a changed property renew FEditFormat as well, and the value is
// taken from the data link again.
void TVelCustomDBFloatEdit::Redisplay() { DataChanged(); }

void TVelCustomDBFloatEdit::ApplyAlignment() { setAlignment(Alignment() | Qt::AlignVCenter); }

void TVelCustomDBFloatEdit::Set_DecimalPlaces(int value) {
  // Clamped before the comparison, so 12 becomes 9 and setting 12 again changes nothing.
  value = qBound(0, value, 9);
  if (value == FDecimalPlaces) return;
  FDecimalPlaces = value;
  Redisplay();
  update();
}

void TVelCustomDBFloatEdit::Set_DisplayFormat(const QString& value) {
  // Setters with an FAssigned bit let the first assignment through even if it equals the default:
  // Set_MinValue(0) on a new edit still sets nvMinValue and calls UpdateData, while a second call
  // returns early.
  if ((FAssigned & nvDisplayFormat) && value == FDisplayFormat) return;
  FDisplayFormat = value;
  FAssigned |= nvDisplayFormat;
  update();
  Redisplay();
}

void TVelCustomDBFloatEdit::Set_Currency(bool value) {
  if ((FAssigned & nvCurrency) && value == FCurrency) return;
  FCurrency = value;
  FAssigned |= nvCurrency;
  update();
  Redisplay();
}

void TVelCustomDBFloatEdit::Set_MinValue(double value) {
  if ((FAssigned & nvMinValue) && value == FMinValue) return;
  FMinValue = value;
  FAssigned |= nvMinValue;
  UpdateData();
}

void TVelCustomDBFloatEdit::Set_MaxValue(double value) {
  if ((FAssigned & nvMaxValue) && value == FMaxValue) return;
  FMaxValue = value;
  FAssigned |= nvMaxValue;
  UpdateData();
}

void TVelCustomDBFloatEdit::Set_Precision(double value) {
  FPrecision = value;
  UpdateData();
}

// ------------------------------------------------------------------ values

bool TVelCustomDBFloatEdit::ToNumber(const QVariant& value, QVariant& number) const {
  if (VarIsEmptyOrNull(value)) return false;
  if (value.metaType().id() == QMetaType::QString) {
    double x = 0;
    const QString t = NormaliseNumberText(value.toString());
    if (!IsNumberText(t, &x)) return false;
    number = x;
    return true;
  }
  bool ok = false;
  const double x = value.toDouble(&ok);
  // QVariant converts a bool to 0 or 1 without an error, so the type itself has to be tested to
  // refuse it.
  if (!ok || value.metaType().id() == QMetaType::Bool) return false;
  number = x;
  return true;
}

QString TVelCustomDBFloatEdit::GetDisplayText() const {
  if (VarIsEmpty(FNumValue)) return QString();
  const double x = FNumValue.toDouble();
  // A display format wins over FCurrency; with neither, the number is shown plain.
  if (!FDisplayFormat.isEmpty()) return VelFormatFloat(FDisplayFormat, x);
  if (FCurrency) return VelCurrencyText(x, FDecimalPlaces);
  return VelFloatToStr(x);
}

void TVelCustomDBFloatEdit::SetTextInternally(const QString& text) {
  FInternalText = true;
  SetText(text);
  FInternalText = false;
}

// Null or blank input clears value and text. A number is stored in FNumValue before the text is
// made, because GetDisplayText reads it from there.
void TVelCustomDBFloatEdit::InternalSetValue(const QVariant& value) {
  if (VarIsEmptyOrNull(value) || (value.metaType().id() == QMetaType::QString && value.toString().trimmed().isEmpty())) {
    FNumValue = QVariant();
    SetTextInternally(QString());
    return;
  }
  // ToNumber yields a Double here but an int in the integer edit, and the rounding below applies
  // to the Double alone: with Decimals at 2, 1.239 is stored as 1.24.
  QVariant n;
  if (!ToNumber(value, n)) return;  // no number: value and text stay
  // Brought to the decimals of the edit format.
  if (n.metaType().id() == QMetaType::Double) n = VelRoundTo(n.toDouble(), FEditFormat.Decimals);
  FNumValue = n;
  FDataLink->Modified();
  // A focused edit that may be changed shows the bare number for editing, otherwise the display
  // text is shown.
  if (FFocused && FDataLink->CanModify())
    ReformatText(n.metaType().id() == QMetaType::Double ? VelFloatToStr(n.toDouble()) : n.toString());
  else
    SetTextInternally(GetDisplayText());
}

void TVelCustomDBFloatEdit::InternalSetText(const QString& text) {
  if (text.isEmpty()) {
    InternalSetValue(QVariant());
    return;
  }
  double x = 0;
  const QString t = NormaliseNumberText(text);
  // Bad text throws here, whereas InternalSetValue leaves the value alone when ToNumber returns
  // false.
  if (!IsNumberText(t, &x)) throw EDBFloatError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
  InternalSetValue(x);
}

// The edit format comes first because InternalSetValue rounds by it, and the modified mark is
// cleared last because loading a value isn't an edit by the user. If the conversion throws an
// EVelError, the edit is left empty.
void TVelCustomDBFloatEdit::DataChanged() {
  DeriveEditFormat();
  try {
    InternalSetValue(FDataLink->Value());
  } catch (const EVelError&) {
    FNumValue = QVariant();
    SetTextInternally(QString());
  }
  UpdateControlReadOnly();
  SetModified(false);
}

void TVelCustomDBFloatEdit::UpdatePostData() { FDataLink->SetValue(FNumValue); }

// ReformatText runs before ValueFromText, so the value is read from the regrouped text. The flag
// also keeps that regrouping from being handled as another change.
void TVelCustomDBFloatEdit::Change() {
  TVelCustomDBEdit::Change();
  if (FInternalText) return;
  ReformatText(text());
  ValueFromText();
}

void TVelCustomDBFloatEdit::ReformatText(const QString& value) {
  const int before = int(value.size());
  // An empty text or a lone minus is left as typed, since a number may still follow.
  const bool special = value.isEmpty() || value == u"-";
  const int start = GetSelStart();
  QString t = special ? value : NormaliseNumberText(value);
  if (!special && FEditFormat.Thousands) t = InsertThousandSeparators(t);
  if (t == text()) return;
  SetTextInternally(t);
  // Keeps the caret at the same distance from the end. If 1234 becomes 1,234 with the caret after
  // the 2, start is 2 and before is 4, so the caret goes to 5 + 2 - 4 = 3, again after the 2.
  if (hasFocus()) setCursorPosition(qMax(0, int(t.size()) + start - before));
}

// A lone sign counts as 0, as does text that can't be read as a number. If the range check or
// ToNumber throws an EVelError, FNumValue keeps its last value.
void TVelCustomDBFloatEdit::ValueFromText() {
  const QString t = NormaliseNumberText(text());
  if (t.isEmpty()) {
    FNumValue = QVariant();
    if (!text().isEmpty()) SetTextInternally(QString());
    return;
  }
  if (t == u"+" || t == u"-") {
    FNumValue = 0;
    return;
  }
  double x = 0;
  if (!IsNumberText(t, &x)) x = 0;
  QVariant n;
  try {
    if (ToNumber(CheckNumberRange(x, FMinValue, FMaxValue), n)) FNumValue = n;
  } catch (const EVelError&) {
    // the value stays as it was
  }
}

bool TVelCustomDBFloatEdit::IsValidChar(QChar ch) {
  // Tests the text as it would be after the key: the character replaces the selection, or goes in
  // at the caret when nothing is selected.
  QString t = text();
  t.replace(GetSelStart(), GetSelLength(), QString(ch));
  t = NormaliseNumberText(t);
  const int point = t.indexOf(VelNumberText::DecimalSeparator);
  if (point >= 0) {
    int end = int(t.size());
    for (int i = point + 1; i < t.size(); ++i)
      if (t[i] == u'E' || t[i] == u'e') {
        end = i;
        break;
      }
    // Exponent digits don't count as decimals. With two places, 1.253 has its point at 1 and its
    // end at 5, so 5 - 1 - 1 = 3 is refused; 1.25E3 ends at 4 and passes with 2.
    if (end - point - 1 > FDecimalPlaces) return false;
  }
  double x = 0;
  if (!t.isEmpty() && !IsNumberText(t, &x)) return false;
  // A minimum of 0 or more shuts out negative numbers if the maximum is positive; with both bounds
  // at their default of 0 they can be typed.
  if (FMinValue >= 0 && FMaxValue > 0 && x < 0) return false;
  return true;
}

void TVelCustomDBFloatEdit::IncrementValue(bool increase) {
  if (FIncrement == 0 || !EditCanModify()) return;
  double x = FIncrement;
  if (!VarIsEmpty(FNumValue)) x = FNumValue.toDouble() + (increase ? FIncrement : -FIncrement);
  InternalSetValue(CheckNumberRange(x, FMinValue, FMaxValue));
  if (hasFocus()) selectAll();
}

// ------------------------------------------------------------------- keys

void TVelCustomDBFloatEdit::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  // Setting key to 0 marks it as used up. Enter goes to the calculator as character 13, and Escape
  // closes it without taking its result.
  if (FCalcVisible) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      FCalculator->ProcessKey(QChar(13));
      key = 0;
      return;
    }
    if (key == Qt::Key_Escape) {
      CloseUp(false);
      key = 0;
      return;
    }
  }
  const bool paste = (key == Qt::Key_V && (shift & Qt::ControlModifier)) ||
                     (key == Qt::Key_Insert && (shift & Qt::ShiftModifier));
  if (paste && !ReadOnly()) {
    // A paste that leaves no number is taken back: the text before it
    // returns, selected.
    const QString before = text();
    FDataLink->Edit();
    QLineEdit::paste();
    const QString after = NormaliseNumberText(text());
    if (!after.isEmpty() && !IsNumberText(after)) {
      QApplication::beep();
      // Set without FInternalText, so that Change reads the value back from the restored text too.
      SetText(before);
      selectAll();
    }
    key = 0;
    return;
  }
  TVelCustomDBEdit::KeyDown(key, shift);
  // The base class goes first and may use up the key; an arrow it leaves steps the value.
  if (key != 0 && !ReadOnly() && (key == Qt::Key_Up || key == Qt::Key_Down)) {
    IncrementValue(key == Qt::Key_Up);
    key = 0;
  }
}

void TVelCustomDBFloatEdit::KeyPress(QChar& ch) {
  ch = VelHalfWidth(ch);
  if (FCalcVisible && ch.unicode() >= 32 && ch.unicode() <= 126) {
    FCalculator->ProcessKey(ch);
    ch = QChar();
    return;
  }
  // Moves the caret in front of a thousands separator so that the digit before it is deleted.
  // Otherwise the separator alone would go and the regrouping would put it back: in 1,234 with the
  // caret at 2, the 1 goes and 234 remains.
  if (ch == u'\b') {
    const int start = GetSelStart();
    if (text().contains(VelNumberText::ThousandSeparator) && start > 0 &&
        text()[start - 1] == VelNumberText::ThousandSeparator)
      setCursorPosition(start - 1);
  }
  TVelCustomDBEdit::KeyPress(ch);
  if (ch.isNull()) return;
  // Has to come before IsValidChar, which looks for this separator when it counts decimals.
  if (ch == u',' || ch == u'.') ch = VelNumberText::DecimalSeparator;
  // Control characters are below 33 and skip the test. A minus that passes it is still dropped
  // when FMustCorr is set.
  if (ch.unicode() >= 33 && ch.unicode() <= 255 && !IsValidChar(ch))
    ch = QChar();
  else if (ch == u'-' && FMustCorr)
    ch = QChar();
}

void TVelCustomDBFloatEdit::FocusLost() {
  if (FCalcVisible && FocusLeftPopup(FCalculator)) CloseUp(false);
  TVelCustomDBEdit::FocusLost();
}

void TVelCustomDBFloatEdit::wheelEvent(QWheelEvent* e) {
  if (FCalcVisible) {
    QCoreApplication::sendEvent(FCalculator, e);
    return;
  }
  if (e->modifiers() == Qt::NoModifier && !ReadOnly() && FDataLink->Edit() && e->angleDelta().y() != 0) {
    IncrementValue(e->angleDelta().y() > 0);
    e->accept();
    return;
  }
  TVelCustomDBEdit::wheelEvent(e);
}

// -------------------------------------------------------------- calculator

TPopupCalc* TVelCustomDBFloatEdit::GetPopupCalculator() {
  // Created on first use and then kept: CloseUp hides it, so its result can still be read
  // afterwards.
  if (!FCalculator) FCalculator = new TPopupCalc(this, this);
  return FCalculator;
}

void TVelCustomDBFloatEdit::ButtonDown(bool isDown) {
  if (FEditButton->_Style() == ebsUpDown) {
    // With the up-down style, a false isDown raises the value and a true one lowers it.
    if (!ReadOnly()) IncrementValue(!isDown);
    return;
  }
  TVelCustomDBEdit::ButtonDown(isDown);
}

void TVelCustomDBFloatEdit::DropDown() {
  TVelCustomDBEdit::DropDown();
  if (FCalcVisible) return;
  TPopupCalc* calc = GetPopupCalculator();
  calc->SetValue(VarIsEmpty(FNumValue) ? QVariant(0) : FNumValue);
  calc->SetFlat(_Flat());
  VelShowPopupAt(this, calc, (Alignment() & Qt::AlignRight) ? 1 : 0);
  FCalcVisible = true;
  FDroppedDown = true;
  FCloser = std::make_unique<TVelPopupCloser>(this, this, calc);
  deselect();
}

void TVelCustomDBFloatEdit::CloseUp(bool Accept) {
  // A repeated call ends here, before the pointers to closer and calculator are used.
  if (!FCalcVisible) return;
  FCloser.reset();
  FCalculator->hide();
  FCalcVisible = false;
  FDroppedDown = false;
  TVelCustomDBEdit::CloseUp(Accept);
  // Accepting needs an edit that isn't read-only and a data link that agrees to Edit(). An invalid
  // result leaves the old value in place.
  if (Accept && !ReadOnly() && FDataLink->Edit()) {
    const QVariant v = FCalculator->GetValue();
    if (v.isValid()) {
      InternalSetValue(v);
      if (hasFocus()) selectAll();
    }
  }
}

// ------------------------------------------------------------ integer edit

TVelCustomDBIntegerEdit::TVelCustomDBIntegerEdit(QWidget* parent, bool emptyAllowed)
    : TVelCustomDBFloatEdit(parent, emptyAllowed) {
  BeginPiecesUpdate();
  _AftLabel()->SetVisible(true);
  // The base constructor ran with its own ToNumber. Going from the default of 2 places to 0 loads
  // the value again, this time through the overrides of this class.
  Set_DecimalPlaces(0);
  EndPiecesUpdate();
}

// Rounds to a whole number, under the default rounding mode with halves going to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4. An empty value returns false, while text that is no
// number throws.
bool TVelCustomDBIntegerEdit::ToNumber(const QVariant& value, QVariant& number) const {
  QVariant n;
  if (!TVelCustomDBFloatEdit::ToNumber(value, n)) {
    if (VarIsEmptyOrNull(value)) return false;
    throw EDBFloatError(VelEditText::InvalidInteger() + value.toString());
  }
  const double x = std::nearbyint(n.toDouble());
  // Tested before the cast, because converting a double outside the int range is undefined:
  // 3000000000 throws here.
  if (x < INT32_MIN || x > INT32_MAX) throw EDBFloatError(VelEditText::InvalidInteger() + value.toString());
  number = int(x);
  return true;
}

QString TVelCustomDBIntegerEdit::GetDisplayText() const {
  if (VarIsEmpty(FNumValue)) return QString();
  if (!_DisplayFormat().isEmpty()) return VelFormatFloat(_DisplayFormat(), FNumValue.toDouble());
  return QString::number(FNumValue.toInt());
}

void TVelCustomDBIntegerEdit::KeyPress(QChar& ch) {
  // Dropped before the base class sees them, as it would turn both into the decimal separator.
  if (VelHalfWidth(ch) == u',' || VelHalfWidth(ch) == u'.') {
    ch = QChar();
    return;
  }
  TVelCustomDBFloatEdit::KeyPress(ch);
}
