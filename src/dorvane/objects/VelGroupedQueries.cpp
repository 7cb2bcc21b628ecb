// AdvancedQuery, IncreaseQuery and PivotQuery: one GROUP BY over the data
// object's derived table with the partials the statistics need (sum,
// count, minimum, maximum), spread into wide rows in memory.
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "dorvane/objects/VelDataObjectQuery.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <functional>
#include <optional>

namespace VelGroupedQueriesImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Caps the measure columns of an answer. SpreadByValue leaves the group columns out of the count,
// and PivotQuery counts just the expanded result columns, so neither groups nor summaries use up
// the limit.
constexpr int MaxExpandedColumns = 1000;
constexpr int MinInterval = 1;
// The window length alone does not keep an answer under MaxExpandedColumns: two multi-column
// measures over 366 days give 732 columns, while three give 1098 and are refused.
constexpr int MaxInterval = 366;

enum class TAgg { Sum, Avg, Max, Min, Count };

// Matches the trimmed text exactly. Any other text gives nullopt, which keeps the element out of
// the measures, except that PivotQuery falls back to Sum for its multi-column elements.
std::optional<TAgg> AggOf(const QString& statistics) {
  const QString s = statistics.trimmed();
  if (s == S("合计")) return TAgg::Sum;
  if (s == S("平均")) return TAgg::Avg;
  if (s == S("最大值")) return TAgg::Max;
  if (s == S("最小值")) return TAgg::Min;
  if (s == S("计数")) return TAgg::Count;
  return std::nullopt;
}

// One statistic over a column and where its partials stand in a fetched row.
struct TMeasure {
  QString Column;
  TAgg Agg = TAgg::Sum;
  // Fetch sets these positions, and -1 marks a partial that was not selected, which TAcc::Add then
  // skips. Avg is the one statistic that needs two of them, SumAt and CountAt.
  int SumAt = -1, CountAt = -1, MinAt = -1, MaxAt = -1;
};

// Numbers compare as numbers, anything else as text.
int Compare(const QVariant& a, const QVariant& b) {
  bool okA = false, okB = false;
  const double x = a.toDouble(&okA), y = b.toDouble(&okB);
  // Text that merely looks numeric stays text: the strings "9" and "10" sort as "10", "9", whereas
  // the numbers sort as 9, 10. Dates do not convert to double and so fall through to the text
  // comparison, where their ISO form keeps them in calendar order.
  if (okA && okB && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString) return x < y ? -1 : (x > y ? 1 : 0);
  return QString::compare(a.toString(), b.toString());
}

// A value as a column-name part: dates as yyyy-MM-dd.
QString Text(const QVariant& v) {
  if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
  if (v.typeId() == QMetaType::QDateTime) {
    const QDateTime t = v.toDateTime();
    // A date-time at midnight is written as the bare date, so it yields the same column name as a
    // plain date value.
    return t.time() == QTime(0, 0) ? t.date().toString(Qt::ISODate) : t.toString(Qt::ISODate);
  }
  if (v.typeId() == QMetaType::Double) {
    const double d = v.toDouble();
    // A whole number is written without fraction or exponent, so 12.0 becomes "12"; 12.5 fails the
    // test and takes the general conversion below.
    if (d == double(qint64(d))) return QString::number(qint64(d));
  }
  return VarIsNull(v) ? QString() : v.toString();
}

// Merges the partials of several fetched rows into one cell. An average has to be built from sum
// and count: partials of 10 over 2 facts and 30 over 3 facts give 40 / 5 = 8, while averaging the
// two averages 5 and 10 would give 7.5.
struct TAcc {
  double Sum = 0;
  qint64 Count = 0;
  QVariant Min, Max;

