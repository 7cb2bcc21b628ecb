#pragma once
// The house style of the analysis charts over a chart view a form already
// holds: series added and addressed by name, each with a unit of measure;
// grey axes and grid; our own legend table ("名称", "单位" and one column of
// the subclass) in place of the chart's legend, which cannot carry extra
// columns; the plot area striped between the points of the first series;
// and a click on a point reported with the series' name, the point's label
// and its stored value. TVelLineChart adds line series and a display scale
// per series: a series far smaller than the others is drawn multiplied by
// a round factor, which the legend and the point labels show.
//
// The wrapper borrows the view (the form owns it); the series and axes it
// makes belong to the view's chart.
#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QChartView>
#include <QStringList>
#include <functional>

class QChart;
class QColor;
class QPainter;
class QPoint;
class QRectF;
class QBarCategoryAxis;
class QValueAxis;
class QXYSeries;
class TVelChartBands;
class TVelChartLegend;

// Sender: the series; Index: the point; SeriesName: its name in the
// wrapper; LabelName: the point's label; Value: the stored value (after any
// display scaling).
using TVelSeriesClick =
    std::function<void(QXYSeries* Sender, int Index, const QString& SeriesName, const QString& LabelName, double Value)>;

// A TColor number ($00BBGGRR) as a colour.
QColor VelTColor(int Value);

class TVelBaseChart : public QObject {
  Q_OBJECT

public:
  explicit TVelBaseChart(QChartView* Chart);
  ~TVelBaseChart() override;

  QChartView* ChartView() const { return FChartView; }
  QChart* Chart() const;
  // The font given to the axis labels at creation; writing it later keeps
  // only the copy (the axes keep what they got).
  QFont Font() const { return FFont; }
  void SetFont(const QFont& Value) { FFont = Value; }
  TVelSeriesClick OnSeriesClick() const { return FOnSeriesClick; }
  void SetOnSeriesClick(TVelSeriesClick Value) { FOnSeriesClick = std::move(Value); }
  int SeriesCount() const { return FSeries.size(); }

  // A new series under that name with its unit; none when the kind makes
  // no series (the base). A name already there raises
  // "系列" + name + "已经存在于图表中。" and changes nothing.
  QXYSeries* AddSeries(const QString& SeriesName, const QString& Uom);
  // The series added under that name; a name never added raises a list
  // index error.
  QXYSeries* GetSeries(const QString& SeriesName) const;
  bool SeriesExists(const QString& SeriesName) const;
  // Appends one point with its label to the named series.
  void AddValue(const QString& SeriesName, const QString& LabelName, double Value);
  // Bulk loading: the axes and the drawing follow at EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  // Empties every series (they stay on the chart).
  void ClearValues();

  QStringList SeriesNames() const;
  QString SeriesName(const QXYSeries* Series) const;
  QString Uom(const QString& SeriesName) const;
  // The label of point Index of a series (empty outside its points).
  QString Label(const QXYSeries* Series, int Index) const;
  // The bottom axis' labels (those of the longest series).
  QStringList Labels() const;
  // The left axis' maximum (the largest value on the chart, 0 without
  // points).
  double LeftAxisMax() const;
  // The text of a point's mark (what its tip shows).
  QString MarkText(QXYSeries* Series, int Index) const;

  // The point drawn at a position of the view's viewport; false when none.
  bool PointAt(const QPoint& ViewportPos, QXYSeries*& Series, int& Index) const;
  // The mark text of the point at a viewport position (empty for none).
  QString MarkTipAt(const QPoint& ViewportPos) const;
  // Tips with the point's mark text while the mouse rests on a point.
  void SetShowMarkTips(bool Value);

  // The legend table's geometry in chart coordinates (empty without
  // series) and its column of the subclass; exposed for drawing and tests.
  QRectF LegendRect() const;
  // Draws the legend table (called when the chart is painted).
  void DrawLegend(QPainter* Canvas) const;
  // Fills the bands between the first series' points.
  void DrawBands(QPainter* Canvas) const;
  // The number of bands drawn: points of the first series less one, 0
  // without two points.
  int BandCount() const;

protected:
  // The series of the kind, or none.
  virtual QXYSeries* CreateSeries() { return nullptr; }
  // The header cell and one series' cell of the subclass' legend column.
  virtual void DrawLegendHeaderCell(QPainter* Canvas, const QRectF& Rect) const {}
  virtual void DrawLegendRowCell(QXYSeries* Series, QPainter* Canvas, const QRectF& Rect) const {}
  // A point's mark text; the base leaves it.
  virtual void GetMarkText(QXYSeries* Series, int Index, QString& Text) const {}
  // Text centred between Left and Right with its top at Top.
  static void DrawCentredText(QPainter* Canvas, double Left, double Right, double Top, const QString& Text);
  // The stored values of a series.
  static QList<double> Values(const QXYSeries* Series);
  // Sets a series' values (labels unchanged).
  void ReplaceValues(QXYSeries* Series, const QList<double>& Values);
  // Fits the axes to the points; nothing while updating.
  void UpdateAxes();

  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void StyleChart();
  void SeriesClicked(const QPoint& ViewportPos, Qt::MouseButton Button);
  void Relayout();

  QPointer<QChartView> FChartView;
  QList<QPair<QString, QXYSeries*>> FSeries;
  QList<QPair<QString, QString>> FUoms;
  QHash<const QXYSeries*, QStringList> FLabels;
  QFont FFont;
  TVelSeriesClick FOnSeriesClick;
  QValueAxis* FLeftAxis = nullptr;
  QBarCategoryAxis* FBottomAxis = nullptr;
  TVelChartBands* FBands = nullptr;
  TVelChartLegend* FLegend = nullptr;
  int FUpdating = 0;
  bool FShowMarkTips = false;
};

class TVelLineChart : public TVelBaseChart {
  Q_OBJECT

public:
  explicit TVelLineChart(QChartView* Chart);
  ~TVelLineChart() override;

  // Draws every series whose largest value is more than ten times below
  // the left axis' maximum multiplied by its factor; nothing with fewer
  // than two series. Call once after all values are added: a second call
  // scales the scaled values again.
  void AdjustDisplayScale();
  // The factor a series is drawn with (1 when not scaled).
  int ScaleOf(const QString& SeriesName) const;

protected:
  QXYSeries* CreateSeries() override;
  void DrawLegendHeaderCell(QPainter* Canvas, const QRectF& Rect) const override;
  void DrawLegendRowCell(QXYSeries* Series, QPainter* Canvas, const QRectF& Rect) const override;
  void GetMarkText(QXYSeries* Series, int Index, QString& Text) const override;

private:
  QList<QPair<QString, QString>> FScales;  // name = factor, for scaled series
};
