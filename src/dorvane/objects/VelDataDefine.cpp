#include "dorvane/objects/VelDataDefine.h"

#include "base/VelError.h"
#include "core/VelDataTypes.h"
#include "core/VelElementSelectSql.h"
#include "core/VelParameters.h"
#include "core/utl_public.h"
#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/schema/VelSuiteSchema.h"

namespace VelDataDefineImpl {

QString DD(const char* utf8) { return QString::fromUtf8(utf8); }

// "sDataName" of the session names the data object (capitals ignored); the
// answer's entry "Data" holds its row (none when there is no such object)
// and "Element" its elements in their order.
void GetDataDefine(TVelCallContext& c) {
  const QString name = c.SessionText(DD("sDataName")).trimmed();
  if (name.isEmpty()) throw EVelError(DD("没有指定数据名称。"));
  TVelParameters out;
  out.SetValue(DD("Data"), RecordsetToStream(*c.Query(
                              DD("SELECT %1 FROM sys_data WHERE lower(sDataName) = lower(?)").arg(VelSelectList(DD("sys_data"))), {name})));
  out.SetValue(DD("Element"),
               RecordsetToStream(*c.Query(DD("SELECT %1 FROM sys_element WHERE lower(sDataName) = lower(?) ORDER BY orderno, rid")
                                              .arg(VelSelectList(DD("sys_element"))),
                                          {name})));
  c.Answer(out.Str());
}

// The value of a statement row's column, sent with or without the table
// prefix.
QString RowValue(TVelCallContext& c, const char* Name) {
  const QString plain = c.SessionText(DD(Name));
  return plain.isEmpty() ? c.SessionText(DD("sys_sql_") + DD(Name)) : plain;
}

bool IsOneOf(const QString& Text, std::initializer_list<const char*> Names) {
  for (const char* n : Names)
    if (Text.compare(DD(n), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The SELECT of a statement row's data object: the default elements of
// its kind over its table (entities and vouchers), then its own elements;
// the head statement "单头查询" takes only head and internal elements,
// leaves out rid, orderno, iRecno and nReserve and is DISTINCT. An object
// without elements gives the empty text.
void GenSqlString(TVelCallContext& c) {
  const QString name = RowValue(c, "sDataName").trimmed();
  if (name.isEmpty()) throw EVelError(DD("没有指定数据名称。"));
  const bool head = RowValue(c, "sSqlName").trimmed() == DD("单头查询");
  TVelRecordsetPtr data =
      c.Query(DD("SELECT %1 FROM sys_data WHERE lower(sDataName) = lower(?)").arg(VelSelectList(DD("sys_data"), {DD("sKind"), DD("sTableName")})),
              {name});
  if (data->IsEmpty()) throw EVelError(DD("数据对象“%1”不存在。").arg(name));
  data->First();
  const QString kind = data->AsString(DD("sKind")), table = data->AsString(DD("sTableName"));
  const QStringList columns{DD("sTableName"), DD("sFieldName"), DD("sFullName"), DD("sDataType"), DD("iMaxLength"), DD("sSection")};
  TVelRecordsetPtr elements = c.Query(DD("SELECT %1 FROM sys_element WHERE lower(sDataName) = lower(?) ORDER BY orderno, rid")
                                          .arg(VelSelectList(DD("sys_element"), columns)),
                                      {name});
  TVelRecordsetPtr defaults;
  const bool maintained = !table.isEmpty() && IsOneOf(kind, {"实体", "单据"});
  if (maintained)
    defaults = c.Query(DD("SELECT %1 FROM sys_element_default WHERE sKind = ? ORDER BY orderno, rid")
                           .arg(VelSelectList(DD("sys_element_default"), columns)),
                       {kind});
  c.Answer(QVariant(), VelElementSelectSql(defaults.get(), *elements, maintained ? table : QString(), kind, head));
}

}  // namespace VelDataDefineImpl

namespace VelDataDefine {

QVector<TVelMethodDef> Methods() {
  return {VelReading(VelMethod("GetDataDefine", VelDataDefineImpl::GetDataDefine, ulDesign)),
          VelReading(VelMethod("GenSqlString", VelDataDefineImpl::GenSqlString, ulDesign))};
}

}  // namespace VelDataDefine
