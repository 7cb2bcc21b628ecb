#pragma once
// A 270-degree meter drawn with QPainter: a value range with ticks and
// italic scale labels, three coloured sectors given in the meter's own
// digital positions (0 … DigitalMax), two limit marks, a needle and the
// value with its unit below the centre. The key-figure dashboard shows one
// per figure.
#include <QColor>
#include <QWidget>

class TVelGauge : public QWidget {
  Q_OBJECT

public:
  // The meter's digital signal range: sectors are given in these positions.
  static constexpr int DigitalMin = 0;
  static constexpr int DigitalMax = 1000;

  explicit TVelGauge(QWidget* parent = nullptr);

  double Min() const { return FMin; }
  double Max() const { return FMax; }
  void SetRange(double Min, double Max);
  double Value() const { return FValue; }
  void SetValue(double Value);
  QString ValueUnit() const { return FValueUnit; }
  void SetValueUnit(const QString& Value);
  // Sector 1, 2 or 3 from Begin to End (digital positions).
  void SetSector(int Index, int Begin, int End);
  QPair<int, int> Sector(int Index) const;
  QColor SectorColour(int Index) const;
  double LowerLimit() const { return FLowerLimit; }
  double UpperLimit() const { return FUpperLimit; }
  void SetLimits(double Lower, double Upper);
  bool ShowLimits() const { return FShowLimits; }
  void SetShowLimits(bool Value);
  // The text under the needle's hub: the value with two decimals and the unit.
  QString ValueText() const;
  // Drawing is held between the two (nested calls count).
  void BeginUpdate();
  void EndUpdate();

  QSize sizeHint() const override { return QSize(240, 210); }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  // The angle (degrees, counter-clockwise from 3 o'clock) of a fraction of the dial.
  static double AngleOf(double Fraction);
  double FractionOfValue(double Value) const;
  void Changed();

  double FMin = 0, FMax = 100, FValue = 0;
  QString FValueUnit;
  QPair<int, int> FSectors[3] = {{DigitalMin, DigitalMin}, {DigitalMin, DigitalMax}, {DigitalMax, DigitalMax}};
  double FLowerLimit = 0, FUpperLimit = 100;
  bool FShowLimits = true;
  int FUpdating = 0;
};
