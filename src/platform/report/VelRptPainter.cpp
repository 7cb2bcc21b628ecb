/*
 * Turns prepared pages, which are lists of text, line, rectangle, image and bar items placed in
 * 1/96 inch, into painted output or PDF, PNG, HTML and XLSX files. PDF and PNG share PaintPage and
 * differ in the scale they pass; HTML translates the same items into markup, and XLSX reads the
 * cells of the bands instead of the items. Text items name their font by an index into a list
 * shared by the whole set of pages, which FontIndex extends. PDF, PNG and HTML go through
 * QSaveFile and raise EVelError on failure, while the XLSX export answers a bool.
 */
#include "platform/report/VelRptPainter.h"

#include "base/VelError.h"
#include "platform/office/VelExcel.h"
#include "platform/report/VelRptText.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace VelRptPainterImpl {

// PDF coordinates: fine enough for barcodes, small enough for the file.
constexpr int PdfResolution = 600;

// Raising unwinds the caller's QSaveFile before its commit, so the temporary file is dropped and
// an existing target keeps its old content.
[[noreturn]] void CannotWrite(const QString& fileName) {
  throw EVelError(QStringLiteral("不能写入文件“%1”。").arg(fileName));
}

// Fixed notation with a point in any locale, as CSS and SVG need: 12.3456 gives "12.35".
QString Px(double v) { return QString::number(v, 'f', 2); }

// Encodes in memory, because the HTML export embeds pictures in the page itself.
QByteArray PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace VelRptPainterImpl

using namespace VelRptPainterImpl;

// Answers the index of an equal font, or appends the font and answers its new index. Items store
// these indexes, so the list may grow but must not be reordered while pages refer to it.
int TVelRptPreparedPages::FontIndex(const QFont& font) {
  for (size_t i = 0; i < Fonts.size(); ++i)
    if (Fonts[i] == font) return int(i);
  Fonts.push_back(font);
  return int(Fonts.size() - 1);
}

// Joins the page's text items in reading order, one per line; a page out of range gives an empty
// string.
QString TVelRptPreparedPages::PageText(int page) const {
  QStringList lines;
  if (page < 0 || page >= Count()) return QString();
  std::vector<const TVelRptItem*> texts;
  for (const TVelRptItem& it : Pages[size_t(page)].Items)
    if (it.Kind == TVelRptItemKind::Text) texts.push_back(&it);
  // Tops up to 0.5 apart count as the same row and compare by left edge: items at top 10.0 and
  // 10.3 read left to right, while one at 11 comes after both. The stable sort keeps items at the
  // same place in their stored order.
  std::stable_sort(texts.begin(), texts.end(), [](auto* a, auto* b) {
    return std::abs(a->Box.top() - b->Box.top()) > 0.5 ? a->Box.top() < b->Box.top() : a->Box.left() < b->Box.left();
  });
  for (const TVelRptItem* t : texts) lines << t->Text;
  return lines.join(QLatin1Char('\n'));
}

