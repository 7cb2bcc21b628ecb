#include "dorvane/modules/trade/VelStockLedger.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelDecimal.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelSysData.h"
#include "platform/ado/VelRecordset.h"

#include <QHash>
#include <QScopeGuard>
#include <optional>

namespace VelStockLedgerImpl {

constexpr int kQtyPlaces = 4;
constexpr int kMoneyPlaces = 2;

struct TMovement {
  QString Store, Item, Rotno, Date;
  TVelDecimal Delta;  // received less issued
  bool Found = false;
  bool SameKey(const TMovement& o) const {
    return Store.compare(o.Store, Qt::CaseInsensitive) == 0 && Item.compare(o.Item, Qt::CaseInsensitive) == 0 &&
           Rotno.compare(o.Rotno, Qt::CaseInsensitive) == 0;
  }
};

// The movements an update's Before read, for its After (by row, on the
// thread that runs the call).
thread_local QHash<qint64, TMovement> tOldMovements;

QString Param(TVelCallContext& c, const char* name) {
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"),
                                {QStringLiteral("库存管理"), QString::fromUtf8(name)});
  rs->First();
  return rs->Eof() ? QString() : rs->AsString(0).trimmed();
}

TVelDecimal Qty(const QVariant& v) { return TVelDecimal::FromDouble(v.toDouble()).Rounded(kQtyPlaces); }

TMovement Read(TVelCallContext& c, qint64 rid) {
  TMovement m;
  TVelRecordsetPtr rs = c.Query(
      QStringLiteral("SELECT sStore, sItemCode, sRotno, dTrxDate, nRecQty, nIssQty FROM stk_trx_detail WHERE rid = ?"), {rid});
  rs->First();
  if (rs->Eof()) return m;
  m.Found = true;
  m.Store = rs->AsString(0);
  m.Item = rs->AsString(1);
  m.Rotno = rs->AsString(2);
  m.Date = rs->AsString(3).left(10);
  m.Delta = Qty(rs->Value(4)) - Qty(rs->Value(5));
  return m;
}

QString ClosedUntil(TVelCallContext& c) { return Param(c, "关帐日期").left(10); }

// Closed: the closing date (read when the caller has not).
void CheckOpen(TVelCallContext& c, const TMovement& m, const std::optional<QString>& Closed = {}) {
  const QString closed = Closed ? *Closed : ClosedUntil(c);
  if (!closed.isEmpty() && !m.Date.isEmpty() && m.Date <= closed)
    throw EVelError(QStringLiteral("库存已关帐至 %1，不能写入 %2 的库存记录。").arg(closed, m.Date));
}

QString Shortage(const TMovement& key, TVelDecimal onHand, TVelDecimal need) {
  return QStringLiteral("商品“%1”在“%2”的库存不足（现有 %3，需要 %4）。").arg(key.Item, key.Store, onHand.ToString(), need.ToString());
}

// The balance row of a key, found through its unique index (store, item
// and lot compared ignoring capitals, as that index does).
const char* const kKeyWhere = " WHERE lower(sStore) = lower(?) AND lower(sItemCode) = lower(?) AND lower(sRotno) = lower(?)";

TVelDecimal OnHand(TVelCallContext& c, const TMovement& key) {
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT nQty FROM stk_balance") + QString::fromLatin1(kKeyWhere),
                                {key.Store, key.Item, key.Rotno});
  rs->First();
  return rs->Eof() ? TVelDecimal() : Qty(rs->Value(0));
}

// nQty plus a quantity, kept to 4 decimals on either engine.
QString AddedQty(TVelCallContext& c) {
  return c.IsPostgreSQL() ? QStringLiteral("CAST(ROUND(CAST(nQty + ? AS NUMERIC), 4) AS DOUBLE PRECISION)")
                          : QStringLiteral("ROUND(nQty + ?, 4)");
}

bool NegativeAllowed(TVelCallContext& c) { return Param(c, "允许负库存") == QStringLiteral("是"); }

