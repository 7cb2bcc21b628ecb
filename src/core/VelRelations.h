#pragma once
// Data relations: a named design record that links a source data object to a
// destination data object and pairs their fields. The schema provider loads
// the rows of one relation from the business server; the hand-over form uses
// the pairs to map source records onto the records it generates.
#include "core/VelOwnedList.h"
#include "core/VelProperty.h"

#include <QString>
#include <QVariant>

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
  VEL_TEXT_PROPERTY(SrcFieldName)
  VEL_TEXT_PROPERTY(DestFieldName)
  VEL_PROPERTY(TVelRelationFieldKind, FieldKind, rfkMatch)
};

class TVelRelationInfo {
  VEL_TEXT_PROPERTY(Name)
  VEL_PROPERTY(TVelRelationKind, Kind, rkMasterSlave)
  VEL_TEXT_PROPERTY(SrcDataName)
  VEL_TEXT_PROPERTY(DestDataName)

public:
  TVelRelationInfo() = default;
  TVelRelationInfo(const TVelRelationInfo&) = delete;
  TVelRelationInfo& operator=(const TVelRelationInfo&) = delete;

  // The field pairs in row order.
  int FieldCount() const { return FFields.Count(); }
  TVelRelationFieldInfo* Field(int index) const { return FFields.GetItem(index); }

  // Fills the relation from the design rows (a variant holding a recordset).
  // The first row gives the header values and the first pair; every further
  // row adds a pair. Pairs are appended to those already present; an empty
  // recordset changes nothing. An unknown kind text raises before anything
  // changes; an unknown field kind raises with the earlier pairs kept.
  void Load(const QVariant& rows);

private:
  TVelOwnedList<TVelRelationFieldInfo> FFields;
};
