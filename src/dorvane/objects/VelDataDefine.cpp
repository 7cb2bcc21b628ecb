#include "dorvane/objects/VelDataDefine.h"

#include "base/VelError.h"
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

}  // namespace VelDataDefineImpl

namespace VelDataDefine {

QVector<TVelMethodDef> Methods() {
  return {VelReading(VelMethod("GetDataDefine", VelDataDefineImpl::GetDataDefine, ulDesign))};
}

}  // namespace VelDataDefine
