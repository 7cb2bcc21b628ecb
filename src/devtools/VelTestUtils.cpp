/*
 * Translates results and kinds to display names and back. Each name's position in its array is the
 * enum value, so the arrays must keep the order of TVelTestResult and TVelTestKind.
 */
#include "devtools/VelTestUtils.h"

#include "base/VelError.h"

#include <array>

namespace {

const std::array<const char*, 4>& ResultNames() {
  static const std::array<const char*, 4> names{"错误", "警告", "提示", "成功"};
  return names;
}

const std::array<const char*, 4>& KindNames() {
  static const std::array<const char*, 4> names{"布局测试", "导航测试", "数据测试", "功能测试"};
  return names;
}

}  // namespace

TVelTestResult TestResultFromName(const QString& Name) {
  // "警告" is found at position 1 and so gives trWarning.
  for (int i = 0; i < int(ResultNames().size()); ++i)
    if (Name == QString::fromUtf8(ResultNames()[i])) return TVelTestResult(i);
  return trHint;
}

// at() raises std::out_of_range for a value outside the four names.
QString TestResultName(TVelTestResult Result) { return QString::fromUtf8(ResultNames().at(int(Result))); }

TVelTestKind TestKindFromName(const QString& Name) {
  for (int i = 0; i < int(KindNames().size()); ++i)
    if (Name.compare(QString::fromUtf8(KindNames()[i]), Qt::CaseInsensitive) == 0) return TVelTestKind(i);
  throw EVelError(QStringLiteral("不可识别的测试类型：") + Name);
}

QString TestKindName(TVelTestKind Kind) { return QString::fromUtf8(KindNames().at(int(Kind))); }
