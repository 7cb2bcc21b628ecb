/*
 * Fills parameter values into SQL-like text in two separate ways. The parser first splices the
 * session's condition in at its marker, then works line by line: it cuts a line into tokens,
 * resolves these from the borrowed parameter sets and repeats while a "$" is left. The sets are
 * read during Parse, so they must be assigned before it and outlive it. The token functions
 * instead scan the text once from left to right, track whether they stand inside a quoted literal,
 * and refuse the whole text when a bare value has no allowed form.
 */
#include "core/VelWildcardParser.h"

#include <QRegularExpression>

#include "base/VelClock.h"
#include "core/VelParameters.h"
#include "base/VelVariant.h"
#include "core/utl_public.h"

namespace VelWildcardParser_cpp {

const QString AppendWhere = QStringLiteral("@appendwherestr");
const QString SessionPrefix = QStringLiteral("会话参数.");
// A line that still holds "$" after its first substitution is substituted
// again, at most this many more times (values may name other values).
constexpr int MaxExtraRounds = 11;
// "$wherestr" inside the session's own condition text is not expanded
// again from inside it (the rounds above still bound it).
constexpr int MaxConditionDepth = 1;

enum class TTokenKind { Text, Name, Bracket };

bool IsNameChar(QChar c) {
  const ushort u = c.unicode();
  return u == '-' || u == '_' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// Cuts a line into text tokens and name tokens ("$..." and "[...").
QStringList Tokenize(const QString& line) {
  QStringList tokens;
  QString current;
  TTokenKind kind = TTokenKind::Text;
  auto startToken = [&](QChar c) {
    if (!current.isEmpty()) tokens << current;
    current = QString(c);
    kind = c == u'$' ? TTokenKind::Name : c == u'[' ? TTokenKind::Bracket : TTokenKind::Text;
  };
  // "a=$x and" is cut into "a=", "$x" and " and"; no character is dropped, so joining the tokens
  // gives the line back.
  for (QChar c : line) {
    // Non-ASCII characters stay in the current token whatever its kind, which is what lets a name
    // be Chinese, as the session prefix is.
    if (c.unicode() >= 128) {
      current += c;
    } else if (kind == TTokenKind::Text) {
      if (c == u'$' || c == u'[')
        startToken(c);
      else
        current += c;
    } else if (IsNameChar(c) || (kind == TTokenKind::Bracket && (c == u'$' || c == u'.' || c == u']'))) {
      current += c;
    } else {
      // Any other ASCII character ends the name and sets the kind of the next token, so "$a$b"
      // gives two names.
      startToken(c);
    }
  }
  if (!current.isEmpty()) tokens << current;
  return tokens;
}

QString DoubleQuotes(QString s) { return s.replace(QLatin1Char('\''), QStringLiteral("''")); }

// The text of a set's entry; Empty for a missing set, name or Null value.
QVariant EntryOf(const TVelParameters* set, const QString& name) { return set ? set->GetValue(name) : QVariant(); }


}  // namespace VelWildcardParser_cpp

QString VelTrimBlanks(const QString& S) {
  qsizetype b = 0, e = S.size();
  while (b < e && S.at(b).unicode() <= 32) ++b;
  while (e > b && S.at(e - 1).unicode() <= 32) --e;
  return S.mid(b, e - b);
}

QString TVelWildcardParser::SessionText(const QString& Name) const {
  return VarToStr(VelWildcardParser_cpp::EntryOf(FSessionParam, Name));
}

QString TVelWildcardParser::Parse(const QString& S) {
  static const QRegularExpression LineBreak(QStringLiteral("\r\n|\r|\n"));
  QString text = S;
  if (text.contains(VelWildcardParser_cpp::AppendWhere)) {
    QString w = VelTrimBlanks(SessionText(QStringLiteral("wherestr")));
    // The condition "where x=1" becomes " AND ( x=1)". The parentheses keep an OR inside it from
    // widening the conditions before it; a blank condition just removes the marker. Doing this
    // before the split lets names inside the condition be filled like those of the text.
    if (!w.isEmpty()) {
      if (w.startsWith(QStringLiteral("where"), Qt::CaseInsensitive)) w.remove(0, 5);
      w = QStringLiteral(" AND (") + w + QLatin1Char(')');
    }
    text.replace(VelWildcardParser_cpp::AppendWhere, w);
  }
  FInputs = text.split(LineBreak);
  FOutputs.clear();
  for (const QString& input : std::as_const(FInputs)) {
    QString line = SubstituteLine(input, 0);
    // Only "$" asks for another round: a line left with just an unresolved "[name]" is finished,
    // while one with a lone "$" runs through all the rounds.
    for (int round = 0; round < VelWildcardParser_cpp::MaxExtraRounds && line.contains(QLatin1Char('$')); ++round)
      line = SubstituteLine(line, 0);
    FOutputs << line;
  }
  return VelTrimBlanks(FOutputs.join(QLatin1Char('\n')));
}

QString TVelWildcardParser::SubstituteLine(const QString& L, int Depth) const {
  if (L.isEmpty() || (!L.contains(QLatin1Char('$')) && !L.contains(QLatin1Char('[')))) return L;
  QString out;
  for (const QString& t : VelWildcardParser_cpp::Tokenize(L)) {
    if (!t.startsWith(QLatin1Char('$')) && !t.startsWith(QLatin1Char('['))) {
      out += t;
      continue;
    }
    const bool where = t.compare(QStringLiteral("$wherestr"), Qt::CaseInsensitive) == 0;
    const bool having = t.compare(QStringLiteral("$havingstr"), Qt::CaseInsensitive) == 0;
    if (where || having) {
      // A condition fragment: inserted as a condition, its own names filled.
      if (Depth >= VelWildcardParser_cpp::MaxConditionDepth) {
        // Copied as it stands, which ends the recursion when a condition text names itself or the
        // other one.
        out += t;
      } else {
        out += SubstituteLine(SessionText(where ? QStringLiteral("wherestr") : QStringLiteral("havingstr")), Depth + 1);
      }
      continue;
    }
    const QString value = ResolveToken(t);
    // Quotes are doubled here, so O'Neil goes in as O''Neil. Only a bracket value that itself
    // holds "$" or "[" goes in unchanged.
    if (t.startsWith(QLatin1Char('$')) || (!value.contains(QLatin1Char('$')) && !value.contains(QLatin1Char('['))))
      out += VelWildcardParser_cpp::DoubleQuotes(value);
    else
      out += value;
  }
  return out;
}

QString TVelWildcardParser::ResolveToken(const QString& T) const {
  if (T.startsWith(QLatin1Char('$'))) {
    const QString name = T.mid(1);
    if (name.isEmpty()) return T;
    // The order is the precedence: an Empty or Null entry counts as missing and lets the next set
    // answer.
    for (const TVelParameters* set : {FSessionParam, FRecordParam, FGlobalParam}) {
      const QVariant v = VelWildcardParser_cpp::EntryOf(set, name);
      if (!VarIsEmptyOrNull(v)) return VarToStr(v);
    }
    // A "$" name that no set holds disappears from the text, unlike an unknown bracket name, which
    // is kept as written.
    return QString();
  }
  const QString name = T.mid(1, T.size() - 2);
  if (name.isEmpty()) return T;
  // Without a session set the name goes on, prefix included, to the global lookup below.
  if (name.contains(VelWildcardParser_cpp::SessionPrefix) && FSessionParam)
    return SessionText(name.mid(VelWildcardParser_cpp::SessionPrefix.size()));
  if (name.startsWith(QLatin1Char('$'))) {
    bool ok = false;
    // "[$-1]" on 2024-03-01 gives 2024-02-29; text that is no whole number counts as 0 days and
    // gives today.
    const int days = name.mid(1).toInt(&ok);
    return VelNow().addDays(ok ? days : 0).toString(QStringLiteral("yyyy-MM-dd"));
  }
  const QVariant v = VelWildcardParser_cpp::EntryOf(FGlobalParam, name);
  if (!VarIsEmptyOrNull(v)) return VarToStr(v);
  return T;
}

QString ParseWildcards(const TVelParameters* GlobalParam, const TVelParameters* RecordParam,
                       const TVelParameters* SessionParam, const QString& Text) {
  TVelWildcardParser parser;
  parser.SetGlobalParam(GlobalParam);
  parser.SetRecordParam(RecordParam);
  parser.SetSessionParam(SessionParam);
  return parser.Parse(Text);
}

namespace VelWildcardParser_cpp {

// A number as the program writes it: optional minus, digits, optional
// decimals; nothing else.
bool IsFixedNumber(const QString& S) {
  // Stricter than a numeric conversion: "1e5", "+3" and ".5" do not match.
  static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
  return number.match(S).hasMatch();
}

}  // namespace VelWildcardParser_cpp

bool VelSubstituteSqlValues(const QString& Sql, const std::function<QString(const QString& Name)>& Value,
                            QString& Result, QString* RefusedName) {
  const auto find = [&Value](const QString& Text, int Pos) {
    TVelSqlValueToken token;
    if (Text.at(Pos) != u'$') return token;
    int end = Pos + 1;
    while (end < Text.size() && VelIsVariableNameChar(Text.at(end))) ++end;
    // A "$" with no name character after it is no token; its zero Length makes the caller copy it
    // as plain text.
    if (end == Pos + 1) return token;
    token.Length = end - Pos;
    token.Name = Text.mid(Pos + 1, end - Pos - 1);
    token.Value = Value(token.Name);
    return token;
  };
  return VelSubstituteSqlTokens(Sql, find, false, Result, RefusedName);
}

bool VelSubstituteSqlTokens(const QString& Sql, const TVelSqlTokenFinder& Find, bool AllowDates, QString& Result,
                            QString* RefusedName) {
  static const QRegularExpression date(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
  QString out;
  out.reserve(Sql.size());
  bool inLiteral = false;
  for (int i = 0; i < Sql.size();) {
    const QChar c = Sql.at(i);
    if (c == u'\'') {
      inLiteral = !inLiteral;  // a doubled quote toggles twice and stays inside
      out += c;
      ++i;
      continue;
    }
    // Find is asked at each position that is not a quote, inside literals too, because the literal
    // state decides how the value goes in and not whether it does.
    const TVelSqlValueToken token = Find(Sql, i);
    if (token.Length <= 0) {
      out += c;
      ++i;
      continue;
    }
    QString v = token.Value;
    if (!token.Raw && inLiteral) {
      v.replace(QStringLiteral("'"), QStringLiteral("''"));
    } else if (!token.Raw && !VelWildcardParser_cpp::IsFixedNumber(v) && !(AllowDates && date.match(v).hasMatch())) {
      if (RefusedName) *RefusedName = token.Name;
      return false;
    }
    out += v;
    // Skips the token in the source and never scans the inserted value, so a "$" in a value is not
    // filled again and its quotes cannot flip inLiteral.
    i += token.Length;
  }
  // Assigned only after the last token passed, which keeps Result untouched on a refusal.
  Result = out;
  return true;
}
