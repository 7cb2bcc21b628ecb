#pragma once
// The chart of the analysis windows: one list of points drawn as a pie, as
// bars or as a line (the series a window asks for, each holding every
// point), switched by style; the category and value axes shown for bars
// and lines only; "立体效果" as the chart's drop shadow (the charts draw in
// two dimensions); the legend on or off. A click on a slice, a bar or a
// line point reports the point's index and the mouse button pressed.
#include "statements/VelAnalysis.h"

#include <QObject>
#include <functional>

class QAbstractSeries;
class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QChart;
class QChartView;
class QLineSeries;
class QPieSeries;
class QValueAxis;
class QWidget;

enum class TVelChartStyle { csPie, csBar, csLine };

class TVelAnalysisChart : public QObject {
  Q_OBJECT

public:
  // The view is a child of Parent; the series are those Styles names.
  TVelAnalysisChart(QWidget* Parent, const QList<TVelChartStyle>& Styles);
  ~TVelAnalysisChart() override;

  QChartView* View() const { return FView; }
  QChart* Chart() const;

  // Every series gets the points (one slice, bar or line point each).
  void SetPoints(const TVelChartPoints& Points);
  const TVelChartPoints& Points() const { return FPoints; }
  void Clear() { SetPoints({}); }
  // Adds one point to every series.
  void AddPoint(const TVelChartPoint& Point);

  // Exactly the series of Style shows; axes for bars and lines only.
  void SetStyle(TVelChartStyle Style);
  TVelChartStyle Style() const { return FStyle; }
  // The series drawing in the current style.
  QAbstractSeries* ActiveSeries() const;
  QString Title() const;
  void SetTitle(const QString& Title);
  void Set3D(bool Value);
  bool Is3D() const;
  void SetLegendVisible(bool Value);
  bool LegendVisible() const;
  // The value axis from Range (the windows stretch it for a base line).
  void SetValueRange(const TVelAxisRange& Range);

  QPieSeries* PieSeries() const { return FPie; }
  QBarSeries* BarSeries() const { return FBar; }
  QBarSet* BarSet() const { return FBarSet; }
  QLineSeries* LineSeries() const { return FLine; }
  QBarCategoryAxis* CategoryAxis() const { return FCategories; }
  QValueAxis* ValueAxis() const { return FValues; }

  // What a click on point Index with Button does (also for tests).
  void PointClicked(int Index, Qt::MouseButton Button);
  std::function<void(int Index, Qt::MouseButton Button)> OnPointClick;

  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void Redraw();

  QChartView* FView = nullptr;
  QPieSeries* FPie = nullptr;
  QBarSeries* FBar = nullptr;
  QBarSet* FBarSet = nullptr;
  QLineSeries* FLine = nullptr;
  QBarCategoryAxis* FCategories = nullptr;
  QValueAxis* FValues = nullptr;
  TVelChartPoints FPoints;
  TVelChartStyle FStyle = TVelChartStyle::csPie;
  Qt::MouseButton FPressed = Qt::LeftButton;
};
