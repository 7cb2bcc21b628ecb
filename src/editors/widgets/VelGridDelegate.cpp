#include "editors/widgets/VelGridDelegate.h"

#include "editors/widgets/VelDBGrids.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QPaintEngine>
#include <QCommonStyle>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>

namespace {

// Texts kept laid out; the cache starts over beyond this many (a page shows
// a few hundred cells).
constexpr qsizetype kMaxTexts = 4096;
// Fonts with texts kept; the oldest goes beyond this many.
constexpr size_t kMaxFonts = 4;

// Whether the text lays out as one line (no breaks of any kind).
bool SingleLine(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x2028 || u == 0x2029) return false;
  }
  return true;
}

}  // namespace

namespace {
bool FastPaintOn = true;

// ---- kept pixels ------------------------------------------------------

// Bytes of pixels kept (a full 1920x1080 page of cells is about 8 MB; the
// event loop's paint of a page and its render come one after the other, so
// the ring needs to hold a page and what is painted on every page).
constexpr qsizetype kRingBytes = 12 * 1024 * 1024;
// Larger pieces are painted each time, not kept.
constexpr qsizetype kLargestPiece = kRingBytes / 16;

// The kept pieces: their pixels lie one after the other in a ring, one
// block allocated once, so keeping a piece allocates no pixels (and
// touches no fresh memory pages); each piece's image refers to its place
// in the block. A new piece takes the place of the oldest ones. A piece
// asked for when it is older than half the ring is kept again at the
// front, so that what every page paints stays (a title, the footer).
struct TKeptPiece {
  QImage Image;
  qint64 Stamp = 0;  // the ring's bytes placed before it (tells its age)
};

struct TRingPlace {
  qsizetype Offset;
  qsizetype Size;
  qint64 Stamp;
  QByteArray Key;
};

struct TKeptPixels {
  std::unique_ptr<uchar[]> Block;
  qsizetype Head = 0;   // where the next piece goes
  qint64 Placed = 0;    // bytes placed so far, the ring's wrapped ends included
  QHash<QByteArray, TKeptPiece> Pieces;
  // The places of the pieces, oldest first: those of the lap before from
  // Head on, then those of this lap from 0 up to Head.
  std::deque<TRingPlace> Order;

  // Drops the oldest piece.
  void DropOldest() {
    const TRingPlace& oldest = Order.front();
    auto it = Pieces.find(oldest.Key);
    if (it != Pieces.end() && it->Stamp == oldest.Stamp) Pieces.erase(it);
    Order.pop_front();
  }
  // Room for size bytes at Head (the pieces there dropped); where it is.
  uchar* Take(qsizetype size) {
    if (!Block) Block.reset(new uchar[kRingBytes]);
    if (Head + size > kRingBytes) {
      // The rest of the block is skipped: its pieces go, the ring goes on at 0.
      while (!Order.empty() && Order.front().Offset >= Head) DropOldest();
      Placed += kRingBytes - Head;
      Head = 0;
    }
    while (!Order.empty() && Order.front().Offset >= Head && Order.front().Offset < Head + size) DropOldest();
    uchar* at = Block.get() + Head;
    Head += size;
    Placed += size;
    return at;
  }
  void Clear() {
    Pieces.clear();
    Order.clear();
    Head = 0;
  }
};

TKeptPixels& Kept() {
  static TKeptPixels kept;
  return kept;
}

bool OpaqueSolid(const QBrush& brush) { return brush.style() == Qt::SolidPattern && brush.color().alpha() == 255; }

}  // namespace

namespace {
// Whether a viewport's background is its palette's brush, filled by
// itself or (it paints every pixel) by its grid view.
bool FilledViewport(const QWidget* viewport) {
  return (viewport->autoFillBackground() || viewport->testAttribute(Qt::WA_OpaquePaintEvent)) &&
         !viewport->testAttribute(Qt::WA_StyledBackground);
}
}  // namespace

bool TVelPaintCache::Usable(const QPainter* painter) {
  if (!painter || !painter->isActive() || !painter->paintEngine() || painter->paintEngine()->type() != QPaintEngine::Raster)
    return false;
  if (painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver) return false;
  const QTransform& t = painter->deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())) return false;
  const QPaintDevice* device = painter->paintEngine()->paintDevice();
  return device && device->devicePixelRatio() == 1.0;
}

QColor TVelPaintCache::ViewportFill(const QPainter* painter, const QAbstractScrollArea* area) {
  // The viewport's background fill is what lies under each piece: known
  // only for the viewport's own paint, with the fill of an opaque colour.
  const QWidget* viewport = area ? area->viewport() : nullptr;
  if (!viewport || painter->device() != viewport || !FilledViewport(viewport)) return QColor();
  const QBrush fill = viewport->palette().brush(viewport->backgroundRole());
  return OpaqueSolid(fill) ? fill.color() : QColor();
}

TVelPaintCache::TKey& TVelPaintCache::TKey::Add(qint64 value) {
  Q_ASSERT(FCount < kValues);
  if (FCount < kValues) FValues[FCount++] = value;
  return *this;
}

TVelPaintCache::TKey& TVelPaintCache::TKey::Add(double value) {
  qint64 bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return Add(bits);
}

TVelPaintCache::TKey& TVelPaintCache::TKey::SetText(const QString& text) {
  FText = text;
  return *this;
}

QByteArray TVelPaintCache::TKey::Bytes() const {
  const qsizetype values = qsizetype(sizeof(qint64)) * (kValues + 1);
  const qsizetype text = FText.size() * qsizetype(sizeof(QChar));
  char* out = FInline;
  if (values + text > kInlineBytes) {
    FBytes.resize(values + text);
    out = FBytes.data();
  }
  std::memcpy(out, FValues, sizeof(qint64) * kValues);
  const qint64 length = FText.size();
  std::memcpy(out + sizeof(qint64) * kValues, &length, sizeof length);
  if (text) std::memcpy(out + values, FText.constData(), text);
  return out == FInline ? QByteArray::fromRawData(FInline, values + text) : FBytes;
}

