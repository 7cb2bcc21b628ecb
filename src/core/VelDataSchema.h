#pragma once
// The columns of a data design, possibly over several tables, with their
// display and statistics attributes: the input of the SELECT generator.
#include "core/VelDataTypes.h"
#include "core/VelRelations.h"
#include "core/VelSchemas.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

enum TVelDataViewKind { dvkEntity, dvkVoucher, dvkCapture, dvkQuery };

class TVelDataColumnInfo {
public:
  int Size() const { return FSize; }
  void SetSize(int v) { FSize = v; }
  int Precision() const { return FPrecision; }
  void SetPrecision(int v) { FPrecision = v; }
  // The physical table and the column in it.
  const QString& TableName() const { return FTableName; }
  void SetTableName(const QString& v) { FTableName = v; }
  const QString& FieldName() const { return FFieldName; }
  void SetFieldName(const QString& v) { FFieldName = v; }
  TVelDataType DataType() const { return FDataType; }
  void SetDataType(TVelDataType v) { FDataType = v; }
  // The design-wide unique name, usually table + "_" + column.
  const QString& FullName() const { return FFullName; }
  void SetFullName(const QString& v) { FFullName = v; }
  bool IsCalc() const { return FIsCalc; }
  void SetIsCalc(bool v) { FIsCalc = v; }
  TVelStatisticsMeans StatisticsMeans() const { return FStatisticsMeans; }
  void SetStatisticsMeans(TVelStatisticsMeans v) { FStatisticsMeans = v; }
  const QString& YoYBy() const { return FYoYBy; }
  void SetYoYBy(const QString& v) { FYoYBy = v; }
  const QString& PercentBy() const { return FPercentBy; }
  void SetPercentBy(const QString& v) { FPercentBy = v; }
  const QString& QoQBy() const { return FQoQBy; }
  void SetQoQBy(const QString& v) { FQoQBy = v; }
  bool IsMultiColumn() const { return FIsMultiColumn; }
  void SetIsMultiColumn(bool v) { FIsMultiColumn = v; }
  TVelInteractiveMeans InteractiveMeans() const { return FInteractiveMeans; }
  void SetInteractiveMeans(TVelInteractiveMeans v) { FInteractiveMeans = v; }
  const QString& AvgBy() const { return FAvgBy; }
  void SetAvgBy(const QString& v) { FAvgBy = v; }
  // Part of the alternate key.
  bool IsAK() const { return FIsAK; }
  void SetIsAK(bool v) { FIsAK = v; }
  const QString& DataDicName() const { return FDataDicName; }
  void SetDataDicName(const QString& v) { FDataDicName = v; }
  const QString& Section() const { return FSection; }
  void SetSection(const QString& v) { FSection = v; }

private:
  int FSize = 0;
  int FPrecision = 0;
  QString FTableName;
  QString FFieldName;
  TVelDataType FDataType = dtString;
  QString FFullName;
  bool FIsCalc = false;
  TVelStatisticsMeans FStatisticsMeans = smNone;
  QString FYoYBy;
  QString FPercentBy;
  QString FQoQBy;
  bool FIsMultiColumn = false;
  TVelInteractiveMeans FInteractiveMeans = imInteractive;
  QString FAvgBy;
  bool FIsAK = false;
  QString FDataDicName;
  QString FSection;
};

class TVelDataSchema {
public:
  TVelDataSchema() = default;
  TVelDataSchema(const TVelDataSchema&) = delete;
  TVelDataSchema& operator=(const TVelDataSchema&) = delete;

  int ColumnCount() const { return int(FColumns.size()); }
  // EVelListError outside the columns.
  TVelDataColumnInfo* Column(int Index) const;
  // The distinct non-empty table names of the columns, in order of first
  // appearance (capitals ignored).
  const QStringList& Tables() const { return FTables; }
  int RelationCount() const { return int(FRelations.size()); }
  TVelRelationInfo* Relation(int Index) const;

  TVelDataViewKind Kind() const { return FKind; }
  void SetKind(TVelDataViewKind v) { FKind = v; }
  const QString& Name() const { return FName; }
  void SetName(const QString& v) { FName = v; }
  const QString& PhysicalTableName() const { return FPhysicalTableName; }
  void SetPhysicalTableName(const QString& v) { FPhysicalTableName = v; }
  const QString& SqlString() const { return FSqlString; }
  void SetSqlString(const QString& v) { FSqlString = v; }
  const QString& Sheet() const { return FSheet; }
  void SetSheet(const QString& v) { FSheet = v; }

  // Whether a column's full name equals FullName (capitals ignored).
  bool Exists(const QString& FullName) const { return FindColumn(FullName) != nullptr; }
  TVelDataColumnInfo* FindColumn(const QString& FullName) const;
  // A new column with these attributes; a full name already present raises
  // "列 <FullName> 已经存在于列表中。".
  TVelDataColumnInfo* AddColumn(const QString& TableName, const QString& FieldName, const QString& FullName,
                                TVelDataType DataType, int Size, int Precision);
  TVelDataColumnInfo* AddColumn(const QString& TableName, const QString& FieldName, const QString& FullName,
                                const QString& DataTypeName, int Size, int Precision);
  // Takes the column over and appends it (no duplicate check).
  TVelDataColumnInfo* AddColumn(std::unique_ptr<TVelDataColumnInfo> ColInfo);
  void AddRelation(std::unique_ptr<TVelRelationInfo> Relation);
  // The system columns of TableName, full names TableName + "_" + column
  // ("selectcol" for bReserve); a system column whose bare name is already
  // a full name is skipped.
  void AddSystemFields(const QString& TableName);
  // Removes the column at Index (Tables stays as it is).
  void DeleteColumn(int Index);

private:
  std::vector<std::unique_ptr<TVelDataColumnInfo>> FColumns;
  std::vector<std::unique_ptr<TVelRelationInfo>> FRelations;
  QStringList FTables;
  QString FSqlString;
  QString FName;
  TVelDataViewKind FKind = dvkEntity;
  QString FPhysicalTableName;
  QString FSheet;
};
