/*
 * Checks how "$name" and "[name]" in queries and paths are filled from parameter sets, and how
 * values are put into SQL. TSets holds the three sets and hands them to ParseWildcards; a test
 * fills them and compares the parsed text. Values may hold names themselves, so filling goes on in
 * rounds, up to a limit. VelSubstituteSqlValues is tested apart: it takes a lookup function and
 * either gives the finished text or names the variable it refused.
 */
#include "base/VelVariant.h"
#include "core/VelParameters.h"
#include "core/VelWildcardParser.h"
#include "VelTestClock.h"

#include <gtest/gtest.h>

namespace WildcardParserTest {

struct TSets {
  TVelParameters Global, Record, Session;
  // Without the session flag a null pointer is passed, which is a call with no session set, not
  // with an empty one.
  QString Parse(const QString& s, bool withSession = true) {
    return ParseWildcards(&Global, &Record, withSession ? &Session : nullptr, s);
  }
};

struct TCase {
  const char* Text;
  const char* Expected;
};


TEST(WildcardParser, FillsNamesFromTheSets) {
  // Fixes today for the "[$n]" cases, where n is a number of days to add: "[$1]" gives the 26th
  // and "[$-2]" the 23rd. Without a readable number nothing is added.
  TVelFixedClock clock(2013, 3, 25, 23, 30);
  TSets p;
  p.Session.SetValue(QStringLiteral("rid"), 5);
  p.Session.SetValue(QStringLiteral("user"), QStringLiteral("张三"));
  // A Null does not count as found, so the search goes on to Record, which comes before Global.
  p.Session.SetValue(QStringLiteral("shadowed"), VarNull());
  p.Record.SetValue(QStringLiteral("shadowed"), QStringLiteral("record"));
  p.Record.SetValue(QStringLiteral("name"), QStringLiteral("O'Neil"));
  // Inside quotes the apostrophe is doubled, "$y" is filled from Global in a later round, and
  // "[x]" stays because no set knows it.
  p.Record.SetValue(QStringLiteral("odd"), QStringLiteral("it's [x] $y"));
  p.Global.SetValue(QStringLiteral("shadowed"), QStringLiteral("global"));
  p.Global.SetValue(QStringLiteral("运行信息.运行目录"), QStringLiteral("/opt/velmor"));
  p.Global.SetValue(QStringLiteral("数量"), 12);
  p.Global.SetValue(QStringLiteral("quoted"), QStringLiteral("d'Arc"));
  p.Global.SetValue(QStringLiteral("y"), QStringLiteral("Y"));
  // Takes two rounds: "[indirect]" first becomes "it's $rid", then "it's 5".
  p.Global.SetValue(QStringLiteral("indirect"), QStringLiteral("it's $rid"));
  p.Global.SetValue(QStringLiteral("a]"), QStringLiteral("odd name"));

  // Unknown names differ by their form: "$missing" becomes empty, while "[missing.name]" stays as
  // written, except behind the prefix 会话参数, where it becomes empty too. Capitals in names do not
  // matter, so "$RID" finds "rid". The finished text loses its outer blanks and gets plain "\n"
  // breaks, but keeps an empty line in the middle.
  const TCase cases[] = {
      {"select * from t where id=$rid", "select * from t where id=5"},
      {"$user:$RID.", "张三:5."},
      {"name='$name'", "name='O''Neil'"},
      // "$" values are always quoted safely, whatever they hold.
      {"x='$odd'", "x='it''s [x] Y'"},
      {"$shadowed", "record"},
      {"$数量 件", "12 件"},
      // Characters beyond ASCII belong to the name: this name is "数量件".
      {"$数量件", ""},
      {"[运行信息.运行目录]/Temp", "/opt/velmor/Temp"},
      {"[missing.name] and [rid]", "[missing.name] and [rid]"},
      {"'[quoted]'", "'d''Arc'"},
      // A bracketed value that holds names is inserted as it is, then filled.
      {"[indirect]", "it's 5"},
      {"[会话参数.user]|[会话参数.none]|", "张三||"},
      {"[$1] [$-2] [$abc] [$]", "2013-03-26 2013-03-23 2013-03-25 2013-03-25"},
      // "[a]b" is one token named "a]"; "[a]" is named "a", which is missing.
      {"[a]b [a]", "odd name [a]"},
      {"[] $ $missing.", "[] $ ."},
      {"no names at all", "no names at all"},
      {"  line one $rid\r\n\r\nline three  \n", "line one 5\n\nline three"},
  };
  for (const TCase& c : cases) EXPECT_EQ(p.Parse(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Expected)) << c.Text;
}

TEST(WildcardParser, ConditionTextsStayConditions) {
  TSets p;
  p.Session.SetValue(QStringLiteral("rid"), 7);
  p.Session.SetValue(QStringLiteral("wherestr"), QStringLiteral("where name='x' and id=$rid"));
  p.Session.SetValue(QStringLiteral("havingstr"), QStringLiteral("sum(a)>1"));
  // The quotes in a condition text are SQL and are not doubled, unlike those in ordinary values,
  // and the "$rid" inside it is filled as well.
  EXPECT_EQ(p.Parse(QStringLiteral("select * from t $WhereStr group by a having $havingstr")),
            QStringLiteral("select * from t where name='x' and id=7 group by a having sum(a)>1"));
  // The leading "where" is replaced by AND and the rest put in parentheses, so an "or" in it could
  // not reach beyond them. The blank after "where" stays, hence "( name".
  EXPECT_EQ(p.Parse(QStringLiteral("select * from t where 1=1 @appendwherestr order by a")),
            QStringLiteral("select * from t where 1=1  AND ( name='x' and id=7) order by a"));

  p.Session.SetValue(QStringLiteral("wherestr"), QStringLiteral("  b=2 "));
  EXPECT_EQ(p.Parse(QStringLiteral("where a=1@appendwherestr")), QStringLiteral("where a=1 AND (b=2)"));
  p.Session.SetValue(QStringLiteral("wherestr"), QStringLiteral(""));
  // An empty condition adds nothing at all, as "AND ()" would be no valid SQL.
  EXPECT_EQ(p.Parse(QStringLiteral("where a=1 @appendwherestr")), QStringLiteral("where a=1"));
  // "@AppendWhereStr" is not the keyword: capitals count.
  EXPECT_EQ(p.Parse(QStringLiteral("x @AppendWhereStr")), QStringLiteral("x @AppendWhereStr"));

  // Without a session set the condition texts are empty.
  EXPECT_EQ(p.Parse(QStringLiteral("select 1 $wherestr$havingstr @appendwherestr"), false), QStringLiteral("select 1"));
}

TEST(WildcardParser, ValuesThatNameThemselvesEnd) {
  TSets p;
  p.Session.SetValue(QStringLiteral("wherestr"), QStringLiteral("a=1 or $wherestr"));
  p.Global.SetValue(QStringLiteral("loop"), QStringLiteral("x$loop"));
  // Each round puts another "a=1 or " in front of the name; the bound on the size shows that this
  // ends.
  const QString where = p.Parse(QStringLiteral("$wherestr"));
  EXPECT_TRUE(where.startsWith(QStringLiteral("a=1 or a=1 or ")));
  EXPECT_LT(where.size(), 1000);
  // Each round turns "$loop" into "x$loop", so the number of x counts the rounds, and the last
  // name stays unfilled.
  EXPECT_EQ(p.Parse(QStringLiteral("$loop")), QStringLiteral("xxxxxxxxxxxx$loop")) << "twelve rounds, then it stops";
}

}  // namespace WildcardParserTest

