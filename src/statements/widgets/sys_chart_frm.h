#pragma once
// A small modal chart window: one line series and one bar series over the
// same points, "线条图" / "直方图", a red horizontal base line and "打印".
// The single-row chart view fills it from a grid row; AddXY adds a point
// to both series.
#include "core/VelParameters.h"
#include "statements/VelAnalysis.h"

#include <QDialog>
#include <memory>

class QAbstractSeries;
class QLineSeries;
class QPushButton;
class QRadioButton;
class TVelAnalysisChart;

class Tfrm_sys_chart : public QDialog {
  Q_OBJECT

public:
  // Empty global parameters, no title, the base line hidden, no points.
  explicit Tfrm_sys_chart(QWidget* AOwner = nullptr);
  ~Tfrm_sys_chart() override;

  QVariant GlobalParamstr() const { return FGlobalParam->Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam->SetStr(Value); }
  QString Title() const;
  // The chart title and the window caption.
  void SetTitle(const QString& Value);
  double BaseLineValue() const { return FBaseLineValue; }
  // Moves the base line; a line above the value axis stretches the axis to
  // 105 % of it.
  void SetBaseLineValue(double Value);
  bool BaseLineVisible() const;
  void SetBaseLineVisible(bool Value);

  // The button pictures, then the style step.
  void FormInit();
  // Removes every point of every series.
  void Clear();
  // Adds the point to every series.
  void AddXY(double X, double Y, const QString& ALabel);
  // Line series shown with "线条图", bar series with "直方图"; the base
  // line follows the series shown.
  void ApplyStyle();
  void Print();

  TVelAnalysisChart* Chart() const { return FChart; }
  QLineSeries* BaseLine() const { return FBaseLine; }
  // The series the base line is bound to.
  QAbstractSeries* BaseLineSeries() const { return FBaseLineOwner; }
  QRadioButton* LineButton() const { return rdo_line; }
  QRadioButton* BarButton() const { return rdo_bar; }
  QPushButton* PrintButton() const { return btn_print; }
  QPushButton* ExitButton() const { return btn_exit; }

private:
  void UpdateAxis();

  std::unique_ptr<TVelParameters> FGlobalParam;
  TVelAnalysisChart* FChart;
  QLineSeries* FBaseLine;
  QAbstractSeries* FBaseLineOwner = nullptr;
  double FBaseLineValue = 0;
  bool FHasBaseLine = false;
  QRadioButton* rdo_line;
  QRadioButton* rdo_bar;
  QPushButton* btn_print;
  QPushButton* btn_save;
  QPushButton* btn_help;
  QPushButton* btn_exit;
};
