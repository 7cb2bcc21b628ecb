#pragma once
// The one renderer of prepared pages, and what stands on it: pictures,
// PDF, HTML and spreadsheet files. The preview and the printer (in
// platform/report/widgets) paint through the same TVelRptPainter.
#include "platform/report/VelRptPrepared.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QPainter;

class TVelRptPainter {
public:
  explicit TVelRptPainter(const TVelRptPreparedPages& pages) : FPages(pages) {}
  // Paints page Page (from 0) with its top-left corner at the painter's
  // origin; Scale is device units per 1/96 inch. The painter's state is
  // kept.
  void PaintPage(QPainter& painter, int page, double scale) const;

private:
  const TVelRptPreparedPages& FPages;
};

// A page as a picture at Dpi dots per inch, on white.
QImage VelRptPageImage(const TVelRptPreparedPages& pages, int page, double dpi = 96);

// The exports raise EVelError when the file cannot be written and replace
// an existing file only when the new one is complete.
// PDF: one PDF page per page, the fonts embedded, the text extractable.
void VelRptExportPdf(const TVelRptPreparedPages& pages, const QString& fileName, const QString& title = QString());
// PNG: one file per page, "name.png" for a single page, else "name_1.png",
// "name_2.png", ...; answers the files written.
QStringList VelRptExportPng(const TVelRptPreparedPages& pages, const QString& fileName, double dpi = 96);
// HTML: one file, each page a box holding its items at absolute places,
// texts escaped, pictures and barcodes embedded.
void VelRptExportHtml(const TVelRptPreparedPages& pages, const QString& fileName, const QString& title = QString());
// Spreadsheet (.xlsx): one row per printed band, its memos in columns by
// their left edge; the first band printed is the sheet's (bold) title row. Failures are shown and answered false, as the office
// layer does.
bool VelRptExportXlsx(const TVelRptPreparedPages& pages, const QString& fileName);
