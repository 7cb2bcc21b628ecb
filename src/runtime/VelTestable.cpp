#include "runtime/VelTestable.h"

#include "base/VelClock.h"
#include "core/VelDataTypes.h"
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelQueryWhere.h"

namespace {

// A sample value of each data kind, as text.
QString SampleText(TVelDataType Type, int MaxLength) {
  switch (DataTypeToKind(Type)) {
    case dtkString:
    case dtkText: return MaxLength > 0 ? QStringLiteral("测试").left(MaxLength) : QStringLiteral("测试");
    case dtkInteger: return QStringLiteral("1");
    case dtkFloat:
    case dtkCurrency: return QStringLiteral("1.5");
    case dtkDate: return VelToday().toString(QStringLiteral("yyyy-MM-dd"));
    case dtkTime: return QStringLiteral("12:00:00");
    case dtkBoolean: return QStringLiteral("是");
    case dtkBlob: break;
  }
  return QString();
}

}  // namespace

QString MakeTestWhereString(const TVelFunctionSchema* Schema, bool WithSamples) {
  const TVelFormInfo* form = WithSamples && Schema ? Schema->Forms().GBF() : nullptr;
  if (!form) return QString();
  std::vector<TVelQueryTerm> terms;
  for (int i = 0; i < form->EditCount(); ++i) {
    const TVelEditInfo* e = form->Edit(i);
    TVelMatchType match = e->MatchType();
    // A range is sampled by its lower bound.
    if (match == mtRange) match = mtGreatThenOrEqual;
    if (match == mtNone) continue;
    const TVelDataType type = e->DataType();
    terms.push_back({match, e->TableName(), e->FieldName(), type, SampleText(type, e->MaxLength())});
  }
  QStringList parts;
  for (const TVelQueryTerm& t : terms)
    if (const QString text = VelQueryTermText(t); !text.isEmpty()) parts << text;
  return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

QVariant MakeTestSessionParamstr(const TVelFunctionSchema* Schema) {
  const TVelFormInfo* form = Schema ? Schema->Forms().GAF() : nullptr;
  if (!form) return QVariant();
  TVelParameters p;
  for (int i = 0; i < form->EditCount(); ++i) {
    const TVelEditInfo* e = form->Edit(i);
    QVariant v;
    switch (DataTypeToKind(e->DataType())) {
      case dtkString:
      case dtkText: {
        QString text = QStringLiteral("测试");
        if (e->MaxLength() > 0) text = text.left(e->MaxLength());
        v = text;
        break;
      }
      case dtkInteger: v = 1; break;
      case dtkFloat:
      case dtkCurrency: v = 1.5; break;
      case dtkDate: v = QDate::currentDate(); break;
      case dtkTime: v = QTime(12, 0); break;
      case dtkBoolean: v = QStringLiteral("是"); break;
      case dtkBlob: continue;
    }
    p.SetValue(e->FieldName(), v);
  }
  return p.Str();
}