namespace {

// The image pieces are painted in before they are kept: one, grown as
// needed, with a painter kept open on it (the raster engine is made once).
struct TScratch {
  QImage Image;
  QPainter Painter;
};

TScratch& Scratch(const QSize& size) {
  static TScratch* scratch = [] {
    qAddPostRoutine([] { Scratch(QSize()).Painter.end(); });
    return new TScratch;
  }();
  if (size.isValid() && (scratch->Image.width() < size.width() || scratch->Image.height() < size.height())) {
    if (scratch->Painter.isActive()) scratch->Painter.end();
    scratch->Image = QImage(std::max({size.width(), scratch->Image.width(), 256}), std::max({size.height(), scratch->Image.height(), 32}),
                            QImage::Format_ARGB32_Premultiplied);
  }
  if (size.isValid() && !scratch->Painter.isActive()) scratch->Painter.begin(&scratch->Image);
  return *scratch;
}

// The bytes a piece takes in the ring's block.
qsizetype PieceBytes(const QRect& part) { return (qsizetype(part.width()) * 4 * part.height() + 63) & ~qsizetype(63); }

// Keeps the part of an image with opaque pixels (format ARGB32 or RGB32)
// in the ring (the oldest pieces go); null when the piece is too large to
// keep.
const QImage* KeepImage(const QByteArray& bytes, const QImage& image, const QRect& part) {
  const qsizetype line = qsizetype(part.width()) * 4;
  const qsizetype size = PieceBytes(part);
  if (size > kLargestPiece || part.isEmpty()) return nullptr;
  TKeptPixels& kept = Kept();
  uchar* pixels = kept.Take(size);
  for (int y = 0; y < part.height(); ++y)
    std::memcpy(pixels + y * line, image.constScanLine(part.top() + y) + qsizetype(part.left()) * 4, line);
  // The key's bytes copied: those given may lie in the key.
  const QByteArray key(bytes.constData(), bytes.size());
  const qint64 stamp = kept.Placed - size;
  kept.Order.push_back(TRingPlace{qsizetype(pixels - kept.Block.get()), size, stamp, key});
  TKeptPiece& piece = kept.Pieces[key];
  piece.Image = QImage(pixels, part.width(), part.height(), line, QImage::Format_RGB32);
  piece.Stamp = stamp;
  return &piece.Image;
}

// The kept piece of the key, null when none; one older than half the ring
// is kept again at the front.
const QImage* FindKept(const QByteArray& bytes) {
  TKeptPixels& kept = Kept();
  auto it = kept.Pieces.constFind(bytes);
  if (it == kept.Pieces.constEnd()) return nullptr;
  if (kept.Placed - it->Stamp <= kRingBytes / 2) return &it->Image;
  // Its pixels copied first: making room may drop it.
  const QImage pixels = it->Image.copy();
  return KeepImage(bytes, pixels, pixels.rect());
}

}  // namespace

bool TVelPaintCache::DrawKept(QPainter* painter, const TKey& key, const QPoint& topLeft) {
  const QImage* image = FindKept(key.Bytes());
  if (image) painter->drawImage(topLeft, *image);
  return image;
}

namespace {

// Paints a piece into the scratch image (see TVelPaintCache::Draw) as the
// painter like would, and keeps it; null when it is too large to keep
// (its pixels are then at the scratch image's top-left).
const QImage* PaintAndKeep(const QPainter* like, const QByteArray& bytes, const QRect& rect, const QColor& under,
                           const std::function<void(QPainter&)>& paint) {
  TScratch& scratch = Scratch(rect.size());
  QPainter& p = scratch.Painter;
  const QRect piece(QPoint(0, 0), rect.size());
  p.save();
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(piece, under);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setClipRect(piece);
  p.setRenderHints(~like->renderHints(), false);
  p.setRenderHints(like->renderHints(), true);
  p.setLayoutDirection(like->layoutDirection());
  p.setFont(like->font());
  p.translate(-rect.topLeft());
  paint(p);
  p.restore();
  // Every pixel is opaque (an opaque fill painted over): the kept piece
  // takes them as they are, and is copied without blending.
  return KeepImage(bytes, scratch.Image, piece);
}

}  // namespace

void TVelPaintCache::Draw(QPainter* painter, const TKey& key, const QRect& rect, const QColor& under,
                          const std::function<void(QPainter&)>& paint) {
  if (const QImage* image = FindKept(key.Bytes())) {
    painter->drawImage(rect.topLeft(), *image);
    return;
  }
  DrawNew(painter, key, rect, under, paint);
}

void TVelPaintCache::DrawNew(QPainter* painter, const TKey& key, const QRect& rect, const QColor& under,
                             const std::function<void(QPainter&)>& paint) {
  if (const QImage* image = PaintAndKeep(painter, key.Bytes(), rect, under, paint)) {
    painter->drawImage(rect.topLeft(), *image);
    return;
  }
  const QImage& scratch = Scratch(QSize()).Image;
  const QImage image(scratch.constBits(), rect.width(), rect.height(), scratch.bytesPerLine(), QImage::Format_RGB32);
  painter->drawImage(rect.topLeft(), image);
}

void TVelPaintCache::Prepare(const QPainter* like, const TKey& key, const QRect& rect, const QColor& under,
                             const std::function<void(QPainter&)>& paint) {
  const QByteArray bytes = key.Bytes();
  if (!FindKept(bytes)) PaintAndKeep(like, bytes, rect, under, paint);
}

void TVelPaintCache::Keep(const TKey& key, const QImage& image) { KeepImage(key.Bytes(), image, image.rect()); }

void TVelPaintCache::Clear() { Kept().Clear(); }

const QString& TVelFontKey::Of(const QFont& font) const {
  if (FKey.isEmpty() || font != FFont || font.resolveMask() != FFont.resolveMask()) {
    FFont = font;
    FKey = font.key();
  }
  return FKey;
}

TVelGridDelegate::TVelGridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void TVelGridDelegate::SetFastPaint(bool value) { FastPaintOn = value; }

void TVelGridDelegate::PaintRowBackground(QPainter* painter, const QStyleOptionViewItem& option) {
  const QWidget* view = option.widget;
  const auto* style = view ? qobject_cast<const QProxyStyle*>(view->style()) : nullptr;
  if (!FastPaintOn || !style || style->objectName() != QLatin1String(RowBackgroundStyleName)) return;
  static_cast<QCommonStyle*>(style->baseStyle())->QCommonStyle::drawPrimitive(QStyle::PE_PanelItemViewRow, &option, painter, view);
}
bool TVelGridDelegate::FastPaint() { return FastPaintOn; }

QString TVelGridDelegate::Elided(const QString& text, const QFont& font, Qt::TextElideMode mode, int width) const {
  QHash<QString, QString>& elided = Texts(font).Elided;
  const QString key = QString::number(width) + QLatin1Char('|') + QString::number(int(mode)) + QLatin1Char('|') + text;
  auto it = elided.find(key);
  if (it != elided.end()) return *it;
  if (elided.size() >= kMaxTexts) elided.clear();
  return *elided.insert(key, QFontMetrics(font).elidedText(text, mode, width));
}

TVelGridDelegate::FontTexts& TVelGridDelegate::Texts(const QFont& font) const {
  for (FontTexts& f : FFonts)
    if (f.Font == font && f.Font.resolveMask() == font.resolveMask()) return f;
  if (FFonts.size() >= kMaxFonts) FFonts.erase(FFonts.begin());
  static qint64 serial = 0;
  FFonts.push_back(FontTexts{font, ++serial, {}, {}});
  return FFonts.back();
}

const QStaticText& TVelGridDelegate::Layout(const QString& text, const QFont& font) const {
  FontTexts* cache = &Texts(font);
  QHash<QString, QStaticText>& texts = cache->Texts;
  auto it = texts.find(text);
  if (it != texts.end()) return *it;
  if (texts.size() >= kMaxTexts) texts.clear();
  QStaticText laid(text);
  laid.setTextFormat(Qt::PlainText);
  laid.prepare(QTransform(), font);
  return *texts.insert(text, laid);
}

