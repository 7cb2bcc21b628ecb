/*
 * Checks how one word from a schema is read by three separate functions, for statistics,
 * interaction and attribute. Each row goes through all three, so a word that means something to
 * one of them must also give the right default in the others. Words that none of them knows give
 * smNone, imInteractive and eaInteractive.
 */
#include "core/VelSchemas.h"

#include <gtest/gtest.h>

TEST(Vocabulary, StatisticsInteractiveAndAttributeTexts) {
  struct Case {
    const char* text;
    int stats, inter, attr;
  } cases[] = {
      {"合计", smSum, imInteractive, eaInteractive},
      {"平均", smAvg, imInteractive, eaInteractive},
      {"计数", smCount, imInteractive, eaInteractive},
      {"最大值", smMax, imInteractive, eaInteractive},
      {"最小值", smMin, imInteractive, eaInteractive},
      {"分组", smGroupBy, imInteractive, eaInteractive},
      {"多栏", smMultiColumn, imInteractive, eaInteractive},
      {"交互", smNone, imInteractive, eaInteractive},
      {"输入", smNone, imInput, eaInteractive},
      {"输出", smNone, imOutput, eaInteractive},
      {"隐藏", smNone, imHide, eaInteractive},
      {"缺省", smNone, imInteractive, eaDefault},
      {"统计", smNone, imInteractive, eaCalc},
      {"公式", smNone, imInteractive, eaFormula},
      {"蛇头", smNone, imInteractive, eaSnakeHead},
      {"蛇尾", smNone, imInteractive, eaSnakeTail},
      {"流转", smNone, imInteractive, eaFlow},
      {"", smNone, imInteractive, eaInteractive},
      {"合计 ", smNone, imInteractive, eaInteractive},
  };
  // The match is exact and nothing is trimmed: the last row has a blank behind 合计 and gets the
  // defaults.
  for (const auto& c : cases) {
    const QString t = QString::fromUtf8(c.text);
    EXPECT_EQ(StrToStatisticsMeans(t), c.stats) << c.text;
    EXPECT_EQ(StrToInteractiveMeans(t), c.inter) << c.text;
    EXPECT_EQ(StrToElementAttribute(t), c.attr) << c.text;
  }
  // An enumerator put in before smCount would shift its number and fail here.
  EXPECT_EQ(int(smCount), 5);
}
