/*
 * Draws line series on a QChart and adds its own striped background, legend table, point tips and
 * click handling. Values enter through AddSeries and AddValue, UpdateAxes fits the axes to them,
 * and Relayout reserves room for the legend and repaints the two overlay items, which call back
 * into the chart object to draw. Filling many points belongs between BeginUpdate and EndUpdate,
 * which hold back signals and axis updates. The line chart supplies the series style and a scale
 * column, and AdjustDisplayScale multiplies small series once the axis range is up to date.
 */
#include "statements/widgets/VelChart.h"

#include "base/VelError.h"
#include "statements/VelChartScale.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QHelpEvent>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kAxisColour = 9276813;     // grey 141
constexpr int kGridColour = 14671839;    // grey 223
constexpr int kBandColour = 15987699;    // grey 243
constexpr double kLegendSpacing = 6;     // vertical spacing of the legend rows
constexpr double kLegendSymbolWidth = 24;
constexpr double kLegendExtraWidth = 50;  // the subclass' column
constexpr double kChartMarkerSize = 9;
constexpr double kChartHitRadius = 6;     // pixels around a point that count as the point
}  // namespace

// The lowest byte is red and the third is blue, the reverse of the usual RGB order: 255 gives pure
// red and 16711680 (0xFF0000) pure blue.
QColor VelTColor(int Value) { return QColor(Value & 0xFF, (Value >> 8) & 0xFF, (Value >> 16) & 0xFF); }

// The stripes behind the series, between the grid and the plot area.
class TVelChartBands : public QGraphicsItem {
public:
  TVelChartBands(const TVelBaseChart* Owner, QChart* Chart) : QGraphicsItem(Chart), FOwner(Owner), FChart(Chart) {
    setZValue(1.5);  // above the plot area's background, below the grid lines
  }
  QRectF boundingRect() const override { return FChart->plotArea(); }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override { FOwner->DrawBands(painter); }
  // The bounding rectangle is computed from the plot area, so the scene has to be told when that
  // area moves; update() then repaints the stripes.
  void Changed() { prepareGeometryChange(); update(); }

private:
  const TVelBaseChart* FOwner;
  QChart* FChart;
};

// The legend table, above everything.
class TVelChartLegend : public QGraphicsItem {
public:
  TVelChartLegend(const TVelBaseChart* Owner, QChart* Chart) : QGraphicsItem(Chart), FOwner(Owner) { setZValue(100000); }
  // One pixel larger on each side because the border's pen straddles the edge of the rectangle and
  // would otherwise be painted outside the item's bounds.
  QRectF boundingRect() const override { return FOwner->LegendRect().adjusted(-1, -1, 1, 1); }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override { FOwner->DrawLegend(painter); }
  void Changed() { prepareGeometryChange(); update(); }

private:
  const TVelBaseChart* FOwner;
};

// StyleChart comes first because the axes must exist before anything measures or draws. The
// overlay items keep a raw pointer to this object, which is why the destructor deletes them.
TVelBaseChart::TVelBaseChart(QChartView* Chart) : FChartView(Chart), FFont(QApplication::font()) {
  StyleChart();
  FBands = new TVelChartBands(this, Chart->chart());
  FLegend = new TVelChartLegend(this, Chart->chart());
  connect(Chart->chart(), &QChart::plotAreaChanged, this, [this] { Relayout(); });
  connect(Chart->chart(), &QGraphicsWidget::geometryChanged, this, [this] { Relayout(); });
  // Without mouse tracking, move events arrive only while a button is held, and the hand cursor
  // would not follow the pointer.
  FChartView->viewport()->setMouseTracking(true);
  FChartView->viewport()->installEventFilter(this);
  Relayout();
}

TVelBaseChart::~TVelBaseChart() {
  // The view may already be gone with its form; the items go with its chart then.
  if (FChartView.isNull()) return;
  FChartView->viewport()->removeEventFilter(this);
  // The items must go before this object does, since painting them calls back through FOwner.
  delete FBands;
  delete FLegend;
}

QChart* TVelBaseChart::Chart() const { return FChartView ? FChartView->chart() : nullptr; }

