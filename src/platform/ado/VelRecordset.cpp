/*
 * Keeps a table in memory by columns and shows it through a view, a list of stored row numbers
 * that pass the filter, in sort order. Cursor moves and the reads by view row go through that
 * list. Edits collect in a buffer that Post writes back, after which the view is brought up to
 * date; loading pushes cells straight into the columns, and the view must be rebuilt before those
 * rows show. Row data may be shared between recordsets, so reads go through R() and changes
 * through W(). The same columns can be written to and read from a little-endian byte stream.
 */
#include "platform/ado/VelRecordset.h"
#include "platform/ado/VelRecordsetColumn.h"

#include "base/VelError.h"
#include "base/VelVariant.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

// ===================================================================
// Field types
// ===================================================================

QString VelFieldTypeName(TVelFieldType t) {
  // There is no default case, so a compiler that warns about unhandled enumerators points here
  // when a field type is added. A value outside the enumeration falls out of the switch and is
  // named ftUnknown.
  switch (t) {
    case TVelFieldType::ftUnknown: return QStringLiteral("ftUnknown");
    case TVelFieldType::ftString: return QStringLiteral("ftString");
    case TVelFieldType::ftWideString: return QStringLiteral("ftWideString");
    case TVelFieldType::ftSmallint: return QStringLiteral("ftSmallint");
    case TVelFieldType::ftInteger: return QStringLiteral("ftInteger");
    case TVelFieldType::ftLargeint: return QStringLiteral("ftLargeint");
    case TVelFieldType::ftFloat: return QStringLiteral("ftFloat");
    case TVelFieldType::ftCurrency: return QStringLiteral("ftCurrency");
    case TVelFieldType::ftBCD: return QStringLiteral("ftBCD");
    case TVelFieldType::ftBoolean: return QStringLiteral("ftBoolean");
    case TVelFieldType::ftDate: return QStringLiteral("ftDate");
    case TVelFieldType::ftTime: return QStringLiteral("ftTime");
    case TVelFieldType::ftDateTime: return QStringLiteral("ftDateTime");
    case TVelFieldType::ftBlob: return QStringLiteral("ftBlob");
    case TVelFieldType::ftMemo: return QStringLiteral("ftMemo");
    case TVelFieldType::ftWideMemo: return QStringLiteral("ftWideMemo");
    case TVelFieldType::ftGuid: return QStringLiteral("ftGuid");
  }
  return QStringLiteral("ftUnknown");
}

// ftGuid counts as text, so filters, sorts and Locate treat its values as strings and ignore
// capitals where they do so for strings.
bool VelFieldTypeIsText(TVelFieldType t) {
  return t == TVelFieldType::ftString || t == TVelFieldType::ftWideString || t == TVelFieldType::ftMemo ||
         t == TVelFieldType::ftWideMemo || t == TVelFieldType::ftGuid;
}

// ftBCD counts as numeric although its values are kept as decimal text. That is what makes
// CompareValues put 9.5 before 10 instead of comparing the two letter by letter.
bool VelFieldTypeIsNumeric(TVelFieldType t) {
  switch (t) {
    case TVelFieldType::ftSmallint:
    case TVelFieldType::ftInteger:
    case TVelFieldType::ftLargeint:
    case TVelFieldType::ftFloat:
    case TVelFieldType::ftCurrency:
    case TVelFieldType::ftBCD: return true;
    default: return false;
  }
}

namespace {

// Midnight is taken to mean a date without a time, so 2024-03-05 00:00 prints as "2024-03-05" and
// one second later as "2024-03-05 00:00:01". Milliseconds are not printed.
QString DateTimeText(const QDateTime& dt) {
  if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
  return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Reads "YYYY-MM-DD[ hh:mm[:ss]]" (also with "/" or "T"); invalid when it is not one.
QDateTime ParseDateTimeText(const QString& text) {
  // The expression fixes only the shape of the text; month 13 or hour 25 gets through it and is
  // caught by the isValid checks below. It is static so that it is compiled once.
  static const QRegularExpression re(
      QStringLiteral("^\\s*(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:[ T](\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?)?\\s*$"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return QDateTime();
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!d.isValid()) return QDateTime();
  QTime t(0, 0);
  if (!m.captured(4).isEmpty()) {
    // Parts that were not given are empty and read as 0, so "8:30" gets zero seconds. The fraction
    // is padded on the right to milliseconds: ".5" becomes "500" and not 5.
    t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt());
    if (!t.isValid()) return QDateTime();
  }
  return QDateTime(d, t);
}

// The one text form of a value, used for display, for text comparison, for Locate and in error
// messages. Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3".
QString VariantText(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: return DateTimeText(v.toDateTime());
    default: return v.toString();
  }
}

// Declared noreturn, so the conversions below can call it without a return after it and the
// compiler knows that control does not run on into the next case.
[[noreturn]] void ConvertFail(const QVariant& value, const QString& fieldName, TVelFieldType type) {
  throw EVelConvertError(QStringLiteral("“%1”不是字段 %2 的有效值（%3）。")
                             .arg(VariantText(value), fieldName, VelFieldTypeName(type)));
}

// Takes a value only when it is a whole number that fits 64 bits, and reports false otherwise
// instead of rounding. ConvertForField turns false into an error, while IntegerOf uses it to try
// rounding next.
bool ToInt64(const QVariant& v, qint64& out) {
  switch (v.metaType().id()) {
    case QMetaType::Bool: out = v.toBool() ? 1 : 0; return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long: out = v.toLongLong(); return true;
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
      const quint64 u = v.toULongLong();
      // An unsigned value above the signed maximum would turn negative in the cast, so it is
      // refused first.
      if (u > quint64(std::numeric_limits<qint64>::max())) return false;
      out = qint64(u);
      return true;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      // The limit stays a little under 2^63 (about 9.223e18), because converting a double outside
      // the target range to an integer is undefined. NaN and infinities are refused before floor
      // is asked about them.
      if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.2e18) return false;
      out = qint64(d);
      return true;
    }
    default: {
      bool ok = false;
      // Text is first read as an integer, which keeps all 19 digits exact. Only when that fails is
      // it read as a double, so "12.0" gives 12 and "12.5" is refused.
      const QString s = v.toString().trimmed();
      out = s.toLongLong(&ok);
      if (!ok) {
        const double d = s.toDouble(&ok);
        if (!ok || d != std::floor(d) || std::fabs(d) > 9.2e18) return false;
        out = qint64(d);
      }
      return true;
    }
  }
}

// Strings are trimmed before they are read, and a Boolean counts as 1 or 0. False means that the
// value has no numeric reading; out should not be used then.
bool ToDouble(const QVariant& v, double& out) {
  switch (v.metaType().id()) {
    case QMetaType::Bool: out = v.toBool() ? 1 : 0; return true;
    case QMetaType::QString: {
      bool ok = false;
      out = v.toString().trimmed().toDouble(&ok);
      return ok;
    }
    default: {
      bool ok = false;
      out = v.toDouble(&ok);
      return ok;
    }
  }
}

// True for a decimal number: a sign, digits with an optional point and
// digits (or a point and digits), an optional exponent; nothing else.
bool IsDecimalSyntax(QStringView s) {
  // The index i walks once over the text and the lambda advances it past a run of digits,
  // returning how many there were. Those counts decide the edge cases: "12." and ".5" pass, while
  // "." and "1e" do not.
  const qsizetype n = s.size();
  qsizetype i = 0;
  auto digits = [&] {
    const qsizetype from = i;
    while (i < n && s[i] >= u'0' && s[i] <= u'9') ++i;
    return i - from;
  };
  if (i < n && (s[i] == u'-' || s[i] == u'+')) ++i;
  const qsizetype whole = digits();
  if (i < n && s[i] == u'.') {
    ++i;
    if (digits() == 0 && whole == 0) return false;
  } else if (whole == 0) {
    return false;
  }
  if (i < n && (s[i] == u'e' || s[i] == u'E')) {
    ++i;
    if (i < n && (s[i] == u'-' || s[i] == u'+')) ++i;
    if (digits() == 0) return false;
  }
  // Anything left over after the number, such as a unit or a second point, makes the whole text
  // invalid.
  return i == n;
}

// Canonical exact decimal text ("-12.50" → "-12.5").
bool ToDecimalText(const QVariant& v, QString& out) {
  QString s;
  if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
    s = QString::number(v.toDouble(), 'g', 17);
  else
    s = v.toString().trimmed();
  // The syntax check comes before the edits below, which assume a well-formed number and would
  // quietly reshape other text.
  if (!IsDecimalSyntax(s)) return false;
  // An exponent is expanded into plain digits by way of a double: "1.5e3" becomes
  // "1500.000000000000000", and the trimming below leaves "1500".
  if (s.contains(QLatin1Char('e')) || s.contains(QLatin1Char('E'))) {
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok) return false;
    s = QString::number(d, 'f', 15);
  }
  if (s.startsWith(QLatin1Char('+'))) s.remove(0, 1);
  bool negative = s.startsWith(QLatin1Char('-'));
  if (negative) s.remove(0, 1);
  // Zeros are cut from the end only when there is a point, otherwise 100 would become 1. "-012.50"
  // loses its sign, becomes "012.5", then "12.5", and gets the sign back at the end.
  if (s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  while (s.size() > 1 && s.startsWith(QLatin1Char('0')) && s.at(1) != QLatin1Char('.')) s.remove(0, 1);
  // A missing whole part is filled in, so ".50" ends as "0.5". ".0" has been trimmed to nothing by
  // now and becomes "0".
  if (s.isEmpty() || s.startsWith(QLatin1Char('.'))) s.prepend(QLatin1Char('0'));
  // Zero has no sign in the canonical form: "-0.0" gives "0", so that one number has one text.
  if (s == QLatin1String("0")) negative = false;
  out = negative ? QLatin1Char('-') + s : s;
  return true;
}

}  // namespace

// The single gate through which edited values pass on their way to a field: SetValue, SetCellValue
// and AddFilledField call it before they store anything. An empty or Null value becomes an invalid
// QVariant, the form of Null inside the recordset. A value that does not fit the type raises
// EVelConvertError with the field's name.
QVariant TVelRecordset::ConvertForField(TVelFieldType type, const QVariant& value, const QString& fieldName) {
  if (VarIsEmptyOrNull(value)) return QVariant();
  switch (type) {
    case TVelFieldType::ftString:
    case TVelFieldType::ftWideString:
    case TVelFieldType::ftMemo:
    case TVelFieldType::ftWideMemo:
    case TVelFieldType::ftGuid:
    case TVelFieldType::ftUnknown:
      if (value.metaType().id() == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
      return VariantText(value);
    case TVelFieldType::ftSmallint:
    case TVelFieldType::ftInteger: {
      qint64 i = 0;
      if (!ToInt64(value, i)) ConvertFail(value, fieldName, type);
      // Both widths share one path through 64 bits, so the range can be checked before narrowing
      // to int. For ftSmallint 40000 is refused because it is above 32767.
      const qint64 lo = type == TVelFieldType::ftSmallint ? -32768 : std::numeric_limits<qint32>::min();
      const qint64 hi = type == TVelFieldType::ftSmallint ? 32767 : std::numeric_limits<qint32>::max();
      if (i < lo || i > hi)
        throw EVelConvertError(QStringLiteral("数值 %1 超出字段 %2 的范围。").arg(i).arg(fieldName));
      return QVariant(int(i));
    }
    case TVelFieldType::ftLargeint: {
      qint64 i = 0;
      if (!ToInt64(value, i)) ConvertFail(value, fieldName, type);
      return QVariant(qlonglong(i));
    }
    case TVelFieldType::ftFloat:
    case TVelFieldType::ftCurrency: {
      double d = 0;
      if (!ToDouble(value, d)) ConvertFail(value, fieldName, type);
      return QVariant(d);
    }
    case TVelFieldType::ftBCD: {
      QString s;
      if (!ToDecimalText(value, s)) ConvertFail(value, fieldName, type);
      return QVariant(s);
    }
    case TVelFieldType::ftBoolean: {
      switch (value.metaType().id()) {
        case QMetaType::Bool: return value;
        // Text is held to a short list of words and numbers, so the string "2" is refused, while
        // the number 2 goes to the default branch and counts as true like any nonzero number.
        case QMetaType::QString: {
          const QString s = value.toString().trimmed();
          if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QStringLiteral("是") ||
              s == QLatin1String("1") || s.compare(QLatin1String("-1"), Qt::CaseInsensitive) == 0)
            return QVariant(true);
          if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QStringLiteral("否") ||
              s == QLatin1String("0"))
            return QVariant(false);
          ConvertFail(value, fieldName, type);
        }
        default: {
          double d = 0;
          if (!ToDouble(value, d)) ConvertFail(value, fieldName, type);
          return QVariant(d != 0);
        }
      }
    }
    case TVelFieldType::ftDate: {
      if (value.metaType().id() == QMetaType::QDate) return value;
      if (value.metaType().id() == QMetaType::QDateTime) return QVariant(value.toDateTime().date());
      const QDateTime dt = ParseDateTimeText(value.toString());
      if (!dt.isValid()) ConvertFail(value, fieldName, type);
      return QVariant(dt.date());
    }
    case TVelFieldType::ftTime: {
      if (value.metaType().id() == QMetaType::QTime) return value;
      if (value.metaType().id() == QMetaType::QDateTime) return QVariant(value.toDateTime().time());
      // Full "hh:mm:ss" is tried first and the short "h:mm" after it, so "8:30" is accepted as
      // half past eight.
      QTime t = QTime::fromString(value.toString().trimmed(), QStringLiteral("hh:mm:ss"));
      if (!t.isValid()) t = QTime::fromString(value.toString().trimmed(), QStringLiteral("h:mm"));
      if (!t.isValid()) ConvertFail(value, fieldName, type);
      return QVariant(t);
    }
    case TVelFieldType::ftDateTime: {
      if (value.metaType().id() == QMetaType::QDateTime) return value;
      // A bare date becomes midnight of that day, which DateTimeText prints as a date again.
      if (value.metaType().id() == QMetaType::QDate) return QVariant(QDateTime(value.toDate(), QTime(0, 0)));
      const QDateTime dt = ParseDateTimeText(value.toString());
      if (!dt.isValid()) ConvertFail(value, fieldName, type);
      return QVariant(dt);
    }
    case TVelFieldType::ftBlob:
      if (value.metaType().id() == QMetaType::QByteArray) return value;
      if (value.metaType().id() == QMetaType::QString) return QVariant(value.toString().toUtf8());
      ConvertFail(value, fieldName, type);
  }
  return value;
}

