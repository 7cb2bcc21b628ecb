#include "dorvane/modules/trade/VelRetailSale.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "base/VelScopedCount.h"
#include "core/VelDecimal.h"
#include "dorvane/modules/trade/VelStockLedger.h"
#include "dorvane/modules/trade/VelVipCardDesk.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelSysData.h"
#include "platform/ado/VelRecordset.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace VelRetailSaleImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Set while Pay writes csm_sale itself, so the table's writer (which keeps
// saved sales suspended) stands aside.
thread_local int tBooking = 0;

TVelDecimal Number(const QVariant& v) {
  // A double sent as one is read as it is (its text reads back as the same double).
  if (v.typeId() == QMetaType::Double && std::isfinite(v.toDouble())) return TVelDecimal::FromDouble(v.toDouble());
  return TVelDecimal::FromDouble(v.toString().trimmed().toDouble());
}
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
    Qty = Field(S("nQty"));
    Price = Field(S("nPrice"));
    Discount = Field(S("nDiscount"));
    ActualPrice = Field(S("nActualPrice"));
    DiscountAmt = Field(S("mDiscountAmt"));
  }
  // The positions of the fields every line is worked out from (-1: none).
  int Qty = -1, Price = -1, Discount = -1, ActualPrice = -1, DiscountAmt = -1;
  int Count() const { return FRows->RecordCount(); }
  bool Has(const QString& name) const { return FFields.contains(name.toLower()); }
  // The position of a field, -1 when none.
  int Field(const QString& name) const { return FFields.value(name.toLower(), -1); }
  QVariant ValueAt(int row, int field) const { return field < 0 ? QVariant() : FRows->ValueAt(row, field); }
  QVariant Value(int row, const QString& name) const { return ValueAt(row, Field(name)); }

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

// Line i of the lines sent: its amounts from its quantity and prices
// (mAmt = qty × actual price, mTotalAmt = mAmt − discount amount, both to
// the cent), whatever amounts it carries.
TLine WorkOut(const TSentLines& rows, int i) {
  TLine l;
  l.Qty = Number(rows.ValueAt(i, rows.Qty)).Rounded(4);
  l.Price = Number(rows.ValueAt(i, rows.Price));
  const QVariant discount = rows.ValueAt(i, rows.Discount);
  l.Discount = discount.toString().trimmed().isEmpty() ? TVelDecimal::FromInt(1) : Number(discount);
  l.ActualPrice = Number(rows.ValueAt(i, rows.ActualPrice));
  l.DiscountAmt = Money(rows.ValueAt(i, rows.DiscountAmt));
  l.Amt = (l.Qty * l.ActualPrice).Rounded(2);
  l.TotalAmt = l.Amt - l.DiscountAmt;
  l.ListAmt = (l.Qty * l.Price).Rounded(2);
  return l;
}

// The worked-out columns of a line, in the order of Worked().
const char* const kWorkedColumns[] = {"nqty", "nprice", "ndiscount", "nactualprice", "mamt", "mdiscountamt", "mtotalamt"};

QVariant Worked(const TLine& l, int column) {
  const TVelDecimal* amounts[] = {&l.Qty, &l.Price, &l.Discount, &l.ActualPrice, &l.Amt, &l.DiscountAmt, &l.TotalAmt};
  return amounts[column]->ToDouble();
}

