/*
 * Holds one colour scheme and puts it on widgets handed in by the caller, through setters, style
 * sheets or palettes. The constructor fills FGroupBarThemeInfo once and both group bar methods
 * read from it, while the other methods work out their colours at each call. No widget is
 * remembered, so one created later has to be passed in itself. A null widget is ignored.
 */
#include "editors/widgets/VelThemeManager.h"

#include "editors/widgets/VelDBGrids.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPalette>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBox>

// Red sits in the lowest byte: 0xC65D21 gives red 0x21, green 0x5D and blue 0xC6, which is #215dc6
// in a style sheet. Bits above the lower 24 are dropped.
QColor VelColorFromBGR(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

namespace {

QString Css(const QColor& c) { return c.name(QColor::HexRgb); }

// Base is the background of entry fields and lists, which can differ from QPalette::Window.
QColor WindowColor() { return QApplication::palette().color(QPalette::Base); }

}  // namespace

TVelThemeManager::TVelThemeManager() {
  FGroupBarThemeInfo.CaptionFontColor = VelColorFromBGR(0xC65D21);
  // Read once here, so a later palette change does not reach the group bar captions.
  FGroupBarThemeInfo.CaptionStartColor = WindowColor();
  FGroupBarThemeInfo.CaptionStopColor = VelColorFromBGR(0xF4D0C3);
  FGroupBarThemeInfo.GradientStartColor = VelColorFromBGR(0xE7A27B);
  FGroupBarThemeInfo.GradientStopColor = VelColorFromBGR(0xD67563);
  FGroupBarThemeInfo.GroupBackgroundColor = VelColorFromBGR(0xF7DFD6);
  FGroupBarThemeInfo.ItemHoverColor = VelColorFromBGR(0xFF0000);
  FGroupBarThemeInfo.ItemNormalColor = VelColorFromBGR(0xC65D21);
  FGroupBarThemeInfo.ItemSelectedColor = VelColorFromBGR(0x0000FF);
}

TVelThemeManager& TVelThemeManager::Instance() {
  static TVelThemeManager instance;
  return instance;
}

void TVelThemeManager::SetGridTheme(TVelDBGridEh* grid) const {
  if (!grid) return;
  grid->SetRowColors(VelColorFromBGR(0xEBF2EB), WindowColor());
  grid->SetFooterColor(VelColorFromBGR(0xC0DCC0));
}

void TVelThemeManager::SetGroupBarTheme(QToolBox* groupBar) const {
  if (!groupBar) return;
  const TVelGroupBarThemeInfo& t = FGroupBarThemeInfo;
  groupBar->setStyleSheet(
      QStringLiteral("QToolBox { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); }"
                     "QToolBox::tab { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %3, stop:1 %4); color: %5; }"
                     "QToolBox > QScrollArea > QWidget > QWidget { background: %6; }"
                     "QAbstractButton:hover { color: %7; }")
          .arg(Css(t.GradientStartColor), Css(t.GradientStopColor), Css(t.CaptionStartColor), Css(t.CaptionStopColor),
               Css(t.CaptionFontColor), Css(t.GroupBackgroundColor), Css(t.ItemHoverColor)));
  // Puts the buttons in the normal colour and unchecks the checkable ones, so theming a bar again
  // also drops its selection.
  SetSelectedGroupItemTheme(groupBar, nullptr);
}

void TVelThemeManager::SetSelectedGroupItemTheme(QToolBox* groupBar, QWidget* selectedItem) const {
  if (!groupBar) return;
  // The reset has to come first: the selected button may be among those found here and would lose
  // its colour again. Page entries that are not buttons are passed over.
  for (int i = 0; i < groupBar->count(); ++i)
    for (QAbstractButton* item : groupBar->widget(i)->findChildren<QAbstractButton*>()) {
      QPalette pal = item->palette();
      pal.setColor(QPalette::ButtonText, FGroupBarThemeInfo.ItemNormalColor);
      item->setPalette(pal);
      if (item->isCheckable()) item->setChecked(false);
    }
  // Null, or a widget that is not a button, leaves the bar with nothing selected.
  if (auto* selected = qobject_cast<QAbstractButton*>(selectedItem)) {
    QPalette pal = selected->palette();
    pal.setColor(QPalette::ButtonText, FGroupBarThemeInfo.ItemSelectedColor);
    selected->setPalette(pal);
    if (selected->isCheckable()) selected->setChecked(true);
  }
}

void TVelThemeManager::SetPageControlTheme(QTabWidget* pageControl) const {
  if (!pageControl) return;
  // For a hovered selected tab the last rule decides the text colour, because it follows the hover
  // rule.
  pageControl->setStyleSheet(
      QStringLiteral("QTabWidget::pane { background: %1; border: 1px solid %2; }"
                     "QTabBar::tab { background: %3; color: %5; border: 1px solid %2; padding: 3px 8px; }"
                     "QTabBar::tab:hover { color: %4; }"
                     "QTabBar::tab:selected { background: %1; color: %5; font-weight: bold; border-top: 2px solid %4; }")
          .arg(Css(VelColorFromBGR(0xF5F6F7)), Css(VelColorFromBGR(0x9C9B91)), Css(WindowColor()), Css(VelColorFromBGR(0x149BF0)),
               // The captions in the application's text colour: a panel behind
               // them may set a light one for its own dark background.
               Css(QApplication::palette().color(QPalette::WindowText))));
}

void TVelThemeManager::SetHintPanelTheme(QWidget* panel) const {
  if (!panel) return;
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
  pal.setColor(QPalette::WindowText, Qt::blue);
  // Without this a child widget does not paint its own Window colour.
  panel->setAutoFillBackground(true);
  panel->setPalette(pal);
}
