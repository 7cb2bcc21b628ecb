// Spreading a total over rows: equal shares, by quantity, by amount, the
// rounding difference on the last row, nothing spread without a share.
#include "core/VelApportion.h"

#include <gtest/gtest.h>

namespace {

// Fixed places keep trailing zeros, so 100 compares as "100.00" and the expected texts also pin
// the number of decimals.
QStringList Texts(const QVector<TVelDecimal>& values, int places) {
  QStringList out;
  for (const TVelDecimal& v : values) out << v.ToString(places);
  return out;
}

QVector<TVelDecimal> Decimals(const QStringList& texts) {
  QVector<TVelDecimal> out;
  for (const QString& t : texts) out << TVelDecimal::FromText(t);
  return out;
}

TEST(Apportion, SpreadsToTheCentWithTheRestOnTheLastRow) {
  const struct {
    const char* name;
    const char* method;
    const char* total;
    // One base per row, so this list also sets how many rows come back. The count method ignores
    // the values: 5, 1 and 9 still give equal shares.
    QStringList bases;
    QStringList weights;
    QStringList amounts;
  } cases[] = {
      {"count of 100 over 3", "次数", "100", {"0", "0", "0"}, {"0.3333", "0.3333", "0.3333"}, {"33.33", "33.33", "33.34"}},
      {"count of 300 over 3", "次数", "300", {"5", "1", "9"}, {"0.3333", "0.3333", "0.3333"}, {"100.00", "100.00", "100.00"}},
      {"quantity, all 0", "数量", "100", {"0", "0"}, {"0.0000", "0.0000"}, {"0.00", "0.00"}},
      {"quantity 1 : 3", "数量", "10", {"1", "3"}, {"0.2500", "0.7500"}, {"2.50", "7.50"}},
      // 0.125 and 0.375 of 1: 0.12 (half to even), then the rest 0.88.
      {"amount with halves", "金额", "1", {"1", "3", "4"}, {"0.1250", "0.3750", "0.5000"}, {"0.12", "0.38", "0.50"}},
      {"amount, halves on the last", "金额", "0.1", {"1", "1", "2"}, {"0.2500", "0.2500", "0.5000"}, {"0.02", "0.02", "0.06"}},
      {"one row", "金额", "99.99", {"7"}, {"1.0000"}, {"99.99"}},
      {"a credit fee", "次数", "-100", {"0", "0", "0"}, {"0.3333", "0.3333", "0.3333"}, {"-33.33", "-33.33", "-33.34"}},
      {"an unknown method", "重量", "100", {"1", "2"}, {"0.0000", "0.0000"}, {"0.00", "0.00"}},
      {"no rows", "次数", "100", {}, {}, {}},
  };
  for (const auto& k : cases) {
    // Each row but the last is rounded by itself and the last takes what is left: 100 over 3 gives
    // 33.33 twice, then 100 - 66.66 = 33.34.
    const TVelApportionment a = VelApportion(QString::fromUtf8(k.method), TVelDecimal::FromText(QString::fromLatin1(k.total)), Decimals(k.bases));
    // The weights are shown to four places, but the amounts cannot come from those shortened
    // values: 300 × 0.3333 would be 99.99, while 100.00 is expected.
    EXPECT_EQ(Texts(a.Weights, 4), k.weights) << k.name;
    EXPECT_EQ(Texts(a.Amounts, 2), k.amounts) << k.name;
  }
}

}  // namespace
