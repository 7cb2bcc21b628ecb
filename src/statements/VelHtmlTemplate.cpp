/*
 * Fills HTML templates from a recordset. Expand collects the lines between an outermost begin and
 * end marker and hands them to RenderBlock, which repeats them per record or per group; nested
 * blocks are expanded first, by a recursive call of Expand on the collected lines. All levels
 * share one recordset, so rendering moves its current record, and group blocks narrow it through
 * its filter and restore that filter afterwards. VelSubstituteHtmlPlaceholders then puts field
 * values into the finished text.
 */
#include "statements/VelHtmlTemplate.h"

#include "base/VelError.h"
#include "platform/web/VelMhtReader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtDebug>

namespace {

const QLatin1String kBegin("<!--begin");
const QLatin1String kEnd("<!--end");
const QLatin1String kClose("-->");

// Reads the marker comment starting at line I: further lines are joined
// without a separator until the last one read ends with "-->". I is left
// on the last line consumed.
QString ReadMarker(const QStringList& Lines, int& I) {
  QString m = Lines[I];
  // A marker that is not closed takes in all the lines that remain.
  while (!Lines[I].trimmed().endsWith(kClose, Qt::CaseInsensitive) && I + 1 < Lines.size()) {
    ++I;
    m += Lines[I];
  }
  return m;
}

// "<!--begin GroupBy=a-->" → "GroupBy=a".
QString ConditionOf(const QString& Marker) {
  // Expand has already matched the start, ignoring capitals, so cutting by length is enough.
  QString t = Marker.trimmed().mid(kBegin.size());
  if (t.endsWith(kClose, Qt::CaseInsensitive)) t.chop(kClose.size());
  return t.trimmed();
}

QString TrimRight(QString Text) {
  qsizetype n = Text.size();
  while (n > 0 && Text.at(n - 1).isSpace()) --n;
  Text.truncate(n);
  return Text;
}

bool IsNameChar(QChar C) {
  const ushort u = C.unicode();
  // Everything from 128 upwards counts, which lets Chinese field names work; a blank, "." or "<"
  // ends a name.
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == ':' || u == '@' ||
         u == '_' || u >= 128;
}

QString HtmlValue(const TVelRecordset& Rows, const QString& Name) {
  const int field = Rows.FieldIndex(Name);
  if (field < 0 || Rows.IsNull(field)) return QStringLiteral("&nbsp;");
  const QString text = Rows.AsString(field);
  if (text.isEmpty()) return QStringLiteral("&nbsp;");
  // The apostrophe is replaced after the escaping, otherwise the "&" of "&#39;" would be escaped
  // in turn.
  return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

// Declared ahead because the calls form a circle: Expand, RenderBlock, the two render functions,
// RenderedText and Expand again.
QStringList Expand(const QStringList& Lines, TVelRecordset& Rows);

QString RenderedText(const QStringList& Block, TVelRecordset& Rows) { return TrimRight(Expand(Block, Rows).join(QStringLiteral("\r\n"))); }

void RenderPerRecord(const QStringList& Block, TVelRecordset& Rows, QStringList& Out) {
  // Inner blocks run over every record here, once for the whole block.
  const QString text = RenderedText(Block, Rows);
  if (Rows.IsEmpty()) return;
  // Starts from First because inner blocks may have moved the current record. Each record adds one
  // entry to Out, which can hold several lines joined by CR LF.
  for (Rows.First(); !Rows.Eof(); Rows.Next()) Out << VelSubstituteHtmlPlaceholders(text, Rows);
}

// Doubles the quotes inside the value so that it stays one literal in the filter.
QString Quoted(const QString& Value) { return QLatin1Char('\'') + QString(Value).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); }

// Works in two passes: the first sorts the records and notes the distinct group values, the second
// sets a filter for each group and renders the block over it. With GroupBy=a and the values x, x,
// y the filters are [a] = 'x' and [a] = 'y'.
void RenderPerGroup(const QStringList& Block, const QStringList& Fields, TVelRecordset& Rows, QStringList& Out) {
  if (Rows.IsEmpty()) return;
  QVector<int> indexes;
  QStringList bracketed;
  for (const QString& f : Fields) {
    const int i = Rows.FieldIndex(f);
    // Raised before sort or filter are touched, so the recordset keeps both.
    if (i < 0) throw EVelError(QStringLiteral("模板的分组字段“%1”不在查询结果中。").arg(f));
    indexes << i;
    bracketed << QLatin1Char('[') + Rows.FieldNames().at(i) + QLatin1Char(']');
  }
  // The groups, in the order of the group fields.
  const QString oldSort = Rows.Sort();
  QVector<QStringList> groups;
  Rows.SetSort(bracketed.join(QStringLiteral(", ")));
  for (Rows.First(); !Rows.Eof(); Rows.Next()) {
    QStringList values;
    for (int i : indexes) values << Rows.AsString(i);
    bool same = !groups.isEmpty();
    // Sorting has brought equal values together, so comparing with the last group is enough.
    // Values that differ only in capitals count as one group.
    for (int k = 0; same && k < values.size(); ++k) same = values[k].compare(groups.last()[k], Qt::CaseInsensitive) == 0;
    if (!same) groups << values;
  }
  Rows.SetSort(oldSort);
  const QString oldFilter = Rows.Filter();
  try {
    for (const QStringList& values : groups) {
      QStringList terms;
      for (int k = 0; k < values.size(); ++k) {
        const QString term = bracketed[k] + QStringLiteral(" = ") + Quoted(values[k]);
        // Records with NULL in the field are drawn together with those holding an empty text.
        terms << (values[k].isEmpty() ? QStringLiteral("(%1 OR %2 IS NULL)").arg(term, bracketed[k]) : term);
      }
      const QString own = terms.join(QStringLiteral(" AND "));
      // The outer filter stays in force, so a nested group sees only its outer group's records:
      // ([a] = 'x') AND [b] = 'y'. The brackets keep an OR in the outer filter from splitting the
      // condition.
      Rows.SetFilter(oldFilter.isEmpty() ? own : QStringLiteral("(%1) AND %2").arg(oldFilter, own));
      const QString text = RenderedText(Block, Rows);
      // Rendering the inner blocks moves the current record; the group's own placeholders take
      // their values from its first record.
      Rows.First();
      if (!Rows.Eof()) Out << VelSubstituteHtmlPlaceholders(text, Rows);
    }
  } catch (...) {
    // An error in a nested block must not leave the outer level with this group's filter.
    Rows.SetFilter(oldFilter);
    throw;
  }
  Rows.SetFilter(oldFilter);
}

void RenderBlock(const QStringList& Block, const QString& Condition, TVelRecordset& Rows, QStringList& Out) {
  TVelLoopCondition condition(Condition);
  if (condition.GroupByFields().isEmpty())
    RenderPerRecord(Block, Rows, Out);
  else
    RenderPerGroup(Block, condition.GroupByFields(), Rows, Out);
}

// Only the outermost block is rendered here. Nested markers are kept as lines of the block, so the
// recursive call finds them again: begin, begin, end, end takes depth through 1, 2, 1, 0 and
// renders once, at 0.
QStringList Expand(const QStringList& Lines, TVelRecordset& Rows) {
  QStringList out, block;
  QString condition, beginMarker;
  int depth = 0;
  for (int i = 0; i < Lines.size(); ++i) {
    const QString t = Lines[i].trimmed();
    if (t.startsWith(kBegin, Qt::CaseInsensitive)) {
      const QString m = ReadMarker(Lines, i);
      if (depth == 0) {
        condition = ConditionOf(m);
        beginMarker = m;
      } else {
        block << m;
      }
      ++depth;
    } else if (t.startsWith(kEnd, Qt::CaseInsensitive)) {
      const QString m = ReadMarker(Lines, i);
      if (depth == 0) {
        qWarning().noquote() << QStringLiteral("HTML 模板：第 %1 行的结束标记没有对应的开始标记，按文本输出。").arg(i + 1);
        out << m;
        continue;
      }
      if (--depth == 0) {
        RenderBlock(block, condition, Rows, out);
        block.clear();
      } else {
        block << m;
      }
    } else if (depth != 0) {
      block << Lines[i];
    } else {
      out << Lines[i];
    }
  }
  if (depth > 0) {
    qWarning().noquote() << QStringLiteral("HTML 模板：开始标记“%1”没有结束标记，其内容按文本输出。").arg(beginMarker.trimmed());
    // The begin marker is put back and the collected lines follow as they are, with nested blocks
    // not expanded either.
    out << beginMarker;
    out << block;
  }
  return out;
}

}  // namespace

