#pragma once
// The colours of the grids, group bars, page controls and hint panels, the
// same in every window. Colours are given as $00BBGGRR values and turned
// into QColor once.
#include <QColor>

class QTabWidget;
class QToolBox;
class QWidget;
class TVelDBGridEh;

// A $00BBGGRR colour value.
QColor VelColorFromBGR(quint32 bgr);

struct TVelGroupBarThemeInfo {
  QColor CaptionFontColor;
  QColor CaptionStartColor;
  QColor CaptionStopColor;
  QColor GradientStartColor;
  QColor GradientStopColor;
  QColor GroupBackgroundColor;
  QColor ItemHoverColor;
  QColor ItemNormalColor;
  QColor ItemSelectedColor;
};

class TVelThemeManager {
public:
  TVelThemeManager();
  // The one instance of the process.
  static TVelThemeManager& Instance();

  const TVelGroupBarThemeInfo& GroupBarThemeInfo() const { return FGroupBarThemeInfo; }

  // Odd rows $EBF2EB, even rows the window colour, footer money green.
  void SetGridTheme(TVelDBGridEh* grid) const;
  // A group bar is a tool box: its page captions, background and items
  // (the buttons or list entries on each page) get the theme's colours.
  void SetGroupBarTheme(QToolBox* groupBar) const;
  // Every item back to its normal colour, the selected one in its own.
  void SetSelectedGroupItemTheme(QToolBox* groupBar, QWidget* selectedItem) const;
  void SetPageControlTheme(QTabWidget* pageControl) const;
  void SetHintPanelTheme(QWidget* panel) const;

private:
  TVelGroupBarThemeInfo FGroupBarThemeInfo;
};