namespace SqlValuesTest {

TEST(SqlValues, QuotesInsideLiteralsAndTakesOnlyNumbersOutside) {
  const QHash<QString, QString> values{{QStringLiteral("sName"), QStringLiteral("O'Neil")},
                                       {QStringLiteral("rid"), QStringLiteral("15")},
                                       {QStringLiteral("bad"), QStringLiteral("1 OR 1=1")},
                                       {QStringLiteral("neg"), QStringLiteral("-2.50")},
                                       {QStringLiteral("empty"), QString()}};
  // An unknown name looks up as a null text, so outside quotes a missing name is refused just like
  // an empty value.
  const auto value = [&](const QString& n) { return values.value(n); };
  // Inside quotes any value may stand, with its quotes doubled; outside nothing marks where a
  // value ends, so only a number is taken. A doubled quote does not close the literal, so in
  // 'it''s $bad' the name still counts as inside.
  const struct {
    const char* Sql;
    bool Ok;
    const char* Expected;  // the result, or the refused name
  } cases[] = {
      {"sName LIKE '%$sName%'", true, "sName LIKE '%O''Neil%'"},
      {"rid = $rid", true, "rid = 15"},
      {"rid = $neg AND s = '$rid'", true, "rid = -2.50 AND s = '15'"},
      {"s = 'it''s $bad' AND rid = $rid", true, "s = 'it''s 1 OR 1=1' AND rid = 15"},
      {"rid = $bad", false, "bad"},
      {"rid = $empty", false, "empty"},
      {"rid = $missing", false, "missing"},
      {"s = '$empty'", true, "s = ''"},
      {"price > 5 $ 'x'", true, "price > 5 $ 'x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    // Filled beforehand to show that a refusal leaves the caller's result alone.
    QString result = QStringLiteral("untouched"), refused;
    EXPECT_EQ(VelSubstituteSqlValues(QString::fromUtf8(c.Sql), value, result, &refused), c.Ok);
    if (c.Ok) EXPECT_EQ(result, QString::fromUtf8(c.Expected));
    else {
      EXPECT_EQ(refused, QString::fromUtf8(c.Expected));
      EXPECT_EQ(result, QStringLiteral("untouched"));
    }
  }
}

}  // namespace SqlValuesTest