void TVelBaseChart::StyleChart() {
  QChart* chart = FChartView->chart();
  // Qt's own legend is switched off because DrawLegend paints a table in its place.
  chart->legend()->hide();
  QFont labels = FFont;
  labels.setBold(true);
  FLeftAxis = new QValueAxis(chart);
  FBottomAxis = new QBarCategoryAxis(chart);
  for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(FLeftAxis), static_cast<QAbstractAxis*>(FBottomAxis)}) {
    QPen line(VelTColor(kAxisColour));
    line.setWidth(1);
    line.setStyle(Qt::SolidLine);
    axis->setLinePen(line);
    QPen grid(VelTColor(kGridColour));
    grid.setWidth(1);
    grid.setStyle(Qt::SolidLine);
    axis->setGridLinePen(grid);
    axis->setGridLineVisible(true);
    axis->setLineVisible(true);
    axis->setLabelsFont(labels);
    axis->setVisible(true);
  }
  FLeftAxis->setMinorTickCount(0);
  FLeftAxis->setLabelFormat(QStringLiteral("%.0f"));
  // A placeholder range that gives an empty chart a valid axis until UpdateAxes sets a real one.
  FLeftAxis->setRange(0, 1);
  chart->addAxis(FLeftAxis, Qt::AlignLeft);
  chart->addAxis(FBottomAxis, Qt::AlignBottom);
  chart->setPlotAreaBackgroundVisible(true);
  chart->setPlotAreaBackgroundPen(QPen(VelTColor(kAxisColour)));
  chart->setPlotAreaBackgroundBrush(QApplication::palette().color(QPalette::Base));
  chart->setBackgroundRoundness(0);
}

// Registers a series under a unique name; a duplicate raises EVelError before anything is created.
// FSeries and FUoms grow together, and DrawLegend relies on both having the same order.
QXYSeries* TVelBaseChart::AddSeries(const QString& SeriesName, const QString& Uom) {
  if (SeriesExists(SeriesName)) throw EVelError(QStringLiteral("系列") + SeriesName + QStringLiteral("已经存在于图表中。"));
  QXYSeries* series = CreateSeries();
  if (!series) return nullptr;
  series->setName(SeriesName);
  // The series has to belong to the chart before axes can be attached to it. CreateSeries ran
  // before this, so it still counted only the earlier series.
  Chart()->addSeries(series);
  series->attachAxis(FLeftAxis);
  series->attachAxis(FBottomAxis);
  FSeries.append({SeriesName, series});
  FUoms.append({SeriesName, Uom});
  FLabels.insert(series, {});
  Relayout();
  return series;
}

// An unknown name raises EVelListError instead of returning null, so AddValue also fails for a
// series that was never added.
QXYSeries* TVelBaseChart::GetSeries(const QString& SeriesName) const {
  for (const auto& s : FSeries)
    if (s.first == SeriesName) return s.second;
  throw EVelListError(QStringLiteral("列表索引越界 (-1)"));
}

bool TVelBaseChart::SeriesExists(const QString& SeriesName) const {
  return std::any_of(FSeries.begin(), FSeries.end(), [&](const auto& s) { return s.first == SeriesName; });
}

void TVelBaseChart::AddValue(const QString& SeriesName, const QString& LabelName, double Value) {
  QXYSeries* series = GetSeries(SeriesName);
  // The x value is the number of points so far, giving 0, 1, 2 and so on. It matches the position
  // of the label in the category axis, so points and labels must be appended together.
  series->append(series->count(), Value);
  FLabels[series].append(LabelName);
  UpdateAxes();
}

// Calls may be nested; only the outermost EndUpdate refreshes the chart. Signals are blocked on
// the series that exist now, not on those added later.
void TVelBaseChart::BeginUpdate() {
  ++FUpdating;
  for (const auto& s : FSeries) s.second->blockSignals(true);
}

void TVelBaseChart::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate leaves the counter at zero and simply refreshes.
  if (FUpdating > 0) --FUpdating;
  if (FUpdating > 0) return;
  // The series' views follow their points again; replace tells them all at once.
  for (const auto& s : FSeries) {
    s.second->blockSignals(false);
    const QList<QPointF> points = s.second->points();
    s.second->replace(points);
  }
  UpdateAxes();
}

void TVelBaseChart::ClearValues() {
  for (const auto& s : FSeries) {
    s.second->clear();
    FLabels[s.second].clear();
  }
  UpdateAxes();
}

QStringList TVelBaseChart::SeriesNames() const {
  QStringList out;
  for (const auto& s : FSeries) out << s.first;
  return out;
}

QString TVelBaseChart::SeriesName(const QXYSeries* Series) const {
  for (const auto& s : FSeries)
    if (s.second == Series) return s.first;
  return QString();
}

