#include "dorvane/modules/trade/VelRetailSale.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelDecimal.h"
#include "dorvane/modules/trade/VelStockLedger.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelSysData.h"
#include "platform/ado/VelRecordset.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace VelRetailSaleImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Set while Pay writes csm_sale itself, so the table's writer (which keeps
// saved sales suspended) stands aside.
thread_local int tBooking = 0;

struct TBookingGuard {
  TBookingGuard() { ++tBooking; }
  ~TBookingGuard() { --tBooking; }
  TBookingGuard(const TBookingGuard&) = delete;
  TBookingGuard& operator=(const TBookingGuard&) = delete;
};

TVelDecimal Number(const QVariant& v) { return TVelDecimal::FromDouble(v.toString().trimmed().toDouble()); }
TVelDecimal Money(const QVariant& v) { return Number(v).Rounded(2); }

QString Today() { return VelToday().toString(QStringLiteral("yyyy-MM-dd")); }

QString Param(TVelCallContext& c, const QString& system, const QString& name) {
  TVelRecordsetPtr rs = c.Query(S("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"), {system, name});
  rs->First();
  return rs->Eof() ? QString() : rs->AsString(0).trimmed();
}

// A field of the lines sent: by its own name or with the table's prefix,
// capitals ignored.
class TSentLines {
public:
  explicit TSentLines(TVelRecordsetPtr rows) : FRows(std::move(rows)) {
    const QStringList names = FRows->FieldNames();
    const QString prefix = QString::fromLatin1(VelRetailSale::kSaleTable) + QLatin1Char('_');
    for (int i = 0; i < names.size(); ++i) {
      QString name = names[i].toLower();
      if (name.startsWith(prefix)) name = name.mid(prefix.size());
      if (!FFields.contains(name)) FFields.insert(name, i);
    }
  }
  int Count() const { return FRows->RecordCount(); }
  bool Has(const QString& name) const { return FFields.contains(name.toLower()); }
  QVariant Value(int row, const QString& name) const {
    const int at = FFields.value(name.toLower(), -1);
    return at < 0 ? QVariant() : FRows->ValueAt(row, at);
  }

private:
  TVelRecordsetPtr FRows;
  QHash<QString, int> FFields;
};

// The columns a line brings; every other column is the head's (the
// session's or the server's), whatever the lines sent carry.
const QSet<QString> kLineColumns{S("sbarcode"),  S("sassitcode"),   S("sitemcode"), S("sitemname"), S("sitemspec"),    S("sitemtype"),
                                 S("sitemuom"),  S("sshopname"),    S("srotno"),    S("sserialno"), S("nprice"),       S("nqty"),
                                 S("ndiscount"), S("nactualprice"), S("mamt"),      S("mdiscountamt"), S("mtotalamt"), S("sremark")};

// One line as the server works it out again.
struct TLine {
  TVelDecimal Qty, Price, Discount, ActualPrice, Amt, DiscountAmt, TotalAmt, ListAmt;
};

// The seven means of payment, in the order the till sends them.
const char* const kMeans[] = {"mPayByCash", "mPayByBank", "mPayByCard", "mPayByCheque", "mPayByCoupon", "mPayByCredit", "mTrunc"};

struct TCard {
  bool Found = false;
  qint64 Rid = 0;
  QString CardNo, ChipNo, Type, Valid, VipCode;
};

TCard ReadCard(TVelCallContext& c, const QString& cardNo) {
  TCard card;
  if (cardNo.isEmpty()) return card;
  TVelRecordsetPtr rs = c.Query(S("SELECT rid, sCardNo, sVipCardNo, sType, sValidFlag, sVipCode FROM vip_card WHERE lower(sCardNo) = lower(?)"),
                                {cardNo});
  rs->First();
  if (rs->Eof()) return card;
  card.Found = true;
  card.Rid = rs->AsInteger(0);
  card.CardNo = rs->AsString(1).trimmed();
  card.ChipNo = rs->AsString(2).trimmed();
  card.Type = rs->AsString(3).trimmed();
  card.Valid = rs->AsString(4).trimmed();
  card.VipCode = rs->AsString(5).trimmed();
  return card;
}

