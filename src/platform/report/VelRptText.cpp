/*
 * Measures and breaks report texts against one fixed 96 dpi image, so line breaks do not depend on
 * the device painted on later. VelRptFont builds the unhinted font, VelRptLayoutText cuts the text
 * with it, and VelRptDeviceFont rescales that font when it comes to drawing.
 */
#include "platform/report/VelRptText.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextLayout>

#include <memory>

namespace VelRptTextImpl {

// The device texts are measured on: 96 dots per inch.
const QImage& Reference() {
  // 96 dots per inch are 96 / 0.0254 = 3779.5 dots per metre, rounded to 3780.
  static const QImage image = [] {
    QImage img(1, 1, QImage::Format_ARGB32);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    return img;
  }();
  return image;
}

const QFontMetricsF& Metrics(const QFont& font) {
  static thread_local QHash<QString, std::shared_ptr<QFontMetricsF>> cache;
  const QString key = font.key();
  auto it = cache.find(key);
  // The shared pointer keeps the metrics in place when the hash grows, so references handed out
  // earlier stay valid within their thread.
  if (it == cache.end()) it = cache.insert(key, std::make_shared<QFontMetricsF>(font, &Reference()));
  return **it;
}

}  // namespace VelRptTextImpl

using namespace VelRptTextImpl;

QFont VelRptFont(const QString& family, double pointSize, bool bold, bool italic, bool underline) {
  QFont f(family);
  f.setPointSizeF(pointSize > 0 ? pointSize : 9);
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  return f;
}

std::vector<TVelRptTextLine> VelRptLayoutText(const QString& text, const QFont& font, double width, bool wrap) {
  std::vector<TVelRptTextLine> lines;
  const QFontMetricsF& fm = Metrics(font);
  const double lineHeight = fm.height();
  QString all = text;
  all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  const QStringList paragraphs = all.split(QLatin1Char('\n'));
  for (const QString& par : paragraphs) {
    // Most texts are one short line: no layout needed.
    if (!wrap || par.isEmpty() || fm.horizontalAdvance(par) <= width) {
      // An empty paragraph still yields a line, which keeps its height; without wrap a line may be
      // wider than the box.
      lines.push_back({par, lineHeight});
      continue;
    }
    QTextLayout layout(par, font, &const_cast<QImage&>(Reference()));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      QString part = par.mid(line.textStart(), line.textLength());
      while (part.endsWith(QLatin1Char(' '))) part.chop(1);
      lines.push_back({part, lineHeight});
    }
    layout.endLayout();
  }
  return lines;
}

QFont VelRptDeviceFont(const QFont& font, const QPaintDevice* device) {
  QFont f(font);
  const int dpi = device ? device->logicalDpiY() : 96;
  // The painter's transform enlarges the font again: 9 pt at 1200 dpi becomes 0.72 pt, which is 12
  // device units, as 9 pt is at 96 dpi.
  f.setPointSizeF(font.pointSizeF() * 96.0 / (dpi > 0 ? dpi : 96));
  return f;
}