// ===================================================================
// Filter: a small parser for ADO filter texts, evaluated per row.
// ===================================================================

struct TVelRecordset::FilterNode {
  // The kind decides which other members count. And and Or use both children, Not uses the left
  // one; Compare uses field, op and literal, Like the members named after it and negate, and
  // IsNull just field and negate.
  enum Kind { And, Or, Not, Compare, Like, IsNull } kind = Compare;
  std::shared_ptr<FilterNode> left, right;
  // The field's position, found while parsing. Positions stay right because fields are added at
  // the end.
  int field = -1;
  QString op;
  QVariant literal;  // invalid = NULL literal
  QRegularExpression like;
  // A pattern with wildcards only at its ends is matched without the
  // expression: the text between them, and where it must stand.
  enum LikeMode { LikeRegex, LikeContains, LikeStarts, LikeEnds, LikeEquals } likeMode = LikeRegex;
  QString likeText;
  // Set for "not like" and "is not null". It is separate from a Not node because a Null cell
  // matches neither "like" nor "not like".
  bool negate = false;

  bool MatchLike(QStringView text) const {
    // The plain string tests give the same answer as the expression for patterns of these shapes,
    // without converting the view to a QString for each row.
    switch (likeMode) {
      case LikeContains: return text.contains(likeText, Qt::CaseInsensitive);
      case LikeStarts: return text.startsWith(likeText, Qt::CaseInsensitive);
      case LikeEnds: return text.endsWith(likeText, Qt::CaseInsensitive);
      case LikeEquals: return text.compare(likeText, Qt::CaseInsensitive) == 0;
      case LikeRegex: break;
    }
    return like.match(text.toString()).hasMatch();
  }
};

namespace {

// A default token is End, which is what the scanner leaves behind when the text is used up.
struct FilterToken {
  enum Kind { End, Ident, String, Number, Date, Op, LParen, RParen } kind = End;
  QString text;
};

// A recursive descent parser with one token of look-ahead: each Parse method starts on the current
// token and leaves the first one it did not use. Field names are resolved while parsing, so an
// unknown name is reported when the filter is set and not while rows are tested. The field list is
// held by reference and must outlive the parser.
class FilterParser {
public:
  FilterParser(const QString& text, const QVector<TVelFieldDef>& fields) : FText(text), FFields(fields) { Advance(); }

  using Node = std::shared_ptr<TVelRecordset::FilterNode>;

  Node Parse() {
    Node n = ParseOr();
    // Text left after a complete condition is an error, so "Qty = 1 2" is refused as a whole
    // instead of being cut short.
    if (FTok.kind != FilterToken::End) Fail();
    return n;
  }

private:
  [[noreturn]] void Fail() const {
    throw EVelError(QStringLiteral("无法识别的过滤条件：%1").arg(FText));
  }

  bool IsKeyword(const char* kw) const {
    return FTok.kind == FilterToken::Ident && FTok.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
  }

  // Reads the next token into FTok and moves FPos past it. The order of the tests matters little,
  // since the first character decides the kind, apart from digits and letters, where a minus or a
  // point starts a number only if a digit or a point follows.
  void Advance() {
    const int n = int(FText.size());
    while (FPos < n && FText.at(FPos).isSpace()) ++FPos;
    FTok = FilterToken{};
    if (FPos >= n) return;
    const QChar c = FText.at(FPos);
    if (c == QLatin1Char('(')) { FTok.kind = FilterToken::LParen; ++FPos; return; }
    if (c == QLatin1Char(')')) { FTok.kind = FilterToken::RParen; ++FPos; return; }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      const QChar quote = c;
      ++FPos;
      QString s;
      for (;;) {
        if (FPos >= n) Fail();
        if (FText.at(FPos) == quote) {
          // A doubled quote inside the literal stands for one quote character: 'it''s' gives it's.
          // Only a single quote mark ends the text.
          if (FPos + 1 < n && FText.at(FPos + 1) == quote) { s += quote; FPos += 2; continue; }
          ++FPos;
          break;
        }
        s += FText.at(FPos++);
      }
      FTok.kind = FilterToken::String;
      FTok.text = s;
      return;
    }
    // The text between the two marks is kept as it is; ParseLiteral decides later whether it is a
    // date.
    if (c == QLatin1Char('#')) {
      const int end = FText.indexOf(QLatin1Char('#'), FPos + 1);
      if (end < 0) Fail();
      FTok.kind = FilterToken::Date;
      FTok.text = FText.mid(FPos + 1, end - FPos - 1);
      FPos = end + 1;
      return;
    }
    // Brackets allow names with spaces or signs, such as [Order Date]. The name runs to the next
    // closing bracket, without any escape for one inside it.
    if (c == QLatin1Char('[')) {
      const int end = FText.indexOf(QLatin1Char(']'), FPos + 1);
      if (end < 0) Fail();
      FTok.kind = FilterToken::Ident;
      FTok.text = FText.mid(FPos + 1, end - FPos - 1);
      FPos = end + 1;
      FBracketed = true;
      return;
    }
    FBracketed = false;
    if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=')) {
      QString op(c);
      ++FPos;
      // An equals sign may follow any of the three characters, but a greater-than sign joins only
      // a less-than sign, which gives "<>".
      if (FPos < n && (FText.at(FPos) == QLatin1Char('=') || (c == QLatin1Char('<') && FText.at(FPos) == QLatin1Char('>')))) {
        op += FText.at(FPos);
        ++FPos;
      }
      FTok.kind = FilterToken::Op;
      FTok.text = op;
      return;
    }
    if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && FPos + 1 < n && (FText.at(FPos + 1).isDigit() || FText.at(FPos + 1) == QLatin1Char('.')))) {
      int start = FPos++;
      while (FPos < n && (FText.at(FPos).isDigit() || FText.at(FPos) == QLatin1Char('.') ||
                          FText.at(FPos) == QLatin1Char('e') || FText.at(FPos) == QLatin1Char('E')))
        ++FPos;
      FTok.kind = FilterToken::Number;
      FTok.text = FText.mid(start, FPos - start);
      return;
    }
    if (c.isLetter() || c == QLatin1Char('_') || c.unicode() > 127) {
      int start = FPos++;
      while (FPos < n) {
        const QChar d = FText.at(FPos);
        // A point may stand inside a name, so a qualified name is one token and is compared with
        // the field names whole.
        if (d.isLetterOrNumber() || d == QLatin1Char('_') || d == QLatin1Char('.') || d.unicode() > 127)
          ++FPos;
        else
          break;
      }
      FTok.kind = FilterToken::Ident;
      FTok.text = FText.mid(start, FPos - start);
      return;
    }
    Fail();
  }

  // Or binds most loosely, then and, then not: "a = 1 or b = 2 and c = 3" groups as a or (b and
  // c). The loop builds the tree to the left, so conditions are evaluated in the order they were
  // written.
  Node ParseOr() {
    Node left = ParseAnd();
    while (IsKeyword("or")) {
      Advance();
      auto n = std::make_shared<TVelRecordset::FilterNode>();
      n->kind = TVelRecordset::FilterNode::Or;
      n->left = left;
      n->right = ParseAnd();
      left = n;
    }
    return left;
  }

  Node ParseAnd() {
    Node left = ParseUnary();
    while (IsKeyword("and")) {
      Advance();
      auto n = std::make_shared<TVelRecordset::FilterNode>();
      n->kind = TVelRecordset::FilterNode::And;
      n->left = left;
      n->right = ParseUnary();
      left = n;
    }
    return left;
  }

  // Not takes the nearest condition or parenthesis, so "not a = 1 and b = 2" negates just the
  // first half. The call to itself allows "not not".
  Node ParseUnary() {
    if (IsKeyword("not")) {
      Advance();
      auto n = std::make_shared<TVelRecordset::FilterNode>();
      n->kind = TVelRecordset::FilterNode::Not;
      n->left = ParseUnary();
      return n;
    }
    if (FTok.kind == FilterToken::LParen) {
      Advance();
      Node n = ParseOr();
      if (FTok.kind != FilterToken::RParen) Fail();
      Advance();
      return n;
    }
    return ParseCondition();
  }

  // Null comes back as an invalid QVariant, which ParseCondition recognises and turns into a null
  // test. Every other literal gives a valid value, so the two cannot be confused.
  QVariant ParseLiteral() {
    QVariant v;
    switch (FTok.kind) {
      case FilterToken::String: v = FTok.text; break;
      case FilterToken::Number: {
        bool ok = false;
        const double d = FTok.text.toDouble(&ok);
        if (!ok) Fail();
        v = d;
        break;
      }
      case FilterToken::Date: {
        const QDateTime dt = ParseDateTimeText(FTok.text);
        if (!dt.isValid()) {
          // #MM/DD/YYYY# as ADO writes it
          const QDate d = QDate::fromString(FTok.text.trimmed(), QStringLiteral("M/d/yyyy"));
          if (!d.isValid()) Fail();
          v = QDateTime(d, QTime(0, 0));
        } else {
          v = dt;
        }
        break;
      }
      case FilterToken::Ident:
        if (IsKeyword("null")) { v = QVariant(); break; }
        // True and false stay Boolean. Compared with a Boolean or numeric field they count as 1
        // and 0.
        if (IsKeyword("true")) { v = true; break; }
        if (IsKeyword("false")) { v = false; break; }
        Fail();
      default: Fail();
    }
    Advance();
    return v;
  }

  static bool IsWildcard(QChar ch) {
    return ch == QLatin1Char('%') || ch == QLatin1Char('*') || ch == QLatin1Char('_') || ch == QLatin1Char('?');
  }
  static bool IsRun(QChar ch) { return ch == QLatin1Char('%') || ch == QLatin1Char('*'); }
  // "%text%", "text%", "%text" and "text" (no other wildcard inside).
  static void SetLikeShortcut(TVelRecordset::FilterNode& n, const QString& raw) {
    // The range [from, to) is what remains between the wildcards at the ends. For "%ab%" it
    // shrinks from 0..4 to 1..3, leaving "ab" and LikeContains; for "ab%" just the end moves,
    // giving LikeStarts.
    qsizetype from = 0, to = raw.size();
    const bool lead = to > 0 && IsRun(raw.at(0));
    if (lead) ++from;
    // Asking whether to is still above from keeps a lone "%" from being counted at both ends.
    const bool trail = to > from && IsRun(raw.at(to - 1));
    if (trail) --to;
    for (qsizetype i = from; i < to; ++i)
      if (IsWildcard(raw.at(i))) return;
    n.likeText = raw.mid(from, to - from);
    using F = TVelRecordset::FilterNode;
    n.likeMode = lead && trail ? F::LikeContains : trail ? F::LikeStarts : lead ? F::LikeEnds : F::LikeEquals;
  }

  // A condition starts with a field name, so the literal stands on the right: "Qty > 5" is read
  // and "5 < Qty" is refused.
  Node ParseCondition() {
    if (FTok.kind != FilterToken::Ident) Fail();
    int field = -1;
    for (int i = 0; i < FFields.size(); ++i)
      if (FFields[i].Name.compare(FTok.text, Qt::CaseInsensitive) == 0) { field = i; break; }
    if (field < 0) throw EVelError(QStringLiteral("过滤条件中的字段 %1 不存在。").arg(FTok.text));
    Advance();
    auto n = std::make_shared<TVelRecordset::FilterNode>();
    n->field = field;
    if (IsKeyword("is")) {
      Advance();
      if (IsKeyword("not")) { n->negate = true; Advance(); }
      if (!IsKeyword("null")) Fail();
      Advance();
      n->kind = TVelRecordset::FilterNode::IsNull;
      return n;
    }
    bool notLike = false;
    if (IsKeyword("not")) { notLike = true; Advance(); if (!IsKeyword("like")) Fail(); }
    if (IsKeyword("like")) {
      Advance();
      if (FTok.kind != FilterToken::String) Fail();
      const QString raw = FTok.text;
      QString pattern;
      // Each character that is not a wildcard is escaped, so points and brackets in the text lose
      // their meaning for the expression: "a.b%" becomes "a\.b.*".
      for (const QChar ch : FTok.text) {
        if (ch == QLatin1Char('%') || ch == QLatin1Char('*')) pattern += QLatin1String(".*");
        else if (ch == QLatin1Char('_') || ch == QLatin1Char('?')) pattern += QLatin1Char('.');
        else pattern += QRegularExpression::escape(QString(ch));
      }
      Advance();
      n->kind = TVelRecordset::FilterNode::Like;
      n->negate = notLike;
      // Anchoring makes the pattern cover the whole text, and letting the dot match everything
      // carries "%" across line breaks in memos.
      n->like = QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                   QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
      SetLikeShortcut(*n, raw);
      return n;
    }
    if (FTok.kind != FilterToken::Op) Fail();
    n->op = FTok.text;
    Advance();
    n->literal = ParseLiteral();
    // Only equality makes sense against Null; "Qty > null" is refused here instead of quietly
    // matching nothing.
    if (!n->literal.isValid()) {
      // "= NULL" / "<> NULL" as ADO allows
      if (n->op != QLatin1String("=") && n->op != QLatin1String("<>")) Fail();
      n->kind = TVelRecordset::FilterNode::IsNull;
      n->negate = n->op == QLatin1String("<>");
      return n;
    }
    n->kind = TVelRecordset::FilterNode::Compare;
    return n;
  }

  QString FText;
  const QVector<TVelFieldDef>& FFields;
  int FPos = 0;
  bool FBracketed = false;
  FilterToken FTok;
};

