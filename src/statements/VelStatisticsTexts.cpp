/*
 * Two builders turn statistics definitions into the select and group-by texts of a grouped query,
 * and a third function writes the condition that leads from one group row back to its records.
 * Both builders feed a TTextBuilder, group fields first and aggregates after them, and take
 * function names from VelAggregateName. The condition walks the same active group-by fields as
 * VelStatisticsTexts, so the two must keep using the same test.
 */
#include "statements/VelStatisticsTexts.h"

#include "base/VelVariant.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"

namespace VelStatisticsTextsImpl {

const QChar CR(13);
const QString Separator = QStringLiteral(", ");

// Appends one item to both lists or to the select list alone.
struct TTextBuilder {
  TVelGroupedTexts Texts;
  // One separator serves both lists, so every Group call must precede the first Summary call.
  // Otherwise the group list could begin with ", ".
  QString P;  // the separator before the next item
  void Group(const QString& Name) {
    Texts.SummaryFields += P + CR + Name;
    Texts.GroupByFields += P + Name;
    P = Separator;
  }
  void Summary(const QString& Item) {
    Texts.SummaryFields += P + CR + Item;
    P = Separator;
  }
};

// The text is taken by value, so doubling the quotes leaves the caller's string alone: O'Brien
// becomes 'O''Brien'.
QString QuotedValue(QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); }

}  // namespace VelStatisticsTextsImpl

using namespace VelStatisticsTextsImpl;

QString VelAggregateName(int StatisticsMeans) {
  switch (StatisticsMeans) {
    case smSum: return QStringLiteral("SUM");
    case smAvg: return QStringLiteral("AVG");
    case smMax: return QStringLiteral("MAX");
    case smMin: return QStringLiteral("MIN");
    case smCount: return QStringLiteral("COUNT");
    default: return QString();
  }
}

TVelGroupedTexts VelStatisticsTexts(const TVelStatisticsInfo& Info, const QString& DataName) {
  TTextBuilder b;
  for (int i = 0; i < Info.GroupByFieldCount(); ++i) {
    const TVelGroupByFieldInfo* g = Info.GetGroupByField(i);
    if (g->Active()) b.Group(g->Name());
  }
  for (int i = 0; i < Info.ResultFieldCount(); ++i) {
    const TVelResultFieldInfo* r = Info.GetResultField(i);
    if (r->SumType() == smNone) continue;
    b.Summary(VelAggregateName(r->SumType()) + QLatin1Char('(') + DataName + QLatin1Char('.') + r->Name() + QStringLiteral(") AS ") +
              r->Name());
  }
  // The row count is added unconditionally, so the select list has an item even without active
  // groups or aggregates.
  b.Summary(QStringLiteral("COUNT(*) AS __Count__"));
  return b.Texts;
}

TVelGroupedTexts VelGroupedDetailTexts(const TVelDataInfo& Data, const QStringList& GroupByFields, const QString& DataName) {
  TTextBuilder b;
  for (const QString& f : GroupByFields) b.Group(f);
  for (int i = 0; i < Data.ElementCount(); ++i) {
    const TVelElementInfo* e = Data.Element(i);
    const QString a = VelAggregateName(e->StatisticsMeans());
    // An empty name marks an element without one of the five aggregates, and it adds nothing to
    // the select list.
    if (a.isEmpty()) continue;
    b.Summary(a + QLatin1Char('(') + DataName + QLatin1Char('.') + e->FullName() + QStringLiteral(") AS ") + e->FullName());
  }
  return b.Texts;
}

// ValueOf must hold a callable, as it is invoked without a check. It is asked by the field's Name,
// while the condition uses table and field name. Without active fields the result is an empty
// string.
QString VelStatisticsGroupCondition(const TVelStatisticsInfo& Info, const std::function<QVariant(const QString& Name)>& ValueOf) {
  QStringList terms;
  for (int i = 0; i < Info.GroupByFieldCount(); ++i) {
    const TVelGroupByFieldInfo* g = Info.GetGroupByField(i);
    if (!g->Active()) continue;
    const QString column = g->TableName() + QLatin1Char('.') + g->FieldName();
    const QVariant v = ValueOf(g->Name());
    // A group of Null values holds rows whose field is Null; "= ''" would
    // find none of them.
    terms << (VarIsEmptyOrNull(v) ? column + QStringLiteral(" IS NULL") : column + QStringLiteral(" = ") + QuotedValue(VarToStr(v)));
  }
  return terms.join(QStringLiteral(" and "));
}
