/*
 * Turns report text with expressions in square brackets into strings. A text template splits the
 * text into literal pieces and parts, parses the parts into node trees when it is built, and can
 * then be evaluated repeatedly against a context that supplies names, fields, aggregates and extra
 * functions. Evaluation walks a tree recursively with QVariant values, and the conversion helpers
 * decide how mixed types compare, add and count as true. The result passes through the number and
 * date formatters near the end. A syntax error found while the template is built is kept with its
 * part and raised on evaluation; other failures are thrown as EVelError.
 */
#include "platform/report/VelRptExpression.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "platform/report/VelRptModel.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <limits>

namespace VelRptExpressionImpl {

using Node = TVelRptExprNode;
using NodePtr = std::unique_ptr<Node>;

// Being noreturn, it may stand as the last statement of ParsePrimary, which has no return there.
[[noreturn]] void SyntaxError(const QString& what) { throw EVelError(QStringLiteral("语法错误：%1").arg(what)); }

bool IsNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

NodePtr Make(TVelRptNodeKind kind) {
  auto n = std::make_unique<Node>();
  n->Kind = kind;
  return n;
}

// Expects a name already in upper case; ParsePrimary converts it before asking, so sum and Sum
// count as SUM.
bool IsAggregateName(const QString& u) {
  return u == QLatin1String("SUM") || u == QLatin1String("COUNT") || u == QLatin1String("MIN") ||
         u == QLatin1String("MAX") || u == QLatin1String("AVG");
}

// A recursive descent parser with one method per level of precedence, from ParseOr (binds loosest)
// down to ParsePrimary. Comparisons bind tighter than not, and, or, so "a = 1 and b = 2" needs no
// brackets. Each level asks the next tighter one for its operands, so a new operator belongs in
// the method of its level.
class TParser {
public:
  explicit TParser(const QString& text) : S(text) {}

  // Text left over after a complete expression is an error; otherwise "1 2" would quietly evaluate
  // to 1.
  NodePtr ParseAll() {
    NodePtr n = ParseOr();
    SkipSpace();
    if (P < S.size()) SyntaxError(QStringLiteral("多余的“%1”").arg(S.mid(P)));
    return n;
  }

private:
  // A reference, so the text must outlive the parser. The nodes take copies of what they need and
  // do not depend on it.
  const QString& S;
  // Index of the next unread character. It moves forward only: a Keyword or Symbol that does not
  // match has skipped spaces at most, so the caller can try the next alternative.
  qsizetype P = 0;

  void SkipSpace() {
    while (P < S.size() && S[P].isSpace()) ++P;
  }
  bool AtEnd() {
    SkipSpace();
    return P >= S.size();
  }
  // A keyword (and, or, not, div, mod) as a whole word.
  bool Keyword(const char* word) {
    SkipSpace();
    const QLatin1String w(word);
    if (S.mid(P, w.size()).compare(w, Qt::CaseInsensitive) != 0) return false;
    const qsizetype end = P + w.size();
    // The word must end here. In "a modx" the letters "mod" are followed by a name character, so
    // they are not the operator.
    if (end < S.size() && IsNameChar(S[end])) return false;
    P = end;
    return true;
  }
  bool Symbol(const char* sym) {
    SkipSpace();
    const QLatin1String s(sym);
    // Compares a prefix without looking further, so a caller must try "<=" before "<".
    if (!S.mid(P, s.size()).startsWith(s)) return false;
    P += s.size();
    return true;
  }
  void Expect(const char* sym) {
    if (!Symbol(sym)) SyntaxError(QStringLiteral("缺少“%1”").arg(QLatin1String(sym)));
  }

  // Op holds one character per operator: the sign itself for + - * / = < >, and '#' for <>, 'l'
  // for <=, 'g' for >=, 'd' for div, 'm' for mod, '&' for and, '|' for or. Eval and Arith switch
  // on the same codes, so both sides must change together.
  NodePtr Binary(char op, NodePtr a, NodePtr b) {
    auto n = Make(TVelRptNodeKind::Binary);
    n->Op = op;
    n->Args.push_back(std::move(a));
    n->Args.push_back(std::move(b));
    return n;
  }

