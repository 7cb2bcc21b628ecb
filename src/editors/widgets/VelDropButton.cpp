/*
 * Joins two tool buttons and one menu into a single control that reports the chosen item through a
 * callback. _AddNvItem fills the menu and FNvValue together, and a tag stored in the menu action
 * links the two. A choice made in the menu, or the default item run by the main part, ends in
 * ItemClick, which finds the entry by that tag. FSepWidth decides whether the main part opens the
 * menu or runs the default item.
 */
#include "editors/widgets/VelDropButton.h"

#include "base/VelError.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

TVelDropButton::TVelDropButton(QWidget* parent) : QWidget(parent) {
  resize(75, 25);
  FDropdownMenu = new QMenu(this);
  FBitBtn = new QToolButton(this);
  FBitBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FBitBtn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  FSpeedButton = new QToolButton(this);
  FSpeedButton->setArrowType(Qt::DownArrow);
  // Member initialisers run before this body, so the default width of 11 is already set.
  FSpeedButton->setFixedWidth(FSepWidth);
  FSpeedButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FBitBtn, 1);
  layout->addWidget(FSpeedButton);
  connect(FBitBtn, &QToolButton::clicked, this, [this] { MainClick(); });
  connect(FSpeedButton, &QToolButton::clicked, this, [this] { DropClick(); });
  connect(FDropdownMenu, &QMenu::triggered, this, [this](QAction* a) { ItemClick(a); });
}

QAction* TVelDropButton::_AddNvItem(const QString& caption, int navValue, bool defaultItem) {
  const QString key = caption.toUpper();
  // After "Open", adding "OPEN" changes nothing: the first item keeps its value and default mark.
  if (FNvValue.contains(key)) return nullptr;
  QAction* item = FDropdownMenu->addAction(caption);
  item->setObjectName(QStringLiteral("mnuAddFields"));
  // The tag is the count before this item, and refused duplicates use up no number, so tags run 0,
  // 1, 2 without gaps.
  item->setData(int(FItemCount));
  item->setEnabled(true);
  item->setCheckable(false);
  // Earlier default items keep their mark, so several can be bold at once.
  const bool isDefault = FItemCount == 0 || defaultItem;
  item->setProperty("defaultItem", isDefault);
  if (isDefault) {
    QFont f = item->font();
    f.setBold(true);
    item->setFont(f);
  }
  FNvValue.insert(key, TValueItem{navValue, int(FItemCount), caption});
  ++FItemCount;
  return item;
}

bool TVelDropButton::IsDefaultItem(const QAction* item) const { return item && item->property("defaultItem").toBool(); }

void TVelDropButton::Set_SepWidth(int width) {
  // Raised before anything is stored, so the old width stays in force.
  if (width < 0) throw EVelError(QStringLiteral("SepWidth Value than 0!"));
  FSepWidth = width;
  FSpeedButton->setFixedWidth(width);
  FSpeedButton->setVisible(width > 0);
}

void TVelDropButton::Set_SepGlyph(const QIcon& glyph) {
  // A tool button draws its arrow in place of an icon, so the arrow must be off for the glyph to
  // show; a null glyph brings it back.
  FSpeedButton->setArrowType(glyph.isNull() ? Qt::DownArrow : Qt::NoArrow);
  FSpeedButton->setIcon(glyph);
}

void TVelDropButton::Set_Enabled(bool enabled) {
  if (enabled == isEnabled()) return;
  setEnabled(enabled);
  FBitBtn->setEnabled(enabled);
  FSpeedButton->setEnabled(enabled);
}

QString TVelDropButton::Title() const { return FBitBtn->text(); }

void TVelDropButton::SetTitle(const QString& title) { FBitBtn->setText(title); }

void TVelDropButton::SetGlyph(const QIcon& glyph) { FBitBtn->setIcon(glyph); }

void TVelDropButton::MainClick() {
  if (FSepWidth != 0) {
    DropClick();
    return;
  }
  for (QAction* a : FDropdownMenu->actions())
    if (IsDefaultItem(a)) {
      ItemClick(a);
      return;
    }
}

void TVelDropButton::DropClick() {
  if (!FDropdownMenu || !isEnabled()) return;
  // popup returns at once; the choice arrives later through the menu's triggered signal.
  FDropdownMenu->popup(mapToGlobal(QPoint(0, height())));
}

void TVelDropButton::ItemClick(QAction* item) {
  if (!item || !FDropDown) return;
  const int tag = item->data().toInt();
  // The map is ordered by caption, not by tag, hence the search through its values.
  for (const TValueItem& v : std::as_const(FNvValue))
    if (v.Tag == tag) {
      FDropDown(this, v.Caption, v.NavValue);
      return;
    }
}
