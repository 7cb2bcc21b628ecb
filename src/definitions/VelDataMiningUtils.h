#pragma once
// One data-mining item (a key figure) of a function, read by the key-figure
// dashboard and the trend analysis forms.
#include "core/VelCollections.h"
#include "core/VelProperty.h"

#include <QString>

class TVelDataMiningInfo {
  VEL_TEXT_PROPERTY(Formula)
  VEL_TEXT_PROPERTY(DataName)  // data object whose records the detail viewer shows
  VEL_TEXT_PROPERTY(Caption)   // the dashboard keys its gauges by it
  VEL_TEXT_PROPERTY(KpiName)
  VEL_TEXT_PROPERTY(Uom)  // unit of measure shown after the value

public:
  // Named values passed (after placeholder substitution) as session
  // parameters when the figure's detail is opened.
  TVelKeyValues& Parameters() { return FParameters; }
  const TVelKeyValues& Parameters() const { return FParameters; }

private:
  TVelKeyValues FParameters;
};
