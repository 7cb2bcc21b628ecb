#pragma once
// The columns and indexes of one physical table (the input of the CREATE
// TABLE generator), and the fixed system columns every business table
// carries.
#include "core/VelCollections.h"
#include "core/VelDataTypes.h"

#include <QString>
#include <QStringList>

class TVelFieldInfo {
public:
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& v) { FCaption = v; }
  const QString& FieldName() const { return FFieldName; }
  void SetFieldName(const QString& v) { FFieldName = v; }
  TVelDataType DataType() const { return FDataType; }
  void SetDataType(TVelDataType v) { FDataType = v; }
  // The text length for text types.
  int Size() const { return FSize; }
  void SetSize(int v) { FSize = v; }
  // Kept, but column definitions do not use it.
  int Precision() const { return FPrecision; }
  void SetPrecision(int v) { FPrecision = v; }
  // The column takes Null (a table made from another database's columns
  // keeps their nullability); business columns never do.
  bool Nullable() const { return FNullable; }
  void SetNullable(bool v) { FNullable = v; }

private:
  bool FNullable = false;
  int FSize = 0;
  int FPrecision = 0;
  QString FFieldName;
  TVelDataType FDataType = dtString;
  QString FCaption;
};

class TVelIndexInfo {
public:
  // The column names of the index, in order.
  QStringList& Fields() { return FFields; }
  const QStringList& Fields() const { return FFields; }
  const QString& Name() const { return FName; }
  void SetName(const QString& v) { FName = v; }
  bool Unique() const { return FUnique; }
  void SetUnique(bool v) { FUnique = v; }

private:
  bool FUnique = false;
  QStringList FFields;
  QString FName;
};

// rid, orderno, iRecno, nReserve, bReserve, vid, hSysTime, hOwner, hChecked,
// hCreater, hCDate, hModifier, hMDate, hSheet, hStatus, hCMode, hAttach,
// hPersonLevel, hPersonDepth, hOrgLevel, hOrgDepth, hSeqStamp, HCtrlID.
class TVelSystemFields {
public:
  TVelSystemFields();
  int Count() const { return FFields.Count(); }
  TVelFieldInfo* Item(int Index) const { return FFields.GetItem(Index); }
  // The system field of that name (capitals ignored), or nullptr.
  TVelFieldInfo* Find(const QString& FieldName) const;
  bool IsSystemField(const QString& FieldName) const { return Find(FieldName) != nullptr; }

private:
  TVelObjectList<TVelFieldInfo> FFields;
};

// The one set of system columns of the process.
const TVelSystemFields& SystemFields();

class TVelTableSchema {
public:
  explicit TVelTableSchema(const QString& ATableName) : FTableName(ATableName) {}
  TVelTableSchema(const TVelTableSchema&) = delete;
  TVelTableSchema& operator=(const TVelTableSchema&) = delete;

  const QString& TableName() const { return FTableName; }
  int FieldCount() const { return FFieldInfos.Count(); }
  int IndexCount() const { return FIndexInfos.Count(); }
  TVelFieldInfo* Field(int Index) const { return FFieldInfos.GetItem(Index); }
  TVelIndexInfo* Index(int Index) const { return FIndexInfos.GetItem(Index); }

  // The index of that name, appended (not unique, no fields) when new.
  TVelIndexInfo* AddIndex(const QString& IndexName);
  // The field of that name (capitals ignored), or nullptr.
  TVelFieldInfo* FindField(const QString& FieldName) const { return FFieldInfos.Find(FieldName); }
  // Appends a column; a name already present raises
  // "字段 <name> 已经存在于列表中。". The type may be given by its Chinese name.
  TVelFieldInfo* AddField(const QString& FieldName, TVelDataType DataType, int Size, int Precision);
  TVelFieldInfo* AddField(const QString& FieldName, const QString& DataTypeName, int Size, int Precision);
  // Appends every system column not yet present, in their order.
  void AddSystemFields();

private:
  TVelObjectList<TVelFieldInfo> FFieldInfos;
  TVelObjectList<TVelIndexInfo> FIndexInfos;
  QString FTableName;
};
