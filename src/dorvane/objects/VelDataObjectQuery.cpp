/*
 * Builds a data object's rows as a derived table and runs grouped statements over it. Construction
 * does the preparation in a fixed order: rights and design, then the row conditions, then a probe
 * for the column names, then the elements, and last the client's group condition, which needs the
 * names found before it. Afterwards Rewrite turns checked client lists into references to that
 * table, and Run or Bound puts them around DerivedSql. Both bind the same stored condition and
 * values, so every statement of one object sees the same slice of the data.
 */
#include "dorvane/objects/VelDataObjectQuery.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "dorvane/objects/VelLogicEngine.h"
#include "dorvane/objects/VelSysFile.h"
#include "platform/ado/VelSqlTranslator.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>

namespace VelDataObjectQueryImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Ref writes this name before each column and Run and Bound give it to the derived table; the two
// must agree.
const QString kAlias = QStringLiteral("vel_data");

// A quote inside the text is doubled, so O'Neil becomes 'O''Neil' and stays one literal.
QString Quoted(QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); }

QString Unquoted(const TVelSqlToken& t) {
  if (t.kind != TVelSqlToken::QuotedName || t.text.size() < 2) return t.text;
  return t.text.mid(1, t.text.size() - 2);
}

bool IsName(const TVelSqlToken& t) { return t.kind == TVelSqlToken::Word || t.kind == TVelSqlToken::QuotedName; }

// Words of an expression that are no names.
bool IsKeyword(const QString& w) {
  // Rewrite asks this only for unquoted words that are neither a function, an alias nor part of a
  // dotted name. A column called "end" can therefore still be reached in quotes or behind its
  // table.
  static const QSet<QString> words{
      QStringLiteral("and"),  QStringLiteral("or"),   QStringLiteral("not"),      QStringLiteral("null"),
      QStringLiteral("is"),   QStringLiteral("in"),   QStringLiteral("like"),     QStringLiteral("between"),
      QStringLiteral("case"), QStringLiteral("when"), QStringLiteral("then"),     QStringLiteral("else"),
      QStringLiteral("end"),  QStringLiteral("as"),   QStringLiteral("distinct"), QStringLiteral("asc"),
      QStringLiteral("desc"), QStringLiteral("true"), QStringLiteral("false"),    QStringLiteral("escape")};
  return words.contains(w.toLower());
}

// Starts behind i, skips spaces and comments and gives -1 at the end, so "orders . qty" is read
// like "orders.qty".
int NextSolid(const QVector<TVelSqlToken>& t, int i) {
  for (++i; i < t.size(); ++i)
    if (t[i].kind != TVelSqlToken::Space && t[i].kind != TVelSqlToken::Comment) return i;
  return -1;
}

int PrevSolid(const QVector<TVelSqlToken>& t, int i) {
  for (--i; i >= 0; --i)
    if (t[i].kind != TVelSqlToken::Space && t[i].kind != TVelSqlToken::Comment) return i;
  return -1;
}

// A closing bracket inside the name would end the quoting early, so it is taken out.
QString Bracket(const QString& name) { return QLatin1Char('[') + QString(name).remove(QLatin1Char(']')) + QLatin1Char(']'); }

}  // namespace VelDataObjectQueryImpl

// The call context and the record are kept as references; both must outlive this object, as Run
// and Bound read them again.
TVelDataObjectQuery::TVelDataObjectQuery(TVelCallContext& c, const TVelParameters& record) : C(c), FRecord(record) {
  Prepare(c.GlobalText(VelDataObjectQueryImpl::S("数据信息.数据名称")), true);
}

TVelDataObjectQuery::TVelDataObjectQuery(TVelCallContext& c, const TVelParameters& record, const QString& dataName)
    : C(c), FRecord(record) {
  Prepare(dataName, false);
}

