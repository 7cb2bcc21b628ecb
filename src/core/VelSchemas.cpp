/*
 * Maps definition texts to enumeration values through static tables, passing the lookup a fallback
 * for texts not found. A new enumeration value needs a table entry too, or its text silently gives
 * the fallback.
 */
#include "core/VelSchemas.h"

#include "core/VelTextTables.h"

// smNone has no entry: it is reached only as the fallback.
TVelStatisticsMeans StrToStatisticsMeans(const QString& text) {
  static const TVelTextEntry<TVelStatisticsMeans> table[] = {
      {"合计", smSum},   {"平均", smAvg},     {"计数", smCount},        {"最大值", smMax},
      {"最小值", smMin}, {"分组", smGroupBy}, {"多栏", smMultiColumn},
  };
  return VelLookupText(table, text, smNone);
}

// "交互" and an unknown text give the same value, so callers cannot tell them apart.
TVelInteractiveMeans StrToInteractiveMeans(const QString& text) {
  static const TVelTextEntry<TVelInteractiveMeans> table[] = {
      {"交互", imInteractive}, {"输入", imInput}, {"输出", imOutput}, {"隐藏", imHide}};
  return VelLookupText(table, text, imInteractive);
}

TVelElementAttribute StrToElementAttribute(const QString& text) {
  static const TVelTextEntry<TVelElementAttribute> table[] = {
      {"交互", eaInteractive}, {"缺省", eaDefault},     {"统计", eaCalc},  {"公式", eaFormula},
      {"蛇头", eaSnakeHead},   {"蛇尾", eaSnakeTail}, {"流转", eaFlow},
  };
  return VelLookupText(table, text, eaInteractive);
}
