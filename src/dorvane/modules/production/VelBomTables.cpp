/*
 * Reads a module's item and BOM tables into a TVelBomGraph and answers from it: explosions, single
 * levels, depth checks and the low-level codes stored after a write. Source settles the table's
 * shape from its columns; Load then reads the items before the BOM, because the voucher shape
 * needs the voucher names found on the item rows. A graph is built anew for each call and none is
 * kept. The server methods check rights on the resolved table before loading, and leave walking
 * and loop finding to the graph.
 */
#include "dorvane/modules/production/VelBomTables.h"

#include "base/VelError.h"
#include "dorvane/modules/production/VelProcessPlan.h"
#include "dorvane/objects/VelDataTables.h"
#include "platform/ado/VelRecordset.h"

#include <QHash>
#include <vector>

namespace VelBomTablesImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// "col" when the table has it, else an empty text under that name.
QString ColumnOrEmpty(const TVelTableColumns& t, const char* column) {
  const QString name = QString::fromLatin1(column);
  return t.Has(name) ? name : QStringLiteral("'' AS %1").arg(name);
}

// The row order fixed here is also the order in which items and edges enter the graph. The
// caller's key leads, then orderno and rid where the table has them: "sVocno" can give " ORDER BY
// sVocno, orderno, rid". Without any key the answer is empty and the statement stays valid.
QString OrderBy(const TVelTableColumns& t, const QString& first = {}) {
  QStringList keys;
  if (!first.isEmpty()) keys << first;
  if (t.Has(QStringLiteral("orderno"))) keys << QStringLiteral("orderno");
  if (t.Has(QStringLiteral("rid"))) keys << QStringLiteral("rid");
  return keys.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", "));
}

// Adds the item rows to the graph and collects, in the same read, the voucher each item names as
// its BOM. Without an item table the graph holds just the codes met on BOM lines.
void LoadItems(TVelCallContext& c, const TVelBomSource& s, TVelBomGraph& g, QHash<QString, QString>* bomCodes,
               const TVelBomItemColumns* more) {
  if (s.ItemTable.isEmpty()) return;
  const TVelTableColumns t = VelDataTables::Columns(c, s.ItemTable);
  // Only the table's own columns are selected (a missing one reads as
  // empty), so every column of the answer has its declared type.
  QStringList select{QStringLiteral("sCode")};
  // Appends a column the table has and answers its field position, or -1, which text() below reads
  // as empty. sCode is field 0, so a table with sName and sBOMCode but no sUom gives name 1, uom
  // -1 and bom 2.
  const auto column = [&](const char* name) {
    const QString n = QString::fromLatin1(name);
    if (!t.Has(n)) return -1;
    select << n;
    return int(select.size()) - 1;
  };
  // A caller that shows no spec, type or store does not read them.
  const bool lean = more && more->NameAndUomOnly;
  const int name = column("sName"), uom = column("sUom"), bom = column("sBOMCode");
  const int spec = lean ? -1 : column("sSpec"), type = lean ? -1 : column("sType"), store = lean ? -1 : column("sStore");
  // Taken before the caller's columns are appended, so it is the position of the first of them.
  const int firstMore = int(select.size());
  if (more) select << more->Columns;
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT %1 FROM %2%3").arg(select.join(QStringLiteral(", ")), s.ItemTable, OrderBy(t)));
  const int count = rs->RecordCount();
  g.Reserve(count);
  // The cells read in place by row.
  const auto text = [&rs](int row, int field) { return field < 0 ? QString() : rs->TextAt(row, field); };
  QString owned;
  for (int r = 0; r < count; ++r) {
    const QStringView code = rs->TextViewOr(r, 0, owned).trimmed();
    // A row with a blank code gets no item and no Row callback.
    if (code.isEmpty()) continue;
    TVelBomItem item;
    item.Name = text(r, name);
    item.Uom = text(r, uom);
    item.Spec = text(r, spec);
    item.Type = text(r, type);
    item.Store = text(r, store);
    const int index = g.AddItem(code, std::move(item));
    if (more && more->Row) more->Row(index, *rs, r, firstMore);
    // Voucher names are trimmed like the numbers LoadVouchers compares them with. When two rows
    // share a code, the later non-blank name replaces the earlier.
    if (bomCodes && bom >= 0) {
      const QString voucher = rs->TextAt(r, bom).trimmed();
      if (!voucher.isEmpty()) bomCodes->insert(g.Item(index).Code, voucher);
    }
  }
}

