#pragma once
// The calculator panel (TCalc) and its popup form (TPopupCalc) that the
// number edit drops down. The arithmetic is TVelCalcEngine's.
#include "controls/VelCalcEngine.h"
#include "controls/VelEditButtons.h"

#include <QFrame>
#include <QLabel>
#include <vector>

class TCalc : public QFrame {
  Q_OBJECT
public:
  explicit TCalc(QWidget* parent = nullptr);

  QString DisplayText() const { return FEngine.DisplayText(); }
  double DisplayValue() const { return FEngine.DisplayValue(); }
  void SetDisplayValue(double value);
  const TVelCalcEngine& Engine() const { return FEngine; }
  // The key that feeds `ch` (by its character), e.g. '7', '+', '=', 'C'.
  TCalcBtn* Key(QChar ch) const;
  // The equal key's caption ("=" or "Ok").
  QString EqualCaption() const { return FEngine.EqualCaption(); }
  void Copy();
  void Paste();
  // The whole keyboard and key logic.
  virtual void ProcessKey(QChar key);

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void UpdateDisplay();
  TVelCalcEngine FEngine;

private:
  QFrame* FPanel = nullptr;
  QLabel* FTextBox = nullptr;
  std::vector<std::pair<QChar, TCalcBtn*>> FKeys;
};

// The calculator as a popup of a number edit: Enter or "=" while no
// operation is pending accepts the shown number.
class TPopupCalc : public TCalc {
  Q_OBJECT
public:
  TPopupCalc(QWidget* owner, IComboEdit* combo);
  bool IsOperationPending() const { return FEngine.IsOperationPending(); }
  bool GetFlat() const { return FFlat; }
  void SetFlat(bool value);
  // The shown number (a double), or an empty value in the error state.
  QVariant GetValue() const { return FEngine.GetValue(); }
  // Clears, then shows the value as a number.
  void SetValue(const QVariant& value);
  void ProcessKey(QChar key) override;

protected:
  void keyPressEvent(QKeyEvent* e) override;

private:
  IComboEdit* FCombo;
  bool FFlat = true;
};
