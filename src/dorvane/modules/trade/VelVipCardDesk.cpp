/*
 * Keeps the card accounts in vip_card in step with the rows of vip_card_log. Writer() hands Before
 * and After to the table layer; After reads an inserted row back and picks BookIssue, BookCharge
 * or BookCancel by its slice. Each of these changes the account first and then has StampLog
 * overwrite the log row with what the account really holds. ExchangeVipCard does the same steps
 * for two cards at once, under a TVelLogRowsBooked guard so that After does not book its rows a
 * second time. A refused step throws EVelError, and RegisterQueries adds two plain lookups for the
 * desk.
 */
#include "dorvane/modules/trade/VelVipCardDesk.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelDecimal.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelSysData.h"
#include "platform/ado/VelRecordset.h"

#include <QVariantMap>
#include <utility>

namespace VelVipCardDeskImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kLogTable = "vip_card_log";
const char* const kIssue = "发卡";
const char* const kCharge = "充值";
const char* const kCancel = "销卡";
const char* const kCredits = "积分";
const char* const kValid = "是";

// Set while ExchangeVipCard (or the till, TVelLogRowsBooked) writes the
// log itself, so the writer stands aside for those rows.
thread_local int tExchanging = 0;

// Goes through text, so a null, blank or unreadable amount becomes 0 instead of an error; callers
// that need an amount must test for it, as BookCharge does. 12.344 becomes 12.34.
TVelDecimal Money(const QVariant& v) { return TVelDecimal::FromDouble(v.toString().trimmed().toDouble()).Rounded(2); }

QString Today() { return VelToday().toString(QStringLiteral("yyyy-MM-dd")); }

QString NoCard(const QString& cardNo) { return S("会员卡“%1”不存在或已经注销。").arg(cardNo); }
QString Blacklisted() { return S("该会员卡已被列入会员卡黑名单，无法使用。"); }

// The account of a card number.
struct TAccount {
  bool Found = false;
  qint64 Rid = 0;
  QString CardNo, ChipNo, VipCode, VipName, Type, Valid;
  TVelDecimal Balance, Credits;
};

// Finds the account whatever capitals were typed and answers the number as stored, so callers go
// on with a.CardNo and not their own text. Closed accounts are found too: whoever needs a usable
// card must test Valid as well as Found. A blank number answers Found = false without a query.
TAccount ReadAccount(TVelCallContext& c, const QString& cardNo) {
  TAccount a;
  if (cardNo.trimmed().isEmpty()) return a;
  TVelRecordsetPtr rs = c.Query(S("SELECT rid, sCardNo, sVipCardNo, sVipCode, sVipName, sType, sValidFlag, mCardRemain, nCredits "
                                  "FROM vip_card WHERE lower(sCardNo) = lower(?)"),
                                {cardNo.trimmed()});
  rs->First();
  if (rs->Eof()) return a;
  a.Found = true;
  a.Rid = rs->AsInteger(0);
  a.CardNo = rs->AsString(1).trimmed();
  a.ChipNo = rs->AsString(2).trimmed();
  a.VipCode = rs->AsString(3).trimmed();
  a.VipName = rs->AsString(4).trimmed();
  a.Type = rs->AsString(5).trimmed();
  a.Valid = rs->AsString(6).trimmed();
  a.Balance = Money(rs->Value(7));
  a.Credits = TVelDecimal::FromDouble(rs->AsFloat(8));
  return a;
}

// A card without a chip number is never blacklisted, which lets cards be issued without one.
bool ChipBlacklisted(TVelCallContext& c, const QString& chip) {
  return !chip.isEmpty() && !c.Query(S("SELECT 1 FROM vip_blacklist WHERE sVipCardNo = ?"), {chip})->IsEmpty();
}

// A row of the table from values by column name (capitals ignored).
qint64 InsertRow(TVelCallContext& c, const QString& table, const QVariantMap& values) {
  TVelRecordInserter inserter(c, VelDataTables::Columns(c, table));
  return inserter.Insert([&values](const TVelTableColumn& col) -> std::optional<QVariant> {
    // QVariantMap looks keys up with regard to capitals, hence the walk through all entries.
    // Columns without an entry are reported as nullopt, and entries that match no column are
    // simply never asked for.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      if (it.key().compare(col.Name, Qt::CaseInsensitive) == 0) return it.value();
    return std::nullopt;
  });
}

