#pragma once
// The item delegate of the record grid's views. A plain text cell (no check
// box, no icon, no focus frame, one line that fits) is painted directly:
// the style's cell background, then the text laid out once and kept in a
// small cache, so a page painted again (a repaint after scrolling, a
// selection change, a render into an image) shapes none of its texts again.
// Every other cell is painted by QStyledItemDelegate, as before.
//
// A plain cell painted onto a raster target is also kept as pixels
// (TVelPaintCache): painted again (the render of a page the event loop has
// just painted, a selection change back and forth) it is one copy.
#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

class QAbstractScrollArea;

// Pixels of small, opaque pieces a grid paints again and again (a cell, a
// row number): painted once into an image of their own, then copied. The
// key holds everything the pixels depend on, so a kept piece is never
// stale; the cache is shared by all grids and bounded (a ring of a few
// megabytes: what a page shows and what it showed before, new pieces in
// place of the oldest).
class TVelPaintCache {
public:
  // Whether a piece painted into an image and copied gives the painter's
  // own pixels: a raster target at one device pixel per pixel, moved by
  // whole pixels only, opaque painting over.
  static bool Usable(const QPainter* painter);
  // The colour a scroll area's viewport fills its background with, when
  // the painter paints that viewport and the fill is one opaque colour
  // (invalid otherwise: nothing is kept).
  static QColor ViewportFill(const QPainter* painter, const QAbstractScrollArea* area);
  // The key of a piece: the values its pixels depend on, then a text.
  class TKey {
  public:
    TKey& Add(qint64 value);
    TKey& Add(double value);
    TKey& SetText(const QString& text);
    // The key's bytes (valid while the key lives and is not changed; they
    // may lie in the key itself: copy them to keep them).
    QByteArray Bytes() const;

  private:
    static constexpr int kValues = 12;
    // Keys up to this many bytes are built in the key itself (no allocation).
    static constexpr int kInlineBytes = 384;
    qint64 FValues[kValues + 1] = {};  // the values, then the text's length
    int FCount = 0;
    QString FText;
    mutable QByteArray FBytes;
    alignas(8) mutable char FInline[kInlineBytes];
  };
  // Keeps an opaque piece painted elsewhere (its format RGB32).
  static void Keep(const TKey& key, const QImage& image);
  // Copies the piece of the key to topLeft when it is kept; false when not.
  static bool DrawKept(QPainter* painter, const TKey& key, const QPoint& topLeft);
  // Copies the piece of the key to rect, painting it first when it is not
  // kept: paint gets a painter on an image of the rect's size filled with
  // under and moved so that the rect's top-left is its origin.
  static void Draw(QPainter* painter, const TKey& key, const QRect& rect, const QColor& under,
                   const std::function<void(QPainter&)>& paint);
  // Draw for a key DrawKept has just not found: painted without looking
  // for it again.
  static void DrawNew(QPainter* painter, const TKey& key, const QRect& rect, const QColor& under,
                      const std::function<void(QPainter&)>& paint);
  // Keeps the piece of the key, painted as Draw paints it for the painter
  // like, when it is not kept yet (a piece too large to keep is not).
  static void Prepare(const QPainter* like, const TKey& key, const QRect& rect, const QColor& under,
                      const std::function<void(QPainter&)>& paint);
  // Drops every kept piece.
  static void Clear();
};

// A font's key for the keys of kept pieces, the last font asked kept (the
// pieces one widget paints share a font or two).
class TVelFontKey {
public:
  const QString& Of(const QFont& font) const;

private:
  mutable QFont FFont;
  mutable QString FKey;
};

class TVelGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

public:
  explicit TVelGridDelegate(QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Off: every cell painted by QStyledItemDelegate (for comparisons).
  static void SetFastPaint(bool value);
  static bool FastPaint();
  // The name of the grid views' style that leaves the row's background
  // under a cell to this delegate (with fast painting on): the delegate
  // paints it before the cell, through that style's base with the view as
  // widget.
  static constexpr const char* RowBackgroundStyleName = "VelGridStyle";
  // A text elided at its right to room pixels from its characters' learnt
  // glyphs, as a plain cell too narrow for it elides it; false when that
  // cannot be told so (the cell then elides through the font's metrics).
  static bool ElideFromGlyphs(const QString& text, const QFont& font, int room, QString& out);
  // Draws text as painter.drawText(rect, alignment, text) draws it with the
  // painter's font and pen (one line, no mnemonics), from its characters'
  // learnt glyphs: the glyphs at the places that layout gives them, the
  // rect clipping them when the text reaches beyond it. False (nothing
  // drawn) when that cannot be told so: the caller then draws it itself.
  static bool DrawTextFromGlyphs(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text);

private:
  // The viewport's background under a cell, when its view leaves that to
  // the cells.
  static void FillUnder(QPainter* painter, const QStyleOptionViewItem& option);
  // The row's background under a cell, when the view's style leaves it to
  // the delegate.
  static void PaintRowBackground(QPainter* painter, const QStyleOptionViewItem& option);
  // Paints a plain text cell (background, then its text laid out once);
  // false (nothing painted) when the text does not fit. option: what the
  // view painted the row's background with; foreground: the cell's own
  // text colour (invalid: the palette's).
  bool PaintPlain(QPainter* painter, const QStyleOptionViewItem& option, const QStyleOptionViewItem& opt,
                  const QColor& foreground) const;
  // The laid-out text, from the cache (laid out and kept when new).
  const QStaticText& Layout(const QString& text, const QFont& font) const;

  // One cache per font (a grid paints a few: its own, bold cells).
  struct FontTexts {
    QFont Font;
    qint64 Serial = 0;  // tells the fonts apart in the kept pixels' keys
    QHash<QString, QStaticText> Texts;
    QHash<QString, QString> Elided;  // by room, mode and text
  };
  FontTexts& Texts(const QFont& font) const;
  // The text elided to width pixels, as the font elides it.
  QString Elided(const QString& text, const QFont& font, Qt::TextElideMode mode, int width) const;
  mutable std::vector<FontTexts> FFonts;
  // The option a grid cell is painted with, kept between cells (see paint).
  mutable QStyleOptionViewItem FCellOption;
  mutable bool FCellOptionInUse = false;
};