  NodePtr ParseOr() {
    NodePtr n = ParseAnd();
    while (Keyword("or")) n = Binary('|', std::move(n), ParseAnd());
    return n;
  }
  NodePtr ParseAnd() {
    NodePtr n = ParseNot();
    while (Keyword("and")) n = Binary('&', std::move(n), ParseNot());
    return n;
  }
  NodePtr ParseNot() {
    // The operand is parsed by ParseNot again, so "not not a" works, and it reaches over a whole
    // comparison: "not a = 1" means not (a = 1).
    if (Keyword("not")) {
      auto n = Make(TVelRptNodeKind::Unary);
      n->Op = '!';
      n->Args.push_back(ParseNot());
      return n;
    }
    return ParseCompare();
  }
  NodePtr ParseCompare() {
    NodePtr n = ParseAdd();
    for (;;) {
      char op = 0;
      // The two-character signs come first. If "<" were tried before "<=", the "=" would be left
      // over and the right operand would fail to parse. A "<" met here, after an operand, is a
      // comparison; at the start of an operand ParsePrimary reads it as an angle reference.
      if (Symbol("<>")) op = '#';
      else if (Symbol("<=")) op = 'l';
      else if (Symbol(">=")) op = 'g';
      else if (Symbol("=")) op = '=';
      else if (Symbol("<")) op = '<';
      else if (Symbol(">")) op = '>';
      if (!op) return n;
      n = Binary(op, std::move(n), ParseAdd());
    }
  }
  NodePtr ParseAdd() {
    NodePtr n = ParseMul();
    // The loop makes the tree lean to the left, so 10 - 3 - 2 is (10 - 3) - 2 = 5. Recursing for
    // the right side instead would give 9.
    for (;;) {
      if (Symbol("+")) n = Binary('+', std::move(n), ParseMul());
      else if (Symbol("-")) n = Binary('-', std::move(n), ParseMul());
      else return n;
    }
  }
  NodePtr ParseMul() {
    NodePtr n = ParseUnary();
    for (;;) {
      if (Symbol("*")) n = Binary('*', std::move(n), ParseUnary());
      else if (Symbol("/")) n = Binary('/', std::move(n), ParseUnary());
      else if (Keyword("div")) n = Binary('d', std::move(n), ParseUnary());
      else if (Keyword("mod")) n = Binary('m', std::move(n), ParseUnary());
      else return n;
    }
  }
  NodePtr ParseUnary() {
    // The sign binds tighter than * and /, and since ParseMul takes its right operands from here,
    // "2 * -3" needs no brackets.
    if (Symbol("-")) {
      auto n = Make(TVelRptNodeKind::Unary);
      n->Op = '-';
      n->Args.push_back(ParseUnary());
      return n;
    }
    // A plus sign leaves no node, so the operand keeps its type, while a minus sign makes Eval
    // convert it to a number.
    if (Symbol("+")) return ParseUnary();
    return ParsePrimary();
  }

  // Returns the content without the outer quotes and leaves P behind the closing one: 'it''s'
  // gives it's. Used for texts in single quotes and for names in double quotes.
  QString QuotedText(QChar quote) {
    // At the opening quote; a doubled quote stands for itself.
    ++P;
    QString out;
    for (;;) {
      if (P >= S.size()) SyntaxError(QStringLiteral("文本没有结束"));
      if (S[P] == quote) {
        if (P + 1 < S.size() && S[P + 1] == quote) {
          out += quote;
          P += 2;
          continue;
        }
        ++P;
        return out;
      }
      out += S[P++];
    }
  }

  // A name: letters, digits and "_", parts joined by ".", "#" at the end.
  QString Name() {
    const qsizetype start = P;
    while (P < S.size() && IsNameChar(S[P])) ++P;
    // The dot is taken only when a name follows. In DS."F" the name therefore stops at DS, and
    // NameOrField finds the dot and the quote.
    while (P + 1 < S.size() && S[P] == QLatin1Char('.') && IsNameStart(S[P + 1])) {
      ++P;
      while (P < S.size() && IsNameChar(S[P])) ++P;
    }
    if (P < S.size() && S[P] == QLatin1Char('#')) ++P;
    return S.mid(start, P - start);
  }

  // After a name: ."Field" makes it a field of the data set of that name.
  NodePtr NameOrField(const QString& name) {
    if (P + 1 < S.size() && S[P] == QLatin1Char('.') && S[P + 1] == QLatin1Char('"')) {
      ++P;
      auto n = Make(TVelRptNodeKind::Field);
      n->Text = name;
      n->Field = QuotedText(QLatin1Char('"'));
      return n;
    }
    // An unquoted DS.F stays one name here, because the parser does not know the data sets;
    // EvalName splits it at the dot during evaluation.
    auto n = Make(TVelRptNodeKind::Name);
    n->Text = name;
    return n;
  }

  // <DS."F">, <DS.F>, <Name>: a reference in angle brackets.
  NodePtr Angle() {
    ++P;
    SkipSpace();
    // In the quoted form <"..."> the name may itself contain ">".
    if (P < S.size() && S[P] == QLatin1Char('"')) {
      auto n = Make(TVelRptNodeKind::Name);
      n->Text = QuotedText(QLatin1Char('"'));
      Expect(">");
      return n;
    }
    // Names in angle brackets may hold anything but ">" and quotes.
    const qsizetype start = P;
    while (P < S.size() && S[P] != QLatin1Char('>') && S[P] != QLatin1Char('"')) ++P;
    QString name = S.mid(start, P - start).trimmed();
    NodePtr n;
    // For <DS."F"> the scan stops at the quote with "DS." in hand; dropping the dot gives data set
    // DS and field F. A quote without a dot before it takes the other branch and then fails at the
    // expected ">".
    if (P < S.size() && S[P] == QLatin1Char('"') && name.endsWith(QLatin1Char('.'))) {
      n = Make(TVelRptNodeKind::Field);
      n->Text = name.chopped(1).trimmed();
      n->Field = QuotedText(QLatin1Char('"'));
    } else {
      n = Make(TVelRptNodeKind::Name);
      n->Text = name;
    }
    if (name.isEmpty()) SyntaxError(QStringLiteral("“<>”里缺少名称"));
    Expect(">");
    return n;
  }

