/*
 * Maps script kinds to their names, tests texts for those names as endings and fills in wildcards.
 */
#include "definitions/VelScriptUtils.h"

#include "core/VelCollections.h"

namespace VelScriptUtilsImpl {

// Indexed by TVelScriptKind, so the order must follow the enumeration.
const char* const kScriptKindNames[VelScriptKindCount] = {
    "业务约束", "功能设计", "流水编号", "数据元素", "数据字典", "系统编码", "数据设计", "布局设计",
    "报表设计", "在线帮助", "数据迁移", "业务导航", "基本概念", "常见问题", "系统特点", "参数设计",
    "数据关联", "业务流转", "分发规则", "接口规范", "运算公式", "字段映射", "功能链接"};

// The last (length of Name) characters of Text equal Name, capitals ignored.
bool EndsWithName(const QString& Text, const QString& Name) {
  // Without this check an empty name would match every text.
  if (Name.isEmpty() || Text.isEmpty()) return false;
  return Text.endsWith(Name, Qt::CaseInsensitive);
}

}  // namespace VelScriptUtilsImpl

QString ScriptKindToName(TVelScriptKind Kind) {
  if (Kind < 0 || Kind >= VelScriptKindCount) return QString();
  return QString::fromUtf8(VelScriptUtilsImpl::kScriptKindNames[Kind]);
}

bool HasScriptKindSuffix(const QString& Text) {
  for (int k = 0; k < VelScriptKindCount; ++k)
    if (VelScriptUtilsImpl::EndsWithName(Text, ScriptKindToName(TVelScriptKind(k)))) return true;
  return false;
}

// Later pairs also see text inserted by earlier ones: with A = "$B" and then B = "x", "$A" ends as
// "x".
QString VelReplaceScriptWildcards(const QString& Text, const TVelKeyValues& Wildcards) {
  QString result = Text;
  for (int i = 0; i < Wildcards.Count(); ++i)
    result.replace(QLatin1Char('$') + Wildcards.GetKey(i), Wildcards.GetValueAt(i), Qt::CaseInsensitive);
  return result;
}
