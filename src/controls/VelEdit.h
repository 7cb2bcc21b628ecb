#pragma once
// The edit classes that forms and record editors create: TVelEdit (text),
// TVelFloatEdit (number), TVelIntegerEdit (integer), TVelDateTimeEdit (date
// or time) and TVelMemo (several lines).
#include "controls/VelCustomDBEdit.h"
#include "controls/VelDateTimeEdit.h"
#include "controls/VelFloatEdit.h"

#include <QPlainTextEdit>

// Which characters a TVelEdit accepts.
// Scoped: the schema's edit kinds use some of the same names.
enum class TFmtType : quint8 { etAllPrintable, etCharacter, etDigital, etString, etNumeral, etInteger, etChinese, etDigitalnChar };

// Does the character kind take `ch`? Chinese means the CJK ideographs, CJK
// symbols and punctuation and the full-width forms.
bool VelFmtAccepts(TFmtType kind, QChar ch);

class TVelEdit : public TVelCustomDBEdit {
  Q_OBJECT
public:
  explicit TVelEdit(QWidget* parent = nullptr, bool emptyAllowed = false);
  TFmtType _FmtStr() const { return FFmtStr; }
  // Stores the kind and makes the text left-aligned.
  void Set_FmtStr(TFmtType value);
  void _SelectAll() { selectAll(); }
  void _ClearAll() { SetText(QString()); }

protected:
  void KeyPress(QChar& ch) override;
  void DoExit() override;

private:
  TFmtType FFmtStr = TFmtType::etAllPrintable;
};

// A date or time; a new one is a time edit (set _Kind to TDateTimeKind::dtkDate for dates).
class TVelDateTimeEdit : public TVelCustomDBDateTimeEdit {
  Q_OBJECT
public:
  explicit TVelDateTimeEdit(QWidget* parent = nullptr) : TVelCustomDBDateTimeEdit(parent) {}
  TVelDateTimeEdit(QWidget* parent, TDateTimeKind kind, bool emptyAllowed = false)
      : TVelCustomDBDateTimeEdit(parent, kind, emptyAllowed) {}
};

// A decimal number (etFloat; etCurrency with _Currency and 2 places).
class TVelFloatEdit : public TVelCustomDBFloatEdit {
  Q_OBJECT
public:
  explicit TVelFloatEdit(QWidget* parent = nullptr, bool emptyAllowed = false) : TVelCustomDBFloatEdit(parent, emptyAllowed) {}
};

// A whole number; its value is a 32-bit integer.
class TVelIntegerEdit : public TVelCustomDBIntegerEdit {
  Q_OBJECT
public:
  explicit TVelIntegerEdit(QWidget* parent = nullptr, bool emptyAllowed = false) : TVelCustomDBIntegerEdit(parent, emptyAllowed) {}
};

// Several lines with a caption label, focus colour and the value model of
// the data edits.
class TVelMemo : public QPlainTextEdit {
  Q_OBJECT
public:
  // emptyAllowed as Set_Empty, from the start: the caption is coloured once.
  explicit TVelMemo(QWidget* parent = nullptr, bool emptyAllowed = false);
  ~TVelMemo() override;

  // The value of the last assignment or of the last loss of focus (not the
  // lines while the memo is being edited).
  QVariant _Value() const { return FValue; }
  void Set_Value(const QVariant& value);
  void _SetDefault();
  bool _Validity();
  void _TryFocus();

  bool _Empty() const { return FEmpty; }
  void Set_Empty(bool value);
  TVelLabel* _EditLabel() const { return FEditLabel; }
  TLabelPosition _LabelPosition() const { return FLabelPosition; }
  void Set_LabelPosition(TLabelPosition value);
  int _LabelSpacing() const { return FLabelSpacing; }
  void Set_LabelSpacing(int value);
  TVelColor _FocusColor() const { return FGetFocusColor; }
  void Set_FocusColor(TVelColor value) { FGetFocusColor = value; }
  int _MarginLeft() const { return FLeftMargin; }
  int _MarginTop() const { return FTopMargin; }
  int _MarginRight() const { return FRightMargin; }
  int _MarginBottom() const { return FBottomMargin; }
  void Set_MarginLeft(int value) { SetMargin(FLeftMargin, value); }
  void Set_MarginTop(int value) { SetMargin(FTopMargin, value); }
  void Set_MarginRight(int value) { SetMargin(FRightMargin, value); }
  void Set_MarginBottom(int value) { SetMargin(FBottomMargin, value); }
  // Enter inserts a line break (true) or moves to the next control.
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool value) { FWantReturns = value; }
  TVelColor Color() const;
  void SetColor(TVelColor value);
  void Set_OnValueChanged(TValueChangedEvent e) { FValueChanged = std::move(e); }
  void SetBounds(int left, int top, int width, int height);

protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool event(QEvent* e) override;

private:
  void PlaceLabel();
  void SetMargin(int& margin, int value);
  void ChangeTest(const QVariant& value);
  QVariant FValue;
  int FTopMargin = 0, FLeftMargin = 0, FRightMargin = 0, FBottomMargin = 0;
  bool FEmpty = false;
  QPointer<TVelLabel> FEditLabel;
  TLabelPosition FLabelPosition = lpLeft;
  int FLabelSpacing = 3;
  TVelColor FGetFocusColor = clVelFocusColor;
  TVelColor FOldColor = clVelWindow;
  bool FWantReturns = true;
  bool FHasFocus = false;
  TValueChangedEvent FValueChanged;
};
