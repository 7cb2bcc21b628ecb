/*
 * These are window-independent rules for statement grids. CalcSnakeBalance turns paired head and
 * tail columns into a running balance on a copy of the result, and VelStatementReaction maps a
 * statement kind and an action result to what happens next. VelGroupedColumns and
 * VelSkipGroupedColumn work as a pair: the first builds the list of shown columns, the second
 * tests one column against it. The remaining functions compare option texts and supply date-range
 * captions.
 */
#include "statements/VelStatementRules.h"

#include "base/VelError.h"

TVelRecordsetPtr CalcSnakeBalance(const TVelRecordsetPtr& Source, const QStringList& HeadFields, const QStringList& TailFields) {
  // The loop below indexes both lists by the head count, so unequal lengths must stop here.
  if (HeadFields.size() != TailFields.size()) throw EVelError(QStringLiteral("参与运算的蛇头和蛇尾字段数量必须相同。"));
  TVelRecordsetPtr copy = Source ? Source->Clone() : TVelRecordset::Create();
  for (int f = 0; f < copy->FieldCount(); ++f) copy->SetFieldRequired(f, false);
  for (int i = 0; i < HeadFields.size(); ++i) {
    if (copy->IsEmpty()) break;
    const int head = copy->FieldByName(HeadFields[i]);
    const int tail = copy->FieldByName(TailFields[i]);
    // The first head is the opening balance and stays in row 0. With heads 100, 0 and tails 10, -3
    // the rows become 100/110 and 110/107.
    double carry = VarToFloatDef(copy->ValueAt(0, head));
    double sum = 0;
    for (int row = 0; row < copy->RecordCount(); ++row) {
      // Both cells must be read before the two writes below replace them. A head in a later row is
      // added too, although its cell then shows the previous tail.
      sum += VarToFloatDef(copy->ValueAt(row, head)) + VarToFloatDef(copy->ValueAt(row, tail));
      copy->SetCellValue(row, head, carry);
      copy->SetCellValue(row, tail, sum);
      carry = sum;
    }
  }
  copy->First();
  return copy;
}

TVelStatementReaction VelStatementReaction(TVelStatementKind Kind, bool FromNode, TVelActionResult Result) {
  using R = TVelStatementReaction;
  if (FromNode) {
    // For a node, the recordset case comes before any look at Kind, so it holds for every
    // statement kind.
    if (Result == arRecordset) return R::srSetRecordset;
    if (Result != arParameter) return R::srNothing;
    return Kind == TVelStatementKind::skGrid ? R::srDefaultsMergeQuery : R::srClearMergeQuery;
  }
  if (Kind == TVelStatementKind::skLookAhead) return R::srNothing;  // no toolbar actions
  // The HTML statement has no rows of its own to add to: a button's
  // parameters join the session and the page is queried again.
  if (Kind == TVelStatementKind::skHtml)
    return Result == arParameter || Result == arFilterParameter ? R::srMergeQuery : R::srNothing;
  switch (Result) {
  case arRecordset:
    return R::srAppendRows;
  case arParameter:
    if (Kind == TVelStatementKind::skGrid) return R::srOptionsRule;
    if (Kind == TVelStatementKind::skRelated) return R::srMergeQuery;
    return R::srClearMergeQuery;
  case arFilterParameter:
    return Kind == TVelStatementKind::skPlain || Kind == TVelStatementKind::skRelated ? R::srMergeQuery : R::srNothing;
  default:
    return R::srNothing;
  }
}

bool VelSameQueryOption(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

QStringList VelGroupedColumns(const QString& GroupBy, const QStringList& Statistics, const QString& MultiColumnBase) {
  QStringList out;
  for (const QString& name : GroupBy.split(QLatin1Char(';')))
    if (!name.trimmed().isEmpty()) out << name.trimmed();
  // This return must come before Statistics is added, because an empty list means "not grouped" to
  // VelSkipGroupedColumn.
  if (out.isEmpty()) return out;
  out << Statistics;
  const QString base = MultiColumnBase.trimmed();
  // The base field is removed from the statistics as well as from the group-by names. "A; B;" with
  // statistic S and base "b" leaves A and S.
  if (!base.isEmpty()) out.removeIf([&](const QString& s) { return s.compare(base, Qt::CaseInsensitive) == 0; });
  // A list that held only the base field still groups: nothing but
  // statistics is shown then.
  if (out.isEmpty()) out << QString();
  return out;
}

// The blank entry that VelGroupedColumns may leave keeps the list non-empty, so named columns are
// still skipped.
bool VelSkipGroupedColumn(const QStringList& Grouped, const QString& FullName) {
  if (Grouped.isEmpty()) return false;
  return !Grouped.contains(FullName, Qt::CaseInsensitive);
}

QString VelDateRangeCaption(const QString& Caption) {
  const int at = Caption.indexOf(QStringLiteral("(&"));
  QString out = at >= 0 ? Caption.left(at) : Caption;
  // Qt menus may also carry a bare "&" accelerator.
  return out.remove(QLatin1Char('&'));
}

QStringList VelDateRangeCaptions() {
  return {QStringLiteral("本年"), QStringLiteral("本季"), QStringLiteral("本月"), QStringLiteral("本周"), QStringLiteral("-"),
          QStringLiteral("上年"), QStringLiteral("上季"), QStringLiteral("上月"), QStringLiteral("上周")};
}
