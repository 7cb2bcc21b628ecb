#pragma once
// The one read path over a function's data object for grouped answers
// ("统计", AdvancedQuery, IncreaseQuery, PivotQuery): the design's data SQL
// with its data slice and the checked "wherestr"/"appendwherestr" runs as a
// derived table whose columns are the data object's full names; group
// lists, statistics and "havingstr" apply to that table. Every name a
// client list holds is resolved against the derived table's columns
// (full name, "<data name>.<full name>" or "<table>.<field>") and written
// quoted; any other name is refused.
#include "dorvane/VelDorvaneCall.h"
#include "dorvane/objects/VelDataTables.h"

#include <QStringList>
#include <QVector>

// One element of the data object (sys_element) present in the derived table.
struct TVelDataElement {
  QString FullName;   // as the design spells it; the derived table has a column of that name
  QString TableName;
  QString FieldName;
  QString Caption;
  QString Statistics;   // 合计 / 平均 / 最大值 / 最小值 / 计数, or empty
  bool MultiColumn = false;
  bool Group = false;   // 分组 or 多栏 in sStatistics
  QString DataDicName;
  bool Input = false;   // an entry field (sInteractive 输入)
};

class TVelDataObjectQuery {
public:
  // Checks the rights of the call (the function must be usable), the
  // design and the client's conditions; probes the derived table's columns.
  TVelDataObjectQuery(TVelCallContext& c, const TVelParameters& record);
  // The rows of a named data object as they are (the data viewer): the
  // same rights, data slice and level rule, and no condition of the
  // client's ("wherestr", "appendwherestr", "havingstr" are not read).
  TVelDataObjectQuery(TVelCallContext& c, const TVelParameters& record, const QString& dataName);

  const TVelDataDesign& Design() const { return FDesign; }
  // The derived table's columns in their order.
  const QStringList& Columns() const { return FColumns; }
  // The elements of the design found in the derived table, in design order.
  const QVector<TVelDataElement>& Elements() const { return FElements; }
  const TVelDataElement* Element(const QString& fullName) const;
  // The derived table's exact column for a client's name; raises
  // "<what>中的名称 X 不是数据 D 的字段。" otherwise.
  QString Resolve(const QString& name, const QString& what) const;
  // "[vel_data].[column]".
  static QString Ref(const QString& column);

  // A client list or condition (already past the SQL guard) with every
  // name resolved and quoted.
  QString Rewrite(const QString& checked, const QString& what) const;

  // SELECT <select> FROM (<data SQL>) vel_data [WHERE where] [GROUP BY
  // group] [HAVING the client's havingstr] [ORDER BY order], run with the
  // call's values. where is the server's own condition on the derived
  // table, never client text.
  TVelRecordsetPtr Run(const QString& select, const QString& groupBy = {}, const QString& orderBy = {},
                       const QString& where = {}) const;

  // SELECT <select> FROM (<data SQL>) vel_data <tail> with the data SQL's
  // placeholders bound and the server's own values for the "?" of select
  // and tail in their places; not yet translated to the suite's dialect.
  // Neither select nor tail is client text.
  TVelBoundSql Bound(const QString& select, const QVariantList& selectParams, const QString& tail,
                     const QVariantList& tailParams) const;

  // "统计": summary_fields grouped by groupby_fields.
  TVelRecordsetPtr Statistics() const;

private:
  void Prepare(const QString& dataName, bool clientConditions);
  QString DerivedSql() const;

  TVelCallContext& C;
  const TVelParameters& FRecord;
  TVelDataDesign FDesign;
  QString FWhere;
  QVariantList FWhereParams;  // values of the server's own conditions in FWhere
  QString FHaving;  // resolved
  QStringList FColumns;
  QVector<TVelDataElement> FElements;
};

// The business server's grouped queries of the query object.
namespace VelGroupedQueries {
void AdvancedQuery(TVelCallContext& c);
void IncreaseQuery(TVelCallContext& c);
void PivotQuery(TVelCallContext& c);
}  // namespace VelGroupedQueries
