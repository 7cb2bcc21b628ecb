/*
 * Finds the defect vouchers that match a voucher number and item, and marks a stored measurement
 * as confirmed. The lookup is reached through the module operation that RegisterQueries enters
 * under the fault table, while the confirmation is a method handler called directly. Both take
 * their input from the call and check access before their first SQL statement.
 */
#include "dorvane/modules/production/VelShopFloor.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelModuleOperations.h"
#include "platform/ado/VelRecordset.h"

namespace VelShopFloorImpl {

// 缺陷单定位: the vid of the defect voucher of a voucher number and an item
// (code, name, 规格, type and unit as the session sends them; a
// missing value matches an empty or missing one). No rows when there is none.
TVelRecordsetPtr LocateFault(TVelCallContext& c, const TVelModuleCall&) {
  const QString table = QString::fromLatin1(VelShopFloor::kFaultTable);
  VelDataTables::RequireReadableTable(c, table);
  const TVelTableColumns cols = VelDataTables::RequireTable(c, table);
  QStringList where;
  QVariantList params;
  for (const char* name : {"sVocno", "sCode", "sName", "sSpec", "sType", "sUom"}) {
    const QString column = QString::fromLatin1(name);
    // A column the table lacks is dropped from the condition and from the parameters together, so
    // placeholders and values stay in step.
    if (!cols.Has(column)) continue;
    where << QStringLiteral("COALESCE(%1, '') = ?").arg(column);
    params << c.SessionText(column);
  }
  // DISTINCT folds several matching rows of one voucher into a single vid.
  return c.Query(QStringLiteral("SELECT DISTINCT vid AS \"vid\" FROM %1 WHERE %2 ORDER BY 1").arg(table, where.join(QStringLiteral(" AND "))), params);
}

// Serves both as the name of the required grant and as the stored status, so changing it would
// also stop confirmed rows from being recognised.
const char* const kConfirmed = "确认";

}  // namespace VelShopFloorImpl

namespace VelShopFloor {

void RegisterQueries() {
  TVelModuleOperation locate;
  locate.Kind = TVelModuleKind::mkQuery;
  locate.Name = QString::fromUtf8("缺陷单定位");
  locate.Table = QString::fromLatin1(kFaultTable);
  locate.Handler = VelShopFloorImpl::LocateFault;
  VelModuleOperations::Register(locate);
}

}  // namespace VelShopFloor

void VelShopFloor::ConfirmMeasurement(TVelCallContext& c) {
  const QString table = QString::fromLatin1(kMeasureTable);
  VelDataTables::RequireRights(c, QString::fromUtf8(VelShopFloorImpl::kConfirmed));
  VelDataTables::RequireFunctionTable(c, table);
  const TVelTableColumns cols = VelDataTables::RequireTable(c, table);
  qint64 rid = VelDataTables::RecordId(c.Session, table);
  // A zero rid means the session named no record; only then is the call's record read, and only if
  // it is a parameter string.
  if (rid == 0 && TVelParameters::IsParamstr(c.RecordRaw)) rid = VelDataTables::RecordId(TVelParameters(c.RecordRaw), table);
  const TVelRecordsetPtr row = c.Query(QStringLiteral("SELECT sStatus FROM %1 WHERE rid = ?").arg(table), {rid});
  if (row->IsEmpty()) throw EVelError(QString::fromUtf8("计量记录不存在或已被删除。"));
  row->First();
  if (row->AsString(0).trimmed() == QString::fromUtf8(VelShopFloorImpl::kConfirmed))
    throw EVelError(QString::fromUtf8("当前计量记录已经确认。"));
  c.Exec(QStringLiteral("UPDATE %1 SET sStatus = ? WHERE rid = ?").arg(table), {QString::fromUtf8(VelShopFloorImpl::kConfirmed), rid});
  c.Answer(VelDataTables::PrefixedRecord(c, cols, rid));
}
