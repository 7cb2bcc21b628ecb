#include "dorvane/modules/production/VelShopFloor.h"

#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelModuleOperations.h"
#include "platform/ado/VelRecordset.h"

namespace VelShopFloorImpl {

// 缺陷单定位: the vid of the defect voucher of a voucher number and an item
// (code, name, specification, type and unit as the session sends them; a
// missing value matches an empty or missing one). No rows when there is none.
TVelRecordsetPtr LocateFault(TVelCallContext& c, const TVelModuleCall&) {
  const QString table = QString::fromLatin1(VelShopFloor::kFaultTable);
  VelDataTables::RequireReadableTable(c, table);
  const TVelTableColumns cols = VelDataTables::RequireTable(c, table);
  QStringList where;
  QVariantList params;
  for (const char* name : {"sVocno", "sCode", "sName", "sSpec", "sType", "sUom"}) {
    const QString column = QString::fromLatin1(name);
    if (!cols.Has(column)) continue;
    where << QStringLiteral("COALESCE(%1, '') = ?").arg(column);
    params << c.SessionText(column);
  }
  return c.Query(QStringLiteral("SELECT DISTINCT vid AS \"vid\" FROM %1 WHERE %2 ORDER BY 1").arg(table, where.join(QStringLiteral(" AND "))), params);
}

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
