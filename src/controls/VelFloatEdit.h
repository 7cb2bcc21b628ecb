#pragma once
// The input for one decimal number (TVelCustomDBFloatEdit) and its variant
// for whole numbers (TVelCustomDBIntegerEdit): typed characters keep the
// text a valid number with at most _DecimalPlaces decimals, thousands
// separators while typing, a range, stepping with the arrow keys, the wheel
// or an up-down button, a display text while not focused (display format,
// currency or plain) and a drop-down calculator.
#include "controls/VelCustomDBEdit.h"
#include "controls/VelNumberText.h"

#include <memory>

class TPopupCalc;
class TVelPopupCloser;

enum TDBFloatValue { nvDisplayFormat = 1, nvCurrency = 2, nvMaxValue = 4, nvMinValue = 8 };

class TVelCustomDBFloatEdit : public TVelCustomDBEdit {
  Q_OBJECT
public:
  explicit TVelCustomDBFloatEdit(QWidget* parent = nullptr, bool emptyAllowed = false);
  ~TVelCustomDBFloatEdit() override;

  bool _Currency() const { return FCurrency; }
  void Set_Currency(bool value);
  int _DecimalPlaces() const { return FDecimalPlaces; }
  // At most 9 places.
  void Set_DecimalPlaces(int value);
  const QString& _DisplayFormat() const { return FDisplayFormat; }
  void Set_DisplayFormat(const QString& value);
  double _Increment() const { return FIncrement; }
  void Set_Increment(double value) { FIncrement = value; }
  double _MinValue() const { return FMinValue; }
  void Set_MinValue(double value);
  double _MaxValue() const { return FMaxValue; }
  void Set_MaxValue(double value);
  bool _MustCorr() const { return FMustCorr; }
  void Set_MustCorr(bool value) { FMustCorr = value; }
  double _Precision() const { return FPrecision; }
  void Set_Precision(double value);

  // Steps the value by _Increment (from empty: _Increment either way).
  void IncrementValue(bool increase);
  // The text shown while not focused.
  virtual QString GetDisplayText() const;
  TPopupCalc* GetPopupCalculator();
  bool CalculatorVisible() const { return FCalcVisible; }
  void DropDown() override;
  void CloseUp(bool Accept) override;
  void ButtonDown(bool isDown) override;

protected:
  Qt::Alignment DefaultAlignment() const override { return Qt::AlignRight; }
  void ApplyAlignment() override;
  QVariant GetEditValue() override { return FNumValue; }
  bool IsValidChar(QChar ch) override;
  void InternalSetValue(const QVariant& value) override;
  void InternalSetText(const QString& text) override;
  void DataChanged() override;
  void UpdatePostData() override;
  void Change() override;
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  void KeyPress(QChar& ch) override;
  void FocusLost() override;
  void wheelEvent(QWheelEvent* e) override;
  void ReformatText(const QString& text);
  void SetTextInternally(const QString& text);
  void ValueFromText();
  // A value handed to the edit as a number; false when it is none.
  virtual bool ToNumber(const QVariant& value, QVariant& number) const;
  QVariant FNumValue;
  TVelEditFormat FEditFormat;
  bool FInternalText = false;

private:
  void DeriveEditFormat();
  void Redisplay();
  int FAssigned = 0;
  bool FCurrency = false;
  int FDecimalPlaces = 2;
  QString FDisplayFormat;
  double FIncrement = 1;
  double FMinValue = 0;
  double FMaxValue = 0;
  double FPrecision = 0;
  bool FMustCorr = false;
  bool FCalcVisible = false;
  TPopupCalc* FCalculator = nullptr;
  std::unique_ptr<TVelPopupCloser> FCloser;
};

class TVelCustomDBIntegerEdit : public TVelCustomDBFloatEdit {
  Q_OBJECT
public:
  explicit TVelCustomDBIntegerEdit(QWidget* parent = nullptr, bool emptyAllowed = false);
  QString GetDisplayText() const override;

protected:
  bool ToNumber(const QVariant& value, QVariant& number) const override;
  void KeyPress(QChar& ch) override;
};