// Orders two non-null values of one field: <0, 0, >0. Texts ignore capitals.
int CompareValues(TVelFieldType type, const QVariant& a, const QVariant& b) {
  // Numbers are compared by value whatever form the two sides have, such as a decimal kept as text
  // against a literal read as a double. If either side has no numeric reading, the texts are
  // compared at the end.
  if (VelFieldTypeIsNumeric(type) || type == TVelFieldType::ftBoolean) {
    double x = 0, y = 0;
    const bool okx = ToDouble(a, x), oky = ToDouble(b, y);
    if (okx && oky) return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (type == TVelFieldType::ftDate || type == TVelFieldType::ftDateTime || type == TVelFieldType::ftTime) {
    QVariant ca, cb;
    // A side that cannot be read as a date leaves its variant invalid, and the comparison falls
    // through to text instead of ending the filter with an error. This is how a quoted
    // '2024-03-05' can be compared with a date field, too: it is parsed here.
    try {
      ca = TVelRecordset::ConvertForField(TVelFieldType::ftDateTime, a, QString());
      cb = TVelRecordset::ConvertForField(TVelFieldType::ftDateTime, b, QString());
    } catch (const EVelError&) {
    }
    // Two times are compared directly, because a bare time does not convert to a date and time
    // above.
    if (type == TVelFieldType::ftTime && a.metaType().id() == QMetaType::QTime && b.metaType().id() == QMetaType::QTime)
      return a.toTime() < b.toTime() ? -1 : (a.toTime() > b.toTime() ? 1 : 0);
    if (ca.isValid() && cb.isValid()) {
      const QDateTime x = ca.toDateTime(), y = cb.toDateTime();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
  }
  if (type == TVelFieldType::ftBlob) {
    const QByteArray x = a.toByteArray(), y = b.toByteArray();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  return QString::compare(VariantText(a), VariantText(b), Qt::CaseInsensitive);
}

}  // namespace


// ===================================================================
// Recordset
// ===================================================================

TVelRecordset::TVelRecordset() : FData(std::make_shared<TData>()) {}

// A recordset over existing data starts with both end marks set when its view is empty and with
// neither when it has rows.
TVelRecordset::TVelRecordset(std::shared_ptr<TData> data) : FData(std::move(data)) {
  FEof = FBof = R().FView.empty();
}

// Gives this recordset a copy of its own of data that it shares, so that a change does not reach
// the others. The reference to the old data stays usable until FData is replaced on the last line,
// which is why that comes last.
void TVelRecordset::Detach() {
  const TData& from = *FData;
  auto own = std::make_shared<TData>();
  own->FFields = from.FFields;
  own->FFieldHashes = from.FFieldHashes;
  own->FFieldSlots = from.FFieldSlots;
  // The copy keeps only live texts, with room for the change to come.
  own->FColumns.reserve(from.FColumns.size());
  // Each column copied in its place (no copy moved in and dropped).
  for (const Column& c : from.FColumns)
    if (c.kind == Column::Text && c.garbage > 0)
      own->FColumns.push_back(Column::LiveTextCopy(c));
    else
      own->FColumns.emplace_back(c);
  own->FIds = from.FIds;
  // The place within a half-loaded row is carried over, so a load in progress can go on after the
  // copy.
  own->FLoadField = from.FLoadField;
  own->FView = from.FView;
  own->FNextId = from.FNextId;
  own->FFilterText = from.FFilterText;
  // The parsed tree is shared and not copied. That holds as long as a node is not altered after
  // parsing; a new filter gets a new tree.
  own->FFilter = from.FFilter;
  own->FSortText = from.FSortText;
  own->FSortKeys = from.FSortKeys;
  FData = std::move(own);
}
TVelRecordset::~TVelRecordset() = default;

namespace VelRecordsetFieldIndex {

// A hash of a name with capitals folded code point by code point, as
// QString::compare ignoring capitals folds them: names that compare equal
// hash equal.
quint32 FoldedHash(QStringView name) {
  // FieldIndex for Latin-1 names repeats this seed, multiplier and folding by hand. All must stay
  // the same in both places, or a field would be found by one kind of name and missed by the
  // other.
  quint32 h = 2166136261u;
  const qsizetype n = name.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = name[i].unicode();
    if (c < 0x80) {
      h = (h ^ quint32(c >= 'A' && c <= 'Z' ? c + 32 : c)) * 16777619u;
      continue;
    }
    // A surrogate pair is folded as the one character it stands for, and the increment inside the
    // call uses up its second half.
    if (QChar::isHighSurrogate(c) && i + 1 < n && name[i + 1].isLowSurrogate())
      c = QChar::surrogateToUcs4(char16_t(c), name[++i].unicode());
    h = (h ^ quint32(QChar::toCaseFolded(c))) * 16777619u;
  }
  return h;
}

// Whether a field's name equals a Latin-1 name ignoring capitals, as
// QString::compare does: ASCII compared here, anything else by Qt.
bool SameName(const QString& field, QLatin1StringView name) {
  if (field.size() != name.size()) return false;
  const char16_t* a = reinterpret_cast<const char16_t*>(field.utf16());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t x = a[i];
    const uchar y = uchar(name[i].toLatin1());
    if (x >= 0x80 || y >= 0x80) return field.compare(name, Qt::CaseInsensitive) == 0;
    if (x == y) continue;
    // Setting bit 0x20 turns 'Q' (0x51) into 'q' (0x71). It also turns '[' (0x5B) into '{' (0x7B),
    // so the range test is needed to keep such pairs apart.
    const char16_t lower = x | 0x20;  // equal apart from capitals only for letters
    if (lower != (y | 0x20) || lower < 'a' || lower > 'z') return false;
  }
  return true;
}

}  // namespace VelRecordsetFieldIndex

int TVelRecordset::AddField(const QString& name, TVelFieldType type, int size, bool required) {
  // Fields can be added this way just while there are no rows, since the new column starts empty
  // and would be shorter than the others. AddFilledField is the way to add one later.
  if (!R().FIds.empty()) throw EVelError(QStringLiteral("数据集已有记录，不能再增加字段 %1。").arg(name));
  if (FieldIndex(name) >= 0) throw EVelError(QStringLiteral("字段 %1 已经存在。").arg(name));
  TData& d = W();
  d.FFields.push_back(TVelFieldDef{name, type, size, required});
  d.FColumns.emplace_back(type);
  // Keeps the table at most half full, so a probe soon meets an empty slot. With 16 slots the
  // eighth field still goes in directly (7 * 2 + 2 = 16); the ninth needs 18 and has the table
  // rebuilt. The rebuild hashes the new field too, so that branch pushes no hash itself.
  if (d.FFieldSlots.size() < d.FFieldHashes.size() * 2 + 2) {
    IndexFields();  // a larger table
  } else {
    const quint32 h = VelRecordsetFieldIndex::FoldedHash(name);
    d.FFieldHashes.push_back(h);
    const size_t mask = d.FFieldSlots.size() - 1;
    // On a collision the next slot is tried, wrapping at the end. The mask works as a remainder
    // because the table size is a power of two.
    size_t i = h & mask;
    while (d.FFieldSlots[i] >= 0) i = (i + 1) & mask;
    d.FFieldSlots[i] = int(d.FFields.size()) - 1;
  }
  return int(d.FFields.size()) - 1;
}


// Rebuilds the hashes and the slots from the field list alone. It must run after fields were
// pushed without being indexed, otherwise FieldIndex does not find them.
void TVelRecordset::IndexFields() {
  TData& d = W();
  const size_t n = size_t(d.FFields.size());
  d.FFieldHashes.resize(n);
  // The size doubles from 16 until it is at least four times the number of fields: nine fields
  // need 36 and get 64 slots, leaving room for more before the next rebuild.
  size_t slotCount = 16;
  while (slotCount < n * 4) slotCount *= 2;
  d.FFieldSlots.assign(slotCount, -1);
  const size_t mask = slotCount - 1;
  // In field order: of two fields of one name the first is found first.
  for (size_t f = 0; f < n; ++f) {
    const quint32 h = VelRecordsetFieldIndex::FoldedHash(d.FFields[qsizetype(f)].Name);
    d.FFieldHashes[f] = h;
    size_t i = h & mask;
    while (d.FFieldSlots[i] >= 0) i = (i + 1) & mask;
    d.FFieldSlots[i] = int(f);
  }
}

namespace VelRecordsetSort {

// One key of a sort: the field's cells in a form quick to compare, made once
// per sort; the order is the one CompareValues gives, Null first.
struct SortKey {
  // The mode follows from how the column stores its cells and, for text storage, from the field
  // type. The column is held by reference, so it must stay in place and unchanged during the sort.
  SortKey(const TVelRecordset::Column& column, TVelFieldType type, bool descending, const TVelPodArray<int>& rows)
      : Descending(descending), FColumn(column), FType(type) {
    using C = TVelRecordset::Column;
    if (column.kind == C::Int64) {
      // Compared as they are: a double cannot tell integers beyond 2^53 apart.
      FMode = Integers;
    } else if (column.kind == C::Int32 || column.kind == C::Real || column.kind == C::Bool) {
      FMode = Numbers;  // the numbers are taken when a sort needs them (Prepare)
    } else if (column.kind == C::Text && (VelFieldTypeIsText(type) || type == TVelFieldType::ftUnknown)) {
      FMode = Texts;  // UTF-16 by now: RebuildView widens the texts it sorts by
    } else {
      // What remains, such as dates, blobs and decimals kept as text, is fetched as variants and
      // compared by CompareValues. The list is as long as the column so that it can be indexed by
      // row, but just the rows of the view are filled in.
      FMode = Values;
      FValues.resize(column.Size());
      for (int r : rows) FValues[size_t(r)] = column.Get(size_t(r));
    }
  }

  // Takes the numbers of a Numbers key for the rows, once: a sort of
  // integers counted per value (CountSort) reads the column itself.
  void Prepare(const TVelPodArray<int>& rows) {
    // The flag makes a second call free: SortAlone may have prepared the numbers before it gives
    // up and RebuildView asks again.
    if (FMode != Numbers || FNumbersReady) return;
    FNumbersReady = true;
    using C = TVelRecordset::Column;
    FNumbers.resize(FColumn.Size());
    for (int r : rows) {
      const size_t i = size_t(r);
      if (FColumn.IsNull(i)) continue;
      switch (FColumn.kind) {
        case C::Int32: FNumbers[i] = double(FColumn.i32[i]); break;
        case C::Real: FNumbers[i] = FColumn.reals[i]; break;
        default: FNumbers[i] = FColumn.bools[i] ? 1 : 0; break;
      }
    }
  }

  // (Prepare first.)
  int Compare(size_t a, size_t b) const {
    // Two Nulls are equal and a Null comes before any value. The caller reverses the result for a
    // descending key, which puts Nulls last there.
    const bool na = FColumn.IsNull(a), nb = FColumn.IsNull(b);
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    switch (FMode) {
      case Numbers: return FNumbers[a] < FNumbers[b] ? -1 : (FNumbers[a] > FNumbers[b] ? 1 : 0);
      case Integers: return FColumn.i64[a] < FColumn.i64[b] ? -1 : (FColumn.i64[a] > FColumn.i64[b] ? 1 : 0);
      case Texts: return FColumn.TextView(FColumn.spans[a]).compare(FColumn.TextView(FColumn.spans[b]), Qt::CaseInsensitive);
      case Values: break;
    }
    return CompareValues(FType, FValues[a], FValues[b]);
  }

  // A sort by this key alone, when it is numeric: the rows sorted by
  // (value, place in the view), the same order as the stable comparison
  // sort gives (Null first, ties as they stood), at a fraction of its cost.
  // False (the view untouched) for other keys.
  bool SortAlone(TVelPodArray<int>& view) {
    // Counting is tried first for 32-bit integers, as it needs neither the table of doubles nor
    // comparisons. If the range is too wide, the numbers are prepared and sorted as items.
    if (FMode == Numbers && FColumn.kind == TVelRecordset::Column::Int32 && CountSort(view)) return true;
    if (FMode == Numbers) {
      Prepare(view);
      return SortBy<double>(view, [this](size_t r) { return FNumbers[r]; });
    }
    if (FMode == Integers) return SortBy<qint64>(view, [this](size_t r) { return FColumn.i64[r]; });
    return false;
  }

  bool Descending;

private:
  // Integers of a narrow range (quantities, states, years): counted per
  // value, then placed in one pass; false when the range is too wide.
  bool CountSort(TVelPodArray<int>& view) const {
    // The bounds are kept in 64 bits, so high - low + 1 cannot overflow even when the values span
    // the whole 32-bit range.
    qint64 low = std::numeric_limits<qint64>::max(), high = std::numeric_limits<qint64>::min();
    size_t nulls = 0;
    for (const int r : view) {
      if (FColumn.IsNull(size_t(r))) {
        ++nulls;
        continue;
      }
      low = std::min<qint64>(low, FColumn.i32[size_t(r)]);
      high = std::max<qint64>(high, FColumn.i32[size_t(r)]);
    }
    if (nulls == view.size()) return true;  // all Null: the order stays
    const qint64 range = high - low + 1;
    // Caps the table of counts in proportion to the rows: 1000 rows allow a range of up to 3024
    // values. Beyond that, walking the table would cost more than it saves.
    if (range > qint64(view.size()) * 2 + 1024) return false;
    // next[v]: where the next row of value low + v goes.
    std::vector<size_t> next(size_t(range), 0);
    // First pass, counting how often each value occurs. The step after it replaces each count by
    // the first position of that value.
    for (const int r : view)
      if (!FColumn.IsNull(size_t(r))) ++next[size_t(FColumn.i32[size_t(r)] - low)];
    // Values 3, Null, 1, 3 ascending have the counts 1, 0, 2 for 1 to 3. Starting at 1, after the
    // Null, these become the positions 1, 2, 2, and the rows come out as Null, 1, 3, 3.
    size_t at = Descending ? 0 : nulls;
    const auto place = [&](size_t v) {
      const size_t count = next[v];
      next[v] = at;
      at += count;
    };
    // Descending walks the values from the top, so the largest gets position 0 and the Nulls take
    // the places after the last value.
    if (Descending)
      for (size_t v = size_t(range); v-- > 0;) place(v);
    else
      for (size_t v = 0; v < size_t(range); ++v) place(v);
    TVelPodArray<int> sorted;
    sorted.ResizeUninitialized(view.size());
    size_t nullAt = Descending ? view.size() - nulls : 0;
    // Going through the view in its present order and moving each position on by one keeps rows of
    // equal value in the order they had.
    for (const int r : view) {
      if (FColumn.IsNull(size_t(r)))
        sorted[nullAt++] = r;
      else
        sorted[next[size_t(FColumn.i32[size_t(r)] - low)]++] = r;
    }
    view.swap(sorted);
    return true;
  }