// Product stays empty and ProductRid -1 until an output row is met; with several output rows the
// last one read names the product. A voucher left without a product yields no edges.
struct TVoucher {
  QString Product;
  qint64 ProductRid = -1;
  std::vector<std::pair<QString, double>> Inputs;
};

// Gathers whole vouchers, then picks one per product, then adds the edges of the picked ones.
// Edges have to wait for the end of the read, because a later voucher can replace an earlier
// choice and the graph offers no way to remove a line.
void LoadVouchers(TVelCallContext& c, const TVelBomSource& s, TVelBomGraph& g, const QHash<QString, QString>& bomCodes,
                  const QString& preferVoucher) {
  const TVelTableColumns t = VelDataTables::Columns(c, s.BomTable);
  // Literals stand in for missing columns so that the field positions read below stay the same.
  // With every rid 0 no voucher is newer than another, and the first one read is kept.
  const QString rid = t.Has(QStringLiteral("rid")) ? QStringLiteral("rid") : QStringLiteral("0 AS rid");
  const QString qty = t.Has(QStringLiteral("nInRate")) ? QStringLiteral("nInRate") : QStringLiteral("1 AS nInRate");
  // Process BOMs are no product structure.
  const bool kinds = t.Has(QStringLiteral("sKind"));
  // COALESCE keeps the rows whose sKind is null: in SQL, null <> 'x' is not true, so they would
  // drop out.
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sVocno, sDirection, %1, %2, %3 FROM %4%5%6")
                                    .arg(s.CodeColumn, qty, rid, s.BomTable,
                                         kinds ? QStringLiteral(" WHERE COALESCE(sKind, '') <> ?") : QString(), OrderBy(t, QStringLiteral("sVocno"))),
                                kinds ? QVariantList{S("工艺料单")} : QVariantList{});
  // A QHash has no fixed order, so the voucher numbers are kept here as first read; this order
  // settles ties and the order of the edges.
  QStringList order;
  QHash<QString, TVoucher> vouchers;
  const QString output = S("产出");
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QString vocno = rs->AsString(0).trimmed();
    const QString code = rs->AsString(2).trimmed();
    if (vocno.isEmpty() || code.isEmpty()) continue;
    // Must stand before the next line, whose operator[] creates the entry.
    if (!vouchers.contains(vocno)) order << vocno;
    TVoucher& v = vouchers[vocno];
    if (rs->AsString(1).trimmed() == output) {
      v.Product = code;
      v.ProductRid = rs->AsInteger(4);
    } else {
      v.Inputs.emplace_back(code, rs->AsFloat(3));
    }
  }
  // Each product's BOM: the preferred voucher, else the one its item row
  // names, else its newest.
  QHash<QString, QString> chosen;
  // Starts from the newest voucher, judged by the rid of its output row: of two vouchers of one
  // product with rids 5 and 9, the second is chosen.
  for (const QString& vocno : order) {
    const TVoucher& v = vouchers[vocno];
    if (v.Product.isEmpty()) continue;
    auto it = chosen.find(v.Product);
    if (it == chosen.end()) chosen.insert(v.Product, vocno);
    else if (vouchers[it.value()].ProductRid < v.ProductRid) it.value() = vocno;
  }
  // The voucher named on the item row replaces the newest, provided it produces that very item. A
  // name that matches no voucher gives a default TVoucher, whose empty product equals no item
  // code, so the earlier choice stands.
  for (auto it = bomCodes.constBegin(); it != bomCodes.constEnd(); ++it)
    if (vouchers.value(it.value()).Product == it.key()) chosen.insert(it.key(), it.value());
  // Comes last so that it overrides both choices above; a voucher without a known product changes
  // nothing.
  if (!vouchers.value(preferVoucher).Product.isEmpty()) chosen.insert(vouchers[preferVoucher].Product, preferVoucher);
  for (const QString& vocno : order) {
    const TVoucher& v = vouchers[vocno];
    if (v.Product.isEmpty() || chosen.value(v.Product) != vocno) continue;
    for (const auto& [code, rate] : v.Inputs) g.AddEdge(v.Product, code, rate);
  }
}

