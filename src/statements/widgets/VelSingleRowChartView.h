#pragma once
// TVelSingleRowChartView: the toolbar action "图表" that draws the current
// row of a function's grid in the chart window: each field whose name
// holds one of the name parts of "Y" (";" between them) becomes a point
// labelled by the rest of its name; "Title" is the chart title with every
// "$name" taken from the row; "BaseLine" names the field whose value is
// drawn as the base line.
#include "runtime/widgets/VelActionButton.h"
#include "statements/VelAnalysis.h"

class Tfrm_sys_chart;

class TVelSingleRowChartView : public TVelActionButton {
  VEL_CLASS(TVelSingleRowChartView, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The chart window filled from the current row (for Execute and tests).
  void FillChart(Tfrm_sys_chart& Chart) const;
};
