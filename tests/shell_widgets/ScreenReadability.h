#pragma once
// What a screenshot of a window shows of its texts: where each caption,
// label and button text is drawn, and the faults a reader meets: a text
// that covers another text or a dial, a text cut by its box, and a text in
// (nearly) the colour of what is behind it.
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

struct TVelShownText {
  QString Text;
  QRect Rect;  // in the window's coordinates
  const QWidget* Owner = nullptr;
  bool Cell = false;  // a cell of a list: it may elide its text
};

// The visible texts of the window's labels, buttons, check boxes and
// list cells.
QList<TVelShownText> VelShownTexts(QWidget* Window);
// The faults of the window as it is drawn now; Dials are the widgets that
// draw a picture of their own (gauges) which no text may cover, except a
// text inside the dial itself.
QStringList VelReadabilityFaults(QWidget* Window, const QList<QWidget*>& Dials = {});