// Moves the balance of the movement's key by delta. A receipt dates the
// lot when it is the earliest one there. Negative: whether stock may go
// below zero (read when the caller has not).
void Adjust(TVelCallContext& c, const TMovement& key, TVelDecimal delta, bool receipt, qint64 rid, std::optional<bool> Negative = {}) {
  if (delta.IsZero()) return;
  const QVariantList keys{key.Store, key.Item, key.Rotno};
  const QString where = QString::fromLatin1(kKeyWhere);
  if (delta.IsNegative() && !(Negative ? *Negative : NegativeAllowed(c))) {
    const TVelDecimal need = -delta;
    // Half the last kept place below what is needed still counts as enough:
    // the stored double of a balance kept to 4 decimals.
    const int taken = c.Exec(QStringLiteral("UPDATE stk_balance SET nQty = %1%2 AND nQty >= ?").arg(AddedQty(c), where),
                             QVariantList{delta.ToDouble()} + keys + QVariantList{(need - TVelDecimal::FromRaw(50)).ToDouble()});
    if (taken > 0) return;
    throw EVelError(Shortage(key, OnHand(c, key), need));
  }
  QString set = QStringLiteral("UPDATE stk_balance SET nQty = %1").arg(AddedQty(c));
  QVariantList params{delta.ToDouble()};
  if (receipt && !key.Date.isEmpty()) {
    set += QStringLiteral(", iFirstRid = CASE WHEN dFirstDate = '' OR dFirstDate > ? THEN ? ELSE iFirstRid END"
                          ", dFirstDate = CASE WHEN dFirstDate = '' OR dFirstDate > ? THEN ? ELSE dFirstDate END");
    params << key.Date << rid << key.Date << key.Date;
  }
  if (c.Exec(set + where, params + keys) > 0) return;
  // The first movement of the key makes its row. A caller making the same
  // row at once waits on the unique key here and then finds the row made,
  // so it moves that one instead of failing.
  if (c.Exec(QStringLiteral("INSERT INTO stk_balance (sStore, sItemCode, sRotno, nQty, dFirstDate, iFirstRid) VALUES (?, ?, ?, ?, ?, ?) "
                            "ON CONFLICT (lower(sStore), lower(sItemCode), lower(sRotno)) DO NOTHING"),
             keys + QVariantList{delta.ToDouble(), receipt ? key.Date : QString(), receipt ? rid : 0}) > 0)
    return;
  c.Exec(set + where, params + keys);
}

// Keeps the stored quantities to 4 decimals and the money to 2.
void RoundStored(TVelCallContext& c, qint64 rid) {
  static const char* const qty[] = {"nRecQty", "nIssQty"};
  static const char* const money[] = {"mRecCost", "mIssCost", "mIssAmt"};
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT nRecQty, nIssQty, mRecCost, mIssCost, mIssAmt FROM stk_trx_detail WHERE rid = ?"), {rid});
  rs->First();
  if (rs->Eof()) return;
  QStringList set;
  QVariantList params;
  for (int i = 0; i < 5; ++i) {
    const double stored = rs->Value(i).toDouble();
    const double kept = TVelDecimal::FromDouble(stored).Rounded(i < 2 ? kQtyPlaces : kMoneyPlaces).ToDouble();
    if (kept == stored) continue;
    set << QStringLiteral("%1 = ?").arg(QString::fromLatin1(i < 2 ? qty[i] : money[i - 2]));
    params << kept;
  }
  if (set.isEmpty()) return;
  c.Exec(QStringLiteral("UPDATE stk_trx_detail SET %1 WHERE rid = ?").arg(set.join(QStringLiteral(", "))), params << rid);
}

void Before(TVelCallContext& c, const TVelTableWrite& write) {
  if (write.Kind == TVelWriteKind::wkInsert) return;
  const TMovement old = Read(c, write.Rid);
  if (!old.Found) return;
  CheckOpen(c, old);
  if (write.Kind == TVelWriteKind::wkDelete) {
    Adjust(c, old, -old.Delta, false, write.Rid);
    return;
  }
  tOldMovements.insert(write.Rid, old);
}

// Set while TVelStockIssues writes its rows: it moves their balances itself.
thread_local int tIssuing = 0;

