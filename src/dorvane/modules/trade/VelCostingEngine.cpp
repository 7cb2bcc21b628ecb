/*
 * Prices the issues of one item in a period and stores unit price and cost on their ledger rows.
 * Each entry handler builds a request from the session values and passes it through the grant
 * check to the pricing, which loads the moves up to the end date, works out the costs in memory
 * and then writes them back. Moves before the begin date only form the opening stock and are not
 * rewritten. Issuing more than is on hand does not stop a run; it comes back as a warning text.
 */
#include "dorvane/modules/trade/VelCostingEngine.h"

#include "base/VelError.h"
#include "core/VelDecimal.h"
#include "dorvane/objects/VelDataTables.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>
#include <QVector>
#include <deque>

namespace VelCostingEngineImpl {

constexpr int kUnitPlaces = 4;
constexpr int kMoneyPlaces = 2;

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

TVelDecimal Dec(const QVariant& v) { return TVelDecimal::FromDouble(v.toDouble()); }

// One ledger row, which may carry a receipt and an issue at once. Date is ISO text, so comparing
// strings compares days.
struct TMove {
  qint64 Rid = 0;
  QString Date;
  TVelDecimal RecQty, RecCost, IssQty, IssCost;
  bool Priced = false;
  bool IsIssue() const { return !IssQty.IsZero(); }
};

// What the run works out for one issue row.
struct TPriced {
  qint64 Rid = 0;
  TVelDecimal Unit, Cost;
};

enum class TMethod { mFifo, mLifo, mMoving, mWeighted };

// Only these four names are accepted, after trimming; any other raises before the ledger is read.
TMethod MethodOf(const QString& text) {
  const QString t = text.trimmed();
  if (t == S("先进先出")) return TMethod::mFifo;
  if (t == S("后进先出")) return TMethod::mLifo;
  if (t == S("移动平均")) return TMethod::mMoving;
  if (t == S("加权平均")) return TMethod::mWeighted;
  throw EVelError(S("不可识别的核价方式：%1").arg(text));
}

// A missing parameter reads as an empty string, which the caller takes as no closing date.
QString StockParam(TVelCallContext& c, const char* name) {
  TVelRecordsetPtr rs = c.Query(S("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"), {S("库存管理"), S(name)});
  rs->First();
  return rs->Eof() ? QString() : rs->AsString(0).trimmed();
}

// Keeps the first ten characters, so a time part is dropped and the results can be compared as
// text.
QString DateText(const QString& text, const char* what) {
  const QString t = text.trimmed().left(10);
  if (!QDate::fromString(t, Qt::ISODate).isValid()) throw EVelError(S("%1“%2”不是有效的日期。").arg(S(what), text));
  return t;
}

// Issues beyond the stock on hand: priced at the last known unit cost.
struct TShortage {
  bool Met = false;
  TVelDecimal LastUnit;
};

// Prices one list of moves once: FLastUnit and Shortage carry over from move to move and are not
// reset.
class TRun {
public:
  TRun(TMethod method, QVector<TMove> moves, QString begin) : FMethod(method), FMoves(std::move(moves)), FBegin(std::move(begin)) {}

  // FIFO and LIFO replay every issue from the first move on, so they need no stored costs. The
  // averages subtract the stored cost of earlier issues, so an unpriced one there would leave its
  // cost in the opening balance.
  QVector<TPriced> Price(const QString& item) {
    if (FMethod == TMethod::mFifo || FMethod == TMethod::mLifo) return PriceLayers();
    // The averages start from the opening's stored costs.
    for (const TMove& m : FMoves)
      if (m.Date < FBegin && m.IsIssue() && !m.Priced)
        throw EVelError(S("“%1”在 %2 之前还有未核价的出库记录，请先对之前的期间核价。").arg(item, FBegin));
    return FMethod == TMethod::mMoving ? PriceMoving() : PriceWeighted();
  }
  // To be read after Price; a later shortage overwrites an earlier one.
  TShortage Shortage;

private:
  struct TLayer {
    TVelDecimal Qty, Cost, Unit;
  };

