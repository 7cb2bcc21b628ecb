/*
 * Works out, from widget geometry and a grabbed picture, whether the texts of a window can be
 * read. VelShownTexts recomputes where labels, buttons and view cells place their text, using font
 * metrics and style alignment, and gives the rectangles in window coordinates.
 * VelReadabilityFaults tests those rectangles against their owners, each other and the dials, then
 * looks at the pixels under the texts of enabled widgets. The window must be on screen and laid
 * out before either call, because hidden widgets are passed over without a fault.
 */
#include "ScreenReadability.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// An empty visible region also drops a widget that counts as visible but is scrolled or clipped
// out of sight.
bool Shown(const QWidget* w, const QWidget* window) {
  return w->isVisibleTo(window) && w->isVisible() && !w->visibleRegion().isEmpty();
}

// r is in w's own coordinates; mapTo needs window to be a parent of w, however distant.
QRect InWindow(const QWidget* w, const QWidget* window, const QRect& r) { return r.translated(w->mapTo(window, QPoint(0, 0))); }

// How far apart two colours are (0 to 765).
int Distance(QRgb a, QRgb b) { return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)); }

}  // namespace

QList<TVelShownText> VelShownTexts(QWidget* Window) {
  QList<TVelShownText> out;
  for (QWidget* w : Window->findChildren<QWidget*>()) {
    if (!Shown(w, Window)) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      const QString text = label->text().trimmed();
      // The placement below measures a single plain line, which would be wrong for rich or wrapped
      // text.
      if (text.isEmpty() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(text) || label->wordWrap()) continue;
      const QFontMetrics fm(label->font());
      const QRect box = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
      // alignedRect does not clip: a text 120 wide centred in a box 100 wide starts 10 to the left
      // of it. The cut test relies on this overhang.
      const QRect drawn = QStyle::alignedRect(label->layoutDirection(), QStyle::visualAlignment(label->layoutDirection(), label->alignment()),
                                              fm.size(Qt::TextSingleLine, label->text()), box);
      out << TVelShownText{text, InWindow(label, Window, drawn), label};
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model() && !qobject_cast<QHeaderView*>(w)) {
      // The cells in sight: their texts, each within its cell.
      const QAbstractItemModel* model = view->model();
      const QRect sight = view->viewport()->rect();
      // Stops after 200 rows to bound the work on long lists; without a parent index only
      // top-level rows are visited.
      for (int row = 0; row < model->rowCount() && row < 200; ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
          const QModelIndex index = model->index(row, column);
          const QString text = index.data(Qt::DisplayRole).toString().trimmed();
          // A cell scrolled out of the viewport becomes empty here and is skipped below.
          const QRect cell = view->visualRect(index).intersected(sight);
          if (text.isEmpty() || cell.isEmpty()) continue;
          const QFontMetrics fm(view->font());
          const QVariant align = index.data(Qt::TextAlignmentRole);
          const Qt::Alignment a = align.isValid() ? Qt::Alignment(align.toInt()) : (Qt::AlignLeft | Qt::AlignVCenter);
          // Trimming to the cell keeps a long text off its neighbours: in a cell spanning 0 to 99,
          // a left-aligned text 150 wide would span 3 to 152 and is kept as 3 to 99.
          const QRect drawn = QStyle::alignedRect(view->layoutDirection(), a, fm.size(Qt::TextSingleLine, text), cell.adjusted(3, 0, -3, 0))
                                  .intersected(cell);
          // The viewport is the owner because visualRect answers in its coordinates.
          out << TVelShownText{text, InWindow(view->viewport(), Window, drawn), view->viewport(), true};
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      const QString text = button->text().trimmed();
      if (text.isEmpty()) continue;
      const QFontMetrics fm(button->font());
      QRect box = button->rect();
      Qt::Alignment align = Qt::AlignCenter;
      if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(button);
        // The style knows where the text starts beside the indicator; initFrom has given it the
        // button's rectangle, state and direction.
        box = button->style()->subElementRect(qobject_cast<QCheckBox*>(button) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                              &option, button);
        align = Qt::AlignLeft | Qt::AlignVCenter;
      } else if (!qobject_cast<QPushButton*>(button)) {
        continue;  // tool buttons draw icons and menus of their own
      }
      // With TextShowMnemonic the ampersand of a shortcut takes no width, so "&Save" is measured
      // as "Save".
      const QRect drawn = QStyle::alignedRect(button->layoutDirection(), align, fm.size(Qt::TextShowMnemonic, button->text()), box);
      out << TVelShownText{text, InWindow(button, Window, drawn), button};
    }
  }
  return out;
}

