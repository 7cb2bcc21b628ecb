#pragma once
// TVelColorLegend: a strip of coloured squares with their captions on a
// host panel, left to right after an indent. The entries belong to the
// panel; the legend only lays them out.
#include <QColor>
#include <QString>

class QLabel;
class QWidget;

class TVelColorLegend {
public:
  // Adds the indent label (15 wide) at the left of the panel.
  explicit TVelColorLegend(QWidget* APanel);

  // One entry: a borderless panel at the next left edge holding a square of
  // the colour (left 5, top 8, as high as the panel less 16) and the
  // caption 5 after it, vertically centred; the entry ends 20 after the
  // caption, where the next one begins.
  QWidget* Add(const QString& Caption, const QColor& Color);

  int Ident() const;
  void SetIdent(int Value);
  int LegendLeft() const { return FLegendLeft; }

private:
  QWidget* FPanel;
  QLabel* FIdentLabel;
  int FLegendLeft = 0;
};
