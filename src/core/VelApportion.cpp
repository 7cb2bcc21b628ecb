/*
 * Works out weights and amounts in one pass, keeping a running sum of the rounded amounts for the
 * last row to close.
 */
#include "core/VelApportion.h"

TVelApportionment VelApportion(const QString& Method, TVelDecimal Total, const QVector<TVelDecimal>& Bases) {
  const int n = int(Bases.size());
  TVelApportionment a;
  a.Weights.fill(TVelDecimal(), n);
  a.Amounts.fill(TVelDecimal(), n);
  if (n == 0) return a;
  // Each row's base and their sum: one each by count.
  QVector<TVelDecimal> bases = Bases;
  if (Method == QStringLiteral("次数"))
    bases.fill(TVelDecimal::FromInt(1), n);
  else if (Method != QStringLiteral("数量") && Method != QStringLiteral("金额"))
    return a;
  TVelDecimal sum;
  for (const TVelDecimal& b : bases) sum += b;
  if (sum <= TVelDecimal()) return a;
  TVelDecimal spread;
  for (int i = 0; i < n; ++i) {
    a.Weights[i] = (bases[i] / sum).Rounded(4);
    if (i + 1 < n) {
      a.Amounts[i] = (Total * bases[i] / sum).Rounded(2);
      spread += a.Amounts[i];
    } else {
      // 10.00 over three equal bases gives 3.33 and 3.33, then 10.00 - 6.66 = 3.34 here, while
      // each weight stays 0.3333.
      a.Amounts[i] = Total.Rounded(2) - spread;
    }
  }
  return a;
}