// The money expression of "column + ?" rounded to the cent on either engine.
QString AddedMoney(TVelCallContext& c, const char* column) {
  // PostgreSQL rounds to a number of places only for NUMERIC, so the sum is cast there and back to
  // the column's floating type. Both forms keep exactly one placeholder, the amount, which the
  // caller must bind first because it stands in the SET clause.
  return c.IsPostgreSQL() ? S("CAST(ROUND(CAST(%1 + ? AS NUMERIC), 2) AS DOUBLE PRECISION)").arg(S(column))
                          : S("ROUND(%1 + ?, 2)").arg(S(column));
}

// A new account: the number must be new, the chip neither blacklisted nor
// on another valid card.
TAccount OpenAccount(TVelCallContext& c, const TAccount& sent, const QString& date) {
  if (sent.CardNo.isEmpty()) throw EVelError(S("会员卡号不能为空。"));
  // Validity is not looked at, so the number of a cancelled card cannot be issued again.
  if (ReadAccount(c, sent.CardNo).Found) throw EVelError(S("会员卡号“%1”已经存在。").arg(sent.CardNo));
  if (sent.Balance < TVelDecimal()) throw EVelError(S("卡面金额不能为负数。"));
  if (ChipBlacklisted(c, sent.ChipNo)) throw EVelError(Blacklisted());
  // Only valid cards count here: the chip of a cancelled card may be issued again under a new
  // number unless it is blacklisted.
  if (!sent.ChipNo.isEmpty() &&
      !c.Query(S("SELECT 1 FROM vip_card WHERE sVipCardNo = ? AND sValidFlag = ?"), {sent.ChipNo, S(kValid)})->IsEmpty())
    throw EVelError(S("该会员卡（芯片号 %1）已经发给其他会员。").arg(sent.ChipNo));
  const QVariantMap values{{S("sCardNo"), sent.CardNo},         {S("sVipCardNo"), sent.ChipNo},     {S("sVipCode"), sent.VipCode},
                           {S("sVipName"), sent.VipName},       {S("sType"), sent.Type},            {S("mCardRemain"), sent.Balance.ToDouble()},
                           {S("nCredits"), sent.Credits.ToDouble()}, {S("sValidFlag"), S(kValid)},  {S("dIssueDate"), date}};
  InsertRow(c, S("vip_card"), values);
  // Read back so that the caller gets the new rid and the values as the table holds them.
  return ReadAccount(c, sent.CardNo);
}

// Closes a valid account and answers it as it stood: the first statement
// takes the row, so a payment at the same moment either came before or
// finds the card closed.
TAccount CloseAccount(TVelCallContext& c, const QString& cardNo) {
  const TAccount found = ReadAccount(c, cardNo);
  // Found is tested first, so the update never runs with the rid 0 of an empty account. No row
  // changed means that the card was closed already, and it is reported like an unknown card.
  if (!found.Found || c.Exec(S("UPDATE vip_card SET sValidFlag = ? WHERE rid = ? AND sValidFlag = ?"), {S("否"), found.Rid, S(kValid)}) == 0)
    throw EVelError(NoCard(cardNo.trimmed()));
  // Read again after the flag is set: a charge booked between the first read and the update would
  // be missing from found. The Valid of the answer is therefore already the closed one.
  const TAccount held = ReadAccount(c, found.CardNo);
  // Clears the row only after held has copied the figures. With 50.00 on the card the caller gets
  // 50.00 to record or move on, while the account stands at 0.
  c.Exec(S("UPDATE vip_card SET mCardRemain = 0, nCredits = 0 WHERE rid = ?"), {held.Rid});
  return held;
}