  template <typename T, typename Get>
  bool SortBy(TVelPodArray<int>& view, Get value) const {
    // The value travels next to the row's place in the view, so a comparison does not have to look
    // into the column.
    struct Item {
      T Value;
      quint32 Place;
    };
    std::vector<Item> items;
    std::vector<int> nulls;
    items.reserve(view.size());
    for (size_t i = 0; i < view.size(); ++i) {
      const size_t r = size_t(view[i]);
      if (FColumn.IsNull(r)) {
        nulls.push_back(view[i]);
        continue;
      }
      const T v = value(r);
      // Comparing a NaN gives false whichever way round, which would break the order that
      // std::sort relies on. The view has not been changed at this point, so the caller can still
      // sort it another way.
      if (v != v) return false;  // NaN: no order; left to the comparison sort
      items.push_back(Item{v, quint32(i)});
    }
    // std::sort is not stable, so the place settles ties. It counts upwards in both directions,
    // which leaves equal rows as they stood in a descending sort as well.
    if (Descending)
      std::sort(items.begin(), items.end(),
                [](const Item& a, const Item& b) { return a.Value > b.Value || (a.Value == b.Value && a.Place < b.Place); });
    else
      std::sort(items.begin(), items.end(),
                [](const Item& a, const Item& b) { return a.Value < b.Value || (a.Value == b.Value && a.Place < b.Place); });
    TVelPodArray<int> sorted;
    sorted.reserve(view.size());
    if (!Descending) sorted.Append(nulls.data(), nulls.size());
    for (const Item& item : items) sorted.push_back(view[item.Place]);
    if (Descending) sorted.Append(nulls.data(), nulls.size());
    view.swap(sorted);
    return true;
  }

  enum Mode { Numbers, Integers, Texts, Values } FMode;
  const TVelRecordset::Column& FColumn;
  TVelFieldType FType;
  std::vector<double> FNumbers;   // by row, once prepared
  bool FNumbersReady = false;
  std::vector<QVariant> FValues;  // by row
};

}  // namespace VelRecordsetSort




const TVelFieldDef& TVelRecordset::FieldDef(int index) const {
  if (index < 0 || index >= R().FFields.size()) throw EVelListError(QStringLiteral("字段序号 %1 越界。").arg(index));
  return R().FFields[index];
}

int TVelRecordset::FieldIndex(const QString& name) const {
  // Without fields there may be no slots at all, and the mask computed from a size of 0 would have
  // every bit set.
  if (R().FFields.isEmpty()) return -1;
  const quint32 h = VelRecordsetFieldIndex::FoldedHash(name);
  const size_t mask = R().FFieldSlots.size() - 1;
  // Follows the same path of slots that inserting took, so the first empty slot proves that the
  // name is absent. The hashes are compared first to spare most of the text comparisons.
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const int f = R().FFieldSlots[i];
    if (f < 0) return -1;
    if (R().FFieldHashes[size_t(f)] == h && R().FFields[f].Name.compare(name, Qt::CaseInsensitive) == 0) return f;
  }
}

int TVelRecordset::FieldIndex(QLatin1StringView name) const {
  if (R().FFields.isEmpty()) return -1;
  // The same hash as of the name as a QString: Latin-1 units are code points.
  quint32 h = 2166136261u;
  // Folds and mixes just as FoldedHash does. The cast to uchar matters for letters above 127,
  // which a signed char would turn into negative numbers.
  for (const char ch : name) {
    const char32_t c = uchar(ch);
    h = (h ^ quint32(c < 0x80 ? (c >= 'A' && c <= 'Z' ? c + 32 : c) : QChar::toCaseFolded(c))) * 16777619u;
  }
  const size_t mask = R().FFieldSlots.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const int f = R().FFieldSlots[i];
    if (f < 0) return -1;
    if (R().FFieldHashes[size_t(f)] == h && VelRecordsetFieldIndex::SameName(R().FFields[f].Name, name)) return f;
  }
}

// For callers that need the field to exist: it raises an error with the name, where FieldIndex
// answers -1.
int TVelRecordset::FieldByName(QLatin1StringView name) const {
  const int i = FieldIndex(name);
  if (i < 0) throw EVelError(QStringLiteral("字段 %1 不存在。").arg(name));
  return i;
}

int TVelRecordset::FieldByName(const QString& name) const {
  const int i = FieldIndex(name);
  if (i < 0) throw EVelError(QStringLiteral("字段 %1 不存在。").arg(name));
  return i;
}

QStringList TVelRecordset::FieldNames() const {
  QStringList out;
  for (const auto& f : R().FFields) out << f.Name;
  return out;
}

void TVelRecordset::CheckBrowse(const char* op) const {
  if (FState != TVelDataSetState::dsBrowse)
    throw EVelError(QStringLiteral("数据集正在编辑，不能%1。").arg(QString::fromUtf8(op)));
}

// First and Last give up an edit in progress, whereas Next and Prior post it. Code that wants to
// keep changes must call Post before jumping to either end.
void TVelRecordset::First() {
  if (FState != TVelDataSetState::dsBrowse) Cancel();
  FCursor = 0;
  FBof = true;
  FEof = R().FView.empty();
}

void TVelRecordset::Last() {
  if (FState != TVelDataSetState::dsBrowse) Cancel();
  FCursor = R().FView.empty() ? 0 : int(R().FView.size()) - 1;
  FEof = true;
  FBof = R().FView.empty();
}

// Posts an edit in progress, which may raise an error for a missing required value and may move
// the record within the view. On the last row the cursor stays where it is and only the end mark
// is set, so a loop runs until Eof and not until the cursor stops.
void TVelRecordset::Next() {
  if (FState != TVelDataSetState::dsBrowse) Post();
  FBof = false;
  if (R().FView.empty()) { FEof = true; FBof = true; return; }
  if (FCursor + 1 < int(R().FView.size())) {
    ++FCursor;
    FEof = false;
  } else {
    FEof = true;
  }
}

// The mirror of Next: on the first row the cursor stays and the beginning mark is set. An empty
// view sets both marks.
void TVelRecordset::Prior() {
  if (FState != TVelDataSetState::dsBrowse) Post();
  FEof = false;
  if (R().FView.empty()) { FEof = true; FBof = true; return; }
  if (FCursor > 0) {
    --FCursor;
    FBof = false;
  } else {
    FBof = true;
  }
}

// Goes step by step so that the rules of Next and Prior hold, and stops at the mark. From the
// second record, MoveBy(-3) reaches the first, sets the beginning mark on the next step and ends
// there.
void TVelRecordset::MoveBy(int distance) {
  if (distance > 0)
    for (int i = 0; i < distance && !FEof; ++i) Next();
  else
    for (int i = 0; i < -distance && !FBof; ++i) Prior();
}

// Counts from 1 within the view. Zero stands for no position, either in an empty view or while a
// new record has not been posted yet.
int TVelRecordset::RecNo() const {
  if (R().FView.empty()) return 0;
  if (FState == TVelDataSetState::dsInsert) return 0;
  return FCursor + 1;
}

void TVelRecordset::SetRecNo(int recNo) {
  if (R().FView.empty()) return;
  CheckBrowse("移动记录");
  // Numbers out of range are clamped and not refused: 0 goes to the first record and a number that
  // is too large goes to the last.
  FCursor = std::clamp(recNo, 1, int(R().FView.size())) - 1;
  FBof = false;
  FEof = false;
}

// A bookmark is the row's id and not its position, so it still names the same row after sorting,
// filtering or deleting others. Zero means none.
TVelBookmark TVelRecordset::Bookmark() const {
  if (R().FView.empty()) return 0;
  return R().FIds[size_t(CurrentRow())];
}

// Gives the row in storage, which says nothing about whether the view shows it. The binary search
// depends on ids being handed out in rising order and rows being appended at the end; inserting a
// row in between would break it.
int TVelRecordset::RowIndexOfBookmark(TVelBookmark bm) const {
  if (bm == 0) return -1;
  // Ids grow with the row order, so a binary search finds the row.
  auto it = std::lower_bound(R().FIds.begin(), R().FIds.end(), bm);
  if (it == R().FIds.end() || *it != bm) return -1;
  return int(it - R().FIds.begin());
}

TVelBookmark TVelRecordset::BookmarkAt(int viewRow) const {
  if (viewRow < 0 || viewRow >= int(R().FView.size())) return 0;
  return R().FIds[size_t(R().FView[size_t(viewRow)])];
}

int TVelRecordset::ViewRowOf(TVelBookmark bm) const {
  const int row = RowIndexOfBookmark(bm);
  if (row < 0) return -1;
  // With no filter and no sort the position in storage is the position in the view, which saves
  // the linear search below.
  if (!R().FFilter && R().FSortKeys.empty()) return row;  // the view is every row in row order
  auto it = std::find(R().FView.begin(), R().FView.end(), row);
  return it == R().FView.end() ? -1 : int(it - R().FView.begin());
}

bool TVelRecordset::BookmarkValid(TVelBookmark bm) const {
  const int row = RowIndexOfBookmark(bm);
  if (row < 0) return false;
  // A row that exists but is hidden by the filter is not valid here, since the cursor could not be
  // placed on it.
  return std::find(R().FView.begin(), R().FView.end(), row) != R().FView.end();
}

bool TVelRecordset::GotoBookmark(TVelBookmark bm) {
  const int row = RowIndexOfBookmark(bm);
  if (row < 0) return false;
  auto it = std::find(R().FView.begin(), R().FView.end(), row);
  if (it == R().FView.end()) return false;
  // An edit in progress is dropped only once the target is known to exist. A bookmark that is not
  // found leaves both the edit and the cursor alone.
  if (FState != TVelDataSetState::dsBrowse) Cancel();
  FCursor = int(it - R().FView.begin());
  FBof = false;
  FEof = false;
  return true;
}

bool TVelRecordset::Locate(const QString& fieldName, const QVariant& value, bool caseInsensitive) {
  return Locate(QStringList{fieldName}, QVariantList{value}, caseInsensitive);
}

// Searches the view from its top, not from the cursor, and stops at the first row where the fields
// match together. A miss changes neither the cursor nor an edit in progress; a hit cancels the
// edit. An unknown field name raises an error.
bool TVelRecordset::Locate(const QStringList& fieldNames, const QVariantList& values, bool caseInsensitive) {
  std::vector<int> fields;
  for (const QString& n : fieldNames) fields.push_back(FieldByName(n));
  std::vector<QVariant> wants;
  std::vector<QString> wantTexts;
  for (size_t k = 0; k < fields.size(); ++k) {
    // A field without a value in the list is searched as Null.
    wants.push_back(k < size_t(values.size()) ? values[int(k)] : QVariant());
    wantTexts.push_back(VarIsEmptyOrNull(wants.back()) ? QString() : VariantText(wants.back()));
  }
  // One buffer serves the whole search, so that decoding a UTF-8 cell need not allocate for each
  // row.
  QString scratch;
  for (size_t v = 0; v < R().FView.size(); ++v) {
    const size_t row = size_t(R().FView[v]);
    bool match = true;
    for (size_t k = 0; k < fields.size() && match; ++k) {
      const Column& column = R().FColumns[size_t(fields[k])];
      const QVariant& want = wants[k];
      // A Null wanted matches Null cells alone, and a Null cell matches nothing else. An empty
      // text is therefore not the same as Null.
      if (VarIsEmptyOrNull(want)) { match = column.IsNull(row); continue; }
      if (column.IsNull(row)) { match = false; continue; }
      const TVelFieldType t = R().FFields[fields[k]].DataType;
      // The choice about capitals affects text fields. Other types go through CompareValues, where
      // a decimal 12.5 is found by "12.50".
      const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
      if (column.kind == Column::Text && (VelFieldTypeIsText(t) || t == TVelFieldType::ftUnknown))
        match = column.TextViewOf(column.spans[row], scratch).compare(wantTexts[k], cs) == 0;
      else if (VelFieldTypeIsText(t) || t == TVelFieldType::ftUnknown)
        match = QString::compare(column.Get(row).toString(), wantTexts[k], cs) == 0;
      else
        match = CompareValues(t, column.Get(row), want) == 0;
    }
    if (match) {
      if (FState != TVelDataSetState::dsBrowse) Cancel();
      FCursor = int(v);
      FBof = false;
      FEof = false;
      return true;
    }
  }
  return false;
}

// Reads the edit buffer during Edit or Append and the stored cell otherwise, so a form sees its
// own changes before Post. That is why an empty view raises an error just in browse state: a
// record being appended to an empty recordset can be read.
QVariant TVelRecordset::Value(int field) const {
  if (FState == TVelDataSetState::dsBrowse && R().FView.empty())
    throw EVelError(QStringLiteral("数据集中没有当前记录。"));
  if (field < 0 || field >= R().FFields.size()) throw EVelListError(QStringLiteral("字段序号 %1 越界。").arg(field));
  if (FState != TVelDataSetState::dsBrowse) {
    const QVariant& v = FBuffer[field];
    // The recordset holds Null as an invalid variant inside and hands it out as VarNull, so that
    // callers see one form of Null.
    return v.isValid() ? v : VarNull();
  }
  QVariant v = R().FColumns[size_t(field)].Get(size_t(CurrentRow()));
  return v.isValid() ? v : VarNull();
}

// Reads the stored cell through the view and takes no notice of the edit buffer, so changes that
// are not posted do not show here.
QVariant TVelRecordset::ValueAt(int viewRow, int field) const {
  if (viewRow < 0 || viewRow >= int(R().FView.size())) throw EVelListError(QStringLiteral("记录序号 %1 越界。").arg(viewRow));
  if (field < 0 || field >= R().FFields.size()) throw EVelListError(QStringLiteral("字段序号 %1 越界。").arg(field));
  QVariant v = R().FColumns[size_t(field)].Get(size_t(R().FView[size_t(viewRow)]));
  return v.isValid() ? v : VarNull();
}

