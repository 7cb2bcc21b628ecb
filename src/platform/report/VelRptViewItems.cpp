/*
 * Turns report views into display items, appended to a caller's list in painting order. Memos go
 * through VelRptMemoItems, which lays the text out, settles the height and then adds fill, text
 * lines and frame. VelRptDesignItems picks the items by the kind of view and calls the same memo
 * code with clipping on, registering the fonts it needs in the prepared pages first, because text
 * items hold only a font index.
 */
#include "platform/report/VelRptViewItems.h"

#include "platform/report/VelRptBarcode.h"
#include "platform/report/VelRptText.h"

#include <QColor>
#include <QImage>
#include <algorithm>

namespace VelRptViewItemsImpl {
// Space between a memo's frame and its text, in 1/96 inch.
constexpr double Padding = 2;

void AddLine(std::vector<TVelRptItem>& out, QPointF a, QPointF b, double width, const QColor& color) {
  TVelRptItem it;
  it.Kind = TVelRptItemKind::Line;
  it.Box = QRectF(a, b);
  it.PenWidth = width;
  it.Color = color;
  out.push_back(std::move(it));
}

void AddFrame(std::vector<TVelRptItem>& out, const QRectF& box, int frame, double width, const QColor& color) {
  if (frame & frLeft) AddLine(out, box.topLeft(), box.bottomLeft(), width, color);
  if (frame & frTop) AddLine(out, box.topLeft(), box.topRight(), width, color);
  if (frame & frRight) AddLine(out, box.topRight(), box.bottomRight(), width, color);
  if (frame & frBottom) AddLine(out, box.bottomLeft(), box.bottomRight(), width, color);
}

QString SampleData(TVelRptBarType type) {
  switch (type) {
    case TVelRptBarType::EAN13: return QStringLiteral("690123400001");
    case TVelRptBarType::Code39: return QStringLiteral("VELMOR");
    default: return QStringLiteral("12345678");
  }
}
}  // namespace VelRptViewItemsImpl

using namespace VelRptViewItemsImpl;

double VelRptMemoItems(const TVelRptMemo& m, const QString& text, const QFont& font, int fontIndex, double x0,
                       double y0, std::vector<TVelRptItem>& out, bool clipped) {
  // At least 1, so that a memo narrower than its two paddings still gives the layout a positive
  // width.
  const double innerWidth = std::max(1.0, m.Width - 2 * Padding);
  const std::vector<TVelRptTextLine> lines = VelRptLayoutText(text, font, innerWidth, m.WordWrap);
  // Counts the padding above and below as well, so it compares directly with the box height.
  double textHeight = 2 * Padding;
  for (const auto& l : lines) textHeight += l.Height;
  double h = m.Height;
  // Stretching only ever enlarges: a designed height of 20 with a text height of 34 gives 34,
  // while a text height of 15 leaves 20. Fill, alignment and frame below all use this final
  // height.
  if (m.Stretch && !clipped && textHeight > h) h = textHeight;
  const QRectF box(x0 + m.Left, y0 + m.Top, m.Width, h);
  if (!m.FillColor.isEmpty()) {
    TVelRptItem it;
    it.Kind = TVelRptItemKind::Rect;
    it.Box = box;
    it.Color = QColor(m.FillColor);
    out.push_back(std::move(it));
  }
  double y = box.top() + Padding;
  // As the text height includes both paddings, one is added back to reach the first line. With a
  // box of 40 and one line of 20, the text height is 24 and the line starts at (40 - 24) / 2 + 2 =
  // 10, leaving 10 below it as well.
  if (m.VAlign == TVelRptVAlign::Center) y = box.top() + (h - textHeight) / 2 + Padding;
  if (m.VAlign == TVelRptVAlign::Bottom) y = box.bottom() - textHeight + Padding;
  // Text taller than a clipped box starts at its top.
  if (clipped && textHeight > h) y = box.top() + Padding;
  const int align = m.HAlign == TVelRptHAlign::Center  ? int(Qt::AlignHCenter)
                    : m.HAlign == TVelRptHAlign::Right ? int(Qt::AlignRight)
                                                       : int(Qt::AlignLeft);
  const QColor color(m.FontColor);
  for (const auto& l : lines) {
    // A clipped memo shows its first line at least, and no line below its box.
    if (clipped && y > box.top() + Padding && y + l.Height > box.bottom() + 0.5) break;
    // An empty line adds no item but still moves the next line down.
    if (!l.Text.isEmpty()) {
      TVelRptItem it;
      it.Kind = TVelRptItemKind::Text;
      it.Box = QRectF(box.left() + Padding, y, innerWidth, l.Height);
      it.Text = l.Text;
      it.Font = fontIndex;
      it.Color = color;
      it.Align = align | Qt::AlignVCenter;
      out.push_back(std::move(it));
    }
    y += l.Height;
  }
  // Added last, so the frame is painted over the fill and the text.
  if (m.Frame != frNone) AddFrame(out, box, m.Frame, m.FrameWidth, Qt::black);
  return h;
}

void VelRptDesignItems(const TVelRptView& v, double x0, double y0, TVelRptPreparedPages& pages,
                       std::vector<TVelRptItem>& out) {
  const QRectF box(x0 + v.Left, y0 + v.Top, v.Width, v.Height);
  switch (v.Kind()) {
    case TVelRptKind::Memo: {
      const auto& m = static_cast<const TVelRptMemo&>(v);
      const QFont font = VelRptFont(m.FontName, m.FontSize, m.FontBold, m.FontItalic, m.FontUnderline);
      // The height answered is not needed here: clipped, it is the memo's designed height.
      VelRptMemoItems(m, m.Text, font, pages.FontIndex(font), x0, y0, out, true);
      break;
    }
    case TVelRptKind::Line: {
      const auto& l = static_cast<const TVelRptLine&>(v);
      AddLine(out, box.topLeft(), box.bottomRight(), l.PenWidth, QColor(l.Color));
      break;
    }
    case TVelRptKind::Picture: {
      const auto& p = static_cast<const TVelRptPicture&>(v);
      TVelRptItem it;
      it.Kind = TVelRptItemKind::Image;
      it.Image = QImage::fromData(p.Data);
      it.Box = box;
      // Data that does not decode gives a null image and no picture item; the gray frame still
      // shows where the view is.
      if (!it.Image.isNull()) out.push_back(std::move(it));
      AddFrame(out, box, frAll, 0.5, Qt::gray);
      break;
    }
    case TVelRptKind::Barcode: {
      const auto& b = static_cast<const TVelRptBarcode&>(v);
      const int font = pages.FontIndex(VelRptFont(VelRptDefaultFont(), 8, false, false, false));
      VelRptBarcodeItems(b, SampleData(b.BarType), box, font, out);
      break;
    }
    case TVelRptKind::SubReport: {
      const auto& s = static_cast<const TVelRptSubReport&>(v);
      const int font = pages.FontIndex(VelRptFont(VelRptDefaultFont(), 9, false, false, false));
      TVelRptItem it;
      it.Kind = TVelRptItemKind::Text;
      it.Box = box.adjusted(Padding, Padding, -Padding, -Padding);
      it.Text = s.Page;
      it.Font = font;
      it.Color = Qt::darkGray;
      it.Align = Qt::AlignLeft | Qt::AlignTop;
      out.push_back(std::move(it));
      AddFrame(out, box, frAll, 1, Qt::darkGray);
      break;
    }
    default: break;
  }
}
