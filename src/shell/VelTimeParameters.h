#pragma once
// The date parameters of the session ("时间信息."): today, the days around
// it, and the first and last days of its week (Sunday to Saturday), month,
// quarter and year and of their neighbours, all as "yyyy-MM-dd" except the
// year, month and day parts.
#include "core/VelParameters.h"

#include <QDate>

void VelFillTimeParameters(TVelParameters& Params, const QDate& Today);