void After(TVelCallContext& c, const TVelTableWrite& write) {
  if (write.Kind == TVelWriteKind::wkDelete || (tIssuing > 0 && write.Kind == TVelWriteKind::wkInsert)) return;
  const TMovement old = write.Kind == TVelWriteKind::wkUpdate ? tOldMovements.take(write.Rid) : TMovement{};
  RoundStored(c, write.Rid);
  const TMovement now = Read(c, write.Rid);
  if (!now.Found) return;
  CheckOpen(c, now);
  if (old.Found && old.SameKey(now)) {
    Adjust(c, now, now.Delta - old.Delta, now.Delta > old.Delta && now.Delta.IsNegative() == false, write.Rid);
    return;
  }
  if (old.Found) Adjust(c, old, -old.Delta, false, write.Rid);
  Adjust(c, now, now.Delta, now.Delta > TVelDecimal(), write.Rid);
}

// ---- first-in-first-out issue ------------------------------------------------

struct TLot {
  QString Rotno;
  TVelDecimal Qty;
  qint64 FirstRid = 0;
};

// The lots of an item at a store holding stock, oldest first: by the date
// of their first receipt there, then by that receipt's row.
QVector<TLot> LotsOldestFirst(TVelCallContext& c, const QString& store, const QString& item) {
  QVector<TLot> lots;
  TVelRecordsetPtr rs = c.Query(
      QStringLiteral("SELECT sRotno, nQty, iFirstRid FROM stk_balance WHERE lower(sStore) = lower(?) AND lower(sItemCode) = lower(?) AND nQty > 0 "
                     "ORDER BY CASE WHEN dFirstDate = '' THEN 1 ELSE 0 END, dFirstDate, iFirstRid, rid%1")
          .arg(c.IsPostgreSQL() ? QStringLiteral(" FOR UPDATE") : QString()),
      {store, item});
  for (rs->First(); !rs->Eof(); rs->Next()) lots.push_back({rs->AsString(0), Qty(rs->Value(1)), rs->AsInteger(2)});
  return lots;
}

// What a lot's first receipt cost for how much: its cost and quantity, else
// its price for one. A part of the lot is priced as part × Amount / Qty.
struct TLotCost {
  TVelDecimal Amount, Qty;
  TVelDecimal Unit() const { return Qty.IsZero() ? TVelDecimal() : Amount.MulDiv(TVelDecimal::FromInt(1), Qty, kQtyPlaces); }
  TVelDecimal Of(TVelDecimal part) const { return Qty.IsZero() ? TVelDecimal() : part.MulDiv(Amount, Qty, kMoneyPlaces); }
};

TLotCost ReceiptCost(TVelCallContext& c, qint64 rid) {
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT nRecQty, nRecPrice, mRecCost FROM stk_trx_detail WHERE rid = ?"), {rid});
  rs->First();
  if (rs->Eof()) return {};
  const TVelDecimal qty = Qty(rs->Value(0));
  const TVelDecimal cost = TVelDecimal::FromDouble(rs->Value(2).toDouble()).Rounded(kMoneyPlaces);
  if (!qty.IsZero() && !cost.IsZero()) return {cost, qty};
  return {TVelDecimal::FromDouble(rs->Value(1).toDouble()), TVelDecimal::FromInt(1)};
}

// What is left of a lot's amount: all it received at its first receipt's
// cost less the cost of its issues so far.
TVelDecimal AmountLeft(TVelCallContext& c, const TLotCost& cost, const QString& store, const QString& item, const QString& lot) {
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT SUM(nRecQty), SUM(mIssCost) FROM stk_trx_detail") + QString::fromLatin1(kKeyWhere),
                                {store, item, lot});
  rs->First();
  if (rs->Eof()) return {};
  return cost.Of(Qty(rs->Value(0))) - TVelDecimal::FromDouble(rs->Value(1).toDouble()).Rounded(kMoneyPlaces);
}

// A row of the values the table has columns for; its rid.
qint64 InsertRow(TVelRecordInserter& Inserter, const TVelParameters& Values) {
  return Inserter.Insert([&Values](const TVelTableColumn& col) -> std::optional<QVariant> {
    if (!Values.Exists(col.Name)) return std::nullopt;
    return Values.GetValue(col.Name);
  });
}

