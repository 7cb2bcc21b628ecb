/*
 * Turns one stock-take line into the session values of a ledger record, either from a recordset
 * row or from an already loaded list of parameters. Both ways work out counted less book to six
 * decimals and hand SetGoods a column reader, so the goods are written alike whatever the source.
 * The session is cleared before it is filled, and a later write under the same name replaces an
 * earlier one, so the order of the writes matters.
 */
#include "modules/trade/VelStockTake.h"

#include "base/VelRound.h"
#include "core/VelParameters.h"
#include "platform/ado/VelRecordset.h"

#include <functional>

// SetGoods reads the first nine, VelStockTakeAdjustment subtracts the last two. The size is
// repeated in the header's extern declaration, so both must change together.
const char* const kVelStockTakeColumns[11] = {
    "stk_item_sCode",        "stk_item_sName",         "stk_item_sSpec",         "stk_item_sType",
    "stk_item_sUom",         "stk_item_sStore",        "stk_trx_detail_sRotno",  "stk_trx_detail_sGrade",
    "stk_trx_detail_sIdno",  "stk_trx_detail_nActualQty", "stk_trx_detail_nBalanceQty"};

namespace VelStockTakeImpl {

// The goods of a line under the list's short names (sCode … sStore) and the
// ledger's (sItemCode … sStore), with lot, grade and id number.
void SetGoods(const std::function<QString(const QString&)>& Cell, TVelParameters& Session) {
  static const char* const kGoods[][2] = {{"sCode", "sItemCode"}, {"sName", "sItemName"}, {"sSpec", "sItemSpec"},
                                          {"sType", "sItemType"}, {"sUom", "sItemUom"},   {"sStore", "sStore"}};
  for (const auto& g : kGoods) {
    // One read serves both names: stk_item_sCode lands in sCode and sItemCode. For sStore the two
    // names are equal and the second write merely repeats the first.
    const QString value = Cell(QStringLiteral("stk_item_") + QString::fromLatin1(g[0]));
    Session.SetValue(QString::fromLatin1(g[0]), value);
    Session.SetValue(QString::fromLatin1(g[1]), value);
  }
  for (const char* f : {"sRotno", "sGrade", "sIdno"})
    Session.SetValue(QString::fromLatin1(f), Cell(QStringLiteral("stk_trx_detail_") + QString::fromLatin1(f)));
}

}  // namespace VelStockTakeImpl

void VelStockTakeAdjustment(const TVelRecordset& Lines, int Row, bool Issue, TVelParameters& Session) {
  Session.Clear();
  const auto cell = [&](const QString& column) { return VelCellText(Lines, Row, column); };
  VelStockTakeImpl::SetGoods(cell, Session);
  const double counted = cell(QStringLiteral("stk_trx_detail_nActualQty")).toDouble();
  const double book = cell(QStringLiteral("stk_trx_detail_nBalanceQty")).toDouble();
  // Issue chooses only the name, not the sign: 8 counted against 10 on the books gives -2 in
  // either field.
  Session.SetValue(Issue ? QStringLiteral("nIssQty") : QStringLiteral("nRecQty"), VelRoundHalfEven(counted - book, 6));
}

double VelStockTakeDifference(const TVelParameters& Line) {
  const auto number = [&](const char* column) { return Line.GetValue(QString::fromLatin1(column)).toString().trimmed().toDouble(); };
  // Rounding comes before the test, so a typed 0.0000004 counts as 0 and the counted and book
  // quantities decide.
  const double typed = VelRoundHalfEven(number("stk_trx_detail_nDiffQty"), 6);
  if (typed != 0) return typed;
  // With one of the two columns absent there is nothing to compare; 0 keeps a lone quantity from
  // passing as a difference.
  if (!Line.Exists(QStringLiteral("stk_trx_detail_nActualQty")) || !Line.Exists(QStringLiteral("stk_trx_detail_nBalanceQty"))) return 0;
  return VelRoundHalfEven(number("stk_trx_detail_nActualQty") - number("stk_trx_detail_nBalanceQty"), 6);
}

bool VelStockTakeLoadLine(const TVelParameters& Line, const QString& TableName, const QString& Vocno, TVelParameters& Session) {
  // Worked out before Session.Clear(), so a line without a difference leaves the session as it
  // was.
  const double difference = VelStockTakeDifference(Line);
  if (difference == 0) return false;
  Session.Clear();
  for (int i = 0; i < Line.Count(); ++i) Session.SetValue(Line.GetName(i), Line.GetValueAt(i));
  if (!Vocno.isEmpty()) Session.SetValue(QStringLiteral("sVocno"), Vocno);
  Session.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("stk_trx_detail"));
  Session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("增加"));
  // The line's own columns once more under their short names.
  const QString prefix = TableName.toLower() + QLatin1Char('_');
  for (int i = 0; i < Line.Count(); ++i) {
    const QString name = Line.GetName(i);
    // With the table stk_trx_detail, stk_trx_detail_sRotno is stored again as sRotno. The
    // quantities below are set after this loop so that the line's own columns cannot replace them.
    if (name.startsWith(prefix, Qt::CaseInsensitive)) Session.SetValue(name.mid(prefix.size()), Line.GetValueAt(i));
  }
  // The ledger takes the difference as received (a shortage negative), and
  // the goods under its own names: a record without its item is refused.
  Session.SetValue(QStringLiteral("nRecQty"), difference);
  Session.SetValue(QStringLiteral("nIssQty"), 0);
  VelStockTakeImpl::SetGoods([&](const QString& column) { return Line.GetValue(column).toString(); }, Session);
  return true;
}
