#pragma once
// Gives a toolbar the common look: buttons 60 wide and 25 high, no border,
// and on every button the icon named by its caption from the icon folder.
#include "editors/widgets/VelImageList.h"

class QToolBar;

class TVelToolBarConfig {
public:
  // IconFolder empty = "Icon/" beside the program.
  explicit TVelToolBarConfig(QToolBar* AToolBar, const QString& IconFolder = QString());
  void Config();
  TVelImageList& ImageList() { return FImageList; }

private:
  QToolBar* FToolBar;
  TVelImageList FImageList;
};
