/*
 * Computes charges for one business period from stored contracts and meter readings, writes them
 * to vod_charge and answers the rows just written. The entry points check rights, read the period
 * with RequirePeriod and pass it to ContractCharges or MeterCharges, which turn one source row
 * into a list of TCharge. Both hand that list to Replace, which swaps it for the source's earlier
 * unpaid rows and returns the new rids. AnswerCharges then reads those rids back, so the caller
 * sees what was stored. Queries stands apart and supplies two read-only lists of contracts and
 * readings.
 */
#include "dorvane/modules/hr/VelVodCharge.h"

#include "base/VelError.h"
#include "core/VelDecimal.h"
#include "dorvane/objects/VelDataTables.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>

namespace VelVodChargeImpl {

QString VT(const char* utf8) { return QString::fromUtf8(utf8); }

// The order matters: Replace puts rid in front of these thirteen columns and binds its fourteen
// values in the same sequence.
const char* const kChargeColumns =
    "sPeriodYear, sPeriodNo, sHouseCode, sSourceKind, iSourceId, sSourceNo, sFeeKind, nQty, nPrice, mAmt, dNotifyDate, dPayEndDate, sStatus";

// Both ends belong to the period, hence the added day: 1 to 31 January is 30 days apart and counts
// 31. RequirePeriod refuses an end before the begin, so Days is at least 1 and can be divided by.
struct TPeriod {
  QString Year, No;
  QDate Begin, End;
  int Days() const { return int(Begin.daysTo(End)) + 1; }
};

TPeriod RequirePeriod(TVelCallContext& c) {
  TPeriod p{c.SessionText(QStringLiteral("sPeriodYear")).trimmed(), c.SessionText(QStringLiteral("sPeriodNo")).trimmed(), {}, {}};
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT dBeginDate, dEndDate FROM sys_period WHERE sPeriodYear = ? AND sPeriodNo = ?"), {p.Year, p.No});
  if (rs->IsEmpty()) throw EVelError(VT("业务期间“%1-%2”不存在。").arg(p.Year, p.No));
  rs->First();
  // Ten characters hold the date "yyyy-MM-dd"; cutting there keeps a time part behind it from
  // failing the ISO parse.
  p.Begin = QDate::fromString(rs->AsString(0).left(10), Qt::ISODate);
  p.End = QDate::fromString(rs->AsString(1).left(10), Qt::ISODate);
  if (!p.Begin.isValid() || !p.End.isValid() || p.End < p.Begin) throw EVelError(VT("业务期间“%1-%2”的日期不正确。").arg(p.Year, p.No));
  return p;
}

// A billing date of the call: empty, or a real date "yyyy-MM-dd".
QString BillingDate(const TVelCallContext& c, const char* name, const char* caption) {
  // Text after the tenth character is dropped before the check, so a time sent along is neither
  // refused nor stored.
  const QString text = c.SessionText(QString::fromLatin1(name)).trimmed().left(10);
  if (!text.isEmpty() && !QDate::fromString(text, Qt::ISODate).isValid()) throw EVelError(VT("%1“%2”不正确。").arg(VT(caption), text));
  return text;
}

// Qty depends on the fee: covered days for 租金, floor area for 物业费, consumption for a meter. Amount
// is therefore not Qty × Price in general: a rent of 3000 for 10 days of a 30-day period has Qty
// 10, Price 3000 and Amount 1000.
struct TCharge {
  QString House, FeeKind;
  TVelDecimal Qty, Price, Amount;
};

TVelDecimal Dec(const TVelRecordsetPtr& rs, const char* field) { return TVelDecimal::FromDouble(rs->AsFloat(QString::fromLatin1(field))); }

// Replaces the unpaid charges of one source and period by these; the rids
// of the new rows.
QList<qint64> Replace(TVelCallContext& c, const QString& kind, qint64 source, const QString& sourceNo, const TPeriod& p,
                      const QList<TCharge>& charges, const QString& paidRefusal) {
  // The values stand in the order of the four placeholders in the condition below; the paid check
  // and the delete share both, so they look at the same rows.
  const QVariantList key{kind, source, p.Year, p.No};
  const char* where = "sSourceKind = ? AND iSourceId = ? AND sPeriodYear = ? AND sPeriodNo = ?";
  // One paid row is enough to refuse, and this comes before the delete so that paid rows are not
  // removed.
  if (!c.Query(VT("SELECT 1 FROM vod_charge WHERE %1 AND sStatus = ?").arg(QString::fromLatin1(where)), key + QVariantList{VT("已收")})->IsEmpty())
    throw EVelError(paidRefusal);
  // Runs for an empty list too: a source that no longer yields a charge loses its earlier unpaid
  // rows.
  c.Exec(VT("DELETE FROM vod_charge WHERE %1").arg(QString::fromLatin1(where)), key);
  const QString notify = BillingDate(c, "dNotifyDate", "通知日期"), payEnd = BillingDate(c, "dPayEndDate", "应缴日期");
  QList<qint64> rids;
  for (const TCharge& ch : charges) {
    const qint64 rid = VelDataTables::NextRid(c, QStringLiteral("vod_charge"));
    c.Exec(VT("INSERT INTO vod_charge (rid, %1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(QString::fromLatin1(kChargeColumns)),
           {rid, p.Year, p.No, ch.House, kind, source, sourceNo, ch.FeeKind, ch.Qty.ToDouble(), ch.Price.ToDouble(), ch.Amount.ToDouble(), notify,
            payEnd, VT("未收")});
    rids << rid;
  }
  return rids;
}

QList<qint64> ContractCharges(TVelCallContext& c, qint64 rid, const TPeriod& p) {
  // The left join keeps the contract when no house row matches its code; otherwise a missing house
  // would be reported as a missing contract.
  TVelRecordsetPtr k = c.Query(VT("SELECT k.sContractNo, k.sHouseCode, k.dBegDate, k.dEndDate, k.mMonthRent, k.nMgmtFeeRate, h.nArea "
                                  "FROM vod_contract k LEFT JOIN vod_house h ON h.sHouseCode = k.sHouseCode WHERE k.rid = ?"),
                               {rid});
  if (k->IsEmpty()) throw EVelError(VT("合同不存在。"));
  k->First();
  const QString no = k->AsString(0), house = k->AsString(1);
  const QDate begin = QDate::fromString(k->AsString(2).left(10), Qt::ISODate), end = QDate::fromString(k->AsString(3).left(10), Qt::ISODate);
  if (!begin.isValid() || !end.isValid()) throw EVelError(VT("合同“%1”的起止日期不正确。").arg(no));
  // Intersection of contract and period. A contract from 10 January to 31 December in the period 1
  // to 31 January gives 10 to 31 January, 22 covered days; without overlap, from lies after to and
  // no charge is made.
  const QDate from = std::max(begin, p.Begin), to = std::min(end, p.End);
  QList<TCharge> charges;
  if (from <= to) {
    const TVelDecimal covered = TVelDecimal::FromInt(from.daysTo(to) + 1), days = TVelDecimal::FromInt(p.Days());
    const TVelDecimal rent = Dec(k, "mMonthRent"), rate = Dec(k, "nMgmtFeeRate"), area = Dec(k, "nArea");
    // Multiplies first and rounds once at the end: 3100 × 22 / 31 = 2200.00.
    charges << TCharge{house, VT("租金"), covered, rent, (rent * covered / days).Rounded(2)};
    charges << TCharge{house, VT("物业费"), area, rate, (area * rate * covered / days).Rounded(2)};
  }
  return Replace(c, VT("合同"), rid, no, p, charges, VT("合同“%1”本期的费用已经收款，不能重新计算。").arg(no));
}

// Consumption is the difference of the two readings. An unshared meter charges its own house; a
// shared one is split when byShare is set and otherwise yields no charges, though Replace still
// runs and clears its unpaid rows.
QList<qint64> MeterCharges(TVelCallContext& c, qint64 rid, const TPeriod& p, bool byShare) {
  TVelRecordsetPtr m =
      c.Query(VT("SELECT sMeterNo, sHouseCode, sArea, sShared, sKind, nPrevReading, nReading, nPrice FROM vod_meter WHERE rid = ?"), {rid});
  if (m->IsEmpty()) throw EVelError(VT("抄表记录不存在。"));
  m->First();
  const QString no = m->AsString(0);
  const TVelDecimal qty = Dec(m, "nReading") - Dec(m, "nPrevReading"), price = Dec(m, "nPrice");
  if (qty.IsNegative()) throw EVelError(VT("表“%1”的本次读数小于上次读数。").arg(no));
  // Rounded before any split, so the shares below are parts of a whole number of cents.
  const TVelDecimal amount = (qty * price).Rounded(2);
  const QString fee = m->AsString(4).trimmed() + VT("费");
  QList<TCharge> charges;
  if (m->AsString(3).trimmed() != VT("是")) {
    charges << TCharge{m->AsString(1), fee, qty, price, amount};
  } else if (byShare) {
    // Split by floor space; the last house takes what is left, so the
    // parts add up to the whole.
    TVelRecordsetPtr houses = c.Query(VT("SELECT sHouseCode, nArea FROM vod_house WHERE sArea = ? AND sStatus = ? AND nArea > 0 ORDER BY sHouseCode"),
                                      {m->AsString(2), VT("启用")});
    TVelDecimal total;
    for (houses->First(); !houses->Eof(); houses->Next()) total += Dec(houses, "nArea");
    // The query takes areas above zero, so a zero total means no house was found; stopping here
    // also avoids dividing by zero.
    if (total.IsZero()) throw EVelError(VT("区域“%1”没有可分摊的房间。").arg(m->AsString(2)));
    TVelDecimal given;
    const int n = houses->RecordCount();
    int i = 0;
    for (houses->First(); !houses->Eof(); houses->Next(), ++i) {
      const TVelDecimal area = Dec(houses, "nArea");
      // For 100.00 over three equal houses the first two get 33.33 and the last 100.00 − 66.66 =
      // 33.34. The query's order by house code decides which house is last.
      const TVelDecimal part = i == n - 1 ? amount - given : (amount * area / total).Rounded(2);
      given += part;
      charges << TCharge{houses->AsString(0), fee, (qty * area / total).Rounded(2), price, part};
    }
  }
  // The key is the reading's rid, not a house, so all shares of a split are replaced together.
  return Replace(c, VT("抄表"), rid, no, p, charges, VT("表“%1”本期的费用已经收款，不能重新计算。").arg(no));
}

void AnswerCharges(TVelCallContext& c, const QList<qint64>& rids) {
  const TVelTableColumns t = VelDataTables::Columns(c, QStringLiteral("vod_charge"));
  QStringList marks;
  QVariantList params;
  for (const qint64 rid : rids) marks << QStringLiteral("?"), params << rid;
  // An empty IN list is not valid SQL; a literal 0 needs no parameter and keeps the statement well
  // formed when nothing was charged.
  if (marks.isEmpty()) marks << QStringLiteral("0");
  c.Answer(c.Query(VT("SELECT %1 FROM vod_charge WHERE rid IN (%2) ORDER BY rid").arg(VelDataTables::PrefixedSelectList(t), marks.join(QLatin1Char(','))),
                   params));
}

// Missing or non-numeric text fails the conversion and is refused like a zero or negative number.
qint64 RequireRid(const TVelCallContext& c) {
  bool ok = false;
  const qint64 rid = c.SessionText(QStringLiteral("rid")).toLongLong(&ok);
  if (!ok || rid <= 0) throw EVelError(VT("没有指定要计费的记录。"));
  return rid;
}

}  // namespace VelVodChargeImpl

namespace VelVodCharge {

using namespace VelVodChargeImpl;

void ChargeByContract(TVelCallContext& c) {
  VelDataTables::RequireRights(c, VT("合同计费"));
  AnswerCharges(c, ContractCharges(c, RequireRid(c), RequirePeriod(c)));
}

void ChargeByMetering(TVelCallContext& c) {
  VelDataTables::RequireRights(c, VT("抄表计费"));
  AnswerCharges(c, MeterCharges(c, RequireRid(c), RequirePeriod(c), c.SessionText(QStringLiteral("sByShare")).trimmed() == VT("是")));
}

void CalcCharge(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  const TPeriod p = RequirePeriod(c);
  const QString house = c.SessionText(QStringLiteral("sHouseCode")).trimmed();
  if (c.Query(VT("SELECT 1 FROM vod_house WHERE sHouseCode = ?"), {house})->IsEmpty()) throw EVelError(VT("房间“%1”不存在。").arg(house));
  QList<qint64> rids;
  // Two ranges overlap when each begins no later than the other ends. A house that changes tenants
  // within the period thus has both contracts charged, each for its own days.
  TVelRecordsetPtr contracts = c.Query(VT("SELECT rid FROM vod_contract WHERE sHouseCode = ? AND dBegDate <= ? AND dEndDate >= ? ORDER BY rid"),
                                       {house, p.End.toString(Qt::ISODate), p.Begin.toString(Qt::ISODate)});
  for (contracts->First(); !contracts->Eof(); contracts->Next()) rids += ContractCharges(c, contracts->AsInteger(0), p);
  // Shared meters are left out because their cost belongs to a whole area, so the false passed to
  // MeterCharges has no effect on these rows.
  TVelRecordsetPtr meters = c.Query(VT("SELECT rid FROM vod_meter WHERE sHouseCode = ? AND sShared <> ? AND dTrxDate >= ? AND dTrxDate <= ? ORDER BY rid"),
                                    {house, VT("是"), p.Begin.toString(Qt::ISODate), p.End.toString(Qt::ISODate)});
  for (meters->First(); !meters->Eof(); meters->Next()) rids += MeterCharges(c, meters->AsInteger(0), p, false);
  AnswerCharges(c, rids);
}

QVector<TVelModuleOperation> Queries() {
  // Both dates are required here, unlike in BillingDate, which lets an empty one pass. The
  // handlers capture this lambda by value because they are called after Queries has returned.
  const auto dates = [](TVelCallContext& c, const char* begin, const char* end) {
    QStringList d;
    for (const char* name : {begin, end}) {
      const QString text = c.SessionText(QString::fromLatin1(name)).trimmed().left(10);
      if (!QDate::fromString(text, Qt::ISODate).isValid()) throw EVelError(VT("计费期间的日期“%1”不正确。").arg(text));
      d << text;
    }
    return d;
  };
  TVelModuleOperation contracts;
  contracts.Kind = TVelModuleKind::mkQuery;
  contracts.Name = VT("租赁协议查询");
  contracts.Table = QStringLiteral("vod_charge");
  contracts.Handler = [dates](TVelCallContext& c, const TVelModuleCall&) {
    const QStringList d = dates(c, "dBegDate", "dEndDate");
    // The end date is bound before the begin date: a contract must start by the end of the range
    // and finish no earlier than its beginning.
    return c.Query(VT("SELECT k.rid, k.sContractNo, k.sHouseCode, k.sTenant, k.dBegDate AS dContractBegDate, k.dEndDate AS dContractEndDate "
                      "FROM vod_contract k JOIN vod_house h ON h.sHouseCode = k.sHouseCode "
                      "WHERE h.sStatus = ? AND k.dBegDate <= ? AND k.dEndDate >= ? ORDER BY k.sHouseCode, k.rid"),
                   {VT("启用"), d[1], d[0]});
  };
  TVelModuleOperation meters;
  meters.Kind = TVelModuleKind::mkQuery;
  meters.Name = VT("抄表记录查询");
  meters.Table = QStringLiteral("vod_charge");
  meters.Handler = [dates](TVelCallContext& c, const TVelModuleCall&) {
    const QStringList d = dates(c, "dFeeBegDate", "dFeeEndDate");
    return c.Query(VT("SELECT rid, sMeterNo, sHouseCode, sArea, sShared, sKind, dTrxDate FROM vod_meter WHERE dTrxDate >= ? AND dTrxDate <= ? "
                      "ORDER BY sMeterNo, rid"),
                   {d[0], d[1]});
  };
  return {contracts, meters};
}

}  // namespace VelVodCharge
