// Date, time and number texts and the calculator engine, by tables.
#include "VelTestClock.h"
#include "controls/VelCalcEngine.h"
#include "controls/VelDateTimeText.h"
#include "controls/VelNumberText.h"
#include "base/VelError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QVariant Date(int y, int m, int d) { return QDate(y, m, d); }

// With the clock in 2026, a two-digit year lands in the hundred years from 1966 to 2065, so the
// window ends 39 years after the current year: 65 gives 2065, while 66 falls back to 1966. From
// 100 upwards a year is taken as written.
TEST(DateTimeTextTest, TwoDigitYearsFollowTheClock) {
  TVelFixedClock clock(2026, 3, 13);
  struct {
    int In;
    int Out;
  } cases[] = {{65, 2065}, {66, 1966}, {13, 2013}, {70, 1970}, {0, 2000}, {99, 1999}, {100, 100}, {2013, 2013}};
  for (const auto& c : cases) EXPECT_EQ(ExpandTwoDigitYear(c.In), c.Out) << c.In;
  // Moving the clock shows that the window slides with the current year and has no fixed pivot:
  // 2090 + 39 = 2129, so 29 gives 2129 and 30 gives 2030.
  clock.Set(QDateTime(QDate(2090, 1, 1), QTime(0, 0)));
  EXPECT_EQ(ExpandTwoDigitYear(29), 2129);
  EXPECT_EQ(ExpandTwoDigitYear(30), 2030);
}

TEST(DateTimeTextTest, ScanDatePart) {
  const QString f = QStringLiteral("YYYY-MM-DD");
  // The last two arguments are the caller's own results: the first (-9) for a text that doesn't
  // fit the format or a letter the format lacks, the second (-8) for a part not filled in. A part
  // that holds something other than a number gives -1 whatever is passed.
  EXPECT_EQ(ScanDatePart(f, QStringLiteral("2013-03-05"), u'M', -9, -8), 3);
  // The letter is matched without regard to case: 'y' finds YYYY.
  EXPECT_EQ(ScanDatePart(f, QStringLiteral("2013-03-05"), u'y', -9, -8), 2013);
  EXPECT_EQ(ScanDatePart(f, QStringLiteral("2013-  -05"), u'M', -9, -8), -8);   // blank
  EXPECT_EQ(ScanDatePart(f, QStringLiteral("2013-3 -05"), u'M', -9, -8), 3);    // blanks are skipped
  EXPECT_EQ(ScanDatePart(f, QStringLiteral("2013-x3-05"), u'M', -9, -8), -1);   // no number
  EXPECT_EQ(ScanDatePart(f, QStringLiteral("2013-03"), u'D', -9, -8), -8);      // shorter text
  EXPECT_EQ(ScanDatePart(f, QStringLiteral("2013-03-05 1"), u'M', -9, -8), -9); // longer than the format
  EXPECT_EQ(ScanDatePart(f, QStringLiteral("2013-03-05"), u'H', -9, -8), -9);   // not in the format
}

