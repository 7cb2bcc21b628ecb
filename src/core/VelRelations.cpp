/*
 * Translates relation kinds to and from their Chinese texts and fills a relation from its design
 * rows. Parsing and formatting share the same two arrays, in which a text's index is its
 * enumeration value, so arrays and enumerations must keep the same order. Load uses the parsers,
 * whose exceptions stop it on an unknown text.
 */
#include "core/VelRelations.h"

#include "base/VelError.h"
#include "core/VelDesignRows.h"
#include "platform/ado/VelRecordset.h"

const char* const RelationKindNames[4] = {"主从", "从主", "执行", "平衡"};
const char* const RelationFieldKindNames[3] = {"匹配", "赋值", "平衡"};

namespace VelRelations {
// N is deduced from the array, so one search serves both vocabularies; -1 means no match.
template <size_t N>
int IndexOfName(const char* const (&names)[N], const QString& text) {
  for (size_t i = 0; i < N; ++i)
    if (QString::compare(QString::fromUtf8(names[i]), text, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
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

QString RelationKindToStr(TVelRelationKind kind) { return QString::fromUtf8(RelationKindNames[kind]); }
QString RelationFieldKindToStr(TVelRelationFieldKind kind) { return QString::fromUtf8(RelationFieldKindNames[kind]); }

void TVelRelationInfo::Load(const QVariant& rows) {
  const TVelRecordsetPtr rs = VarToRecordset(rows);
  if (!rs || rs->RecordCount() == 0) return;
  rs->First();
  // Parsed into a local before the first assignment, so a raise leaves the old header values in
  // place.
  const TVelRelationKind kind = StrToRelationKind(DesignText(*rs, "sType"));
  FKind = kind;
  FName = DesignText(*rs, "sRelName");
  FSrcDataName = DesignText(*rs, "sSrcDataName");
  FDestDataName = DesignText(*rs, "sDestDataName");
  // The cursor still stands on the first row, so the row that gave the header also gives the first
  // pair.
  while (!rs->Eof()) {
    auto pair = std::make_unique<TVelRelationFieldInfo>();
    pair->SetSrcFieldName(DesignText(*rs, "sSrcFieldName"));
    pair->SetDestFieldName(DesignText(*rs, "sDestFieldName"));
    pair->SetFieldKind(StrToRelationFieldKind(DesignText(*rs, "sMode")));
    // Handed over only when complete; if the field kind raises, the unique_ptr frees the
    // unfinished pair.
    FFields.Add(std::move(pair));
    rs->Next();
  }
}