namespace {

// ---- texts laid out from their characters' glyphs ------------------------
//
// Shaping a text (through QTextLayout) is the largest part of painting a
// cell whose text is new. A text of printable ASCII characters is put
// together here from each character's glyph and advance instead, learnt
// once per font: a character is used when it lays out as one glyph of the
// font's own face, with the width the laid-out text has, and two
// characters follow each other when they lay out as the two glyphs side by
// side at their advances (no kerning, no joined glyph; each pair is tried
// the first time a text has it). The glyphs are then drawn at the
// positions the shaped text would give them.

struct TStart;

struct TGlyphFont {
  QFont Font;
  QRawFont Raw;       // the font's own face, as the layout uses it
  qreal Ascent = -1;  // the baseline below the text's top
  qreal Height = 0;   // the laid-out text's height
  std::array<qint8, 128> State{};  // 0 not tried, 1 usable, -1 not
  std::array<quint32, 128> Glyph{};
  std::array<qreal, 128> Advance{};
  // Whether the first character can be followed by the second (as State).
  std::array<std::array<qint8, 128>, 128> Pairs{};
  // Starts of texts laid out, by their text (see TStart).
  QHash<QString, std::shared_ptr<TStart>> Starts;
  // Eliding at the right from the learnt advances (see ElidedRight).
  qint8 EllipsisState = 0;  // as a character's state
  qreal Ellipsis = 0;       // the advance of "…"
  // Elided texts found equal to the font's own eliding, by room.
  QHash<QString, bool> ElidedChecked;
  // A line's height as the painter's text drawing centres it (its ascent
  // and descent, not rounded up as a laid-out text's size is); -1 not known.
  qreal DrawnLineHeight = -1;
};

// Fonts with learnt glyphs; the oldest goes beyond this many.
constexpr size_t kMaxGlyphFonts = 8;
// Longer texts are shaped.
constexpr qsizetype kMaxComposed = 256;

TGlyphFont& GlyphFont(const QFont& font) {
  static std::vector<std::unique_ptr<TGlyphFont>> fonts;
  for (auto& f : fonts)
    if (f->Font == font && f->Font.resolveMask() == font.resolveMask()) return *f;
  if (fonts.size() >= kMaxGlyphFonts) fonts.erase(fonts.begin());
  fonts.push_back(std::make_unique<TGlyphFont>());
  fonts.back()->Font = font;
  return *fonts.back();
}

// The glyphs of a text laid out on one line.
QList<QGlyphRun> LaidOut(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setPosition(QPointF(0, 0));
  layout.endLayout();
  return layout.glyphRuns();
}

// The laid-out size of a text, as a cell lays it out.
QSizeF LaidOutSize(const QString& text, const QFont& font) {
  QStaticText laid(text);
  laid.setTextFormat(Qt::PlainText);
  laid.prepare(QTransform(), font);
  return laid.size();
}

// Whether text (of learnt characters) lays out as their glyphs side by
// side at their advances.
bool LaysOutSideBySide(const TGlyphFont& f, const QString& text) {
  const QList<QGlyphRun> runs = LaidOut(text, f.Font);
  if (runs.size() != 1 || runs[0].rawFont() != f.Raw) return false;
  const QList<quint32> glyphs = runs[0].glyphIndexes();
  const QList<QPointF> positions = runs[0].positions();
  if (glyphs.size() != text.size() || positions.size() != text.size()) return false;
  qreal x = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (glyphs[i] != f.Glyph[c] || positions[i] != QPointF(x, f.Ascent)) return false;
    x += f.Advance[c];
  }
  return true;
}

// Learns a character's glyph and advance from the character twice (a
// space between two of the character before: a text here ends with no
// space).
bool Learn(TGlyphFont& f, char16_t c, char16_t before) {
  const bool space = c == u' ';
  if (space && (before == 0 || before == u' ')) return false;
  const QString two = space ? QString(QChar(before)) + QChar(c) + QChar(before) : QString(2, QChar(c));
  const QList<QGlyphRun> runs = LaidOut(two, f.Font);
  if (runs.size() != 1) return false;
  const QList<quint32> glyphs = runs[0].glyphIndexes();
  const QList<QPointF> positions = runs[0].positions();
  if (glyphs.size() != two.size() || positions.size() != two.size()) return false;
  if (positions[0].x() != 0 || positions[0].y() != positions[1].y()) return false;
  if (f.Ascent < 0) {
    // The first character learnt: the face, the baseline and the height.
    f.Raw = runs[0].rawFont();
    f.Ascent = positions[0].y();
    f.Height = LaidOutSize(two, f.Font).height();
  } else if (runs[0].rawFont() != f.Raw || positions[0].y() != f.Ascent) {
    return false;
  }
  const int mine = space ? 1 : 0;
  f.Glyph[c] = glyphs[mine];
  f.Advance[c] = positions[mine + 1].x() - positions[mine].x();
  if (!LaysOutSideBySide(f, two)) return false;
  qreal width = 0;
  for (const QChar l : two) width += f.Advance[l.unicode()];
  return LaidOutSize(two, f.Font) == QSizeF(width, f.Height);
}

// Whether a character is known (learnt and usable); a space is learnt
// after the character before it, or else the one after it (neither a
// space).
bool KnownCharacter(TGlyphFont& f, char16_t c, char16_t before, char16_t after) {
  qint8& state = f.State[c];
  if (state == 0) {
    if (c == u' ') {
      const char16_t other = before && before != u' ' && f.State[before] > 0 ? before
                             : after && after != u' ' && f.State[after] > 0   ? after
                                                                                : 0;
      if (!other) return false;  // learnt after another character
      before = other;
    }
    state = Learn(f, c, before) ? 1 : -1;
  }
  return state > 0;
}

// The glyphs of a text laid out on one line, from left to right.
struct TPlaced {
  std::vector<QRawFont> Faces;
  std::vector<quint32> Glyphs;
  std::vector<QPointF> At;
};

// The layout hands its runs (one per face) in an order of its own, which
// may differ from one process to the next: the glyphs are put in the order
// of their positions (then glyph and face), so that a text and its start
// give the same order for the same glyphs wherever their runs come.
TPlaced Placed(const QList<QGlyphRun>& runs) {
  struct TGlyph {
    QRawFont Face;
    quint32 Glyph;
    QPointF At;
  };
  std::vector<TGlyph> all;
  for (const QGlyphRun& run : runs) {
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (glyphs.size() != positions.size()) return TPlaced{};
    for (qsizetype i = 0; i < glyphs.size(); ++i) all.push_back(TGlyph{run.rawFont(), glyphs[i], positions[i]});
  }
  std::stable_sort(all.begin(), all.end(), [](const TGlyph& a, const TGlyph& b) {
    if (a.At.x() != b.At.x()) return a.At.x() < b.At.x();
    if (a.At.y() != b.At.y()) return a.At.y() < b.At.y();
    if (a.Glyph != b.Glyph) return a.Glyph < b.Glyph;
    const int family = a.Face.familyName().compare(b.Face.familyName());
    return family != 0 ? family < 0 : a.Face.styleName() < b.Face.styleName();
  });
  TPlaced out;
  for (const TGlyph& g : all) {
    out.Faces.push_back(g.Face);
    out.Glyphs.push_back(g.Glyph);
    out.At.push_back(g.At);
  }
  return out;
}

