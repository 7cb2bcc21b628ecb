/*
 * Calculates an edit's value from other values of its record. The constructor fills a list of
 * named calculators, SetFormula splits the text into a kind and parameter names, and Calc runs the
 * first calculator whose name equals that kind. A kind without a calculator is tried as an
 * operator chain and otherwise raises. SetFormula must have succeeded before Calc is useful.
 * Values are read in two ways: NumberFromText counts an unreadable text as 0, while NumberOf
 * raises.
 */
#include "editors/VelFormula.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelParameters.h"
#include "core/VelEditFormula.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <cstdlib>

namespace VelFormula_cpp {

constexpr qint64 kMsecsPerDay = 86400000;
// The average month used by "期间数量".
constexpr double kDaysPerMonth = 30.4375;

// The text a value shows: numbers in the general float format, dates in
// the program's fixed formats.
QString TextOf(const QVariant& V) {
  if (VarIsEmptyOrNull(V)) return QString();
  switch (V.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return VelFloatToStr(V.toDouble());
    case QMetaType::QDate:
      return V.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
      return V.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    default:
      return V.toString();
  }
}

bool IsNumberType(const QVariant& V) {
  switch (V.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

bool ParseNumber(const QString& S, double& Value) {
  bool ok = false;
  Value = QLocale::c().toDouble(S.trimmed(), &ok);
  // The C locale also reads "inf" and "nan", so the finite check makes such texts count as no
  // number.
  return ok && std::isfinite(Value);
}

// A value read as a number from its text; 0 when it is no number.
double NumberFromText(const QVariant& V) {
  if (IsNumberType(V)) return V.toDouble();
  double d = 0;
  return ParseNumber(TextOf(V), d) ? d : 0;
}

// A value converted to a number; a text that is no number raises.
double NumberOf(const QVariant& V) {
  if (IsNumberType(V)) return V.toDouble();
  // True counts as -1, as in a COM variant, not as 1.
  if (V.metaType().id() == QMetaType::Bool) return V.toBool() ? -1 : 0;
  if (VarIsEmpty(V)) return 0;
  const QString s = TextOf(V);
  double d = 0;
  // An empty text raises here, unlike an unset value, which has already given 0.
  if (!ParseNumber(s, d)) throw EVelConvertError(QStringLiteral("“%1”不是有效的数值").arg(s));
  return d;
}

// A date-time read in the program's format; now when it is no date. The
// result is taken as UTC, so differences are calendar differences that no
// daylight-saving change shifts.
QDateTime DateOf(const QVariant& V) {
  QDateTime dt;
  if (V.metaType().id() == QMetaType::QDateTime) dt = V.toDateTime();
  else if (V.metaType().id() == QMetaType::QDate) dt = QDateTime(V.toDate(), QTime(0, 0));
  else {
    const QString s = TextOf(V).trimmed();
    for (const char* f : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd", "yyyy-M-d h:m:s", "yyyy-M-d"}) {
      dt = QDateTime::fromString(s, QLatin1String(f));
      if (dt.isValid()) break;
    }
  }
  // An unreadable date, such as "2024-02-30", silently becomes the current moment, so the date
  // kinds do not raise on it.
  if (!dt.isValid()) dt = VelNow();
  return QDateTime(dt.date(), dt.time(), Qt::UTC);
}

qint64 AbsMsecsBetween(const QDateTime& A, const QDateTime& B) { return std::llabs(A.msecsTo(B)); }

void CheckCount(const QVariantList& P, int Required) {
  if (P.size() != Required) throw EVelError(TVelFormula::CountMessage(Required));
}

bool IsOperatorChain(const QString& Kind) {
  for (const QChar c : Kind)
    if (c != u'+' && c != u'-' && c != u'*' && c != u'/') return false;
  return !Kind.isEmpty();
}

}  // namespace VelFormula_cpp

using namespace VelFormula_cpp;

QString TVelFormula::FormatMessage() { return VelFormulaFormatMessage(); }

QString TVelFormula::CountMessage(int Required) {
  return QStringLiteral("计算参数错误，需要传递 %1 个参数").arg(Required);
}

TVelFormula::TVelFormula() { RegisterBuiltIns(); }

void TVelFormula::SetFormula(const QString& Value) {
  FFormula = Value;
  // Cleared before parsing, so after a failed parse no kind or parameter of the previous formula
  // remains, though FFormula already holds the new text.
  FFormulaName.clear();
  FParamList.clear();
  TVelFormulaParts parts;
  if (!VelSplitFormula(Value, parts)) throw EVelError(FormatMessage());
  FFormulaName = parts.Kind;
  FParamList = parts.Params;
}

void TVelFormula::RegisterCalculator(const QString& Name, TVelCalcProc Proc) {
  if (int(FCalculators.size()) >= kMaxCalculators)
    throw EVelError(QStringLiteral("计算类型已满，最多 %1 种。").arg(kMaxCalculators));
  FCalculators.push_back({Name, std::move(Proc)});
}

QVariant TVelFormula::Rounded(double Value) const {
  // With precision 2, 3.14159 becomes 3.14. The result is a double on both paths, which the
  // division check in RegisterBuiltIns relies on.
  if (FPrecision == 0) return Value;
  return QLocale::c().toDouble(QLocale::c().toString(Value, 'f', int(FPrecision)));
}

QVariant TVelFormula::Apply(QChar Op, double A, double B) const {
  switch (Op.unicode()) {
    case u'+':
      return Rounded(A + B);
    case u'-':
      return Rounded(A - B);
    case u'*':
      return Rounded(A * B);
    default:
      // The integer 0 marks a division by zero, since every other result of Apply is a double.
      return B == 0 ? QVariant(0) : Rounded(A / B);
  }
}

// Registers 21 of the at most 30 kinds. Calc takes the first match, so a kind added later under a
// built-in name is not reached. The calculators that capture this stay valid because the class
// cannot be copied.
void TVelFormula::RegisterBuiltIns() {
  // The four operators over one or more values, folded from the left.
  for (const QChar op : {u'+', u'-', u'*', u'/'}) {
    RegisterCalculator(QString(op), [this, op](const QVariantList& P) -> QVariant {
      if (P.isEmpty()) return 0;
      QVariant acc = NumberFromText(P.first());
      for (int i = 1; i < P.size(); ++i) {
        acc = Apply(op, acc.toDouble(), NumberFromText(P.at(i)));
        // Stops at the first zero divisor; going on would let a later step work with the marker as
        // if it were a real quotient.
        if (op == u'/' && acc.metaType().id() == QMetaType::Int) return 0;  // a failed division
      }
      // A single value never went through Apply, so it is rounded here.
      return P.size() == 1 ? Rounded(acc.toDouble()) : acc;
    });
  }
  // Takes precedence over the operator chain of the same spelling and accepts more than three
  // values: 10, 2, 3, 4 gives (10 - 2 - 3) * 4 = 20.
  RegisterCalculator(QStringLiteral("-*"), [this](const QVariantList& P) -> QVariant {
    if (P.size() < 3) return 0;
    double d = NumberFromText(P.first());
    for (int i = 1; i < P.size() - 1; ++i) d -= NumberFromText(P.at(i));
    return Rounded(d * NumberFromText(P.last()));
  });
  RegisterCalculator(QStringLiteral("百分率"), [this](const QVariantList& P) -> QVariant {
    CheckCount(P, 2);
    const double b = NumberFromText(P.at(1));
    if (b == 0) return 0;
    return Rounded(NumberFromText(P.at(0)) * 100 / b);
  });
  RegisterCalculator(QStringLiteral("金额"), [this](const QVariantList& P) -> QVariant {
    CheckCount(P, 2);
    return Rounded(NumberFromText(P.at(0)) * NumberFromText(P.at(1)));
  });
  RegisterCalculator(QStringLiteral("税额"), [this](const QVariantList& P) -> QVariant {
    if (P.size() == 2) {
      // Extracts the tax contained in a gross amount: 113 at 13 percent gives 0.13 * 113 / 1.13 =
      // 13.
      const double r = NumberFromText(P.at(1)) / 100;
      if (r + 1 == 0) return 0;
      return Rounded(r * NumberFromText(P.at(0)) / (r + 1));
    }
    if (P.size() == 3) {
      // With three values the gross amount is the product of the first two. This form raises on
      // unreadable text and rounds to two decimals whatever the precision.
      const double a = NumberOf(P.at(0)) * NumberOf(P.at(1));
      const double d = NumberOf(P.at(2)) * 0.01 + 1;
      if (d == 0) return 0;
      return QLocale::c().toDouble(QLocale::c().toString(a - a / d, 'f', 2));
    }
    return 0;
  });
  RegisterCalculator(QStringLiteral("折扣"), [this](const QVariantList& P) -> QVariant {
    CheckCount(P, 2);
    return Rounded(NumberFromText(P.at(0)) * NumberFromText(P.at(1)) / 100);
  });
  RegisterCalculator(QStringLiteral("总量"), [this](const QVariantList& P) -> QVariant {
    CheckCount(P, 2);
    // The second value is a fraction, not a percentage: 100 and 0.05 give 105.
    return Rounded((NumberFromText(P.at(1)) + 1) * NumberFromText(P.at(0)));
  });
  RegisterCalculator(QStringLiteral("差额"), [this](const QVariantList& P) -> QVariant {
    CheckCount(P, 2);
    const QVariant d = Rounded(NumberFromText(P.at(0)) - NumberFromText(P.at(1)));
    // A negative difference is cut to 0.
    return d.toDouble() < 0 ? QVariant(0) : d;
  });
  RegisterCalculator(QStringLiteral("合计工资"), [this](const QVariantList& P) -> QVariant {
    // Values beyond the fourth are accepted and ignored.
    if (P.size() < 4) throw EVelError(QStringLiteral("必须要有4个参数"));
    return Rounded(NumberOf(P.at(0)) + NumberOf(P.at(1)) - NumberOf(P.at(2)) - NumberOf(P.at(3)));
  });
  // Removes the tax from a gross amount without rounding: 113 at 13 percent gives 100. Both kinds
  // registered below share it.
  const auto netOfTax = [](const QVariantList& P) -> QVariant {
    CheckCount(P, 2);
    const double d = NumberFromText(P.at(1)) / 100 + 1;
    if (d == 0) return 0;
    return NumberFromText(P.at(0)) / d;
  };
  RegisterCalculator(QStringLiteral("除税金额"), netOfTax);
  RegisterCalculator(QStringLiteral("除税价格"), netOfTax);
  RegisterCalculator(QStringLiteral("出生日期"), [](const QVariantList& P) -> QVariant {
    CheckCount(P, 1);
    const QString id = TextOf(P.at(0)).trimmed();
    QString digits;
    // An 18-character number holds the full birth date from the seventh character; a 15-character
    // one has a two-digit year, completed with "19". Other lengths and impossible dates give an
    // empty text.
    if (id.size() == 18) digits = id.mid(6, 8);
    else if (id.size() == 15) digits = QStringLiteral("19") + id.mid(6, 6);
    else return QString();
    const QDate d = QDate::fromString(digits, QStringLiteral("yyyyMMdd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
  });
  RegisterCalculator(QStringLiteral("质量工资"), [](const QVariantList& P) -> QVariant {
    CheckCount(P, 4);
    // For 5, 20, 10, 3 this is ((100 - 10) * 20 / 100 - 5) * 3 = 39, unrounded.
    return ((100 - NumberOf(P.at(2))) * NumberOf(P.at(1)) / 100 - NumberOf(P.at(0))) * NumberOf(P.at(3));
  });
  RegisterCalculator(QStringLiteral("日期加"), [](const QVariantList& P) -> QVariant {
    CheckCount(P, 2);
    // Fractions are cut toward zero, so -1.9 moves the date back one day.
    const qint64 days = qint64(std::trunc(NumberFromText(P.at(1))));
    return DateOf(P.at(0)).date().addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
  });
  RegisterCalculator(QStringLiteral("日期减"), [](const QVariantList& P) -> QVariant {
    CheckCount(P, 2);
    // Whole days without sign: the order of the dates does not matter, and 36 hours count as 1.
    return AbsMsecsBetween(DateOf(P.at(0)), DateOf(P.at(1))) / kMsecsPerDay;
  });
  RegisterCalculator(QStringLiteral("滞纳金"), [](const QVariantList& P) -> QVariant {
    CheckCount(P, 4);
    const QDateTime due = DateOf(P.at(0)), paid = DateOf(P.at(1));
    if (due >= paid) return 0;
    const double days = double(AbsMsecsBetween(due, paid) / kMsecsPerDay);
    // Ten days, 1000 and a rate of 0.5 percent per day give 10 * 1000 * 0.5 * 0.01 = 50.
    return days * NumberFromText(P.at(2)) * NumberFromText(P.at(3)) * 0.01;
  });
  RegisterCalculator(QStringLiteral("期间数量"), [](const QVariantList& P) -> QVariant {
    CheckCount(P, 3);
    const QDateTime from = DateOf(P.at(0)), to = DateOf(P.at(1));
    if (!(to > from)) return 0;
    const qint64 ms = AbsMsecsBetween(from, to);
    if (TextOf(P.at(2)) == QStringLiteral("天")) return ms / kMsecsPerDay;
    // Any unit other than "天" counts full average months: 30 days give 0, 31 days give 1.
    return qint64(std::floor(double(ms) / (kDaysPerMonth * double(kMsecsPerDay))));
  });
  RegisterCalculator(QStringLiteral("字符串连接"), [](const QVariantList& P) -> QVariant {
    QString s;
    for (const QVariant& v : P) s += TextOf(v);
    return s;
  });
}

void TVelFormula::Calc(const QVariantList& Params, QVariant& Result) const {
  // Set first, so Result holds 0 if anything below raises.
  Result = 0;
  for (const TVelFormulaCalculator& c : FCalculators)
    if (c.Name == FFormulaName) {
      Result = c.Proc(Params);
      return;
    }
  if (!IsOperatorChain(FFormulaName)) throw EVelError(QStringLiteral("不可识别的计算类型：") + FFormulaName);
  // A chain needs one value more than it has operators.
  if (Params.size() != FFormulaName.size() + 1) throw EVelError(CountMessage(int(FFormulaName.size()) + 1));
  QVariant acc = NumberFromText(Params.first());
  for (int k = 0; k < FFormulaName.size(); ++k)
    acc = Apply(FFormulaName.at(k), acc.toDouble(), NumberFromText(Params.at(k + 1)));
  Result = acc;
}