// Each row becomes one edge. A table without nQty counts one unit of the child per parent, and a
// row with either code blank is skipped.
void LoadLines(TVelCallContext& c, const TVelBomSource& s, TVelBomGraph& g) {
  const TVelTableColumns t = VelDataTables::Columns(c, s.BomTable);
  const QString qty = t.Has(QStringLiteral("nQty")) ? QStringLiteral("nQty") : QStringLiteral("1 AS nQty");
  TVelRecordsetPtr rs =
      c.Query(QStringLiteral("SELECT sProductCode, sItemCode, %1 FROM %2%3").arg(qty, s.BomTable, OrderBy(t)));
  QString ownedParent, ownedChild;
  for (int r = 0, n = rs->RecordCount(); r < n; ++r) {
    const QStringView parent = rs->TextViewOr(r, 0, ownedParent).trimmed();
    const QStringView child = rs->TextViewOr(r, 1, ownedChild).trimmed();
    if (!parent.isEmpty() && !child.isEmpty()) g.AddEdge(parent, child, rs->FloatAt(r, 2));
  }
}

TVelRecordsetPtr BomRows() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("iLevel"), TVelFieldType::ftInteger);
  for (const char* f : {"sCode", "sName", "sSpec", "sType", "sUom", "sStore"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 100);
  rs->AddField(QStringLiteral("nInRate"), TVelFieldType::ftFloat);
  return rs;
}

// The values go in by position and must keep the field order of BomRows.
void AddRow(TVelRecordset& rs, int level, const TVelBomItem& item, const QVariant& rate) {
  rs.AppendRecord({level, item.Code, item.Name, item.Spec, item.Type, item.Uom, item.Store, rate});
}

// The row limit covers the whole answer, so rows already in rs are taken off first: with a limit
// of 1000 and the product's own row present, 999 are left for the components.
void AddExplosion(TVelCallContext& c, const TVelBomGraph& g, const QString& code, TVelRecordset& rs) {
  const qint64 room = qint64(c.Options.MaxAnswerRows) - rs.RecordCount();
  for (const TVelBomRow& row : g.Explode(code, room)) AddRow(rs, row.Level, g.Item(row.Item), row.Qty);
}

// The call's function usable and the module's tables among what it may read.
void RequireBomRights(TVelCallContext& c, const TVelBomSource& s) {
  VelDataTables::RequireRights(c, QString());
  VelDataTables::RequireReadableTable(c, s.BomTable);
}

void Recompute(TVelCallContext& c, const TVelBomSource& s) {
  TVelBomGraph g = VelBomTables::Load(c, s);
  QString loop;
  // Thrown before any level is stored, since the codes are incomplete after a loop.
  if (!g.ComputeLowLevels(&loop)) throw EVelError(loop);
  if (s.ItemTable.isEmpty() || !VelDataTables::Columns(c, s.ItemTable).Has(QStringLiteral("iLowLevel"))) return;
  TVelRecordsetPtr stored = c.Query(QStringLiteral("SELECT sCode, iLowLevel FROM %1").arg(s.ItemTable));
  for (stored->First(); !stored->Eof(); stored->Next()) {
    const int index = g.IndexOf(stored->AsString(0).trimmed());
    if (index < 0) continue;
    const int level = g.LowLevel(index);
    // A null is written even where its number reading equals the level, so that an item at level 0
    // gets a stored 0.
    if (stored->AsInteger(1) == level && !stored->IsNull(1)) continue;
    // The code goes back untrimmed, as the WHERE has to match the stored text; trimming served the
    // graph lookup alone.
    c.Exec(QStringLiteral("UPDATE %1 SET iLowLevel = ? WHERE sCode = ?").arg(s.ItemTable), {level, stored->AsString(0)});
  }
}

}  // namespace VelBomTablesImpl

