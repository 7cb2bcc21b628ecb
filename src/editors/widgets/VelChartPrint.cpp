/*
 * Draws a chart or any other widget onto one page and offers a preview of it. The preview only
 * chooses the orientation and calls the print function whenever the dialog wants pages. Printing
 * works out a centred rectangle, then either renders a chart view's chart through its scene or
 * scales the painter and lets the widget draw itself.
 */
#include "editors/widgets/VelChartPrint.h"

#include "platform/dialogs/VelDialogs.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace {

// The rectangle of Size centred in Page and scaled to fit it.
QRectF ChartPageRect(const QRectF& Page, const QSizeF& Size) {
  // The smaller ratio makes both sides fit: 800 x 560 on a 1600 x 1400 page gives min(2, 2.5) = 2,
  // so 1600 x 1120 placed 140 below the top. Size must not be empty, which the caller checks.
  const double scale = std::min(Page.width() / Size.width(), Page.height() / Size.height());
  const QSizeF fitted = Size * scale;
  return QRectF(Page.x() + (Page.width() - fitted.width()) / 2, Page.y() + (Page.height() - fitted.height()) / 2, fitted.width(),
                fitted.height());
}

QSizeF ChartPrintedSize(QWidget* Chart) {
  if (qobject_cast<QChartView*>(Chart)) return VelChartPrintSize;
  return Chart->size().isEmpty() ? QSizeF(Chart->sizeHint()) : QSizeF(Chart->size());
}

}  // namespace

void VelRenderChart(QChart* Chart, QPainter& Painter, const QRectF& Target, const QSizeF& Size) {
  if (!Chart || Size.isEmpty()) return;
  std::unique_ptr<QGraphicsScene> own;
  QGraphicsScene* scene = Chart->scene();
  if (!scene) {
    own = std::make_unique<QGraphicsScene>();
    own->addItem(Chart);
    scene = own.get();
  }
  const QRectF old = Chart->geometry();
  const QPointF oldPos = Chart->pos();
  const QRectF fixed(QPointF(0, 0), Size);
  Chart->setGeometry(fixed);
  // Layouts are normally updated later through posted events; forcing them now makes the render
  // below see the new size.
  if (Chart->layout()) Chart->layout()->activate();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  scene->render(&Painter, Target, QRectF(Chart->scenePos(), Size), Qt::KeepAspectRatio);
  Chart->setGeometry(old.isEmpty() ? fixed : old);
  Chart->setPos(oldPos);
  // A scene deletes the items it still holds, so the chart must leave the temporary one first.
  if (own) own->removeItem(Chart);
}

void VelChartPrint(QWidget* Chart, QPagedPaintDevice* Device) {
  if (!Chart || !Device) return;
  QPainter painter(Device);
  if (!painter.isActive()) return;
  const QSizeF size = ChartPrintedSize(Chart);
  if (size.isEmpty()) return;
  const QRectF target = ChartPageRect(QRectF(painter.viewport()), size);
  if (auto* view = qobject_cast<QChartView*>(Chart)) {
    VelRenderChart(view->chart(), painter, target);
    return;
  }
  // The target has the widget's proportions, so one factor serves both directions.
  const double scale = target.width() / size.width();
  painter.translate(target.topLeft());
  painter.scale(scale, scale);
  // Without DrawWindowBackground the page is not filled with the window's background colour.
  Chart->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

void VelChartPrintPreview(QWidget* Chart, const QString& Title) {
  if (!Chart) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(Title);
  const QSizeF size = ChartPrintedSize(Chart);
  printer.setPageOrientation(size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPrintPreviewDialog dialog(&printer, Chart->window());
  dialog.setWindowTitle(QStringLiteral("打印预览"));
  // The signal can come several times, for instance after a change of page setup, so each call has
  // to draw the whole page anew.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, Chart, [Chart](QPrinter* target) { VelChartPrint(Chart, target); });
  VelDialogs::ExecModal(&dialog);
  Chart->update();
}
