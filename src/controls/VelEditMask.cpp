/*
 * Turns a mask string into a row of slots, one per shown character, and converts and edits text
 * against that row by position. The constructor fills the slots and flags; the other methods are
 * const and keep no state of their own, so editing works on a TState the caller passes in.
 * EditTextFor turns a stored value into edit text and ValueText goes the other way, with the save
 * flag choosing the form of both. Typing, deleting and pasting blank input positions instead of
 * removing them, which keeps the literals in place and the text at full length.
 */
#include "controls/VelEditMask.h"

namespace VelEditMaskImpl {
// Narrower than QChar::isDigit, which also takes the decimal digits of other scripts.
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
// Keep this set in step with the switch in Accept: a character added only here falls into the
// default case there and takes any character from 0x20 up.
bool IsPictureChar(QChar c) {
  switch (c.unicode()) {
    case u'0': case u'9': case u'#': case u'L': case u'l': case u'A': case u'a': case u'C': case u'c':
      return true;
    default:
      return false;
  }
}
}  // namespace VelEditMaskImpl

using namespace VelEditMaskImpl;

TVelEditMask::TVelEditMask(const QString& mask, QChar dateSeparator, QChar timeSeparator) : FMask(mask) {
  // The picture ends at the first ";" that is not escaped.
  int end = mask.size();
  for (int i = 0; i < mask.size(); ++i) {
    if (mask[i] == u'\\') {
      ++i;
      continue;
    }
    if (mask[i] == u';') {
      end = i;
      break;
    }
  }
  // In `00\;0;0;*` the escaped ";" stays in the picture, so the picture ends at index 5, the save
  // flag is "0" and the blank is "*". Any save field that does not start with "0" leaves the
  // literals in the value.
  if (end < mask.size()) {
    const int save = end + 1;
    if (save < mask.size() && mask[save] == u'0') FMaskSave = false;
    const int second = mask.indexOf(u';', save);
    if (second >= 0 && second + 1 < mask.size()) FBlank = mask[second + 1];
  }
  int caseState = 0;
  for (int i = 0; i < end; ++i) {
    const QChar c = mask[i];
    TSlot slot;
    switch (c.unicode()) {
      case u'!':
        // Applies to the whole mask wherever it stands, and like the case marks it takes no slot.
        FReverse = true;
        continue;
      case u'>':
        caseState = 1;
        continue;
      case u'<':
        if (i + 1 < end && mask[i + 1] == u'>') {
          caseState = 0;
          ++i;
        } else {
          caseState = 2;
        }
        continue;
      case u'\\':
        // An escaped character is stored without the separator mark, so Accept refuses it even
        // when the same character is typed. A backslash that ends the mask adds nothing.
        if (i + 1 < end) {
          slot.Literal = mask[++i];
          FSlots.push_back(slot);
        }
        continue;
      case u':':
        slot.Literal = timeSeparator;
        slot.Separator = true;
        FSlots.push_back(slot);
        continue;
      case u'/':
        slot.Literal = dateSeparator;
        slot.Separator = true;
        FSlots.push_back(slot);
        continue;
      default:
        break;
    }
    if (IsPictureChar(c)) {
      slot.Picture = c;
      slot.Case = caseState;
    } else {
      slot.Literal = c;
    }
    FSlots.push_back(slot);
  }
  // A mask that yields no slots, such as "!" or ";0", counts as no mask: IsMasked turns false and
  // values pass through unformatted.
  if (FSlots.empty()) FMask.clear();
}

TMaskCharType TVelEditMask::CharType(int pos) const {
  if (pos < 0 || pos >= MaxChars()) return mcNone;
  const TSlot& s = FSlots[size_t(pos)];
  if (s.Picture.isNull()) return s.Separator ? mcIntlLiteral : mcLiteral;
  return IsRequiredPicture(s.Picture) ? mcMask : mcMaskOpt;
}

bool TVelEditMask::IsLiteral(int pos) const {
  return pos >= 0 && pos < MaxChars() && FSlots[size_t(pos)].Picture.isNull();
}

bool TVelEditMask::IsSeparator(int pos) const { return IsLiteral(pos) && FSlots[size_t(pos)].Separator; }

QChar TVelEditMask::LiteralAt(int pos) const { return IsLiteral(pos) ? FSlots[size_t(pos)].Literal : QChar(); }

QChar TVelEditMask::PictureAt(int pos) const {
  return (pos >= 0 && pos < MaxChars()) ? FSlots[size_t(pos)].Picture : QChar();
}

bool TVelEditMask::IsRequiredPicture(QChar p) const {
  return p == u'0' || p == u'L' || p == u'A' || p == u'C';
}

