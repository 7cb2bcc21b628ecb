#include "base/VelError.h"
#include "base/VelRound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <random>

namespace RoundTest {

TEST(Round, RoundsHalvesToEvenOnTheShortestText) {
  struct Case {
    double Value;
    int Digits;
    double Expected;
  };
  const Case cases[] = {
      {2.5, 0, 2},       {3.5, 0, 4},     {-2.5, 0, -2},    {2.125, 2, 2.12},  {2.675, 2, 2.68},
      {2.665, 2, 2.66},  {1.005, 2, 1.0}, {9.995, 2, 10.0}, {0.5, 0, 0},       {1.25001, 1, 1.3},
      {123.0, 2, 123.0}, {-0.05, 1, -0.0}, {99.5, 0, 100},  {1e-7, 2, 0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(VelRoundHalfEven(c.Value, c.Digits), c.Expected) << c.Value << " at " << c.Digits;
  EXPECT_THROW(VelRoundHalfEven(1.0, 21), EVelConvertError);
  EXPECT_DOUBLE_EQ(VelRoundHalfEven(1.5, 20), 1.5);
}

// The quick path away from halves answers what the decimal text does, for
// money and other precisions, small and large values, on and near halves.
TEST(Round, TheQuickPathAgreesWithTheDecimalText) {
  std::mt19937_64 random(20261215);
  std::uniform_int_distribution<int> digits(0, 6);
  std::uniform_real_distribution<double> wide(-1e9, 1e9), narrow(-100, 100);
  std::uniform_int_distribution<long long> cents(-100000000LL, 100000000LL);
  for (int i = 0; i < 200000; ++i) {
    const int d = digits(random);
    double v = 0;
    switch (i % 4) {
      case 0: v = wide(random); break;
      case 1: v = narrow(random); break;
      case 2: v = double(cents(random)) / 1000.0; break;          // often a half at 2 decimals
      default: v = (double(cents(random)) + 0.5) / std::pow(10.0, d); break;  // a half at d decimals
    }
    const double quick = VelRoundHalfEven(v, d), text = VelRoundHalfEvenText(v, d);
    ASSERT_EQ(quick, text) << std::setprecision(17) << v << " at " << d;
  }
}

}  // namespace RoundTest
