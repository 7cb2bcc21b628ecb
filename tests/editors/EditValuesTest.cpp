/*
 * Checks the fixed, locale-independent texts for dates and numbers, and the SQL conditions built
 * from query terms. Terms are tested one by one first, then joined into a where text.
 */
#include "editors/VelEditValues.h"
#include "editors/VelQueryWhere.h"

#include <gtest/gtest.h>

namespace EditValuesTest {

TEST(EditValues, ReadsAndWritesTheFixedFormats) {
  EXPECT_EQ(VelValueText(QDate(2026, 3, 4)), QStringLiteral("2026-03-04"));
  EXPECT_EQ(VelValueText(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))), QStringLiteral("2026-03-04 05:06:07"));
  EXPECT_EQ(VelValueText(2.5), QStringLiteral("2.5"));
  EXPECT_EQ(VelFixedDateTime(QStringLiteral("2026-03-04")).toDate(), QDate(2026, 3, 4));
  EXPECT_EQ(VelFixedDateTime(QStringLiteral("12:30")).toTime(), QTime(12, 30));
  EXPECT_FALSE(VelFixedDateTime(QStringLiteral("04.03.2026")).isValid());
  bool ok = true;
  // A decimal comma is refused through ok rather than read as 1 or 15.
  VelFixedNumber(QStringLiteral("1,5"), &ok);
  EXPECT_FALSE(ok);
}

TEST(QueryWhere, WritesEachMatchKindAsTheEditorsDo) {
  struct Case {
    TVelQueryTerm Term;
    QString Expected;
  };
  const QString T = QStringLiteral("demo_edit");
  // Numbers are written bare, so their text must be a number throughout; strings are quoted with
  // inner quotes doubled. An empty text, a LIKE match on an integer or a name with other
  // characters yields an empty term.
  const Case cases[] = {
      {{mtGreatThenOrEqual, T, "dDate", dtDate, "2026-01-01"}, "demo_edit.dDate >= '2026-01-01'"},
      {{mtLessThenOrEqual, T, "dDate", dtDate, "2026-01-31"}, "demo_edit.dDate <= '2026-01-31'"},
      {{mtEqual, "", "F", dtInteger, "5"}, "F =  5"},
      {{mtGreatThen, "", "F", dtFloat, "-2.50"}, "F >  -2.50"},
      {{mtLessThen, "", "F", dtString, "b"}, "F <  'b'"},
      {{mtUnequal, "", "F", dtString, "b"}, "F <> 'b'"},
      {{mtContains, T, "sName", dtString, "O'Neil"}, "demo_edit.sName LIKE '%O''Neil%'"},
      {{mtStartsWith, "", "sName", dtString, "A"}, "sName LIKE 'A%'"},
      {{mtEndsWith, "", "sName", dtString, "A"}, "sName LIKE '%A'"},
      // refused or left out
      {{mtEqual, "", "F", dtInteger, "5 OR 1=1"}, ""},
      {{mtContains, "", "F", dtInteger, "5"}, ""},
      {{mtEqual, "", "F", dtString, ""}, ""},
      {{mtNone, "", "F", dtString, "x"}, ""},
      {{mtEqual, "t; DROP TABLE x", "F", dtString, "x"}, ""},
      {{mtEqual, "", "F)", dtString, "x"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(VelQueryTermText(c.Term), c.Expected) << c.Term.Text.toStdString();
  // cases[9] is the refused "5 OR 1=1": it drops out without leaving a stray "and". The indexes
  // depend on the table's order.
  EXPECT_EQ(VelQueryWhereString({cases[0].Term, cases[9].Term, cases[1].Term}),
            QStringLiteral("demo_edit.dDate >= '2026-01-01' and demo_edit.dDate <= '2026-01-31'"));
  EXPECT_EQ(VelQueryWhereString({}), QString());
}

}  // namespace EditValuesTest