  void Add(const TMeasure& m, const TVelRecordset& row) {
    if (m.SumAt >= 0) Sum += row.Value(m.SumAt).toDouble();
    if (m.CountAt >= 0) Count += row.Value(m.CountAt).toLongLong();
    // A Null partial is passed over, so it can neither become the minimum nor replace one already
    // found. The first non-Null value is taken as it is, since Min starts out Null.
    if (m.MinAt >= 0 && !VarIsNull(row.Value(m.MinAt)) && (VarIsNull(Min) || Compare(row.Value(m.MinAt), Min) < 0)) Min = row.Value(m.MinAt);
    if (m.MaxAt >= 0 && !VarIsNull(row.Value(m.MaxAt)) && (VarIsNull(Max) || Compare(row.Value(m.MaxAt), Max) > 0)) Max = row.Value(m.MaxAt);
  }
  // Sums and counts are 0 without facts, averages and extremes Null.
  QVariant Result(TAgg agg) const {
    switch (agg) {
      case TAgg::Sum: return Sum;
      case TAgg::Count: return Count;
      case TAgg::Avg: return Count > 0 ? QVariant(Sum / double(Count)) : VarNull();
      case TAgg::Min: return VarIsNull(Min) ? VarNull() : Min;
      case TAgg::Max: return VarIsNull(Max) ? VarNull() : Max;
    }
    return VarNull();
  }
};

// One GROUP BY over groups + keys with each measure's partials; the group
// columns come first, then the keys, then the partials.
TVelRecordsetPtr Fetch(const TVelDataObjectQuery& q, const QStringList& groups, const QStringList& keys, QVector<TMeasure>& measures,
                       const QString& where = {}) {
  QStringList select, by;
  for (const QString& g : groups + keys) {
    select << TVelDataObjectQuery::Ref(g);
    by << TVelDataObjectQuery::Ref(g);
  }
  // Counts in step with the select list: the first partial stands right after the groups and keys.
  // With two groups and one key, an average gets SumAt = 3 and CountAt = 4.
  int at = select.size();
  auto partial = [&](const char* fn, const QString& column) {
    select << S("%1(%2)").arg(QLatin1String(fn), TVelDataObjectQuery::Ref(column));
    return at++;
  };
  for (TMeasure& m : measures) {
    if (m.Agg == TAgg::Sum || m.Agg == TAgg::Avg) m.SumAt = partial("SUM", m.Column);
    if (m.Agg == TAgg::Count || m.Agg == TAgg::Avg) m.CountAt = partial("COUNT", m.Column);
    if (m.Agg == TAgg::Min) m.MinAt = partial("MIN", m.Column);
    if (m.Agg == TAgg::Max) m.MaxAt = partial("MAX", m.Column);
  }
  // Without groups, keys and measures the select list would be empty; the count keeps the
  // statement valid.
  if (select.isEmpty()) select << S("COUNT(*)");
  return q.Run(select.join(S(", ")), by.join(S(", ")), by.join(S(", ")), where);
}

// An answer column: a group column (Measure -1) or a measure's statistic.
struct TOutColumn {
  QString Name;
  int Measure = -1;
};

// Wide rows: one per group key, in the fetched order; each fetched row adds
// its partials to the (column, measure) pairs targets() names.
using TTargets = std::function<void(const TVelRecordset& row, QVector<int>& columns)>;

