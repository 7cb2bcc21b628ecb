/*
 * Checks a decimal held as a signed 64-bit count of millionths, so six places are kept and the
 * range ends near ±9.2 × 10^12. Most cases are table rows of text that D parses for both the
 * operands and the expected value, and the comparison is then between decimals. The ends of the
 * range are built from raw counts instead. Because so much rests on the parser, TextInAndOut
 * compares plain strings and so checks parsing and formatting apart from the arithmetic. Results
 * that leave the range must raise instead of wrapping.
 */
#include "base/VelError.h"
#include "core/VelDecimal.h"

#include <limits>
#include <ostream>
#include <gtest/gtest.h>

// Values show as their text in a failure.
void PrintTo(const TVelDecimal& d, std::ostream* os) { *os << d.ToString().toStdString(); }

namespace DecimalTest {

// Parses a literal for the tables. A text that is not a plain decimal raises from here, which
// TextInAndOut relies on when it expects D itself to throw.
TVelDecimal D(const char* text) { return TVelDecimal::FromText(QString::fromLatin1(text)); }

// A tie goes to the neighbour whose last digit is even: 0.125 lies between 0.12 and 0.13 and gives
// 0.12, while 0.375 gives 0.38. Anything beyond the tie rounds normally, so 0.125001 gives 0.13.
TEST(Decimal, RoundsHalvesToEven) {
  struct Case {
    const char* Value;
    int Places;
    const char* Expected;
  } cases[] = {
      {"0.125", 2, "0.12"},  {"0.375", 2, "0.38"},    {"-0.125", 2, "-0.12"}, {"-0.375", 2, "-0.38"},
      {"2.5", 0, "2"},       {"3.5", 0, "4"},         {"-2.5", 0, "-2"},      {"0.125001", 2, "0.13"},
      {"1.00005", 4, "1"},   {"1.00015", 4, "1.0002"}, {"9.995", 2, "10"},    {"7.1234565", 6, "7.123456"},
      {"7.1234575", 6, "7.123458"}, {"0.0000005", 6, "0"},
  };
  // The rows with seven decimals are rounded while D parses them, since only six places can be
  // held; Rounded(6) then has nothing left to change. They check that parsing breaks ties the same
  // way: 7.1234565 becomes 7.123456.
  for (const Case& c : cases)
    EXPECT_EQ(D(c.Value).Rounded(c.Places), D(c.Expected)) << c.Value << " at " << c.Places;
  // Places run from 0 to 6, the number of decimals stored; one step outside either end raises.
  EXPECT_THROW(D("1").Rounded(7), EVelConvertError);
  EXPECT_THROW(D("1").Rounded(-1), EVelConvertError);
}

TEST(Decimal, ProductsAndQuotientsKeepSixPlacesUpToTheLimits) {
  // The raw maximum stands for 9223372036854.775807 and the minimum lies one millionth further
  // from zero, so max * -1 fits while -min does not.
  const TVelDecimal max = TVelDecimal::FromRaw(std::numeric_limits<qint64>::max());
  const TVelDecimal min = TVelDecimal::FromRaw(std::numeric_limits<qint64>::min());
  struct Case {
    TVelDecimal Got;
    TVelDecimal Expected;
  } cases[] = {
      {D("1.05") * D("300"), D("315")},
      {D("0.000001") * D("0.5"), D("0")},  // a half millionth goes to the even zero
      {D("0.000003") * D("0.5"), D("0.000002")},
      {D("-0.000003") * D("0.5"), D("-0.000002")},
      {D("3000000") * D("3000000"), D("9000000000000")},  // the product needs double width
      {max * D("1"), max},
      {max * D("-1"), -max},
      {min * D("0.5"), TVelDecimal::FromRaw(std::numeric_limits<qint64>::min() / 2)},
      {D("1") / D("3"), D("0.333333")},
      {D("2") / D("3"), D("0.666667")},
      {D("-2") / D("3"), D("-0.666667")},
      {D("2") / D("-3"), D("-0.666667")},
      {D("0.0000025") / D("1"), D("0.000002")},
      {D("1") / D("0.000001"), D("1000000")},
      {max / D("1"), max},
      {max / max, D("1")},
      {D("9000000000000") / D("0.999999"), D("9000009000009.000009")},
  };
  // Multiplying two raw counts gives a number a million times too large before it is scaled back.
  // For 3000000 × 3000000 that is 3e12 × 3e12 = 9e24, far beyond 64 bits, although the scaled
  // result of 9e18 still fits.
  for (const Case& c : cases) EXPECT_EQ(c.Got, c.Expected) << c.Got.ToString().toStdString();
  EXPECT_THROW(max * D("2"), EVelConvertError);
  // The quotient would be 10^13, above the largest value of about 9.22 × 10^12.
  EXPECT_THROW(D("10000000") / D("0.000001"), EVelConvertError);
  EXPECT_THROW(max + D("0.000001"), EVelConvertError);
  EXPECT_THROW(-min, EVelConvertError);
  EXPECT_THROW(D("1") / D("0"), EVelError);
}

// MulDiv multiplies by the amount and divides by the whole before it rounds to the asked places.
// Rounding the quotient or the product on the way would shift the result, as the rows with a note
// show. A minus sign on either the quantity or the divisor gives a negative part.
TEST(Decimal, APartOfAnAmountIsRoundedOnce) {
  const TVelDecimal max = TVelDecimal::FromRaw(std::numeric_limits<qint64>::max());
  struct Case {
    const char* Qty;
    const char* Amount;
    const char* Of;
    int Places;
    const char* Expected;
  } cases[] = {
      {"300", "800", "600", 2, "400"},           // 1.3333 a unit would give 399.99
      {"1", "10", "3", 2, "3.33"},
      {"2", "10", "3", 2, "6.67"},
      {"1", "0.25", "2", 2, "0.12"},             // 0.125: the half goes to the even cent
      {"3", "0.25", "2", 2, "0.38"},
      {"1", "0.010001", "2", 2, "0.01"},         // 0.0050005: cut to 6 places first it would give 0
      {"-300", "800", "600", 2, "-400"},
      {"300", "800", "-600", 2, "-400"},
      {"0.0001", "9000000000000", "0.0003", 0, "3000000000000"},  // the product needs double width
      {"1", "1", "3", 6, "0.333333"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(D(c.Qty).MulDiv(D(c.Amount), D(c.Of), c.Places), D(c.Expected)) << c.Qty << " × " << c.Amount << " / " << c.Of;
  EXPECT_THROW(D("1").MulDiv(D("1"), D("0"), 2), EVelError);
  EXPECT_THROW(D("1").MulDiv(D("1"), D("1"), 7), EVelConvertError);
  // Twice the maximum divided by one is still out of range, so the wide product must be checked
  // again when it is narrowed.
  EXPECT_THROW(max.MulDiv(D("2"), D("1"), 2), EVelConvertError);
}

// A double is taken to the nearest millionth, which removes binary noise: 0.1 + 0.2 holds
// 0.30000000000000004 and reads as 0.3.
TEST(Decimal, StoredDoublesReadBackExactly) {
  struct Case {
    double Stored;
    const char* Exact;
  } cases[] = {
      {1.15, "1.15"},          {1.05, "1.05"},         {0.1 + 0.2, "0.3"},       {-2.675, "-2.675"},
      {1.0000005, "1"},        {1.0000015, "1.000002"}, {1e-7, "0"},             {123456789.123456, "123456789.123456"},
      {1e12, "1000000000000"}, {0.0, "0"},             {-0.0, "0"},              {2.5e-6, "0.000002"},
      {9999999.999999, "9999999.999999"},
  };
  for (const Case& c : cases) {
    const TVelDecimal d = TVelDecimal::FromDouble(c.Stored);
    EXPECT_EQ(d, D(c.Exact)) << c.Stored;
    // Going to double and back must give the same decimal, or a stored value would drift each time
    // it is saved and loaded.
    EXPECT_EQ(TVelDecimal::FromDouble(d.ToDouble()), d) << c.Stored;
  }
  EXPECT_EQ(TVelDecimal::FromDouble(1.15).ToDouble(), 1.15);
  EXPECT_EQ(TVelDecimal::FromDouble(315.0).ToDouble(), 315.0);
  // The double of a value is the one its text reads as, on both sides of
  // 2^53 millionths and at the ends of the range.
  const qint64 edge = qint64(1) << 53;
  // Above 2^53 not every whole number has a double of its own. Turning the raw count into a double
  // first and then dividing by a million could therefore round twice and miss the double that the
  // text reads as.
  for (const qint64 raw : {qint64(0), qint64(1), qint64(-1), qint64(5), qint64(1150000), qint64(-2675000), qint64(123456789123456),
                           edge - 1, edge, edge + 1, -edge + 1, -edge - 1, qint64(999999999999999999), std::numeric_limits<qint64>::max(),
                           std::numeric_limits<qint64>::min() + 1}) {
    const TVelDecimal d = TVelDecimal::FromRaw(raw);
    EXPECT_EQ(d.ToDouble(), d.ToString().toDouble()) << raw;
  }
  // The step of 7919 spreads the samples over varying last digits, and the factor -4099 repeats
  // them as larger negative values.
  for (qint64 raw = 1; raw < 2000000; raw += 7919) {
    EXPECT_EQ(TVelDecimal::FromRaw(raw).ToDouble(), TVelDecimal::FromRaw(raw).ToString().toDouble()) << raw;
    EXPECT_EQ(TVelDecimal::FromRaw(-raw * 4099).ToDouble(), TVelDecimal::FromRaw(-raw * 4099).ToString().toDouble()) << raw;
  }
  EXPECT_THROW(TVelDecimal::FromDouble(1e20), EVelConvertError);
  EXPECT_THROW(TVelDecimal::FromDouble(std::numeric_limits<double>::quiet_NaN()), EVelConvertError);
}

TEST(Decimal, TextInAndOut) {
  EXPECT_EQ(D("12.50").ToString(), QStringLiteral("12.5"));
  EXPECT_EQ(D("12.5").ToString(2), QStringLiteral("12.50"));
  EXPECT_EQ(D("-0.000001").ToString(), QStringLiteral("-0.000001"));
  EXPECT_EQ(D("3").ToString(), QStringLiteral("3"));
  EXPECT_EQ(D("+7").ToString(4), QStringLiteral("7.0000"));
  // The minimum has no positive counterpart in 64 bits, so formatting cannot simply negate the
  // count and print it.
  EXPECT_EQ(TVelDecimal::FromRaw(std::numeric_limits<qint64>::min()).ToString(),
            QStringLiteral("-9223372036854.775808"));
  // A decimal needs digits and at most one point; exponents are refused even though they are valid
  // for a double.
  for (const char* bad : {"", "abc", "1.2.3", "1e5", "12x", "-", "."})
    EXPECT_THROW(D(bad), EVelConvertError) << bad;
}

}  // namespace DecimalTest
