/*
 * Lays out legend entries along a running left edge, FLegendLeft, which starts right of the indent
 * label and moves on with each Add. The label and the entries are children of the host panel, so
 * the panel must outlive any use of the legend.
 */
#include "core/widgets/VelColorLegend.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

TVelColorLegend::TVelColorLegend(QWidget* APanel) : FPanel(APanel) {
  FIdentLabel = new QLabel(FPanel);
  FIdentLabel->setObjectName(QStringLiteral("lbl_ident"));
  FIdentLabel->setAttribute(Qt::WA_TranslucentBackground);
  FIdentLabel->setGeometry(0, 0, 15, FPanel->height());
  FLegendLeft = FIdentLabel->geometry().right() + 1;
}

int TVelColorLegend::Ident() const { return FIdentLabel->width(); }

void TVelColorLegend::SetIdent(int Value) {
  // Only the edge for later entries shifts; entries already added stay put. From 15 to 25 the edge
  // moves by 10.
  const int shift = Value - FIdentLabel->width();
  FIdentLabel->resize(Value, FIdentLabel->height());
  FLegendLeft += shift;
}

QWidget* TVelColorLegend::Add(const QString& Caption, const QColor& Color) {
  const int height = FPanel->height();
  auto* entry = new QWidget(FPanel);
  entry->setObjectName(QStringLiteral("pnl_legend_%1").arg(FLegendLeft));
  auto* shape = new QFrame(entry);
  shape->setObjectName(QStringLiteral("shp_legend"));
  const int side = qMax(0, height - 2 * 8);
  shape->setGeometry(5, 8, side, side);
  shape->setAutoFillBackground(true);
  QPalette p = shape->palette();
  p.setColor(QPalette::Window, Color);
  shape->setPalette(p);
  auto* label = new QLabel(Caption, entry);
  label->setObjectName(QStringLiteral("lbl_legend"));
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->adjustSize();
  // QRect::right() is left + width - 1, hence the + 1. At height 30 the square covers 5 to 18 and
  // the caption starts at 24.
  label->move(shape->geometry().right() + 1 + 5, (height - label->height()) / 2);
  entry->setGeometry(FLegendLeft, 0, label->geometry().right() + 1 + 20, height);
  // A child added to a panel already on screen stays hidden until it is shown.
  entry->show();
  FLegendLeft = entry->geometry().right() + 1;
  return entry;
}