// Expects the first groupCount entries of both the fetched fields and the columns to be the group
// fields in the same order. The measures must already have been through Fetch, because the field
// types and the accumulators read the positions it stored.
TVelRecordsetPtr Spread(const TVelRecordsetPtr& rows, int groupCount, const QVector<TMeasure>& measures, const QVector<TOutColumn>& columns,
                        const TTargets& targets) {
  TVelRecordsetPtr out = TVelRecordset::Create();
  for (int i = 0; i < groupCount; ++i) out->AddField(columns[i].Name, rows->FieldDef(i).DataType, rows->FieldDef(i).Size);
  for (int i = groupCount; i < columns.size(); ++i) {
    const TMeasure& m = measures[columns[i].Measure];
    TVelFieldType type = TVelFieldType::ftFloat;
    if (m.Agg == TAgg::Count) type = TVelFieldType::ftLargeint;
    if (m.Agg == TAgg::Min || m.Agg == TAgg::Max) {
      // An extreme keeps the type of the fetched column, so the minimum of a date stays a date; an
      // unknown type falls back to float.
      const TVelFieldDef& f = rows->FieldDef(m.Agg == TAgg::Min ? m.MinAt : m.MaxAt);
      type = f.DataType == TVelFieldType::ftUnknown ? TVelFieldType::ftFloat : f.DataType;
    }
    out->AddField(columns[i].Name, type);
  }
  QHash<QString, int> index;
  QVector<QVariantList> keys;
  QVector<QVector<TAcc>> accs;
  QVector<int> hit;
  // Without group columns each row has the same empty key, so all of them collect into one line.
  // If nothing was fetched, the answer has its fields but no lines.
  for (rows->First(); !rows->Eof(); rows->Next()) {
    QStringList parts;
    QVariantList key;
    for (int i = 0; i < groupCount; ++i) {
      key << rows->Value(i);
      // Null gets a mark of its own, so that a Null group and an empty-text group stay separate
      // lines.
      parts << (VarIsNull(rows->Value(i)) ? S("\x01") : rows->AsString(i));
    }
    // The separator keeps neighbouring parts apart: without it "ab" + "c" and "a" + "bc" would
    // share one key.
    const QString k = parts.join(QChar(0x1f));
    auto it = index.find(k);
    if (it == index.end()) {
      // The hash stores the line's position in keys and accs, which grow together; this also
      // preserves the fetched order, which the hash itself would lose.
      it = index.insert(k, keys.size());
      keys << key;
      // One accumulator per answer column, group columns included, so that a column index can be
      // used directly without an offset.
      accs << QVector<TAcc>(columns.size());
    }
    hit.clear();
    targets(*rows, hit);
    // The targets must be measure columns: a group column has Measure -1 and would index outside
    // the measures.
    for (int c : hit) accs[*it][c].Add(measures[columns[c].Measure], *rows);
  }
  for (int r = 0; r < keys.size(); ++r) {
    QVariantList line = keys[r];
    for (int c = groupCount; c < columns.size(); ++c) line << accs[r][c].Result(measures[columns[c].Measure].Agg);
    out->AppendRecord(line);
  }
  out->First();
  return out;
}

// Loads the call's record only when it is in paramstr form; otherwise the parameters stay empty.
void ReadRecord(TVelCallContext& c, TVelParameters& p) {
  if (TVelParameters::IsParamstr(c.RecordRaw)) p.AddParamstr(c.RecordRaw);
}

// Reads a setting of the function named in the call's globals, ignoring case. A missing row and a
// blank value end in the same error, so callers can rely on a non-empty text.
QString FunctionParam(TVelCallContext& c, const char* name) {
  const QString function = c.GlobalText(S("功能信息.功能名称")).trimmed();
  TVelRecordsetPtr rs = c.Query(S("SELECT sValue FROM sys_function_param WHERE lower(sFunction) = lower(?) AND lower(sName) = lower(?)"),
                                {function, S(name)});
  rs->First();
  const QString value = rs->IsEmpty() ? QString() : rs->AsString(0).trimmed();
  if (value.isEmpty()) throw EVelError(S("功能“%1”没有设置参数“%2”。").arg(function, S(name)));
  return value;
}

// The group fields of a call: "查询选项.GroupBy字段" (full names joined by
// ";"), else the 分组/多栏 elements other than the spread field.
QStringList GroupFields(TVelCallContext& c, const TVelDataObjectQuery& q, const QString& spread) {
  QStringList groups;
  for (const QString& name : c.SessionText(S("查询选项.GroupBy字段")).split(QLatin1Char(';'), Qt::SkipEmptyParts))
    if (!name.trimmed().isEmpty()) groups << q.Resolve(name.trimmed(), S("分组字段"));
  // The elements' own grouping applies only if the session named no field at all.
  if (groups.isEmpty())
    for (const TVelDataElement& e : q.Elements())
      if (e.Group && e.FullName != spread) groups << e.FullName;
  groups.removeDuplicates();
  // The spread field is fetched as a key behind the groups and must not be a group too. If the
  // session names just that field, no groups remain and the answer has a single line at most.
  groups.removeAll(spread);
  return groups;
}

// The statistic elements outside the group fields and the spread field.
QVector<TMeasure> StatisticMeasures(const TVelDataObjectQuery& q, const QStringList& groups, const QString& spread, QVector<bool>* multi) {
  // The multi list, when asked for, is filled in step with the measures, so entry m of both
  // describes the same element.
  QVector<TMeasure> measures;
  for (const TVelDataElement& e : q.Elements()) {
    const std::optional<TAgg> agg = AggOf(e.Statistics);
    if (!agg || groups.contains(e.FullName) || e.FullName == spread) continue;
    measures << TMeasure{e.FullName, *agg};
    if (multi) *multi << e.MultiColumn;
  }
  return measures;
}