TEST(DateTimeTextTest, ParseDateWithAndWithoutCompletion) {
  // Parts that completion fills in come from this clock, which is why blank months and days below
  // turn into 03 and 13.
  TVelFixedClock clock(2026, 3, 13);
  const QString f = VelDateStyleFormat(dsYYYYMMDD);
  // Completion brings a part that is too large down to the highest valid one: month 13 becomes 12,
  // and day 31 in February becomes 28 in 2013 but 29 in the leap year 2012. Year 0013 is expanded
  // to 2013 even without completion, and its text stays as typed; a year with blanks among its
  // digits gives no date even with completion.
  struct {
    const char* Text;
    bool Complete;
    QVariant Value;
    const char* TextAfter;
  } cases[] = {
      {"2013-03-05", false, Date(2013, 3, 5), "2013-03-05"},
      {"2013-02-31", false, QVariant(), "2013-02-31"},     // impossible: empty until completed
      {"2013-02-31", true, Date(2013, 2, 28), "2013-02-28"},
      {"2012-02-31", true, Date(2012, 2, 29), "2012-02-29"},
      {"2013-13-05", true, Date(2013, 12, 5), "2013-12-05"},
      {"2013-  -  ", true, Date(2013, 3, 13), "2013-03-13"},  // month and day from today
      {"    -  -  ", true, QVariant(), "    -  -  "},         // nothing typed
      {"  65-01-01", false, QVariant(), "  65-01-01"},       // a year typed in part is never guessed
      {"21  -12-21", true, QVariant(), "21  -12-21"},
      {"0013-01-01", false, Date(2013, 1, 1), "0013-01-01"},
      {"2026-  -13", true, Date(2026, 3, 13), "2026-  -13"},   // completed to today: the text stays
      {"", true, QVariant(), ""},
  };
  for (const auto& c : cases) {
    // The parser may rewrite the text it is given, so each row works on its own copy and both the
    // value and the text left behind are checked.
    QString text = QString::fromUtf8(c.Text);
    EXPECT_EQ(ParseDateText(f, text, dsYYYYMMDD, false, c.Complete), c.Value) << c.Text;
    EXPECT_EQ(text, QString::fromUtf8(c.TextAfter)) << c.Text;
  }
  // The same date gives an empty value in the table; with the fourth argument true it raises
  // instead.
  QString bad = QStringLiteral("2013-02-31");
  EXPECT_THROW(ParseDateText(f, bad, dsYYYYMMDD, true, false), EVelConvertError);
  // a year-month style completes the day from today
  QString ym = QStringLiteral("2013-05");
  // The format has no place for a day, so the 13th appears in the value alone and the text keeps
  // its seven characters.
  EXPECT_EQ(ParseDateText(VelDateStyleFormat(dsYYYYMM), ym, dsYYYYMM, false, true), Date(2013, 5, 13));
  EXPECT_EQ(ym, QStringLiteral("2013-05"));
}

TEST(DateTimeTextTest, ParseTimeClampsWhenCompleting) {
  const QString f = VelTimeFormat();
  // Every part is limited on its own without carrying: minute 75 becomes 59 and leaves the hour at
  // 12. Blank minutes and seconds become 00 once an hour is typed, unlike blank date parts, which
  // follow the clock; a wholly blank text stays empty.
  struct {
    const char* Text;
    bool Complete;
    QVariant Value;
    const char* TextAfter;
  } cases[] = {
      {"12:30:05", false, QTime(12, 30, 5), "12:30:05"},
      {"25:30:05", true, QTime(23, 30, 5), "23:30:05"},
      {"12:75:99", true, QTime(12, 59, 59), "12:59:59"},
      {" 1:  :  ", true, QTime(1, 0, 0), "01:00:00"},
      {"  :  :  ", true, QVariant(), "  :  :  "},
      {"25:00:00", false, QVariant(), "25:00:00"},
  };
  for (const auto& c : cases) {
    QString text = QString::fromUtf8(c.Text);
    // The flags come in the opposite order to ParseDateText: here completing is first and raising
    // second. Swapping them compiles without complaint, as both are bool.
    EXPECT_EQ(ParseTimeText(f, text, c.Complete, false), c.Value) << c.Text;
    EXPECT_EQ(text, QString::fromUtf8(c.TextAfter)) << c.Text;
  }
  QString bad = QStringLiteral("25:00:00");
  EXPECT_THROW(ParseTimeText(f, bad, false, true), EVelConvertError);
}

