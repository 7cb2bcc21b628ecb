/*
 * Checks stored fee apportionment vouchers and answers two lookups, one for a fee's vouchers and
 * one for an item's receipt price. The list of operations at the end ties each handler to a name
 * and a table. The handlers share no state: each takes its input from the call's session and
 * queries the database afresh. Money is rounded to the cent before it is added.
 */
#include "dorvane/modules/trade/VelFeeApportion.h"

#include "base/VelError.h"
#include "core/VelDecimal.h"
#include "dorvane/objects/VelDataTables.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>

namespace VelFeeApportionImpl {

QString FaT(const char* utf8) { return QString::fromUtf8(utf8); }

TVelDecimal Money(const QVariant& v) { return TVelDecimal::FromDouble(v.toDouble()).Rounded(2); }

// The voucher the call stored: "vid" of the session, else that of the row
// "rid" names.
qint64 CallVoucher(TVelCallContext& c) {
  bool ok = false;
  const qint64 vid = c.SessionText(QStringLiteral("vid")).trimmed().toLongLong(&ok);
  // A missing, non-numeric or non-positive vid falls through to the lookup by rid.
  if (ok && vid > 0) return vid;
  const qint64 rid = VelDataTables::RecordId(c.Session, QString::fromLatin1(VelFeeApportion::kTable));
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT vid FROM uam_fee_apportion WHERE rid = ?"), {rid});
  rs->First();
  // 0 tells RequireSpread that no row was found, and it then checks nothing.
  return rs->Eof() ? 0 : rs->AsInteger(0);
}

// After a voucher was stored: its rows must add up to its total.
TVelRecordsetPtr RequireSpread(TVelCallContext& c, const TVelModuleCall&) {
  const qint64 vid = CallVoucher(c);
  if (vid <= 0) return nullptr;
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT mTotalAmt, mAmt FROM uam_fee_apportion WHERE vid = ? ORDER BY rid"), {vid});
  rs->First();
  if (rs->Eof()) return nullptr;
  // The total is read from the first row by rid. There is no tolerance: three rows of 33.33
  // against 100.00 give 99.99 and are refused, so one row must carry 33.34.
  const TVelDecimal total = Money(rs->Value(0));
  TVelDecimal sum;
  for (; !rs->Eof(); rs->Next()) sum += Money(rs->Value(1));
  if (sum != total) throw EVelError(FaT("分摊金额合计 %1 与分摊总额 %2 不等。").arg(sum.ToString(2), total.ToString(2)));
  return nullptr;
}

TVelRecordsetPtr VoucherOfFee(TVelCallContext& c, const TVelModuleCall&) {
  VelDataTables::RequireRights(c, QString());
  // A voucher can hold several rows for the same fee; DISTINCT answers its vid once.
  return c.Query(QStringLiteral("SELECT DISTINCT vid FROM uam_fee_apportion WHERE sVocno = ?"), {c.SessionText(QStringLiteral("sVocno")).trimmed()});
}

QString RequireDay(TVelCallContext& c, const char* name) {
  // Ten characters are a full yyyy-MM-dd, so a time part sent after the day is dropped before the
  // check.
  const QString text = c.SessionText(QString::fromLatin1(name)).trimmed().left(10);
  if (!QDate::fromString(text, Qt::ISODate).isValid()) throw EVelError(FaT("日期“%1”不正确（%2）。").arg(text, QString::fromLatin1(name)));
  return text;
}

TVelRecordsetPtr MaterialPrice(TVelCallContext& c, const TVelModuleCall&) {
  VelDataTables::RequireRights(c, QString());
  const QString item = c.SessionText(QStringLiteral("sItemCode")).trimmed();
  const QString begin = RequireDay(c, "dBeginDate"), end = RequireDay(c, "dEndDate");
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT nRecQty, mRecCost FROM stk_trx_detail WHERE lower(sItemCode) = lower(?) AND nRecQty <> 0 "
                                               "AND dTrxDate >= ? AND dTrxDate <= ?"),
                                {item, begin, end});
  TVelDecimal qty, cost;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    qty += TVelDecimal::FromDouble(rs->Value(0).toDouble());
    cost += Money(rs->Value(1));
  }
  TVelRecordsetPtr answer = TVelRecordset::Create();
  answer->AddField(QStringLiteral("nPrice"), TVelFieldType::ftFloat);
  answer->AddField(QStringLiteral("mAmt"), TVelFieldType::ftFloat);
  // Receipts of 10 for 25.00 and 5 for 13.00 answer 38.00 / 15 = 2.5333 and 38.00. Quantities that
  // cancel out to zero also give no row, which keeps the division from a zero divisor.
  if (!qty.IsZero()) answer->AppendRecord({(cost / qty).Rounded(4).ToDouble(), cost.ToDouble()});
  return answer;
}

TVelModuleOperation MakeFeeOperation(TVelModuleKind kind, const char* name, const char* table, TVelModuleHandler handler) {
  TVelModuleOperation op;
  op.Kind = kind;
  op.Name = FaT(name);
  op.Table = QString::fromLatin1(table);
  op.Handler = std::move(handler);
  return op;
}

}  // namespace VelFeeApportionImpl

namespace VelFeeApportion {

QVector<TVelModuleOperation> Operations() {
  using namespace VelFeeApportionImpl;
  return {MakeFeeOperation(TVelModuleKind::mkOperation, "增加", kTable, RequireSpread), MakeFeeOperation(TVelModuleKind::mkOperation, "修改", kTable, RequireSpread),
          MakeFeeOperation(TVelModuleKind::mkQuery, "费用分摊单据查询", kTable, VoucherOfFee),
          MakeFeeOperation(TVelModuleKind::mkQuery, "材料价格查询", kMaterialPriceTable, MaterialPrice)};
}

}  // namespace VelFeeApportion