// Group columns, then each measure once, or once per spread value when it
// is a multi-column element and there is a spread field.
TVelRecordsetPtr SpreadByValue(const TVelDataObjectQuery& q, const QStringList& groups, const QString& spread,
                               const std::function<QStringList(const TVelRecordsetPtr&)>& spreadValues, const QString& where = {},
                               bool byDay = false) {
  QVector<bool> multi;
  QVector<TMeasure> measures = StatisticMeasures(q, groups, spread, &multi);
  // The spread field is the only key and therefore stands right behind the groups, at index
  // groups.size(). The fetch has to come before the columns are laid out, because AdvancedQuery
  // reads the spread values from these rows.
  const TVelRecordsetPtr rows = Fetch(q, groups, spread.isEmpty() ? QStringList() : QStringList{spread}, measures, where);
  const QStringList values = spread.isEmpty() ? QStringList() : spreadValues(rows);
  QVector<TOutColumn> columns;
  for (const QString& g : groups) columns << TOutColumn{g, -1};
  // For each measure either single holds its one column, or single stays -1 and perValue maps
  // spread values to columns. The row callback below decides by that -1.
  QVector<int> single(measures.size(), -1);
  QVector<QHash<QString, int>> perValue(measures.size());
  for (int m = 0; m < measures.size(); ++m) {
    if (!spread.isEmpty() && multi[m]) {
      for (const QString& v : values) {
        perValue[m].insert(v, columns.size());
        columns << TOutColumn{measures[m].Column + QLatin1Char('_') + v, m};
      }
    } else {
      single[m] = columns.size();
      columns << TOutColumn{measures[m].Column, m};
    }
    if (columns.size() - groups.size() > MaxExpandedColumns)
      throw EVelError(S("展开后的列超过 %1 列，请减少分组或展开的范围。").arg(MaxExpandedColumns));
  }
  const int spreadAt = groups.size();
  return Spread(rows, groups.size(), measures, columns, [&](const TVelRecordset& row, QVector<int>& hit) {
    QString v = spread.isEmpty() ? QString() : Text(row.Value(spreadAt));
    // Cuts a date-time down to its ten-character date, so that facts at 08:30 and 17:00 fall into
    // the same day's column.
    if (byDay) v = v.left(10);
    for (int m = 0; m < measures.size(); ++m) {
      if (single[m] >= 0) {
        hit << single[m];
      } else {
        // A row whose value has no column adds nothing to this measure, yet it still counts in the
        // measures that have a single column.
        const auto it = perValue[m].constFind(v);
        if (it != perValue[m].constEnd()) hit << *it;
      }
    }
  });
}


// Takes the expanded columns from the data itself: the distinct values of the base field among the
// fetched rows. Without a base field each measure gets one column.
void AdvancedQuery(TVelCallContext& c) {
  TVelParameters record;
  ReadRecord(c, record);
  const TVelDataObjectQuery q(c, record);
  const QString baseName = c.SessionText(S("查询选项.多栏展开基准字段")).trimmed();
  const QString base = baseName.isEmpty() ? QString() : q.Resolve(baseName, S("多栏展开基准字段"));
  const QStringList groups = GroupFields(c, q, base);
  c.Answer(SpreadByValue(q, groups, base, [&](const TVelRecordsetPtr& rows) {
    QVariantList seen;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      const QVariant v = rows->Value(groups.size());
      // Values are told apart by their text because that text becomes the column name; two values
      // with equal text must share one column.
      if (std::none_of(seen.begin(), seen.end(), [&](const QVariant& s) { return Text(s) == Text(v); })) seen << v;
    }
    // Sorting happens on the values before they turn into text, so the numbers 2 and 10 give
    // columns in that order rather than "10" before "2".
    std::sort(seen.begin(), seen.end(), [](const QVariant& a, const QVariant& b) { return Compare(a, b) < 0; });
    QStringList values;
    for (const QVariant& v : seen) values << Text(v);
    return values;
  }));
}

