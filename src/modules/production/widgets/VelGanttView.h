#pragma once
// TVelGanttView: the day bars of a TVelGanttLayout on a QGraphicsView. A
// label column on the left, a date axis stepping one day ("mm-dd", "DD" or
// the weekday's name), bars that can be dragged along their row and snap
// to whole days (no resizing), links between consecutive bars of a task
// list, tips with the label and times, and a red vertical cursor that a
// click puts on a day.
#include "modules/production/VelGanttLayout.h"

#include <QGraphicsView>

class QGraphicsLineItem;
class QGraphicsScene;

class TVelGanttView : public QGraphicsView {
  Q_OBJECT

public:
  explicit TVelGanttView(QWidget* parent = nullptr);

  // The layout drawn (not owned) and the days shown.
  void SetLayout(TVelGanttLayout* Layout) { FLayout = Layout; }
  void SetRange(const QDate& First, const QDate& Last);
  // "mm-dd", "DD" or "dddd".
  void SetAxisFormat(const QString& Format) { FAxisFormat = Format; }
  void SetLinks(bool Value) { FLinks = Value; }
  void SetTitle(const QString& Title) { FTitle = Title; }
  // Draws the layout again.
  void Redraw();

  QDate DayAt(qreal x) const;
  qreal XOf(const QDateTime& Moment) const;
  QDate CursorDay() const { return FCursorDay; }
  void SetCursorDay(const QDate& Day);
  // What a drag of bar Index ending at x does (the mouse's path).
  void DropBarAt(int Index, qreal x);
  // The axis text of a day; with the year where the range crosses one.
  QString AxisText(const QDate& Day) const;
  // The tip of a bar: its label and times.
  QString TipOf(int Index) const;

  static constexpr int kDayWidth = 60;
  static constexpr int kRowHeight = 22;
  static constexpr int kLabelWidth = 100;
  static constexpr int kAxisHeight = 36;

signals:
  void BarDragged(int Index);
  void BarDropped(int Index, const QDate& Day);
  void CursorMoved(const QDate& Day);

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  // The title, the date axis, the labels and the grid lines in view.
  void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
  int BarAt(const QPointF& scenePos) const;

  TVelGanttLayout* FLayout = nullptr;
  QGraphicsScene* FScene;
  QGraphicsLineItem* FCursor = nullptr;
  QDate FFirst, FLast, FCursorDay;
  QString FAxisFormat = QStringLiteral("MM-dd");
  QString FTitle;
  bool FLinks = false;
  int FDragging = -1;
  QPointF FDragFrom;
};