// The account after a change, written into the log row.
void StampLog(TVelCallContext& c, qint64 rid, const TAccount& a, const QString& kind, TVelDecimal amt, TVelDecimal credits) {
  // The identity comes from the account passed in, but the remaining balance and credits are read
  // afresh. The account must therefore be changed before this call, or the log would show the
  // figures from before the booking.
  const TAccount now = ReadAccount(c, a.CardNo);
  // Replaces whatever the client sent in these columns, including the person, who is the user of
  // the call.
  c.Exec(S("UPDATE vip_card_log SET sKind = ?, sCardNo = ?, sVipCardNo = ?, sVipCode = ?, sVipName = ?, sType = ?, mAmt = ?, nCredits = ?, "
           "mCardRemain = ?, nCreditsRemain = ?, sPerson = ? WHERE rid = ?"),
         {kind, a.CardNo, a.ChipNo, a.VipCode, a.VipName, a.Type, amt.ToDouble(), credits.ToDouble(), now.Balance.ToDouble(),
          now.Credits.ToDouble(), c.User.UserName, rid});
}

// ---- the log's writer -----------------------------------------------------------

void BookIssue(TVelCallContext& c, qint64 rid, const TVelRecordsetPtr& row) {
  // The positions are those of the SELECT in After: 0 is the slice, 1 to 5 the card, 6 the amount,
  // 7 the date. Credits are not read from the row, so an account issued this way starts with 0
  // credits.
  TAccount sent;
  sent.CardNo = row->AsString(1).trimmed();
  sent.ChipNo = row->AsString(2).trimmed();
  sent.VipCode = row->AsString(3).trimmed();
  sent.VipName = row->AsString(4).trimmed();
  sent.Type = row->AsString(5).trimmed();
  sent.Balance = Money(row->Value(6));
  const QString date = row->AsString(7).trimmed();
  const TAccount a = OpenAccount(c, sent, date.isEmpty() ? Today() : date);
  StampLog(c, rid, a, S(kIssue), a.Balance, {});
}

void BookCharge(TVelCallContext& c, qint64 rid, const TVelRecordsetPtr& row) {
  // Rounded before the test, so 0.004 counts as 0 and is refused instead of leaving a charge
  // without effect.
  const TVelDecimal amt = Money(row->Value(6));
  if (!(amt > TVelDecimal())) throw EVelError(S("充值金额必须为正数"));
  const QString cardNo = row->AsString(1).trimmed();
  const TAccount a = ReadAccount(c, cardNo);
  if (!a.Found || a.Valid != S(kValid)) throw EVelError(NoCard(cardNo));
  if (ChipBlacklisted(c, a.ChipNo)) throw EVelError(Blacklisted());
  // One statement: a payment by card at the same moment is applied before
  // or after it, never lost.
  if (c.Exec(S("UPDATE vip_card SET mCardRemain = %1 WHERE rid = ? AND sValidFlag = ?").arg(AddedMoney(c, "mCardRemain")),
             {amt.ToDouble(), a.Rid, S(kValid)}) == 0)
    throw EVelError(NoCard(cardNo));
  // The account was read before the charge, which does no harm because StampLog reads the balance
  // again: 100.00 charged with 50.00 is logged as amount 50.00, remaining 150.00.
  StampLog(c, rid, a, S(kCharge), amt, {});
}

void BookCancel(TVelCallContext& c, qint64 rid, const TVelRecordsetPtr& row) {
  // Only the card number is taken from the row; the amount and credits logged are those the
  // account held when it was closed.
  const TAccount held = CloseAccount(c, row->AsString(1));
  StampLog(c, rid, held, S(kCancel), held.Balance, held.Credits);
}

void After(TVelCallContext& c, const TVelTableWrite& write) {
  if (tExchanging > 0 || write.Kind != TVelWriteKind::wkInsert) return;
  // The booking functions read this row by position, so a column added or moved here must be
  // followed in each of them.
  TVelRecordsetPtr row = c.Query(S("SELECT hSheet, sCardNo, sVipCardNo, sVipCode, sVipName, sType, mAmt, dTrxDate FROM vip_card_log WHERE rid = ?"),
                                 {write.Rid});
  row->First();
  if (row->Eof()) return;
  // A slice that matches none of the three names falls through, and its row stays as it was
  // inserted.
  const QString sheet = row->AsString(0).trimmed();
  if (sheet == S(kIssue))
    BookIssue(c, write.Rid, row);
  else if (sheet == S(kCharge))
    BookCharge(c, write.Rid, row);
  else if (sheet == S(kCancel))
    BookCancel(c, write.Rid, row);
}

// The log is the account's history: what is written stays.
void Before(TVelCallContext&, const TVelTableWrite& write) {
  if (write.Kind != TVelWriteKind::wkInsert) throw EVelError(S("会员卡记录不能修改或删除。"));
}