// The glyphs of a text are put together as one start (the text up to its
// last character beyond printable ASCII, laid out once) and the printable
// ASCII characters after it, each the glyph learnt for it. The start is
// tried once with each pair of following characters (and each character
// ending the text right after the start): the pair must lay out after the
// start's glyphs, which stay where they lay alone (all moved down by the
// same amount, when the characters' face stands higher), as the learnt
// glyphs side by side on one baseline, with the width of the start and
// their advances. What the first such text gives (the move, the baseline,
// the height) every other must give too.
struct TStart {
  QList<QGlyphRun> Runs;  // the start laid out alone
  TPlaced Glyphs;         // the same glyphs, one after the other
  qreal Width = 0;        // where the characters after the start begin
  bool Settled = false;   // the values below are known
  QRawFont Face;          // the characters' face (the font's own, as laid out after the start)
  qreal Down = 0;         // how far the start's glyphs move down
  qreal Baseline = 0;     // the characters' baseline
  qreal Height = 0;       // a text's height
  // Whether the first character may follow the start with the second
  // after it (0: the text ends), as a character's state.
  std::array<std::array<qint8, 128>, 128> Pairs{};
};

// Starts kept per font; they are all dropped beyond this many.
constexpr qsizetype kMaxStarts = 256;

// Whether the start followed by a (then b, unless 0) lays out as said above.
bool FollowsStart(TGlyphFont& f, TStart& s, const QString& start, char16_t a, char16_t b) {
  QString text = start + QChar(a);
  if (b) text += QChar(b);
  const TPlaced laid = Placed(LaidOut(text, f.Font));
  const size_t n = s.Glyphs.Glyphs.size();
  if (laid.Glyphs.size() != n + (b ? 2 : 1)) return false;
  const qreal down = laid.At[0].y() - s.Glyphs.At[0].y();
  for (size_t i = 0; i < n; ++i)
    if (laid.Faces[i] != s.Glyphs.Faces[i] || laid.Glyphs[i] != s.Glyphs.Glyphs[i] || laid.At[i].x() != s.Glyphs.At[i].x() ||
        laid.At[i].y() != s.Glyphs.At[i].y() + down)
      return false;
  const qreal baseline = laid.At[n].y();
  const QRawFont& face = s.Settled ? s.Face : laid.Faces[n];
  qreal x = s.Width;
  for (size_t i = n; i < laid.Glyphs.size(); ++i) {
    const char16_t c = i == n ? a : b;
    if (laid.Faces[i] != face || laid.Glyphs[i] != f.Glyph[c] || laid.At[i] != QPointF(x, baseline)) return false;
    x += f.Advance[c];
  }
  // The same face as the font's own (with the same glyphs), not only an
  // equal one.
  if (face.familyName() != f.Raw.familyName() || face.styleName() != f.Raw.styleName() || face.pixelSize() != f.Raw.pixelSize())
    return false;
  if (s.Settled && (down != s.Down || baseline != s.Baseline)) return false;
  // A text ending with a space has no width of its own to compare.
  if (b == u' ' || (!b && a == u' ')) return s.Settled;
  const QSizeF size = LaidOutSize(text, f.Font);
  if (size.width() != x || (s.Settled && size.height() != s.Height)) return false;
  if (!s.Settled) {
    s.Settled = true;
    s.Face = face;
    s.Down = down;
    s.Baseline = baseline;
    s.Height = size.height();
  }
  return true;
}

// The start of a text, laid out (kept per font); null when it lays out
// with no glyph.
TStart* Start(TGlyphFont& f, const QString& start) {
  QHash<QString, std::shared_ptr<TStart>>& starts = f.Starts;
  auto it = starts.constFind(start);
  if (it != starts.constEnd()) return it->get();
  if (starts.size() >= kMaxStarts) starts.clear();
  auto s = std::make_shared<TStart>();
  s->Runs = LaidOut(start, f.Font);
  s->Glyphs = Placed(s->Runs);
  s->Width = LaidOutSize(start, f.Font).width();
  if (s->Glyphs.Glyphs.empty()) s.reset();
  return starts.insert(start, s)->get();
}

// The glyphs of a text at their positions (as runs of one face each), its
// width and height as laid out; false when the text is to be shaped.
bool Compose(const QString& text, const QFont& font, std::vector<QGlyphRun>& runs, QSizeF& size) {
  if (text.isEmpty() || text.size() > kMaxComposed || text.back() == u' ') return false;
  // The characters after the last one beyond printable ASCII.
  qsizetype from = text.size();
  while (from > 0 && text[from - 1].unicode() >= 0x20 && text[from - 1].unicode() <= 0x7e) --from;
  if (from == text.size()) return false;
  for (qsizetype i = 0; i < from; ++i)
    if (text[i].unicode() < 0x20) return false;
  TGlyphFont& f = GlyphFont(font);
  for (qsizetype i = from; i < text.size(); ++i) {
    const char16_t before = i > from ? text[i - 1].unicode() : 0;
    const char16_t after = i + 1 < text.size() ? text[i + 1].unicode() : 0;
    if (text[i] != u' ' && !KnownCharacter(f, text[i].unicode(), before, after)) return false;
  }
  for (qsizetype i = from; i < text.size(); ++i)
    if (text[i] == u' ' && !KnownCharacter(f, u' ', i > from ? text[i - 1].unicode() : 0, text[i + 1].unicode())) return false;
  TStart* s = nullptr;
  QList<quint32> glyphs(text.size() - from);
  QList<QPointF> positions(text.size() - from);
  qreal x = 0;
  if (from > 0) {
    const QString start = text.left(from);
    s = Start(f, start);
    if (!s) return false;
    x = s->Width;
    // Pairs ending with a space after the others: those settle the start.
    for (const bool space : {false, true})
      for (qsizetype i = from; i < text.size(); ++i) {
        const char16_t a = text[i].unicode();
        const char16_t b = i + 1 < text.size() ? text[i + 1].unicode() : 0;
        if (b == 0 && i > from) break;  // the last character was tried with the one before it
        if ((b == u' ') != space) continue;
        qint8& pair = s->Pairs[a][b];
        if (pair == 0) pair = FollowsStart(f, *s, start, a, b) ? 1 : -1;
        if (pair < 0) return false;
      }
    if (!s->Settled) return false;
  }
  char16_t before = 0;
  for (qsizetype i = from; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (before && !s) {
      qint8& pair = f.Pairs[before][c];
      if (pair == 0) pair = LaysOutSideBySide(f, QString(QChar(before)) + QChar(c)) ? 1 : -1;
      if (pair < 0) return false;
    }
    glyphs[i - from] = f.Glyph[c];
    positions[i - from] = QPointF(x, s ? s->Baseline : f.Ascent);
    x += f.Advance[c];
    before = c;
  }
  runs.clear();
  if (s) {
    for (QGlyphRun run : s->Runs) {
      if (s->Down != 0) {
        QList<QPointF> at = run.positions();
        for (QPointF& p : at) p.ry() += s->Down;
        run.setPositions(at);
      }
      runs.push_back(run);
    }
  }
  QGlyphRun run;
  run.setRawFont(s ? s->Face : f.Raw);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  runs.push_back(run);
  size = QSizeF(x, s ? s->Height : f.Height);
  return true;
}

