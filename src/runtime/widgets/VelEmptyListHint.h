#pragma once
// A list view that draws a hint in blue (or another colour), centred, while
// it has no items ("没有系统消息", "请点击右键添加您常用的功能，以便以后快速打开").
#include <QAbstractItemView>
#include <QColor>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QString>

// Draws Text in blue in the middle of View's viewport when its model has
// no rows: at the integer halves of the free width and height.
inline void VelDrawEmptyListHint(QAbstractItemView* View, const QString& Text, const QColor& Color = Qt::blue) {
  if (!View->model() || View->model()->rowCount() > 0 || Text.isEmpty()) return;
  QPainter painter(View->viewport());
  const QFontMetrics metrics(View->font());
  const int x = (View->viewport()->width() - metrics.horizontalAdvance(Text)) / 2;
  const int y = (View->viewport()->height() - metrics.height()) / 2;
  painter.setPen(Color);
  painter.drawText(x, y + metrics.ascent(), Text);
}

template <class TView>
class TVelEmptyHintView : public TView {
public:
  using TView::TView;
  QString EmptyText;
  QColor EmptyColor = Qt::blue;

protected:
  void paintEvent(QPaintEvent* Event) override {
    TView::paintEvent(Event);
    VelDrawEmptyListHint(this, EmptyText, EmptyColor);
  }
};
