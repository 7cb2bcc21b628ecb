/*
 * One list of points is drawn through up to three series that share a chart, and changing the
 * style merely switches which series is visible. SetPoints and AddPoint change FPoints and call
 * Redraw, which refills every existing series, the category labels and the value range. Clicks
 * arrive from the series as an index and are joined with the mouse button that the event filter
 * stored on the preceding press. Series that were not requested stay null, so code touching them
 * checks first.
 */
#include "statements/widgets/VelAnalysisChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPieSeries>
#include <QPieSlice>
#include <QSet>
#include <QValueAxis>
#include <cmath>

namespace {

// Category texts must differ from each other: a repeated or empty label
// gets zero-width spaces, so every point keeps its place on the axis.
QStringList ChartCategoryLabels(const TVelChartPoints& Points) {
  // Two points labelled "A" become "A" and "A" plus one zero-width space, which look alike but
  // count as different categories.
  QStringList out;
  QSet<QString> seen;
  for (const TVelChartPoint& p : Points) {
    QString label = p.Label.isEmpty() ? QStringLiteral(" ") : p.Label;
    while (seen.contains(label)) label += QChar(0x200B);
    seen.insert(label);
    out << label;
  }
  return out;
}

}  // namespace

TVelAnalysisChart::TVelAnalysisChart(QWidget* Parent, const QList<TVelChartStyle>& Styles) : QObject(Parent) {
  auto* chart = new QChart();
  chart->setTitle(QString());
  chart->legend()->setAlignment(Qt::AlignRight);
  chart->setDropShadowEnabled(true);
  FView = new QChartView(chart, Parent);
  FView->setObjectName(QStringLiteral("Chart1"));
  FView->setRenderHint(QPainter::Antialiasing);
  FView->setRubberBand(QChartView::NoRubberBand);
  // Mouse events of a graphics view arrive at its viewport, so the filter must sit there and not
  // on the view.
  FView->viewport()->installEventFilter(this);
  FCategories = new QBarCategoryAxis(chart);
  FValues = new QValueAxis(chart);
  FValues->setLabelFormat(QStringLiteral("%g"));
  chart->addAxis(FCategories, Qt::AlignBottom);
  chart->addAxis(FValues, Qt::AlignLeft);
  if (Styles.contains(TVelChartStyle::csPie)) {
    FPie = new QPieSeries(chart);
    FPie->setObjectName(QStringLiteral("Series_Pie"));
    chart->addSeries(FPie);
    // Slices are appended in point order by Redraw, so a slice's position is also its index in
    // FPoints.
    connect(FPie, &QPieSeries::clicked, this, [this](QPieSlice* slice) { PointClicked(int(FPie->slices().indexOf(slice)), FPressed); });
  }
  if (Styles.contains(TVelChartStyle::csBar)) {
    FBar = new QBarSeries(chart);
    FBar->setObjectName(QStringLiteral("Series_Bar"));
    FBar->setLabelsVisible(true);
    FBar->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    FBarSet = new QBarSet(QString());
    FBar->append(FBarSet);
    chart->addSeries(FBar);
    FBar->attachAxis(FCategories);
    FBar->attachAxis(FValues);
    connect(FBar, &QBarSeries::clicked, this, [this](int index, QBarSet*) { PointClicked(index, FPressed); });
  }
  if (Styles.contains(TVelChartStyle::csLine)) {
    FLine = new QLineSeries(chart);
    FLine->setObjectName(QStringLiteral("Series_Line"));
    FLine->setPointsVisible(true);
    chart->addSeries(FLine);
    FLine->attachAxis(FCategories);
    FLine->attachAxis(FValues);
    connect(FLine, &QLineSeries::clicked, this, [this](const QPointF& at) {
      // The reported position may lie between two points, so x is rounded to the nearest index:
      // 1.6 gives point 2. The check below drops positions beyond either end.
      const int index = int(std::lround(at.x()));
      if (index >= 0 && index < FPoints.size()) PointClicked(index, FPressed);
    });
  }
  // The first requested style is the initial one. An empty list selects pie without a pie series,
  // so nothing is drawn.
  SetStyle(Styles.isEmpty() ? TVelChartStyle::csPie : Styles.first());
}

// The view belongs to Parent and the chart to the view, so nothing is deleted here.
TVelAnalysisChart::~TVelAnalysisChart() = default;