// Expects item coordinates in 1/96 inch, so scale is the target's dots per inch divided by 96. The
// painter's state is saved and restored around the page, which lets one painter serve several
// pages.
void TVelRptPainter::PaintPage(QPainter& painter, int page, double scale) const {
  if (page < 0 || page >= FPages.Count()) return;
  painter.save();
  painter.scale(scale, scale);
  painter.setRenderHint(QPainter::Antialiasing, false);
  std::vector<QFont> fonts;
  // Converted once per call for the painter's device, at the same positions as in the shared list,
  // so an item's font index fits both.
  for (const QFont& f : FPages.Fonts) fonts.push_back(VelRptDeviceFont(f, painter.device()));
  int currentFont = -1;
  for (const TVelRptItem& it : FPages.Pages[size_t(page)].Items) {
    switch (it.Kind) {
      case TVelRptItemKind::Text:
        // Sets the font when the index changes, sparing repeated calls for runs of items in one
        // font. An index out of range leaves the painter's current font in place.
        if (it.Font != currentFont && it.Font >= 0 && size_t(it.Font) < fonts.size()) {
          painter.setFont(fonts[size_t(it.Font)]);
          currentFont = it.Font;
        }
        painter.setPen(it.Color);
        // An item is drawn as a single line, and text wider than its box runs over the edge
        // instead of being cut.
        painter.drawText(it.Box, it.Align | Qt::TextSingleLine | Qt::TextDontClip, it.Text);
        break;
      case TVelRptItemKind::Line: {
        QPen pen(it.Color);
        pen.setWidthF(it.PenWidth);
        // A square cap lengthens the line by half its pen width at both ends, so two lines meeting
        // at a corner leave no notch.
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        painter.drawLine(it.Box.topLeft(), it.Box.bottomRight());
        break;
      }
      case TVelRptItemKind::Rect: painter.fillRect(it.Box, it.Color); break;
      case TVelRptItemKind::Image: painter.drawImage(it.Box, it.Image); break;
      case TVelRptItemKind::Bars:
        // The bars go into one path and are filled in a single call. QPainterPath fills odd-even
        // by default, so the rectangles must not overlap, or the shared part would stay blank.
        if (it.Bars) {
          QPainterPath path;
          for (const QRectF& r : *it.Bars) path.addRect(r);
          painter.fillPath(path, Qt::black);
        }
        break;
    }
  }
  painter.restore();
}

// Renders one page as a bitmap; a page out of range gives a null image.
QImage VelRptPageImage(const TVelRptPreparedPages& pages, int page, double dpi) {
  if (page < 0 || page >= pages.Count()) return QImage();
  const auto& p = pages.Pages[size_t(page)];
  // At 192 dpi the scale is 2, and a page 793.7 wide becomes 1588 pixels, rounded up so that the
  // last partial pixel is kept.
  const double scale = dpi / 96.0;
  QImage image(QSize(int(std::ceil(p.Width * scale)), int(std::ceil(p.Height * scale))), QImage::Format_RGB32);
  // QImage stores its resolution per metre: 96 dpi becomes 3780. This gives the saved PNG its
  // physical size.
  image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  // A new QImage holds undefined pixels, so the paper has to be filled before painting.
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  TVelRptPainter(pages).PaintPage(painter, page, scale);
  return image;
}

void VelRptExportPdf(const TVelRptPreparedPages& pages, const QString& fileName, const QString& title) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) CannotWrite(fileName);
  {
    QPdfWriter writer(&file);
    writer.setResolution(PdfResolution);
    writer.setCreator(QStringLiteral("Velmor"));
    if (!title.isEmpty()) writer.setTitle(title);
    // From 1/96 inch to millimetres: a width of 793.7 gives 210 mm. ExactMatch keeps the size as
    // given instead of snapping to a similar standard paper.
    auto sizeOf = [](const TVelRptPreparedPage& p) {
      return QPageSize(QSizeF(p.Width * 25.4 / 96.0, p.Height * 25.4 / 96.0), QPageSize::Millimeter, QString(),
                       QPageSize::ExactMatch);
    };
    // Without margins the painter's origin is the corner of the paper, which is where the item
    // coordinates start.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The first page exists as soon as the painter begins, so its size must be set before that.
    if (pages.Count() > 0) writer.setPageSize(sizeOf(pages.Pages[0]));
    QPainter painter;
    if (!painter.begin(&writer)) CannotWrite(fileName);
    TVelRptPainter painterOfPages(pages);
    for (int i = 0; i < pages.Count(); ++i) {
      if (i > 0) {
        // A new size takes effect with the next page, so it is set before newPage; pages may
        // differ in size.
        writer.setPageSize(sizeOf(pages.Pages[size_t(i)]));
        writer.newPage();
      }
      // 600 / 96 = 6.25 writer units per 1/96 inch.
      painterOfPages.PaintPage(painter, i, PdfResolution / 96.0);
    }
    painter.end();
  }
  // By now the painter has ended and the writer has left its block, so the PDF is written out
  // completely before the file replaces the target.
  if (!file.commit()) CannotWrite(fileName);
}

