#pragma once
// A small writer of .xls workbooks (BIFF8 in a compound file) for the
// reader tests: sheets of texts (shared strings), numbers and dates (the
// built-in date format), nothing else.
#include <QString>
#include <QVariantList>
#include <QVector>

struct TVelTestXlsSheet {
  QString Name;
  QVector<QVariantList> Rows;  // from row 1; an invalid QVariant is no cell
};

// Writes the workbook; false when the file cannot be written.
bool VelWriteTestXls(const QString& FileName, const QVector<TVelTestXlsSheet>& Sheets);
