#include "base/VelError.h"
#include "base/VelRound.h"

#include <gtest/gtest.h>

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

}  // namespace RoundTest