// Writes one PNG per page and answers the names written, which is an empty list without pages. If
// a page fails, the files of the pages before it remain.
QStringList VelRptExportPng(const TVelRptPreparedPages& pages, const QString& fileName, double dpi) {
  QStringList files;
  const QFileInfo info(fileName);
  const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
  for (int i = 0; i < pages.Count(); ++i) {
    // The last suffix of the given name is replaced: "out/list.pdf" gives "out/list.png" for one
    // page, and "out/list_1.png", "out/list_2.png" for two.
    const QString name = pages.Count() == 1 ? base + QStringLiteral(".png") : QStringLiteral("%1_%2.png").arg(base).arg(i + 1);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || !VelRptPageImage(pages, i, dpi).save(&file, "PNG") || !file.commit())
      CannotWrite(name);
    files << name;
  }
  return files;
}

void VelRptExportHtml(const TVelRptPreparedPages& pages, const QString& fileName, const QString& title) {
  QString html;
  html += QStringLiteral(
              "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n<style>\n"
              "body{background:#888;margin:0;padding:8px}\n"
              ".page{position:relative;overflow:hidden;background:#fff;margin:0 auto 8px auto}\n"
              ".page div{position:absolute;white-space:pre;overflow:visible}\n"
              ".page svg,.page img{position:absolute}\n</style></head><body>\n")
              .arg(title.toHtmlEscaped());
  for (int i = 0; i < pages.Count(); ++i) {
    const TVelRptPreparedPage& p = pages.Pages[size_t(i)];
    html += QStringLiteral("<div class=\"page\" style=\"width:%1px;height:%2px\">\n").arg(Px(p.Width), Px(p.Height));
    // Lines, rectangles and bars of the page are gathered here for one svg element; text and
    // images go straight into the page's div.
    QString shapes;
    for (const TVelRptItem& it : p.Items) {
      switch (it.Kind) {
        case TVelRptItemKind::Text: {
          // An index out of range falls back to the application's default font.
          const QFont f = it.Font >= 0 && size_t(it.Font) < pages.Fonts.size() ? pages.Fonts[size_t(it.Font)] : QFont();
          const QString align = (it.Align & Qt::AlignRight)     ? QStringLiteral("right")
                                : (it.Align & Qt::AlignHCenter) ? QStringLiteral("center")
                                                                : QStringLiteral("left");
          // The line height equals the box height, which centres the single line vertically in its
          // box.
          html += QStringLiteral(
                      "<div style=\"left:%1px;top:%2px;width:%3px;height:%4px;line-height:%4px;"
                      "font-family:'%5';font-size:%6pt;%7%8%9color:%10;text-align:%11\">%12</div>\n")
                      .arg(Px(it.Box.left()), Px(it.Box.top()), Px(it.Box.width()), Px(it.Box.height()),
                           f.family().toHtmlEscaped(), QString::number(f.pointSizeF()),
                           f.bold() ? QStringLiteral("font-weight:bold;") : QString(),
                           f.italic() ? QStringLiteral("font-style:italic;") : QString(),
                           f.underline() ? QStringLiteral("text-decoration:underline;") : QString(),
                           it.Color.name(), align, it.Text.toHtmlEscaped());
          break;
        }
        case TVelRptItemKind::Line:
          shapes += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\"/>")
                        .arg(Px(it.Box.left()), Px(it.Box.top()), Px(it.Box.right()), Px(it.Box.bottom()),
                             it.Color.name(), Px(it.PenWidth));
          break;
        case TVelRptItemKind::Rect:
          shapes += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>")
                        .arg(Px(it.Box.left()), Px(it.Box.top()), Px(it.Box.width()), Px(it.Box.height()),
                             it.Color.name());
          break;
        case TVelRptItemKind::Bars:
          if (it.Bars) {
            QString d;
            // Each bar is a closed subpath drawn with relative steps: a bar at 10, 0 that is 2
            // wide and 40 high gives "M10.00 0.00h2.00v40.00h-2.00z".
            for (const QRectF& r : *it.Bars)
              d += QStringLiteral("M%1 %2h%3v%4h-%3z").arg(Px(r.left()), Px(r.top()), Px(r.width()), Px(r.height()));
            shapes += QStringLiteral("<path d=\"%1\" fill=\"#000\"/>").arg(d);
          }
          break;
        case TVelRptItemKind::Image:
          html += QStringLiteral("<img style=\"left:%1px;top:%2px;width:%3px;height:%4px\" src=\"data:image/png;base64,%5\">\n")
                      .arg(Px(it.Box.left()), Px(it.Box.top()), Px(it.Box.width()), Px(it.Box.height()),
                           QString::fromLatin1(PngBytes(it.Image).toBase64()));
          break;
      }
    }
    if (!shapes.isEmpty())
      html += QStringLiteral("<svg style=\"left:0;top:0\" width=\"%1\" height=\"%2\">%3</svg>\n")
                  .arg(Px(p.Width), Px(p.Height), shapes);
    html += QStringLiteral("</div>\n");
  }
  html += QStringLiteral("</body></html>\n");
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(html.toUtf8()) < 0 || !file.commit()) CannotWrite(fileName);
}