// Elided texts checked per font; they are all dropped beyond this many.
constexpr qsizetype kMaxElidedChecked = 1024;

// A text of printable ASCII characters elided at its right to room pixels
// from the learnt advances, as the font's metrics elide it: the whole text
// when it fits; else the characters before the first one that brings the
// width to the room less the ellipsis (the last one at most), then the
// ellipsis "…" of the font's own face. False when that cannot be told
// (a character or pair not learnt usable, as Compose learns them; no
// ellipsis in the face; a text of one character). Each result not seen yet
// for its room is checked against the font's own eliding; a font that
// elides otherwise is left to it from then on.
bool ElidedRight(const QString& text, const QFont& font, int room, QString& out) {
  if (text.size() < 2 || text.size() > kMaxComposed) return false;
  TGlyphFont& f = GlyphFont(font);
  if (f.EllipsisState < 0) return false;
  qreal total = 0;
  char16_t before = 0;
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c < 0x20 || c > 0x7e || f.State[c] <= 0 || (before && f.Pairs[before][c] <= 0)) return false;
    total += f.Advance[c];
    before = c;
  }
  if (total <= room) {
    out = text;
    return true;
  }
  const QChar ellipsis(0x2026);
  if (f.EllipsisState == 0) {
    f.EllipsisState = f.Raw.supportsCharacter(ellipsis) ? 1 : -1;
    if (f.EllipsisState > 0) f.Ellipsis = QFontMetricsF(font).horizontalAdvance(ellipsis);
  }
  if (f.EllipsisState < 0) return false;
  const qreal available = room - f.Ellipsis;
  if (available < 0) return false;
  qsizetype keep = 0;
  qreal width = 0;
  for (qsizetype next = 0;;) {
    keep = next;
    width += f.Advance[text[next].unicode()];
    if (++next >= text.size() || width >= available) break;
  }
  out = text.left(keep) + ellipsis;
  const QString checked = QString::number(room) + QLatin1Char('|') + out;
  if (!f.ElidedChecked.contains(checked)) {
    if (QFontMetrics(font).elidedText(text, Qt::ElideRight, room) != out) {
      f.EllipsisState = -1;
      return false;
    }
    if (f.ElidedChecked.size() >= kMaxElidedChecked) f.ElidedChecked.clear();
    f.ElidedChecked.insert(checked, true);
  }
  return true;
}

}  // namespace

namespace {

// ---- glyphs blended once -------------------------------------------------
//
// Blending a glyph's coverage into the pixels under it is the largest part
// of painting a new text. A glyph drawn onto one opaque colour with one pen
// at one position within the pixel gives the same pixels wherever it is
// drawn (moved by whole pixels): each covered pixel becomes a function of
// its coverage, the pen and the colour under it. Such a glyph is drawn
// once into a tile of its own and kept as the pixels it covers with their
// colours; drawn again, those pixels are set directly. The pixels a glyph
// covers come from the same glyph drawn white on black (any coverage turns
// a pixel from black). Where a covered pixel is not of the colour the tile
// was drawn on (a glyph before it touched it), the glyph is drawn as the
// painter draws it.

struct TTileKey {
  int Face;
  quint32 Glyph;
  double X, Y;  // the position within the pixel
  quint64 Pen;
  QRgb Under;  // the colour at the glyph's whole-pixel position
  int Hints;
  // 0 where the glyph lies on one colour (Under); else what tells the
  // colours under it apart, by line or by column (a section's face, a
  // gradient): see TColumn.
  quint64 Column = 0;
  bool operator==(const TTileKey& o) const {
    return Face == o.Face && Glyph == o.Glyph && X == o.X && Y == o.Y && Pen == o.Pen && Under == o.Under && Hints == o.Hints &&
           Column == o.Column;
  }
};

// A key is looked up for every glyph of every new cell: its fields mixed
// in a few multiplications (equal positions have equal bits: a position is
// never -0.0, it is what is left of a floor).
size_t qHash(const TTileKey& k, size_t seed = 0) {
  auto mix = [](quint64 h, quint64 v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 29);
  };
  quint64 x, y;
  std::memcpy(&x, &k.X, sizeof x);
  std::memcpy(&y, &k.Y, sizeof y);
  quint64 h = mix(quint64(seed), quint64(uint(k.Face)) << 32 | k.Glyph);
  h = mix(h, x);
  h = mix(h, y);
  h = mix(h, k.Pen);
  h = mix(h, quint64(k.Under) << 32 | uint(k.Hints));
  h = mix(h, k.Column);
  return size_t(h);
}

// The colours under a glyph where they change from line to line (a
// section's face, a gradient): those of the image's column at the glyph's
// whole-pixel position over the lines From to To (from that position) its
// face can cover, each the same along its line; or, Across, those of the
// glyph's line over the columns From to To, each the same down its column.
// A glyph drawn over them is kept as drawn over such a face; each pixel is
// checked against the colour it was drawn over when the glyph is set, so a
// face that is not so gets the painter's drawing.
struct TColumn {
  bool Across = false;
  int From = 0, To = 0;
  std::array<QRgb, 64> Colours{};
  // Reads the colours from the pixels at (left, top), within the clip;
  // false when they are all one colour (under) or the face's room is too
  // large to hold.
  bool Read(const QRgb* pixels, qsizetype stride, const QRect& clip, int left, int top, int from, int to, bool across,
            QRgb under) {
    Across = across;
    const int origin = across ? left : top;
    From = std::max(from, (across ? clip.left() : clip.top()) - origin);
    To = std::min(to, (across ? clip.right() : clip.bottom()) + 1 - origin);
    if (To - From > int(Colours.size())) return false;
    const qsizetype step = across ? 1 : stride;
    const QRgb* c = pixels + qsizetype(top) * stride + left + qsizetype(From) * step;
    bool even = true;
    for (int i = 0; i < To - From; ++i, c += step) {
      Colours[size_t(i)] = *c;
      even = even && *c == under;
    }
    return !even;
  }
  // The colour under a pixel of the glyph; false for one beyond what was
  // read.
  bool At(int x, int y, QRgb& colour) const {
    const int i = (Across ? x : y) - From;
    if (i < 0 || i >= To - From) return false;
    colour = Colours[size_t(i)];
    return true;
  }
  quint64 Key() const {
    quint64 h = quint64(uint(From)) << 32 | uint(To) << 1 | uint(Across);
    for (int i = 0; i < To - From; ++i) h = (h ^ Colours[size_t(i)]) * 0x100000001B3ULL;
    return h | 1;  // never 0, the key of one colour
  }
};

struct TTilePixel {
  qint16 X, Y;  // from the glyph's whole-pixel position
  QRgb Colour;
  QRgb Under;  // the colour it was drawn over
};

// A covered pixel as a place in an image's pixels, from the glyph's
// whole-pixel position, for one length of the image's lines.
struct TPlacedPixel {
  qsizetype Offset;
  QRgb Colour;
  QRgb Under;
};

