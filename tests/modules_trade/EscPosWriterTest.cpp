// Prepared receipt pages as ESC/POS bytes.
#include "modules/trade/VelEscPosWriter.h"
#include "platform/devices/VelStoreDevices.h"
#include "platform/report/VelRptPrepared.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

// A receipt page 58 mm wide (219 units of 1/96 inch), 32 columns of about 6.85.
struct TReceipt {
  // The constructor leaves one page in here, so the helpers can append to back() without a check.
  TVelRptPreparedPages Pages;
  double Width;
  explicit TReceipt(double WidthMm = 58) : Width(WidthMm / 25.4 * 96) {
    Pages.Pages.emplace_back();
    Pages.Pages.back().Width = Width;
    Pages.Pages.back().Height = 600;
    QFont usual;
    usual.setPointSizeF(9);
    // Registered before any other font, which Text's default Font of 0 relies on.
    Pages.FontIndex(usual);
  }
  // Right is an edge, not a width, and a negative one stands for the page's right edge. The box is
  // 14 units high whatever the font.
  void Text(double Left, double Top, const QString& Text, int Align = 0, double Right = -1, int Font = 0) {
    TVelRptItem it;
    it.Kind = TVelRptItemKind::Text;
    it.Box = QRectF(Left, Top, (Right < 0 ? Width : Right) - Left, 14);
    it.Text = Text;
    it.Font = Font;
    it.Align = Align;
    Pages.Pages.back().Items.push_back(it);
  }
  int Large() {
    QFont big;
    big.setPointSizeF(16);
    return Pages.FontIndex(big);
  }
  // The paper width in millimetres is separate from the page's own Width, so a receipt built for
  // 80 mm has to pass 80 here as well.
  QByteArray Bytes(int PaperWidth = 58) { return TVelEscPosWriter(PaperWidth).Write(Pages); }
};

// A Chinese character in these texts takes two bytes in GB18030 and two printed columns, so byte
// counts can be used as column counts below.
QByteArray Gb(const QString& s) { return QStringEncoder("GB18030").encode(s); }

TEST(EscPosWriter, RowsAndColumnsFollowThePlaces) {
  TReceipt r;
  const double col = r.Width / 32;
  r.Text(0, 10, QStringLiteral("中性笔"));
  // Half a unit lower than the name, yet expected in the same row. The name fills 6 columns, so 14
  // spaces bring the text to column 20.
  r.Text(20 * col, 10.5, QStringLiteral("2 x 1.50"));
  r.Text(0, 30, QStringLiteral("合计"));
  // Shares its box with the label and differs by alignment alone: 4 columns of label, 24 spaces
  // and 4 of amount fill the 32.
  r.Text(0, 30, QStringLiteral("3.00"), Qt::AlignRight, r.Width);
  const QByteArray bytes = r.Bytes();
  // ESC @ resets the printer and FS & turns on Chinese characters, so both must come before any
  // text.
  EXPECT_TRUE(bytes.startsWith(QByteArray("\x1b@\x1c&", 4)));
  EXPECT_TRUE(bytes.contains(Gb(QStringLiteral("中性笔")) + QByteArray(14, ' ') + "2 x 1.50\n"));
  EXPECT_TRUE(bytes.contains(Gb(QStringLiteral("合计")) + QByteArray(24, ' ') + "3.00\n"));
  // The explicit length keeps the closing zero byte, which a plain C string would drop. GS V B is
  // the paper cut.
  EXPECT_TRUE(bytes.endsWith(QByteArray("\x1dVB\x00", 4)));
  EXPECT_EQ(VelDecodeReceipt(bytes).count(QStringLiteral("✂")), 1);
}

TEST(EscPosWriter, EightyMillimetresHaveFortyEightColumns) {
  TReceipt r(80);
  r.Text(0, 10, QStringLiteral("L"));
  r.Text(0, 10, QStringLiteral("R"), Qt::AlignRight, r.Width);
  // 48 columns less the two letters leave 46 spaces; on the 58 mm paper below, 32 less two leave
  // 30.
  EXPECT_TRUE(r.Bytes(80).contains("L" + QByteArray(46, ' ') + "R\n"));
  TReceipt narrow(58);
  narrow.Text(0, 10, QStringLiteral("L"));
  narrow.Text(0, 10, QStringLiteral("R"), Qt::AlignRight, narrow.Width);
  EXPECT_TRUE(narrow.Bytes(58).contains("L" + QByteArray(30, ' ') + "R\n"));
}