// ---- the replacement ----------------------------------------------------------

// One of the four functions of a replacement: its table and slice from its
// own design, the user's 增加 on it checked.
struct TTarget {
  QString Function, Table, Sheet;
};

// The client only names the function; its table and slice are looked up here. Throws when the name
// is missing, the right is lacking, the function is unknown or its design belongs to another
// table.
TTarget Target(TVelCallContext& c, const char* tag, const char* table) {
  TTarget t;
  t.Function = c.GlobalText(S("功能信息.功能名称_") + S(tag)).trimmed();
  if (t.Function.isEmpty()) throw EVelError(S("换卡缺少功能信息（%1）。").arg(S(tag)));
  VelDataTables::RequireRightsOn(c, t.Function, S("增加"));
  TVelRecordsetPtr rs = c.Query(S("SELECT sDataName FROM sys_function WHERE lower(sFunction) = lower(?)"), {t.Function});
  rs->First();
  if (rs->Eof()) throw EVelError(S("未发现功能“%1”。").arg(t.Function));
  const TVelDataDesign design = VelDataTables::RequireDesign(c, rs->AsString(0).trimmed());
  // Without this test a client could name a function over some other table and have the record
  // land under a foreign slice.
  if (design.TableName.compare(S(table), Qt::CaseInsensitive) != 0)
    throw EVelError(S("功能“%1”的数据不是%2。").arg(t.Function, S(table)));
  // The constant is kept, not the design's spelling, because AddRow puts the table name into its
  // SQL text.
  t.Table = S(table);
  t.Sheet = design.Sheet;
  return t;
}

// Sets the slice in a second statement, after the insert, and answers the rid that StampLog needs
// to fill in the rest.
qint64 AddRow(TVelCallContext& c, const TTarget& t, const QVariantMap& values) {
  const qint64 rid = InsertRow(c, t.Table, values);
  c.Exec(S("UPDATE %1 SET hSheet = ? WHERE rid = ?").arg(t.Table), {t.Sheet, rid});
  return rid;
}

void ExchangeVipCard(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  // All four targets are settled before anything is written, so a missing function or right stops
  // the exchange early. The credits function is required even when the old card holds no credits.
  const TTarget issue = Target(c, "Issue", kLogTable);
  const TTarget blacklist = Target(c, "Blacklist", "vip_blacklist");
  const TTarget cancel = Target(c, "Cancel", kLogTable);
  const TTarget credits = Target(c, "Credits", kLogTable);
  const QString oldNo = c.SessionText(S("sOldCardNo")).trimmed();
  TAccount fresh;
  fresh.CardNo = c.SessionText(S("sCardNo")).trimmed();
  fresh.ChipNo = c.SessionText(S("sVipCardNo")).trimmed();
  const QString reason = c.SessionText(S("sReason")).trimmed();
  const QString sentDate = c.SessionText(S("dTrxDate")).trimmed();
  const QString date = sentDate.isEmpty() ? Today() : sentDate;
  // A first look that gives clear errors before any change. CloseAccount and OpenAccount test
  // again, and it is their result that counts.
  const TAccount old = ReadAccount(c, oldNo);
  if (!old.Found || old.Valid != S(kValid)) throw EVelError(NoCard(oldNo));
  if (fresh.CardNo.isEmpty()) throw EVelError(S("会员卡号不能为空。"));
  if (ReadAccount(c, fresh.CardNo).Found) throw EVelError(S("会员卡号“%1”已经存在。").arg(fresh.CardNo));

  // Must be in place before the first AddRow and lives to the end of the function; it is also
  // undone when a later step throws.
  const VelVipCardDesk::TVelLogRowsBooked guard;
  // The old card as the account holds it, whatever the client sent.
  const TAccount held = CloseAccount(c, old.CardNo);
  // Done before the new account is opened, so OpenAccount refuses an exchange that names the old
  // card's own chip as the new one.
  if (!held.ChipNo.isEmpty())
    AddRow(c, blacklist, {{S("sVipCardNo"), held.ChipNo}, {S("sCardNo"), held.CardNo}, {S("dTrxDate"), date}, {S("sReason"), reason}});
  // Shared by the cancel, issue and credits rows. InsertRow takes the entries that match a column
  // of the table; sRefno ties the rows to the old card's number.
  const QVariantMap common{{S("dTrxDate"), date}, {S("sRemark"), reason}, {S("sReason"), reason}, {S("sRefno"), held.CardNo}};
  StampLog(c, AddRow(c, cancel, common), held, S(kCancel), held.Balance, held.Credits);

  // Taken from held and not from old, which was read before the card was closed and may miss a
  // payment made since.
  fresh.VipCode = held.VipCode;
  fresh.VipName = held.VipName;
  fresh.Type = held.Type;
  fresh.Balance = held.Balance;
  fresh.Credits = held.Credits;
  const TAccount opened = OpenAccount(c, fresh, date);
  const qint64 issued = AddRow(c, issue, common);
  StampLog(c, issued, opened, S(kIssue), opened.Balance, {});
  // The credits are already in the new account through OpenAccount; this row only records them,
  // since the issue row is stamped with 0 credits. With 80.00 and 120 credits held, the issue row
  // shows 80.00 and this one 120 credits. No row is written when there are none.
  if (!(held.Credits == TVelDecimal())) StampLog(c, AddRow(c, credits, common), opened, S(kCredits), {}, held.Credits);

  const TVelTableColumns cols = VelDataTables::Columns(c, S(kLogTable));
  c.Answer(c.Query(S("SELECT %1 FROM vip_card_log WHERE rid = ?").arg(VelDataTables::PrefixedSelectList(cols)), {issued}));
}