bool IsBlacklisted(TVelCallContext& c, const TCard& card) {
  return !c.Query(S("SELECT 1 FROM vip_blacklist WHERE (sVipCardNo <> '' AND sVipCardNo = ?) OR lower(sCardNo) = lower(?)"),
                  {card.ChipNo, card.CardNo})
              ->IsEmpty();
}

// A row of the card's log with the account's figures after the change.
void LogCard(TVelCallContext& c, const TCard& card, const QString& kind, TVelDecimal amt, TVelDecimal credits, const QString& refno) {
  TVelRecordsetPtr rs = c.Query(S("SELECT mCardRemain, nCredits FROM vip_card WHERE rid = ?"), {card.Rid});
  rs->First();
  const TVelTableColumns cols = VelDataTables::Columns(c, S("vip_card_log"));
  TVelRecordInserter inserter(c, cols);
  const QVariantMap values{{S("sCardNo"), card.CardNo},     {S("sVipCardNo"), card.ChipNo},       {S("sVipCode"), card.VipCode},
                           {S("dTrxDate"), Today()},        {S("sKind"), kind},                   {S("mAmt"), amt.ToDouble()},
                           {S("nCredits"), credits.ToDouble()}, {S("mCardRemain"), rs->Value(0)}, {S("nCreditsRemain"), rs->Value(1)},
                           {S("sRefno"), refno},            {S("sPerson"), c.User.UserName}};
  inserter.Insert([&values](const TVelTableColumn& col) -> std::optional<QVariant> {
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      if (it.key().compare(col.Name, Qt::CaseInsensitive) == 0) return it.value();
    return std::nullopt;
  });
}

// Takes amt from the card's balance only while the balance holds it: one
// statement, so two sales at once cannot both spend the same money.
void DebitCard(TVelCallContext& c, const TCard& card, TVelDecimal amt) {
  const QString remain = c.IsPostgreSQL() ? S("CAST(ROUND(CAST(mCardRemain - ? AS NUMERIC), 2) AS DOUBLE PRECISION)")
                                          : S("ROUND(mCardRemain - ?, 2)");
  const int taken = c.Exec(S("UPDATE vip_card SET mCardRemain = %1 WHERE rid = ? AND mCardRemain >= ?").arg(remain),
                           {amt.ToDouble(), card.Rid, (amt - TVelDecimal::FromRaw(5000)).ToDouble()});
  if (taken == 0) throw EVelError(S("会员卡余额不足。"));
}

// The vid of the sale: a new one, or the suspended sale sent, locked and
// emptied of its lines (its number kept in vocno).
qint64 SaleVoucher(TVelCallContext& c, QString& vocno) {
  bool ok = false;
  const qint64 sent = c.SessionText(S("vid")).trimmed().toLongLong(&ok);
  if (!ok || sent <= 0) return VelDataTables::NextId(c, S("csm_sale"), S("vid"));
  TVelRecordsetPtr rs = c.Query(S("SELECT sStatus, sVocno FROM csm_sale WHERE vid = ? ORDER BY rid%1")
                                    .arg(c.IsPostgreSQL() ? S(" FOR UPDATE") : QString()),
                                {sent});
  bool suspended = !rs->IsEmpty();
  for (rs->First(); !rs->Eof(); rs->Next()) {
    if (rs->AsString(0).trimmed() != S(VelRetailSale::kSuspended)) suspended = false;
    if (vocno.isEmpty()) vocno = rs->AsString(1).trimmed();
  }
  if (!suspended) throw EVelError(S("该挂单已经被结账或删除。"));
  c.Exec(S("DELETE FROM csm_sale WHERE vid = ?"), {sent});
  return sent;
}

