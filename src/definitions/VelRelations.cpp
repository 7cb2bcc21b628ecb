/*
 * Translates relation and field kinds between their texts and enumerations, and loads a relation
 * from a recordset. Both directions rest on the name tables standing in the order of the
 * enumerations, so a new kind must take the same place in both.
 */
#include "definitions/VelRelations.h"

#include "core/VelError.h"
#include "platform/ado/VelRecordset.h"

const char* const RelationKindNames[4] = {"主从", "从主", "执行", "平衡"};
const char* const RelationFieldKindNames[3] = {"匹配", "赋值", "平衡"};

namespace VelRelations {
// N is deduced from the table, so the search cannot run past its end; -1 means that no text
// matched.
template <size_t N>
int IndexOfName(const char* const (&names)[N], const QString& text) {
  for (size_t i = 0; i < N; ++i)
    if (QString::compare(QString::fromUtf8(names[i]), text, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

// A null column reads as an empty string.
QString TextOf(const TVelRecordset& rs, const char* field) {
  const int f = rs.FieldByName(QString::fromLatin1(field));
  return rs.IsNull(f) ? QString() : rs.AsString(f);
}
}  // namespace VelRelations

TVelRelationKind StrToRelationKind(const QString& text) {
  const int i = VelRelations::IndexOfName(RelationKindNames, text);
  if (i < 0) throw EVelError(QStringLiteral("不可识别的关系类型：") + text);
  return TVelRelationKind(i);
}

TVelRelationFieldKind StrToRelationFieldKind(const QString& text) {
  const int i = VelRelations::IndexOfName(RelationFieldKindNames, text);
  if (i < 0) throw EVelError(QStringLiteral("不可识别的关联方式：") + text);
  return TVelRelationFieldKind(i);
}

// The kind is used as an index unchecked, so it must be one of the enumerators.
QString RelationKindToStr(TVelRelationKind kind) { return QString::fromUtf8(RelationKindNames[kind]); }
QString RelationFieldKindToStr(TVelRelationFieldKind kind) { return QString::fromUtf8(RelationFieldKindNames[kind]); }

void TVelRelationInfo::Load(const QVariant& rows) {
  using VelRelations::TextOf;
  const TVelRecordsetPtr rs = VarToRecordset(rows);
  if (!rs || rs->RecordCount() == 0) return;
  // The rows may arrive positioned elsewhere; the header must come from the first.
  rs->First();
  const TVelRelationKind kind = StrToRelationKind(TextOf(*rs, "sType"));
  FKind = kind;
  FName = TextOf(*rs, "sRelName");
  FSrcDataName = TextOf(*rs, "sSrcDataName");
  FDestDataName = TextOf(*rs, "sDestDataName");
  // The cursor is still on the header row, so that row gives a pair too.
  while (!rs->Eof()) {
    auto pair = std::make_unique<TVelRelationFieldInfo>();
    pair->SetSrcFieldName(TextOf(*rs, "sSrcFieldName"));
    pair->SetDestFieldName(TextOf(*rs, "sDestFieldName"));
    pair->SetFieldKind(StrToRelationFieldKind(TextOf(*rs, "sMode")));
    FFields.Add(std::move(pair));
    rs->Next();
  }
}