// Takes the expanded columns from the calendar instead of the data: one per day of the window,
// whether or not the day has facts. A day without facts shows 0 for sums and counts and Null for
// averages and extremes.
void IncreaseQuery(TVelCallContext& c) {
  TVelParameters record;
  ReadRecord(c, record);
  const TVelDataObjectQuery q(c, record);
  const QString dateField = q.Resolve(FunctionParam(c, "展望日期字段"), S("展望日期字段"));
  const QString beginText = c.SessionText(S("IncreaseQuery_BeginDate")).trimmed();
  const QDate begin = QDate::fromString(beginText.left(10), Qt::ISODate);
  if (!begin.isValid()) throw EVelError(S("展望查询的开始日期“%1”不正确。").arg(beginText));
  bool ok = false;
  const int interval = c.SessionText(S("IncreaseQuery_Interval")).trimmed().toInt(&ok);
  if (!ok || interval < MinInterval || interval > MaxInterval)
    throw EVelError(S("展望查询的天数必须在 %1 到 %2 之间。").arg(MinInterval).arg(MaxInterval));
  // The window's bounds are dates the server formats, never client text.
  const QString column = TVelDataObjectQuery::Ref(dateField);
  // The window includes its first day and excludes the end bound: an interval of 7 covers the
  // begin date and the six days after it, and the "<" still takes in any time on the last day. The
  // three-argument arg() fills all markers in one pass, so a "%2" inside the column name would not
  // be replaced.
  const QString where = S("%1 >= '%2' AND %1 < '%3'")
                            .arg(column, begin.toString(Qt::ISODate), begin.addDays(interval).toString(Qt::ISODate));
  QStringList days;
  for (int i = 0; i < interval; ++i) days << begin.addDays(i).toString(Qt::ISODate);
  const QStringList groups = GroupFields(c, q, dateField);
  c.Answer(SpreadByValue(q, groups, dateField, [&](const TVelRecordsetPtr&) { return days; }, where, true));
}

// One dimension of "多栏维度设置": "a\b,是" is the path a\b with totals.
struct TDimension {
  QStringList Fields;  // the derived table's columns, outer first
  bool Total = false;
};

