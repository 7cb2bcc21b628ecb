#pragma once
// The analysis answers of the query object: the period-on-period and
// year-on-year series of one value over a function's data object
// (HBAnalyse, TBAnalyse) and the key figures of a function (DataMining).
#include "dorvane/VelDorvaneCall.h"

namespace VelAnalysisQueries {
void HBAnalyse(TVelCallContext& c);
void TBAnalyse(TVelCallContext& c);
void DataMining(TVelCallContext& c);
}  // namespace VelAnalysisQueries