double TVelRecordset::ViewSum(int field, int* count) const {
  const TData& d = R();
  if (field < 0 || field >= d.FFields.size()) throw EVelListError(QStringLiteral("字段序号 %1 越界。").arg(field));
  const Column& c = d.FColumns[size_t(field)];
  // An empty list of null marks means that the column has no Nulls, which spares the test in the
  // loop over such columns.
  const bool nulls = !c.nulls.empty();
  double sum = 0;
  int n = 0;
  // One loop serves the numeric storages: the cells and their conversion are passed in, so the
  // type is settled before the loop and not for each row.
  auto add = [&](const auto& cells, auto value) {
    for (const int r : d.FView) {
      if (nulls && c.nulls[size_t(r)]) continue;
      sum += value(cells[size_t(r)]);
      ++n;
    }
  };
  switch (c.kind) {
    case Column::Int32: add(c.i32, [](qint32 v) { return double(v); }); break;
    case Column::Int64: add(c.i64, [](qint64 v) { return double(v); }); break;
    case Column::Real: add(c.reals, [](double v) { return v; }); break;
    case Column::Bool: add(c.bools, [](quint8 v) { return v ? 1.0 : 0.0; }); break;
    default:
      // Decimal texts and cells kept as variants: those that hold a number.
      for (const int r : d.FView) {
        if (c.IsNull(size_t(r))) continue;
        double x = 0;
        if (!ToDouble(c.Get(size_t(r)), x)) continue;
        sum += x;
        ++n;
      }
      break;
  }
  // The count covers the cells that were added up, without Nulls and texts that hold no number, so
  // sum divided by count gives the mean when count is above zero.
  if (count) *count = n;
  return sum;
}

int TVelRecordset::AddFilledField(const QString& name, TVelFieldType type, int size, const QVariant& value) {
  // An edit buffer has one entry for each field as of when the edit began. A field added in the
  // middle of an edit would leave it one short, so browse state is required.
  CheckBrowse("增加字段");
  if (FieldIndex(name) >= 0) throw EVelError(QStringLiteral("字段 %1 已经存在。").arg(name));
  // Unfinished cells go first, so that the existing columns and the new one have the same number
  // of cells.
  DropPartialRow();
  // The value is converted before the fields change. A value that does not fit raises its error
  // with the recordset as it was.
  const QVariant cell = VarIsEmptyOrNull(value) ? QVariant() : ConvertForField(type, value, name);
  Column column(type);
  const size_t rows = R().FIds.size();
  if (column.kind == Column::Bool && cell.isValid()) {
    column.bools.assign(rows, cell.toBool() ? 1 : 0);
  } else {
    column.Reserve(rows);
    for (size_t r = 0; r < rows; ++r) column.Push(cell);
  }
  TData& d = W();
  d.FFields.push_back(TVelFieldDef{name, type, size, false});
  d.FColumns.push_back(std::move(column));
  // The field was pushed without touching the name index, so the index is rebuilt here.
  IndexFields();
  return int(d.FFields.size()) - 1;
}

// Writes one stored cell without the edit buffer and without rebuilding the view. The row keeps
// its place even when the new value no longer fits the filter or the sort, so a loop over view
// rows can change cells without the rows moving under it.
void TVelRecordset::SetCellValue(int viewRow, int field, const QVariant& value) {
  CheckBrowse("修改记录");
  const TData& r = R();
  if (viewRow < 0 || viewRow >= int(r.FView.size())) throw EVelListError(QStringLiteral("记录序号 %1 越界。").arg(viewRow));
  if (field < 0 || field >= r.FFields.size()) throw EVelListError(QStringLiteral("字段序号 %1 越界。").arg(field));
  const TVelFieldDef& def = r.FFields[field];
  const QVariant cell = VarIsEmptyOrNull(value) ? QVariant() : ConvertForField(def.DataType, value, def.Name);
  if (!cell.isValid() && def.Required) throw EVelError(QStringLiteral("字段 %1 必须有值。").arg(def.Name));
  // W() may replace shared data by a copy, so from here on the view and the columns are reached
  // through d and no longer through r.
  TData& d = W();
  d.FColumns[size_t(field)].Set(size_t(d.FView[size_t(viewRow)]), cell);
}

void TVelRecordset::SetFieldRequired(int field, bool required) {
  if (field < 0 || field >= R().FFields.size()) throw EVelListError(QStringLiteral("字段序号 %1 越界。").arg(field));
  // W() is called only for a real change, since it would otherwise copy shared rows for nothing.
  // Rows already stored are not checked against the new setting.
  if (R().FFields[field].Required != required) W().FFields[field].Required = required;
}

bool TVelRecordset::IsNull(int field) const { return VarIsNull(Value(field)); }

namespace VelRecordsetTypedReads {

// The As… conversions of one value, shared by the current-row and the
// view-row reads.
qint64 IntegerOf(const QVariant& v) {
  // Null reads as 0 here, and as 0, false or an invalid date in the functions below. A caller that
  // must tell Null from zero asks IsNull or IsNullAt first.
  if (VarIsEmptyOrNull(v)) return 0;
  qint64 i = 0;
  if (ToInt64(v, i)) return i;
  double d = 0;
  // Whole numbers have been taken exactly by now. What remains is rounded with halves away from
  // zero: 2.5 gives 3 and -2.5 gives -3.
  if (ToDouble(v, d)) return qint64(std::llround(d));
  throw EVelConvertError(QStringLiteral("“%1”不是有效的整数。").arg(VariantText(v)));
}

// A plain decimal ("12", "-0.5", "3.2500": an optional minus, digits
// without a leading zero before another digit, a point with digits after
// it) of at most fifteen digits, read straight from its units. The digits
// make an exact integer and a power of ten up to 10^15 is exact too, so
// their quotient is the correctly rounded value toDouble gives. False
// (out untouched) for anything else, a negative zero among them: those go
// the general way.
template <typename Unit>
bool PlainDecimal(const Unit* p, qsizetype n, double& out) {
  // Fifteen digits stay below 10^15, and so below 2^53, up to which a double holds each integer
  // exactly. That is why longer texts are turned away as soon as the sixteenth digit is met.
  static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const auto digit = [](Unit u) { return u >= Unit('0') && u <= Unit('9'); };
  qsizetype k = 0;
  const bool negative = n > 0 && p[0] == Unit('-');
  if (negative) ++k;
  const qsizetype first = k;
  quint64 m = 0;
  int digits = 0;
  for (; k < n && digit(p[k]); ++k) {
    if (++digits > 15) return false;
    m = m * 10 + quint64(p[k] - Unit('0'));
  }
  // At least one digit must stand before the point, and "012" is refused while "0.5" passes,
  // because there the zero stands alone.
  if (k == first || (k - first > 1 && p[first] == Unit('0'))) return false;
  int fraction = 0;
  if (k < n && p[k] == Unit('.')) {
    for (++k; k < n && digit(p[k]); ++k, ++fraction) {
      if (++digits > 15) return false;
      m = m * 10 + quint64(p[k] - Unit('0'));
    }
    if (fraction == 0) return false;
  }
  if (k != n || (negative && m == 0)) return false;
  // For "-3.250" the digits make m = 3250 with three after the point, and 3250 / 1000 gives 3.25
  // before the sign is put back.
  const double v = double(m) / kTens[fraction];
  out = negative ? -v : v;
  return true;
}

double FloatOf(const QVariant& v) {
  if (VarIsEmptyOrNull(v)) return 0;
  double d = 0;
  if (!ToDouble(v, d)) throw EVelConvertError(QStringLiteral("“%1”不是有效的浮点数。").arg(VariantText(v)));
  return d;
}

// Takes the conversion rules from ConvertForField, so a text is read as true or false by the same
// list that decides what may be stored. The field name is needed just for the error.
bool BooleanOf(const QVariant& v, const QString& fieldName) {
  if (VarIsEmptyOrNull(v)) return false;
  return TVelRecordset::ConvertForField(TVelFieldType::ftBoolean, v, fieldName).toBool();
}

QDateTime DateTimeOf(const QVariant& v, const QString& fieldName) {
  if (VarIsEmptyOrNull(v)) return QDateTime();
  return TVelRecordset::ConvertForField(TVelFieldType::ftDateTime, v, fieldName).toDateTime();
}

}  // namespace VelRecordsetTypedReads

using namespace VelRecordsetTypedReads;

// The common start of the typed reads: it checks both numbers and translates the view row into the
// row of storage. The reference and the row lead straight to the typed cells and hold until the
// columns change.
const TVelRecordset::Column& TVelRecordset::CellColumn(int viewRow, int field, size_t& row) const {
  if (viewRow < 0 || viewRow >= int(R().FView.size())) throw EVelListError(QStringLiteral("记录序号 %1 越界。").arg(viewRow));
  if (field < 0 || field >= R().FFields.size()) throw EVelListError(QStringLiteral("字段序号 %1 越界。").arg(field));
  row = size_t(R().FView[size_t(viewRow)]);
  return R().FColumns[size_t(field)];
}

bool TVelRecordset::IsNullAt(int viewRow, int field) const {
  size_t row = 0;
  return CellColumn(viewRow, field, row).IsNull(row);
}

// Null and empty text both come back as an empty string.
QString TVelRecordset::TextAt(int viewRow, int field) const {
  size_t row = 0;
  const Column& c = CellColumn(viewRow, field, row);
  if (c.IsNull(row)) return QString();
  if (c.kind == Column::Text) return c.TextAt(c.spans[row]);
  return VariantText(c.Get(row));
}

qint64 TVelRecordset::IntegerAt(int viewRow, int field) const {
  size_t row = 0;
  const Column& c = CellColumn(viewRow, field, row);
  if (c.IsNull(row)) return 0;
  if (c.kind == Column::Int32) return c.i32[row];
  if (c.kind == Column::Int64) return c.i64[row];
  return IntegerOf(c.Get(row));
}

double TVelRecordset::FloatAt(int viewRow, int field) const {
  size_t row = 0;
  const Column& c = CellColumn(viewRow, field, row);
  if (c.IsNull(row)) return 0;
  if (c.kind == Column::Real) return c.reals[row];
  if (c.kind == Column::Int32) return double(c.i32[row]);
  if (c.kind == Column::Text) {
    // A decimal kept as text (ftBCD) read without a QVariant in between,
    // a plain one without a QString either; any other text as FloatOf
    // reads it.
    const Column::Span& s = c.spans[row];
    double plain = 0;
    // The same reader is used on bytes or UTF-16 units, whichever the column keeps. Empty cells
    // are left to the general path.
    if (s.Len > 0 && (c.utf8 ? PlainDecimal(c.bytes.data() + s.Start, s.Len, plain) : PlainDecimal(c.chars.data() + s.Start, s.Len, plain)))
      return plain;
    const QString text = c.TextAt(s);
    bool ok = false;
    const double d = QStringView(text).trimmed().toDouble(&ok);
    // If the trimmed text is no number either, FloatOf is called for its error message, which
    // names the text.
    return ok ? d : FloatOf(QVariant(text));
  }
  return FloatOf(c.Get(row));
}

bool TVelRecordset::BooleanAt(int viewRow, int field) const {
  size_t row = 0;
  const Column& c = CellColumn(viewRow, field, row);
  if (c.IsNull(row)) return false;
  if (c.kind == Column::Bool) return c.bools[row] != 0;
  return BooleanOf(c.Get(row), R().FFields[field].Name);
}

QDate TVelRecordset::DateAt(int viewRow, int field) const {
  size_t row = 0;
  const Column& c = CellColumn(viewRow, field, row);
  if (c.IsNull(row)) return QDate();
  if (c.kind == Column::Date) return c.dates[row];
  // Other storages are converted to a date and time first and then cut to the day. Text that is no
  // date raises an error.
  return DateTimeOf(c.Get(row), R().FFields[field].Name).date();
}

QDateTime TVelRecordset::DateTimeAt(int viewRow, int field) const {
  size_t row = 0;
  const Column& c = CellColumn(viewRow, field, row);
  if (c.IsNull(row)) return QDateTime();
  if (c.kind == Column::DateTime) return c.stamps[row];
  return DateTimeOf(c.Get(row), R().FFields[field].Name);
}

QByteArray TVelRecordset::BytesAt(int viewRow, int field) const {
  size_t row = 0;
  const Column& c = CellColumn(viewRow, field, row);
  if (c.IsNull(row)) return QByteArray();
  if (c.kind == Column::Blob) return c.blobs[row];
  return c.Get(row).toByteArray();
}

// Gives a view into the column's own memory without copying, which must not be used after the
// column has changed. False means that there is nothing to point at: no text column, a Null, or
// text kept as UTF-8.
bool TVelRecordset::TextViewAt(int viewRow, int field, QStringView& View) const {
  size_t row = 0;
  const Column& c = CellColumn(viewRow, field, row);
  if (c.kind != Column::Text || c.utf8 || c.IsNull(row)) return false;
  View = c.TextView(c.spans[row]);
  return true;
}

// The result points either into the column or into Owned, so it lasts until the column changes or
// Owned is written again. Passing the same string for the next cell ends the view of the previous
// one.
QStringView TVelRecordset::TextViewOr(int viewRow, int field, QString& Owned) const {
  QStringView view;
  if (TextViewAt(viewRow, field, view)) return view;
  size_t row = 0;
  const Column& c = CellColumn(viewRow, field, row);
  // A text kept as UTF-8 is decoded into Owned's room, reused from call to call.
  if (c.kind == Column::Text && c.utf8 && !c.IsNull(row) && c.spans[row].Start != Column::NullString && c.spans[row].Len > 0)
    return c.TextViewOf(c.spans[row], Owned);
  Owned = TextAt(viewRow, field);
  return Owned;
}

bool TVelRecordset::Utf8At(int viewRow, int field, QByteArrayView& Bytes) const {
  size_t row = 0;
  const Column& c = CellColumn(viewRow, field, row);
  if (c.kind != Column::Text || !c.utf8) return false;
  const Column::Span& s = c.spans[row];
  if (s.Len < 0 || s.Start == Column::NullString) return false;
  // An empty text gets a pointer to a literal and not null data, so that a caller can tell it by
  // its pointer from a view that was never set.
  Bytes = s.Len == 0 ? QByteArrayView("", 0) : QByteArrayView(c.bytes.data() + s.Start, s.Len);
  return true;
}

