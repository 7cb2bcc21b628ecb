/*
 * Draws a Gantt chart from a layout and turns mouse actions on it into signals. Bars, link lines
 * and the day cursor are scene items, while title, date axis, labels and grid are painted as
 * background for the exposed area only. Both parts use the same range, layout and size constants,
 * so a change in one must be matched in the other. A bar is known by its index in the layout's
 * Bars(), from drawing through hit test and tooltip to the drop signals. SetRange only stores the
 * dates; Redraw makes them visible.
 */
#include "modules/production/widgets/VelGanttView.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QLocale>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPen>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace VelGanttViewImpl {

// A bar of the chart: a rectangle that knows the index of its bar.
class TBarItem : public QGraphicsRectItem {
public:
  // A type number of its own lets BarIndex tell bars from the link and cursor lines before it
  // casts.
  enum { Type = UserType + 1 };
  TBarItem(const QRectF& rect, int index) : QGraphicsRectItem(rect), Index(index) {}
  int type() const override { return Type; }
  const int Index;
};

// Gives -1 for an item that is not a bar, so callers can pass whatever the scene holds.
int BarIndex(const QGraphicsItem* item) { return item->type() == TBarItem::Type ? static_cast<const TBarItem*>(item)->Index : -1; }

}  // namespace VelGanttViewImpl

using namespace VelGanttViewImpl;

TVelGanttView::TVelGanttView(QWidget* parent) : QGraphicsView(parent), FScene(new QGraphicsScene(this)) {
  setScene(FScene);
  // QGraphicsView centres a scene smaller than the viewport by default; this keeps the chart in
  // the top left corner.
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setRenderHint(QPainter::Antialiasing, false);
  setMouseTracking(false);
}

// Both days belong to the range: the same day twice is a chart of one day.
void TVelGanttView::SetRange(const QDate& First, const QDate& Last) {
  FFirst = First;
  FLast = Last;
}

// Time of day counts as a fraction: noon on the third day lies 2.5 day widths right of the label
// column.
qreal TVelGanttView::XOf(const QDateTime& Moment) const {
  // By calendar day and time of day, without going through time zones.
  return kLabelWidth + VelDaysFrom(FFirst, Moment) * kDayWidth;
}

// The reverse of XOf, cut to whole days. floor, unlike a cast, also rounds down left of the first
// day: -0.5 gives the day before FFirst, not FFirst itself.
QDate TVelGanttView::DayAt(qreal x) const { return FFirst.addDays(qint64(std::floor((x - kLabelWidth) / kDayWidth))); }

void TVelGanttView::Redraw() {
  FScene->clear();
  // clear() has deleted the cursor line with the other items; SetCursorDay makes a new one when it
  // finds null.
  FCursor = nullptr;
  if (!FFirst.isValid() || !FLast.isValid() || FLast < FFirst) return;
  const int days = int(FFirst.daysTo(FLast)) + 1;
  const int rows = FLayout ? int(FLayout->Labels().size()) : 0;
  // A chart without rows keeps the height of one.
  const qreal width = kLabelWidth + qreal(days) * kDayWidth, height = kAxisHeight + qreal(std::max(rows, 1)) * kRowHeight;
  // The title, the date axis, the labels and the grid are painted as the
  // background (only what is in view); the scene holds the bars.
  resetCachedContent();
  viewport()->update();
  // The bars.
  if (FLayout) {
    const QVector<TVelGanttBar>& bars = FLayout->Bars();
    const QPen edge(QColor(40, 80, 160));
    const QBrush plain(QColor(90, 140, 220)), changed(QColor(240, 160, 60));
    for (int i = 0; i < bars.size(); ++i) {
      const TVelGanttBar& b = bars[i];
      // The bar leaves 5 units free above and below in its row. Its width is at least 2, so one
      // whose start and end coincide can still be seen and clicked.
      const qreal x0 = XOf(b.Start), x1 = XOf(b.End), y = kAxisHeight + b.Row * kRowHeight + 5;
      // Its tip is made when asked for (viewportEvent).
      auto* rect = new TBarItem(QRectF(x0, y, std::max<qreal>(x1 - x0, 2), kRowHeight - 10), i);
      rect->setPen(edge);
      rect->setBrush(b.Info.FChanged ? changed : plain);
      FScene->addItem(rect);
      // Links join bars that follow each other in Bars(), from the middle of one's end to the
      // middle of the next one's start.
      if (FLinks && i > 0) {
        const TVelGanttBar& p = bars[i - 1];
        const qreal py = kAxisHeight + p.Row * kRowHeight + kRowHeight / 2.0;
        FScene->addLine(XOf(p.End), py, x0, y + (kRowHeight - 10) / 2.0, QPen(Qt::darkGray));
      }
    }
  }
  // Must precede SetCursorDay, which takes the line's length from this rectangle. Setting it also
  // keeps bars outside the range from widening the scroll area.
  FScene->setSceneRect(0, 0, width, height);
  if (FCursorDay.isValid()) SetCursorDay(FCursorDay);
}

