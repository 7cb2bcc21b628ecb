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

class TVelGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

public:
  explicit TVelGridDelegate(QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  // The laid-out text, from the cache (laid out and kept when new).
  const QStaticText& Layout(const QString& text, const QFont& font) const;

  mutable QHash<QString, QStaticText> FTexts;
  mutable QFont FFont;
};