TEST(DateTimeTextTest, StepAndSelectParts) {
  const QString f = VelDateStyleFormat(dsYYYYMMDD);
  // Stepping wraps inside one part and never carries into its neighbour: 2013-03-31 up becomes
  // 2013-03-01, not April. Pos is any caret position in the part, and PartPos and PartLen are what
  // the edit would have to select afterwards, so position 9 comes back as 8 with length 2.
  struct {
    const char* Text;
    int Pos;
    bool Up;
    const char* Result;
    int PartPos;
    int PartLen;
  } cases[] = {
      {"2013-03-31", 9, true, "2013-03-01", 8, 2},    // day 31 up wraps to 01
      {"2013-01-05", 5, false, "2013-12-05", 5, 2},   // month 01 down wraps to 12
      {"0001-01-05", 0, false, "9999-01-05", 0, 4},   // year 0001 down wraps to 9999
      {"2013-02-28", 4, true, "2013-03-28", 5, 2},    // on a separator: the next part
      {"2013-  -05", 6, true, "2013-01-05", 5, 2},    // a blank part counts as 0
  };
  for (const auto& c : cases) {
    // Both variables are changed by the call: pos goes in as the caret and comes out as the start
    // of the part.
    int pos = c.Pos, len = 0;
    EXPECT_EQ(StepDatePart(QString::fromUtf8(c.Text), f, c.Up, pos, len), QString::fromUtf8(c.Result)) << c.Text;
    EXPECT_EQ(pos, c.PartPos) << c.Text;
    EXPECT_EQ(len, c.PartLen) << c.Text;
  }
  int pos = 4, len = 0;
  // The assignment inside the call yields pos itself, so it can still be passed by reference while
  // starting at 0. Hour 23 wraps to 00 and the date is not involved.
  EXPECT_EQ(StepDatePart(QStringLiteral("23:59:59"), VelTimeFormat(), true, pos = 0, len), QStringLiteral("00:59:59"));
  pos = 3;
  EXPECT_TRUE(SelectDatePart(VelTimeFormat(), pos, len));
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(len, 2);
  // Position 20 lies beyond the eight characters of the time format, so there is no part to select
  // and the call reports false.
  pos = 20;
  EXPECT_FALSE(SelectDatePart(VelTimeFormat(), pos, len));
}

TEST(DateTimeTextTest, FormatsMasksAndFullWidth) {
  EXPECT_EQ(VelFormatDateTime(QStringLiteral("YYYY-MM-DD"), QDate(2013, 3, 5)), QStringLiteral("2013-03-05"));
  EXPECT_EQ(VelFormatDateTime(QStringLiteral("YY-MM"), QDate(2013, 3, 5)), QStringLiteral("13-03"));
  // A null date is accepted as long as the format asks for time parts alone.
  EXPECT_EQ(VelFormatDateTime(VelTimeFormat(), QDate(), QTime(7, 8, 9)), QStringLiteral("07:08:09"));
  EXPECT_EQ(VelDateTimeMask(TDateTimeKind::dtkTime, dsYYYYMMDD), QStringLiteral("!99:99:99;1; "));
  EXPECT_EQ(VelDateTimeMask(TDateTimeKind::dtkDate, dsYYYYMM), QStringLiteral("!9999/99;1; "));
  // Full-width digits and punctuation have ASCII counterparts and are mapped to them; a Chinese
  // character has none and passes through unchanged.
  EXPECT_EQ(VelHalfWidth(u'１'), QChar(u'1'));
  EXPECT_EQ(VelHalfWidth(u'：'), QChar(u':'));
  EXPECT_EQ(VelHalfWidth(u'中'), QChar(u'中'));
}

TEST(NumberTextTest, TextsOfNumbers) {
  EXPECT_EQ(VelFloatToStr(2.5), QStringLiteral("2.5"));
  EXPECT_EQ(VelFloatToStr(100), QStringLiteral("100"));
  // In binary this sum is slightly above 0.3 (0.30000000000000004), so the text must be written
  // with fewer digits than a double can carry.
  EXPECT_EQ(VelFloatToStr(0.1 + 0.2), QStringLiteral("0.3"));
  EXPECT_EQ(VelFloatToStr(1e20), QStringLiteral("1E20"));
  EXPECT_EQ(VelFloatToStr(-1.5e-7), QStringLiteral("-1.5E-7"));
  EXPECT_EQ(NormaliseNumberText(QStringLiteral(" 1,234.5 ")), QStringLiteral("1234.5"));
  // Groups are counted from the decimal point or the exponent leftwards, and a minus is not
  // counted as a digit: -123456 becomes -123,456, not -,123,456.
  EXPECT_EQ(InsertThousandSeparators(QStringLiteral("1234567.5")), QStringLiteral("1,234,567.5"));
  EXPECT_EQ(InsertThousandSeparators(QStringLiteral("-123456")), QStringLiteral("-123,456"));
  EXPECT_EQ(InsertThousandSeparators(QStringLiteral("1234e5")), QStringLiteral("1,234e5"));
  // Starting from 9 proves that the lone minus below really writes 0 and doesn't just leave the
  // variable alone.
  double n = 9;
  EXPECT_TRUE(IsNumberText(QStringLiteral("-"), &n));
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(IsNumberText(QStringLiteral("1.5e3"), &n));
  EXPECT_EQ(n, 1500);
  EXPECT_FALSE(IsNumberText(QStringLiteral("1a")));
  EXPECT_FALSE(IsNumberText(QStringLiteral("1-2")));
}

