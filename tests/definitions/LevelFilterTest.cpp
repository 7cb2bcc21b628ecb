/*
 * Checks that generated where texts select the right rows on the engines the suite runs on. Both
 * database tests fill a small table with awkward values, select the database context that matches
 * the engine, run the generated condition and compare the ids found with a fixed set. The context
 * has to be set before the where text is built and is cleared at the end. A plain test without a
 * database pins the exact text of the level filter.
 */
#include "VelTestDb.h"
#include "core/VelDatabaseFactory.h"
#include "definitions/VelFunctionSchema.h"

#include <gtest/gtest.h>

#include <QSet>

// The hidden level filter is a where text the business server runs on the
// suite's engine: it must admit the same records on SQLite and PostgreSQL,
// whatever characters the level holds.
class LevelFilterTest : public TVelDbTest {};

TEST_P(LevelFilterTest, AdmitsTheSameRecordsOnEveryEngine) {
  Conn().ExecuteNative(QStringLiteral("CREATE TABLE lv (id INTEGER, hPersonLevel VARCHAR(50))"));
  // The position in this list becomes the row id that the cases below refer to. Row 0 has an empty
  // level and is expected for every filter; neighbours such as 0_\z and 0A\z differ only where a
  // wildcard would match both.
  const QStringList levels = {QString(),          QStringLiteral("01"),    QStringLiteral("01\\02"),
                              QStringLiteral("01\\02\\03"), QStringLiteral("011"),   QStringLiteral("02"),
                              QStringLiteral("0_"), QStringLiteral("0_\\z"), QStringLiteral("0A\\z"),
                              QStringLiteral("1%"), QStringLiteral("1%\\a"), QStringLiteral("1x\\a"),
                              QStringLiteral("o'k"), QStringLiteral("o'k\\1"), QStringLiteral("a!b\\c"),
                              QStringLiteral("a!!b\\c"), QStringLiteral("a*b\\c"), QStringLiteral("aXYb\\c"),
                              QStringLiteral("a?b\\c"), QStringLiteral("aZb\\c")};
  // The value is spliced into the statement as a literal, so its single quotes must be doubled.
  for (int i = 0; i < levels.size(); ++i)
    Conn().ExecuteNative(QStringLiteral("INSERT INTO lv (id, hPersonLevel) VALUES (%1, '%2')")
                             .arg(i)
                             .arg(QString(levels[i]).replace(QLatin1Char('\''), QStringLiteral("''"))));
  // A NULL level is neither equal to nor like anything in SQL, so id 99 is in none of the expected
  // sets.
  Conn().ExecuteNative(QStringLiteral("INSERT INTO lv (id, hPersonLevel) VALUES (99, NULL)"));

  // A level admits itself and what lies below it after a backslash: 01 takes rows 1, 2 and 3 but
  // not row 4, 011, which merely starts with the same characters.
  struct Case {
    QString level;
    QSet<int> ids;
  } cases[] = {
      {QStringLiteral("01"), {0, 1, 2, 3}},
      {QStringLiteral("01\\02"), {0, 2, 3}},
      {QStringLiteral("0_"), {0, 6, 7}},
      {QStringLiteral("1%"), {0, 9, 10}},
      {QStringLiteral("o'k"), {0, 12, 13}},
      {QStringLiteral("a!b"), {0, 14}},
      {QStringLiteral("a*b"), {0, 16}},
      {QStringLiteral("a?b"), {0, 18}},
  };
  SetCurrentDatabaseContext(&RequireDatabaseContext(IsPg() ? dbkSqlServer : dbkAccess));
  for (const Case& c : cases) {
    const QString where = VelLevelFilterWhere(QStringLiteral("lv"), c.level);
    const TVelRecordsetPtr rs = Conn().Query(QStringLiteral("SELECT lv.id FROM lv WHERE ") + where);
    // A set, because the query has no ORDER BY and the engines may return the rows in different
    // orders.
    QSet<int> got;
    for (rs->First(); !rs->Eof(); rs->Next()) got.insert(int(rs->AsInteger(0)));
    EXPECT_EQ(got, c.ids) << c.level.toStdString() << " / " << where.toStdString();
  }
  // The context is a global pointer, so it is cleared to keep this choice away from later tests.
  SetCurrentDatabaseContext(nullptr);
}