// The values of a booked line's columns, each column's source found once
// for every line: Decided (lower-case names) first, then the worked-out
// amounts, then the line's own columns, then Head when given.
class TBookedColumns {
public:
  TBookedColumns(const TVelTableColumns& cols, const QHash<QString, QVariant>& Decided, const TSentLines& Rows, const TVelParameters* Head)
      : FRows(Rows) {
    for (const TVelTableColumn& col : cols.Columns) {
      const QString name = col.Name.toLower();
      TSource source;
      if (auto it = Decided.constFind(name); it != Decided.constEnd()) {
        source = {TSource::skValue, it.value(), -1};
      } else if (const int w = WorkedIndex(name); w >= 0) {
        source = {TSource::skWorked, {}, w};
      } else if (kLineColumns.contains(name) && Rows.Has(name)) {
        source = {TSource::skLine, {}, Rows.Field(name)};
      } else if (Head && Head->Exists(col.Name)) {
        source = {TSource::skValue, Head->GetValue(col.Name), -1};
      } else {
        continue;
      }
      FSources.insert(col.Name, source);
    }
  }
  // The values of the sent line Row, worked out as Line.
  TVelColumnValues Of(int Row, const TLine& Line) const {
    return [this, Row, &Line](const TVelTableColumn& col) -> std::optional<QVariant> {
      const auto it = FSources.constFind(col.Name);
      if (it == FSources.constEnd()) return std::nullopt;
      switch (it->Kind) {
        case TSource::skValue: return it->Value;
        case TSource::skWorked: return Worked(Line, it->At);
        case TSource::skLine: return FRows.ValueAt(Row, it->At);
      }
      return std::nullopt;
    };
  }

private:
  struct TSource {
    enum { skValue, skWorked, skLine } Kind = skValue;
    QVariant Value;
    int At = -1;
  };
  static int WorkedIndex(const QString& name) {
    for (int i = 0; i < int(std::size(kWorkedColumns)); ++i)
      if (name == QLatin1String(kWorkedColumns[i])) return i;
    return -1;
  }
  const TSentLines& FRows;
  QHash<QString, TSource> FSources;  // by the column's name as the table spells it
};

// The seven means of payment, in the order the till sends them.
const char* const kMeans[] = {"mPayByCash", "mPayByBank", "mPayByCard", "mPayByCheque", "mPayByCoupon", "mPayByCredit", "mTrunc"};

struct TCard {
  bool Found = false;
  bool Blacklisted = false;
  qint64 Rid = 0;
  QString CardNo, ChipNo, Type, Valid, VipCode;
};

