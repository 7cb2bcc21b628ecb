#pragma once
// The account suite's location text of a global set, for the proxies.
#include "core/VelParameters.h"

inline QString VelSuiteLocation(const TVelParameters& Global) {
  return Global.GetValue(QStringLiteral("帐套信息.帐套位置")).toString();
}