bool TVelRecordset::Utf8TextLengthAt(int viewRow, int field, qsizetype& Length) const {
  QByteArrayView bytes;
  if (!Utf8At(viewRow, field, bytes)) return false;
  Length = VelRecordsetUtf8::Utf16Length(bytes.data(), bytes.size());
  return true;
}

// Answers only for cells stored as integers and does no conversion. False tells the caller to take
// another way, not that the cell is Null.
bool TVelRecordset::IntegerCellAt(int viewRow, int field, qint64& Value) const {
  size_t row = 0;
  const Column& c = CellColumn(viewRow, field, row);
  if ((c.kind != Column::Int32 && c.kind != Column::Int64) || c.IsNull(row)) return false;
  Value = c.kind == Column::Int32 ? qint64(c.i32[row]) : c.i64[row];
  return true;
}

bool TVelRecordset::FloatCellAt(int viewRow, int field, double& Value) const {
  size_t row = 0;
  const Column& c = CellColumn(viewRow, field, row);
  if (c.kind != Column::Real || c.IsNull(row)) return false;
  Value = c.reals[row];
  return true;
}

// True is certain, but false may just mean that equality could not be shown cheaply: columns
// without text and two empty cells in different spans answer false as well. It fits uses where a
// false costs no more than doing the work again.
bool TVelRecordset::SameTextAt(int viewRowA, int viewRowB, int field) const {
  size_t a = 0, b = 0;
  const Column& c = CellColumn(viewRowA, field, a);
  CellColumn(viewRowB, field, b);
  if (c.kind != Column::Text) return false;
  const Column::Span& x = c.spans[a];
  const Column::Span& y = c.spans[b];
  // A text equal to the one above shares its span: the same span is the same value.
  if (x.Start == y.Start && x.Len == y.Len) return true;
  // Equal byte lengths are needed for equal content, so the memory is compared just for spans of
  // one length.
  if (x.Len != y.Len || x.Len <= 0 || x.Start == Column::NullString || y.Start == Column::NullString) return false;
  if (c.utf8) return std::memcmp(c.bytes.data() + x.Start, c.bytes.data() + y.Start, size_t(x.Len)) == 0;
  return std::memcmp(c.chars.data() + x.Start, c.chars.data() + y.Start, size_t(x.Len) * sizeof(char16_t)) == 0;
}

QString TVelRecordset::AsString(int field) const {
  const QVariant v = Value(field);
  if (VarIsNull(v)) return QString();
  return VariantText(v);
}

qint64 TVelRecordset::AsInteger(int field) const { return IntegerOf(Value(field)); }

double TVelRecordset::AsFloat(int field) const { return FloatOf(Value(field)); }

bool TVelRecordset::AsBoolean(int field) const { return BooleanOf(Value(field), R().FFields[field].Name); }

QDateTime TVelRecordset::AsDateTime(int field) const { return DateTimeOf(Value(field), R().FFields[field].Name); }

// Starts a record with each field Null. Nothing is added to the columns until Post, so Cancel
// leaves no trace, and a record that was still being edited is posted first.
void TVelRecordset::Append() {
  if (FState != TVelDataSetState::dsBrowse) Post();
  FBuffer = QVector<QVariant>(R().FFields.size());
  FState = TVelDataSetState::dsInsert;
}

void TVelRecordset::Edit() {
  // A second Edit, or an Edit during an insert, leaves the buffer with its changes as it is.
  if (FState != TVelDataSetState::dsBrowse) return;
  if (R().FView.empty()) throw EVelError(QStringLiteral("数据集中没有当前记录，不能编辑。"));
  const size_t row = size_t(CurrentRow());
  FBuffer = QVector<QVariant>(R().FFields.size());
  // The whole row is copied into the buffer, so Post can write all fields back without knowing
  // which of them were changed.
  for (int i = 0; i < R().FFields.size(); ++i) FBuffer[i] = R().FColumns[size_t(i)].Get(row);
  FState = TVelDataSetState::dsEdit;
}

void TVelRecordset::SetValue(int field, const QVariant& value) {
  if (FState == TVelDataSetState::dsBrowse)
    throw EVelError(QStringLiteral("数据集不在编辑或插入状态。"));
  if (field < 0 || field >= R().FFields.size()) throw EVelListError(QStringLiteral("字段序号 %1 越界。").arg(field));
  // The conversion runs before the assignment, so a value that does not fit raises its error and
  // the buffer keeps what it had.
  FBuffer[field] = ConvertForField(R().FFields[field].DataType, value, R().FFields[field].Name);
}

// Writes the buffer into the columns and brings the view up to date. Required fields are checked
// before anything is written, so a missing value raises an error with the edit still open and the
// stored rows untouched.
void TVelRecordset::Post() {
  if (FState == TVelDataSetState::dsBrowse) return;
  for (int i = 0; i < W().FFields.size(); ++i)
    if (W().FFields[i].Required && !FBuffer[i].isValid())
      throw EVelError(QStringLiteral("字段 %1 必须有值。").arg(W().FFields[i].Name));
  ++FChangeStamp;
  TVelBookmark keep = 0;
  if (FState == TVelDataSetState::dsInsert) {
    for (int i = 0; i < W().FFields.size(); ++i) W().FColumns[size_t(i)].Push(FBuffer[i]);
    // The id is noted so that the record can be found again after the view is rebuilt, when its
    // position may have changed.
    keep = W().FNextId++;
    W().FIds.push_back(keep);
    // With a filter or a sort the new row may be hidden or belong elsewhere, so that case goes on
    // to the full rebuild below.
    if (!W().FFilter && W().FSortKeys.empty()) {
      // The common case, kept O(1): the new row goes to the end of the view.
      W().FView.push_back(RowCount() - 1);
      FCursor = int(W().FView.size()) - 1;
      FState = TVelDataSetState::dsBrowse;
      FBuffer.clear();
      FEof = false;
      FBof = false;
      return;
    }
  } else {
    const size_t row = size_t(CurrentRow());
    for (int i = 0; i < W().FFields.size(); ++i) W().FColumns[size_t(i)].Set(row, FBuffer[i]);
    keep = W().FIds[row];
  }
  FState = TVelDataSetState::dsBrowse;
  FBuffer.clear();
  // The cursor follows the record to its new place. If the filter now hides it, the cursor goes to
  // the first row of the view.
  RebuildView(keep);
}

// Drops the buffer alone. The cursor was not moved by Append or Edit, so the record that was
// current before them is current again.
void TVelRecordset::Cancel() {
  FState = TVelDataSetState::dsBrowse;
  FBuffer.clear();
}

void TVelRecordset::Delete() {
  // A record being inserted is not stored yet, so deleting it just means giving it up.
  if (FState == TVelDataSetState::dsInsert) { Cancel(); return; }
  if (FState == TVelDataSetState::dsEdit) Cancel();
  if (W().FView.empty()) throw EVelError(QStringLiteral("数据集中没有记录，不能删除。"));
  const int row = W().FView[size_t(FCursor)];
  const int cursor = FCursor;
  ++FChangeStamp;
  // The cells, the id and the view entry must go together: the columns, FIds and FView refer to
  // each other by position.
  for (Column& c : W().FColumns) c.Erase(size_t(row));
  W().FIds.erase(W().FIds.begin() + row);
  W().FView.erase(W().FView.begin() + cursor);
  // Rows behind the deleted one have moved up by one in storage, so the view's entries for them
  // are lowered. With row 2 deleted, an entry of 5 becomes 4 and an entry of 1 stays. The order of
  // the view is not affected, so no rebuild is needed.
  for (int& v : W().FView)
    if (v > row) --v;
  // The cursor now stands on the record after the deleted one, or on the last record if there is
  // none after it.
  FCursor = W().FView.empty() ? 0 : std::min(cursor, int(W().FView.size()) - 1);
  FEof = W().FView.empty();
  FBof = W().FView.empty();
}

void TVelRecordset::DeleteRows(const std::vector<int>& viewRows) {
  if (FState != TVelDataSetState::dsBrowse) Cancel();
  // Rows are marked first and removed in one pass. The numbers passed in are positions in the view
  // as it is now, so deleting one by one would shift those still to come; duplicates and numbers
  // out of range do no harm.
  std::vector<char> drop(W().FIds.size(), 0);
  bool any = false;
  for (int v : viewRows)
    if (v >= 0 && v < int(W().FView.size())) {
      drop[size_t(W().FView[size_t(v)])] = 1;
      any = true;
    }
  if (!any) return;
  for (Column& c : W().FColumns) c.EraseRows(drop);
  size_t kept = 0;
  for (size_t r = 0; r < W().FIds.size(); ++r)
    if (!drop[r]) W().FIds[kept++] = W().FIds[r];
  W().FIds.resize(kept);
  RebuildView(0);
}

void TVelRecordset::AppendRecord(const QVariantList& values) {
  Append();
  try {
    // Values beyond the number of fields are ignored, and fields without a value stay Null.
    for (int i = 0; i < values.size() && i < R().FFields.size(); ++i) SetValue(i, values[i]);
  } catch (...) {
    // A value that does not convert takes the begun record with it, so the recordset is back in
    // browse state when the error reaches the caller.
    Cancel();
    throw;
  }
  Post();
}

void TVelRecordset::LoadRows(std::vector<QVector<QVariant>>&& rows) {
  CheckBrowse("LoadRows");
  // Room for the rows already there and the new ones is made at once, so the columns do not grow
  // step by step.
  ReserveRows(qsizetype(W().FIds.size() + rows.size()));
  for (auto& values : rows) {
    LoadRow(std::move(values));
    values = QVector<QVariant>();  // frees the rows as they go in
  }
  rows.clear();
  EndLoad();
}

// Adds a row without the edit buffer, without ConvertForField and without checking required
// fields, so the values should already have the fields' types. The row shows in the view after
// EndLoad.
void TVelRecordset::LoadRow(QVector<QVariant>&& values) {
  if (values.size() != W().FFields.size()) throw EVelError(QStringLiteral("载入的记录字段数与数据集不符。"));
  // Clears what a failed row may have left, otherwise the new cells would land one row too low in
  // some columns.
  DropPartialRow();
  for (int i = 0; i < W().FFields.size(); ++i) W().FColumns[size_t(i)].Push(values[i]);
  W().FIds.push_back(W().FNextId++);
  ++FChangeStamp;
}

void TVelRecordset::ReserveRows(qsizetype rows) {
  if (rows <= 0) return;
  W().FIds.reserve(size_t(rows));
  for (Column& c : W().FColumns) c.Reserve(size_t(rows));
}

// Hands out the columns in field order, one for each call. The Load methods for single cells rely
// on it: call one for each field, then LoadEndRow, and after the last row EndLoad. A cell too many
// raises an error before it is stored.
inline TVelRecordset::Column& TVelRecordset::LoadColumn() {
  if (W().FLoadField >= W().FFields.size()) throw EVelError(QStringLiteral("载入的记录字段数与数据集不符。"));
  return W().FColumns[size_t(W().FLoadField++)];
}

void TVelRecordset::LoadNull() { LoadColumn().PushNull(); }

void TVelRecordset::LoadInteger(qint64 value) { LoadColumn().PushInteger(value); }

void TVelRecordset::LoadFloat(double value) { LoadColumn().PushFloat(value); }

void TVelRecordset::LoadText(QStringView text) { LoadColumn().PushTextCell(text); }

void TVelRecordset::LoadUtf8(const char* utf8, qsizetype size) { LoadColumn().PushUtf8Cell(utf8, size); }

void TVelRecordset::KeepUtf8Texts() {
  // The form of the text storage can be chosen just while there are no rows; later calls do
  // nothing.
  if (!R().FIds.empty()) return;
  for (Column& c : W().FColumns) c.KeepUtf8();
}

// Gives a column for filling directly, outside the order that LoadColumn keeps. Whoever uses it
// must push the same number of cells into each column and then call LoadEndDirectRows.
TVelRecordset::Column& TVelRecordset::LoadTarget(int field) {
  if (field < 0 || field >= W().FFields.size()) throw EVelListError(QStringLiteral("字段序号 %1 越界。").arg(field));
  return W().FColumns[size_t(field)];
}

// Gives ids to rows whose cells are already in the columns. It does not check the cell counts:
// with too few cells, DropPartialRow would not make up the difference.
void TVelRecordset::LoadEndDirectRows(size_t rows) {
  TData& d = W();
  const size_t at = d.FIds.size();
  d.FIds.ResizeUninitialized(at + rows);
  for (size_t r = 0; r < rows; ++r) d.FIds[at + r] = d.FNextId + r;
  d.FNextId += rows;
}

void TVelRecordset::LoadValue(const QVariant& value) { LoadColumn().Push(value); }

void TVelRecordset::LoadEndRow() {
  // A row with too few cells raises an error and is not counted. Its cells stay behind until
  // DropPartialRow removes them.
  if (W().FLoadField != W().FFields.size()) throw EVelError(QStringLiteral("载入的记录字段数与数据集不符。"));
  W().FLoadField = 0;
  W().FIds.push_back(W().FNextId++);
  ++FChangeStamp;
}

// Cells of a row that an error left unfinished go.
void TVelRecordset::DropPartialRow() {
  // The ids are the measure of how many rows are complete, as a row gets its id last. Longer
  // columns are cut back to that number.
  W().FLoadField = 0;
  for (Column& c : W().FColumns)
    if (c.Size() != W().FIds.size()) c.Truncate(W().FIds.size());
}

// Makes the loaded rows visible: it builds the view with the filter and sort in force and goes to
// the first record.
void TVelRecordset::EndLoad() {
  CheckBrowse("LoadRows");
  DropPartialRow();
  RebuildView();
  First();
}

// The fields, the filter and the sort stay. The numbering of ids goes on as well, so a bookmark
// from before does not match a row added later.
void TVelRecordset::EmptyDataSet() {
  Cancel();
  DropPartialRow();
  ++FChangeStamp;
  for (Column& c : W().FColumns) c.Clear();
  W().FIds.clear();
  W().FView.clear();
  FCursor = 0;
  FEof = FBof = true;
}

