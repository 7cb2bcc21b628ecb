#include "shell/VelTimeParameters.h"

#include <gtest/gtest.h>

TEST(TimeParameters, ChosenDates) {
  struct Case {
    QDate today;
    const char* name;
    const char* value;
  } cases[] = {
      // A Sunday: the week began the previous Sunday and ended yesterday.
      {QDate(2026, 12, 13), "本周开始", "2026-12-06"},
      {QDate(2026, 12, 13), "本周结束", "2026-12-12"},
      {QDate(2026, 12, 13), "上周开始", "2026-11-29"},
      {QDate(2026, 12, 13), "下周结束", "2026-12-19"},
      // A Wednesday.
      {QDate(2026, 12, 9), "本周开始", "2026-12-06"},
      {QDate(2026, 12, 9), "本周结束", "2026-12-12"},
      // 29 February of a leap year.
      {QDate(2024, 2, 29), "本月结束", "2024-02-29"},
      {QDate(2024, 2, 29), "昨日", "2024-02-28"},
      {QDate(2024, 2, 29), "明日", "2024-03-01"},
      {QDate(2023, 2, 10), "本月结束", "2023-02-28"},
      // January: last month and last quarter lie in the previous year.
      {QDate(2026, 1, 15), "上月开始", "2025-12-01"},
      {QDate(2026, 1, 15), "上月结束", "2025-12-31"},
      {QDate(2026, 1, 15), "上季开始", "2025-10-01"},
      {QDate(2026, 1, 15), "上季结束", "2025-12-31"},
      {QDate(2026, 1, 15), "本季结束", "2026-03-31"},
      // December: next month and next quarter lie in the next year.
      {QDate(2026, 12, 31), "下月开始", "2027-01-01"},
      {QDate(2026, 12, 31), "下月结束", "2027-01-31"},
      {QDate(2026, 12, 31), "下季开始", "2027-01-01"},
      {QDate(2026, 12, 31), "下季结束", "2027-03-31"},
      {QDate(2026, 12, 31), "本季开始", "2026-10-01"},
      {QDate(2026, 5, 20), "本季结束", "2026-06-30"},
      {QDate(2026, 5, 20), "上年开始", "2025-01-01"},
      {QDate(2026, 5, 20), "明年结束", "2027-12-31"},
      {QDate(2026, 5, 7), "年", "2026"},
      {QDate(2026, 5, 7), "月", "05"},
      {QDate(2026, 5, 7), "日", "07"},
  };
  for (const auto& c : cases) {
    TVelParameters p;
    VelFillTimeParameters(p, c.today);
    EXPECT_EQ(p.GetValue(QStringLiteral("时间信息.") + QString::fromUtf8(c.name)).toString(), QString::fromUtf8(c.value))
        << c.today.toString(Qt::ISODate).toStdString() << " " << c.name;
  }
}