QString TVelGanttView::AxisText(const QDate& Day) const {
  // "dddd" is answered with the short Chinese day name, whatever the system's language.
  const QString text = FAxisFormat == QLatin1String("dddd") ? QLocale(QLocale::Chinese).dayName(Day.dayOfWeek(), QLocale::ShortFormat)
                                                           : Day.toString(FAxisFormat);
  // A range that crosses a year names the year on its first day and on
  // every new year's day, so that no day is read in the wrong year.
  const bool crosses = FFirst.isValid() && FLast.isValid() && FFirst.year() != FLast.year();
  // With "MM-dd", a range from 30 December to 2 January shows the year on 30 December and 1
  // January and plain "12-31" and "01-02" on the others. A format that has the year already is
  // left alone.
  if (!crosses || FAxisFormat.contains(QLatin1String("yy"), Qt::CaseInsensitive)) return text;
  if (Day != FFirst && !(Day.month() == 1 && Day.day() == 1)) return text;
  return FAxisFormat == QLatin1String("dddd") ? QString::number(Day.year()) + u' ' + text
                                              : QString::number(Day.year()) + u'-' + text;
}

void TVelGanttView::drawBackground(QPainter* painter, const QRectF& rect) {
  QGraphicsView::drawBackground(painter, rect);
  if (!FFirst.isValid() || !FLast.isValid() || FLast < FFirst) return;
  const int days = int(FFirst.daysTo(FLast)) + 1;
  const int rows = FLayout ? int(FLayout->Labels().size()) : 0;
  const qreal width = kLabelWidth + qreal(days) * kDayWidth, height = kAxisHeight + qreal(std::max(rows, 1)) * kRowHeight;
  painter->save();
  // drawText takes the baseline, so the ascent is added wherever a position is meant as the top of
  // the text.
  const qreal ascent = painter->fontMetrics().ascent();
  const QPen grid(QColor(220, 220, 220)), text(palette().color(QPalette::Text));
  if (!FTitle.isEmpty()) {
    painter->setPen(text);
    painter->drawText(QPointF(kLabelWidth, ascent), FTitle);
  }
  // The days in view: the axis text and the day line of each.
  const int firstDay = std::max(0, int(std::floor((rect.left() - kLabelWidth) / kDayWidth)));
  // floor and ceil take in days that are partly visible: a view from day 2.3 to day 5.1 paints 2
  // to 6, within the range's limits.
  const int lastDay = std::min(days - 1, int(std::ceil((rect.right() - kLabelWidth) / kDayWidth)));
  for (int d = firstDay; d <= lastDay; ++d) {
    const QDate day = FFirst.addDays(d);
    const qreal x = kLabelWidth + qreal(d) * kDayWidth;
    const QString label = AxisText(day);
    painter->setPen(text);
    painter->drawText(QPointF(x + 4, kAxisHeight - 18 + ascent), label);
    painter->setPen(grid);
    painter->drawLine(QPointF(x, kAxisHeight), QPointF(x, height));
  }
  // The rows in view: the label and the line below each.
  const int firstRow = std::max(0, int(std::floor((rect.top() - kAxisHeight) / kRowHeight)));
  // Without a layout rows is 0 and this is -1, so the loop does not run and FLayout is not
  // touched.
  const int lastRow = std::min(rows - 1, int(std::ceil((rect.bottom() - kAxisHeight) / kRowHeight)));
  for (int r = firstRow; r <= lastRow; ++r) {
    painter->setPen(text);
    painter->drawText(QPointF(4, kAxisHeight + r * kRowHeight + 3 + ascent), FLayout->Labels()[r]);
    painter->setPen(grid);
    painter->drawLine(QPointF(0, kAxisHeight + (r + 1) * kRowHeight), QPointF(width, kAxisHeight + (r + 1) * kRowHeight));
  }
  painter->restore();
}

