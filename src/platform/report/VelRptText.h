#pragma once
// Fonts and line breaking of report texts. Texts are measured once, at
// 96 dots per inch, when a report is prepared; the painter draws each line
// as laid out, so screen, paper and PDF break lines alike.
#include <QFont>
#include <QString>
#include <vector>

class QPaintDevice;

// A report font of the given point size, without hinting so that its
// advances do not depend on the device.
QFont VelRptFont(const QString& family, double pointSize, bool bold, bool italic, bool underline);

struct TVelRptTextLine {
  QString Text;
  double Height = 0;  // 1/96 inch
};

// Lines of a text in a box Width wide (1/96 inch): breaks at line feeds,
// and between words (or anywhere in a word longer than a line) when wrap.
std::vector<TVelRptTextLine> VelRptLayoutText(const QString& text, const QFont& font, double width, bool wrap);

// The font to draw with on a device whose painter maps 1/96 inch to the
// device through its transform: the point size so scaled that the text
// keeps its size at 96 dpi.
QFont VelRptDeviceFont(const QFont& font, const QPaintDevice* device);