// A separator accepts only its own character, a plain literal accepts nothing. Case marks act on
// letter positions only: under ">" an "L" turns "b" into "B".
QChar TVelEditMask::Accept(int pos, QChar ch) const {
  if (pos < 0 || pos >= MaxChars() || ch.isNull()) return {};
  const TSlot& s = FSlots[size_t(pos)];
  if (s.Picture.isNull()) return s.Separator && ch == s.Literal ? s.Literal : QChar();
  bool ok = false;
  bool letterPos = false;
  switch (s.Picture.unicode()) {
    case u'#':
      ok = IsAsciiDigit(ch) || ch == u' ' || ch == u'+' || ch == u'-';
      break;
    case u'0': case u'9':
      ok = IsAsciiDigit(ch);
      break;
    case u'L': case u'l':
      ok = ch.isLetter();
      letterPos = true;
      break;
    case u'A': case u'a':
      ok = ch.isLetter() || IsAsciiDigit(ch);
      letterPos = true;
      break;
    default:  // C, c
      ok = ch.unicode() >= 0x20;
      letterPos = true;
      break;
  }
  if (!ok) return {};
  if (letterPos && s.Case == 1) return ch.toUpper();
  if (letterPos && s.Case == 2) return ch.toLower();
  return ch;
}

int TVelEditMask::NextInput(int pos) const {
  if (pos < 0) pos = 0;
  while (pos < MaxChars() && IsLiteral(pos)) ++pos;
  return pos;
}

int TVelEditMask::PrevInput(int pos) const {
  --pos;
  while (pos >= 0 && IsLiteral(pos)) --pos;
  return pos;
}

// Each value character uses up one input position even when refused, leaving a blank there so that
// later characters do not shift. Without "!", "123" in the picture "00/00" gives "12-3_".
QString TVelEditMask::FormatText(const QString& value, QChar blank) const {
  QString out(MaxChars(), blank);
  // Filling runs from the last position backwards, so blanks lead and surplus characters are lost
  // from the front: "123" in "!00/00" gives "_1-23".
  if (FReverse) {
    int v = value.size() - 1;
    for (int p = MaxChars() - 1; p >= 0; --p) {
      if (IsLiteral(p)) {
        out[p] = LiteralAt(p);
        continue;
      }
      if (v >= 0) {
        const QChar c = value[v] == blank ? QChar() : Accept(p, value[v]);
        out[p] = c.isNull() ? blank : c;
        --v;
      }
    }
  } else {
    int v = 0;
    for (int p = 0; p < MaxChars(); ++p) {
      if (IsLiteral(p)) {
        out[p] = LiteralAt(p);
        continue;
      }
      if (v < value.size()) {
        const QChar c = value[v] == blank ? QChar() : Accept(p, value[v]);
        out[p] = c.isNull() ? blank : c;
        ++v;
      }
    }
  }
  return out;
}

QString TVelEditMask::PadInputLiterals(const QString& value, QChar blank) const {
  // Part by part: each run of input positions between literals takes the
  // value's characters up to the literal that follows it (at most the
  // run's length), padded with blanks (in front under "!").
  QString out;
  out.reserve(MaxChars());
  int v = 0;
  int p = 0;
  while (p < MaxChars()) {
    if (IsLiteral(p)) {
      out += LiteralAt(p);
      // The value's own literal is consumed only when present, so "2024-01-05" and "20240105" give
      // the same text in "0000/00/00".
      if (v < value.size() && value[v] == LiteralAt(p)) ++v;
      ++p;
      continue;
    }
    int runEnd = p;
    while (runEnd < MaxChars() && !IsLiteral(runEnd)) ++runEnd;
    // A null stop marks the last run, which has no literal to end it and is limited by its length
    // alone.
    const QChar stop = runEnd < MaxChars() ? LiteralAt(runEnd) : QChar();
    QString part;
    while (v < value.size() && part.size() < runEnd - p && (stop.isNull() || value[v] != stop)) part += value[v++];
    // Characters beyond the run's room before the literal are dropped.
    while (!stop.isNull() && v < value.size() && value[v] != stop && runEnd < MaxChars()) {
      // only skip when the literal does follow later in the value
      if (value.indexOf(stop, v) < 0) break;
      ++v;
    }
    // Never negative, since the part was cut at the run's length. In "0000/00/00" the value
    // "2024-1-5" becomes "2024-1_-5_", or "2024-_1-_5" under "!".
    const int pad = (runEnd - p) - part.size();
    QString run = FReverse ? QString(pad, blank) + part : part + QString(pad, blank);
    for (int i = 0; i < run.size(); ++i) {
      const QChar c = run[i] == blank ? QChar() : Accept(p + i, run[i]);
      out += c.isNull() ? blank : c;
    }
    p = runEnd;
  }
  return out;
}

QString TVelEditMask::EditTextFor(const QString& value) const {
  if (!IsMasked()) return value;
  return FMaskSave ? PadInputLiterals(value, FBlank) : FormatText(value, FBlank);
}

