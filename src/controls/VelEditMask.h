#pragma once
// The edit-mask engine of the masked edits, free of widgets.
//
// A mask has up to three fields separated by ";": the picture, the save
// flag ("1": literals belong to the value text, "0": they do not) and the
// blank character shown in unfilled positions ("_" when not given).
// Picture characters:
//   "0" digit, required      "9" digit, optional     "#" digit, "+", "-" or space, optional
//   "L" letter, required     "l" letter, optional
//   "A" letter or digit, req "a" letter or digit, optional
//   "C" any character, req   "c" any character, optional
//   ">" upper case from here, "<" lower case, "<>" no case change
//   "!" optional positions fill from the right (blanks lead)
//   "\" the next character is a literal
//   ":" and "/" are literals shown as the time and date separators
//   every other character is a literal.
//
// Text positions are 0-based; the edit text of a masked edit always holds
// MaxChars() characters (literals included).
#include <QChar>
#include <QString>
#include <vector>

enum TMaskCharType { mcNone, mcLiteral, mcIntlLiteral, mcDirective, mcMask, mcMaskOpt, mcFieldSeparator, mcField };

class TVelEditMask {
public:
  // Separators shown for ":" and "/" of a picture; the program shows dates
  // as "YYYY-MM-DD", so "/" shows "-" unless a caller says otherwise.
  static constexpr QChar DefaultDateSeparator = QChar(u'-');
  static constexpr QChar DefaultTimeSeparator = QChar(u':');

  TVelEditMask() = default;
  explicit TVelEditMask(const QString& mask, QChar dateSeparator = DefaultDateSeparator,
                        QChar timeSeparator = DefaultTimeSeparator);

  const QString& Mask() const { return FMask; }
  bool IsMasked() const { return !FMask.isEmpty(); }
  int MaxChars() const { return int(FSlots.size()); }
  bool MaskSave() const { return FMaskSave; }
  QChar Blank() const { return FBlank; }
  bool Reverse() const { return FReverse; }

  // What stands at a text position.
  TMaskCharType CharType(int pos) const;
  bool IsLiteral(int pos) const;
  bool IsSeparator(int pos) const;
  // The literal shown at a text position (null for an input position).
  QChar LiteralAt(int pos) const;
  // The picture character of an input position (null for a literal).
  QChar PictureAt(int pos) const;

  // The character that position `pos` takes for the typed `ch` (case
  // converted), or a null QChar when the position refuses it.
  QChar Accept(int pos, QChar ch) const;

  // First input position at or after `pos` (MaxChars() when none).
  int NextInput(int pos) const;
  // Last input position before `pos` (-1 when none).
  int PrevInput(int pos) const;

  // A value text without literals formatted into the mask.
  QString FormatText(const QString& value, QChar blank) const;
  // A value text with literals formatted into the mask, part by part.
  QString PadInputLiterals(const QString& value, QChar blank) const;
  // The edit text that shows `value` (the masked edit's SetText).
  QString EditTextFor(const QString& value) const;
  // The value text of an edit text (the masked edit's GetText).
  QString ValueText(const QString& editText) const;
  // Every required position filled? `pos` gets the first that is not.
  bool Validate(const QString& editText, int& pos) const;
  // `text` with the input positions in [start, start+len) blanked.
  QString Blanked(const QString& text, int start, int len) const;

  // The editing state of a masked edit: its text and selection.
  struct TState {
    QString Text;
    int SelStart = 0;
    int SelLength = 0;
  };
  enum TTypeResult { trAccepted, trJumped, trRefused };
  // The overwrite caret: the character at `pos` is selected so typing
  // replaces it (empty selection at the end).
  void SetCursor(TState& s, int pos) const;
  // One typed character (not Esc, Enter or Backspace).
  TTypeResult TypeChar(TState& s, QChar ch) const;
  // Delete (backspace false) or Backspace.
  void DeleteKey(TState& s, bool backspace) const;
  // Pasted text from the selection start.
  void Paste(TState& s, const QString& text) const;

private:
  struct TSlot {
    QChar Picture;   // null for a literal
    QChar Literal;   // the shown literal
    bool Separator = false;
    int Case = 0;    // 0 none, 1 upper, 2 lower
  };
  QString FMask;
  std::vector<TSlot> FSlots;
  bool FMaskSave = true;
  QChar FBlank = QChar(u'_');
  bool FReverse = false;

  bool IsRequiredPicture(QChar p) const;
};