// An empty list means no fault was found, which is also the answer for a window without shown
// texts. Each pair of texts or dials is compared once.
QStringList VelReadabilityFaults(QWidget* Window, const QList<QWidget*>& Dials) {
  QStringList faults;
  const QList<TVelShownText> texts = VelShownTexts(Window);
  const QImage shot = Window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The picture is in device pixels: 1600 of them for a window 800 wide give a scale of 2. The max
  // avoids dividing by zero.
  const double scale = shot.width() / double(std::max(1, Window->width()));
  for (int i = 0; i < texts.size(); ++i) {
    const TVelShownText& t = texts[i];
    // Cut: the box the text is given is narrower than the text.
    const QRect box = InWindow(t.Owner, Window, t.Owner->rect());
    // One pixel of overhang is tolerated: for an owner spanning 0 to 99, a left edge of -1 passes
    // and -2 is a cut. Height is not tested.
    if (!t.Cell && (t.Rect.left() < box.left() - 1 || t.Rect.right() > box.right() + 1)) faults << QStringLiteral("“%1” is cut").arg(t.Text);
    for (int j = i + 1; j < texts.size(); ++j) {
      const TVelShownText& o = texts[j];
      // Cell texts were already trimmed to their own cells.
      if (t.Cell && o.Cell) continue;
      if (t.Owner->isAncestorOf(o.Owner) || o.Owner->isAncestorOf(t.Owner)) continue;
      if (t.Rect.intersects(o.Rect)) faults << QStringLiteral("“%1” overlaps “%2”").arg(t.Text, o.Text);
    }
    for (const QWidget* dial : Dials) {
      if (!Shown(dial, Window) || dial == t.Owner || dial->isAncestorOf(t.Owner)) continue;
      if (t.Rect.intersects(InWindow(dial, Window, dial->rect())))
        faults << QStringLiteral("“%1” overlaps the dial %2").arg(t.Text, dial->objectName());
    }
    // Readable: some pixel of the text stands out from the most common one.
    // Disabled widgets are drawn faint on purpose (a greyed 停止 while
    // nothing runs), so only enabled ones are held to it.
    if (!t.Owner->isEnabled()) continue;
    // Converts to picture pixels, so a left edge of 10 becomes 15 at scale 1.5, and trims to the
    // picture so that pixel() stays in range.
    const QRect r = QRect(std::lround(t.Rect.left() * scale), std::lround(t.Rect.top() * scale), std::lround(t.Rect.width() * scale),
                          std::lround(t.Rect.height() * scale))
                        .intersected(shot.rect());
    if (r.isEmpty()) continue;
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) ++counts[shot.pixel(x, y)];
    QRgb background = 0;
    // Starting below zero lets the first colour win; on a tie the colour met first in the hash
    // stays.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
      if (it.value() > most) {
        most = it.value();
        background = it.key();
      }
    int contrast = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) contrast = std::max(contrast, Distance(it.key(), background));
    // Black on white gives 765. A grey of 200 on white gives 3 * 55 = 165 and is a fault, while a
    // grey of 180 gives 225 and passes.
    if (contrast < 200) faults << QStringLiteral("“%1” is hardly visible (contrast %2)").arg(t.Text).arg(contrast);
  }
  for (int i = 0; i < Dials.size(); ++i)
    for (int j = i + 1; j < Dials.size(); ++j)
      if (Shown(Dials[i], Window) && Shown(Dials[j], Window) &&
          InWindow(Dials[i], Window, Dials[i]->rect()).intersects(InWindow(Dials[j], Window, Dials[j]->rect())))
        faults << QStringLiteral("the dials %1 and %2 overlap").arg(Dials[i]->objectName(), Dials[j]->objectName());
  return faults;
}