  NodePtr ParsePrimary() {
    SkipSpace();
    if (P >= S.size()) SyntaxError(QStringLiteral("表达式不完整"));
    const QChar c = S[P];
    if (c == QLatin1Char('(')) {
      ++P;
      NodePtr n = ParseOr();
      Expect(")");
      return n;
    }
    if (c == QLatin1Char('\'')) {
      auto n = Make(TVelRptNodeKind::Literal);
      n->Value = QuotedText(c);
      return n;
    }
    if (c == QLatin1Char('<')) return Angle();
    // A number may begin with its point, as in .5, but a point without a digit behind it is not a
    // number.
    if (c.isDigit() || (c == QLatin1Char('.') && P + 1 < S.size() && S[P + 1].isDigit())) {
      const qsizetype start = P;
      while (P < S.size() && (S[P].isDigit() || S[P] == QLatin1Char('.'))) ++P;
      if (P < S.size() && (S[P] == QLatin1Char('e') || S[P] == QLatin1Char('E'))) {
        ++P;
        if (P < S.size() && (S[P] == QLatin1Char('+') || S[P] == QLatin1Char('-'))) ++P;
        while (P < S.size() && S[P].isDigit()) ++P;
      }
      bool ok = false;
      const double v = S.mid(start, P - start).toDouble(&ok);
      if (!ok) SyntaxError(QStringLiteral("数字“%1”无效").arg(S.mid(start, P - start)));
      auto n = Make(TVelRptNodeKind::Literal);
      // Number literals are doubles even when whole; VelRptValueText prints them without a decimal
      // part again.
      n->Value = v;
      return n;
    }
    if (IsNameStart(c)) {
      const QString name = Name();
      SkipSpace();
      // A name with a dot is not taken as a function, so a bracket after it is left over and
      // reported as a syntax error.
      if (P < S.size() && S[P] == QLatin1Char('(') && !name.contains(QLatin1Char('.'))) {
        ++P;
        const QString upper = name.toUpper();
        auto n = Make(IsAggregateName(upper) ? TVelRptNodeKind::Aggregate : TVelRptNodeKind::Call);
        // Aggregates are stored in upper case, which Aggregate relies on when it looks for COUNT.
        // Other functions keep their spelling for the look-up and for error messages.
        n->Text = n->Kind == TVelRptNodeKind::Aggregate ? upper : name;
        if (!Symbol(")")) {
          do {
            n->Args.push_back(ParseOr());
          } while (Symbol(","));
          Expect(")");
        }
        if (n->Kind == TVelRptNodeKind::Aggregate) Aggregate(*n);
        return n;
      }
      return NameOrField(name);
    }
    SyntaxError(QStringLiteral("不能识别的“%1”").arg(S.mid(P)));
  }

  // SUM(value[, band]); COUNT(band) or COUNT(); the band is a name.
  void Aggregate(Node& n) {
    // The band is parsed like an ordinary argument and then moved out of Args. SUM(x, B) has 2
    // arguments, one more than its value needs, so B becomes the band and Args keeps x. COUNT(B)
    // needs no value, so its single argument is the band. Without a band argument, Band is left
    // unset.
    const bool count = n.Text == QLatin1String("COUNT");
    const size_t valueArgs = count ? 0 : 1;
    if (n.Args.size() < valueArgs || n.Args.size() > valueArgs + 1)
      SyntaxError(QStringLiteral("%1 的参数个数不对").arg(n.Text));
    if (n.Args.size() == valueArgs + 1) {
      const Node& band = *n.Args.back();
      if (band.Kind != TVelRptNodeKind::Name) SyntaxError(QStringLiteral("%1 的第二个参数应是数据栏的名称").arg(n.Text));
      // The name must be copied before pop_back, which destroys the node that band refers to.
      n.Band = band.Text;
      n.Args.pop_back();
    }
  }
};

// ---- values ----

bool IsNumber(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
  }
}
bool IsDate(const QVariant& v) {
  const int id = v.metaType().id();
  return id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime;
}
bool IsText(const QVariant& v) { return v.metaType().id() == QMetaType::QString; }

// Null counts as 0 and True as 1. A date becomes days since 1899-12-30 with the time of day as the
// fraction, so 1900-01-01 at noon gives 2.5. Text must be a complete number apart from outer
// spaces, or it throws.
double ToNumber(const QVariant& v) {
  if (VarIsEmptyOrNull(v)) return 0;
  if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? 1 : 0;
  if (IsNumber(v)) return v.toDouble();
  if (v.metaType().id() == QMetaType::QDateTime || v.metaType().id() == QMetaType::QDate) {
    const QDateTime dt = v.toDateTime();
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return double(base.msecsTo(dt)) / 86400000.0;
  }
  bool ok = false;
  const double d = v.toString().trimmed().toDouble(&ok);
  if (!ok) throw EVelError(QStringLiteral("“%1”不是数字").arg(v.toString()));
  return d;
}

// Unlike ToNumber, this accepts any text: what is not one of the listed words is false. The number
// 2 is therefore true, while the text '2' is false.
bool ToBool(const QVariant& v) {
  if (VarIsEmptyOrNull(v)) return false;
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  if (IsNumber(v)) return v.toDouble() != 0;
  const QString s = v.toString().trimmed();
  return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1") ||
         s == QStringLiteral("是");
}

