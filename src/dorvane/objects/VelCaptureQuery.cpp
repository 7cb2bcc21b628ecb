/*
 * Works out what a hand-over may still take from its source rows. CaptureCheck tests the relation
 * and the rights of both functions and answers without reading any of their rows; CaptureQuery
 * reads the source rows, sums the target rows by match key and answers the rows with something
 * left to hand over. Both load the relation by the session's name on every call, so they share
 * nothing but the call context. TargetRows changes that context for a while to read as the target
 * function and puts it back before it returns.
 */
#include "dorvane/objects/VelCaptureQuery.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelRelations.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/objects/VelSysData.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "dorvane/security/VelRights.h"

#include <QHash>
#include <QMetaType>
#include <memory>

namespace VelCaptureQueryImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kOwedSuffix = QStringLiteral("__Owed");

// A blank name is refused here, before any query, so LoadRelation is always asked for a real text.
QString RelationNameOf(const TVelCallContext& c) {
  const QString name = c.SessionText(S("RelationName")).trimmed();
  if (name.isEmpty()) throw EVelError(S("未定义当前交接所依赖的关系名称，请在功能参数中定义参数“关系名称”"));
  return name;
}

// The relation's design rows loaded; raises when there are none.
std::unique_ptr<TVelRelationInfo> LoadRelation(TVelCallContext& c, const QString& name) {
  TVelRecordsetPtr rows = c.Query(S("SELECT %1 FROM sys_relation WHERE lower(sRelName) = lower(?) ORDER BY orderno, rid")
                                      .arg(VelSelectList(S("sys_relation"))),
                                  {name});
  if (rows->IsEmpty()) throw EVelError(S("未找到数据关系“%1”的定义。").arg(name));
  auto relation = std::make_unique<TVelRelationInfo>();
  relation->Load(VarFromRecordset(rows));
  return relation;
}

QString TargetFunctionOf(const TVelCallContext& c) {
  const QString target = c.GlobalText(S("功能信息.来源功能")).trimmed();
  if (target.isEmpty()) throw EVelError(S("没有指定接收交接数据的功能（功能信息.来源功能）。"));
  return target;
}

// A value as the key part of a match: numbers by their value, so 5 and
// 5.0 meet; texts trimmed; Null and Empty as nothing.
QString KeyPart(const QVariant& v) {
  if (VarIsEmptyOrNull(v)) return QString();
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    // Fifteen significant digits drop the noise of binary fractions: 0.1 + 0.2 is written "0.3"
    // and so meets a stored 0.3.
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15);
    default: break;
  }
  bool ok = false;
  // Text that reads as a number is keyed as one, so the text " 5.0 " gives "5" and meets a numeric
  // 5 from the other side.
  const double d = v.toString().trimmed().toDouble(&ok);
  return ok ? QString::number(d, 'g', 15) : v.toString().trimmed();
}

// Raises rather than returning -1, so the loops over the rows can use the index without testing
// it.
int RequireField(const TVelRecordset& rows, const QString& field, const QString& relation, const QString& data) {
  const int i = rows.FieldIndex(field);
  if (i < 0) throw EVelError(S("数据关系“%1”中的字段 %2 不是数据 %3 的字段。").arg(relation, field, data));
  return i;
}

// The separator keeps neighbouring parts apart: "1" and "23" do not give the same key as "12" and
// "3". Without match fields the key is empty, so all target rows fall into one sum that every
// source row is measured against.
QString RowKey(const TVelRecordset& rows, int row, const QVector<int>& fields) {
  QStringList parts;
  for (int f : fields) parts << KeyPart(rows.ValueAt(row, f));
  return parts.join(QChar(0x1f));
}

// The target function's rows of the relation's target data, read with the
// target function's rights and none of the capture query's conditions.
TVelRecordsetPtr TargetRows(TVelCallContext& c, const TVelRelationInfo& relation) {
  const QString target = TargetFunctionOf(c);
  const QVariant global = c.Global.Str();
  const QVariant session = c.Session.Str();
  // Puts the context back on every way out, an exception included. It holds references, so the two
  // saved values must be declared before it and thereby outlive it.
  struct TRestore {
    TVelCallContext& C;
    const QVariant& Global;
    const QVariant& Session;
    ~TRestore() {
      C.Global.SetStr(Global);
      C.Session.SetStr(Session);
    }
  } restore{c, global, session};
  c.Global.SetValue(S("功能信息.功能名称"), target);
  c.Global.SetValue(S("数据信息.数据名称"), relation.SrcDataName());
  // These belong to the source query. Left in place they would narrow the target rows, make the
  // sums too small and show too much as owed.
  for (const char* name : {"wherestr", "havingstr", "appendwherestr", "会话信息.操作表名"}) c.Session.SetValue(S(name), QVariant());
  // Reads the function from the globals, so it must come after the change above to test the target
  // function and not the capture function.
  VelDataTables::RequireRights(c, QString());
  TVelParameters none;
  return VelDataQueryRows(c, none);
}

}  // namespace VelCaptureQueryImpl

