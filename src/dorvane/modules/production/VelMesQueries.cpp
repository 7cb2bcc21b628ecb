/*
 * Turns the production notice held in the call's session into lists of components, routings and
 * tasks. Registration ties each handler to a query name and a table; a handler first demands read
 * access to the table the call names, then reads its inputs from the session and fills a fresh
 * in-memory recordset. The handlers share no state and write nothing back to the database. With
 * nothing to list, the caller still receives a recordset with its columns, just without rows.
 */
#include "dorvane/modules/production/VelMesQueries.h"

#include "base/VelError.h"
#include "core/VelDecimal.h"
#include "dorvane/modules/production/VelBomGraph.h"
#include "dorvane/modules/production/VelBomTables.h"
#include "dorvane/modules/production/VelProcessPlan.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelModuleOperations.h"
#include "platform/ado/VelRecordset.h"

#include <initializer_list>

namespace VelMesQueriesImpl {

// Decodes as UTF-8 because the message texts are Chinese; fromLatin1, used here for ASCII names,
// would garble them.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kRoutingTable = QStringLiteral("aps_routing");

// The notice's item: sItemCode, else sCode.
QString Item(TVelCallContext& c) {
  for (const char* name : {"sItemCode", "sCode"}) {
    const QString code = c.SessionText(QString::fromLatin1(name)).trimmed();
    // Trimming comes first, so a sItemCode of only blanks still falls through to sCode.
    if (!code.isEmpty()) return code;
  }
  return {};
}

// A number the session sends; text that does not read is refused.
TVelDecimal Quantity(TVelCallContext& c, const char* name) {
  const QString text = c.SessionText(QString::fromLatin1(name)).trimmed();
  if (text.isEmpty()) return TVelDecimal();
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok) throw EVelError(S("数量“%1”不是数字。").arg(text));
  return TVelDecimal::FromDouble(value);
}

// An empty answer: these text columns, then these number columns.
TVelRecordsetPtr NewRows(std::initializer_list<const char*> texts, std::initializer_list<const char*> numbers) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  // AppendRecord fills fields by position, so callers must list their values in this order, texts
  // before numbers.
  for (const char* f : texts) rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 100);
  for (const char* f : numbers) rs->AddField(QString::fromLatin1(f), TVelFieldType::ftFloat);
  return rs;
}

TVelRecordsetPtr Children(TVelCallContext& c, const TVelModuleCall& call) {
  VelDataTables::RequireReadableTable(c, call.Table);
  const QString item = Item(c);
  const TVelDecimal made = Quantity(c, "nMakeQty");
  const TVelBomGraph g = VelBomTables::Load(c, VelBomTables::Source(c, QStringLiteral("mcs")));
  TVelRecordsetPtr rs = NewRows({"sItemCode", "sItemName", "sItemSpec", "sItemType", "sItemUom"}, {"nQty", "nDrawQty"});
  for (const TVelBomRow& row : g.Children(item)) {
    const TVelBomItem& child = g.Item(row.Item);
    const TVelDecimal usage = TVelDecimal::FromDouble(row.Qty);
    // Only the product is rounded, never the usage: 3 × 0.12342 = 0.37026 gives 0.3703, whereas
    // rounding the usage first would give 0.3702.
    rs->AppendRecord({child.Code, child.Name, child.Spec, child.Type, child.Uom, usage.ToDouble(), (made * usage).Rounded(4).ToDouble()});
  }
  rs->First();
  return rs;
}

TVelRecordsetPtr Routings(TVelCallContext& c, const TVelModuleCall& call) {
  VelDataTables::RequireReadableTable(c, call.Table);
  const TVelTableColumns cols = VelDataTables::Columns(c, kRoutingTable);
  TVelRecordsetPtr rs = NewRows({"sProcNo", "sDescr"}, {});
  const QString item = Item(c);
  if (cols.Columns.isEmpty() || item.isEmpty()) return rs;
  // Grouping leaves one row per sVocno, so the name needs an aggregate: a routing whose rows say
  // "A" and "B" is listed once, as "A".
  const QString descr = cols.Has(QStringLiteral("sRouteName")) ? QStringLiteral("MIN(sRouteName)") : QStringLiteral("''");
  const TVelRecordsetPtr found =
      c.Query(QStringLiteral("SELECT sVocno, %1 FROM %2 WHERE sItemCode = ? GROUP BY sVocno ORDER BY sVocno").arg(descr, kRoutingTable), {item});
  for (found->First(); !found->Eof(); found->Next()) rs->AppendRecord({found->AsString(0), found->AsString(1)});
  rs->First();
  return rs;
}

TVelRecordsetPtr Tasks(TVelCallContext& c, const TVelModuleCall& call) {
  VelDataTables::RequireReadableTable(c, call.Table);
  const TVelTableColumns cols = VelDataTables::Columns(c, kRoutingTable);
  TVelRecordsetPtr rs = NewRows({"sProcNo", "sOrderNo", "sProcName", "sPhase", "sItemCode", "sItemName", "sMakeno"}, {"nMakeQty"});
  const QString routing = c.SessionText(QStringLiteral("sProcNo")).trimmed();
  // Leaves before the quantity is read, so a malformed nMakeQty raises no error while no routing
  // is chosen.
  if (cols.Columns.isEmpty() || routing.isEmpty()) return rs;
  const TVelDecimal made = Quantity(c, "nMakeQty");
  // A column the table lacks becomes an empty literal, which keeps the three SELECT positions read
  // below in place.
  const auto col = [&](const char* name) {
    return cols.Has(QString::fromLatin1(name)) ? QString::fromLatin1(name) : QStringLiteral("''");
  };
  // The routing must be the notice's item's: another item's processes are
  // not this notice's tasks.
  const TVelRecordsetPtr found =
      c.Query(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE sVocno = ? AND sItemCode = ? ORDER BY %1, rid")
                  .arg(col("sOrderNo"), col("sProcName"), col("sPhase"), kRoutingTable),
              {routing, Item(c)});
  // Each process carries the notice's full quantity, not a share: 100 pieces over three processes
  // give three rows of 100.
  for (found->First(); !found->Eof(); found->Next())
    rs->AppendRecord({routing, found->AsString(0), found->AsString(1), found->AsString(2), Item(c), c.SessionText(QStringLiteral("sItemName")),
                      c.SessionText(QStringLiteral("sMakeno")), made.ToDouble()});
  rs->First();
  return rs;
}

}  // namespace VelMesQueriesImpl

void VelMesQueries::Register() {
  using namespace VelMesQueriesImpl;
  VelProcessPlan::RegisterOnTable(TVelModuleKind::mkQuery, "子件查询", QString::fromLatin1(kDrawTable), Children);
  // Shares its table with the task query below, so the name alone tells the two apart.
  VelProcessPlan::RegisterOnTable(TVelModuleKind::mkQuery, "工序编号查询", QString::fromLatin1(kTaskTable), Routings);
  VelProcessPlan::RegisterOnTable(TVelModuleKind::mkQuery, "需生成任务查询", QString::fromLatin1(kTaskTable), Tasks);
}