struct TTile {
  bool Usable = false;  // false: the glyph is drawn by the painter
  std::vector<TTilePixel> Pixels;
  QRect Bounds;  // of the pixels
  // The pixels placed for the line length (in pixels) of the image last
  // drawn in: the one pieces are painted in, mostly.
  qsizetype Stride = 0;
  std::vector<TPlacedPixel> Placed;
};

// Glyphs kept; they are all dropped beyond this many.
constexpr qsizetype kMaxTiles = 8192;
// The room around a glyph's position in its tile.
constexpr int kTileMargin = 64;

struct TTiles {
  std::vector<QRawFont> Faces;  // the faces the keys number
  QHash<TTileKey, TTile> Tiles;
  QImage Image;
};

TTiles& Tiles() {
  static TTiles tiles;
  return tiles;
}

int FaceNumber(const QRawFont& face) {
  std::vector<QRawFont>& faces = Tiles().Faces;
  for (size_t i = 0; i < faces.size(); ++i)
    if (faces[i] == face) return int(i);
  if (faces.size() >= 64) {
    faces.clear();
    Tiles().Tiles.clear();
  }
  faces.push_back(face);
  return int(faces.size() - 1);
}

// Draws a glyph into the tile image at (kTileMargin + x, kTileMargin + y)
// over under (the column's colours on its lines) with pen, as like draws.
const QImage& DrawTile(const QPainter& like, const QRawFont& face, quint32 glyph, double x, double y, const QColor& pen,
                       QRgb under, const TColumn* column) {
  QImage& image = Tiles().Image;
  if (image.isNull()) image = QImage(2 * kTileMargin, 2 * kTileMargin, QImage::Format_ARGB32_Premultiplied);
  image.fill(under);  // opaque: the same in both formats
  for (int y = 0; column && y < image.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) column->At(x - kTileMargin, y - kTileMargin, line[x]);
  }
  QPainter p(&image);
  p.setRenderHints(like.renderHints());
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setPen(pen);
  QGlyphRun run;
  run.setRawFont(face);
  run.setGlyphIndexes({glyph});
  run.setPositions({QPointF(kTileMargin + x, kTileMargin + y)});
  p.drawGlyphRun(QPointF(0, 0), run);
  p.end();
  return image;
}

TTile& Tile(const QPainter& like, const TTileKey& key, const QRawFont& face, const QColor& pen, const TColumn* column) {
  TTiles& tiles = Tiles();
  auto it = tiles.Tiles.find(key);
  if (it != tiles.Tiles.end()) return *it;
  if (tiles.Tiles.size() >= kMaxTiles) tiles.Tiles.clear();
  TTile tile;
  // The pixels covered, then their colours.
  const QImage mask = DrawTile(like, face, key.Glyph, key.X, key.Y, Qt::white, qRgb(0, 0, 0), nullptr).copy();
  const QImage& colours = DrawTile(like, face, key.Glyph, key.X, key.Y, pen, key.Under, column);
  tile.Usable = true;
  const int size = 2 * kTileMargin;
  for (int y = 0; y < size && tile.Usable; ++y) {
    const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    const QRgb* c = reinterpret_cast<const QRgb*>(colours.constScanLine(y));
    for (int x = 0; x < size; ++x) {
      if (qRgb(qRed(m[x]), qGreen(m[x]), qBlue(m[x])) == qRgb(0, 0, 0)) continue;
      // A glyph reaching the tile's edge may lie beyond it; one reaching a
      // line beyond its column's lies on colours not known.
      const int line = y - kTileMargin;
      QRgb under = key.Under;
      if (x == 0 || y == 0 || x == size - 1 || y == size - 1 || (column && !column->At(x - kTileMargin, line, under))) {
        tile.Usable = false;
        break;
      }
      tile.Pixels.push_back(TTilePixel{qint16(x - kTileMargin), qint16(line), c[x], under});
      tile.Bounds |= QRect(x - kTileMargin, y - kTileMargin, 1, 1);
    }
  }
  if (!tile.Usable) tile.Pixels.clear();
  return *tiles.Tiles.insert(key, tile);
}

// Draws the runs at origin with the painter's pen (opaque), painting on an
// image of its own (the scratch image pieces are painted in) moved by whole
// pixels: each glyph set from its kept pixels where it can be. On lines,
// the colours under the text may change from line to line (a section's
// face): each glyph is kept with the colours of the lines it lies on.
void DrawRuns(QPainter& p, const QPointF& origin, const std::vector<QGlyphRun>& runs, QImage* image, bool onLines = false) {
  const QTransform& t = p.deviceTransform();
  const QColor pen = p.pen().color();
  // (An image shared with another would be copied on writing to it, away
  // from the painter.)
  const bool tiles = image && image->isDetached() && image->format() == QImage::Format_ARGB32_Premultiplied && t.type() <= QTransform::TxTranslate &&
                     t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy()) && p.hasClipping() && pen.alpha() == 255 &&
                     p.pen().style() == Qt::SolidLine && p.compositionMode() == QPainter::CompositionMode_SourceOver &&
                     p.opacity() == 1.0;
  // The clip one rectangle of whole pixels within the image.
  const QRectF clipped = tiles ? t.mapRect(p.clipBoundingRect()) : QRectF();
  const QRect clip = clipped.toAlignedRect() & (image ? image->rect() : QRect());
  if (!tiles || clipped != QRectF(clip) || p.clipRegion().rectCount() != 1) {
    for (const QGlyphRun& run : runs) p.drawGlyphRun(origin, run);
    return;
  }
  const int dx = int(t.dx()), dy = int(t.dy());
  const int hints = int(p.renderHints());
  QRgb* const pixels = reinterpret_cast<QRgb*>(image->bits());
  const qsizetype stride = image->bytesPerLine() / 4;
  for (const QGlyphRun& run : runs) {
    const QRawFont face = run.rawFont();
    const int number = FaceNumber(face);
    // The lines and columns a glyph of the face can cover, from its
    // position.
    const int above = onLines ? int(std::ceil(face.ascent())) + 2 : 0;
    const int below = onLines ? int(std::ceil(face.descent())) + 2 : 0;
    const int wide = onLines ? int(std::ceil(face.maxCharWidth())) + 2 : 0;
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      // Where the painter places the glyph, split into whole pixels and
      // the rest (both exact).
      const QPointF at = origin + positions[i];
      const double wx = std::floor(at.x()), wy = std::floor(at.y());
      const double fx = at.x() - wx, fy = at.y() - wy;
      TTile* tile = nullptr;
      const bool exact = fx + wx == at.x() && fy + wy == at.y() && (kTileMargin + fx) - kTileMargin == fx &&
                         (kTileMargin + fy) - kTileMargin == fy;
      if (exact && at.x() > 0 && at.y() > 0 && at.x() + dx > 0 && at.y() + dy > 0 && wx < 1e6 && wy < 1e6) {
        const int left = int(wx) + dx, top = int(wy) + dy;
        const QRgb under = clip.contains(left, top) ? pixels[qsizetype(top) * stride + left] : 0;
        TColumn column;
        if (onLines && qAlpha(under) == 255) {
          // Colours changing down the glyph's column, or else along its
          // line (a face's gradient runs one way or the other).
          const bool down = column.Read(pixels, stride, clip, left, top, -above, below, false, under);
          if (down || column.Read(pixels, stride, clip, left, top, -2, wide, true, under)) {
            TTileKey key{number, glyphs[i], fx, fy, pen.rgba64(), under, hints};
            key.Column = column.Key();
            tile = &Tile(p, key, face, pen, &column);
          }
        }
        if (!tile && qAlpha(under) == 255)
          tile = &Tile(p, TTileKey{number, glyphs[i], fx, fy, pen.rgba64(), under, hints}, face, pen, nullptr);
        if (tile && tile->Usable) {
          QRgb* const at0 = pixels + qsizetype(top) * stride + left;
          // Every covered pixel in the clip must still be of the colour
          // it was drawn over: each is set in one pass, and where one is
          // not (a glyph before it touched it), those set are put back to
          // their colours. (A glyph wholly in the clip, as most are, asks no
          // pixel whether it is shown.)
          auto set = [&](auto shown) {
            const TTilePixel* const begin = tile->Pixels.data();
            const TTilePixel* const end = begin + tile->Pixels.size();
            for (const TTilePixel* px = begin; px != end; ++px) {
              if (!shown(*px)) continue;
              QRgb& pixel = at0[qsizetype(px->Y) * stride + px->X];
              if (pixel != px->Under) {
                for (const TTilePixel* back = begin; back != px; ++back)
                  if (shown(*back)) at0[qsizetype(back->Y) * stride + back->X] = back->Under;
                return false;
              }
              pixel = px->Colour;
            }
            return true;
          };
          // The same for a glyph wholly in the clip, from the pixels'
          // places in lines of this length.
          auto setPlaced = [&] {
            TTile& placed = *tile;
            if (placed.Stride != stride) {
              placed.Placed.clear();
              for (const TTilePixel& px : placed.Pixels)
                placed.Placed.push_back(TPlacedPixel{qsizetype(px.Y) * stride + px.X, px.Colour, px.Under});
              placed.Stride = stride;
            }
            const TPlacedPixel* const begin = placed.Placed.data();
            const TPlacedPixel* const end = begin + placed.Placed.size();
            for (const TPlacedPixel* px = begin; px != end; ++px) {
              QRgb& pixel = at0[px->Offset];
              if (pixel != px->Under) {
                for (const TPlacedPixel* back = begin; back != px; ++back) at0[back->Offset] = back->Under;
                return false;
              }
              pixel = px->Colour;
            }
            return true;
          };
          const bool done = clip.contains(tile->Bounds.translated(left, top))
                                ? setPlaced()
                                : set([&](const TTilePixel& px) { return clip.contains(left + px.X, top + px.Y); });
          if (done) continue;
        }
      }
      QGlyphRun one;
      one.setRawFont(face);
      one.setGlyphIndexes({glyphs[i]});
      one.setPositions({positions[i]});
      p.drawGlyphRun(origin, one);
    }
  }
}

}  // namespace

