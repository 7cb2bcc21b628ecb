#pragma once
// The configuration of a multi-column statement and the cross product of
// dimension values it spreads its result columns over.
//
// The dimension text ("多栏维度设置") lists dimensions separated by ";";
// each is a path of fields joined by "\" (outer field first), optionally
// followed by "," and "是" when the dimension also gets total ("合计")
// combinations: "a\b,是;c,否".
#include "platform/ado/VelRecordset.h"

#include <QString>
#include <QStringList>
#include <vector>

class TVelPivotDimension {
public:
  QString PivotPath() const { return FPivotPath; }
  void SetPivotPath(const QString& Value) { FPivotPath = Value; }
  bool RequireSummary() const { return FRequireSummary; }
  void SetRequireSummary(bool Value) { FRequireSummary = Value; }
  // The path's fields, trimmed, without empty names.
  QStringList Fields() const;

private:
  QString FPivotPath;
  bool FRequireSummary = false;
};

class TVelPivotConfig {
public:
  const std::vector<TVelPivotDimension>& Dimensions() const { return FDimensions; }
  // Every field of any dimension path, each once (capitals ignored), in
  // order of first appearance.
  const QStringList& PivotFields() const { return FPivotFields; }
  // The lists the statement fills from the schema's elements.
  QStringList& GroupByFields() { return FGroupByFields; }
  const QStringList& GroupByFields() const { return FGroupByFields; }
  QStringList& PivotResultFields() { return FPivotResultFields; }
  const QStringList& PivotResultFields() const { return FPivotResultFields; }
  QStringList& SummaryFields() { return FSummaryFields; }
  const QStringList& SummaryFields() const { return FSummaryFields; }

  // The dimensions as one text: "path,是" or "path,否" joined with ";".
  QString DimensionText() const;
  // Replaces the dimensions by those of Value; an entry without a comma is
  // a path without totals, a flag other than exactly "是" means none.
  void SetDimensionText(const QString& Value);
  void UpdatePivotFields();
  // True when the configuration can be expanded; raises
  // "未定义多栏维度，无法进行多栏展开。" without a dimension and
  // "未定义多栏结果列，无法进行多栏展开。" without a result field.
  bool Check() const;

private:
  std::vector<TVelPivotDimension> FDimensions;
  QStringList FPivotFields;
  QStringList FGroupByFields;
  QStringList FPivotResultFields;
  QStringList FSummaryFields;
};

// The cross product of value lists as rows: one text field (size 255) per
// added list, the last non-empty list varying fastest; the field of an
// empty list stays empty, and only empty lists give no rows.
class TVelCrossTableBuilder {
public:
  void Add(const QString& FieldName, const QStringList& FieldValues);
  // Empties the lists; the last built rows stay until the next Build.
  void Clear();
  void Build();
  // The rows of the last Build (none before the first).
  const TVelRecordsetPtr& Recordset() const { return FDataSet; }
  const QStringList& FieldNames() const { return FFieldNames; }

private:
  TVelRecordsetPtr FDataSet;
  QStringList FFieldNames;
  std::vector<QStringList> FFieldValues;
};