// The rows written, prefixed with the table, in the order written.
TVelRecordsetPtr RowsOf(TVelCallContext& c, const TVelTableColumns& Cols, const QList<qint64>& Rids) {
  QStringList rids;
  for (qint64 rid : Rids) rids << QString::number(rid);
  return c.Query(QStringLiteral("SELECT %1 FROM %2 WHERE rid IN (%3) ORDER BY rid")
                     .arg(VelDataTables::PrefixedSelectList(Cols), Cols.Table, rids.join(QLatin1Char(','))));
}

// The named lot of an item at a store as the only one to take from (its
// balance row locked on PostgreSQL), empty when it holds nothing.
QVector<TLot> NamedLot(TVelCallContext& c, const QString& store, const QString& item, const QString& lot) {
  QVector<TLot> lots;
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sRotno, nQty, iFirstRid FROM stk_balance%1 AND nQty > 0%2")
                                    .arg(QString::fromLatin1(kKeyWhere), c.IsPostgreSQL() ? QStringLiteral(" FOR UPDATE") : QString()),
                                {store, item, lot});
  for (rs->First(); !rs->Eof(); rs->Next()) lots.push_back({rs->AsString(0), Qty(rs->Value(1)), rs->AsInteger(2)});
  return lots;
}

QString Text(const QHash<QString, QVariant>& values, const char* name) {
  return values.value(QString::fromLatin1(name)).toString().trimmed();
}

}  // namespace VelStockLedgerImpl