namespace VelBomTables {

using namespace VelBomTablesImpl;

const QStringList& Modules() {
  static const QStringList modules{QStringLiteral("mps"), QStringLiteral("mes"), QStringLiteral("mcs"), QStringLiteral("mrp"),
                                   QStringLiteral("pdm")};
  return modules;
}

// Makes the same column tests as Source but answers false where Source raises, so that Writer can
// pass over a foreign table. Tables with sVocno and sDirection are judged as vouchers, whatever
// product columns they also have.
bool KnownShape(TVelCallContext& c, const QString& module) {
  const TVelTableColumns bom = VelDataTables::Columns(c, module + QStringLiteral("_bom"));
  if (bom.Has(QStringLiteral("sVocno")) && bom.Has(QStringLiteral("sDirection")))
    return bom.Has(QStringLiteral("sItemCode")) || bom.Has(QStringLiteral("sCode"));
  return bom.Has(QStringLiteral("sProductCode")) && bom.Has(QStringLiteral("sItemCode"));
}

TVelBomSource Source(TVelCallContext& c, const QString& module) {
  const QString item = module + QStringLiteral("_item");
  return Source(c, module, module + QStringLiteral("_bom"), VelDataTables::Columns(c, item).Columns.isEmpty() ? QString() : item);
}

TVelBomSource Source(TVelCallContext& c, const QString& module, const QString& bomTable, const QString& itemTable) {
  TVelBomSource s;
  s.Module = module;
  s.BomTable = bomTable;
  const TVelTableColumns bom = VelDataTables::Columns(c, s.BomTable);
  if (bom.Columns.isEmpty()) throw EVelError(S("没有找到 %1 料单表。").arg(s.BomTable));
  s.ItemTable = itemTable;
  s.Voucher = bom.Has(QStringLiteral("sVocno")) && bom.Has(QStringLiteral("sDirection"));
  if (s.Voucher) {
    s.CodeColumn = bom.Has(QStringLiteral("sItemCode")) ? QStringLiteral("sItemCode") : QStringLiteral("sCode");
    if (!bom.Has(s.CodeColumn)) throw EVelError(S("料单表 %1 没有物料编码列。").arg(s.BomTable));
  } else if (!bom.Has(QStringLiteral("sProductCode")) || !bom.Has(QStringLiteral("sItemCode"))) {
    throw EVelError(S("料单表 %1 没有物料编码列。").arg(s.BomTable));
  }
  return s;
}

// bomCodes must be filled by the item read before LoadVouchers uses it; LoadLines has no need of
// it.
TVelBomGraph Load(TVelCallContext& c, const TVelBomSource& source, const QString& preferVoucher, const TVelBomItemColumns* more) {
  TVelBomGraph g;
  QHash<QString, QString> bomCodes;
  LoadItems(c, source, g, &bomCodes, more);
  if (source.Voucher) LoadVouchers(c, source, g, bomCodes, preferVoucher);
  else LoadLines(c, source, g);
  return g;
}

// The hook holds its own copy of module because it runs after this function has returned.
TVelTableWriter Writer(const QString& module) {
  TVelTableWriter w;
  w.Table = module + QStringLiteral("_bom");
  // A table of that name in neither shape is not a BOM this writer knows.
  w.After = [module](TVelCallContext& c, const TVelTableWrite& write) {
    if (!KnownShape(c, module)) return;
    VelProcessPlan::AfterVoucherWrite(c, write, module);
    Recompute(c, Source(c, module));
  };
  return w;
}

void GetBom(TVelCallContext& c, const QString& module) {
  const TVelBomSource s = Source(c, module);
  RequireBomRights(c, s);
  const QString code = c.SessionText(module + QStringLiteral("_item_sCode")).trimmed();
  TVelRecordsetPtr rs = BomRows();
  if (!code.isEmpty()) AddExplosion(c, Load(c, s), code, *rs);
  rs->First();
  c.Answer(rs);
}

// Shows the voucher as its product's BOM even where another voucher would normally be chosen. The
// product comes first as a level 0 row without a rate, followed by its components.
void GetBomByVocno(TVelCallContext& c) {
  const TVelBomSource s = Source(c, QStringLiteral("pdm"));
  RequireBomRights(c, s);
  if (!s.Voucher) throw EVelError(S("料单表 %1 不是料单单据。").arg(s.BomTable));
  const QString vocno = c.SessionText(QStringLiteral("sVocno")).trimmed();
  TVelRecordsetPtr head = c.Query(QStringLiteral("SELECT %1 FROM %2 WHERE sVocno = ? AND sDirection = ?").arg(s.CodeColumn, s.BomTable),
                                  {vocno, S("产出")});
  head->First();
  if (vocno.isEmpty() || head->Eof()) throw EVelError(S("没有找到料单 %1。").arg(vocno));
  const QString product = head->AsString(0).trimmed();
  const TVelBomGraph g = Load(c, s, vocno);
  TVelRecordsetPtr rs = BomRows();
  const int index = g.IndexOf(product);
  if (index >= 0) {
    AddRow(*rs, 0, g.Item(index), QVariant());
    AddExplosion(c, g, product, *rs);
  }
  rs->First();
  c.Answer(rs);
}

void BomLevelCheck(TVelCallContext& c) {
  const TVelBomSource s = Source(c, QStringLiteral("mps"));
  RequireBomRights(c, s);
  QString table = VelDataTables::CallTable(c);
  if (table.isEmpty()) table = s.BomTable;
  QString product = c.SessionText(table + QStringLiteral("_sProductCode")).trimmed();
  if (product.isEmpty()) product = c.SessionText(QStringLiteral("sProductCode")).trimmed();
  bool ok = false;
  const int maxLevel = c.SessionText(QStringLiteral("MaxLevel")).trimmed().toInt(&ok);
  if (!ok || maxLevel < 1) throw EVelError(S("请输入料单所允许的最大层次。"));
  const int depth = Load(c, s).Depth(product);
  c.Answer();
  // With MaxLevel 3, a depth of 3 answers 3, and a depth of 4 answers -1 just as a loop does. A
  // product without components answers 0.
  c.Result.rstno = depth < 0 || depth > maxLevel ? -1 : depth;
}

// The module is the part of the table name before the first underscore, so a call on mps_plan
// reads the BOM of mps. The code is the first non-blank of three session fields.
TVelRecordsetPtr Children(TVelCallContext& c, const TVelModuleCall& call) {
  const QString module = call.Table.section(QLatin1Char('_'), 0, 0).toLower();
  const TVelBomSource s = Source(c, module);
  // Asked on a plan table, the plans' function need not read the BOM itself.
  VelDataTables::RequireReadableTable(c, call.Table.endsWith(QStringLiteral("_plan"), Qt::CaseInsensitive) ? call.Table : s.BomTable);
  QString code;
  for (const char* name : {"sProductCode", "sItemCode", "sCode"}) {
    code = c.SessionText(QString::fromLatin1(name)).trimmed();
    if (!code.isEmpty()) break;
  }
  const TVelBomGraph g = Load(c, s);
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"sItemCode", "sItemName", "sItemSpec", "sItemType", "sItemUom"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 100);
  rs->AddField(QStringLiteral("nQty"), TVelFieldType::ftFloat);
  for (const TVelBomRow& row : g.Children(code)) {
    const TVelBomItem& item = g.Item(row.Item);
    rs->AppendRecord({item.Code, item.Name, item.Spec, item.Type, item.Uom, row.Qty});
  }
  rs->First();
  return rs;
}

}  // namespace VelBomTables
