/*
 * Sets the unit price of a single order or book line and recalculates its amount where the table
 * has the columns for it. Operations makes one operation for each entry of PricedTables and binds
 * the entry's head table into the handler, so SetPrice serves them all. SetPrice runs its refusals
 * before its only UPDATE, so a refused call leaves the line as it was.
 */
#include "dorvane/modules/trade/VelOrderPrice.h"

#include "base/VelError.h"
#include "core/VelDecimal.h"
#include "dorvane/objects/VelDataTables.h"
#include "platform/ado/VelRecordset.h"

namespace VelOrderPriceImpl {

QString OpT(const char* utf8) { return QString::fromUtf8(utf8); }

// Only these two exact texts, after trimming, close a line; an empty status counts as open.
bool IsClosedStatus(const QString& status) {
  const QString s = status.trimmed();
  return s == OpT("2-确认") || s == OpT("3-关闭");
}

TVelRecordsetPtr SetPrice(TVelCallContext& c, const TVelModuleCall& call, const QString& head) {
  VelDataTables::RequireRights(c, OpT("修改"));
  const TVelTableColumns cols = VelDataTables::RequireTable(c, call.Table);
  const qint64 rid = VelDataTables::RecordId(c.Session, cols.Table);
  QStringList read{QStringLiteral("vid")};
  // The tables differ in their columns, and naming one that a table lacks would make the SELECT
  // fail.
  for (const char* name : {"hChecked", "sStatus"})
    if (cols.Has(QString::fromLatin1(name))) read << QString::fromLatin1(name);
  TVelRecordsetPtr line = c.Query(QStringLiteral("SELECT %1 FROM %2 WHERE rid = ?").arg(read.join(QStringLiteral(", ")), cols.Table), {rid});
  line->First();
  if (line->Eof()) throw EVelError(OpT("要修改的记录不存在或已被删除。"));
  const QString refusal = OpT("当前单据已经被审核，不允许修改。");
  if (cols.Has(QStringLiteral("hChecked")) && line->Value(QStringLiteral("hChecked")).toString().trimmed() == OpT("是")) throw EVelError(refusal);
  QString status = cols.Has(QStringLiteral("sStatus")) ? line->Value(QStringLiteral("sStatus")).toString() : QString();
  if (!head.isEmpty()) {
    TVelRecordsetPtr h = c.Query(QStringLiteral("SELECT sStatus FROM %1 WHERE vid = ?").arg(head), {line->Value(QStringLiteral("vid"))});
    h->First();
    // A head row that is found overrides the line's own status; without one the line's status
    // still decides.
    if (!h->Eof()) status = h->AsString(0);
  }
  if (IsClosedStatus(status)) throw EVelError(refusal);
  // A price sent as 0 is accepted; only a missing one is refused.
  if (!c.Session.Exists(QStringLiteral("nPrice"))) throw EVelError(OpT("没有指定单价（nPrice）。"));
  const TVelDecimal price = TVelDecimal::FromDouble(c.Session.GetValue(QStringLiteral("nPrice")).toDouble()).Rounded(4);
  QString set = QStringLiteral("nPrice = ?");
  QVariantList values{price.ToDouble()};
  const QString amount = cols.Has(QStringLiteral("nAmount")) ? QStringLiteral("nAmount") : cols.Has(QStringLiteral("mAmt")) ? QStringLiteral("mAmt") : QString();
  if (cols.Has(QStringLiteral("nQty")) && !amount.isEmpty()) {
    TVelRecordsetPtr q = c.Query(QStringLiteral("SELECT nQty FROM %1 WHERE rid = ?").arg(cols.Table), {rid});
    q->First();
    const TVelDecimal qty = TVelDecimal::FromDouble(q->Value(0).toDouble());
    set += QStringLiteral(", %1 = ?").arg(amount);
    // The amount uses the price already rounded: 1000 at 1.23456 is stored as 1.2346 and 1234.60,
    // not 1234.56, so price and amount agree on the line.
    values << (qty * price).Rounded(2).ToDouble();
  }
  // The values must follow the order of the placeholders: price, then the amount if set, then rid
  // last for the WHERE.
  c.Exec(QStringLiteral("UPDATE %1 SET %2 WHERE rid = ?").arg(cols.Table, set), values << rid);
  return nullptr;
}

}  // namespace VelOrderPriceImpl

namespace VelOrderPrice {

const QVector<TVelPricedTable>& PricedTables() {
  static const QVector<TVelPricedTable> tables{{"sal_order_detail", "sal_order"}, {"sal_delivery_detail", "sal_delivery"},
                                                {"sal_book", ""},                {"pur_order", ""}};
  return tables;
}

QVector<TVelModuleOperation> Operations() {
  QVector<TVelModuleOperation> ops;
  for (const TVelPricedTable& t : PricedTables()) {
    TVelModuleOperation op;
    op.Kind = TVelModuleKind::mkOperation;
    op.Name = VelOrderPriceImpl::OpT("价格设置");
    op.Table = QString::fromLatin1(t.Lines);
    const QString head = QString::fromLatin1(t.Head);
    // The head is captured by value because the handler runs after this loop has ended.
    op.Handler = [head](TVelCallContext& c, const TVelModuleCall& call) { return VelOrderPriceImpl::SetPrice(c, call, head); };
    ops << op;
  }
  return ops;
}

}  // namespace VelOrderPrice
