#include "editors/widgets/VelChartPrint.h"

#include "platform/dialogs/VelDialogs.h"

#include <QPainter>
#include <QPagedPaintDevice>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWidget>
#include <algorithm>

void VelChartPrint(QWidget* Chart, QPagedPaintDevice* Device) {
  if (!Chart || !Device) return;
  QPainter painter(Device);
  if (!painter.isActive()) return;
  const QSize size = Chart->size().isEmpty() ? Chart->sizeHint() : Chart->size();
  if (size.isEmpty()) return;
  const QRect page = painter.viewport();
  const double scale = std::min(double(page.width()) / size.width(), double(page.height()) / size.height());
  painter.translate((page.width() - size.width() * scale) / 2, (page.height() - size.height() * scale) / 2);
  painter.scale(scale, scale);
  Chart->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

void VelChartPrintPreview(QWidget* Chart, const QString& Title) {
  if (!Chart) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(Title);
  printer.setPageOrientation(Chart->width() > Chart->height() ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPrintPreviewDialog dialog(&printer, Chart->window());
  dialog.setWindowTitle(QStringLiteral("打印预览"));
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, Chart, [Chart](QPrinter* target) { VelChartPrint(Chart, target); });
  VelDialogs::ExecModal(&dialog);
  Chart->update();
}
