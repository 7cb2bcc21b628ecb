#pragma once
// Barcodes drawn from their modules as rectangles: Code 128, Code 39 and
// EAN-13 through libzint, QR codes through libqrencode (texts as UTF-8).
// Data a symbology cannot encode gives the error text in the box instead.
#include "platform/report/VelRptModel.h"
#include "platform/report/VelRptPrepared.h"

#include <QRectF>
#include <QString>
#include <vector>

struct TVelRptSymbol {
  bool Ok = false;
  QString Error;  // what the library said when it could not encode
  // Dark modules, row by row; Rows x Columns.
  int Rows = 0, Columns = 0;
  std::vector<bool> Modules;
  QString HumanText;  // the text under a linear code
  bool Matrix = false;
  bool Dark(int row, int col) const { return Modules[size_t(row) * size_t(Columns) + size_t(col)]; }
};

TVelRptSymbol VelRptEncodeBarcode(TVelRptBarType type, const QString& data);

// Adds the items of a barcode in Box to Out: its bars and text, or the
// error text when the data cannot be encoded. Font is a font index of Pages.
void VelRptBarcodeItems(const TVelRptBarcode& code, const QString& data, const QRectF& box, int font,
                        std::vector<TVelRptItem>& out);
