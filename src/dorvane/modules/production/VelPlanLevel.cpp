/*
 * Marks an item's open production plans as urgent or not with a single UPDATE, and hooks that
 * operation and the BOM children query onto four plan tables. The handler takes the item and the
 * level from the session, looks up which columns the plan table has, and builds the statement from
 * those alone. It keeps no state between calls, and it answers an empty recordset whether or not
 * it updated anything.
 */
#include "dorvane/modules/production/VelPlanLevel.h"

#include "base/VelError.h"
#include "dorvane/modules/production/VelBomTables.h"
#include "dorvane/modules/production/VelProcessPlan.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelModuleOperations.h"
#include "platform/ado/VelRecordset.h"

namespace VelPlanLevelImpl {

QString LT(const char* utf8) { return QString::fromUtf8(utf8); }

TVelRecordsetPtr SetPlanLevel(TVelCallContext& c, const TVelModuleCall& call) {
  const TVelTableColumns cols = VelDataTables::Columns(c, call.Table);
  VelDataTables::RequireReadableTable(c, call.Table);
  const QString code = cols.Has(QStringLiteral("sItemCode")) ? QStringLiteral("sItemCode") : QStringLiteral("sCode");
  // A blank sItemCode falls back to sCode. This choice is separate from the column choice above,
  // so a session sCode can be matched against a sItemCode column.
  const QString item = c.SessionText(QStringLiteral("sItemCode")).trimmed().isEmpty() ? c.SessionText(QStringLiteral("sCode")).trimmed()
                                                                                        : c.SessionText(QStringLiteral("sItemCode")).trimmed();
  const QString level = c.SessionText(QStringLiteral("sPlanLevel")).trimmed();
  if (level != LT("是") && level != LT("否")) throw EVelError(LT("优先级只能是“是”或“否”。"));
  // A missing item or column ends the call quietly, whereas a wrong level has already been refused
  // with an error.
  if (item.isEmpty() || !cols.Has(code) || !cols.Has(QStringLiteral("sPlanLevel"))) return TVelRecordset::Create();
  QStringList set{QStringLiteral("sPlanLevel = ?")};
  QVariantList params{level};
  if (cols.Has(QStringLiteral("hBackColor"))) set << QStringLiteral("hBackColor = ?"), params << (level == LT("是") ? LT("红色") : QString());
  QString where = QStringLiteral("%1 = ?").arg(code);
  params << item;
  // Open plans only: a closed one keeps what it had.
  for (const char* status : {"sStatus", "hStatus"})
    if (cols.Has(QString::fromLatin1(status))) {
      where += QStringLiteral(" AND COALESCE(%1, '') <> ?").arg(QString::fromLatin1(status));
      // COALESCE keeps plans with a null status among the open ones. The loop stops at the first
      // status column found, so sStatus wins over hStatus. Parameters must stay in placeholder
      // order: level, colour, item, status.
      params << LT("3-关闭");
      break;
    }
  c.Exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(call.Table, set.join(QStringLiteral(", ")), where), params);
  return TVelRecordset::Create();
}

}  // namespace VelPlanLevelImpl

void VelPlanLevel::Register() {
  for (const char* m : {"mps", "mes", "mcs", "mrp"}) {
    const QString plan = QString::fromLatin1(m) + QStringLiteral("_plan");
    VelProcessPlan::RegisterOnTable(TVelModuleKind::mkOperation, "设置优先级", plan, VelPlanLevelImpl::SetPlanLevel);
    VelProcessPlan::RegisterOnTable(TVelModuleKind::mkQuery, "子件查询", plan, VelBomTables::Children);
  }
}
