#include "editors/widgets/VelGridDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {

// Texts kept laid out; the cache starts over beyond this many (a page shows
// a few hundred cells).
constexpr qsizetype kMaxTexts = 4096;

// Whether the text lays out as one line (no breaks of any kind).
bool SingleLine(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x2028 || u == 0x2029) return false;
  }
  return true;
}

}  // namespace

TVelGridDelegate::TVelGridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

const QStaticText& TVelGridDelegate::Layout(const QString& text, const QFont& font) const {
  if (!(font == FFont) || font.resolveMask() != FFont.resolveMask()) {
    FTexts.clear();
    FFont = font;
  }
  auto it = FTexts.find(text);
  if (it != FTexts.end()) return *it;
  if (FTexts.size() >= kMaxTexts) FTexts.clear();
  QStaticText laid(text);
  laid.setTextFormat(Qt::PlainText);
  laid.prepare(QTransform(), font);
  return *FTexts.insert(text, laid);
}

void TVelGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  constexpr auto special = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                           QStyleOptionViewItem::WrapText;
  bool plain = !(opt.features & special) && !(opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)) &&
               SingleLine(opt.text);
  QRect textRect;
  const QStaticText* text = nullptr;
  qreal width = 0;
  if (plain && !opt.text.isEmpty()) {
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    text = &Layout(opt.text, opt.font);
    const QSizeF size = text->size();
    width = size.width();
    // Text that needs eliding or does not fit the row's height: the style's way.
    plain = width <= textRect.width() && size.height() <= textRect.height();
  }
  if (!plain) {
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    return;
  }
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
  if (!text) return;
  QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
  const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
  qreal x = textRect.left();
  if (align & Qt::AlignRight)
    x = textRect.left() + textRect.width() - width;
  else if (align & Qt::AlignHCenter)
    x = textRect.left() + (textRect.width() - width) / 2;
  const int height = qRound(text->size().height());
  int y = textRect.top();
  if (align & Qt::AlignBottom)
    y = textRect.top() + textRect.height() - height;
  else if (align & Qt::AlignVCenter)
    y = textRect.top() + (textRect.height() - height) / 2;
  const QPen pen = painter->pen();
  const QFont font = painter->font();
  painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
  painter->setFont(opt.font);
  painter->drawStaticText(QPointF(x, y), *text);
  painter->setFont(font);
  painter->setPen(pen);
}