// Takes the expanded columns from the data dictionary, so they are fixed before any fact is
// fetched and do not depend on which values occur.
void PivotQuery(TVelCallContext& c) {
  TVelParameters record;
  ReadRecord(c, record);
  const TVelDataObjectQuery q(c, record);
  QVector<TDimension> dims;
  // The fields of all dimensions, each listed once. They are the keys of the fetch, and a field's
  // position here is its offset behind the group columns.
  QStringList pivotFields;
  for (const QString& item : FunctionParam(c, "多栏维度设置").split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    if (item.trimmed().isEmpty()) continue;
    const int comma = item.indexOf(QLatin1Char(','));
    TDimension d;
    d.Total = comma >= 0 && item.mid(comma + 1).trimmed() == S("是");
    for (const QString& f : (comma < 0 ? item : item.left(comma)).split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
      if (f.trimmed().isEmpty()) continue;
      const TVelDataElement* e = q.Element(f.trimmed());
      if (!e) throw EVelError(S("未在数据元素中发现字段“%1”的定义。").arg(f.trimmed()));
      if (e->DataDicName.isEmpty()) throw EVelError(S("字段“%1”不是数据字典类型，无法进行多栏展开。").arg(f.trimmed()));
      d.Fields << e->FullName;
      if (!pivotFields.contains(e->FullName)) pivotFields << e->FullName;
    }
    // An item that names no field is dropped, which guarantees that each kept dimension has a last
    // field for the total to replace.
    if (!d.Fields.isEmpty()) dims << d;
  }
  if (dims.isEmpty()) throw EVelError(S("未定义多栏维度，无法进行多栏展开。"));
  // Element roles: entry fields and pivot fields take none; multi-column
  // elements are the results, 分组/多栏 the groups, other statistics the
  // summaries.
  QStringList groups;
  QVector<TMeasure> measures;
  QVector<int> results, summaries;
  for (const TVelDataElement& e : q.Elements()) {
    if (e.Input || pivotFields.contains(e.FullName)) continue;
    // Tested before Group, so an element marked as both becomes a result and not a group.
    if (e.MultiColumn) {
      results << measures.size();
      measures << TMeasure{e.FullName, AggOf(e.Statistics).value_or(TAgg::Sum)};
    } else if (e.Group) {
      groups << e.FullName;
    } else if (const std::optional<TAgg> agg = AggOf(e.Statistics)) {
      summaries << measures.size();
      measures << TMeasure{e.FullName, *agg};
    }
  }
  if (results.isEmpty()) throw EVelError(S("未定义多栏结果列，无法进行多栏展开。"));

  QVector<TOutColumn> columns;
  for (const QString& g : groups) columns << TOutColumn{g, -1};
  // The summaries follow the groups directly; the row callback depends on this when it computes
  // their columns as groups.size() + i.
  for (int m : summaries) columns << TOutColumn{measures[m].Column, m};
  QHash<QString, int> byName;  // expanded column name -> index
  auto add = [&](const QStringList& values) {
    for (int m : results) {
      const QString name = measures[m].Column + S("___") + values.join(QLatin1Char('_'));
      // Many combinations ask for the same total: (a, x) and (a, y) both want the column for a
      // with 合计, which is created on the first request.
      if (byName.contains(name)) continue;
      byName.insert(name, columns.size());
      columns << TOutColumn{name, m};
      if (byName.size() > MaxExpandedColumns)
        throw EVelError(S("多栏展开后超过 %1 列，请减少多栏维度或结果列。").arg(MaxExpandedColumns));
    }
  };
  for (const TDimension& d : dims) {
    // The combinations of the fields' dictionary values, the last field
    // fastest; a dictionary without values gives one empty value.
    QVector<QStringList> combos{QStringList()};
    for (const QString& field : d.Fields) {
      QStringList values;
      TVelRecordsetPtr rs = c.Query(S("SELECT sValue FROM sys_datadic_desc WHERE lower(sDataDicName) = lower(?) ORDER BY orderno, rid"),
                                    {q.Element(field)->DataDicName});
      for (rs->First(); !rs->Eof(); rs->Next()) values << rs->AsString(0);
      if (values.isEmpty()) values << QString();
      // Checked before the lists are built, in 64 bits: 40 values times 30 values is 1200 and
      // stops here. The results are not counted in yet; add() checks the real number of columns.
      if (qint64(combos.size()) * values.size() > MaxExpandedColumns)
        throw EVelError(S("多栏展开后超过 %1 列，请减少多栏维度或结果列。").arg(MaxExpandedColumns));
      QVector<QStringList> next;
      for (const QStringList& head : combos)
        for (const QString& v : values) next << (QStringList(head) << v);
      combos = next;
    }
    for (const QStringList& values : combos) {
      if (d.Total) {
        QStringList total = values;
        // The total replaces the innermost value only, so each outer combination gets its own. It
        // is added before the details and therefore stands to their left.
        total.last() = S("合计");
        add(total);
      }
      add(values);
    }
  }

  const TVelRecordsetPtr rows = Fetch(q, groups, pivotFields, measures);
  const int keyAt = groups.size();
  c.Answer(Spread(rows, groups.size(), measures, columns, [&](const TVelRecordset& row, QVector<int>& hit) {
    for (int i = 0; i < summaries.size(); ++i) hit << groups.size() + i;
    // Each dimension places the same fetched row on its own, using only its own fields; pivot
    // fields that belong to other dimensions are thereby summed over.
    for (const TDimension& d : dims) {
      QStringList values;
      for (const QString& f : d.Fields) values << Text(row.Value(keyAt + pivotFields.indexOf(f)));
      for (int m : results) {
        // Values outside the dictionaries have no column and no total.
        const auto detail = byName.constFind(measures[m].Column + S("___") + values.join(QLatin1Char('_')));
        if (detail == byName.constEnd()) continue;
        hit << *detail;
        if (d.Total) {
          QStringList total = values;
          total.last() = S("合计");
          hit << byName.value(measures[m].Column + S("___") + total.join(QLatin1Char('_')));
        }
      }
    }
  }));
}

}  // namespace VelGroupedQueriesImpl

void VelGroupedQueries::AdvancedQuery(TVelCallContext& c) { VelGroupedQueriesImpl::AdvancedQuery(c); }
void VelGroupedQueries::IncreaseQuery(TVelCallContext& c) { VelGroupedQueriesImpl::IncreaseQuery(c); }
void VelGroupedQueries::PivotQuery(TVelCallContext& c) { VelGroupedQueriesImpl::PivotQuery(c); }