void Pay(TVelCallContext& c) {
  VelDataTables::RequireAddRights(c);
  const QString table = VelDataTables::CallTable(c);
  if (table.compare(S(VelRetailSale::kSaleTable), Qt::CaseInsensitive) != 0)
    throw EVelError(S("前台收银只能写入前台销售（%1）。").arg(S(VelRetailSale::kSaleTable)));
  const TVelTableColumns cols = VelDataTables::RequireTable(c, table);
  VelDataTables::RequireFunctionTable(c, cols.Table);
  const TVelRecordsetPtr sent = VarToRecordset(c.RecordRaw);
  if (!sent || sent->RecordCount() == 0) throw EVelError(S("当前单据没有明细信息，无法保存。"));
  const TSentLines rows(sent);

  // The lines and the amount due, worked out again.
  QVector<TLine> lines;
  TVelDecimal due, listTotal;
  for (int i = 0; i < rows.Count(); ++i) {
    TLine l;
    l.Qty = Number(rows.Value(i, S("nQty"))).Rounded(4);
    if (l.Qty <= TVelDecimal())
      throw EVelError(S("商品“%1”的数量必须大于零。").arg(rows.Value(i, S("sItemCode")).toString().trimmed()));
    l.Price = Number(rows.Value(i, S("nPrice")));
    l.Discount = rows.Value(i, S("nDiscount")).toString().trimmed().isEmpty() ? TVelDecimal::FromInt(1) : Number(rows.Value(i, S("nDiscount")));
    l.ActualPrice = Number(rows.Value(i, S("nActualPrice")));
    l.DiscountAmt = Money(rows.Value(i, S("mDiscountAmt")));
    l.Amt = (l.Qty * l.ActualPrice).Rounded(2);
    l.TotalAmt = l.Amt - l.DiscountAmt;
    l.ListAmt = (l.Qty * l.Price).Rounded(2);
    due += l.TotalAmt;
    listTotal += l.ListAmt;
    lines << l;
  }
  if (due != Money(c.Session.GetValue(S("mTotalDisAmt")))) throw EVelError(S("收银金额与明细不符，请重新结账。"));

  // The payment covers the amount due; the change is what the cash leaves.
  QHash<QString, TVelDecimal> pay;
  TVelDecimal others;
  for (const char* means : kMeans) {
    const TVelDecimal amt = Money(c.Session.GetValue(S(means)));
    if (amt.IsNegative()) throw EVelError(S("收款金额不能为负数。"));
    pay.insert(S(means), amt);
    if (qstrcmp(means, "mPayByCash") != 0) others += amt;
  }
  const TVelDecimal cash = pay.value(S("mPayByCash"));
  if (cash + others < due) throw EVelError(S("收款金额不足，请重新结账。"));
  if (others > due) throw EVelError(S("现金以外的收款不能超过应收金额。"));
  const TVelDecimal change = cash - (due - others);
  if (Money(c.Session.GetValue(S("mChange"))) != change) throw EVelError(S("找零金额与收款不符，请重新结账。"));

  const QString store = c.SessionText(S("sStore")).trimmed();
  if (store.isEmpty()) throw EVelError(S("请指定销售的网点。"));

  QString vocno;
  const qint64 vid = SaleVoucher(c, vocno);
  TVelParameters head;
  head.AddParamstr(c.Session.Str());
  head.SetValue(S("sVocno"), vocno);
  if (vocno.isEmpty()) VelNumberEmptyColumns(c, cols, head);
  vocno = head.GetValue(S("sVocno")).toString().trimmed();
  const QString today = Today();

  // The card: a card payment is a debit of a valid stored-value card that
  // is not blacklisted; a valid card earns credits on what was not paid by
  // card, coupon or rounding off.
  const TCard card = ReadCard(c, c.SessionText(S("sCardNo")).trimmed());
  const bool usable = card.Found && card.Valid != S("否") && !IsBlacklisted(c, card);
  const TVelDecimal byCard = pay.value(S("mPayByCard"));
  if (!byCard.IsZero()) {
    if (!card.Found || card.Valid == S("否"))
      throw EVelError(S("会员卡“%1”不存在或已经注销。").arg(c.SessionText(S("sCardNo")).trimmed()));
    if (card.Type != S("储值卡")) throw EVelError(S("会员卡“%1”不是储值卡，不能用卡付款。").arg(card.CardNo));
    if (!usable) throw EVelError(S("该会员卡已被列入会员卡黑名单，无法使用。"));
    DebitCard(c, card, byCard);
    LogCard(c, card, S("消费"), -byCard, {}, vocno);
  }
  qint64 credits = 0;
  if (usable) {
    const QString rateText = Param(c, S("零售管理"), S("积分比例"));
    const TVelDecimal rate = rateText.isEmpty() ? TVelDecimal::FromInt(1) : Number(rateText);
    const TVelDecimal base = due - byCard - pay.value(S("mPayByCoupon")) - pay.value(S("mTrunc"));
    credits = qint64(std::floor((base * rate).ToDouble() + 1e-9));
    if (credits > 0) {
      c.Exec(S("UPDATE vip_card SET nCredits = nCredits + ? WHERE rid = ?"), {credits, card.Rid});
      LogCard(c, card, S("积分"), {}, TVelDecimal::FromInt(credits), vocno);
    } else {
      credits = 0;
    }
  }

  // The head's values on every line, the server's own where it decides.
  QVariantMap decided{{S("vid"), vid},
                      {S("sVocno"), vocno},
                      {S("sStatus"), S(VelRetailSale::kBooked)},
                      {S("dTrxDate"), today},
                      {S("sPerson"), c.User.UserName},
                      {S("sStore"), store},
                      {S("mReceivable"), listTotal.ToDouble()},
                      {S("mTotalDisAmt"), due.ToDouble()},
                      {S("mChange"), change.ToDouble()}};
  for (auto it = pay.cbegin(); it != pay.cend(); ++it) decided.insert(it.key(), it.value().ToDouble());
  if (card.Found) decided.insert(S("sCardNo"), card.CardNo);
  QHash<QString, QVariant> decidedByName;
  for (auto it = decided.cbegin(); it != decided.cend(); ++it) decidedByName.insert(it.key().toLower(), it.value());

  const TBookingGuard booking;
  TVelRecordInserter inserter(c, cols);
  inserter.Reserve(int(lines.size()));
  for (int i = 0; i < lines.size(); ++i) {
    const TLine& l = lines[i];
    const QHash<QString, QVariant> worked{{S("nqty"), l.Qty.ToDouble()},          {S("nprice"), l.Price.ToDouble()},
                                          {S("ndiscount"), l.Discount.ToDouble()}, {S("nactualprice"), l.ActualPrice.ToDouble()},
                                          {S("mamt"), l.Amt.ToDouble()},           {S("mdiscountamt"), l.DiscountAmt.ToDouble()},
                                          {S("mtotalamt"), l.TotalAmt.ToDouble()}};
    inserter.Insert(
        [&](const TVelTableColumn& col) -> std::optional<QVariant> {
          const QString name = col.Name.toLower();
          if (auto it = decidedByName.constFind(name); it != decidedByName.constEnd()) return it.value();
          if (auto it = worked.constFind(name); it != worked.constEnd()) return it.value();
          if (kLineColumns.contains(name) && rows.Has(name)) return rows.Value(i, name);
          if (head.Exists(col.Name)) return head.GetValue(col.Name);
          return std::nullopt;
        },
        i + 1);

    // The line leaves the store's stock: from its lot, else the oldest lots.
    TVelParameters issue;
    for (const char* f : {"sItemCode", "sItemName", "sItemSpec", "sItemType", "sItemUom", "sRotno", "sSerialNo"})
      issue.SetValue(S(f), rows.Value(i, S(f)).toString().trimmed());
    issue.SetValue(S("sStore"), store);
    issue.SetValue(S("sVocno"), vocno);
    issue.SetValue(S("sRefno"), vocno);
    issue.SetValue(S("sTrxMode"), S("零售"));
    issue.SetValue(S("dTrxDate"), today);
    issue.SetValue(S("nIssQty"), l.Qty.ToDouble());
    issue.SetValue(S("nIssPrice"), l.ActualPrice.ToDouble());
    VelStockLedger::Issue(c, issue);
  }
  c.Exec(S("UPDATE csm_sale SET hSheet = ? WHERE vid = ?"), {S("销售送货"), vid});
  VelAddSessionDataDicValues(c, c.SessionText(S("会话信息.数据字典字符串")));

  c.Answer(c.Query(S("SELECT %1 FROM csm_sale WHERE vid = ? ORDER BY orderno, rid").arg(VelDataTables::PrefixedSelectList(cols)), {vid}));
  c.Result.rstno = int(credits);
}