  // Takes q from the layers (oldest first for FIFO, newest for LIFO);
  // answers the cost of what they held, and how much they lacked.
  TVelDecimal Take(std::deque<TLayer>& layers, TVelDecimal q, TVelDecimal& lacking) {
    // With layers of 10 for 20.00 and 5 for 15.00, a FIFO issue of 12 takes the first whole and 2
    // at 3.00, giving 26.00; LIFO takes 5 for 15.00 and 7 at 2.00, giving 29.00.
    TVelDecimal cost;
    while (q > TVelDecimal() && !layers.empty()) {
      TLayer& l = FMethod == TMethod::mFifo ? layers.front() : layers.back();
      // A used-up layer gives its remaining cost, not quantity times unit, so rounding differences
      // leave with it: 3 for 10.00 issued singly costs 3.33, 3.33 and 3.34.
      if (q >= l.Qty) {
        cost += l.Cost;
        q -= l.Qty;
        FLastUnit = l.Unit;
        if (FMethod == TMethod::mFifo) layers.pop_front();
        else layers.pop_back();
      } else {
        const TVelDecimal part = (q * l.Unit).Rounded(kMoneyPlaces);
        cost += part;
        l.Qty -= q;
        l.Cost -= part;
        FLastUnit = l.Unit;
        q = TVelDecimal();
      }
    }
    lacking = q;
    return cost;
  }

  void Receive(std::deque<TLayer>& layers, const TMove& m) {
    // Also keeps the division below from a zero quantity.
    if (m.RecQty <= TVelDecimal()) return;
    const TVelDecimal unit = m.RecCost / m.RecQty;
    FLastUnit = unit;
    layers.push_back({m.RecQty, m.RecCost, unit});
  }

  QVector<TPriced> PriceLayers() {
    std::deque<TLayer> layers;
    QVector<TPriced> priced;
    for (const TMove& m : FMoves) {
      // The receipt goes in first, so an issue on the same row can draw on it.
      Receive(layers, m);
      if (!m.IsIssue()) continue;
      TVelDecimal lacking;
      TVelDecimal cost = Take(layers, m.IssQty, lacking);
      // What the layers lack is priced at the last unit seen, which is zero if nothing was
      // received yet. Only shortages inside the period are reported.
      if (!lacking.IsZero()) {
        cost += (lacking * FLastUnit).Rounded(kMoneyPlaces);
        if (m.Date >= FBegin) Shortage = {true, FLastUnit.Rounded(kUnitPlaces)};
      }
      if (m.Date >= FBegin) priced.push_back({m.Rid, (cost / m.IssQty).Rounded(kUnitPlaces), cost.Rounded(kMoneyPlaces)});
    }
    return priced;
  }

  QVector<TPriced> PriceMoving() {
    TVelDecimal qty, cost;
    QVector<TPriced> priced;
    for (const TMove& m : FMoves) {
      qty += m.RecQty;
      cost += m.RecCost;
      if (m.RecQty > TVelDecimal()) FLastUnit = m.RecCost / m.RecQty;
      if (!m.IsIssue()) continue;
      // Issues before the period leave at their stored cost, which Price has checked to be
      // present.
      if (m.Date < FBegin) {
        qty -= m.IssQty;
        cost -= m.IssCost;
        continue;
      }
      TVelDecimal issueCost, unit;
      if (qty > TVelDecimal()) FLastUnit = cost / qty;
      // A balance of 10 for 25.00 and an issue of 12 gives 25.00 plus 2 at 2.50, so 30.00 and a
      // shortage. An issue of exactly 10 takes the 25.00 and leaves no rounding rest.
      if (m.IssQty >= qty) {
        // Empties the balance: all that is left, the rest at the last unit.
        const TVelDecimal beyond = qty > TVelDecimal() ? m.IssQty - qty : m.IssQty;
        issueCost = (qty > TVelDecimal() ? cost : TVelDecimal()) + (beyond * FLastUnit).Rounded(kMoneyPlaces);
        if (!beyond.IsZero()) Shortage = {true, FLastUnit.Rounded(kUnitPlaces)};
        unit = issueCost / m.IssQty;
      } else {
        unit = cost / qty;
        issueCost = (m.IssQty * unit).Rounded(kMoneyPlaces);
      }
      qty -= m.IssQty;
      // Once nothing is left the cost restarts at zero, though the quantity may stay negative.
      cost = qty > TVelDecimal() ? cost - issueCost : TVelDecimal();
      priced.push_back({m.Rid, unit.Rounded(kUnitPlaces), issueCost.Rounded(kMoneyPlaces)});
    }
    return priced;
  }

