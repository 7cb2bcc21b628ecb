#pragma once
// The analysis answers of the query object: the period-on-period and
// year-on-year series of one value over a function's data object
// (HBAnalyse, TBAnalyse) and the key figures of a function (DataMining).
#include "dorvane/VelDorvaneCall.h"

namespace VelAnalysisQueries {
void HBAnalyse(TVelCallContext& c);
void TBAnalyse(TVelCallContext& c);
void DataMining(TVelCallContext& c);
// A designer's formula is one SELECT (WITH ... SELECT) that never names the
// log-on tables; otherwise raises "<what>只能是一条查询语句。" or
// "<what>含有不允许访问的名称 …。". Whatever passes still runs unable to write.
void CheckFormula(const QString& what, const QString& formula, bool access);
}  // namespace VelAnalysisQueries