// The relation is loaded only for the errors this may raise; the result is dropped. A missing
// target function is refused for administrators too, since its name is read before the rights are
// tested.
void VelCaptureQuery::CaptureCheck(TVelCallContext& c) {
  using namespace VelCaptureQueryImpl;
  const QString name = RelationNameOf(c);
  LoadRelation(c, name);
  const QString capture = VelDataTables::CallFunction(c);
  if (capture.isEmpty()) throw EVelError(S("没有指定功能，不能进行数据操作。"));
  if (c.User.Level < ulAdmin && !VelRights::CanUseFunction(c, capture))
    throw EVelError(S("您没有“%1”的使用权限，请与管理员联系授权。").arg(capture));
  VelDataTables::RequireRightsOn(c, TargetFunctionOf(c), S("增加"));
  c.Answer();
}

void VelCaptureQuery::CaptureQuery(TVelCallContext& c) {
  using namespace VelCaptureQueryImpl;
  VelDataTables::RequireRights(c, QString());
  const std::unique_ptr<TVelRelationInfo> relation = LoadRelation(c, RelationNameOf(c));
  TVelParameters record;
  if (TVelParameters::IsParamstr(c.RecordRaw)) record.AddParamstr(c.RecordRaw);
  TVelRecordsetPtr source = VelDataQueryRows(c, record);

  QVector<const TVelRelationFieldInfo*> matches, balances;
  for (int i = 0; i < relation->FieldCount(); ++i) {
    const TVelRelationFieldInfo* pair = relation->Field(i);
    if (pair->FieldKind() == rfkMatch) matches << pair;
    if (pair->FieldKind() == rfkBalance) balances << pair;
  }
  // Without balances the source rows are the answer as they stand, and the target function is
  // neither read nor tested for rights.
  if (balances.isEmpty()) {
    source->First();
    c.Answer(source);
    return;
  }

  const QString relName = relation->Name();
  const QString sourceData = c.GlobalText(S("数据信息.数据名称"));
  QVector<int> sourceKey, sourceBalance;
  // The relation's Dest names are columns of the source rows here, and its Src names are fields of
  // the target. Swapping them makes RequireField refuse the relation.
  for (const auto* m : matches) sourceKey << RequireField(*source, m->DestFieldName(), relName, sourceData);
  for (const auto* b : balances) sourceBalance << RequireField(*source, b->DestFieldName(), relName, sourceData);

  // What the target records already hold, summed by match key.
  const TVelRecordsetPtr target = TargetRows(c, *relation);
  QVector<int> targetKey, targetBalance;
  for (const auto* m : matches) targetKey << RequireField(*target, m->SrcFieldName(), relName, relation->SrcDataName());
  for (const auto* b : balances) targetBalance << RequireField(*target, b->SrcFieldName(), relName, relation->SrcDataName());
  QHash<QString, QVector<double>> done;
  for (int r = 0; r < target->RecordCount(); ++r) {
    QVector<double>& sums = done[RowKey(*target, r, targetKey)];
    // Fills a new key's entry with zeros and leaves an existing one as it is. Target rows of 3 and
    // 4 under one key add up to 7, so a source row of 10 owes 3.
    sums.resize(balances.size());
    for (int b = 0; b < balances.size(); ++b) sums[b] += target->FloatAt(r, targetBalance[b]);
  }

  TVelRecordsetPtr out = source->CloneStructure();
  QVector<int> doneField, owedField;
  for (const auto* b : balances) {
    // A source column of the same name is reused and its value replaced by the sum; otherwise the
    // field is added at the end, which keeps the source's own positions unchanged.
    int f = out->FieldIndex(b->SrcFieldName());
    if (f < 0) f = out->AddField(b->SrcFieldName(), TVelFieldType::ftFloat);
    doneField << f;
    const QString owed = b->DestFieldName() + kOwedSuffix;
    f = out->FieldIndex(owed);
    if (f < 0) f = out->AddField(owed, TVelFieldType::ftFloat);
    owedField << f;
  }
  for (int r = 0; r < source->RecordCount(); ++r) {
    // A source row without target records gets zeros and so owes its full amount.
    const QVector<double> sums = done.value(RowKey(*source, r, sourceKey), QVector<double>(balances.size(), 0.0));
    QVariantList values;
    for (int f = 0; f < source->FieldCount(); ++f) values << source->ValueAt(r, f);
    while (values.size() < out->FieldCount()) values << VarNull();
    bool owes = false;
    for (int b = 0; b < balances.size(); ++b) {
      const double owed = source->FloatAt(r, sourceBalance[b]) - sums[b];
      values[doneField[b]] = sums[b];
      values[owedField[b]] = owed;
      // The small margin drops remainders of rounding: 0.8 - (0.7 + 0.1) leaves about 1e-16 and
      // counts as settled. One balance still owed keeps the row, even when others are settled or
      // exceeded.
      owes = owes || owed > 1e-9;
    }
    if (owes) out->AppendRecord(values);
  }
  out->First();
  c.Answer(out);
}

QVector<TVelMethodDef> TVelSysCheck::Methods() {
  return {VelReading(VelMethod("CaptureCheck", VelCaptureQuery::CaptureCheck))};
}