  // Gives all issues of the period one unit price, so receipts dated after an issue count towards
  // it too. That is why the issues are collected first and priced after the loop.
  QVector<TPriced> PriceWeighted() {
    TVelDecimal openQty, openCost, recQty, recCost, issQty;
    QVector<const TMove*> issues;
    for (const TMove& m : FMoves) {
      if (m.RecQty > TVelDecimal()) FLastUnit = m.RecCost / m.RecQty;
      if (m.Date < FBegin) {
        openQty += m.RecQty - m.IssQty;
        openCost += m.RecCost - m.IssCost;
        continue;
      }
      recQty += m.RecQty;
      recCost += m.RecCost;
      if (m.IsIssue()) {
        issQty += m.IssQty;
        issues << &m;
      }
    }
    const TVelDecimal totalQty = openQty + recQty;
    // Without a positive total quantity there is no average, so the last receipt's unit price
    // stands in.
    const TVelDecimal unit = (totalQty > TVelDecimal() ? (openCost + recCost) / totalQty : FLastUnit).Rounded(kUnitPlaces);
    const TVelDecimal closing = totalQty - issQty;
    if (closing.IsNegative()) Shortage = {true, unit};
    QVector<TPriced> priced;
    TVelDecimal sum;
    for (int i = 0; i < issues.size(); ++i) {
      // Opening stock of 3 for 10.00 with two issues of 1 gives unit 3.3333: the first costs 3.33,
      // the closing piece is worth 3.33, and the last issue takes 3.34 so that the sum is 10.00.
      TVelDecimal cost = (issues[i]->IssQty * unit).Rounded(kMoneyPlaces);
      // The last issue takes the remainder while the period leaves stock.
      if (i == issues.size() - 1 && !closing.IsNegative() && totalQty > TVelDecimal())
        cost = openCost + recCost - (closing * unit).Rounded(kMoneyPlaces) - sum;
      sum += cost;
      priced.push_back({issues[i]->Rid, unit, cost.Rounded(kMoneyPlaces)});
    }
    return priced;
  }

  TMethod FMethod;
  QVector<TMove> FMoves;
  QString FBegin;
  // Unit price of the latest receipt, layer or average used; it prices whatever exceeds the stock.
  TVelDecimal FLastUnit;
};

}  // namespace VelCostingEngineImpl


