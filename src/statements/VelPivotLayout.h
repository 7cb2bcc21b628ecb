#pragma once
// The columns of a multi-column statement, built without widgets from the
// elements of the function's default data object, the values of their data
// dictionaries and the default grid layout.
//
// Every expanded column is named result field + "___" + the combination's
// values joined by "_" (a total combination ends in "合计"); the business
// server's pivot query answers fields of exactly those names. Captions use
// "|" between title levels: with one result field the field heads every
// combination ("金额|华东|办公用品"), with several each combination heads its
// fields ("华东|办公用品|金额").
#include "platform/ado/VelRecordset.h"
#include "statements/VelPivotConfig.h"

#include <QStringList>
#include <functional>
#include <memory>

class TVelDataInfo;
class TVelGridInfo;

// The values of a data dictionary in dictionary order.
using TVelDataDicValues = std::function<QStringList(const QString& DataDicName)>;

class TVelPivotLayout {
public:
  TVelPivotLayout(const TVelDataInfo& Data, TVelDataDicValues Values) : FData(Data), FValues(std::move(Values)) {}

  // Fills the field lists of Config from the elements in their order:
  // input elements and pivot fields are skipped; a multi-column element is
  // a result field, else a group-by or multi-column statistic a group-by
  // field, else any other statistic a summary field.
  void ClassifyElements(TVelPivotConfig& Config) const;
  // The dictionary of each pivot field, in the order of the fields.
  QStringList DataDicNames(const TVelPivotConfig& Config) const;
  // The dictionary of a field; raises "未在数据元素中发现字段“%s”的定义。"
  // for no element and "字段“%s”不是数据字典类型，无法进行多栏展开。" for an
  // element without a dictionary.
  QString GetDataDicName(const QString& FullName) const;
  // The combinations of the fields' dictionary values (TVelCrossTableBuilder);
  // none raises "由于多栏展开字段上的数据字典内容不存在，无法进行多栏展开。".
  TVelRecordsetPtr BuildCombinations(const QStringList& Fields) const;
  // The expanded layout: the group-by and summary columns Source has, then
  // per dimension and combination (a group's total first) the result
  // columns. Raises Config.Check's messages and "未找到多栏结果列“%s”的定义。".
  std::unique_ptr<TVelGridInfo> ExpandColumns(const TVelGridInfo& Source, const TVelPivotConfig& Config) const;
  // One column per result field for a combination's values, skipping names
  // Target holds already.
  void AddResultColumns(TVelGridInfo& Target, const TVelGridInfo& Source, const TVelPivotConfig& Config,
                        const QStringList& Values) const;

private:
  const TVelDataInfo& FData;
  TVelDataDicValues FValues;
};

// The whole layout from the dimension text: elements classified, the
// dictionaries asked once each through Values, columns expanded.
std::unique_ptr<TVelGridInfo> VelBuildPivotLayout(const QString& DimensionText, const TVelDataInfo& Data, const TVelGridInfo& Source,
                                                  const TVelDataDicValues& Values);

// The rows a multi-column statement shows for a pivot result: nullptr
// (the grid is cleared) without rows; with snake head and tail elements
// of Data whose expanded fields ("<full name>___…", capitals ignored) pair
// up, the running balance per combination; else the rows unchanged.
TVelRecordsetPtr VelPivotShownRows(const TVelDataInfo& Data, const TVelRecordsetPtr& Rows);