// The valid flag is not tested: a cancelled card answers 0 and 0, an unknown one no row. The last
// condition keeps a blank number from matching accounts stored without one.
TVelRecordsetPtr Balance(TVelCallContext& c, const TVelModuleCall&) {
  return c.Query(S("SELECT mCardRemain, nCredits FROM vip_card WHERE lower(sCardNo) = lower(?) AND sCardNo <> ''"),
                 {c.SessionText(S("sCardNo")).trimmed()});
}

// 会员卡验证 of the desk: a chip serial on the blacklist.
TVelRecordsetPtr ChipCheck(TVelCallContext& c, const TVelModuleCall&) {
  // An empty answer means that the chip is not listed. Unlike card numbers, the serial must match
  // exactly, capitals included.
  return c.Query(S("SELECT sVipCardNo, sCardNo, dTrxDate, sReason FROM vip_blacklist WHERE sVipCardNo = ? AND sVipCardNo <> ''"),
                 {c.SessionText(S("sVipCardNo")).trimmed()});
}

}  // namespace VelVipCardDeskImpl

namespace VelVipCardDesk {

void ExchangeVipCard(TVelCallContext& c) { VelVipCardDeskImpl::ExchangeVipCard(c); }

// A count and not a flag, so that guards may nest: the writer books again only when the outermost
// one is gone. The count belongs to the thread, so a guard must end on the thread it began on.
TVelLogRowsBooked::TVelLogRowsBooked() { ++VelVipCardDeskImpl::tExchanging; }
TVelLogRowsBooked::~TVelLogRowsBooked() { --VelVipCardDeskImpl::tExchanging; }

TVelTableWriter Writer() {
  TVelTableWriter w;
  w.Table = QString::fromLatin1(VelVipCardDeskImpl::kLogTable);
  w.Before = VelVipCardDeskImpl::Before;
  w.After = VelVipCardDeskImpl::After;
  return w;
}

void RegisterQueries() {
  // Two queries for each of two tables, four registrations in all, so that functions over either
  // table can ask them.
  for (const char* table : {"vip_card_log", "vip_card"}) {
    for (const auto& [name, handler] : {std::pair<const char*, TVelModuleHandler>{"会员卡余额信息", VelVipCardDeskImpl::Balance},
                                        std::pair<const char*, TVelModuleHandler>{"会员卡验证", VelVipCardDeskImpl::ChipCheck}}) {
      TVelModuleOperation op;
      op.Kind = TVelModuleKind::mkQuery;
      op.Name = QString::fromUtf8(name);
      op.Table = QString::fromLatin1(table);
      op.Handler = handler;
      VelModuleOperations::Register(op);
    }
  }
}

}  // namespace VelVipCardDesk
