/*
 * Styles a toolbar in one pass: Config looks up an icon by each button's caption and fixes the
 * button's size. It touches just the actions present at the call, so the toolbar must be filled
 * first.
 */
#include "runtime/widgets/VelToolBarConfig.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

TVelToolBarConfig::TVelToolBarConfig(QToolBar* AToolBar, const QString& IconFolder)
    : FToolBar(AToolBar), FImageList(IconFolder) {}

void TVelToolBarConfig::Config() {
  if (!FToolBar) return;
  FToolBar->setStyleSheet(QStringLiteral("QToolBar { border: none; }"));
  FToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (QAction* action : FToolBar->actions()) {
    auto* button = qobject_cast<QToolButton*>(FToolBar->widgetForAction(action));
    if (!button) continue;  // separators and spacers
    const int index = FImageList.GetImageIndex(action->text());
    action->setIcon(FImageList.Icon(index));
    button->setFixedSize(60, 25);
  }
}