TEST(EscPosWriter, LargeFontsCodesAndLines) {
  TReceipt r;
  for (int i = 0; i < 3; ++i) r.Text(0, 40 + 20 * i, QStringLiteral("row%1").arg(i));
  const int big = r.Large();
  r.Text(0, 10, QStringLiteral("店名"), Qt::AlignHCenter, r.Width, big);
  TVelRptItem line;
  line.Kind = TVelRptItemKind::Line;
  line.Box = QRectF(0, 110, r.Width, 0);
  r.Pages.Pages.back().Items.push_back(line);
  TVelRptItem ean;
  ean.Kind = TVelRptItemKind::Bars;
  ean.Box = QRectF(10, 130, 150, 40);
  ean.Text = QStringLiteral("6901234567892");
  // Two upright bars side by side. The QR item below has its rectangles under each other instead.
  ean.Bars = std::make_shared<std::vector<QRectF>>(std::vector<QRectF>{QRectF(12, 130, 2, 30), QRectF(16, 130, 2, 30)});
  r.Pages.Pages.back().Items.push_back(ean);
  // Starts at 162, inside the bars' box that ends at 170, and repeats the bars' text.
  r.Text(10, 162, QStringLiteral("6901234567892"));  // its human text, printed by the printer
  TVelRptItem qr = ean;
  qr.Box = QRectF(10, 200, 60, 60);
  qr.Text = QStringLiteral("LS20261215-0001");
  qr.Bars = std::make_shared<std::vector<QRectF>>(std::vector<QRectF>{QRectF(10, 200, 2, 2), QRectF(10, 210, 2, 2)});
  r.Pages.Pages.back().Items.push_back(qr);
  // The copy shares the EAN's bars, so apart from the box only the text tells the two codes apart:
  // 13 digits against letters and a dash.
  TVelRptItem code128 = ean;
  code128.Box = QRectF(10, 300, 150, 40);
  code128.Text = QStringLiteral("ABC-12");
  r.Pages.Pages.back().Items.push_back(code128);
  const QByteArray bytes = r.Bytes();
  // GS ! 0x11 doubles width and height. The name then takes 8 columns, leaving 12 on the left, and
  // these are 6 spaces because the spaces are doubled too. The size must go back to normal before
  // the next row.
  EXPECT_TRUE(bytes.contains(QByteArray("\x1d!\x11", 3) + QByteArray(6, ' ') + Gb(QStringLiteral("店名")) + "\n" +
                             QByteArray("\x1d!\x00", 3)));
  EXPECT_TRUE(bytes.contains(QByteArray(32, '-') + "\n"));
  // 0x43 selects EAN-13 and 0x0d is the length, 13 digits.
  EXPECT_TRUE(bytes.contains(QByteArray("\x1dk\x43\x0d", 4) + "6901234567892"));
  EXPECT_EQ(bytes.count("6901234567892"), 1) << "the human text is the printer's";
  // The length counts the three bytes 31 50 30 as well as the 15 characters, giving 18, or 0x12.
  EXPECT_TRUE(bytes.contains(QByteArray("\x1d(k\x12\x00\x31\x50\x30", 8) + "LS20261215-0001")) << bytes.toHex(' ').toStdString();
  // 0x49 selects Code 128. The length of 8 includes the two characters "{B" that choose code set
  // B.
  EXPECT_TRUE(bytes.contains(QByteArray("\x1dk\x49\x08", 4) + "{BABC-12")) << bytes.toHex(' ').toStdString();
}

TEST(EscPosWriter, PicturesAreRasterImages) {
  TReceipt r;
  TVelRptItem picture;
  picture.Kind = TVelRptItemKind::Image;
  picture.Box = QRectF(0, 0, 16, 2);
  picture.Image = QImage(16, 2, QImage::Format_RGB32);
  // A new QImage holds undefined pixels, so it must be filled before single dots are set.
  picture.Image.fill(Qt::white);
  picture.Image.setPixel(0, 0, qRgb(0, 0, 0));
  picture.Image.setPixel(15, 1, qRgb(0, 0, 0));
  r.Pages.Pages.back().Items.push_back(picture);
  // The header gives the width in bytes (2) and the height in dots (2), low byte first. The
  // leftmost dot is the highest bit, so the first row is 80 00 and the second, with its last dot
  // set, 00 01.
  EXPECT_TRUE(r.Bytes().contains(QByteArray("\x1dv0\x00\x02\x00\x02\x00\x80\x00\x00\x01", 12)));
}

}  // namespace