void TVelGanttView::SetCursorDay(const QDate& Day) {
  FCursorDay = Day;
  // Noon puts the line in the middle of the day's column.
  const qreal x = XOf(VelWallClock(Day, QTime(12, 0)));
  if (!FCursor) {
    FCursor = FScene->addLine(0, 0, 0, 0, QPen(Qt::red, 2));
    FCursor->setZValue(10);
  }
  FCursor->setLine(x, kAxisHeight, x, FScene->sceneRect().height());
}

QString TVelGanttView::TipOf(int Index) const {
  // BarAt answers -1 beside the bars; the empty text then makes viewportEvent hide the tip.
  if (!FLayout || Index < 0 || Index >= FLayout->Bars().size()) return {};
  const TVelGanttBar& b = FLayout->Bars()[Index];
  return QStringLiteral("%1\n%2 - %3").arg(b.Label, b.Start.toString(QStringLiteral("yyyy-MM-dd hh:mm")), b.End.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
}

bool TVelGanttView::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const QString tip = TipOf(BarAt(mapToScene(help->pos())));
    if (tip.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), tip, this);
    return true;
  }
  return QGraphicsView::viewportEvent(e);
}

int TVelGanttView::BarAt(const QPointF& scenePos) const {
  // Qt lists the items at a point topmost first, so of overlapping bars the upper one is taken.
  // Cursor and link lines lying over a bar are passed over.
  for (QGraphicsItem* item : FScene->items(scenePos))
    if (const int index = BarIndex(item); index >= 0) return index;
  return -1;
}

// x is the scene position of the bar's new start. The layout is told first, then BarDragged and
// BarDropped follow in this order; the bar's dates are not changed here.
void TVelGanttView::DropBarAt(int Index, qreal x) {
  if (!FLayout || Index < 0) return;
  FLayout->Dragged();
  emit BarDragged(Index);
  const QDate day = DayAt(x);
  emit BarDropped(Index, day);
}

void TVelGanttView::mousePressEvent(QMouseEvent* e) {
  const QPointF p = mapToScene(e->pos());
  FDragging = e->button() == Qt::LeftButton ? BarAt(p) : -1;
  FDragFrom = p;
  if (FDragging < 0 && e->button() == Qt::LeftButton && p.x() >= kLabelWidth) {
    const QDate day = DayAt(p.x());
    // Compared before SetCursorDay overwrites FCursorDay; a click on the same day sends no signal.
    const bool moved = day != FCursorDay;
    SetCursorDay(day);
    if (moved) emit CursorMoved(day);
  }
  QGraphicsView::mousePressEvent(e);
}

void TVelGanttView::mouseMoveEvent(QMouseEvent* e) {
  if (FDragging >= 0 && FLayout) {
    // The bar follows the mouse along its row.
    const QPointF p = mapToScene(e->pos());
    // The bar's rectangle holds scene coordinates and its own position starts at 0, so the
    // position is simply the distance from the press point.
    for (QGraphicsItem* item : FScene->items())
      if (BarIndex(item) == FDragging) item->setPos(p.x() - FDragFrom.x(), 0);
  }
  QGraphicsView::mouseMoveEvent(e);
}

void TVelGanttView::mouseReleaseEvent(QMouseEvent* e) {
  if (FDragging >= 0 && FLayout) {
    const QPointF p = mapToScene(e->pos());
    const TVelGanttBar& b = FLayout->Bars()[FDragging];
    // The day the bar's start lands on.
    const qreal start = XOf(b.Start) + (p.x() - FDragFrom.x());
    const int index = FDragging;
    // Cleared before the signals go out, so that their receivers do not run with a drag still
    // open.
    FDragging = -1;
    // A move of less than 2 units counts as a click. The added 0.5 keeps a start that lands on a
    // day's boundary from being floored to the day before by rounding.
    if (std::abs(p.x() - FDragFrom.x()) >= 2) DropBarAt(index, start + 0.5);
  }
  FDragging = -1;
  QGraphicsView::mouseReleaseEvent(e);
}
