#pragma once
// The print preview of a chart (or any widget drawn as a picture): the
// widget rendered at its own proportions, scaled to fit the page, landscape
// when it is wider than high, through the dialogs seam. Shared by the
// chart windows.
#include <QString>

class QPagedPaintDevice;
class QWidget;

// Qt's print preview of the widget, titled "打印预览".
void VelChartPrintPreview(QWidget* Chart, const QString& Title);
// Draws the widget on one page of the device, centred and scaled to fit.
void VelChartPrint(QWidget* Chart, QPagedPaintDevice* Device);