namespace VelStockLedger {

struct TVelStockIssues::TState {
  TVelCallContext& C;
  TVelTableColumns Cols;
  TVelRecordInserter Inserter;
  bool Negative;        // 库存管理.允许负库存
  QString Closed;       // 库存管理.关帐日期
  QStringList Numbered;  // the columns a numbering rule fills
  QHash<qint64, VelStockLedgerImpl::TLotCost> LotCosts;  // by first receipt
  QHash<QString, QString> LowerNames;    // each column's name in small letters, made once
  TState(TVelCallContext& c, const TVelTableColumns& cols)
      : C(c), Cols(cols), Inserter(c, cols), Negative(VelStockLedgerImpl::NegativeAllowed(c)), Closed(VelStockLedgerImpl::ClosedUntil(c)) {
    for (const TVelTableColumn& col : cols.Columns) LowerNames.insert(col.Name, col.Name.toLower());
    TVelRecordsetPtr rules = c.Query(QStringLiteral("SELECT sFieldName FROM sys_sequenceno WHERE lower(sTableName) = lower(?)"), {cols.Table});
    for (rules->First(); !rules->Eof(); rules->Next())
      if (const TVelTableColumn* col = cols.Find(rules->AsString(0).trimmed())) Numbered << col->Name.toLower();
  }
};

TVelStockIssues::TVelStockIssues(TVelCallContext& c)
    : F(std::make_unique<TState>(c, VelDataTables::Columns(c, QString::fromLatin1(kLedgerTable)))) {}

TVelStockIssues::~TVelStockIssues() = default;

void TVelStockIssues::Reserve(int rows) { F->Inserter.Reserve(rows); }

const TVelTableColumns& TVelStockIssues::Columns() const { return F->Cols; }

QList<qint64> TVelStockIssues::Issue(QHash<QString, QVariant>& values, qint64 OrderNo) {
  using namespace VelStockLedgerImpl;
  TVelCallContext& c = F->C;
  const QString store = Text(values, "sstore");
  const QString item = Text(values, "sitemcode");
  if (store.isEmpty() || item.isEmpty()) throw EVelError(QStringLiteral("出库记录必须有仓库和商品。"));
  const TVelDecimal need = Qty(values.value(QStringLiteral("nissqty")));
  if (need <= TVelDecimal()) throw EVelError(QStringLiteral("出库数量必须大于零。"));
  if (Text(values, "dtrxdate").isEmpty()) values.insert(QStringLiteral("dtrxdate"), VelToday().toString(QStringLiteral("yyyy-MM-dd")));
  // One voucher for every row: the number sent, or the rule's next one.
  for (const QString& column : std::as_const(F->Numbered)) {
    if (!values.value(column).toString().trimmed().isEmpty()) continue;
    TVelParameters numbered;
    for (auto it = values.cbegin(); it != values.cend(); ++it) numbered.SetValue(it.key(), it.value());
    VelNumberEmptyColumns(c, F->Cols, numbered);
    for (const QString& n : std::as_const(F->Numbered)) values.insert(n, numbered.GetValue(n));
    break;
  }
  const TVelDecimal salePrice = TVelDecimal::FromDouble(values.value(QStringLiteral("nissprice")).toDouble());
  TMovement key{store, item, {}, Text(values, "dtrxdate").left(10), {}, true};

  // The lots to take, oldest first; what the lots lack goes on the newest
  // one (or on no lot) only where stock may go below zero.
  struct TTake {
    TLot Lot;
    TVelDecimal Qty;
  };
  QVector<TTake> takes;
  TVelDecimal left = need, onHand;
  const QString named = Text(values, "srotno");
  const QVector<TLot> lots = named.isEmpty() ? LotsOldestFirst(c, store, item) : NamedLot(c, store, item, named);
  for (const TLot& lot : lots) {
    onHand = onHand + lot.Qty;
    if (left.IsZero()) continue;
    const TVelDecimal take = lot.Qty < left ? lot.Qty : left;
    takes.push_back({lot, take});
    left = left - take;
  }
  if (!left.IsZero()) {
    if (!F->Negative) throw EVelError(Shortage(key, onHand, need));
    if (takes.isEmpty()) takes.push_back({TLot{named, {}, 0}, left});
    else takes.back().Qty = takes.back().Qty + left;
  }
  CheckOpen(c, key, F->Closed);

  // Each row as the table's writer keeps it (quantities to 4 places, money
  // to 2), and its balance moved by its issue.
  values.insert(QStringLiteral("nrecqty"), 0);
  values.insert(QStringLiteral("mreccost"), TVelDecimal::FromDouble(values.value(QStringLiteral("mreccost")).toDouble()).Rounded(kMoneyPlaces).ToDouble());
  values.insert(QStringLiteral("scalcstatus"), QStringLiteral("未核"));
  F->Inserter.Reserve(int(takes.size()));
  QList<qint64> rids;
  for (const TTake& t : takes) {
    // A part of a lot at its share of the lot's cost, rounded once to the
    // cent; the issue that empties the lot takes what is left of its amount,
    // so the parts add up to what the lot cost.
    TLotCost cost;
    if (t.Lot.FirstRid > 0) {
      auto known = F->LotCosts.constFind(t.Lot.FirstRid);
      if (known == F->LotCosts.constEnd()) known = F->LotCosts.insert(t.Lot.FirstRid, ReceiptCost(c, t.Lot.FirstRid));
      cost = known.value();
    }
    TVelDecimal issCost = cost.Of(t.Qty);
    if (t.Lot.FirstRid > 0 && t.Qty >= t.Lot.Qty)
      issCost = AmountLeft(c, cost, store, item, t.Lot.Rotno) + cost.Of(t.Qty - t.Lot.Qty);
    values.insert(QStringLiteral("srotno"), t.Lot.Rotno);
    values.insert(QStringLiteral("nissqty"), t.Qty.ToDouble());
    values.insert(QStringLiteral("nisscostprice"), cost.Unit().ToDouble());
    values.insert(QStringLiteral("misscost"), issCost.ToDouble());
    values.insert(QStringLiteral("missamt"), (t.Qty * salePrice).Rounded(kMoneyPlaces).ToDouble());
    qint64 rid = 0;
    {
      ++tIssuing;
      const auto done = qScopeGuard([] { --tIssuing; });
      rid = F->Inserter.Insert(
          [&values, &lower = F->LowerNames](const TVelTableColumn& col) -> std::optional<QVariant> {
            const auto name = lower.constFind(col.Name);
            const auto it = values.constFind(name != lower.constEnd() ? name.value() : col.Name.toLower());
            if (it == values.constEnd()) return std::nullopt;
            return it.value();
          },
          OrderNo);
    }
    key.Rotno = t.Lot.Rotno;
    Adjust(c, key, -t.Qty, false, rid, F->Negative);
    rids << rid;
  }
  return rids;
}

}  // namespace VelStockLedger

