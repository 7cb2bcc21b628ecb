#include "dorvane/modules/trade/VelStockLedger.h"

#include "base/VelError.h"
#include "core/VelDecimal.h"
#include "platform/ado/VelRecordset.h"

#include <QHash>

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

void CheckOpen(TVelCallContext& c, const TMovement& m) {
  const QString closed = Param(c, "关帐日期").left(10);
  if (!closed.isEmpty() && !m.Date.isEmpty() && m.Date <= closed)
    throw EVelError(QStringLiteral("库存已关帐至 %1，不能写入 %2 的库存记录。").arg(closed, m.Date));
}

// nQty plus a quantity, kept to 4 decimals on either engine.
QString AddedQty(TVelCallContext& c) {
  return c.IsPostgreSQL() ? QStringLiteral("CAST(ROUND(CAST(nQty + ? AS NUMERIC), 4) AS DOUBLE PRECISION)")
                          : QStringLiteral("ROUND(nQty + ?, 4)");
}

// Moves the balance of the movement's key by delta. A receipt dates the
// lot when it is the earliest one there.
void Adjust(TVelCallContext& c, const TMovement& key, TVelDecimal delta, bool receipt, qint64 rid) {
  if (delta.IsZero()) return;
  const QVariantList keys{key.Store, key.Item, key.Rotno};
  const QString where = QStringLiteral(" WHERE sStore = ? AND sItemCode = ? AND sRotno = ?");
  if (delta.IsNegative() && Param(c, "允许负库存") != QStringLiteral("是")) {
    const TVelDecimal need = -delta;
    // Half the last kept place below what is needed still counts as enough:
    // the stored double of a balance kept to 4 decimals.
    const int taken = c.Exec(QStringLiteral("UPDATE stk_balance SET nQty = %1%2 AND nQty >= ?").arg(AddedQty(c), where),
                             QVariantList{delta.ToDouble()} + keys + QVariantList{(need - TVelDecimal::FromRaw(50)).ToDouble()});
    if (taken > 0) return;
    TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT nQty FROM stk_balance") + where, keys);
    rs->First();
    const TVelDecimal onHand = rs->Eof() ? TVelDecimal() : Qty(rs->Value(0));
    throw EVelError(QStringLiteral("商品“%1”在“%2”的库存不足（现有 %3，需要 %4）。")
                        .arg(key.Item, key.Store, onHand.ToString(), need.ToString()));
  }
  QString set = QStringLiteral("UPDATE stk_balance SET nQty = %1").arg(AddedQty(c));
  QVariantList params{delta.ToDouble()};
  if (receipt && !key.Date.isEmpty()) {
    set += QStringLiteral(", iFirstRid = CASE WHEN dFirstDate = '' OR dFirstDate > ? THEN ? ELSE iFirstRid END"
                          ", dFirstDate = CASE WHEN dFirstDate = '' OR dFirstDate > ? THEN ? ELSE dFirstDate END");
    params << key.Date << rid << key.Date << key.Date;
  }
  if (c.Exec(set + where, params + keys) > 0) return;
  c.Exec(QStringLiteral("INSERT INTO stk_balance (sStore, sItemCode, sRotno, nQty, dFirstDate, iFirstRid) VALUES (?, ?, ?, ?, ?, ?)"),
         keys + QVariantList{delta.ToDouble(), receipt ? key.Date : QString(), receipt ? rid : 0});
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

void After(TVelCallContext& c, const TVelTableWrite& write) {
  if (write.Kind == TVelWriteKind::wkDelete) return;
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

}  // namespace VelStockLedgerImpl

namespace VelStockLedger {

TVelTableWriter Writer() {
  TVelTableWriter w;
  w.Table = QString::fromLatin1(kLedgerTable);
  w.Before = VelStockLedgerImpl::Before;
  w.After = VelStockLedgerImpl::After;
  return w;
}

}  // namespace VelStockLedger