// Each step rests on the ones before: the probe runs DerivedSql with FWhere bound, and Rewrite at
// the end resolves names against FColumns and FElements. Any failure raises, so no half-prepared
// object is left.
void TVelDataObjectQuery::Prepare(const QString& dataName, bool clientConditions) {
  using namespace VelDataObjectQueryImpl;
  TVelCallContext& c = C;
  VelDataTables::RequireRights(c, QString());
  FDesign = VelDataTables::RequireDesign(c, dataName);
  VelDataTables::RequireReadableData(c, FDesign.Name, FDesign.TableName);
  const TVelTableCheck tables = VelDataTables::ReadableTableCheck(c);
  // Rewrite splits the text with the same dialect flag, so the guard and the rewriting must be
  // given the same value to read quotes alike.
  const bool access = !c.IsPostgreSQL();
  QStringList where;
  if (clientConditions) VelFileStore::RefuseWithheldConditions(c, FDesign.TableName);
  if (clientConditions)
    for (const auto& [name, what] : {std::pair{"wherestr", "查询条件"}, std::pair{"appendwherestr", "附加查询条件"}}) {
      const QString w = VelSqlGuard::CheckCondition(c.SessionText(S(name)), S(what), tables, access);
      // The parentheses keep an OR inside one condition from reaching past the AND that joins
      // them: "a = 1 OR b = 2" would otherwise let rows with a = 1 past the data slice.
      if (!w.trimmed().isEmpty()) where << QStringLiteral("(%1)").arg(w.trimmed());
    }
  // The design's data slice always applies, whatever the client sends.
  if (!FDesign.Sheet.isEmpty() && !FDesign.TableName.isEmpty())
    where << QStringLiteral("(%1.hSheet = %2)").arg(FDesign.TableName, Quoted(FDesign.Sheet));
  // The level rule of a caller below level 3 (with the records shared with
  // them) applies as well; its values (after those of the attachment rule)
  // are the only "?" of the condition.
  if (!FDesign.TableName.isEmpty()) {
    // Attachments of records of the functions the caller may use only.
    const VelDataTables::TVelBoundCondition attached = VelFileStore::AttachmentCondition(c, FDesign.TableName);
    const VelDataTables::TVelBoundCondition level = VelDataTables::LevelCondition(c, VelDataTables::Columns(c, FDesign.TableName));
    if (!attached.IsEmpty()) where << attached.Where;
    if (!level.IsEmpty()) where << level.Where;
    // The values are matched to the "?" by position, so they must be joined in the order in which
    // the clauses were added to the list.
    FWhereParams = attached.Params + level.Params;
  }
  FWhere = where.join(S(" AND "));

  // The derived table's columns, from a run that returns no rows.
  TVelBindSources s;
  s.Session = &c.Session;
  s.Record = &FRecord;
  s.Global = &c.Global;
  s.Where = FWhere;
  s.WhereParams = FWhereParams;
  // A statement without rows still carries its field definitions. The client's conditions are
  // already in it, so one the database rejects fails here, during construction.
  TVelRecordsetPtr probe = VelLogicEngine::QueryBound(c, S("SELECT * FROM (%1) %2 WHERE 1 = 0").arg(DerivedSql(), kAlias), s);
  for (const TVelFieldDef& f : probe->FieldDefs()) FColumns << f.Name;

  // The loop below reads these columns by position, 0 to 7; a change to the list needs the numbers
  // changed with it.
  TVelRecordsetPtr el = c.Query(S("SELECT sFullName, sTableName, sFieldName, sCaption, sStatistics, sMultiColumn, sDataDicName, sInteractive "
                                  "FROM sys_element WHERE lower(sDataName) = lower(?) ORDER BY orderno, rid"),
                                {FDesign.Name});
  for (el->First(); !el->Eof(); el->Next()) {
    const QString full = el->AsString(0).trimmed();
    // An element the data SQL does not deliver is skipped, so FElements never offers a name that a
    // statement over the derived table could not use.
    auto it = std::find_if(FColumns.begin(), FColumns.end(), [&](const QString& col) { return col.compare(full, Qt::CaseInsensitive) == 0; });
    if (full.isEmpty() || it == FColumns.end()) continue;
    TVelDataElement e;
    e.FullName = full;  // the design's spelling; the engines match names without regard to case
    e.TableName = el->AsString(1).trimmed();
    e.FieldName = el->AsString(2).trimmed();
    e.Caption = el->AsString(3);
    const QString stat = el->AsString(4).trimmed();
    // Grouping marks share a design column with the statistics. They set Group and leave
    // Statistics empty, so an element is one or the other.
    e.Group = stat == S("分组") || stat == S("多栏");
    if (!e.Group) e.Statistics = stat;
    e.MultiColumn = el->AsString(5).trimmed() == S("是");
    e.DataDicName = el->AsString(6).trimmed();
    e.Input = el->AsString(7).trimmed() == S("输入");
    FElements << e;
  }
  if (clientConditions)
    FHaving = Rewrite(VelSqlGuard::CheckCondition(c.SessionText(S("havingstr")), S("分组条件"), tables, access), S("分组条件"));
}