// Works with true and false alone, without a third value for unknown. A comparison with a Null
// cell is false, so "not (Qty > 5)" is true for a row where Qty is Null.
bool TVelRecordset::EvalFilter(const FilterNode& n, int row) const {
  switch (n.kind) {
    case FilterNode::And: return EvalFilter(*n.left, row) && EvalFilter(*n.right, row);
    case FilterNode::Or: return EvalFilter(*n.left, row) || EvalFilter(*n.right, row);
    case FilterNode::Not: return !EvalFilter(*n.left, row);
    // The left side is true for a cell that has a value, so the test holds for "is null" when
    // negate is false and for "is not null" when it is true.
    case FilterNode::IsNull: return !R().FColumns[size_t(n.field)].IsNull(size_t(row)) == n.negate;
    case FilterNode::Like: {
      const Column& c = R().FColumns[size_t(n.field)];
      if (c.kind == Column::Text) {
        const Column::Span& s = c.spans[size_t(row)];
        if (s.Len < 0) return false;
        // Kept from call to call, so that its memory serves the next row as well.
        thread_local QString scratch;
        return n.MatchLike(c.TextViewOf(s, scratch)) != n.negate;
      }
      const QVariant v = c.Get(size_t(row));
      if (!v.isValid()) return false;
      return n.MatchLike(VariantText(v)) != n.negate;
    }
    case FilterNode::Compare: {
      const QVariant v = R().FColumns[size_t(n.field)].Get(size_t(row));
      if (!v.isValid()) return false;
      const int c = CompareValues(R().FFields[n.field].DataType, v, n.literal);
      if (n.op == QLatin1String("=")) return c == 0;
      if (n.op == QLatin1String("<>")) return c != 0;
      if (n.op == QLatin1String("<")) return c < 0;
      if (n.op == QLatin1String(">")) return c > 0;
      if (n.op == QLatin1String("<=")) return c <= 0;
      if (n.op == QLatin1String(">=")) return c >= 0;
      return false;
    }
  }
  return false;
}

bool TVelRecordset::RowMatchesFilter(int row) const { return !R().FFilter || EvalFilter(*R().FFilter, row); }

namespace {
// Turns the UTF-8 text columns a filter reads into UTF-16, so that each text
// is decoded once rather than once per row and condition.
void WidenFiltered(const TVelRecordset::FilterNode* node, std::vector<TVelRecordset::Column>& columns) {
  using N = TVelRecordset::FilterNode;
  // Not has just a left child, and conditions have none, so the recursion ends on null pointers.
  if (!node) return;
  if (node->kind == N::Compare || node->kind == N::Like) {
    TVelRecordset::Column& c = columns[size_t(node->field)];
    if (c.utf8) c.Widen();
  }
  WidenFiltered(node->left.get(), columns);
  WidenFiltered(node->right.get(), columns);
}
}  // namespace

// Builds the list of visible rows anew: filter first, then sort, then the cursor. The columns keep
// their rows in place, so ids and storage rows stay valid. A keep of 0, or one that the view no
// longer holds, puts the cursor on the first row.
void TVelRecordset::RebuildView(TVelBookmark keep) {
  ++FChangeStamp;
  DropPartialRow();
  const int rows = RowCount();
  W().FView.clear();
  W().FView.reserve(size_t(rows));
  // Texts kept as UTF-8 are decoded once for the filter and the sort.
  WidenFiltered(W().FFilter.get(), W().FColumns);
  // This must be done before the sort keys are made, as a text key reads the UTF-16 storage
  // directly.
  for (const auto& key : W().FSortKeys) {
    Column& c = W().FColumns[size_t(key.first)];
    if (c.utf8) c.Widen();
  }
  if (!W().FFilter) {
    W().FView.ResizeUninitialized(size_t(rows));
    // Without a filter the view starts as 0, 1, 2 and so on. ViewRowOf relies on this when there
    // is no sort either.
    std::iota(W().FView.begin(), W().FView.end(), 0);
  } else {
    for (int i = 0; i < rows; ++i)
      if (RowMatchesFilter(i)) W().FView.push_back(i);
  }
  if (!W().FSortKeys.empty()) {
    std::vector<VelRecordsetSort::SortKey> keys;
    for (const auto& [field, desc] : W().FSortKeys) keys.emplace_back(W().FColumns[size_t(field)], W().FFields[field].DataType, desc, W().FView);
    // A single numeric key has a faster way. With several keys, or when it declines, the general
    // sort below works on the view as it was.
    if (keys.size() != 1 || !keys.front().SortAlone(W().FView)) {
      for (VelRecordsetSort::SortKey& k : keys) k.Prepare(W().FView);
      std::stable_sort(W().FView.begin(), W().FView.end(), [&keys](int a, int b) {
        // Later keys are consulted only while the earlier ones are equal. Rows equal in all of
        // them stay in storage order, because the sort is stable.
        for (const VelRecordsetSort::SortKey& k : keys) {
          const int c = k.Compare(size_t(a), size_t(b));
          if (c != 0) return k.Descending ? c > 0 : c < 0;
        }
        return false;
      });
    }
  }
  FCursor = 0;
  if (keep) {
    const int row = RowIndexOfBookmark(keep);
    auto it = std::find(W().FView.begin(), W().FView.end(), row);
    if (it != W().FView.end()) FCursor = int(it - W().FView.begin());
  }
  FEof = W().FView.empty();
  FBof = W().FView.empty();
}

void TVelRecordset::SetFilter(const QString& filter) {
  if (FState != TVelDataSetState::dsBrowse) Post();
  const QString text = filter.trimmed();
  std::shared_ptr<FilterNode> node;
  // The text is parsed before anything is stored, so a filter that cannot be read raises an error
  // and the former one stays in force. An empty text leaves the node null, which lets all rows
  // through.
  if (!text.isEmpty()) node = FilterParser(text, W().FFields).Parse();
  W().FFilter = node;
  W().FFilterText = filter;
  RebuildView(0);
}

// Reads a list such as "Name, [Order Date] desc". The keys are collected in a local list first, so
// an unknown field or direction leaves the present sort as it is.
void TVelRecordset::SetSort(const QString& sort) {
  if (FState != TVelDataSetState::dsBrowse) Post();
  std::vector<std::pair<int, bool>> keys;
  for (const QString& part : sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    QStringList words = part.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) continue;
    bool desc = false;
    if (words.size() > 1) {
      // When a part has more than one word, the last is the direction. The words before it are
      // joined again, which is how a name with spaces comes back together.
      const QString dir = words.takeLast();
      if (dir.compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0) desc = true;
      else if (dir.compare(QLatin1String("asc"), Qt::CaseInsensitive) != 0)
        throw EVelError(QStringLiteral("无法识别的排序方式：%1").arg(sort));
    }
    QString name = words.join(QLatin1Char(' '));
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))) name = name.mid(1, name.size() - 2);
    keys.emplace_back(FieldByName(name), desc);
  }
  // The position is remembered by id, since the view is about to be put in another order.
  const TVelBookmark keep = Bookmark();
  W().FSortKeys = std::move(keys);
  W().FSortText = sort;
  RebuildView(keep);
  First();
}

TVelRecordsetPtr TVelRecordset::Clone() const {
  // The rows are shared until one of the two changes (see W()).
  return TVelRecordsetPtr(new TVelRecordset(FData));
}

// Makes an empty recordset with the same fields. The name index can be copied as it stands,
// because it depends on the names and their order alone. Filter, sort and rows are left behind.
TVelRecordsetPtr TVelRecordset::CloneStructure() const {
  auto data = std::make_shared<TData>();
  data->FFields = R().FFields;
  data->FFieldHashes = R().FFieldHashes;
  data->FFieldSlots = R().FFieldSlots;
  data->FColumns.reserve(size_t(R().FFields.size()));
  for (const TVelFieldDef& f : R().FFields) data->FColumns.emplace_back(f.DataType);
  return TVelRecordsetPtr(new TVelRecordset(std::move(data)));
}

void TVelRecordset::CopyFrom(const TVelRecordset& other) {
  // Copying from itself would needlessly cancel an edit and move the cursor.
  if (&other == this) return;
  Cancel();
  // Takes over the other's data by sharing it, including its filter and sort. An edit in the other
  // is not part of that data.
  FData = other.FData;
  ++FChangeStamp;
  FCursor = 0;
  FEof = FBof = R().FView.empty();
}


// ===================================================================
// Persistence: see docs/recordset-format.md
// ===================================================================

namespace {

constexpr char kMagic[4] = {'V', 'L', 'R', 'S'};
constexpr quint16 kVersion = 1;
// Bounds the count read from a stream before any work is done for it.
constexpr quint32 kMaxFields = 4096;

// Bytes written through a position of the writer's own: the array grows
// in steps and Finish cuts it to the written length, so a value costs a
// store rather than a checked append, and a text is encoded in place
// instead of through a QByteArray of its own.
class Writer {
public:
  explicit Writer(QByteArray& out) : FOut(out), FPos(out.size()) {}
  void Finish() { FOut.resize(FPos); }
  void Raw(const void* p, qsizetype n) {
    if (n <= 0) return;
    // The source must not lie inside the output, as Room may move the array before the bytes are
    // copied.
    std::memcpy(Room(n), p, size_t(n));
    FPos += n;
  }
  template <typename T>
  void Num(T v) {
    T le = qToLittleEndian(v);
    Raw(&le, sizeof le);
  }
  void F64(double d) {
    // The bits are copied and not converted, so each double comes back exactly, a negative zero or
    // a NaN included.
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    Num<quint64>(bits);
  }
  void Bytes(const QByteArray& b) {
    Num<quint32>(quint32(b.size()));
    Raw(b.constData(), b.size());
  }
  // The text's UTF-8 bytes after their count, as QString::toUtf8 gives
  // them; a text with a lone surrogate goes through toUtf8 itself.
  void Text(QStringView s) {
    const qsizetype n = s.size();
    // Room is made for the worst case once, so the loop below can store without checks. The count
    // in front is written last, when the length is known.
    char* const start = Room(4 + 3 * n);  // at most 3 bytes per UTF-16 unit
    uchar* out = reinterpret_cast<uchar*>(start + 4);
    const char16_t* p = s.utf16();
    for (qsizetype i = 0; i < n; ++i) {
      const char16_t c = p[i];
      if (c < 0x80) {
        *out++ = uchar(c);
      } else if (c < 0x800) {
        *out++ = uchar(0xc0 | (c >> 6));
        *out++ = uchar(0x80 | (c & 0x3f));
      } else if (!QChar::isSurrogate(c)) {
        *out++ = uchar(0xe0 | (c >> 12));
        *out++ = uchar(0x80 | ((c >> 6) & 0x3f));
        *out++ = uchar(0x80 | (c & 0x3f));
      } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
        // The pair takes two units and gives four bytes, within the six bytes reserved for it.
        const char32_t u = QChar::surrogateToUcs4(c, p[++i]);
        *out++ = uchar(0xf0 | (u >> 18));
        *out++ = uchar(0x80 | ((u >> 12) & 0x3f));
        *out++ = uchar(0x80 | ((u >> 6) & 0x3f));
        *out++ = uchar(0x80 | (u & 0x3f));
      } else {
        // FPos has not moved yet, so this call starts over at the same place and overwrites the
        // part already encoded.
        Bytes(s.toUtf8());
        return;
      }
    }
    const qsizetype len = reinterpret_cast<char*>(out) - (start + 4);
    const quint32 le = qToLittleEndian(quint32(len));
    std::memcpy(start, &le, sizeof le);
    FPos += 4 + len;
  }
  // A non-null value of a field in the stream's form.
  void Value(TVelFieldType type, const QVariant& v) {
    // The forms must match those that LoadFromBytes reads for the same types, since the stream
    // carries no mark per value. A change here needs the same change there and a new version
    // number.
    switch (type) {
      case TVelFieldType::ftSmallint:
      case TVelFieldType::ftInteger: Num<qint32>(v.toInt()); break;
      case TVelFieldType::ftLargeint: Num<qint64>(v.toLongLong()); break;
      case TVelFieldType::ftFloat:
      case TVelFieldType::ftCurrency: F64(v.toDouble()); break;
      case TVelFieldType::ftBoolean: Num<quint8>(v.toBool() ? 1 : 0); break;
      case TVelFieldType::ftDate: Num<qint64>(v.toDate().toJulianDay()); break;
      case TVelFieldType::ftTime: Num<qint32>(v.toTime().msecsSinceStartOfDay()); break;
      case TVelFieldType::ftDateTime: {
        const QDateTime dt = v.toDateTime();
        Num<qint64>(dt.date().toJulianDay());
        Num<qint32>(dt.time().msecsSinceStartOfDay());
        break;
      }
      case TVelFieldType::ftBlob: Bytes(v.toByteArray()); break;
      default: Text(v.toString()); break;
    }
  }

private:
  QByteArray& FOut;
  qsizetype FPos;

  // Room for N more bytes at the position.
  char* Room(qsizetype n) {
    // Growing to at least double the size keeps the number of moves small. The pointer returned is
    // good until the next call, and the caller moves FPos on after writing.
    if (FPos + n > FOut.size()) FOut.resize(std::max<qsizetype>(FPos + n, FOut.size() * 2 + 256));
    return FOut.data() + FPos;
  }
};