TEST(NumberTextTest, RangeCheck) {
  // A zero bound counts as a real limit while Max is above Min, so -5 in 0..100 gives 0. When Max
  // is below Min, the zero one of the two is dropped and the other still limits; if neither is
  // zero, or both bounds are equal, the number is returned as it is.
  struct {
    double X, Min, Max, Out;
  } cases[] = {
      {150, 0, 100, 100}, {-5, 0, 100, 0}, {50, 0, 100, 50},
      {5, 10, 0, 10}, {500, 10, 0, 500},   // lower bound only
      {500, 0, -5, -5}, {-50, 0, -5, -50}, // max below a zero min: upper bound only
      {7, 0, 0, 7}, {7, 3, 3, 7},          // no range
      {7, 10, 5, 7},                       // max below a non-zero min: no range
  };
  for (const auto& c : cases) EXPECT_EQ(CheckNumberRange(c.X, c.Min, c.Max), c.Out) << c.X << " " << c.Min << " " << c.Max;
}

TEST(NumberTextTest, DisplayFormatsAndCurrency) {
  // Sections split by semicolons serve positive, negative and zero numbers. A negative section
  // replaces the minus, hence (3.25) without a sign. With one section the minus is kept, and a
  // half goes away from zero: -3.25 is exact in binary and becomes -3.3.
  struct {
    const char* Format;
    double X;
    const char* Text;
  } cases[] = {
      {",0.00", 1234.5, "1,234.50"},
      {"0.##", 1.5, "1.5"},
      {"0.##", 2, "2"},
      {"#.##", 0.5, ".5"},
      {"000", 7, "007"},
      {"0.00;(0.00)", -3.25, "(3.25)"},
      {"0.00;(0.00);零", 0, "零"},
      {"0.0", -3.25, "-3.3"},
      {"\"$\"0.00", 2, "$2.00"},
      {"0.00 元", 2, "2.00 元"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VelFormatFloat(QString::fromUtf8(c.Format), c.X), QString::fromUtf8(c.Text)) << c.Format;
  EXPECT_EQ(VelCurrencyText(1234.5, 2), QStringLiteral("￥1,234.50"));
  EXPECT_EQ(VelCurrencyText(-3, 2), QStringLiteral("￥-3.00"));
  // The number passed in is a fallback for an empty format; a given format decides for itself, so
  // "0.0#" yields 2 decimals despite the 9, and no thousands separators without a comma.
  EXPECT_EQ(VelEditFormat(QString(), 3).Decimals, 3);
  EXPECT_TRUE(VelEditFormat(QString(), 3).Thousands);
  EXPECT_EQ(VelEditFormat(QStringLiteral("0.0#;(0.00)"), 9).Decimals, 2);
  EXPECT_FALSE(VelEditFormat(QStringLiteral("0.0#"), 9).Thousands);
  EXPECT_EQ(VelRoundTo(2.675, 2), 2.67);  // the binary value lies below 2.675
  EXPECT_EQ(VelRoundTo(1.005001, 2), 1.01);
  // Rounding is writing the number with the decimals and reading it back:
  // whole numbers (the sign of a zero too), halves, the edges of exact
  // whole numbers and beyond, infinities.
  const double values[] = {0.0, -0.0, 3, -7, 1234567, 0.5, -2.5, 1e-9, 123.456789, 4503599627370495.5,
                           9007199254740991.0, 9007199254740992.0, 1e20, -1e300,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const double x : values)
    for (const int decimals : {0, 2, 9, 15}) {
      bool read = false;
      double written = QString::number(x, 'f', decimals).toDouble(&read);
      if (!read) written = x;  // a text that reads as no number leaves it
      const double rounded = VelRoundTo(x, decimals);
      EXPECT_EQ(rounded, written) << x << " " << decimals;
      // 0.0 and -0.0 compare equal, so the check above can't see a lost sign.
      EXPECT_EQ(std::signbit(rounded), std::signbit(written)) << x << " " << decimals;
    }
  // NaN is unequal even to itself, so it can't go through the loop's comparisons.
  EXPECT_TRUE(std::isnan(VelRoundTo(std::nan(""), 2)));
}

// Feeds a line of keys; "\r" is Enter.
QString Calc(TVelCalcEngine& c, const char* keys) {
  // The engine is not reset first, so successive calls continue the same entry.
  for (const char* k = keys; *k; ++k) c.ProcessKey(QChar(*k));
  return c.DisplayText();
}

TEST(CalcEngineTest, Operations) {
  // The caption is "=" while an operation waits for its second operand and "Ok" once nothing is
  // pending. Percent finishes the operation at once: after + it is a share of the first operand
  // (200 + 20 = 220), after * a plain factor (200 * 0.1 = 20). Typed digits beyond the fifteenth
  // are ignored.
  struct {
    const char* Keys;
    const char* Display;
    const char* Equal;
  } cases[] = {
      {"12+3\r", "15", "Ok"},
      {"12+3", "3", "="},
      {"0-5\r", "-5", "Ok"},        // the pending subtraction is carried out
      {"0-", "0", "="},
      {"200+10%", "220", "Ok"},
      {"200*10%", "20", "Ok"},
      {"1/0=", "Error", "Ok"},
      {"1/0=5+", "Error", "Ok"},    // only C leaves the error state
      {"1/0=\x1b", "Error", "Ok"},  // not even Esc
      {"1/0=C", "0", "Ok"},
      {"9S", "3", "Ok"},
      {"4R", "0.25", "Ok"},
      {"0R", "Error", "Ok"},
      {"5I", "-5", "Ok"},
      {"55\b", "5", "Ok"},           // Backspace on a typed number
      {"1.5.2", "1.52", "Ok"},       // one decimal point
      {"1,5", "1.5", "Ok"},          // a comma is the decimal point too
      {"123456789012345678", "123456789012345", "Ok"},
      {"7*6=", "42", "Ok"},
  };
  for (const auto& c : cases) {
    // A new engine per row is needed, since an error left by one row would swallow the keys of the
    // next.
    TVelCalcEngine e;
    EXPECT_EQ(Calc(e, c.Keys), QString::fromUtf8(c.Display)) << c.Keys;
    EXPECT_EQ(e.EqualCaption(), QString::fromUtf8(c.Equal)) << c.Keys;
  }
  TVelCalcEngine e;
  e.SetValue(-5);
  e.ProcessKey(u'\b');
  EXPECT_EQ(e.DisplayText(), QStringLiteral("0"));  // Backspace on "-5" shows 0
  Calc(e, "1/0=");
  EXPECT_FALSE(e.GetValue().isValid());
  // SetValue gets out of the error state too, though among the keys tried above C alone does.
  e.SetValue(2.5);
  EXPECT_EQ(e.GetValue(), QVariant(2.5));
  EXPECT_EQ(e.Status(), csFirst);
  // 16 characters with a leading minus
  e.SetValue(-1);
  Calc(e, "");
  e.Clear();
  // Fourteen digits and a change of sign leave the entry open, so the 9 is still appended: the
  // limit is fifteen digits, and the minus doesn't use one up.
  Calc(e, "12345678901234I");
  Calc(e, "9");
  EXPECT_EQ(e.DisplayText(), QStringLiteral("-123456789012349"));
}

}  // namespace