TVelLoopCondition::TVelLoopCondition(const QString& Condition) {
  // CR LF stands first in the pattern so that it counts as one break and not two.
  FList = Condition.trimmed().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

// Parsed on the first call and kept, even when the result is empty. The first GroupBy line wins,
// and the name must stand directly before "=". "GroupBy=a, ,b" gives a and b; an empty list makes
// RenderBlock repeat per record.
const QStringList& TVelLoopCondition::GroupByFields() {
  if (FGroupByRead) return FGroupByFields;
  FGroupByRead = true;
  for (const QString& line : FList) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0 || line.left(eq).compare(QLatin1String("GroupBy"), Qt::CaseInsensitive) != 0) continue;
    for (const QString& item : line.mid(eq + 1).split(QLatin1Char(',')))
      if (!item.trimmed().isEmpty()) FGroupByFields << item.trimmed();
    break;
  }
  return FGroupByFields;
}

QStringList VelReadHtmlTemplate(const QString& FileName) {
  QFile f(FileName);
  if (!QFileInfo(FileName).isFile() || !f.open(QIODevice::ReadOnly))
    throw EVelError(QStringLiteral("模板文件 ") + FileName + QStringLiteral(" 丢失。"));
  const QString text = VelDecodeWebText(f.readAll());
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  // A file that ends with a line break would otherwise yield an extra empty line; just one is
  // removed.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Lines outside blocks come back with their placeholders unfilled, and the current record of Rows
// may have moved.
QStringList VelExpandHtmlTemplate(const QStringList& Lines, TVelRecordset& Rows) { return Expand(Lines, Rows); }

QString VelSubstituteHtmlPlaceholders(const QString& Text, const TVelRecordset& Rows) {
  // One pass, so a value is never searched again. At each "$" the name is
  // the run of name characters after it; when that is no field, the
  // longest start of it that is one takes its place and the rest stays as
  // text ("$ab" is field ab when there is one, else field a and "b"); a
  // run of which no start is a field gives the blank value.
  QString out;
  out.reserve(Text.size());
  for (qsizetype i = 0; i < Text.size();) {
    if (Text.at(i) != QLatin1Char('$')) {
      out += Text.at(i++);
      continue;
    }
    qsizetype end = i + 1;
    while (end < Text.size() && IsNameChar(Text.at(end))) ++end;
    const QString run = Text.mid(i + 1, end - i - 1);
    // A "$" without a name after it stays as text, so "$$a" gives "$" and then the value of a.
    if (run.isEmpty()) {
      out += Text.at(i++);
      continue;
    }
    qsizetype length = run.size();
    while (length > 0 && Rows.FieldIndex(run.left(length)) < 0) --length;
    if (length == 0) {
      out += QStringLiteral("&nbsp;");
    } else {
      out += HtmlValue(Rows, run.left(length));
      out += QStringView(run).mid(length);
    }
    i = end;
  }
  return out;
}