QString TVelBaseChart::Uom(const QString& SeriesName) const {
  for (const auto& u : FUoms)
    if (u.first == SeriesName) return u.second;
  return QString();
}

QString TVelBaseChart::Label(const QXYSeries* Series, int Index) const {
  const QStringList labels = FLabels.value(Series);
  return Index >= 0 && Index < labels.size() ? labels[Index] : QString();
}

// Series may have different lengths, so the longest label list serves as the categories. With
// lists of equal length the series added first wins.
QStringList TVelBaseChart::Labels() const {
  QStringList longest;
  for (const auto& s : FSeries)
    if (FLabels.value(s.second).size() > longest.size()) longest = FLabels.value(s.second);
  return longest;
}

double TVelBaseChart::LeftAxisMax() const { return FLeftAxis->max(); }

QList<double> TVelBaseChart::Values(const QXYSeries* Series) {
  QList<double> out;
  for (const QPointF& p : Series->points()) out << p.y();
  return out;
}

// Only y values change, and only as far as both lists reach; x positions and surplus points stay
// as they are.
void TVelBaseChart::ReplaceValues(QXYSeries* Series, const QList<double>& Values) {
  QList<QPointF> points = Series->points();
  for (int i = 0; i < points.size() && i < Values.size(); ++i) points[i].setY(Values[i]);
  Series->replace(points);
}

// Finds the smallest and largest y over the series and fits the left axis to them. Values 3 and 8
// give a range of 0 to 8; if every value is 0 the range is 0 to 1, so it never has zero height.
void TVelBaseChart::UpdateAxes() {
  if (FUpdating > 0) return;
  bool any = false;
  double low = 0, high = 0;
  for (const auto& s : FSeries)
    for (const QPointF& p : s.second->points()) {
      low = any ? std::min(low, p.y()) : p.y();
      high = any ? std::max(high, p.y()) : p.y();
      any = true;
    }
  // Keeps zero at the foot of the axis when the values are positive.
  low = std::min(low, 0.0);
  if (!any) high = 0;
  // The left axis runs to the largest value itself: the display scale reads it.
  FLeftAxis->setRange(low, high > low ? high : low + 1);
  if (!any) FLeftAxis->setMax(low + 1);
  FBottomAxis->setCategories(Labels());
  if (!any) FBottomAxis->clear();
  Relayout();
}

QString TVelBaseChart::MarkText(QXYSeries* Series, int Index) const {
  if (!Series || Index < 0 || Index >= Series->count()) return QString();
  QString text = QString::number(Series->at(Index).y());
  // The plain number is only a starting text; the subclass may replace it through the reference.
  GetMarkText(Series, Index, text);
  return text;
}

// Tests a square of 6 pixels to each side of a point, so a click 5 right and 6 down still counts.
// The first match is taken, not the nearest. Series and Index are left alone when nothing is hit.
bool TVelBaseChart::PointAt(const QPoint& ViewportPos, QXYSeries*& Series, int& Index) const {
  QChart* chart = Chart();
  if (!chart) return false;
  // The series added last lies on top: it is tried first.
  for (auto s = FSeries.crbegin(); s != FSeries.crend(); ++s) {
    const QList<QPointF> points = s->second->points();
    for (int i = 0; i < points.size(); ++i) {
      const QPointF inChart = chart->mapToPosition(points[i], s->second);
      // Points are converted in steps from series values to chart, scene and viewport coordinates,
      // because the mouse position is given in the viewport's.
      const QPoint inView = FChartView->mapFromScene(chart->mapToScene(inChart));
      if (std::abs(inView.x() - ViewportPos.x()) <= kChartHitRadius && std::abs(inView.y() - ViewportPos.y()) <= kChartHitRadius) {
        Series = s->second;
        Index = i;
        return true;
      }
    }
  }
  return false;
}

QString TVelBaseChart::MarkTipAt(const QPoint& ViewportPos) const {
  QXYSeries* series = nullptr;
  int index = -1;
  return PointAt(ViewportPos, series, index) ? MarkText(series, index) : QString();
}

void TVelBaseChart::SetShowMarkTips(bool Value) { FShowMarkTips = Value; }

