#pragma once
// Spreads a total over rows: by count ("次数", equal shares), by quantity
// ("数量") or by amount ("金额") of each row's base. Each row's weight is
// its share to 4 places and its amount the total times its share to the
// cent, both halves to even; the last row takes what the others leave, so
// the amounts always add up to the total. With no share to give (no rows,
// bases summing to 0 or less, another method) every weight and amount is
// 0 and the total stays unspread.
#include "core/VelDecimal.h"

#include <QString>
#include <QVector>

struct TVelApportionment {
  QVector<TVelDecimal> Weights;  // 4 places
  QVector<TVelDecimal> Amounts;  // 2 places
};

TVelApportionment VelApportion(const QString& Method, TVelDecimal Total, const QVector<TVelDecimal>& Bases);
