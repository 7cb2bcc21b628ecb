#pragma once
// Pixel checks shared by the grid tests.
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelGridDelegate.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <string>

// The grid rendered with its own painting and with the table view's and
// the style's: the same pixels, none left unpainted.
inline void ExpectOwnPaintingLikeTheStyles(TVELDBGrids& grid, const std::string& where) {
  auto paint = [&](bool own) {
    TVelGridView::SetOwnGridLines(own);
    TVelGridDelegate::SetFastPaint(own);
    // A colour no part of the grid paints: the grid leaves nothing unpainted.
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(255, 0, 255));
    grid.render(&image);
    return image;
  };
  const QImage own = paint(true);
  const QImage styles = paint(false);
  TVelGridView::SetOwnGridLines(true);
  TVelGridDelegate::SetFastPaint(true);
  int differing = 0, unpainted = 0;
  for (int y = 0; y < own.height(); ++y)
    for (int x = 0; x < own.width(); ++x) {
      differing += own.pixel(x, y) != styles.pixel(x, y);
      unpainted += own.pixel(x, y) == qRgb(255, 0, 255);
    }
  EXPECT_EQ(differing, 0) << where;
  EXPECT_EQ(unpainted, 0) << where;
}