// Drops the literals, trims the blanks on the open side, and turns the inner ones into spaces.
// "2024-1_-5_" reduces to "20241 5"; with the save flag on, the literals return and the result is
// "2024-1 -5 ". An unfilled edit then gives spaces and literals, not an empty string.
QString TVelEditMask::ValueText(const QString& editText) const {
  if (!IsMasked()) return editText;
  QString s;
  for (int p = 0; p < MaxChars(); ++p) {
    if (IsLiteral(p)) continue;
    s += p < editText.size() ? editText[p] : FBlank;
  }
  if (FReverse) {
    int i = 0;
    while (i < s.size() && s[i] == FBlank) ++i;
    s = s.mid(i);
  } else {
    int n = s.size();
    while (n > 0 && s[n - 1] == FBlank) --n;
    s.truncate(n);
  }
  // Must come before FormatText, which is told that a space is the blank; a "_" left over would be
  // taken as real input by a "C" position.
  if (FBlank != u' ') s.replace(FBlank, u' ');
  if (FMaskSave) s = FormatText(s, QChar(u' '));
  return s;
}

bool TVelEditMask::Validate(const QString& editText, int& pos) const {
  for (int p = 0; p < MaxChars(); ++p) {
    const QChar pic = FSlots[size_t(p)].Picture;
    if (pic.isNull() || !IsRequiredPicture(pic)) continue;
    const QChar c = p < editText.size() ? editText[p] : FBlank;
    // A space counts as unfilled even when the blank is another character, except at "C", where it
    // is valid input.
    if (c == FBlank || (c == u' ' && pic != u'C')) {
      pos = p;
      return false;
    }
  }
  pos = 0;
  return true;
}

QString TVelEditMask::Blanked(const QString& text, int start, int len) const {
  QString out = text;
  if (out.size() < MaxChars()) out += QString(MaxChars() - out.size(), FBlank);
  // The bounds are clamped, so a selection reaching past either end is fine; literals inside it
  // stay.
  for (int p = qMax(0, start); p < qMin(MaxChars(), start + len); ++p)
    if (!IsLiteral(p)) out[p] = FBlank;
  return out;
}

void TVelEditMask::SetCursor(TState& s, int pos) const {
  pos = qBound(0, pos, MaxChars());
  s.SelStart = pos;
  s.SelLength = pos < MaxChars() ? 1 : 0;
}

TVelEditMask::TTypeResult TVelEditMask::TypeChar(TState& s, QChar ch) const {
  int caret = s.SelStart;
  // A one-character selection is just the overwrite caret and is left alone. A wider one is
  // blanked before the character is judged, so it is cleared even if the key is refused.
  if (s.SelLength > 1) s.Text = Blanked(s.Text, s.SelStart, s.SelLength);
  caret = NextInput(caret);
  if (caret >= MaxChars()) return trRefused;
  const QChar c = Accept(caret, ch);
  if (c.isNull()) {
    // Typing the next literal (a date or time separator) jumps past it.
    int q = caret;
    while (q < MaxChars() && !IsLiteral(q)) ++q;
    // With "1_-__" in "00/00" and the caret at 1, typing "-" finds the literal at 2 and moves the
    // caret to 3, leaving position 1 blank.
    if (q < MaxChars() && LiteralAt(q) == ch) {
      SetCursor(s, NextInput(q + 1));
      return trJumped;
    }
    return trRefused;
  }
  if (s.Text.size() < MaxChars()) s.Text += QString(MaxChars() - s.Text.size(), FBlank);
  s.Text[caret] = c;
  SetCursor(s, NextInput(caret + 1));
  return trAccepted;
}

void TVelEditMask::DeleteKey(TState& s, bool backspace) const {
  int start = s.SelStart;
  int len = s.SelLength;
  // The single selected character is the caret, so Backspace blanks the input position before it,
  // stepping over literals: from 3 in "00/00" it blanks 1.
  if (backspace && len <= 1) {
    const int p = PrevInput(start);
    if (p < 0) return;
    start = p;
    len = 1;
  }
  // At the end of the text SetCursor leaves an empty selection, so Delete does nothing there.
  if (len < 1) return;
  s.Text = Blanked(s.Text, start, len);
  SetCursor(s, len > 1 ? NextInput(start) : start);
}

void TVelEditMask::Paste(TState& s, const QString& text) const {
  if (s.SelLength > 0) s.Text = Blanked(s.Text, s.SelStart, s.SelLength);
  if (s.Text.size() < MaxChars()) s.Text += QString(MaxChars() - s.Text.size(), FBlank);
  int p = s.SelStart;
  int i = 0;
  while (p < MaxChars() && i < text.size()) {
    if (IsLiteral(p)) {
      // The mask moves on whether or not the pasted text holds the literal, so "12-34" and "1234"
      // both fill "00/00" as "12-34".
      if (text[i] == LiteralAt(p)) ++i;
      ++p;
      continue;
    }
    const QChar c = Accept(p, text[i]);
    s.Text[p] = c.isNull() ? FBlank : c;
    ++i;
    ++p;
  }
  // The caret may land on a literal here; TypeChar moves on to the next input position itself.
  SetCursor(s, p);
}
