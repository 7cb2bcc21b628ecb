/*
 * Checks that the two kinds of missing value, empty and null, stay apart, and that a fixed clock
 * replaces the current date only while its object lives.
 */
#include "base/VelClock.h"
#include "base/VelVariant.h"
#include "VelTestClock.h"

#include <gtest/gtest.h>

TEST(Variant, EmptyAndNullAreApart) {
  EXPECT_TRUE(VarIsEmpty(VarEmpty()));
  EXPECT_FALSE(VarIsNull(VarEmpty()));
  EXPECT_TRUE(VarIsNull(VarNull()));
  EXPECT_FALSE(VarIsEmpty(VarNull()));
  EXPECT_TRUE(VarIsEmptyOrNull(VarNull()));
  EXPECT_FALSE(VarIsEmptyOrNull(QVariant(QString())));
  EXPECT_FALSE(VarIsNull(QVariant(0)));
}

TEST(Clock, FixedClockIsUsedAndReleased) {
  {
    TVelFixedClock clock(2013, 3, 25, 14, 30);
    EXPECT_EQ(VelToday(), QDate(2013, 3, 25));
    EXPECT_EQ(VelNow().time(), QTime(14, 30));
  }
  // Holds as long as the real date is another day.
  EXPECT_NE(VelToday(), QDate(2013, 3, 25));
}