void TVelBaseChart::SeriesClicked(const QPoint& ViewportPos, Qt::MouseButton Button) {
  if (Button != Qt::LeftButton || !FOnSeriesClick) return;
  QXYSeries* series = nullptr;
  int index = -1;
  if (!PointAt(ViewportPos, series, index)) return;
  // The value handed over is the plotted y, which includes the factor applied by
  // AdjustDisplayScale.
  FOnSeriesClick(series, index, SeriesName(series), Label(series, index), series->at(index).y());
}

// Press and move events are only observed and go on to the view. A tooltip event is consumed while
// tips are on, even when no point is under the mouse.
bool TVelBaseChart::eventFilter(QObject* Watched, QEvent* Event) {
  if (!FChartView.isNull() && Watched == FChartView->viewport()) {
    switch (Event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(Event);
        SeriesClicked(e->position().toPoint(), e->button());
        break;
      }
      case QEvent::MouseMove: {
        QXYSeries* series = nullptr;
        int index = -1;
        if (PointAt(static_cast<QMouseEvent*>(Event)->position().toPoint(), series, index))
          FChartView->viewport()->setCursor(Qt::PointingHandCursor);
        else
          FChartView->viewport()->unsetCursor();
        break;
      }
      case QEvent::ToolTip: {
        if (!FShowMarkTips) break;
        auto* e = static_cast<QHelpEvent*>(Event);
        const QString tip = MarkTipAt(e->pos());
        if (tip.isEmpty())
          QToolTip::hideText();
        else
          QToolTip::showText(e->globalPos(), tip, FChartView->viewport());
        return true;
      }
      default:
        break;
    }
  }
  return QObject::eventFilter(Watched, Event);
}

// --- legend table and bands -------------------------------------------------

namespace {
// Room for the widest name, the 24 pixel symbol and 20 pixels of padding: a 100 pixel name gives a
// column of 144.
double LegendNameColumnWidth(const QFont& font, const QStringList& names) {
  QFontMetricsF fm(font);
  double widest = 0;
  for (const QString& n : names) widest = std::max(widest, fm.horizontalAdvance(n));
  return widest + kLegendSymbolWidth + 20;
}
}  // namespace

// Places the table at the right edge, level with the top of the plot area. A name column of 144
// gives a width of 144 + 70 + 50 = 264, and three series give a height of 20 + 6 + 60 = 86.
// Without series the rectangle is empty, which also stops DrawLegend.
QRectF TVelBaseChart::LegendRect() const {
  QChart* chart = Chart();
  if (!chart || FSeries.isEmpty()) return QRectF();
  const double w = LegendNameColumnWidth(FFont, SeriesNames()) + 70 + kLegendExtraWidth;
  const double h = 20 + kLegendSpacing + 20 * FSeries.size();
  const double left = chart->size().width() - w - 10;
  return QRectF(left, chart->plotArea().top(), w, h);
}

void TVelBaseChart::DrawCentredText(QPainter* Canvas, double Left, double Right, double Top, const QString& Text) {
  const QFontMetricsF fm(Canvas->font());
  // A 25 pixel text in a 50 pixel column starts 12 pixels in. A text wider than the column gets a
  // negative offset and sticks out on both sides.
  const double x = Left + std::floor((Right - Left - fm.horizontalAdvance(Text)) / 2);
  Canvas->drawText(QPointF(x, Top + fm.ascent()), Text);
}