// Lays the bands out as a grid, one row per band with cells and one column per distinct left edge,
// and passes the result of ExportSheetToExcel back to the caller.
bool VelRptExportXlsx(const TVelRptPreparedPages& pages, const QString& fileName) {
  // Columns: the distinct left edges of all memos, left to right.
  QMap<qint64, int> columnOf;
  std::vector<const TVelRptBandInstance*> rows;
  for (const TVelRptPreparedPage& p : pages.Pages)
    for (const TVelRptBandInstance& b : p.Bands) {
      if (b.Cells.empty()) continue;
      rows.push_back(&b);
      // Rounding merges edges that differ by a fraction: lefts 0, 120.3, 120.4 and 300 give the
      // keys 0, 120 and 300. The value 0 is a placeholder until the keys are complete.
      for (const auto& c : b.Cells) columnOf.insert(std::llround(c.Left), 0);
    }
  int n = 0;
  // QMap iterates in key order, so the numbers run from left to right.
  for (auto it = columnOf.begin(); it != columnOf.end(); ++it) it.value() = n++;
  // At least one column, even when no band has cells.
  QVector<TVelSheetColumn> columns(std::max(1, n));
  std::vector<std::vector<QString>> cells(rows.size(), std::vector<QString>(size_t(columns.size())));
  for (size_t r = 0; r < rows.size(); ++r)
    for (const auto& c : rows[r]->Cells) {
      QString& cell = cells[r][size_t(columnOf.value(std::llround(c.Left)))];
      // Cells of one band that share a column are joined by a line break, so neither text is lost.
      cell = cell.isEmpty() ? c.Text : cell + QLatin1Char('\n') + c.Text;
    }
  // The sheet's title row is the first band printed (a title or header).
  if (!cells.empty())
    for (int c = 0; c < columns.size(); ++c) columns[c].TitleParts = QStringList{cells[0][size_t(c)]};
  // The first row went into the titles: five bands leave four data rows, and data row 0 reads
  // cells[1].
  const int dataRows = std::max(0, int(rows.size()) - 1);
  return ExportSheetToExcel(columns, dataRows,
                            [&](int row, int column) { return QVariant(cells[size_t(row) + 1][size_t(column)]); },
                            fileName);
}
