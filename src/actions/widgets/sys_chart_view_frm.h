#pragma once
// A small chart window: the rows of a recordset (first column the label,
// second the value, Null drawn as 0) as a pie "圆饼图" or as bars "直方图",
// with "打印" (print preview) and "关闭". Shows the result of a survey.
#include "core/VelParameters.h"

#include <QDialog>
#include <memory>

class QChart;
class QChartView;
class QPieSeries;
class QBarSeries;
class QBarCategoryAxis;
class QValueAxis;
class QPushButton;
class QRadioButton;

class Tfrm_sys_chart_view : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_chart_view(QWidget* AOwner = nullptr);
  ~Tfrm_sys_chart_view() override;

  QVariant GlobalParamstr() const { return FGlobalParamstr; }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParamstr = Value; }
  QVariant Rec() const { return FRec; }
  void SetRec(const QVariant& Value) { FRec = Value; }

  // The button pictures, one point of each series per row, the chart kind.
  void FormInit();
  // The pie when "圆饼图" is chosen, the bars (with their axes) when
  // "直方图" is.
  void ApplyChartKind();
  void Print();

  QChartView* Chart1() const { return FChartView; }
  QPieSeries* PieSeries() const { return FPieSeries; }
  QBarSeries* BarSeries() const { return FBarSeries; }
  QBarCategoryAxis* BarLabels() const { return FBarLabels; }
  QRadioButton* PieButton() const { return rdo_pie; }
  QRadioButton* BarButton() const { return rdo_bar; }
  QPushButton* PrintButton() const { return btn_print; }
  QPushButton* ExitButton() const { return btn_exit; }

private:
  QVariant FGlobalParamstr;
  QVariant FRec;
  std::unique_ptr<TVelParameters> FGlobalParam;
  QChartView* FChartView;
  QPieSeries* FPieSeries;
  QBarSeries* FBarSeries;
  QBarCategoryAxis* FBarLabels;
  QValueAxis* FBarValues;
  QRadioButton* rdo_pie;
  QRadioButton* rdo_bar;
  QPushButton* btn_print;
  QPushButton* btn_save;
  QPushButton* btn_help;
  QPushButton* btn_exit;
};

// Shows the rows as a chart, modally; answers the modal result.
int ShowChartView(const QVariant& GlobalParamstr, const QString& Caption, const QVariant& Rec);
