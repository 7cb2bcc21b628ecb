/*
 * Encodes data into a symbol, a grid of dark and light modules, and turns that symbol into report
 * items scaled to a box. VelRptEncodeBarcode picks the encoder, and both encoders report failure
 * through Ok and Error instead of raising. VelRptBarcodeItems then adds either one text item with
 * the barcode's ErrorText or the human-readable line, if wanted, followed by one item holding all
 * bars.
 */
#include "platform/report/VelRptBarcode.h"

#include <qrencode.h>
#include <zint.h>

#include <algorithm>
#include <memory>

namespace VelRptBarcodeImpl {

// Quiet zones in modules: readers need them on both sides of a symbol.
constexpr int LinearQuiet = 11;
constexpr int MatrixQuiet = 4;
// The human-readable line under a linear code, in 1/96 inch.
constexpr double TextHeight = 14;

TVelRptSymbol Linear(int symbology, const QString& data) {
  TVelRptSymbol s;
  // The deleter frees the symbol on every return; the text and modules are copied out before that.
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> z(ZBarcode_Create(), ZBarcode_Delete);
  if (!z) {
    s.Error = QStringLiteral("out of memory");
    return s;
  }
  z->symbology = symbology;
  z->input_mode = UNICODE_MODE;
  const QByteArray utf8 = data.toUtf8();
  const int rc = ZBarcode_Encode(z.get(), reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()));
  // Codes below ZINT_ERROR are warnings, and the symbol is still used.
  if (rc >= ZINT_ERROR || z->width <= 0 || z->rows <= 0) {
    s.Error = QString::fromUtf8(z->errtxt);
    return s;
  }
  s.Ok = true;
  s.Rows = 1;
  s.Columns = z->width;
  // zint packs eight modules to a byte, lowest bit first: module 13 is bit 5 of byte 1.
  s.Modules.resize(size_t(s.Columns));
  // Linear codes: one row of modules, one bit per module.
  for (int x = 0; x < s.Columns; ++x) s.Modules[size_t(x)] = (z->encoded_data[0][x >> 3] >> (x & 7)) & 1;
  // zint's text includes an added check digit, so EAN-13 data 590123412345 shows as 5901234123457.
  s.HumanText = symbology == BARCODE_CODE128 ? data : QString::fromUtf8(reinterpret_cast<const char*>(z->text));
  return s;
}

TVelRptSymbol Qr(const QString& data) {
  TVelRptSymbol s;
  const QByteArray utf8 = data.toUtf8();
  if (utf8.isEmpty()) {
    s.Error = QStringLiteral("no data");
    return s;
  }
  // Version 0 lets the library pick the smallest symbol that holds the data.
  QRcode* q = QRcode_encodeData(int(utf8.size()), reinterpret_cast<const unsigned char*>(utf8.constData()), 0,
                                QR_ECLEVEL_M);
  if (!q) {
    s.Error = QStringLiteral("data too long");
    return s;
  }
  s.Ok = true;
  s.Matrix = true;
  s.Rows = s.Columns = q->width;
  s.Modules.resize(size_t(q->width) * size_t(q->width));
  // Only the lowest bit of a libqrencode module tells dark from light; the others describe its
  // role.
  for (size_t i = 0; i < s.Modules.size(); ++i) s.Modules[i] = q->data[i] & 1;
  s.HumanText = data;
  QRcode_free(q);
  return s;
}

}  // namespace VelRptBarcodeImpl

using namespace VelRptBarcodeImpl;

TVelRptSymbol VelRptEncodeBarcode(TVelRptBarType type, const QString& data) {
  switch (type) {
    case TVelRptBarType::Code128: return Linear(BARCODE_CODE128, data);
    case TVelRptBarType::Code39: return Linear(BARCODE_CODE39, data);
    case TVelRptBarType::EAN13: {
      const QString digits = data.trimmed();
      // Twelve digits get their check digit; thirteen must carry the right one.
      return Linear(digits.size() == 13 ? BARCODE_EANX_CHK : BARCODE_EANX, digits);
    }
    case TVelRptBarType::QR: return Qr(data);
  }
  return {};
}

void VelRptBarcodeItems(const TVelRptBarcode& code, const QString& data, const QRectF& box, int font,
                        std::vector<TVelRptItem>& out) {
  const TVelRptSymbol s = VelRptEncodeBarcode(code.BarType, data);
  if (!s.Ok) {
    TVelRptItem t;
    t.Kind = TVelRptItemKind::Text;
    t.Box = box;
    t.Text = code.ErrorText;
    t.Font = font;
    t.Align = Qt::AlignCenter;
    out.push_back(std::move(t));
    return;
  }
  auto bars = std::make_shared<std::vector<QRectF>>();
  if (s.Matrix) {
    const double side = std::min(box.width(), box.height());
    // Modules stay square and the symbol is centred. 25 columns in a 99 x 99 box give 99 / 33 = 3
    // per module, and the symbol starts 12, or four modules, from each edge.
    const double m = side / (s.Columns + 2 * MatrixQuiet);
    const double x0 = box.left() + (box.width() - m * s.Columns) / 2;
    const double y0 = box.top() + (box.height() - m * s.Rows) / 2;
    for (int r = 0; r < s.Rows; ++r) {
      int c = 0;
      // Each run of dark modules in a row becomes one rectangle, so neighbouring modules leave no
      // seam between them.
      while (c < s.Columns) {
        if (!s.Dark(r, c)) {
          ++c;
          continue;
        }
        const int start = c;
        while (c < s.Columns && s.Dark(r, c)) ++c;
        bars->push_back(QRectF(x0 + start * m, y0 + r * m, (c - start) * m, m));
      }
    }
  } else {
    const bool text = code.ShowText && !s.HumanText.isEmpty();
    // The text line takes its height from the bars: a box 40 high leaves 26. The bars keep at
    // least 1 in a very low box.
    const double barHeight = std::max(1.0, box.height() - (text ? TextHeight : 0));
    const double m = box.width() / (s.Columns + 2 * LinearQuiet);
    const double x0 = box.left() + LinearQuiet * m;
    int c = 0;
    while (c < s.Columns) {
      if (!s.Dark(0, c)) {
        ++c;
        continue;
      }
      const int start = c;
      while (c < s.Columns && s.Dark(0, c)) ++c;
      bars->push_back(QRectF(x0 + start * m, box.top(), (c - start) * m, barHeight));
    }
    if (text) {
      TVelRptItem t;
      t.Kind = TVelRptItemKind::Text;
      t.Box = QRectF(box.left(), box.top() + barHeight, box.width(), TextHeight);
      t.Text = s.HumanText;
      t.Font = font;
      t.Align = Qt::AlignHCenter | Qt::AlignTop;
      out.push_back(std::move(t));
    }
  }
  TVelRptItem b;
  b.Kind = TVelRptItemKind::Bars;
  b.Box = box;
  b.Text = data;  // the encoded data, for devices that draw their own codes
  b.Bars = std::move(bars);
  out.push_back(std::move(b));
}
