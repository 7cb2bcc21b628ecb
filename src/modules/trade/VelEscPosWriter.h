#pragma once
// Turns prepared report pages (a receipt) into the bytes of an ESC/POS
// receipt printer: ESC @, FS & and GB18030 text; a row per run of texts
// sharing a top, each text at the column of its left edge (32 characters a
// line on 58 mm paper, 48 on 80 mm; a Chinese character takes two); GS !
// for large fonts; GS k for EAN-13 and Code 128, GS ( k for QR codes,
// GS v 0 for pictures; GS V 66 0 cuts after each page.
#include <QByteArray>

class TVelRptPreparedPages;

class TVelEscPosWriter {
public:
  // PaperWidth in mm: 80 gives 48 columns, anything else 32.
  explicit TVelEscPosWriter(int PaperWidth = 58) : FColumns(PaperWidth == 80 ? 48 : 32) {}
  int Columns() const { return FColumns; }
  QByteArray Write(const TVelRptPreparedPages& Pages) const;

private:
  int FColumns;
};
