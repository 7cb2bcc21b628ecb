#pragma once
// Data relations: a named design record that links a source data object to a
// destination data object and pairs their fields. The schema provider loads
// the rows of one relation from the business server; the hand-over form uses
// the pairs to map source records onto the records it generates.
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

enum TVelRelationKind { rkMasterSlave, rkSlaveMaster, rkExecute, rkBalance };
enum TVelRelationFieldKind { rfkMatch, rfkAssign, rfkBalance };

// The texts of the two vocabularies, indexed by the enumerations.
extern const char* const RelationKindNames[4];
extern const char* const RelationFieldKindNames[3];

// The kind whose text equals Text ignoring capitals; raises
// "不可识别的关系类型：" + Text otherwise.
TVelRelationKind StrToRelationKind(const QString& text);
// The same over the field kinds; "不可识别的关联方式：" + Text otherwise.
TVelRelationFieldKind StrToRelationFieldKind(const QString& text);
QString RelationKindToStr(TVelRelationKind kind);
QString RelationFieldKindToStr(TVelRelationFieldKind kind);

class TVelRelationFieldInfo {
public:
  const QString& SrcFieldName() const { return FSrcFieldName; }
  void SetSrcFieldName(const QString& v) { FSrcFieldName = v; }
  const QString& DestFieldName() const { return FDestFieldName; }
  void SetDestFieldName(const QString& v) { FDestFieldName = v; }
  TVelRelationFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TVelRelationFieldKind v) { FFieldKind = v; }

private:
  QString FSrcFieldName;
  QString FDestFieldName;
  TVelRelationFieldKind FFieldKind = rfkMatch;
};

class TVelRelationInfo {
public:
  TVelRelationInfo() = default;
  TVelRelationInfo(const TVelRelationInfo&) = delete;
  TVelRelationInfo& operator=(const TVelRelationInfo&) = delete;

  const QString& Name() const { return FName; }
  void SetName(const QString& v) { FName = v; }
  TVelRelationKind Kind() const { return FKind; }
  void SetKind(TVelRelationKind v) { FKind = v; }
  const QString& SrcDataName() const { return FSrcDataName; }
  void SetSrcDataName(const QString& v) { FSrcDataName = v; }
  const QString& DestDataName() const { return FDestDataName; }
  void SetDestDataName(const QString& v) { FDestDataName = v; }

  // The field pairs in row order.
  int FieldCount() const { return int(FFields.size()); }
  TVelRelationFieldInfo* Field(int index) const;

  // Fills the relation from the design rows (a variant holding a recordset).
  // The first row gives the header values and the first pair; every further
  // row adds a pair. Pairs are appended to those already present; an empty
  // recordset changes nothing. An unknown kind text raises before anything
  // changes; an unknown field kind raises with the earlier pairs kept.
  void Load(const QVariant& rows);

private:
  QString FName;
  TVelRelationKind FKind = rkMasterSlave;
  std::vector<std::unique_ptr<TVelRelationFieldInfo>> FFields;
  QString FDestDataName;
  QString FSrcDataName;
};