// The card of that number, with whether the blacklist names it (by its chip
// or its number).
TCard ReadCard(TVelCallContext& c, const QString& cardNo) {
  TCard card;
  if (cardNo.isEmpty()) return card;
  TVelRecordsetPtr rs = c.Query(S("SELECT k.rid, k.sCardNo, k.sVipCardNo, k.sType, k.sValidFlag, k.sVipCode, "
                                  "CASE WHEN EXISTS (SELECT 1 FROM vip_blacklist b WHERE (b.sVipCardNo <> '' AND b.sVipCardNo = k.sVipCardNo) "
                                  "OR lower(b.sCardNo) = lower(k.sCardNo)) THEN 1 ELSE 0 END "
                                  "FROM vip_card k WHERE lower(k.sCardNo) = lower(?)"),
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
  card.Blacklisted = rs->AsInteger(6) != 0;
  return card;
}

// The card's account after a change: (mCardRemain, nCredits).
using TCardAccount = std::pair<QVariant, QVariant>;

// A change of the card's account, answering the account after it (nothing
// when no row changed).
std::optional<TCardAccount> ChangeCard(TVelCallContext& c, const QString& Set, const QString& Where, const QVariantList& Params) {
  TVelRecordsetPtr rs = c.Query(S("UPDATE vip_card SET %1 WHERE %2 RETURNING mCardRemain, nCredits").arg(Set, Where), Params);
  rs->First();
  if (rs->Eof()) return std::nullopt;
  return TCardAccount{rs->Value(0), rs->Value(1)};
}

// The rows of the card's log one call writes, through one row writer.
class TCardLog {
public:
  TCardLog(TVelCallContext& c, const TCard& card) : FC(c), FCard(card) {}
  // A row with the account's figures after the change.
  void Add(const QString& kind, TVelDecimal amt, TVelDecimal credits, const QString& refno, const TCardAccount& after) {
    if (!FInserter) FInserter.emplace(FC, VelDataTables::Columns(FC, S("vip_card_log")));
    const QHash<QString, QVariant> values{{S("scardno"), FCard.CardNo},       {S("svipcardno"), FCard.ChipNo},   {S("svipcode"), FCard.VipCode},
                                          {S("dtrxdate"), Today()},           {S("skind"), kind},                {S("mamt"), amt.ToDouble()},
                                          {S("ncredits"), credits.ToDouble()}, {S("mcardremain"), after.first}, {S("ncreditsremain"), after.second},
                                          {S("srefno"), refno},               {S("sperson"), FC.User.UserName}};
    // The account was changed here already: the log's writer (which books
    // the desk's issues, charges and cancels) need not read this row back.
    const VelVipCardDesk::TVelLogRowsBooked booked;
    FInserter->Insert([&values](const TVelTableColumn& col) -> std::optional<QVariant> {
      const auto it = values.constFind(col.Name.toLower());
      if (it == values.constEnd()) return std::nullopt;
      return it.value();
    });
  }

private:
  TVelCallContext& FC;
  const TCard& FCard;
  std::optional<TVelRecordInserter> FInserter;
};

// Takes amt from the card's balance only while the balance holds it: one
// statement, so two sales at once cannot both spend the same money.
TCardAccount DebitCard(TVelCallContext& c, const TCard& card, TVelDecimal amt) {
  const QString remain = c.IsPostgreSQL() ? S("CAST(ROUND(CAST(mCardRemain - ? AS NUMERIC), 2) AS DOUBLE PRECISION)")
                                          : S("ROUND(mCardRemain - ?, 2)");
  const std::optional<TCardAccount> after = ChangeCard(c, S("mCardRemain = %1").arg(remain), S("rid = ? AND mCardRemain >= ?"),
                                                       {amt.ToDouble(), card.Rid, (amt - TVelDecimal::FromRaw(5000)).ToDouble()});
  if (!after) throw EVelError(S("会员卡余额不足。"));
  return *after;
}

// Moves the card's credits by n; the account after.
TCardAccount AddCredits(TVelCallContext& c, const TCard& card, qint64 n) {
  return ChangeCard(c, S("nCredits = nCredits + ?"), S("rid = ?"), {n, card.Rid}).value_or(TCardAccount{});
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
    const TLine l = WorkOut(rows, i);
    if (l.Qty <= TVelDecimal())
      throw EVelError(S("商品“%1”的数量必须大于零。").arg(rows.Value(i, S("sItemCode")).toString().trimmed()));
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
  const bool usable = card.Found && card.Valid != S("否") && !card.Blacklisted;
  TCardLog log(c, card);
  const TVelDecimal byCard = pay.value(S("mPayByCard"));
  if (!byCard.IsZero()) {
    if (!card.Found || card.Valid == S("否"))
      throw EVelError(S("会员卡“%1”不存在或已经注销。").arg(c.SessionText(S("sCardNo")).trimmed()));
    if (card.Type != S("储值卡")) throw EVelError(S("会员卡“%1”不是储值卡，不能用卡付款。").arg(card.CardNo));
    if (!usable) throw EVelError(S("该会员卡已被列入会员卡黑名单，无法使用。"));
    log.Add(S("消费"), -byCard, {}, vocno, DebitCard(c, card, byCard));
  }
  qint64 credits = 0;
  if (usable) {
    const QString rateText = Param(c, S("零售管理"), S("积分比例"));
    const TVelDecimal rate = rateText.isEmpty() ? TVelDecimal::FromInt(1) : Number(rateText);
    const TVelDecimal base = due - byCard - pay.value(S("mPayByCoupon")) - pay.value(S("mTrunc"));
    credits = qint64(std::floor((base * rate).ToDouble() + 1e-9));
    if (credits > 0)
      log.Add(S("积分"), {}, TVelDecimal::FromInt(credits), vocno, AddCredits(c, card, credits));
    else
      credits = 0;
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

  const TVelScopedCount booking(tBooking);
  const TBookedColumns booked(cols, decidedByName, rows, &head);
  TVelRecordInserter inserter(c, cols, {{S("hsheet"), S("销售送货")}});
  inserter.Reserve(int(lines.size()));
  VelStockLedger::TVelStockIssues issues(c);
  issues.Reserve(int(lines.size()));
  // The line's goods columns the issue takes, by their place in the lines.
  QVector<std::pair<QString, int>> goods;
  for (const char* f : {"sitemcode", "sitemname", "sitemspec", "sitemtype", "sitemuom", "srotno", "sserialno"}) goods.push_back({S(f), rows.Field(S(f))});
  for (int i = 0; i < lines.size(); ++i) {
    const TLine& l = lines[i];
    inserter.Insert(booked.Of(i, l), i + 1);

    // The line leaves the store's stock: from its lot, else the oldest lots.
    QHash<QString, QVariant> issue{{S("sstore"), store},       {S("svocno"), vocno},   {S("srefno"), vocno},
                                   {S("strxmode"), S("零售")}, {S("dtrxdate"), today}, {S("nissqty"), l.Qty.ToDouble()},
                                   {S("nissprice"), l.ActualPrice.ToDouble()}};
    for (const auto& [name, at] : std::as_const(goods)) issue.insert(name, rows.ValueAt(i, at).toString().trimmed());
    issues.Issue(issue, i + 1);
  }
  VelAddSessionDataDicValues(c, c.SessionText(S("会话信息.数据字典字符串")));

  c.Answer(c.Query(S("SELECT %1 FROM csm_sale WHERE vid = ? ORDER BY orderno, rid").arg(VelDataTables::PrefixedSelectList(cols)), {vid}));
  c.Result.rstno = int(credits);
}

// ---- returns ---------------------------------------------------------------------

QString LineKey(const QString& item, const QString& lot, const QString& serial) {
  return item.trimmed().toLower() + QLatin1Char('\n') + lot.trimmed().toLower() + QLatin1Char('\n') + serial.trimmed().toLower();
}

// One line of a booked sale with what earlier returns left of it.
struct TSoldLine {
  qint64 Rid = 0;
  QString Item, Lot, Serial, AllowBack;
  TVelDecimal Qty, TotalAmt, RemainQty, RemainAmt;
};

struct TSold {
  QString Vocno, Store, CardNo;
  QVector<TSoldLine> Lines;
};

// The booked sale of that number, its rows locked (PostgreSQL), each line
// with the quantity and amount earlier returns left: a key's returned
// total is taken from its lines in order.
TSold ReadSold(TVelCallContext& c, const QString& vocno) {
  TSold sold;
  TVelRecordsetPtr rs = c.Query(S("SELECT rid, sItemCode, sRotno, sSerialNo, nQty, mTotalAmt, sStore, sCardNo, sVocno FROM csm_sale "
                                  "WHERE sVocno = ? AND sVocno <> '' AND hSheet = ? AND sStatus = ? ORDER BY rid%1")
                                    .arg(c.IsPostgreSQL() ? S(" FOR UPDATE") : QString()),
                                {vocno, S("销售送货"), S(VelRetailSale::kBooked)});
  const TVelTableColumns products = VelDataTables::Columns(c, S("bas_product"));
  for (rs->First(); !rs->Eof(); rs->Next()) {
    TSoldLine l;
    l.Rid = rs->AsInteger(0);
    l.Item = rs->AsString(1).trimmed();
    l.Lot = rs->AsString(2).trimmed();
    l.Serial = rs->AsString(3).trimmed();
    l.Qty = l.RemainQty = Number(rs->Value(4)).Rounded(4);
    l.TotalAmt = l.RemainAmt = Money(rs->Value(5));
    l.AllowBack = S("是");
    if (products.Has(S("sAllowBack"))) {
      TVelRecordsetPtr p = c.Query(S("SELECT sAllowBack FROM bas_product WHERE lower(sCode) = lower(?)"), {l.Item});
      p->First();
      if (!p->Eof() && p->AsString(0).trimmed() == S("否")) l.AllowBack = S("否");
    }
    sold.Store = rs->AsString(6).trimmed();
    sold.CardNo = rs->AsString(7).trimmed();
    sold.Vocno = rs->AsString(8).trimmed();
    sold.Lines << l;
  }
  TVelRecordsetPtr back = c.Query(S("SELECT sItemCode, sRotno, sSerialNo, SUM(nQty), SUM(mTotalAmt) FROM csm_sale WHERE sRefno = ? AND hSheet = ? "
                                    "GROUP BY sItemCode, sRotno, sSerialNo"),
                                  {vocno, S("销售退货")});
  for (back->First(); !back->Eof(); back->Next()) {
    const QString key = LineKey(back->AsString(0), back->AsString(1), back->AsString(2));
    TVelDecimal qty = Number(back->Value(3)).Rounded(4), amt = Money(back->Value(4));
    for (TSoldLine& l : sold.Lines) {
      if (LineKey(l.Item, l.Lot, l.Serial) != key) continue;
      const TVelDecimal q = qty < l.RemainQty ? qty : l.RemainQty;
      const TVelDecimal a = amt < l.RemainAmt ? amt : l.RemainAmt;
      l.RemainQty -= q;
      l.RemainAmt -= a;
      qty -= q;
      amt -= a;
    }
  }
  return sold;
}

// 销售单选择: the lines of a booked sale with what may still come back.
TVelRecordsetPtr SoldLines(TVelCallContext& c, const TVelModuleCall&) {
  const TVelTableColumns cols = VelDataTables::Columns(c, S(VelRetailSale::kSaleTable));
  const TSold sold = ReadSold(c, c.SessionText(S("sVocno")).trimmed());
  TVelRecordsetPtr rows = c.Query(S("SELECT %1 FROM csm_sale WHERE sVocno = ? AND sVocno <> '' AND hSheet = ? AND sStatus = ? ORDER BY rid")
                                      .arg(VelDataTables::PrefixedSelectList(cols)),
                                  {c.SessionText(S("sVocno")).trimmed(), S("销售送货"), S(VelRetailSale::kBooked)});
  TVelRecordsetPtr out = rows->CloneStructure();
  const QString prefix = cols.Table + QLatin1Char('_');
  out->AddField(prefix + S("nRemainQty"), TVelFieldType::ftFloat);
  out->AddField(prefix + S("nMaxQty"), TVelFieldType::ftFloat);
  out->AddField(prefix + S("mMaxAmt"), TVelFieldType::ftFloat);
  out->AddField(prefix + S("sAllowBack"), TVelFieldType::ftString, 2);
  const int n = rows->FieldCount();
  int i = 0;
  for (rows->First(); !rows->Eof() && i < sold.Lines.size(); rows->Next(), ++i) {
    const TSoldLine& l = sold.Lines[i];
    QVariantList values;
    for (int f = 0; f < n; ++f) values << rows->Value(f);
    values << l.RemainQty.ToDouble() << l.RemainQty.ToDouble() << l.RemainAmt.ToDouble() << l.AllowBack;
    out->AppendRecord(values);
  }
  out->First();
  return out;
}

// The goods come back into the lots the sale's issue rows took them from,
// at those rows' unit cost, less what earlier returns brought back there.
void ReceiveBack(TVelCallContext& c, const TSold& sold, const QString& item, TVelDecimal qty, const QString& vocno, const QString& today) {
  TVelRecordsetPtr issued = c.Query(S("SELECT sRotno, SUM(nIssQty), MAX(nIssCostPrice), MAX(sItemName), MAX(sItemUom), MIN(rid) FROM stk_trx_detail "
                                      "WHERE sRefno = ? AND sTrxMode = ? AND lower(sItemCode) = lower(?) GROUP BY sRotno ORDER BY MIN(rid)"),
                                    {sold.Vocno, S("零售"), item});
  TVelRecordsetPtr back = c.Query(S("SELECT sRotno, SUM(nRecQty) FROM stk_trx_detail WHERE sRefno = ? AND sTrxMode = ? AND lower(sItemCode) = lower(?) "
                                    "GROUP BY sRotno"),
                                  {sold.Vocno, S("零售退货"), item});
  QHash<QString, TVelDecimal> returned;
  for (back->First(); !back->Eof(); back->Next()) returned.insert(back->AsString(0).toLower(), Number(back->Value(1)).Rounded(4));
  const TVelTableColumns cols = VelDataTables::Columns(c, QString::fromLatin1(VelStockLedger::kLedgerTable));
  TVelRecordInserter inserter(c, cols);
  for (issued->First(); !issued->Eof() && qty > TVelDecimal(); issued->Next()) {
    const QString lot = issued->AsString(0);
    const TVelDecimal open = Number(issued->Value(1)).Rounded(4) - returned.value(lot.toLower());
    if (open <= TVelDecimal()) continue;
    const TVelDecimal take = qty < open ? qty : open;
    const TVelDecimal cost = Number(issued->Value(2));
    const QVariantMap values{{S("sVocno"), vocno},           {S("dTrxDate"), today},        {S("sTrxMode"), S("零售退货")},
                             {S("sRefno"), sold.Vocno},      {S("sStore"), sold.Store},     {S("sItemCode"), item},
                             {S("sItemName"), issued->Value(3)}, {S("sItemUom"), issued->Value(4)}, {S("sRotno"), lot},
                             {S("nRecQty"), take.ToDouble()}, {S("nRecPrice"), cost.ToDouble()}, {S("mRecCost"), (take * cost).Rounded(2).ToDouble()}};
    inserter.Insert([&values](const TVelTableColumn& col) -> std::optional<QVariant> {
      for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (it.key().compare(col.Name, Qt::CaseInsensitive) == 0) return it.value();
      return std::nullopt;
    });
    qty -= take;
  }
}

void Return(TVelCallContext& c) {
  VelDataTables::RequireAddRights(c);
  const QString table = VelDataTables::CallTable(c);
  if (table.compare(S(VelRetailSale::kSaleTable), Qt::CaseInsensitive) != 0)
    throw EVelError(S("前台退货只能写入前台销售（%1）。").arg(S(VelRetailSale::kSaleTable)));
  const TVelTableColumns cols = VelDataTables::RequireTable(c, table);
  VelDataTables::RequireFunctionTable(c, cols.Table);
  const TVelRecordsetPtr sent = VarToRecordset(c.RecordRaw);
  if (!sent || sent->RecordCount() == 0) throw EVelError(S("当前单据没有明细信息，无法保存。"));
  const TSentLines rows(sent);
  const QString refno = c.SessionText(S("sRefno")).trimmed();
  const TSold sold = ReadSold(c, refno);
  if (sold.Lines.isEmpty()) throw EVelError(S("销售单“%1”不存在或没有结账。").arg(refno));

  // The lines worked out again, and per product what may still come back.
  QVector<TLine> lines;
  QVector<int> lineRows;
  QHash<QString, std::pair<TVelDecimal, TVelDecimal>> asked;  // key → quantity, amount
  QHash<QString, QString> items;
  TVelDecimal refund;
  for (int i = 0; i < rows.Count(); ++i) {
    const TLine l = WorkOut(rows, i);
    if (l.Qty.IsZero()) continue;
    const QString item = rows.Value(i, S("sItemCode")).toString().trimmed();
    if (l.Qty.IsNegative()) throw EVelError(S("商品“%1”的数量必须大于零。").arg(item));
    const QString key = LineKey(item, rows.Value(i, S("sRotno")).toString(), rows.Value(i, S("sSerialNo")).toString());
    asked[key].first += l.Qty;
    asked[key].second += l.TotalAmt;
    items.insert(key, item);
    refund += l.TotalAmt;
    lines << l;
    lineRows << i;
  }
  if (lines.isEmpty()) throw EVelError(S("当前单据没有明细信息，无法保存。"));
  for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
    TVelDecimal remainQty, remainAmt;
    bool found = false;
    for (const TSoldLine& l : sold.Lines) {
      if (LineKey(l.Item, l.Lot, l.Serial) != it.key()) continue;
      found = true;
      if (l.AllowBack == S("否")) throw EVelError(S("商品“%1”不允许退货。").arg(l.Item));
      remainQty += l.RemainQty;
      remainAmt += l.RemainAmt;
    }
    if (!found) throw EVelError(S("销售单“%1”中没有商品“%2”。").arg(refno, items.value(it.key())));
    if (it.value().first > remainQty) throw EVelError(S("退货数量不能大于销售数量（%1）").arg(remainQty.ToString()));
    if (it.value().second > remainAmt) throw EVelError(S("退货金额不能大于销售金额（%1）").arg(remainAmt.ToString(2)));
  }
  const TVelDecimal cash = Money(c.Session.GetValue(S("mPayByCash")));
  const TVelDecimal byCard = Money(c.Session.GetValue(S("mPayByCard")));
  if (cash.IsNegative() || byCard.IsNegative() || cash + byCard != refund)
    throw EVelError(S("退款金额与退货金额不符（应退 %1）。").arg(refund.ToString(2)));

  // The return: a voucher of its own under the sale's member and card.
  const qint64 vid = VelDataTables::NextId(c, cols.Table, S("vid"));
  TVelParameters head;
  head.AddParamstr(c.Session.Str());
  head.SetValue(S("sVocno"), QString());
  VelNumberEmptyColumns(c, cols, head);
  const QString vocno = head.GetValue(S("sVocno")).toString().trimmed();
  const QString today = Today();
  TVelRecordsetPtr saleHead = c.Query(S("SELECT sCardNo, sVipCode, sVipName, sSalesman FROM csm_sale WHERE rid = ?"), {sold.Lines.front().Rid});
  saleHead->First();
  QHash<QString, QVariant> decided{{S("vid"), vid},
                                   {S("svocno"), vocno},
                                   {S("srefno"), sold.Vocno},
                                   {S("sstatus"), S(VelRetailSale::kBooked)},
                                   {S("dtrxdate"), today},
                                   {S("sperson"), c.User.UserName},
                                   {S("sstore"), sold.Store},
                                   {S("scardno"), saleHead->AsString(0)},
                                   {S("svipcode"), saleHead->AsString(1)},
                                   {S("svipname"), saleHead->AsString(2)},
                                   {S("mpaybycash"), cash.ToDouble()},
                                   {S("mpaybycard"), byCard.ToDouble()},
                                   {S("mtotaldisamt"), refund.ToDouble()},
                                   {S("mchange"), 0.0}};
  for (const char* other : {"mPayByBank", "mPayByCheque", "mPayByCoupon", "mPayByCredit", "mTrunc"}) decided.insert(S(other).toLower(), 0.0);
  TVelDecimal listTotal;
  for (const TLine& l : lines) listTotal += l.ListAmt;
  decided.insert(S("mreceivable"), listTotal.ToDouble());

  const TVelScopedCount booking(tBooking);
  const TBookedColumns booked(cols, decided, rows, nullptr);
  TVelRecordInserter inserter(c, cols, {{S("hsheet"), S("销售退货")}});
  inserter.Reserve(int(lines.size()));
  for (int k = 0; k < lines.size(); ++k) {
    const TLine& l = lines[k];
    const int i = lineRows[k];
    inserter.Insert(booked.Of(i, l), k + 1);
    ReceiveBack(c, sold, rows.Value(i, S("sItemCode")).toString().trimmed(), l.Qty, vocno, today);
  }

  // The card: a card refund goes back onto the account; the credits the
  // sale earned come off in proportion to the refund not paid to the card,
  // never more than the sale still holds nor below zero.
  qint64 change = 0;
  const TCard card = ReadCard(c, saleHead->AsString(0).trimmed());
  TCardLog log(c, card);
  if (!byCard.IsZero()) {
    if (!card.Found || card.Valid == S("否")) throw EVelError(S("会员卡“%1”不存在或已经注销。").arg(saleHead->AsString(0).trimmed()));
    log.Add(S("退款"), byCard, {}, sold.Vocno,
            ChangeCard(c, S("mCardRemain = mCardRemain + ?"), S("rid = ?"), {byCard.ToDouble(), card.Rid}).value_or(TCardAccount{}));
  }
  if (card.Found) {
    const QString rateText = Param(c, S("零售管理"), S("积分比例"));
    const TVelDecimal rate = rateText.isEmpty() ? TVelDecimal::FromInt(1) : Number(rateText);
    qint64 reverse = qint64(std::floor(((refund - byCard) * rate).ToDouble() + 1e-9));
    TVelRecordsetPtr earned = c.Query(S("SELECT COALESCE(SUM(nCredits), 0) FROM vip_card_log WHERE sRefno = ? AND sKind = ? AND rid > 0"),
                                      {sold.Vocno, S("积分")});
    earned->First();
    const qint64 left = qint64(std::floor(earned->Value(0).toDouble() + 1e-9));
    TVelRecordsetPtr now = c.Query(S("SELECT nCredits FROM vip_card WHERE rid = ?"), {card.Rid});
    now->First();
    const qint64 onCard = qint64(std::floor(now->Value(0).toDouble() + 1e-9));
    reverse = std::min({reverse, left, onCard});
    if (reverse > 0) {
      log.Add(S("积分"), {}, -TVelDecimal::FromInt(reverse), sold.Vocno, AddCredits(c, card, -reverse));
      change = -reverse;
    }
  }
  c.Answer(c.Query(S("SELECT %1 FROM csm_sale WHERE vid = ? ORDER BY orderno, rid").arg(VelDataTables::PrefixedSelectList(cols)), {vid}));
  c.Result.rstno = int(change);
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
  // Sold by weight: a unit listed in 零售管理.称重单位.
  QStringList units = Param(c, S("零售管理"), S("称重单位")).split(QRegularExpression(S("[,，;；、\\s]+")), Qt::SkipEmptyParts);
  QVariantList unitParams;
  QStringList marks;
  for (const QString& u : units) {
    marks << S("?");
    unitParams << u;
  }
  const QString weighed = units.isEmpty() || !cols.Has(S("sUnit")) ? S("'否'") : S("CASE WHEN p.sUnit IN (%1) THEN '是' ELSE '否' END").arg(marks.join(S(", ")));
  const QString select =
      S("SELECT %1 AS \"sBarCode\", p.sCode AS \"sItemCode\", p.sName AS \"sItemName\", %2 AS \"sItemSpec\", %3 AS \"sItemUom\", "
        "%4 AS \"nRetailPrice\", %5 AS \"nVipPrice\", %6 AS \"sSerialNoMgr\", %7 AS \"sWeighed\" FROM bas_product p WHERE %8 ORDER BY p.sCode")
          .arg(column("sBarCode", "''"), column("sSpec", "''"), column("sUnit", "''"), column("nPrice", "0"),
               cols.Has(S("nVipPrice")) ? S("CASE WHEN p.nVipPrice > 0 THEN p.nVipPrice ELSE p.nPrice END") : column("nPrice", "0"),
               column("sSerialNoMgr", "''"), weighed);
  const QString enabled = cols.Has(S("sEnabled")) ? S(" AND p.sEnabled <> '否'") : QString();
  const QString barcode = cols.Has(S("sBarCode")) ? S("p.sBarCode") : S("''");
  // A scan names one product: both terms can then be looked up by index. On
  // SQLite, lower() folds only ASCII letters, exactly as NOCASE compares, so
  // the code's NOCASE index serves the same match.
  const QString code = c.IsPostgreSQL() ? S("lower(p.sCode) = lower(?)") : S("p.sCode = ? COLLATE NOCASE");
  TVelRecordsetPtr rs = c.Query(select.arg(S("(%1 = ? OR %2)%3").arg(barcode, code, enabled)), unitParams + QVariantList{text, text});
  if (!rs->IsEmpty()) return rs;
  QString escaped = text;
  escaped.replace(S("!"), S("!!")).replace(S("%"), S("!%")).replace(S("_"), S("!_"));
  const QString like = S("%") + escaped + S("%");
  return c.Query(select.arg(S("(%1 LIKE ? ESCAPE '!' OR p.sCode LIKE ? ESCAPE '!' OR p.sName LIKE ? ESCAPE '!')%2").arg(barcode, enabled)),
                 unitParams + QVariantList{like, like, like});
}

}  // namespace VelRetailSaleImpl

namespace VelRetailSale {

void Pay(TVelCallContext& c) { VelRetailSaleImpl::Pay(c); }
void Return(TVelCallContext& c) { VelRetailSaleImpl::Return(c); }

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
                                                                  {"商品选择", VelRetailSaleImpl::Products},
                                                                  {"销售单选择", VelRetailSaleImpl::SoldLines}};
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