class Reader {
public:
  explicit Reader(const QByteArray& in) : FData(in.constData()), FSize(in.size()) {}
  qsizetype Remaining() const { return FSize - FPos; }
  [[noreturn]] static void Fail(const QString& what) {
    throw EVelStreamError(QStringLiteral("数据集流格式错误：%1").arg(what));
  }
  // The reads pass through this check before they touch the data, so a stream that is cut short or
  // carries a wrong length raises an error. The first half catches a length that became negative
  // where qsizetype has 32 bits.
  void Need(qsizetype n) const {
    if (n < 0 || n > Remaining()) Fail(QStringLiteral("数据不完整"));
  }
  // Returns a pointer into the source bytes without copying, so they must outlive what is done
  // with it.
  const char* Take(qsizetype n) {
    Need(n);
    const char* p = FData + FPos;
    FPos += n;
    return p;
  }
  template <typename T>
  T Num() {
    T v;
    // Copying avoids reading a number through a pointer that may not be aligned for its type.
    std::memcpy(&v, Take(sizeof v), sizeof v);
    return qFromLittleEndian(v);
  }
  double F64() {
    const quint64 bits = Num<quint64>();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  QByteArray Bytes() {
    const quint32 n = Num<quint32>();
    const char* p = Take(qsizetype(n));
    return QByteArray(p, qsizetype(n));
  }
  QString Text() {
    const quint32 n = Num<quint32>();
    const char* p = Take(qsizetype(n));
    return QString::fromUtf8(p, qsizetype(n));
  }

private:
  const char* FData;
  qsizetype FSize;
  qsizetype FPos = 0;
};

}  // namespace

// Writes the header, the fields, the filter and sort texts, and then the rows one after another.
// The stored rows are written, also those the filter hides, in storage order; reading applies the
// filter and sort again. Ids are not part of the stream, so bookmarks do not carry over, and
// neither does an edit that has not been posted.
QByteArray TVelRecordset::SaveToBytes() const {
  QByteArray out;
  const size_t rows = R().FIds.size();
  out.reserve(64 + qsizetype(rows) * (R().FFields.size() * 8 + 4));
  Writer w(out);
  w.Raw(kMagic, 4);
  w.Num<quint16>(kVersion);
  w.Num<quint16>(0);
  w.Num<quint32>(quint32(R().FFields.size()));
  for (const auto& f : R().FFields) {
    w.Text(f.Name);
    w.Num<quint8>(quint8(f.DataType));
    w.Num<qint32>(f.Size);
    w.Num<quint8>(f.Required ? 1 : 0);
  }
  w.Text(R().FFilterText);
  w.Text(R().FSortText);
  w.Num<quint32>(quint32(rows));
  const int n = int(R().FFields.size());
  // One bit for each field, rounded up to whole bytes: 10 fields take 2 bytes, and field 9 is bit
  // 1 of the second byte. A set bit means Null.
  const int bitmapBytes = (n + 7) / 8;
  QByteArray bitmap(bitmapBytes, '\0');
  for (size_t row = 0; row < rows; ++row) {
    bitmap.fill('\0');
    for (int i = 0; i < n; ++i)
      if (R().FColumns[size_t(i)].IsNull(row)) bitmap[i / 8] = char(uchar(bitmap[i / 8]) | (1u << (i % 8)));
    w.Raw(bitmap.constData(), bitmapBytes);
    for (int i = 0; i < n; ++i) {
      const Column& c = R().FColumns[size_t(i)];
      // A Null is told by its bit alone and takes no further room, so the reader must look at the
      // bitmap before each value.
      if (c.IsNull(row)) continue;
      switch (c.kind) {
        case Column::Int32: w.Num<qint32>(c.i32[row]); break;
        case Column::Int64: w.Num<qint64>(c.i64[row]); break;
        case Column::Real: w.F64(c.reals[row]); break;
        case Column::Text:
          if (!c.utf8) {
            w.Text(c.TextView(c.spans[row]));
          } else {
            // Bytes that decode and encode to themselves are written as they are.
            const Column::Span& s = c.spans[row];
            const char* p = s.Len > 0 ? c.bytes.data() + s.Start : "";
            const qsizetype len = std::max<qsizetype>(s.Len, 0);
            if (VelRecordsetUtf8::RoundTrips(p, len)) {
              w.Num<quint32>(quint32(len));
              w.Raw(p, len);
            } else {
              w.Text(c.TextAt(s));
            }
          }
          break;
        default: w.Value(R().FFields[i].DataType, c.Get(row)); break;
      }
    }
  }
  w.Finish();
  return out;
}

// Reads what SaveToBytes wrote and raises EVelStreamError for anything that does not fit the
// format. The counts are checked against the limits and the remaining bytes before room is made
// for them. The result is a new recordset in browse state.
TVelRecordsetPtr TVelRecordset::LoadFromBytes(const QByteArray& bytes) {
  Reader r(bytes);
  const char* magic = r.Take(4);
  if (std::memcmp(magic, kMagic, 4) != 0) Reader::Fail(QStringLiteral("标志错误"));
  const quint16 version = r.Num<quint16>();
  if (version != kVersion) Reader::Fail(QStringLiteral("不支持的版本 %1").arg(version));
  r.Num<quint16>();  // flags, none defined yet
  const quint32 fieldCount = r.Num<quint32>();
  if (fieldCount > kMaxFields) Reader::Fail(QStringLiteral("字段数 %1 过多").arg(fieldCount));
  auto rs = std::make_shared<TVelRecordset>();
  // The field definitions: answers of one kind repeat the same ones, so the
  // thread keeps the last few read (their bytes, fields and name index) and
  // takes a repeated block from there instead of decoding its names again.
  struct TFieldBlock {
    QByteArray Bytes;
    QVector<TVelFieldDef> Fields;
    std::vector<quint32> Hashes;
    std::vector<int> Slots;
  };
  // Kept for each thread, so no lock is needed. When the 32 places are used up, the oldest is
  // overwritten.
  thread_local TFieldBlock known[32];
  thread_local size_t nextKnown = 0;
  const qsizetype blockStart = bytes.size() - r.Remaining();
  // The block's length, found from the names' counts (-1 when the stream
  // ends inside it: the reading below then says why).
  qsizetype blockLength = 0;
  for (quint32 i = 0; i < fieldCount && blockLength >= 0; ++i) {
    quint32 n = 0;
    if (r.Remaining() - blockLength < 4) {
      blockLength = -1;
      break;
    }
    // The count is peeked at without moving the reader, because the fields may still have to be
    // read in the ordinary way.
    std::memcpy(&n, bytes.constData() + blockStart + blockLength, 4);
    n = qFromLittleEndian(n);
    // Four bytes for the name's length, the name itself, then one for the type, four for the size
    // and one for required. A field called "Qty" takes 4 + 3 + 6 = 13.
    const qsizetype field = 4 + qsizetype(n) + 6;
    blockLength = r.Remaining() - blockLength < field ? -1 : blockLength + field;
  }
  const QByteArrayView block = blockLength >= 0 ? QByteArrayView(bytes.constData() + blockStart, blockLength) : QByteArrayView();
  const TFieldBlock* same = nullptr;
  if (blockLength >= 0 && fieldCount > 0)
    for (const TFieldBlock& k : known)
      if (k.Fields.size() == qsizetype(fieldCount) && k.Bytes.size() == block.size() &&
          std::memcmp(k.Bytes.constData(), block.data(), size_t(block.size())) == 0) {
        same = &k;
        break;
      }
  if (same) {
    // The whole block is skipped, since its content is known. The fields and their index are
    // copied, and the columns are made new for this recordset.
    r.Take(blockLength);
    TData& d = rs->W();
    d.FFields = same->Fields;
    d.FFieldHashes = same->Hashes;
    d.FFieldSlots = same->Slots;
    d.FColumns.reserve(size_t(fieldCount));
    for (const TVelFieldDef& f : same->Fields) d.FColumns.emplace_back(f.DataType);
  } else {
    // Room for the fields at once (a field takes at least 10 bytes of the
    // stream): the columns are not moved again while they are added.
    const qsizetype fieldRoom = std::min<qsizetype>(qsizetype(fieldCount), r.Remaining() / 10);
    rs->W().FFields.reserve(fieldRoom);
    rs->W().FColumns.reserve(size_t(fieldRoom));
    for (quint32 i = 0; i < fieldCount; ++i) {
      TVelFieldDef f;
      f.Name = r.Text();
      const quint8 type = r.Num<quint8>();
      // ftGuid is taken as the highest value of the enumeration. A type added after it would be
      // refused until this line is changed.
      if (type > quint8(TVelFieldType::ftGuid)) Reader::Fail(QStringLiteral("未知字段类型 %1").arg(type));
      f.DataType = TVelFieldType(type);
      f.Size = r.Num<qint32>();
      f.Required = r.Num<quint8>() != 0;
      rs->W().FFields.push_back(f);
      rs->W().FColumns.emplace_back(f.DataType);
    }
    rs->IndexFields();
    // Reached once the fields were read without an error, so an incomplete block does not get in.
    TFieldBlock& keep = known[nextKnown];
    nextKnown = (nextKnown + 1) % std::size(known);
    keep.Bytes = block.toByteArray();
    keep.Fields = rs->R().FFields;
    keep.Hashes = rs->R().FFieldHashes;
    keep.Slots = rs->R().FFieldSlots;
  }
  const QString filter = r.Text();
  const QString sort = r.Text();
  const quint32 rowCount = r.Num<quint32>();
  const int n = int(fieldCount);
  const qsizetype bitmapBytes = (n + 7) / 8;
  // Every row takes at least its bitmap: a count the stream cannot hold is refused
  // before anything is allocated for it.
  if (bitmapBytes > 0 && qsizetype(rowCount) > r.Remaining() / bitmapBytes)
    Reader::Fail(QStringLiteral("记录数 %1 与数据长度不符").arg(rowCount));
  // Without fields there is no bitmap to measure the count against, so rows are refused
  // altogether.
  if (bitmapBytes == 0 && rowCount > 0) Reader::Fail(QStringLiteral("没有字段的记录"));
  rs->ReserveRows(qsizetype(rowCount));
  // The cells go straight into their columns (a new recordset: nothing
  // shares them, and a stream that fails drops the recordset whole).
  TData& data = rs->W();
  for (quint32 k = 0; k < rowCount; ++k) {
    // Points into the source bytes and stays good while the values behind it are read, as the
    // reader moves just its position.
    const uchar* bitmap = reinterpret_cast<const uchar*>(r.Take(bitmapBytes));
    for (int i = 0; i < n; ++i) {
      Column& c = data.FColumns[size_t(i)];
      // The bit's place must be computed as in SaveToBytes. A Null still pushes a cell, so that
      // the columns keep equal lengths.
      if (bitmap[i / 8] & (1u << (i % 8))) {
        c.PushNull();
        continue;
      }
      switch (data.FFields[i].DataType) {
        case TVelFieldType::ftSmallint:
        case TVelFieldType::ftInteger: c.PushInteger(r.Num<qint32>()); break;
        case TVelFieldType::ftLargeint: c.PushInteger(r.Num<qint64>()); break;
        case TVelFieldType::ftFloat:
        case TVelFieldType::ftCurrency: c.PushFloat(r.F64()); break;
        case TVelFieldType::ftBoolean: c.Push(QVariant(r.Num<quint8>() != 0)); break;
        case TVelFieldType::ftDate: c.Push(QVariant(QDate::fromJulianDay(r.Num<qint64>()))); break;
        case TVelFieldType::ftTime: c.Push(QVariant(QTime::fromMSecsSinceStartOfDay(r.Num<qint32>()))); break;
        case TVelFieldType::ftDateTime: {
          const qint64 jd = r.Num<qint64>();
          const qint32 ms = r.Num<qint32>();
          c.Push(QVariant(QDateTime(QDate::fromJulianDay(jd), QTime::fromMSecsSinceStartOfDay(ms))));
          break;
        }
        case TVelFieldType::ftBlob: c.Push(QVariant(r.Bytes())); break;
        default: {
          // Text, decimals among it, goes in as the UTF-8 bytes of the stream, without a QString
          // in between.
          const quint32 size = r.Num<quint32>();
          c.PushUtf8Cell(r.Take(qsizetype(size)), qsizetype(size));
          break;
        }
      }
    }
  }
  // The cells of the rows are complete now, so the ids can be given out in one go.
  rs->LoadEndDirectRows(rowCount);
  if (r.Remaining() != 0) Reader::Fail(QStringLiteral("数据末尾有多余内容"));
  try {
    // The filter is put back before the sort, as SetSort rebuilds the view and should already find
    // it in force.
    if (!filter.trimmed().isEmpty()) rs->W().FFilter = FilterParser(filter.trimmed(), rs->W().FFields).Parse();
    rs->W().FFilterText = filter;
    if (!sort.trimmed().isEmpty()) rs->SetSort(sort);
  } catch (const EVelStreamError&) {
    throw;
  } catch (const EVelError& e) {
    // A filter or sort that does not fit the fields counts as damage to the stream, so callers
    // have one kind of error to catch.
    Reader::Fail(e.Message());
  }
  // Needed even after SetSort has built the view, because a stream without a sort has not been
  // through it.
  rs->RebuildView(0);
  return rs;
}

// ===================================================================
// Variants
// ===================================================================

QVariant VarFromRecordset(const TVelRecordsetPtr& rs) {
  // A null pointer becomes an invalid variant and not one that holds an empty pointer, so an
  // ordinary test for emptiness works on it.
  if (!rs) return QVariant();
  return QVariant::fromValue(rs);
}

TVelRecordsetPtr VarToRecordset(const QVariant& v) {
  // The type must match exactly. Other variants give a null pointer, without an attempt to convert
  // them.
  if (v.metaType() == QMetaType::fromType<TVelRecordsetPtr>()) return v.value<TVelRecordsetPtr>();
  return nullptr;
}

bool VarIsRecordset(const QVariant& v) { return VarToRecordset(v) != nullptr; }

QString VelCellText(const TVelRecordset& rs, int viewRow, const QString& column) {
  const int field = rs.FieldIndex(column);
  // A missing column and a row out of range give an empty text where ValueAt would raise an error,
  // so a caller can ask for a column that may not be there.
  if (field < 0 || viewRow < 0 || viewRow >= rs.RecordCount()) return QString();
  const QVariant v = rs.ValueAt(viewRow, field);
  if (VarIsEmptyOrNull(v)) return QString();
  return VariantText(v);
}

// Compares the display text exactly, capitals included, and gives the first view row that matches,
// or -1. As a Null cell has an empty text, a search for an empty text finds it as well.
int VelFindRow(const TVelRecordset& rs, const QString& column, const QString& text) {
  const int field = rs.FieldIndex(column);
  if (field < 0) return -1;
  for (int i = 0; i < rs.RecordCount(); ++i)
    if (VelCellText(rs, i, column) == text) return i;
  return -1;
}
