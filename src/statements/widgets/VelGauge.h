#pragma once
// A round meter drawn with QPainter, sweeping 270 degrees (the default) or
// 180 degrees: a value range with ticks and italic scale labels, three
// coloured sectors given in the meter's own digital positions
// (0 … DigitalMax), two limit marks, a needle, a first and a second name on
// the dial and the value with its unit below the centre. The key-figure
// dashboards show one per figure.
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
  // The text under the needle's hub: the value in the value format (two
  // decimals while none is set) and the unit.
  QString ValueText() const;
  QString ValueFormat() const { return FValueFormat; }
  void SetValueFormat(const QString& Value);
  // 270 or 180 degrees.
  int Sweep() const { return FSweep; }
  void SetSweep(int Value);
  // Two texts on the dial, above the hub: the first (a scale factor such as
  // "×100"), under it the second (a unit).
  QString FirstName() const { return FFirstName; }
  void SetFirstName(const QString& Value);
  QString SecondName() const { return FSecondName; }
  void SetSecondName(const QString& Value);
  // The three sectors' colours (set once, before showing).
  void SetSectorColours(const QColor& Low, const QColor& Normal, const QColor& High);
  // Drawing is held between the two (nested calls count).
  void BeginUpdate();
  void EndUpdate();

  QSize sizeHint() const override { return QSize(240, 210); }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  // The angle (degrees, counter-clockwise from 3 o'clock) of a fraction of the dial.
  double AngleOf(double Fraction) const;
  double FractionOfValue(double Value) const;
  void Changed();

  double FMin = 0, FMax = 100, FValue = 0;
  QString FValueUnit;
  QPair<int, int> FSectors[3] = {{DigitalMin, DigitalMin}, {DigitalMin, DigitalMax}, {DigitalMax, DigitalMax}};
  double FLowerLimit = 0, FUpperLimit = 100;
  bool FShowLimits = true;
  int FUpdating = 0;
  int FSweep = 270;
  QString FValueFormat, FFirstName, FSecondName;
  QColor FSectorColours[3];
};
