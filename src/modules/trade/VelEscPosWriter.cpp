/*
 * Lays prepared report pages out on a fixed character grid and returns the printer commands for
 * them as one byte string. Write first finds the commonest font size over the pages, then takes
 * each page's items from top to bottom. A code or a picture goes out by itself through Barcode or
 * Picture, while texts and lines at about the same height are gathered into one row, placed by
 * column, padded with blanks and encoded.
 */
#include "modules/trade/VelEscPosWriter.h"

#include "platform/report/VelRptPrepared.h"

#include <QStringEncoder>
#include <algorithm>
#include <cmath>
#include <map>

namespace VelEscPosWriterImpl {

// Columns a text takes: two for a wide (CJK) character.
int TextColumns(const QString& Text) {
  int n = 0;
  for (const QChar c : Text) n += c.unicode() >= 0x1100 ? 2 : 1;
  return n;
}

// The leading part of Text that fits in Columns.
QString FitColumns(const QString& Text, int Columns) {
  QString out;
  int n = 0;
  for (const QChar c : Text) {
    const int w = c.unicode() >= 0x1100 ? 2 : 1;
    // Stopping at the first character that does not fit keeps a wide one whole: with 3 columns
    // left, two Chinese characters yield one.
    if (n + w > Columns) break;
    out += c;
    n += w;
  }
  return out;
}

// Low byte first: 300 (0x012C) gives 2C 01.
QByteArray Le16(int Value) { return QByteArray(1, char(Value & 0xFF)) + char((Value >> 8) & 0xFF); }

QByteArray Barcode(const QString& Data, bool TwoD) {
  const QByteArray data = Data.toLatin1();
  if (TwoD) {  // QR: model 2, module size 4, error level M, store, print
    QByteArray b;
    // The lengths are spelled out because the commands contain zero bytes, at which a plain C
    // string would end.
    b += QByteArray("\x1d(k\x04\x00\x31\x41\x32\x00", 9);
    b += QByteArray("\x1d(k\x03\x00\x31\x43\x04", 8);
    b += QByteArray("\x1d(k\x03\x00\x31\x45\x31", 8);
    // The count covers the three bytes before the data too: 20 characters give 23, sent as 17 00.
    b += QByteArray("\x1d(k", 3) + Le16(int(data.size()) + 3) + QByteArray("\x31\x50\x30", 3) + data;
    b += QByteArray("\x1d(k\x03\x00\x31\x51\x30", 8);
    return b;
  }
  const bool ean13 = data.size() == 13 && std::all_of(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; });
  QByteArray b("\x1dh\x50\x1dw\x02\x1dH\x02", 9);  // height 80 dots, module 2, text below
  if (ean13) return b + QByteArray("\x1dk\x43\x0d", 4) + data;
  // The length byte also counts the "{B" that selects code set B, so 253 characters are the most
  // that fit: 253 + 2 = 255.
  const QByteArray code = "{B" + data.left(253);
  return b + QByteArray("\x1dk\x49", 3) + char(code.size()) + code;
}

// A picture as a raster bit image, dark pixels printed, at most Dots wide.
QByteArray Picture(const QImage& Image, int Dots) {
  if (Image.isNull()) return {};
  QImage img = Image.width() > Dots ? Image.scaledToWidth(Dots) : Image;
  img = img.convertToFormat(QImage::Format_Grayscale8);
  // Rows are padded to whole bytes: 100 pixels take 13.
  const int bytesWide = (img.width() + 7) / 8;
  QByteArray b("\x1dv0\x00", 4);
  b += Le16(bytesWide) + Le16(img.height());
  for (int y = 0; y < img.height(); ++y) {
    const uchar* line = img.constScanLine(y);
    for (int xb = 0; xb < bytesWide; ++xb) {
      uchar byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = xb * 8 + bit;
        // The leftmost pixel is the highest bit. The width test comes first, so the padding bits
        // stay white.
        if (x < img.width() && line[x] < 128) byte |= uchar(0x80 >> bit);
      }
      b += char(byte);
    }
  }
  return b;
}

}  // namespace VelEscPosWriterImpl

using namespace VelEscPosWriterImpl;