// The column offsets have to agree with LegendRect: names take the first w pixels, units run from
// w + 10 to w + 60, and the subclass' cell fills the rest from w + 70.
void TVelBaseChart::DrawLegend(QPainter* Canvas) const {
  const QRectF r = LegendRect();
  if (r.isEmpty()) return;
  Canvas->save();
  Canvas->setRenderHint(QPainter::Antialiasing, false);
  Canvas->setPen(QPen(VelTColor(kAxisColour), 1));
  Canvas->setBrush(QApplication::palette().color(QPalette::Base));
  Canvas->drawRect(r);
  const double w = LegendNameColumnWidth(FFont, SeriesNames());
  QFont font = FFont;
  font.setBold(true);
  Canvas->setFont(font);
  Canvas->setPen(QApplication::palette().color(QPalette::Text));
  const double header = r.top() + kLegendSpacing / 2;
  DrawCentredText(Canvas, r.left(), r.left() + w, header, QStringLiteral("名称"));
  DrawCentredText(Canvas, r.left() + w + 10, r.left() + w + 60, header, QStringLiteral("单位"));
  DrawLegendHeaderCell(Canvas, QRectF(QPointF(r.left() + w + 70, header), QPointF(r.right(), header + 20)));
  Canvas->setPen(QPen(VelTColor(kAxisColour), 1));
  Canvas->drawLine(QPointF(r.left(), r.top() + 20), QPointF(r.right(), r.top() + 20));
  font.setBold(false);
  Canvas->setFont(font);
  const QFontMetricsF fm(font);
  for (int i = 0; i < FSeries.size(); ++i) {
    const double y = r.top() + 20 + kLegendSpacing + 20 * i;
    QXYSeries* series = FSeries[i].second;
    // The symbol: a short stretch of the line with its marker.
    const double mid = y + fm.height() / 2;
    Canvas->setPen(QPen(series->color(), 2));
    Canvas->drawLine(QPointF(r.left() + 4, mid), QPointF(r.left() + kLegendSymbolWidth, mid));
    const QImage marker = series->lightMarker();
    if (!marker.isNull())
      Canvas->drawImage(QPointF(r.left() + 4 + (kLegendSymbolWidth - 4 - marker.width()) / 2, mid - marker.height() / 2.0), marker);
    Canvas->setPen(QApplication::palette().color(QPalette::Text));
    Canvas->drawText(QPointF(r.left() + kLegendSymbolWidth + 6, y + fm.ascent()), FSeries[i].first);
    DrawCentredText(Canvas, r.left() + w + 10, r.left() + w + 60, y, FUoms[i].second);
    DrawLegendRowCell(series, Canvas, QRectF(QPointF(r.left() + w + 70, y), QPointF(r.right(), y + 20)));
  }
  Canvas->restore();
}

// Stripes lie between neighbouring points of the chart's first series, so five points give four
// bands and fewer than two give none.
int TVelBaseChart::BandCount() const {
  QChart* chart = Chart();
  if (!chart || chart->series().isEmpty()) return 0;
  auto* first = qobject_cast<QXYSeries*>(chart->series().first());
  return first && first->count() >= 2 ? first->count() - 1 : 0;
}

void TVelBaseChart::DrawBands(QPainter* Canvas) const {
  const int bands = BandCount();
  if (bands == 0) return;
  QChart* chart = Chart();
  auto* first = qobject_cast<QXYSeries*>(chart->series().first());
  const QRectF area = chart->plotArea();
  const double gridWidth = FBottomAxis->gridLinePen().widthF();
  const double top = area.top() + FLeftAxis->linePen().widthF();
  const double bottom = area.bottom() - FBottomAxis->linePen().widthF();
  Canvas->save();
  Canvas->setPen(Qt::NoPen);
  for (int i = 0; i < bands; ++i) {
    // The chart's coordinates can be painted directly because the item is a child of the chart.
    // Each stripe starts one grid line width to the right of its point.
    const double x0 = chart->mapToPosition(first->at(i), first).x() + gridWidth;
    const double x1 = chart->mapToPosition(first->at(i + 1), first).x();
    Canvas->setBrush(i % 2 == 0 ? VelTColor(kBandColour) : QApplication::palette().color(QPalette::Base));
    // Clipped to the plot area so that a point beyond the axis range cannot pull a stripe outside
    // it.
    Canvas->drawRect(QRectF(QPointF(x0, top), QPointF(x1, bottom)).intersected(area));
  }
  Canvas->restore();
}

// Runs on each geometry change as well as after data changes. It also works before the overlay
// items exist and does nothing once the view is gone.
void TVelBaseChart::Relayout() {
  QChart* chart = Chart();
  if (!chart) return;
  const QRectF legend = LegendRect();
  // Room on the right for the legend table.
  const int right = legend.isEmpty() ? 10 : static_cast<int>(std::ceil(legend.width())) + 20;
  // Setting margins changes the plot area, which calls this method again; the comparison ends that
  // loop once the margin fits. A legend 264 wide needs a right margin of 284.
  if (chart->margins().right() != right) chart->setMargins(QMargins(10, 10, right, 10));
  if (FBands) FBands->Changed();
  if (FLegend) FLegend->Changed();
}

// --- line chart ---------------------------------------------------------------