QChart* TVelAnalysisChart::Chart() const { return FView->chart(); }

void TVelAnalysisChart::SetPoints(const TVelChartPoints& Points) {
  FPoints = Points;
  Redraw();
}

// Each call redraws everything, so SetPoints is the cheaper way to show many points.
void TVelAnalysisChart::AddPoint(const TVelChartPoint& Point) {
  FPoints << Point;
  Redraw();
}

void TVelAnalysisChart::Redraw() {
  double total = 0;
  for (const TVelChartPoint& p : FPoints) total += p.Y;
  if (FPie) {
    FPie->clear();
    for (const TVelChartPoint& p : FPoints) {
      QPieSlice* slice = FPie->append(p.Label, p.Y);
      // Values 1 and 3 give 25.0 and 75.0 percent. A total of zero gives 0.0 and avoids the
      // division.
      const double percent = total != 0 ? p.Y * 100.0 / total : 0.0;
      slice->setLabel(QStringLiteral("%1 %2%").arg(p.Label).arg(percent, 0, 'f', 1));
      slice->setLabelVisible(true);
    }
  }
  QList<qreal> values;
  for (const TVelChartPoint& p : FPoints) values << p.Y;
  if (FBarSet) {
    // The set is emptied and refilled in place, so the pointer handed out by BarSet stays valid.
    FBarSet->remove(0, FBarSet->count());
    FBarSet->append(values);
  }
  if (FLine) {
    QList<QPointF> line;
    // The x value is the point's index, which puts it at the category of the same position and
    // lets the click handler turn x back into an index.
    for (int i = 0; i < FPoints.size(); ++i) line << QPointF(i, FPoints[i].Y);
    FLine->replace(line);
  }
  FCategories->clear();
  FCategories->append(ChartCategoryLabels(FPoints));
  // Every redraw resets the value axis, so a caller that wants a wider range must call
  // SetValueRange after changing the points.
  SetValueRange(VelValueAxisRange(FPoints));
}

void TVelAnalysisChart::SetValueRange(const TVelAxisRange& Range) { FValues->setRange(Range.Min, Range.Max); }

// Hidden series keep their data, so no redraw is needed when the style changes.
void TVelAnalysisChart::SetStyle(TVelChartStyle Style) {
  FStyle = Style;
  if (FPie) FPie->setVisible(Style == TVelChartStyle::csPie);
  if (FBar) FBar->setVisible(Style == TVelChartStyle::csBar);
  if (FLine) FLine->setVisible(Style == TVelChartStyle::csLine);
  const bool axes = Style != TVelChartStyle::csPie;
  FCategories->setVisible(axes);
  FValues->setVisible(axes);
}

// The result is null when the current style's series was not requested in the constructor.
QAbstractSeries* TVelAnalysisChart::ActiveSeries() const {
  switch (FStyle) {
    case TVelChartStyle::csPie: return FPie;
    case TVelChartStyle::csBar: return FBar;
    case TVelChartStyle::csLine: return FLine;
  }
  return nullptr;
}

QString TVelAnalysisChart::Title() const { return Chart()->title(); }
void TVelAnalysisChart::SetTitle(const QString& Title) { Chart()->setTitle(Title); }
void TVelAnalysisChart::Set3D(bool Value) { Chart()->setDropShadowEnabled(Value); }
bool TVelAnalysisChart::Is3D() const { return Chart()->isDropShadowEnabled(); }
void TVelAnalysisChart::SetLegendVisible(bool Value) { Chart()->legend()->setVisible(Value); }
bool TVelAnalysisChart::LegendVisible() const { return Chart()->legend()->isVisible(); }

void TVelAnalysisChart::PointClicked(int Index, Qt::MouseButton Button) {
  // A slice that is not found yields -1, which is dropped here along with any index past the
  // current points.
  if (Index < 0 || Index >= FPoints.size()) return;
  if (OnPointClick) OnPointClick(Index, Button);
}

bool TVelAnalysisChart::eventFilter(QObject* Watched, QEvent* Event) {
  // The series report a click without its button: the view's press tells it.
  if (Event->type() == QEvent::MouseButtonPress) FPressed = static_cast<QMouseEvent*>(Event)->button();
  // The press is only noted and goes on to the base filter, so the chart still receives it and can
  // report the click.
  return QObject::eventFilter(Watched, Event);
}
