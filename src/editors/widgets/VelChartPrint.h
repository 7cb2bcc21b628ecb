#pragma once
// The print preview of a chart (or any widget drawn as a picture), scaled
// to fit the page, landscape when it is wider than high, through the
// dialogs seam. Shared by the chart windows. A chart view is printed from
// its chart, laid out at a fixed size in its scene: a view that was never
// shown has no layout of its own.
#include <QSizeF>
#include <QString>

class QChart;
class QPagedPaintDevice;
class QPainter;
class QRectF;
class QWidget;

// The size a chart is laid out at for printing.
inline constexpr QSizeF VelChartPrintSize{800, 560};

// Qt's print preview of the widget, titled "打印预览".
void VelChartPrintPreview(QWidget* Chart, const QString& Title);
// Draws the widget on one page of the device, centred and scaled to fit.
void VelChartPrint(QWidget* Chart, QPagedPaintDevice* Device);
// Draws the chart, laid out at Size, into Target of Painter (its scene's
// geometry is put back afterwards).
void VelRenderChart(QChart* Chart, QPainter& Painter, const QRectF& Target, const QSizeF& Size = VelChartPrintSize);