QString TVelDataObjectQuery::DerivedSql() const {
  using namespace VelDataObjectQueryImpl;
  if (!FDesign.SqlString.trimmed().isEmpty()) {
    QString sql = FDesign.SqlString;
    // The row conditions enter through this placeholder. Design SQL without it gets it at the end,
    // since the data slice and the level rule would otherwise have no place in the statement.
    if (!sql.contains(S("$wherestr"), Qt::CaseInsensitive)) sql += S("\r\n$wherestr");
    return sql;
  }
  // Without SQL of its own the object is its table, with each column named table_field: orders.qty
  // AS [orders_qty]. RequireTable refuses a blank or undesigned table first.
  const TVelTableColumns cols = VelDataTables::RequireTable(C, FDesign.TableName);
  QStringList items;
  for (const TVelTableColumn& col : cols.Columns)
    items << S("%1.%2 AS %3").arg(cols.Table, col.Name, Bracket(cols.Table + QLatin1Char('_') + col.Name));
  return S("SELECT %1 FROM %2 $wherestr").arg(items.join(S(", ")), cols.Table);
}

// The pointer leads into FElements and is valid as long as this object; null means no such
// element.
const TVelDataElement* TVelDataObjectQuery::Element(const QString& fullName) const {
  using namespace VelDataObjectQueryImpl;
  for (const TVelDataElement& e : FElements)
    if (e.FullName.compare(fullName, Qt::CaseInsensitive) == 0) return &e;
  return nullptr;
}

// A plain name must be a column. A dotted one is tried as data name and column, then as table and
// field of an element, then as the column table_field, and the first way that finds something
// decides. Names that fit none are refused, which keeps unknown names out of the statement.
QString TVelDataObjectQuery::Resolve(const QString& name, const QString& what) const {
  using namespace VelDataObjectQueryImpl;
  auto column = [&](const QString& n) -> QString {
    for (const QString& col : FColumns)
      if (col.compare(n, Qt::CaseInsensitive) == 0) return col;
    return QString();
  };
  QString found;
  const int dot = name.indexOf(QLatin1Char('.'));
  if (dot < 0) {
    found = column(name.trimmed());
  } else {
    const QString a = name.left(dot).trimmed(), b = name.mid(dot + 1).trimmed();
    if (a.compare(FDesign.Name, Qt::CaseInsensitive) == 0) found = column(b);
    if (found.isEmpty())
      for (const TVelDataElement& e : FElements)
        if (e.TableName.compare(a, Qt::CaseInsensitive) == 0 && e.FieldName.compare(b, Qt::CaseInsensitive) == 0) found = e.FullName;
    if (found.isEmpty()) found = column(a + QLatin1Char('_') + b);
  }
  if (found.isEmpty()) throw EVelSqlGuardError(S("%1中的名称 %2 不是数据 %3 的字段。").arg(what, name, FDesign.Name));
  // Where the design has the column, its spelling is returned, so "ORDERS_QTY" and "orders_qty"
  // both come back in one form.
  if (const TVelDataElement* e = Element(found)) return e->FullName;
  return found;
}

QString TVelDataObjectQuery::Ref(const QString& column) {
  return VelDataObjectQueryImpl::kAlias + QLatin1Char('.') + VelDataObjectQueryImpl::Bracket(column);
}

