#include "editors/widgets/VelGridDelegate.h"

#include "editors/widgets/VelDBGrids.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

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
}  // namespace

TVelGridDelegate::TVelGridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void TVelGridDelegate::SetFastPaint(bool value) { FastPaintOn = value; }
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
  FFonts.push_back(FontTexts{font, {}, {}});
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
      QStyleOptionViewItem opt = option;
      opt.index = index;
      opt.features |= QStyleOptionViewItem::HasDisplay;
      opt.text = look.Text;
      opt.displayAlignment = look.Alignment;
      if (look.HasFont) opt.font = look.Font.resolve(option.font);
      if (look.Style.Background.isValid()) opt.backgroundBrush = QBrush(look.Style.Background);
      opt.styleObject = nullptr;
      if (PaintPlain(painter, opt, look.Style.Foreground)) return;
    }
  }
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  constexpr auto special = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                           QStyleOptionViewItem::WrapText;
  // Lines through or under the text are placed by the style's text layout.
  const bool plain = !(opt.features & special) && !(opt.state & busy) && !opt.font.underline() && !opt.font.strikeOut() &&
                     !opt.font.overline() && SingleLine(opt.text);
  if (plain && PaintPlain(painter, opt, QColor())) return;
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

bool TVelGridDelegate::PaintPlain(QPainter* painter, const QStyleOptionViewItem& opt, const QColor& foreground) const {
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  QRect textRect;
  const QStaticText* text = nullptr;
  qreal width = 0;
  if (!opt.text.isEmpty()) {
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    text = &Layout(opt.text, opt.font);
    width = text->size().width();
    if (width > textRect.width()) {
      // Too wide: the one line elided as the style elides it (the font's
      // elided text in the text's room), when the view elides at all.
      if (opt.textElideMode == Qt::ElideNone) return false;
      text = &Layout(Elided(opt.text, opt.font, opt.textElideMode, textRect.width()), opt.font);
      width = text->size().width();
    }
    // Text that does not fit the row's height (or its elided form the
    // width): the style's way.
    if (width > textRect.width() || text->size().height() > textRect.height()) return false;
  }
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
  if (!text) return true;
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
  const bool selected = opt.state & QStyle::State_Selected;
  // A cell's own colour stands for the palette's text colour, as the
  // foreground role sets it.
  painter->setPen(!selected && foreground.isValid() ? foreground
                                                    : opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  painter->setFont(opt.font);
  painter->drawStaticText(QPointF(x, y), *text);
  painter->setFont(font);
  painter->setPen(pen);
  return true;
}
