// Relative dates of the seed rows: days before or after today, in a date
// pattern, and whole calendar months, so "last month" stays last month on
// the 31st of a month.
#include "base/VelClock.h"
#include "dorvane/schema/VelSuiteBuilder.h"

#include <gtest/gtest.h>

namespace {

TEST(SeedDate, RelativeDatesAreFilledFromToday) {
  struct Case {
    const char* Today;
    const char* Seed;
    const char* Expected;
  } const cases[] = {
      {"2031-03-31", "[$-30]", "2031-03-01"},
      {"2031-03-31", "[$+1]", "2031-04-01"},
      {"2031-03-31", "[$-30:yyyy]-[$-30:MM]-16", "2031-03-16"},
      {"2031-03-31", "[$-1M:yyyy]-[$-1M:MM]-16", "2031-02-16"},
      {"2031-01-15", "[$-1M:yyyy]-[$-1M:MM]", "2030-12"},
      {"2031-05-31", "[$-1M]", "2031-04-30"},
      {"2031-05-31", "[$+2M:yyyyMM]", "203107"},
      {"2031-05-31", "期初 [$-0]", "期初 2031-05-31"},
      {"2031-05-31", "[$-x]", "[$-x]"},
  };
  for (const Case& k : cases) {
    VelSetFixedNow(QDateTime(QDate::fromString(QString::fromLatin1(k.Today), Qt::ISODate), QTime(10, 0)));
    EXPECT_EQ(VelSuiteBuilder::SeedValue(QString::fromUtf8(k.Seed)).toString(), QString::fromUtf8(k.Expected)) << k.Today << ' ' << k.Seed;
  }
  VelClearFixedNow();
  EXPECT_EQ(VelSuiteBuilder::SeedValue(42).toInt(), 42);
}

}  // namespace
