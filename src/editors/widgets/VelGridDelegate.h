#pragma once
// The item delegate of the record grid's views. A plain text cell (no check
// box, no icon, no focus frame, one line that fits) is painted directly:
// the style's cell background, then the text laid out once and kept in a
// small cache, so a page painted again (a repaint after scrolling, a
// selection change, a render into an image) shapes none of its texts again.
// Every other cell is painted by QStyledItemDelegate, as before.
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <vector>

class TVelGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

public:
  explicit TVelGridDelegate(QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Off: every cell painted by QStyledItemDelegate (for comparisons).
  static void SetFastPaint(bool value);
  static bool FastPaint();

private:
  // Paints a plain text cell (background, then its text laid out once);
  // false (nothing painted) when the text does not fit. foreground: the
  // cell's own text colour (invalid: the palette's).
  bool PaintPlain(QPainter* painter, const QStyleOptionViewItem& opt, const QColor& foreground) const;
  // The laid-out text, from the cache (laid out and kept when new).
  const QStaticText& Layout(const QString& text, const QFont& font) const;

  // One cache per font (a grid paints a few: its own, bold cells).
  struct FontTexts {
    QFont Font;
    QHash<QString, QStaticText> Texts;
    QHash<QString, QString> Elided;  // by room, mode and text
  };
  FontTexts& Texts(const QFont& font) const;
  // The text elided to width pixels, as the font elides it.
  QString Elided(const QString& text, const QFont& font, Qt::TextElideMode mode, int width) const;
  mutable std::vector<FontTexts> FFonts;
};