namespace {
// The marker of the n-th series: a filled shape in the line's colour.
QImage LineChartMarker(int Shape, const QColor& Colour) {
  const int size = static_cast<int>(kChartMarkerSize);
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(Colour.darker(140), 1));
  p.setBrush(Colour);
  // The half pixel inset keeps the one pixel outline inside the 9 by 9 image, with corners at 0.5
  // and 8.5 and the middle at 4.5.
  const double a = 0.5, b = size - 0.5, m = size / 2.0;
  QPolygonF shape;
  switch (Shape) {
    case 0: p.drawRect(QRectF(a, a, b - a, b - a)); return image;        // rectangle
    case 1: p.drawEllipse(QRectF(a, a, b - a, b - a)); return image;     // circle
    case 2: shape << QPointF(m, a) << QPointF(b, b) << QPointF(a, b); break;  // triangle
    case 3: shape << QPointF(a, a) << QPointF(b, a) << QPointF(m, b); break;  // down triangle
    case 4: shape << QPointF(m, a) << QPointF(b, m) << QPointF(m, b) << QPointF(a, m); break;  // diamond
    case 5: shape << QPointF(a, m) << QPointF(b, a) << QPointF(b, b); break;  // left triangle
    default: shape << QPointF(b, m) << QPointF(a, a) << QPointF(a, b); break;  // right triangle
  }
  p.drawPolygon(shape);
  return image;
}
}  // namespace

TVelLineChart::TVelLineChart(QChartView* Chart) : TVelBaseChart(Chart) {}
TVelLineChart::~TVelLineChart() = default;

QXYSeries* TVelLineChart::CreateSeries() {
  static const Qt::GlobalColor colours[] = {Qt::red, Qt::blue, Qt::darkGreen, Qt::green, Qt::darkBlue, Qt::magenta};
  // Counts the series already on the chart, as the new one is added only after this method
  // returns. The first therefore gets index 0, red with a rectangle.
  const int n = Chart()->series().size();
  auto* series = new QLineSeries(Chart());
  const QColor colour = colours[n % 6];
  QPen pen(colour);
  pen.setWidth(2);
  series->setPen(pen);
  series->setColor(colour);
  series->setPointsVisible(true);
  series->setMarkerSize(kChartMarkerSize);
  // Six colours against seven shapes repeat a pairing only after 42 series: the eighth is blue
  // again but has a rectangle, not a circle. DrawLegend reads this image back for the legend
  // symbol.
  series->setLightMarker(LineChartMarker(n % 7, colour));
  return series;
}

void TVelLineChart::DrawLegendHeaderCell(QPainter* Canvas, const QRectF& Rect) const {
  DrawCentredText(Canvas, Rect.left(), Rect.right(), Rect.top(), QStringLiteral("比例"));
}

void TVelLineChart::DrawLegendRowCell(QXYSeries* Series, QPainter* Canvas, const QRectF& Rect) const {
  DrawCentredText(Canvas, Rect.left(), Rect.right(), Rect.top(), QString::number(ScaleOf(SeriesName(Series))));
}

// A series without an entry in FScales counts as unscaled and gets 1, which is also what its
// legend cell shows.
int TVelLineChart::ScaleOf(const QString& SeriesName) const {
  for (const auto& s : FScales)
    if (s.first == SeriesName) return VelScaleFactorFromText(s.second);
  return 1;
}

void TVelLineChart::GetMarkText(QXYSeries* Series, int Index, QString& Text) const {
  const QString name = SeriesName(Series);
  // Passes the plotted y together with the factor it was multiplied by, so both are available to
  // the label.
  Text = VelPointLabel(Series->name(), Series->at(Index).y(), ScaleOf(name), Uom(name));
}

// Enlarges small series so they can be read against the common left axis. A factor of 10 turns 3
// and 8 into 30 and 80 and appears as 10 in the legend. It takes the points as unscaled values and
// needs a current axis range, so it belongs after EndUpdate. A single series is left alone.
void TVelLineChart::AdjustDisplayScale() {
  if (SeriesCount() <= 1) return;
  FScales.clear();
  // Read once before the loop, so each series is measured against the same maximum whatever was
  // scaled before it.
  const double axisMax = LeftAxisMax();
  for (const QString& name : SeriesNames()) {
    QXYSeries* series = GetSeries(name);
    const QList<double> values = Values(series);
    double largest = 0;
    for (double v : values) largest = std::max(largest, v);
    const int factor = VelDisplayScaleFactor(axisMax, largest);
    if (factor <= 1) continue;
    FScales.append({name, QString::number(factor)});
    QList<double> scaled;
    for (double v : values) scaled << v * factor;
    ReplaceValues(series, scaled);
  }
  // The scaled values may exceed the old maximum, so the axis is fitted again after the last
  // series.
  UpdateAxes();
}