// Walks the tokens and replaces names alone; everything else passes as it is, which is why the
// text must have been through the guard. With a column orders_qty, "sum(orders.qty) as total"
// becomes "sum(vel_data.[orders_qty]) as [total]". The order of the tests matters, as a word may
// fit several of them.
QString TVelDataObjectQuery::Rewrite(const QString& checked, const QString& what) const {
  using namespace VelDataObjectQueryImpl;
  const QVector<TVelSqlToken> t = VelSqlTokenize(checked, !C.IsPostgreSQL());
  QString out;
  for (int i = 0; i < t.size(); ++i) {
    if (!IsName(t[i])) {
      out += t[i].text;
      continue;
    }
    const int prev = PrevSolid(t, i), next = NextSolid(t, i);
    if (prev >= 0 && t[prev].Is("as")) {  // an alias names an answer column
      out += Bracket(Unquoted(t[i]));
      continue;
    }
    if (t[i].kind == TVelSqlToken::Word && next >= 0 && t[next].IsSymbol("(")) {  // a function
      out += t[i].text;
      continue;
    }
    if (next >= 0 && t[next].IsSymbol(".")) {
      const int second = NextSolid(t, next);
      if (second < 0 || !IsName(t[second])) throw EVelSqlGuardError(S("%1中的名称 %2 不完整。").arg(what, t[i].text));
      out += Ref(Resolve(Unquoted(t[i]) + QLatin1Char('.') + Unquoted(t[second]), what));
      // The dotted name has been written as one reference; the loop goes on behind its second
      // part.
      i = second;
      continue;
    }
    if (t[i].kind == TVelSqlToken::Word && IsKeyword(t[i].text)) {
      out += t[i].text;
      continue;
    }
    // Must be caught before Resolve, which would refuse it unless the data had a column of that
    // name.
    if (t[i].Is("__Count__")) {  // the count of a group's rows, under that name
      out += S("COUNT(*) AS [__Count__]");
      continue;
    }
    out += Ref(Resolve(Unquoted(t[i]), what));
  }
  return out;
}

// The where given here filters the derived table from outside, while FWhere works inside it
// through the placeholder. The client's group condition is added whenever there is one, even if
// groupBy is empty. The texts are taken as they are, so client lists must come through Rewrite.
TVelRecordsetPtr TVelDataObjectQuery::Run(const QString& select, const QString& groupBy, const QString& orderBy,
                                           const QString& where) const {
  using namespace VelDataObjectQueryImpl;
  QString sql = S("SELECT %1 FROM (%2) %3").arg(select, DerivedSql(), kAlias);
  if (!where.isEmpty()) sql += S(" WHERE ") + where;
  if (!groupBy.isEmpty()) sql += S(" GROUP BY ") + groupBy;
  if (!FHaving.trimmed().isEmpty()) sql += S(" HAVING ") + FHaving;
  if (!orderBy.isEmpty()) sql += S(" ORDER BY ") + orderBy;
  TVelBindSources s;
  s.Session = &C.Session;
  s.Record = &FRecord;
  s.Global = &C.Global;
  s.Where = FWhere;
  s.WhereParams = FWhereParams;
  return VelLogicEngine::QueryBound(C, sql, s);
}

TVelBoundSql TVelDataObjectQuery::Bound(const QString& select, const QVariantList& selectParams, const QString& tail,
                                        const QVariantList& tailParams) const {
  using namespace VelDataObjectQueryImpl;
  TVelBindSources s;
  s.Session = &C.Session;
  s.Record = &FRecord;
  s.Global = &C.Global;
  s.Where = FWhere;
  s.WhereParams = FWhereParams;
  const TVelBoundSql derived = VelSqlBind(DerivedSql(), s, !C.IsPostgreSQL());
  TVelBoundSql out;
  out.Sql = S("SELECT %1 FROM (%2) %3 %4").arg(select, derived.Sql, kAlias, tail);
  // The "?" are filled from left to right, so the values follow the text: with one in select, two
  // in the data SQL and one in tail, the data SQL takes places 2 and 3.
  out.Params = selectParams + derived.Params + tailParams;
  return out;
}

// Both lists are required. Each goes through the guard first and Rewrite second, because Rewrite
// resolves names but does not judge the rest of the text. No order is given, so the groups come as
// the database delivers them.
TVelRecordsetPtr TVelDataObjectQuery::Statistics() const {
  using namespace VelDataObjectQueryImpl;
  const TVelTableCheck tables = VelDataTables::ReadableTableCheck(C);
  const bool access = !C.IsPostgreSQL();
  const QString group = VelSqlGuard::CheckExpressionList(C.SessionText(S("groupby_fields")), S("分组字段"), tables, access);
  if (group.trimmed().isEmpty()) throw EVelError(S("没有定义分析维度，不能完成本次分析。"));
  const QString summary = VelSqlGuard::CheckExpressionList(C.SessionText(S("summary_fields")), S("统计字段"), tables, access);
  if (summary.trimmed().isEmpty()) throw EVelError(S("没有定义统计字段，不能完成本次分析。"));
  return Run(Rewrite(summary, S("统计字段")), Rewrite(group, S("分组字段")));
}