// ---- the table's writer -------------------------------------------------------

QString StatusOf(TVelCallContext& c, qint64 rid) {
  TVelRecordsetPtr rs = c.Query(S("SELECT sStatus FROM csm_sale WHERE rid = ?"), {rid});
  rs->First();
  return rs->Eof() ? QString() : rs->AsString(0).trimmed();
}

const char* const kBookedRefusal = "该销售单已经结账，不能挂单。";

void Before(TVelCallContext& c, const TVelTableWrite& write) {
  if (tBooking > 0 || write.Kind == TVelWriteKind::wkInsert) return;
  if (StatusOf(c, write.Rid) == S(VelRetailSale::kBooked)) throw EVelError(S(kBookedRefusal));
}

// A sale saved by anyone but the checkout stays suspended; a line added to
// a booked sale is refused.
void After(TVelCallContext& c, const TVelTableWrite& write) {
  if (tBooking > 0 || write.Kind == TVelWriteKind::wkDelete) return;
  if (!c.Query(S("SELECT 1 FROM csm_sale WHERE vid = (SELECT vid FROM csm_sale WHERE rid = ?) AND vid > 0 AND sStatus = ? AND rid <> ?"),
               {write.Rid, S(VelRetailSale::kBooked), write.Rid})
           ->IsEmpty())
    throw EVelError(S(kBookedRefusal));
  c.Exec(S("UPDATE csm_sale SET sStatus = ? WHERE rid = ?"), {S(VelRetailSale::kSuspended), write.Rid});
}