namespace VelStockLedgerImpl {

void FIFOIssue(TVelCallContext& c) {
  VelDataTables::RequireAddRights(c);
  const QString table = VelDataTables::CallTable(c);
  if (table.compare(QString::fromLatin1(VelStockLedger::kLedgerTable), Qt::CaseInsensitive) != 0)
    throw EVelError(QStringLiteral("先进先出出库只能写入库存明细（%1）。").arg(QString::fromLatin1(VelStockLedger::kLedgerTable)));
  const TVelTableColumns cols = VelDataTables::RequireTable(c, table);
  VelDataTables::RequireFunctionTable(c, cols.Table);

  QHash<QString, QVariant> values;
  for (int i = 0, n = c.Session.Count(); i < n; ++i) values.insert(c.Session.GetName(i).toLower(), c.Session.GetValueAt(i));
  values.insert(QStringLiteral("srotno"), QString());
  VelStockLedger::TVelStockIssues issues(c);
  const QList<qint64> rids = issues.Issue(values);
  VelCloseSourceRow(c);
  c.Answer(RowsOf(c, cols, rids));
}

// 入库: one receipt row of the session values at the store, item and lot
// sent, under the voucher number sent or the numbering rule's next one; its
// cost is the one sent or quantity × price to the cent.
TVelRecordsetPtr Receive(TVelCallContext& c, const TVelModuleCall&) {
  VelDataTables::RequireAddRights(c);
  const TVelTableColumns cols = VelDataTables::RequireTable(c, QString::fromLatin1(VelStockLedger::kLedgerTable));
  TVelParameters values;
  values.AddParamstr(c.Session.Str());
  if (values.GetValue(QStringLiteral("sStore")).toString().trimmed().isEmpty() ||
      values.GetValue(QStringLiteral("sItemCode")).toString().trimmed().isEmpty())
    throw EVelError(QStringLiteral("入库记录必须有仓库和商品。"));
  const TVelDecimal qty = Qty(values.GetValue(QStringLiteral("nRecQty")));
  if (qty <= TVelDecimal()) throw EVelError(QStringLiteral("入库数量必须大于零。"));
  if (values.GetValue(QStringLiteral("dTrxDate")).toString().trimmed().isEmpty())
    values.SetValue(QStringLiteral("dTrxDate"), VelToday().toString(QStringLiteral("yyyy-MM-dd")));
  VelNumberEmptyColumns(c, cols, values);
  values.SetValue(QStringLiteral("nRecQty"), qty.ToDouble());
  values.SetValue(QStringLiteral("nIssQty"), 0);
  if (TVelDecimal::FromDouble(values.GetValue(QStringLiteral("mRecCost")).toDouble()).IsZero()) {
    const TVelDecimal price = TVelDecimal::FromDouble(values.GetValue(QStringLiteral("nRecPrice")).toDouble());
    values.SetValue(QStringLiteral("mRecCost"), (qty * price).Rounded(kMoneyPlaces).ToDouble());
  }
  TVelRecordInserter inserter(c, cols);
  return RowsOf(c, cols, {InsertRow(inserter, values)});
}

}  // namespace VelStockLedgerImpl

namespace VelStockLedger {

TVelTableWriter Writer() {
  TVelTableWriter w;
  w.Table = QString::fromLatin1(kLedgerTable);
  w.Before = VelStockLedgerImpl::Before;
  w.After = VelStockLedgerImpl::After;
  w.LogicRefusal = QString::fromUtf8(kLogicRefusal);
  return w;
}

TVelTableWriter BalanceWriter() {
  TVelTableWriter w;
  w.Table = QString::fromLatin1(kBalanceTable);
  w.Before = [](TVelCallContext&, const TVelTableWrite&) { throw EVelError(QString::fromUtf8(kLogicRefusal)); };
  w.LogicRefusal = QString::fromUtf8(kLogicRefusal);
  return w;
}

void FIFOIssue(TVelCallContext& c) { VelStockLedgerImpl::FIFOIssue(c); }

TVelModuleOperation ReceiveOperation() {
  TVelModuleOperation op;
  op.Kind = TVelModuleKind::mkOperation;
  op.Name = QString::fromUtf8(kReceiveOperation);
  op.Table = QString::fromLatin1(kLedgerTable);
  op.Handler = VelStockLedgerImpl::Receive;
  return op;
}

}  // namespace VelStockLedger
