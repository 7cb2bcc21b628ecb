/*
 * Adds grouping and result fields to a statistics description, keeping each list keyed by field
 * name and refusing a name the list already holds.
 */
#include "definitions/VelStatisticsUtils.h"

#include "base/VelError.h"

void TVelStatisticsInfo::AddGroupByField(std::unique_ptr<TVelGroupByFieldInfo> Info) {
  // Copied out first, because Info is empty once it has been moved into the list.
  const QString name = Info->Name();
  if (FGroupByFieldInfos.ContainsKey(name))
    throw EVelError(QStringLiteral("列 ") + name + QStringLiteral(" 已经存在于统计字段中。"));
  FGroupByFieldInfos.Add(name, std::move(Info));
}

void TVelStatisticsInfo::AddResultField(std::unique_ptr<TVelResultFieldInfo> Info) {
  const QString name = Info->Name();
  if (FResultFieldInfos.ContainsKey(name))
    throw EVelError(QStringLiteral("列 ") + name + QStringLiteral(" 已经存在于结果字段中。"));
  FResultFieldInfos.Add(name, std::move(Info));
}