// ---- the till's card queries ---------------------------------------------------

TVelRecordsetPtr CardSelect(TVelCallContext& c, const TVelModuleCall&) {
  return c.Query(S("SELECT sCardNo, sVipCardNo, sVipCode, sVipName, sType, sValidFlag, mCardRemain, nCredits FROM vip_card "
                   "WHERE lower(sCardNo) = lower(?) AND sCardNo <> ''"),
                 {c.SessionText(S("sCardNo")).trimmed()});
}

TVelRecordsetPtr CardCheck(TVelCallContext& c, const TVelModuleCall&) {
  return c.Query(S("SELECT sVipCardNo, sCardNo, dTrxDate, sReason FROM vip_blacklist WHERE sVipCardNo = ? AND sVipCardNo <> ''"),
                 {c.SessionText(S("sVipCardNo")).trimmed()});
}

TVelRecordsetPtr CardInfo(TVelCallContext& c, const TVelModuleCall&) {
  return c.Query(S("SELECT mCardRemain, nCredits FROM vip_card WHERE lower(sCardNo) = lower(?) AND sCardNo <> ''"),
                 {c.SessionText(S("sCardNo")).trimmed()});
}

// 明细查询: the sale's lines as the built-in query reads them (the
// checked "wherestr"; "WHERE 1 = 0" gives the lines' fields alone).
TVelRecordsetPtr SaleLines(TVelCallContext& c, const TVelModuleCall&) {
  TVelParameters record;
  if (TVelParameters::IsParamstr(c.RecordRaw)) record.AddParamstr(c.RecordRaw);
  return VelDataQueryRows(c, record);
}

