#pragma once
// Prepared pages: what a report looks like once laid out, as a display
// list per page. Nothing is rasterised; the one painter (VelRptPainter)
// draws the lists on screen, on paper, into PDF and into pictures, and the
// HTML and spreadsheet exports read them too.
//
// Coordinates are in 1/96 inch from the paper's top-left corner.
#include "platform/report/VelRptModel.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

enum class TVelRptItemKind {
  Text,   // one line of text in Box, aligned by Align (Qt::Alignment)
  Line,   // from Box.topLeft() to Box.bottomRight()
  Rect,   // a filled rectangle
  Image,  // a picture scaled into Box
  Bars,   // filled rectangles of a barcode (Bars, in page coordinates); Text holds its data
};

struct TVelRptItem {
  TVelRptItemKind Kind = TVelRptItemKind::Text;
  QRectF Box;
  QString Text;
  int Font = -1;  // into TVelRptPreparedPages::Fonts
  QColor Color = Qt::black;
  int Align = 0;
  double PenWidth = 1;
  QImage Image;
  std::shared_ptr<const std::vector<QRectF>> Bars;
};

// One printed band: its place and the texts of its memos by left edge.
struct TVelRptBandInstance {
  QString Band;
  TVelRptBandType Type = TVelRptBandType::MasterData;
  double Top = 0, Height = 0;
  struct TCell {
    double Left = 0;
    QString Text;
  };
  std::vector<TCell> Cells;
};

struct TVelRptPreparedPage {
  double Width = 0, Height = 0;  // 1/96 inch
  std::vector<TVelRptItem> Items;
  std::vector<TVelRptBandInstance> Bands;
};

class TVelRptPreparedPages {
public:
  std::vector<TVelRptPreparedPage> Pages;
  // The fonts the items name, in points.
  std::vector<QFont> Fonts;
  int Count() const { return int(Pages.size()); }
  // The index of an equal font, added when new.
  int FontIndex(const QFont& font);
  // All text of a page, line by line in place order (for tests and search).
  QString PageText(int page) const;
};