QByteArray TVelEscPosWriter::Write(const TVelRptPreparedPages& Pages) const {
  QStringEncoder gb18030("GB18030");
  auto encode = [&](const QString& s) -> QByteArray { return gb18030.encode(s); };
  // The usual size of the receipt's fonts: a larger one prints double.
  std::map<int, int> sizes;
  for (const auto& page : Pages.Pages)
    for (const auto& it : page.Items)
      if (it.Kind == TVelRptItemKind::Text && it.Font >= 0 && size_t(it.Font) < Pages.Fonts.size())
        ++sizes[qRound(Pages.Fonts[size_t(it.Font)].pointSizeF() * 10)];
  int usual = 90;
  int most = 0;
  // Sizes are in tenths of a point and run upwards, and only a higher count replaces the choice,
  // so the smaller size wins a tie.
  for (const auto& [size, count] : sizes)
    if (count > most) most = count, usual = size;

  QByteArray out("\x1b@\x1c&", 4);
  for (const auto& page : Pages.Pages) {
    const double width = page.Width > 0 ? page.Width : 1;
    // Everything placed in order of its top; texts inside a code's box are
    // its human text, which the printer prints itself.
    std::vector<const TVelRptItem*> items;
    for (const auto& it : page.Items) items.push_back(&it);
    std::stable_sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->Box.top() < b->Box.top(); });
    std::vector<QRectF> codeBoxes;
    for (const auto* it : items)
      if (it->Kind == TVelRptItemKind::Bars) codeBoxes.push_back(it->Box);
    size_t i = 0;
    while (i < items.size()) {
      const TVelRptItem* first = items[i];
      if (first->Kind == TVelRptItemKind::Bars) {
        // The bars of a linear code share one top; a bar more than 0.5 away from the first one's
        // top marks a QR code.
        bool twoD = false;
        if (first->Bars && !first->Bars->empty())
          for (const QRectF& r : *first->Bars) twoD = twoD || std::abs(r.top() - first->Bars->front().top()) > 0.5;
        out += Barcode(first->Text, twoD) + '\n';
        ++i;
        continue;
      }
      if (first->Kind == TVelRptItemKind::Image) {
        // A column is 12 dots wide, so 32 columns allow 384 dots and 48 allow 576.
        out += Picture(first->Image, FColumns * 12) + '\n';
        ++i;
        continue;
      }
      if (first->Kind == TVelRptItemKind::Rect) {
        ++i;
        continue;
      }
      // One row: the texts and lines whose top lies within half a line.
      const double top = first->Box.top();
      // Measured from the first item, so a row cannot drift downwards: a text 10 high takes in
      // tops up to 5 below its own. The minimum of 2 serves flat lines.
      const double tolerance = std::max(2.0, first->Box.height() / 2);
      std::vector<const TVelRptItem*> row;
      while (i < items.size() && items[i]->Box.top() - top <= tolerance &&
             (items[i]->Kind == TVelRptItemKind::Text || items[i]->Kind == TVelRptItemKind::Line)) {
        row.push_back(items[i]);
        ++i;
      }
      // Stepping over an item that started no row keeps the loop from standing still.
      if (row.empty()) {
        ++i;
        continue;
      }
      // A row with a large font prints double: half the columns.
      bool large = false;
      // With a usual size of 90, a text of 135 (13.5 points) or more makes the whole row large.
      for (const auto* it : row)
        if (it->Kind == TVelRptItemKind::Text && it->Font >= 0 && size_t(it->Font) < Pages.Fonts.size() &&
            qRound(Pages.Fonts[size_t(it->Font)].pointSizeF() * 10) >= usual * 3 / 2)
          large = true;
      const int limit = large ? FColumns / 2 : FColumns;
      const double cell = width / limit;
      std::vector<std::pair<int, QString>> placed;
      for (const auto* it : row) {
        if (it->Kind == TVelRptItemKind::Line) {
          if (std::abs(it->Box.height()) < 1)
            placed.emplace_back(qRound(it->Box.left() / cell),
                                QString(std::max(1, qRound(it->Box.width() / cell)), QLatin1Char('-')));
          continue;
        }
        bool insideCode = false;
        for (const QRectF& box : codeBoxes) insideCode = insideCode || box.contains(it->Box.center());
        if (insideCode || it->Text.isEmpty()) continue;
        const int span = TextColumns(it->Text);
        int column = qRound(it->Box.left() / cell);
        // Right and centred texts are placed by their printed width: a right edge at column 32 and
        // a span of 5 start at column 27.
        if (it->Align & Qt::AlignRight)
          column = qRound(it->Box.right() / cell) - span;
        else if (it->Align & Qt::AlignHCenter)
          column = qRound(it->Box.center().x() / cell - span / 2.0);
        placed.emplace_back(column, it->Text);
      }
      if (placed.empty()) continue;  // only a code's human text
      // The line is built from left to right, so the pieces must be in column order.
      std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      QString text;
      int at = 0;
      for (auto [column, piece] : placed) {
        column = std::max(column, 0);
        // If the last text ended before column 20 and this one wants 18, it moves to 21, leaving
        // one blank.
        if (column < at) column = at + 1;  // keep texts apart
        if (column >= limit) break;
        text += QString(column - at, QLatin1Char(' '));
        const QString fitted = FitColumns(piece, limit - column);
        text += fitted;
        at = column + TextColumns(fitted);
      }
      // The size stays in force until changed, so it is set back after the row.
      if (large) out += QByteArray("\x1d!\x11", 3);
      out += encode(text) + '\n';
      if (large) out += QByteArray("\x1d!\x00", 3);
    }
    out += QByteArray("\n\n\n\x1dVB\x00", 7);
  }
  return out;
}