QString TVelCostingEngine::Price(TVelCallContext& c, const TVelCostingRequest& r) {
  using namespace VelCostingEngineImpl;
  const TMethod method = MethodOf(r.Method);
  const QString item = r.Item.trimmed();
  if (item.isEmpty()) throw EVelError(S("没有指定要核价的商品。"));
  const QString begin = DateText(r.BeginDate, "开始日期");
  const QString end = DateText(r.EndDate, "截止日期");
  if (begin > end) throw EVelError(S("开始日期 %1 晚于截止日期 %2。").arg(begin, end));
  const QString closed = StockParam(c, "关帐日期").left(10);
  // The closing day itself is closed, so a period must begin after it.
  if (!closed.isEmpty() && begin <= closed) throw EVelError(S("库存已关帐至 %1，不能对 %2 开始的期间核价。").arg(closed, begin));

  // The same condition and parameters serve the balance lock and the ledger query, so a lot
  // restriction applies to both.
  QString where = S("lower(sItemCode) = lower(?)");
  QVariantList params{item};
  if (r.ByLot) {
    where += S(" AND lower(sRotno) = lower(?)");
    params << r.Lot.trimmed();
  }
  // The item's balances first: a checkout of the item now waits for the run.
  if (c.IsPostgreSQL()) c.Query(S("SELECT rid FROM stk_balance WHERE %1 FOR UPDATE").arg(where), params);

  QVector<TMove> moves;
  // There is no lower date limit because the opening stock is built from all earlier moves; rid
  // fixes the order within a day.
  TVelRecordsetPtr rs = c.Query(S("SELECT rid, dTrxDate, nRecQty, nRecPrice, mRecCost, nIssQty, mIssCost, sCalcStatus FROM stk_trx_detail "
                                  "WHERE %1 AND dTrxDate <= ? ORDER BY dTrxDate, rid")
                                    .arg(where),
                                params + QVariantList{end});
  for (rs->First(); !rs->Eof(); rs->Next()) {
    TMove m;
    m.Rid = rs->AsInteger(0);
    m.Date = rs->AsString(1).left(10);
    m.RecQty = Dec(rs->Value(2)).Rounded(4);
    m.RecCost = Dec(rs->Value(4)).Rounded(kMoneyPlaces);
    // A receipt without a stored cost gets quantity times price: 10 at 2.50 becomes 25.00.
    if (m.RecCost.IsZero()) m.RecCost = (m.RecQty * Dec(rs->Value(3))).Rounded(kMoneyPlaces);
    m.IssQty = Dec(rs->Value(5)).Rounded(4);
    m.IssCost = Dec(rs->Value(6)).Rounded(kMoneyPlaces);
    m.Priced = rs->AsString(7).trimmed() == S("已核");
    moves << m;
  }
  TRun run(method, moves, begin);
  const QVector<TPriced> priced = run.Price(item);
  // Writing starts only after the whole run has succeeded. Issues in the period that were already
  // priced are priced again.
  for (const TPriced& p : priced)
    c.Exec(S("UPDATE stk_trx_detail SET nIssCostPrice = ?, mIssCost = ?, sCalcStatus = ?, sIssCalcMeans = ? WHERE rid = ?"),
           {p.Unit.ToDouble(), p.Cost.ToDouble(), S("已核"), r.Method.trimmed(), p.Rid});
  if (!run.Shortage.Met) return QString();
  return S("“%1”出现负库存，按最近单价 %2 计价。").arg(item, run.Shortage.LastUnit.ToString());
}

namespace VelCostingEngineImpl {

void Answer(TVelCallContext& c, const TVelCostingRequest& r) {
  VelDataTables::RequireRights(c, S("核价"));
  c.Answer(QVariant(), TVelCostingEngine::Price(c, r));
}

TVelCostingRequest Period(TVelCallContext& c) {
  TVelCostingRequest r;
  r.BeginDate = c.SessionText(S("begdate"));
  r.EndDate = c.SessionText(S("enddate"));
  return r;
}

// The period of the call with the item and the method under the names the
// calling action sends them.
TVelCostingRequest Request(TVelCallContext& c, const char* itemName, const char* methodName) {
  TVelCostingRequest r = Period(c);
  r.Item = c.SessionText(S(itemName));
  r.Method = c.SessionText(S(methodName));
  return r;
}

}  // namespace VelCostingEngineImpl

void TVelCostingEngine::InvCalcByCode(TVelCallContext& c) {
  using namespace VelCostingEngineImpl;
  Answer(c, Request(c, "sCode", "CalcMeans"));
}

void TVelCostingEngine::InvCalcByItem(TVelCallContext& c) {
  using namespace VelCostingEngineImpl;
  Answer(c, Request(c, "sItemCode", "sCalcMeans"));
}

void TVelCostingEngine::MekInvCalc(TVelCallContext& c) {
  using namespace VelCostingEngineImpl;
  TVelCostingRequest r = Request(c, "sItemCode", "CalcMeans");
  // Without this flag the lot is ignored and the item is priced over all its lots.
  r.ByLot = c.SessionText(S("细到批号")).trimmed() == S("是");
  r.Lot = c.SessionText(S("sRotno"));
  Answer(c, r);
}
