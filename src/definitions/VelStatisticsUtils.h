#pragma once
// The statistics description of a function: the fields its records can be
// grouped by and the fields that are aggregated. Read by the statistics and
// analysis forms.
#include "core/VelCollections.h"
#include "core/VelProperty.h"
#include "core/VelSchemas.h"

#include <QString>
#include <memory>

class TVelGroupByFieldInfo {
  VEL_TEXT_PROPERTY(Caption)
  VEL_TEXT_PROPERTY(Name)  // key in the statistics: the element's full name
  VEL_FLAG_PROPERTY(Active)  // currently used for grouping
  VEL_TEXT_PROPERTY(FieldName)
  VEL_TEXT_PROPERTY(TableName)
};

class TVelResultFieldInfo {
  VEL_TEXT_PROPERTY(Caption)
  VEL_TEXT_PROPERTY(Name)
  VEL_PROPERTY(TVelStatisticsMeans, SumType, smNone)
};

class TVelStatisticsInfo {
public:
  // Take the field; a name already present (capitals ignored) raises and
  // adds nothing.
  void AddGroupByField(std::unique_ptr<TVelGroupByFieldInfo> Info);
  void AddResultField(std::unique_ptr<TVelResultFieldInfo> Info);
  TVelGroupByFieldInfo* FindGroupByField(const QString& Name) const { return FGroupByFieldInfos.Find(Name); }
  TVelResultFieldInfo* FindResultField(const QString& Name) const { return FResultFieldInfos.Find(Name); }

  int GroupByFieldCount() const { return FGroupByFieldInfos.Count(); }
  TVelGroupByFieldInfo* GetGroupByField(int Index) const { return FGroupByFieldInfos.GetItem(Index); }
  int ResultFieldCount() const { return FResultFieldInfos.Count(); }
  TVelResultFieldInfo* GetResultField(int Index) const { return FResultFieldInfos.GetItem(Index); }

private:
  TVelObjectList<TVelGroupByFieldInfo> FGroupByFieldInfos;
  TVelObjectList<TVelResultFieldInfo> FResultFieldInfos;
};