VEL_INSTANTIATE_DB_TEST(LevelFilterTest);

TEST(LevelFilter, WhereText) {
  EXPECT_EQ(VelLevelFilterWhere(QStringLiteral("crm"), QStringLiteral("0_1")),
            QStringLiteral("(crm.hPersonLevel = '' OR crm.hPersonLevel = '0_1' OR crm.hPersonLevel LIKE "
                           "'0!_1\\%' ESCAPE '!')"));
  // Access patterns read "*" as a wildcard: the prefix is compared exactly too.
  EXPECT_EQ(VelLevelFilterWhere(QStringLiteral("crm"), QStringLiteral("a*")),
            QStringLiteral("(crm.hPersonLevel = '' OR crm.hPersonLevel = 'a*' OR (crm.hPersonLevel LIKE 'a*\\%' "
                           "ESCAPE '!' AND LEFT(crm.hPersonLevel, 3) = 'a*\\'))"));
}

// A typed fragment in a LIKE condition is matched literally on every engine.
class LikeContainsTest : public TVelDbTest {};

TEST_P(LikeContainsTest, TypedTextIsMatchedLiterally) {
  Conn().ExecuteNative(QStringLiteral("CREATE TABLE lk (id INTEGER, sName VARCHAR(50))"));
  // Again the position is the id. Each special name has a neighbour that an unescaped pattern
  // would also match, such as 100%棉 and 1000棉 for the text 0%.
  const QStringList names = {QStringLiteral("中性笔"),  QStringLiteral("中性笔芯"), QStringLiteral("100%棉"),
                             QStringLiteral("1000棉"),  QStringLiteral("a_b"),      QStringLiteral("axb"),
                             QStringLiteral("a!b"),     QStringLiteral("a*b"),      QStringLiteral("aXYb"),
                             QStringLiteral("a?b"),     QStringLiteral("aZb"),      QStringLiteral("o'k")};
  // Bound parameters carry the quote in o'k as it is, so no doubling is needed here.
  for (int i = 0; i < names.size(); ++i)
    Conn().Execute(QStringLiteral("INSERT INTO lk (id, sName) VALUES (?, ?)"), {i, names[i]});
  // An empty text puts no limit on the name, so all twelve rows are expected.
  struct Case {
    QString text;
    QSet<int> ids;
  } cases[] = {
      {QStringLiteral("性笔"), {0, 1}}, {QStringLiteral("0%"), {2}},   {QStringLiteral("a_b"), {4}},
      {QStringLiteral("a!b"), {6}},     {QStringLiteral("a*b"), {7}},  {QStringLiteral("a?b"), {9}},
      {QStringLiteral("o'k"), {11}},    {QString(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
  };
  SetCurrentDatabaseContext(&RequireDatabaseContext(IsPg() ? dbkSqlServer : dbkAccess));
  for (const Case& c : cases) {
    const QString where = VelSqlLikeContains(QStringLiteral("lk.sName"), c.text);
    const TVelRecordsetPtr rs = Conn().Query(QStringLiteral("SELECT lk.id FROM lk WHERE ") + where);
    QSet<int> got;
    for (rs->First(); !rs->Eof(); rs->Next()) got.insert(int(rs->AsInteger(0)));
    EXPECT_EQ(got, c.ids) << c.text.toStdString() << " / " << where.toStdString();
  }
  SetCurrentDatabaseContext(nullptr);
}

VEL_INSTANTIATE_DB_TEST(LikeContainsTest);