// 商品选择: the products whose barcode or code is the text typed or scanned,
// else those whose barcode, code or name contains it (taken literally), in
// the till's field names. A column the product table lacks reads empty.
TVelRecordsetPtr Products(TVelCallContext& c, const TVelModuleCall&) {
  const TVelTableColumns cols = VelDataTables::Columns(c, S("bas_product"));
  const QString text = c.SessionText(S("sBarCode")).trimmed();
  if (cols.Columns.isEmpty() || text.isEmpty()) return TVelRecordset::Create();
  const auto column = [&cols](const char* name, const char* empty) { return cols.Has(S(name)) ? S("p.") + S(name) : S(empty); };
  const QString select =
      S("SELECT %1 AS \"sBarCode\", p.sCode AS \"sItemCode\", p.sName AS \"sItemName\", %2 AS \"sItemSpec\", %3 AS \"sItemUom\", "
        "%4 AS \"nRetailPrice\", %5 AS \"nVipPrice\", %6 AS \"sSerialNoMgr\" FROM bas_product p WHERE %7 ORDER BY p.sCode")
          .arg(column("sBarCode", "''"), column("sSpec", "''"), column("sUnit", "''"), column("nPrice", "0"),
               cols.Has(S("nVipPrice")) ? S("CASE WHEN p.nVipPrice > 0 THEN p.nVipPrice ELSE p.nPrice END") : column("nPrice", "0"),
               column("sSerialNoMgr", "''"));
  const QString enabled = cols.Has(S("sEnabled")) ? S(" AND p.sEnabled <> '否'") : QString();
  const QString barcode = cols.Has(S("sBarCode")) ? S("p.sBarCode") : S("''");
  TVelRecordsetPtr rs = c.Query(select.arg(S("(%1 = ? OR lower(p.sCode) = lower(?))%2").arg(barcode, enabled)), {text, text});
  if (!rs->IsEmpty()) return rs;
  QString escaped = text;
  escaped.replace(S("!"), S("!!")).replace(S("%"), S("!%")).replace(S("_"), S("!_"));
  const QString like = S("%") + escaped + S("%");
  return c.Query(select.arg(S("(%1 LIKE ? ESCAPE '!' OR p.sCode LIKE ? ESCAPE '!' OR p.sName LIKE ? ESCAPE '!')%2").arg(barcode, enabled)),
                 {like, like, like});
}

}  // namespace VelRetailSaleImpl

namespace VelRetailSale {

void Pay(TVelCallContext& c) { VelRetailSaleImpl::Pay(c); }

TVelTableWriter Writer() {
  TVelTableWriter w;
  w.Table = QString::fromLatin1(kSaleTable);
  w.Before = VelRetailSaleImpl::Before;
  w.After = VelRetailSaleImpl::After;
  return w;
}

void RegisterQueries() {
  const QList<std::pair<const char*, TVelModuleHandler>> queries{{"会员卡选择", VelRetailSaleImpl::CardSelect},
                                                                  {"会员卡验证", VelRetailSaleImpl::CardCheck},
                                                                  {"会员卡信息", VelRetailSaleImpl::CardInfo},
                                                                  {"明细查询", VelRetailSaleImpl::SaleLines},
                                                                  {"商品选择", VelRetailSaleImpl::Products}};
  for (const auto& [name, handler] : queries) {
    TVelModuleOperation op;
    op.Kind = TVelModuleKind::mkQuery;
    op.Name = QString::fromUtf8(name);
    op.Table = QString::fromLatin1(kSaleTable);
    op.Handler = handler;
    VelModuleOperations::Register(op);
  }
}

}  // namespace VelRetailSale
