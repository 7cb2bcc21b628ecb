// Texts numbered in the order they were added and found again by their
// characters, across the table's growth and with texts that differ only in
// capitals, spaces or length.
#include "base/VelTextIndex.h"

#include <gtest/gtest.h>

TEST(TextIndexTest, TextsKeepTheirNumbersAsTheTableGrows) {
  TVelTextIndex index;
  EXPECT_EQ(index.Find(u"A"), -1);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(index.Add(QStringLiteral("I%1").arg(i)), i);
  EXPECT_EQ(index.Count(), 1000);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(index.Find(QStringLiteral("I%1").arg(i)), i);
  EXPECT_EQ(index.Add(u"I7"), 7);  // known: no new number
  EXPECT_EQ(index.At(999), QStringLiteral("I999"));
  for (const char16_t* other : {u"i7", u"I7 ", u"I", u"", u"I10000"}) EXPECT_EQ(index.Find(other), -1) << QString::fromUtf16(other).toStdString();
  EXPECT_EQ(index.Add(u""), 1000);
  EXPECT_EQ(index.Find(u""), 1000);
}

TEST(TextIndexTest, ReservedRoomChangesNothing) {
  TVelTextIndex index;
  index.Add(u"冷轧钢板");
  index.Reserve(5000);
  EXPECT_EQ(index.Find(u"冷轧钢板"), 0);
  EXPECT_EQ(index.Add(u"滑轨"), 1);
  EXPECT_EQ(index.Find(u"滑轨"), 1);
}
