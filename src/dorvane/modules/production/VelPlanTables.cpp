/*
 * Decides which item, BOM and stock tables a plan calculation reads, from parameters stored per
 * function in sys_function_param or else from the module's own name. Of asks TableOf for each of
 * the three, which asks ParameterValue, which reads the stored rows.
 */
#include "dorvane/modules/production/VelPlanTables.h"

#include "base/VelError.h"
#include "dorvane/modules/production/VelBomTables.h"
#include "dorvane/objects/VelDataTables.h"
#include "platform/ado/VelRecordset.h"

namespace VelPlanTablesImpl {

QString U8(const char* utf8) { return QString::fromUtf8(utf8); }

// Function names match in any case, parameter names exactly. The row with the lowest rid decides,
// even if its value is blank and a later row has one; no row and a blank value both come back
// empty.
QString StoredParameter(TVelCallContext& c, const QString& function, const QString& name) {
  if (function.isEmpty()) return {};
  TVelRecordsetPtr rs =
      c.Query(QStringLiteral("SELECT sValue FROM sys_function_param WHERE lower(sFunction) = lower(?) AND sName = ? ORDER BY rid"), {function, name});
  rs->First();
  return rs->Eof() ? QString() : rs->AsString(0).trimmed();
}

// The table a parameter names, else the module's own; a named table must be
// the same kind of table of one of the production modules.
QString TableOf(TVelCallContext& c, const QString& module, const char* parameter, const char* suffix) {
  const QString name = U8(parameter);
  const QString value = VelPlanTables::ParameterValue(c, name);
  if (value.isEmpty()) return module + QLatin1Char('_') + QString::fromLatin1(suffix);
  // The match ignores case but returns the name built here, so the stored text itself never
  // reaches a caller's SQL.
  for (const QString& m : VelBomTables::Modules()) {
    const QString table = m + QLatin1Char('_') + QString::fromLatin1(suffix);
    if (value.compare(table, Qt::CaseInsensitive) == 0) return table;
  }
  throw EVelError(U8("功能参数“%1”指定的表“%2”不是生产模块的%1。").arg(name, value));
}

}  // namespace VelPlanTablesImpl

namespace VelPlanTables {

using namespace VelPlanTablesImpl;

QString ParameterValue(TVelCallContext& c, const QString& name) {
  const QString function = VelDataTables::CallFunction(c);
  QString value = StoredParameter(c, function, name);
  // The part before the first marker is the plan function; an index of 0 would leave no name to
  // look up.
  const int handOver = function.indexOf(U8("-交接-"));
  if (value.isEmpty() && handOver > 0) value = StoredParameter(c, function.left(handOver), name);
  return value;
}

TVelPlanTables Of(TVelCallContext& c, const QString& module) {
  TVelPlanTables t;
  t.ItemTable = TableOf(c, module, "物料表", "item");
  t.BomTable = TableOf(c, module, "料单表", "bom");
  t.StockTable = TableOf(c, module, "库存表", "stock");
  // A table without columns counts as missing, and the empty name tells the caller so.
  if (VelDataTables::Columns(c, t.ItemTable).Columns.isEmpty()) t.ItemTable.clear();
  if (VelDataTables::Columns(c, t.StockTable).Columns.isEmpty()) t.StockTable.clear();
  return t;
}

}  // namespace VelPlanTables
