/*
 * Returns the message of the first check that fails; 6 to 64 UTF-16 units, both ends included,
 * give an empty string.
 */
#include "core/VelPasswordRule.h"

QString VelCheckNewPassword(const QString& Password) {
  if (Password.isEmpty()) return QStringLiteral("新密码不能为空。");
  if (Password.size() < kVelPasswordMinLength)
    return QStringLiteral("新密码至少需要 %1 个字符。").arg(kVelPasswordMinLength);
  if (Password.size() > kVelPasswordMaxLength)
    return QStringLiteral("新密码不能超过 %1 个字符。").arg(kVelPasswordMaxLength);
  return QString();
}
