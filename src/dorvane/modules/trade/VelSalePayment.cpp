/*
 * Takes payment for a voucher stored as rows sharing one sVocno, and answers what is due and what
 * was paid. Pay and both queries first go through VoucherTable, which settles the table the call
 * may use; Due then sums the voucher's rows there. Pay checks the session's amounts against that
 * sum and writes one cat_payment row, which Payments later reads back. No state is kept between
 * calls: the row in cat_payment is what marks a voucher as paid.
 */
#include "dorvane/modules/trade/VelSalePayment.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelDecimal.h"
#include "dorvane/objects/VelDataTables.h"
#include "platform/ado/VelRecordset.h"

#include <optional>

namespace VelSalePaymentImpl {

QString P(const char* utf8) { return QString::fromUtf8(utf8); }

// A missing or unreadable amount converts to 0, so a means of payment that was not sent counts as
// nothing paid.
TVelDecimal PayMoney(const QVariant& v) { return TVelDecimal::FromDouble(v.toString().trimmed().toDouble()).Rounded(2); }

const char* const kGone = "没有发现当前单据的信息，该单据可能已经被删除。";
const char* const kPaid = "当前单据已经完成收款。";

// The head table of the call's function (its data's table).
TVelTableColumns VoucherTable(TVelCallContext& c) {
  // The name comes from the call's data and later goes into the SQL text of Due, so it must pass
  // these checks before any query uses it.
  const TVelTableColumns cols = VelDataTables::RequireTable(c, c.GlobalText(P("数据信息.表名")).trimmed());
  VelDataTables::RequireFunctionTable(c, cols.Table);
  if (!cols.Has(P("sVocno"))) throw EVelError(P("表 %1 没有单据号字段 sVocno。").arg(cols.Table));
  return cols;
}

// The amount due of the voucher, or none when it has no rows.
std::optional<TVelDecimal> Due(TVelCallContext& c, const TVelTableColumns& cols, const QString& vocno) {
  const QString amount = cols.Has(P("mAmt")) ? P("mAmt") : P("nQty * nPrice");
  // COUNT tells a voucher without rows from one whose sum is zero, and an empty number matches
  // nothing. The sum is rounded once, not by line: three lines of 1 × 0.333 give 0.999, so 1.00 is
  // due, not 0.99.
  TVelRecordsetPtr rs = c.Query(P("SELECT COUNT(*), SUM(%1) FROM %2 WHERE sVocno = ? AND sVocno <> ''").arg(amount, cols.Table), {vocno});
  rs->First();
  if (rs->Eof() || rs->AsInteger(0) == 0) return std::nullopt;
  return TVelDecimal::FromDouble(rs->Value(1).toDouble()).Rounded(2);
}

void Pay(TVelCallContext& c) {
  VelDataTables::RequireRights(c, P("收款"));
  const TVelTableColumns cols = VoucherTable(c);
  const QString vocno = c.SessionText(P("sVocno")).trimmed();
  const std::optional<TVelDecimal> due = Due(c, cols, vocno);
  if (!due) throw EVelError(P(kGone));
  TVelDecimal others, cash;
  QVariantList amounts;
  // The order here must stay that of the columns in the INSERT below, because amounts is bound by
  // position.
  for (const char* means : {"mPayByCash", "mPayByBank", "mPayByCard", "mPayByCheque", "mPayByCoupon", "mPayByCredit", "mTrunc"}) {
    const TVelDecimal amt = PayMoney(c.Session.GetValue(P(means)));
    if (amt.IsNegative()) throw EVelError(P("收款金额不能为负数。"));
    // Cash is kept apart because change is paid out of it alone.
    if (qstrcmp(means, "mPayByCash") == 0) cash = amt;
    else others += amt;
    amounts << amt.ToDouble();
  }
  if (cash + others < *due) throw EVelError(P("收款金额不足（应收 %1）。").arg(due->ToString(2)));
  const TVelDecimal left = *due - others;
  // Due 100, card 30 and cash 100 leave 70 for cash, so the change is 30. With card 120 and cash
  // 10 nothing is left to pay, so all 10 goes back and the card's excess gives no change.
  const TVelDecimal change = left.IsNegative() ? cash : cash - left;
  // One payment per voucher: the unique number decides between two callers.
  const int stored =
      c.Exec(P("INSERT INTO cat_payment (rid, sVocno, sRefno, sFunction, dTrxDate, mAmt, mPayByCash, mPayByBank, mPayByCard, mPayByCheque, "
               "mPayByCoupon, mPayByCredit, mTrunc, mChange, sPerson, hCreater, hCDate, hSysTime) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (sVocno) DO NOTHING"),
             QVariantList{VelDataTables::NextRid(c, P("cat_payment")), vocno, c.SessionText(P("sRefno")).trimmed(),
                          VelDataTables::CallFunction(c), VelToday().toString(P("yyyy-MM-dd")), due->ToDouble()} +
                 amounts + QVariantList{change.ToDouble(), c.User.UserName, c.User.UserName, VelToday().toString(P("yyyy-MM-dd")), VelStampNow()});
  if (stored == 0) throw EVelError(P(kPaid));
  c.Answer(c.Query(P("SELECT sVocno, mAmt, mPayByCash, mChange FROM cat_payment WHERE sVocno = ?"), {vocno}));
}

TVelRecordsetPtr Payments(TVelCallContext& c, const TVelModuleCall&) {
  // Called for its checks alone; the rows come from cat_payment.
  VoucherTable(c);
  return c.Query(P("SELECT sVocno, dTrxDate, mAmt, mPayByCash, mPayByBank, mPayByCard, mPayByCheque, mPayByCoupon, mPayByCredit, mTrunc, "
                   "mChange, sPerson FROM cat_payment WHERE sVocno = ? AND sVocno <> ''"),
                 {c.SessionText(P("sVocno")).trimmed()});
}

TVelRecordsetPtr AmountDue(TVelCallContext& c, const TVelModuleCall&) {
  const TVelTableColumns cols = VoucherTable(c);
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(P("mAmt"), TVelFieldType::ftFloat);
  // A voucher that exists but owes nothing still gets a row, with 0.
  if (const std::optional<TVelDecimal> due = Due(c, cols, c.SessionText(P("sVocno")).trimmed())) rs->AppendRecord({due->ToDouble()});
  rs->First();
  return rs;
}

}  // namespace VelSalePaymentImpl

namespace VelSalePayment {

void Pay(TVelCallContext& c) { VelSalePaymentImpl::Pay(c); }

void RegisterQueries() {
  const QList<std::pair<const char*, TVelModuleHandler>> queries{{"收款信息查询", VelSalePaymentImpl::Payments},
                                                                  {"应收金额查询", VelSalePaymentImpl::AmountDue}};
  for (const auto& [name, handler] : queries) {
    TVelModuleOperation op;
    op.Kind = TVelModuleKind::mkQuery;
    op.Name = QString::fromUtf8(name);
    op.Table = QString::fromLatin1(kSaleVoucherTable);
    op.Handler = handler;
    VelModuleOperations::Register(op);
  }
}

}  // namespace VelSalePayment