bool TVelGridDelegate::ElideFromGlyphs(const QString& text, const QFont& font, int room, QString& out) {
  std::vector<QGlyphRun> runs;
  QSizeF size;
  return Compose(text, font, runs, size) && ElidedRight(text, font, room, out);
}

bool TVelGridDelegate::DrawTextFromGlyphs(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text) {
  // Onto the scratch image pieces are painted in, moved by whole pixels,
  // with a solid pen.
  if (painter.device() != &Scratch(QSize()).Image || text.isEmpty() || painter.deviceTransform().type() > QTransform::TxTranslate)
    return false;
  if (alignment & (Qt::AlignJustify | Qt::AlignAbsolute | Qt::AlignBaseline)) return false;
  if (painter.layoutDirection() != Qt::LeftToRight || painter.pen().style() != Qt::SolidLine ||
      painter.pen().brush().style() != Qt::SolidPattern || text.contains(QLatin1Char('&')))
    return false;
  // Printable ASCII only: the line's height below is the font's own face's
  // (a character of another face could make the line taller).
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
  const QFont font = painter.font();
  std::vector<QGlyphRun> glyphs;
  QSizeF size;
  if (!Compose(text, font, glyphs, size)) return false;
  // The one line's place as the painter's text layout gives it: centred in
  // the rect's height, at the left, the right or the middle of its width.
  TGlyphFont& f = GlyphFont(font);
  if (f.DrawnLineHeight < 0) {
    const QFontMetricsF metrics(font);
    f.DrawnLineHeight = metrics.ascent() + metrics.descent();
  }
  const QRectF r(rect);
  const qreal width = size.width(), height = f.DrawnLineHeight;
  qreal xoff = 0, yoff = 0;
  if (alignment & Qt::AlignBottom)
    yoff = r.height() - height;
  else if (alignment & Qt::AlignVCenter)
    yoff = (r.height() - height) / 2;
  if (alignment & Qt::AlignRight)
    xoff = r.width() - width;
  else if (alignment & Qt::AlignHCenter)
    xoff = (r.width() - width) / 2;
  const bool clip = !r.contains(QRectF(r.x() + xoff, r.y() + yoff, width, height));
  if (clip) {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
  }
  // A label lies on a section's face, whose colours change from line to
  // line (a gradient).
  DrawRuns(painter, QPointF(r.x() + xoff, r.y() + yoff), glyphs, &Scratch(QSize()).Image, true);
  if (clip) painter.restore();
  return true;
}

void TVelGridDelegate::FillUnder(QPainter* painter, const QStyleOptionViewItem& option) {
  // A grid view paints no background under its cells: a cell painted
  // other than from kept pixels gets it first.
  const auto* area = qobject_cast<const QAbstractScrollArea*>(option.widget);
  const QWidget* viewport = area ? area->viewport() : nullptr;
  if (!viewport || painter->device() != viewport || viewport->autoFillBackground() || !viewport->testAttribute(Qt::WA_OpaquePaintEvent))
    return;
  painter->fillRect(option.rect, viewport->palette().brush(viewport->backgroundRole()));
}

namespace {
// Marks the delegate's kept option taken while it lives (when it took it).
class TInUse {
public:
  TInUse(bool& flag, bool take) : FFlag(flag), FTake(take) {
    if (FTake) FFlag = true;
  }
  ~TInUse() {
    if (FTake) FFlag = false;
  }
  TInUse(const TInUse&) = delete;
  TInUse& operator=(const TInUse&) = delete;

private:
  bool& FFlag;
  bool FTake;
};
}  // namespace

void TVelGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!FastPaintOn) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  constexpr auto busy = QStyle::State_HasFocus | QStyle::State_Editing;
  if (const auto* model = qobject_cast<const TVelGridModel*>(index.model()); model && !(option.state & busy)) {
    // The grid's own cells: their roles read at once, as initStyleOption
    // would set them, without a look-up per role.
    TVelCellLook look;
    if (model->CellLook(index.row(), index.column(), look) && !look.Check && !look.Style.Underline && SingleLine(look.Text)) {
      // The option kept from cell to cell, assigned the view's (a new one
      // would first make its own default font, metrics and palette); a
      // local one while a paint inside this one (none is known) holds it.
      std::optional<QStyleOptionViewItem> local;
      const bool reuse = !FCellOptionInUse;
      QStyleOptionViewItem& opt = reuse ? FCellOption : local.emplace();
      opt = option;
      const TInUse inUse(FCellOptionInUse, reuse);
      opt.index = index;
      opt.features |= QStyleOptionViewItem::HasDisplay;
      opt.text = look.Text;
      opt.displayAlignment = look.Alignment;
      if (look.Font) opt.font = look.Font->resolve(option.font);
      if (look.Style.Background.isValid()) opt.backgroundBrush = QBrush(look.Style.Background);
      opt.styleObject = nullptr;
      if (PaintPlain(painter, option, opt, look.Style.Foreground)) return;
    }
  }
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  constexpr auto special = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                           QStyleOptionViewItem::WrapText;
  // Lines through or under the text are placed by the style's text layout.
  const bool plain = !(opt.features & special) && !(opt.state & busy) && !opt.font.underline() && !opt.font.strikeOut() &&
                     !opt.font.overline() && SingleLine(opt.text);
  if (plain && PaintPlain(painter, option, opt, QColor())) return;
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  FillUnder(painter, option);
  PaintRowBackground(painter, option);
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

bool TVelGridDelegate::PaintPlain(QPainter* painter, const QStyleOptionViewItem& option, const QStyleOptionViewItem& opt,
                                  const QColor& foreground) const {
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
  // The cell as kept pixels: what lies under it (the viewport's fill, the
  // row's background the view painted with option) painted into them too.
  // The key holds what the pixels follow from, so a kept cell is copied
  // without laying out its text.
  const QColor under = TVelPaintCache::Usable(painter)
                           ? TVelPaintCache::ViewportFill(painter, qobject_cast<const QAbstractScrollArea*>(option.widget))
                           : QColor();
  const bool keep = under.isValid() &&
                    (opt.backgroundBrush.style() == Qt::NoBrush || opt.backgroundBrush.style() == Qt::SolidPattern) &&
                    option.palette.brush(group, QPalette::Highlight).style() == Qt::SolidPattern &&
                    option.palette.brush(group, QPalette::AlternateBase).style() == Qt::SolidPattern;
  TVelPaintCache::TKey key;
  if (keep) {
    key.Add(qint64(opt.rect.width()) << 32 | opt.rect.height())
        .Add(qint64(option.state) << 32 | int(option.features & QStyleOptionViewItem::Alternate))
        .Add(qint64(opt.state) << 32 | (widget && widget->isEnabled()) << 1 | foreground.isValid())
        .Add(qint64(under.rgba()) << 32 | foreground.rgba())
        .Add(qint64(opt.backgroundBrush.style()) << 32 | opt.backgroundBrush.color().rgba())
        .Add(qint64(option.palette.cacheKey()))
        .Add(qint64(opt.palette.cacheKey()))
        .Add(qint64(reinterpret_cast<quintptr>(style)))
        .Add(qint64(painter->renderHints()) << 32 | int(opt.direction) << 24 | int(opt.textElideMode) << 16 | int(opt.displayAlignment))
        .Add(opt.text.isEmpty() ? 0 : Texts(opt.font).Serial)
        .SetText(opt.text);
    if (TVelPaintCache::DrawKept(painter, key, opt.rect.topLeft())) return true;
  }
  QRect textRect;
  const QStaticText* text = nullptr;
  // Or the text put together from its characters' glyphs.
  std::vector<QGlyphRun> glyphs;
  QSizeF glyphsSize;
  bool composed = false;
  qreal width = 0;
  if (!opt.text.isEmpty()) {
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    // Only where the painter moves by whole pixels (a transformed painter
    // lays the text out again for its transformation).
    const bool put = painter->deviceTransform().type() <= QTransform::TxTranslate && Compose(opt.text, opt.font, glyphs, glyphsSize);
    composed = put && glyphsSize.width() <= textRect.width() && glyphsSize.height() <= textRect.height();
    // Too wide, but its glyphs known: elided from their advances, without
    // laying the whole text out (a row number in a narrow column is new on
    // every page); its kept pixels are those of the elided text.
    QString elided;
    if (put && !composed && glyphsSize.width() > textRect.width() && opt.textElideMode == Qt::ElideRight &&
        ElidedRight(opt.text, opt.font, textRect.width(), elided)) {
      if (keep) {
        key.Add(qint64(1)).SetText(elided);
        if (TVelPaintCache::DrawKept(painter, key, opt.rect.topLeft())) return true;
      }
      text = &Layout(elided, opt.font);
    } else if (!composed) {
      text = &Layout(opt.text, opt.font);
    }
    width = composed ? glyphsSize.width() : text->size().width();
    if (!composed && elided.isEmpty() && width > textRect.width()) {
      // Too wide: the one line elided as the style elides it (the font's
      // elided text in the text's room), when the view elides at all.
      if (opt.textElideMode == Qt::ElideNone) return false;
      text = &Layout(Elided(opt.text, opt.font, opt.textElideMode, textRect.width()), opt.font);
      width = text->size().width();
    }
    // Text that does not fit the row's height (or its elided form the
    // width): the style's way.
    if (!composed && (width > textRect.width() || text->size().height() > textRect.height())) return false;
  }
  const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
  qreal x = textRect.left();
  int y = textRect.top();
  if (text || composed) {
    if (align & Qt::AlignRight)
      x = textRect.left() + textRect.width() - width;
    else if (align & Qt::AlignHCenter)
      x = textRect.left() + (textRect.width() - width) / 2;
    const int height = qRound(composed ? glyphsSize.height() : text->size().height());
    if (align & Qt::AlignBottom)
      y = textRect.top() + textRect.height() - height;
    else if (align & Qt::AlignVCenter)
      y = textRect.top() + (textRect.height() - height) / 2;
  }
  const bool selected = opt.state & QStyle::State_Selected;
  // A cell's own colour stands for the palette's text colour, as the
  // foreground role sets it.
  const QColor penColor =
      !selected && foreground.isValid() ? foreground : opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
  auto paintCell = [&](QPainter& p) {
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, &p, widget);
    if (composed) {
      const QPen pen = p.pen();
      p.setPen(penColor);
      DrawRuns(p, QPointF(x, y), glyphs, p.device() == &Scratch(QSize()).Image ? &Scratch(QSize()).Image : nullptr);
      p.setPen(pen);
      return;
    }
    if (!text) return;
    const QPen pen = p.pen();
    const QFont font = p.font();
    p.setPen(penColor);
    p.setFont(opt.font);
    p.drawStaticText(QPointF(x, y), *text);
    p.setFont(font);
    p.setPen(pen);
  };
  if (!keep) {
    FillUnder(painter, option);
    PaintRowBackground(painter, option);
    paintCell(*painter);
    return true;
  }
  // DrawKept has just not found the key's piece.
  TVelPaintCache::DrawNew(painter, key, opt.rect, under, [&](QPainter& p) {
    // What the view paints under the cell, or (its style leaving that to
    // the delegate) what the delegate would.
    style->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &p, option.widget);
    PaintRowBackground(&p, option);
    paintCell(p);
  });
  return true;
}
