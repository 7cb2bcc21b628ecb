/*
 * Measures how long a tested action takes and builds the sample input it runs on. Both string
 * builders walk the edits of one schema form and draw a value per edit through Sample, which uses
 * the installed source or else GenerateSampleValue. The source is shared by the whole process, so
 * installing one affects later strings until it is replaced.
 */
#include "runtime/VelTestable.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/VelSqlUtils.h"
#include "definitions/VelFunctionSchema.h"

#include <limits>

namespace {

// An end before its begin, as after a clock set back or a begin stamp renewed without its end,
// counts as 0 instead of a negative time.
int Span(const QDateTime& Begin, const QDateTime& End) {
  const qint64 ms = Begin.msecsTo(End);
  if (ms > std::numeric_limits<int>::max()) throw EVelConvertError(QStringLiteral("测试时间超出整数范围。"));
  return ms < 0 ? 0 : int(ms);
}

// Returns a reference so that the setter can assign through it.
std::function<QVariant(TVelDataType)>& SampleSource() {
  static std::function<QVariant(TVelDataType)> source;
  return source;
}

QVariant Sample(TVelDataType Type) { return SampleSource() ? SampleSource()(Type) : GenerateSampleValue(Type); }

// The condition of one query edit by its match type; empty for none.
QString Condition(TVelMatchType Match, bool Numeric, const QString& v) {
  // Text becomes a literal here, numbers go in bare. The LIKE kinds start from v instead, so that
  // the % signs end up inside the literal.
  const QString value = Numeric ? v : VelSqlLiteral(v);
  switch (Match) {
    case mtNone: return QString();
    case mtContains: return Numeric ? QString() : QStringLiteral(" LIKE ") + VelSqlLiteral(QLatin1Char('%') + v + QLatin1Char('%'));
    case mtStartsWith: return Numeric ? QString() : QStringLiteral(" LIKE ") + VelSqlLiteral(v + QLatin1Char('%'));
    case mtEndsWith: return Numeric ? QString() : QStringLiteral(" LIKE ") + VelSqlLiteral(QLatin1Char('%') + v);
    case mtGreatThen: return QStringLiteral(" > ") + value;
    case mtGreatThenOrEqual: return QStringLiteral(" >= ") + value;
    case mtLessThen: return QStringLiteral(" < ") + value;
    case mtLessThenOrEqual: return QStringLiteral(" <= ") + value;
    // Both bounds are the same sample, so the number 5 gives " BETWEEN 5 AND 5".
    case mtRange: return QStringLiteral(" BETWEEN ") + value + QStringLiteral(" AND ") + value;
    case mtEqual: return QStringLiteral(" = ") + value;
    case mtUnequal: return QStringLiteral(" <> ") + value;
  }
  return QString();
}

}  // namespace

void SetVelTestSampleSource(std::function<QVariant(TVelDataType)> Source) { SampleSource() = std::move(Source); }

TVelTestExecuteInfo::TVelTestExecuteInfo() {
  // One shared instant makes both spans 0 until a stamp is changed.
  const QDateTime now = QDateTime::currentDateTime();
  FPrepareBeginTime = FPrepareEndTime = FExecuteBeginTime = FExecuteEndTime = now;
}

int TVelTestExecuteInfo::PrepareTime() const { return Span(FPrepareBeginTime, FPrepareEndTime); }
int TVelTestExecuteInfo::ExecuteTime() const { return Span(FExecuteBeginTime, FExecuteEndTime); }

void TVelTestExecuteInfo::SetStamps(const QDateTime& PrepareBegin, const QDateTime& PrepareEnd, const QDateTime& ExecuteBegin,
                                    const QDateTime& ExecuteEnd) {
  FPrepareBeginTime = PrepareBegin;
  FPrepareEndTime = PrepareEnd;
  FExecuteBeginTime = ExecuteBegin;
  FExecuteEndTime = ExecuteEnd;
}

QString MakeTestWhereString(const TVelFunctionSchema* Schema, bool UseQueryForm) {
  const TVelFormInfo* form = UseQueryForm && Schema ? Schema->Forms().GBF() : nullptr;
  if (!form) return QString();
  QString result;
  QString connective = QStringLiteral(" WHERE ");
  for (int i = 0; i < form->EditCount(); ++i) {
    const TVelEditInfo* e = form->Edit(i);
    const TVelDataType type = e->DataType();
    const QString condition = Condition(e->MatchType(), IsNumericDataType(type), Sample(type).toString());
    if (condition.isEmpty()) continue;
    result += connective + e->TableName() + QLatin1Char('.') + e->FieldName() + condition;
    // The connective changes only after a condition was added, so skipped edits at the front still
    // leave " WHERE " for the first real one.
    connective = QStringLiteral(" AND ");
  }
  return result;
}

QVariant MakeTestSessionParamstr(const TVelFunctionSchema* Schema) {
  TVelParameters p;
  if (const TVelFormInfo* form = Schema ? Schema->Forms().GAF() : nullptr)
    for (int i = 0; i < form->EditCount(); ++i) {
      const TVelEditInfo* e = form->Edit(i);
      // With a MaxLength of 4 the text "ABCDEF" becomes "ABCD"; with a length of 0, or for a value
      // that is no QString, nothing is cut.
      QVariant value = Sample(e->DataType());
      // A sample never longer than its field: the server would refuse it.
      if (value.metaType().id() == QMetaType::QString && e->MaxLength() > 0) value = value.toString().left(e->MaxLength());
      p.SetValue(e->FieldName(), value);
    }
  return p.Str();
}