// Counterpart of ToNumber with the same base day: 1.25 gives 1899-12-31 06:00. A bare time is
// placed on that base day too. Text must match one of the listed patterns, or it throws.
QDateTime ToDateTime(const QVariant& v) {
  if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
  if (v.metaType().id() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
  if (v.metaType().id() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
  if (IsNumber(v)) {
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    // Rounds to whole milliseconds, because a time of day is seldom exact as a binary fraction of
    // a day and truncation could lose a millisecond.
    return base.addMSecs(qint64(std::llround(v.toDouble() * 86400000.0)));
  }
  const QString s = v.toString().trimmed();
  for (const char* f : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd", "yyyy-MM-ddThh:mm:ss"}) {
    const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
    if (dt.isValid()) return dt;
  }
  throw EVelError(QStringLiteral("“%1”不是日期").arg(s));
}

// Returns below, equal to or above zero. The order of the tests sets the meaning for mixed types:
// numbers, then dates, then a number against numeric text, then booleans, then plain text.
int Compare(const QVariant& a, const QVariant& b) {
  // Against a number null counts as 0, so null = 0 is true. Two nulls are left to the tests below.
  if ((IsNumber(a) || VarIsEmptyOrNull(a)) && (IsNumber(b) || VarIsEmptyOrNull(b)) &&
      !(VarIsEmptyOrNull(a) && VarIsEmptyOrNull(b))) {
    const double x = ToNumber(a), y = ToNumber(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (IsDate(a) || IsDate(b)) {
    const QDateTime x = ToDateTime(a), y = ToDateTime(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // A number against text compares by value when both sides read as numbers: 10 against '9' is
  // greater, though as text "10" would sort before "9". If either side does not read as a number,
  // the tests below decide.
  if (IsNumber(a) || IsNumber(b)) {
    bool oka = false, okb = false;
    const double x = a.toString().toDouble(&oka), y = b.toString().toDouble(&okb);
    if (oka && okb) return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (a.metaType().id() == QMetaType::Bool || b.metaType().id() == QMetaType::Bool) {
    return int(ToBool(a)) - int(ToBool(b));
  }
  // Plain text compares with case counting, so 'A' and 'a' differ.
  return QString::compare(VelRptValueText(a), VelRptValueText(b));
}

QVariant Num(double d) { return QVariant(d); }

void CheckCount(const QString& name, const QVariantList& args, int n) {
  if (args.size() != n)
    throw EVelError(QStringLiteral("函数 %1 需要 %2 个参数，当前传递了 %3 个参数").arg(name).arg(n).arg(args.size()));
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3. Negative digits round left of the
// point: 1234 with -2 becomes 12.34, then 12, then 1200.
double RoundHalfAway(double v, int digits) {
  const double f = std::pow(10.0, digits);
  return std::round(v * f) / f;
}

// The built-in functions (not IIF, which is lazy); nullptr when unknown.
bool BuiltIn(const QString& name, const QVariantList& a, QVariant& out) {
  // Names match in any case. The result is true with out filled in, or false for an unknown name,
  // which Eval turns into its error. A wrong number of arguments throws.
  const QString n = name.toLower();
  auto text = [&](int i) { return VelRptValueText(a[i]); };
  if (n == QLatin1String("uppercase")) {
    CheckCount(name, a, 1);
    out = text(0).toUpper();
  } else if (n == QLatin1String("lowercase")) {
    CheckCount(name, a, 1);
    out = text(0).toLower();
  } else if (n == QLatin1String("trim")) {
    CheckCount(name, a, 1);
    out = text(0).trimmed();
  } else if (n == QLatin1String("length")) {
    CheckCount(name, a, 1);
    out = Num(text(0).size());
  } else if (n == QLatin1String("copy")) {
    CheckCount(name, a, 3);
    // Positions count from 1: copy('abcdef', 2, 3) becomes mid(1, 3) and gives "bcd". A start
    // below 1 counts as 1 and a negative count as 0.
    const qsizetype from = qMax<qsizetype>(1, qsizetype(ToNumber(a[1])));
    const qsizetype count = qMax<qsizetype>(0, qsizetype(ToNumber(a[2])));
    out = text(0).mid(from - 1, count);
  } else if (n == QLatin1String("pos")) {
    CheckCount(name, a, 2);
    // The text to find comes first: pos('c', 'abc') is 3. The -1 of indexOf for a missing text
    // becomes 0.
    out = Num(double(text(1).indexOf(text(0)) + 1));
  } else if (n == QLatin1String("inttostr")) {
    CheckCount(name, a, 1);
    out = QString::number(qint64(ToNumber(a[0])));
  } else if (n == QLatin1String("floattostr")) {
    CheckCount(name, a, 1);
    out = VelRptValueText(Num(ToNumber(a[0])));
  } else if (n == QLatin1String("strtoint") || n == QLatin1String("strtofloat")) {
    CheckCount(name, a, 1);
    // The argument goes through its text form first, so a date or a boolean is rejected here
    // although ToNumber alone would convert it.
    const double d = ToNumber(QVariant(text(0)));
    out = Num(n == QLatin1String("strtoint") ? std::trunc(d) : d);
  } else if (n == QLatin1String("formatfloat")) {
    CheckCount(name, a, 2);
    out = VelRptFormatFloat(text(0), ToNumber(a[1]));
  } else if (n == QLatin1String("formatdatetime")) {
    CheckCount(name, a, 2);
    out = VelRptFormatDateTime(text(0), ToDateTime(a[1]));
  } else if (n == QLatin1String("datetostr")) {
    CheckCount(name, a, 1);
    out = ToDateTime(a[0]).date().toString(QStringLiteral("yyyy-MM-dd"));
  } else if (n == QLatin1String("timetostr")) {
    CheckCount(name, a, 1);
    out = ToDateTime(a[0]).time().toString(QStringLiteral("hh:mm:ss"));
  } else if (n == QLatin1String("round")) {
    // The digits are optional. Any other count than 1 is checked against 2, so the message asks
    // for 2 parameters.
    if (a.size() != 1) CheckCount(name, a, 2);
    out = Num(RoundHalfAway(ToNumber(a[0]), a.size() > 1 ? int(ToNumber(a[1])) : 0));
  } else if (n == QLatin1String("trunc") || n == QLatin1String("int")) {
    CheckCount(name, a, 1);
    out = Num(std::trunc(ToNumber(a[0])));
  } else if (n == QLatin1String("frac")) {
    CheckCount(name, a, 1);
    const double d = ToNumber(a[0]);
    // The fraction keeps the sign: -2.25 gives -0.25.
    out = Num(d - std::trunc(d));
  } else if (n == QLatin1String("abs")) {
    CheckCount(name, a, 1);
    out = Num(std::fabs(ToNumber(a[0])));
  } else if (n == QLatin1String("now")) {
    CheckCount(name, a, 0);
    out = VelNow();
  } else if (n == QLatin1String("date")) {
    CheckCount(name, a, 0);
    out = VelNow().date();
  } else if (n == QLatin1String("time")) {
    CheckCount(name, a, 0);
    out = VelNow().time();
  } else {
    return false;
  }
  return true;
}

// A plus with text on either side joins, so 1 + '2' is "12". A date plus a number moves it by that
// many days, 0.5 being 12 hours. In the remaining cases both sides become numbers, so one date
// minus another is the days between them.
QVariant Arith(char op, const QVariant& a, const QVariant& b) {
  if (op == '+' && (IsText(a) || IsText(b))) return VelRptValueText(a) + VelRptValueText(b);
  if (op == '+' && IsDate(a) && !IsDate(b)) return ToDateTime(a).addMSecs(qint64(ToNumber(b) * 86400000.0));
  const double x = ToNumber(a), y = ToNumber(b);
  switch (op) {
    case '+': return Num(x + y);
    case '-': return Num(x - y);
    case '*': return Num(x * y);
    case '/':
      if (y == 0) throw EVelError(QStringLiteral("除数为零"));
      return Num(x / y);
    case 'd':
    case 'm': {
      // Both operands are cut to whole numbers before dividing: 7.9 div 2 is 3. The remainder
      // takes the sign of the left side, so -7 mod 3 is -1.
      const qint64 i = qint64(x), j = qint64(y);
      // Tested after the cut, since a divisor such as 0.5 has become 0 and an integer division by
      // it would be undefined.
      if (j == 0) throw EVelError(QStringLiteral("除数为零"));
      return Num(double(op == 'd' ? i / j : i % j));
    }
    default: return QVariant();
  }
}

QVariant Eval(const Node& n, IVelRptExprContext& c, int depth);

// The order decides which meaning wins: the context's own names, a field of an existing data set,
// the built-in words, and last the context's look-up. A context name can therefore hide Date or
// True, but a look-up name cannot.
QVariant EvalName(const QString& name, IVelRptExprContext& c) {
  QVariant v;
  if (c.NameValue(name, v)) return v;
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  // Splits at the first dot, so later dots belong to the field name. If no data set has that name,
  // the whole text goes on to the steps below.
  if (dot > 0 && c.HasDataSet(name.left(dot))) return c.FieldValue(name.left(dot), name.mid(dot + 1));
  if (name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) return VelNow().date();
  if (name.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0) return VelNow().time();
  if (name.compare(QLatin1String("Now"), Qt::CaseInsensitive) == 0) return VelNow();
  if (name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  if (c.LookUp(name, v)) return v;
  throw EVelError(QStringLiteral("未知的名称：%1").arg(name));
}

QVariant Eval(const Node& n, IVelRptExprContext& c, int depth) {
  // Bounds the recursion. Chains of operators nest as well, since the tree leans left: a sum of
  // 201 terms reaches depth 200 and still evaluates, one of 202 throws.
  if (depth > 200) throw EVelError(QStringLiteral("表达式嵌套太深"));
  switch (n.Kind) {
    case TVelRptNodeKind::Literal: return n.Value;
    case TVelRptNodeKind::Name: return EvalName(n.Text, c);
    case TVelRptNodeKind::Field: return c.FieldValue(n.Text, n.Field);
    case TVelRptNodeKind::Aggregate: return c.AggregateValue(n);
    case TVelRptNodeKind::Unary: {
      const QVariant v = Eval(*n.Args[0], c, depth + 1);
      return n.Op == '!' ? QVariant(!ToBool(v)) : Num(-ToNumber(v));
    }
    case TVelRptNodeKind::Binary: {
      // The right side is evaluated only when the left does not settle the result, so "x <> 0 and
      // 10 / x > 1" does not divide by zero.
      if (n.Op == '&') return ToBool(Eval(*n.Args[0], c, depth + 1)) && ToBool(Eval(*n.Args[1], c, depth + 1));
      if (n.Op == '|') return ToBool(Eval(*n.Args[0], c, depth + 1)) || ToBool(Eval(*n.Args[1], c, depth + 1));
      const QVariant a = Eval(*n.Args[0], c, depth + 1);
      const QVariant b = Eval(*n.Args[1], c, depth + 1);
      switch (n.Op) {
        case '=': return Compare(a, b) == 0;
        case '#': return Compare(a, b) != 0;
        case '<': return Compare(a, b) < 0;
        case '>': return Compare(a, b) > 0;
        case 'l': return Compare(a, b) <= 0;
        case 'g': return Compare(a, b) >= 0;
        default: return Arith(n.Op, a, b);
      }
    }
    case TVelRptNodeKind::Call: {
      // Handled before the arguments are evaluated, so only the chosen branch runs: IIF(n = 0, 0,
      // 10 / n) is fine for n = 0. It also precedes the context's functions, so none of them can
      // replace IIF.
      if (n.Text.compare(QLatin1String("IIF"), Qt::CaseInsensitive) == 0) {
        if (n.Args.size() != 3)
          throw EVelError(QStringLiteral("函数 IIF 需要 3 个参数，当前传递了 %1 个参数").arg(n.Args.size()));
        return ToBool(Eval(*n.Args[0], c, depth + 1)) ? Eval(*n.Args[1], c, depth + 1)
                                                       : Eval(*n.Args[2], c, depth + 1);
      }
      QVariantList args;
      for (const auto& a : n.Args) args.append(Eval(*a, c, depth + 1));
      // Functions of the context come before the built-in ones, so one with the same name takes
      // precedence.
      if (const TVelRptFunction* f = c.Function(n.Text)) return f->Eval(args);
      QVariant out;
      if (BuiltIn(n.Text, args, out)) return out;
      throw EVelError(QStringLiteral("不可识别的函数：%1").arg(n.Text));
    }
  }
  return QVariant();
}

// Puts a comma where the count of digits still to come is a multiple of 3: in 1234567 that is
// before the 2 and before the 5. Expects bare digits without sign or point.
QString DigitsGrouped(const QString& digits) {
  QString out;
  const qsizetype n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(',');
    out += digits[i];
  }
  return out;
}

// One section of a number format: literal text around one number pattern.
QString FormatSection(const QString& fmt, double value) {
  // The pattern runs from the first to the last of 0 # . , outside quotes; what stands before and
  // after it is literal. For "#,##0.00" and 1234.5 the result is 1,234.50.
  qsizetype first = -1, last = -1;
  bool inQuote = false;
  QChar quote;
  for (qsizetype i = 0; i < fmt.size(); ++i) {
    const QChar ch = fmt[i];
    if (inQuote) {
      if (ch == quote) inQuote = false;
      continue;
    }
    if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
      inQuote = true;
      quote = ch;
      continue;
    }
    if (ch == QLatin1Char('0') || ch == QLatin1Char('#') || ch == QLatin1Char('.') || ch == QLatin1Char(',')) {
      if (first < 0) first = i;
      last = i;
    }
  }
  auto literal = [](const QString& s) {
    QString out;
    for (QChar ch : s)
      if (ch != QLatin1Char('\'') && ch != QLatin1Char('"')) out += ch;
    return out;
  };
  // A section without a pattern prints just its text, so a zero section of "-" shows a dash
  // instead of a number.
  if (first < 0) return literal(fmt);
  const QString prefix = literal(fmt.left(first));
  const QString suffix = literal(fmt.mid(last + 1));
  const QString pattern = fmt.mid(first, last - first + 1);
  // A percent sign shows the value in hundredths: 0.125 with "0.0%" prints 12.5%.
  if (suffix.contains(QLatin1Char('%')) || prefix.contains(QLatin1Char('%'))) value *= 100;
  const qsizetype point = pattern.indexOf(QLatin1Char('.'));
  const QString intPart = point < 0 ? pattern : pattern.left(point);
  const QString fracPart = point < 0 ? QString() : pattern.mid(point + 1);
  // Each 0 is a digit that must appear, each # one that may. With "0.0##" the value 1.5 is first
  // written as 1.500, then trailing zeros are dropped down to the one required digit, giving 1.5.
  const int minFrac = int(fracPart.count(QLatin1Char('0')));
  const int maxFrac = minFrac + int(fracPart.count(QLatin1Char('#')));
  const int minInt = int(intPart.count(QLatin1Char('0')));
  const bool group = intPart.contains(QLatin1Char(','));
  // Works on the magnitude; VelRptFormatFloat adds any minus sign. Rounding here first makes 2.5
  // with "0" print 3, whatever rule the text conversion would apply to halves.
  const double rounded = RoundHalfAway(std::fabs(value), maxFrac);
  QString num = QString::number(rounded, 'f', maxFrac);
  QString ip = num, fp;
  if (const qsizetype dot = num.indexOf(QLatin1Char('.')); dot >= 0) {
    ip = num.left(dot);
    fp = num.mid(dot + 1);
  }
  while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0'))) fp.chop(1);
  // Without a 0 before the point a lone zero is left out: 0.5 with "#.00" prints .50. If nothing
  // at all remains, as for 0 with "#", a single 0 is printed below.
  if (ip == QLatin1String("0") && minInt == 0) ip.clear();
  while (ip.size() < minInt) ip.prepend(QLatin1Char('0'));
  if (group) ip = DigitsGrouped(ip);
  QString out = ip;
  if (!fp.isEmpty()) out += QLatin1Char('.') + fp;
  if (out.isEmpty()) out = QStringLiteral("0");
  return prefix + out + suffix;
}

// A whole part such as "报表会话:客户": a name with ":" that only the
// look-up knows, never an expression.
bool IsLookUpName(const QString& s) {
  if (!s.contains(QLatin1Char(':'))) return false;
  // An expression may hold a colon too, as in formatdatetime('hh:nn', Now); its quotes and
  // brackets give it away here.
  for (QChar c : s)
    if (QStringView(u"'\"()<>+*/=,").contains(c)) return false;
  return true;
}

}  // namespace VelRptExpressionImpl

using namespace VelRptExpressionImpl;

// The caller owns the tree, which does not refer to the text any more. Throws EVelError for blank
// text and for syntax errors.
std::unique_ptr<TVelRptExprNode> TVelRptExpression::Parse(const QString& text) {
  if (text.trimmed().isEmpty()) SyntaxError(QStringLiteral("表达式为空"));
  return TParser(text).ParseAll();
}

QVariant TVelRptExpression::Eval(const TVelRptExprNode& node, IVelRptExprContext& context) {
  return VelRptExpressionImpl::Eval(node, context, 0);
}

// Appends in tree order, a node before its arguments. The pointers are borrowed from the tree and
// are valid only as long as it lives.
void TVelRptExpression::CollectAggregates(const TVelRptExprNode& node, std::vector<const TVelRptExprNode*>& out) {
  if (node.Kind == TVelRptNodeKind::Aggregate) out.push_back(&node);
  for (const auto& a : node.Args) CollectAggregates(*a, out);
}

// Looks at name nodes only, so a field, a function or the band of an aggregate with the same name
// does not count.
bool TVelRptExpression::UsesName(const TVelRptExprNode& node, const QString& name) {
  if (node.Kind == TVelRptNodeKind::Name && node.Text.compare(name, Qt::CaseInsensitive) == 0) return true;
  for (const auto& a : node.Args)
    if (UsesName(*a, name)) return true;
  return false;
}

// Splits the text once so that it can be evaluated many times. With expressions off the whole text
// is one literal, brackets included. A syntax error does not leave the constructor.
TVelRptTextTemplate::TVelRptTextTemplate(const QString& text, bool expressions) {
  if (!expressions) {
    FParts.push_back(Literal(text));
    return;
  }
  QString literal;
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i] != QLatin1Char('[')) {
      literal += text[i++];
      continue;
    }
    // The matching "]", skipping nested brackets and quoted texts.
    int depth = 0;
    qsizetype j = i;
    QChar quote;
    // Brackets inside quotes are not counted, so [IIF(a = ']', 1, 2)] ends at its last bracket.
    // The opening bracket itself raises depth to 1.
    for (; j < text.size(); ++j) {
      const QChar ch = text[j];
      if (!quote.isNull()) {
        if (ch == quote) quote = QChar();
        continue;
      }
      if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) quote = ch;
      else if (ch == QLatin1Char('[')) ++depth;
      else if (ch == QLatin1Char(']') && --depth == 0) break;
    }
    if (j >= text.size()) {
      // An unbalanced quote: the part ends at the next "]" and reports it.
      j = text.indexOf(QLatin1Char(']'), i + 1);
      // With no "]" in the rest of the text, the "[" and what follows are plain text.
      if (j < 0) {
        literal += text.mid(i);
        break;
      }
    }
    // The collected literal goes in ahead of the part to keep the printing order, and the exchange
    // empties it for the next stretch.
    if (!literal.isEmpty()) FParts.push_back(Literal(std::exchange(literal, QString())));
    TPart part;
    part.Text = text.mid(i + 1, j - i - 1);
    part.IsExpr = true;
    const QString src = part.Text.trimmed();
    if (!IsLookUpName(src)) {
      try {
        part.Node = std::shared_ptr<TVelRptExprNode>(TVelRptExpression::Parse(src));
      } catch (const EVelError& e) {
        // Kept for Evaluate, which raises it unless the context knows the whole part as a name.
        part.ParseError = e.Message();
      }
    }
    FParts.push_back(std::move(part));
    FHasParts = true;
    i = j + 1;
  }
  if (!literal.isEmpty()) FParts.push_back(Literal(literal));
}

// Joins the literals and the formatted values. The optional value receives the raw, unformatted
// value when the template is a single part, so "[DS.F]" hands on a number or date as such;
// otherwise it receives the joined text.
QString TVelRptTextTemplate::Evaluate(IVelRptExprContext& context, const QString& displayFormat,
                                      QVariant* value) const {
  QString out;
  for (const TPart& p : FParts) {
    if (!p.IsExpr) {
      out += p.Text;
      if (value) *value = p.Text;
      continue;
    }
    QVariant v;
    try {
      const QString name = p.Text.trimmed();
      // The context is asked for the whole part text first, so it can answer names that are no
      // valid expression, even where parsing failed.
      if (!context.NameValue(name, v)) {
        if (IsLookUpName(name)) {
          if (!context.LookUp(name, v)) throw EVelError(QStringLiteral("未知的名称：%1").arg(name));
        } else {
          if (!p.Node) throw EVelError(p.ParseError);
          v = TVelRptExpression::Eval(*p.Node, context);
        }
      }
    } catch (const EVelError& e) {
      // Wraps the error with the part as written, so the message shows which bracket of a longer
      // text failed.
      throw EVelError(QStringLiteral("表达式“[%1]”有错误：%2").arg(p.Text, e.Message()));
    }
    if (value) *value = v;
    out += VelRptFormatValue(v, displayFormat);
  }
  // With several parts, value holds just the last one at this point and is replaced by the joined
  // text; with none it becomes the empty text.
  if (value && FParts.size() != 1) *value = out;
  return out;
}

// The pointers refer to trees held by this template's parts, so they must not be used after those
// trees are gone.
void TVelRptTextTemplate::CollectAggregates(std::vector<const TVelRptExprNode*>& out) const {
  for (const TPart& p : FParts)
    if (p.Node) TVelRptExpression::CollectAggregates(*p.Node, out);
}

bool TVelRptTextTemplate::UsesName(const QString& name) const {
  for (const TPart& p : FParts) {
    if (!p.IsExpr) continue;
    // Catches parts without a tree, such as look-up names with a colon or parts that failed to
    // parse.
    if (p.Text.trimmed().compare(name, Qt::CaseInsensitive) == 0) return true;
    if (p.Node && TVelRptExpression::UsesName(*p.Node, name)) return true;
  }
  return false;
}

QString VelRptValueText(const QVariant& v) {
  if (VarIsEmptyOrNull(v)) return QString();
  switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      // Whole doubles print as integers: 12.0 gives "12". The limit of 1e15 keeps the cast in
      // range; larger and fractional values use 15 significant digits, which hides binary noise,
      // so 0.1 + 0.2 prints 0.3.
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
      return QString::number(d, 'g', 15);
    }
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: {
      const QDateTime dt = v.toDateTime();
      // A date-time at exactly midnight prints as a bare date.
      if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
      return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
  }
}

// The sections, separated by semicolons, are for positive, negative and zero values; missing ones
// fall back to the first.
QString VelRptFormatFloat(const QString& format, double value) {
  const QStringList sections = format.split(QLatin1Char(';'));
  // Tests the value before rounding, so 0.001 does not use the zero section even if it prints as
  // 0.00.
  if (sections.size() >= 3 && value == 0) return FormatSection(sections[2], 0);
  // The negative section receives the magnitude and supplies its own sign or brackets: -3.5 with
  // "0.00;(0.00)" prints (3.50).
  if (sections.size() >= 2 && value < 0 && !sections[1].isEmpty()) return FormatSection(sections[1], -value);
  const QString s = FormatSection(sections[0], value);
  // A value that rounds to zero prints no minus sign.
  if (value < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]")))) return QLatin1Char('-') + s;
  return s;
}

QString VelRptFormatDateTime(const QString& format, const QDateTime& value) {
  const QDate d = value.date();
  const QTime t = value.time();
  QString out;
  // Decides what "m" means: in "yyyy-mm-dd hh:mm" the first mm is the month and the second, coming
  // after the hour, the minutes. Separators and quoted text leave the flag alone; fields other
  // than the hour clear it.
  bool afterHour = false;
  qsizetype i = 0;
  // Counts how often the letter repeats from i on, in either case, without moving i; the branches
  // advance i themselves.
  auto run = [&](QChar ch) {
    qsizetype n = 0;
    while (i + n < format.size() && format[i + n].toLower() == ch) ++n;
    return n;
  };
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  while (i < format.size()) {
    const QChar ch = format[i];
    const QChar lc = ch.toLower();
    if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
      // A quote without its partner takes the rest of the format as literal text.
      const qsizetype end = format.indexOf(ch, i + 1);
      out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
      i = end < 0 ? format.size() : end + 1;
      continue;
    }
    if (lc == QLatin1Char('y')) {
      const qsizetype n = run(lc);
      out += n <= 2 ? two(d.year() % 100) : QString::number(d.year());
      i += n;
    } else if (lc == QLatin1Char('m')) {
      const qsizetype n = run(lc);
      // Three or more letters mean the month even after an hour.
      if (afterHour && n <= 2) out += n == 2 ? two(t.minute()) : QString::number(t.minute());
      else if (n >= 3) out += QString::number(d.month()) + QStringLiteral("月");
      else out += n == 2 ? two(d.month()) : QString::number(d.month());
      afterHour = false;
      i += n;
    } else if (lc == QLatin1Char('d')) {
      const qsizetype n = run(lc);
      out += n == 2 ? two(d.day()) : QString::number(d.day());
      i += n;
    } else if (lc == QLatin1Char('h')) {
      const qsizetype n = run(lc);
      out += n >= 2 ? two(t.hour()) : QString::number(t.hour());
      afterHour = true;
      i += n;
      // Skips the reset at the end of the loop, which would clear the flag just set.
      continue;
    } else if (lc == QLatin1Char('n')) {
      const qsizetype n = run(lc);
      out += n >= 2 ? two(t.minute()) : QString::number(t.minute());
      i += n;
    } else if (lc == QLatin1Char('s')) {
      const qsizetype n = run(lc);
      out += n >= 2 ? two(t.second()) : QString::number(t.second());
      i += n;
    } else if (lc == QLatin1Char('z')) {
      const qsizetype n = run(lc);
      out += QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
      i += n;
    } else {
      out += ch;
      ++i;
      continue;
    }
    afterHour = false;
  }
  return out;
}

// The type of the value picks the formatter. Text and booleans ignore the display format, so a
// date held as text prints as it stands, and null prints as nothing.
QString VelRptFormatValue(const QVariant& v, const QString& displayFormat) {
  if (displayFormat.isEmpty() || VarIsEmptyOrNull(v)) return VelRptValueText(v);
  if (IsNumber(v)) return VelRptFormatFloat(displayFormat, v.toDouble());
  if (IsDate(v)) return VelRptFormatDateTime(displayFormat, ToDateTime(v));
  return VelRptValueText(v);
}
