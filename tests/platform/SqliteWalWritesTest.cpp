// The log writes of SQLite connections, gathered into one write per commit
// (VelSqliteWalWrites): another connection, through the plain file system
// layer of the engine, reads every commit as soon as it is made, whatever
// its size; frames of a transaction that was rolled back never land on
// frames another connection wrote since; and the file stays whole.
#include "VelTestDb.h"
#include "platform/ado/VelSqliteConnection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QString>

namespace {

// A plain connection of the engine to the same file, without this system's
// layers.
struct TPlainSqlite {
  sqlite3* Db = nullptr;
  explicit TPlainSqlite(const QString& file) {
    EXPECT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &Db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(Db, 5000);
  }
  ~TPlainSqlite() { sqlite3_close(Db); }
  void Exec(const char* sql) { ASSERT_EQ(sqlite3_exec(Db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(Db); }
  qint64 Value(const char* sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(Db, sql, -1, &st, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(Db);
    qint64 v = -1;
    if (st && sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
  }
  QString Text(const char* sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(Db, sql, -1, &st, nullptr), SQLITE_OK) << sql;
    QString v;
    if (st && sqlite3_step(st) == SQLITE_ROW) v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return v;
  }
};

// Three tables and an index, so one commit writes several pages.
void MakeTables(TVelConnection& c) {
  c.ExecuteNative("CREATE TABLE a (id INTEGER PRIMARY KEY, t TEXT)");
  c.ExecuteNative("CREATE TABLE b (id INTEGER PRIMARY KEY, t TEXT)");
  c.ExecuteNative("CREATE TABLE l (id INTEGER PRIMARY KEY, stamp TEXT)");
  c.ExecuteNative("CREATE INDEX ix_l ON l (stamp)");
}

}  // namespace

// Commits of one page to several hundred kilobytes, each read at once by a
// plain connection; the plain connection's own commits are read back too.
TEST(SqliteWalWritesTest, EveryCommitIsReadByAnotherConnectionAtOnce) {
  TVelTestDb db(TVelTestEngine::SQLite);
  const TVelConnectionPtr c = db.Connect();
  MakeTables(*c);
  TPlainSqlite plain(db.Location());
  const struct {
    const char* name;
    int rows;       // rows a commit adds to each table
    int textSize;   // characters of each row's text
  } cases[] = {
      {"one row", 1, 10}, {"a few pages", 3, 1500}, {"more than one run of writes", 400, 1000}, {"one table page", 1, 3000},
  };
  qint64 rows = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    for (int round = 0; round < 3; ++round) {
      const QString text = QString(k.textSize, QChar(u'a' + round));
      TVelTransaction tx(*c);
      for (int i = 0; i < k.rows; ++i) {
        c->Execute("INSERT INTO a (t) VALUES (?)", {text});
        c->Execute("INSERT INTO b (t) VALUES (?)", {text});
        c->Execute("INSERT INTO l (stamp) VALUES (?)", {QString::number(rows + i)});
      }
      tx.Commit();
      rows += k.rows;
      ASSERT_EQ(plain.Value("SELECT count(*) FROM a"), rows);
      ASSERT_EQ(plain.Value("SELECT count(*) FROM l"), rows);
      ASSERT_EQ(plain.Value("SELECT sum(length(t)) FROM b WHERE id > (SELECT max(id) FROM b) - 1"), k.textSize);
      // And the other way round.
      plain.Exec("INSERT INTO l (stamp) VALUES ('plain')");
      ++rows;
      plain.Exec("INSERT INTO a (t) VALUES ('plain')");
      plain.Exec("INSERT INTO b (t) VALUES ('plain')");
      ASSERT_EQ(c->QueryValue("SELECT count(*) FROM l").toLongLong(), rows);
    }
  }
  EXPECT_EQ(plain.Text("PRAGMA integrity_check"), "ok");
}

// A transaction larger than the page cache writes frames before its end;
// rolled back, those frames are beyond the log's end, and the next commit
// of another connection takes their place. Written late, they would land on
// that commit's frames.
TEST(SqliteWalWritesTest, FramesOfARolledBackTransactionNeverLandOnLaterCommits) {
  TVelTestDb db(TVelTestEngine::SQLite);
  const TVelConnectionPtr c = db.Connect();
  MakeTables(*c);
  c->ExecuteNative("PRAGMA cache_size = 10");
  TPlainSqlite plain(db.Location());
  const QString text(2000, QChar(u'x'));
  for (int round = 0; round < 3; ++round) {
    {
      TVelTransaction tx(*c);
      for (int i = 0; i < 300; ++i) c->Execute("INSERT INTO a (t) VALUES (?)", {text});
    }  // rolled back right after the last frames went out
    for (int i = 0; i < 5; ++i) plain.Exec("INSERT INTO b (t) VALUES ('plain commit')");
    EXPECT_EQ(c->QueryValue("SELECT count(*) FROM a").toLongLong(), 0) << round;
    EXPECT_EQ(c->QueryValue("SELECT count(*) FROM b").toLongLong(), 5 * (round + 1)) << round;
    // The first connection writes again after the plain one.
    c->Execute("INSERT INTO l (stamp) VALUES (?)", {QString::number(round)});
    EXPECT_EQ(plain.Value("SELECT count(*) FROM l"), round + 1);
    EXPECT_EQ(plain.Value("SELECT count(*) FROM b WHERE t = 'plain commit'"), 5 * (round + 1));
    EXPECT_EQ(plain.Text("PRAGMA integrity_check"), "ok") << round;
  }
}

// The log is checkpointed and started again from its beginning, by either
// connection, between the commits of the other; the file, opened anew, holds
// every row.
TEST(SqliteWalWritesTest, CommitsFollowCheckpointsOfEitherConnection) {
  TVelTestDb db(TVelTestEngine::SQLite);
  qint64 rows = 0;
  {
    const TVelConnectionPtr c = db.Connect();
    MakeTables(*c);
    TPlainSqlite plain(db.Location());
    const QString text(800, QChar(u'y'));
    for (int round = 0; round < 6; ++round) {
      TVelTransaction tx(*c);
      for (int i = 0; i < 50; ++i) {
        c->Execute("INSERT INTO a (t) VALUES (?)", {text});
        c->Execute("INSERT INTO l (stamp) VALUES (?)", {QString::number(rows + i)});
      }
      tx.Commit();
      rows += 50;
      if (round % 2 == 0)
        plain.Exec("PRAGMA wal_checkpoint(RESTART)");
      else
        c->ExecuteNative("PRAGMA wal_checkpoint(TRUNCATE)");
      plain.Exec("INSERT INTO b (t) VALUES ('after the checkpoint')");
      ASSERT_EQ(plain.Value("SELECT count(*) FROM a"), rows) << round;
      ASSERT_EQ(c->QueryValue("SELECT count(*) FROM b").toLongLong(), round + 1) << round;
    }
  }
  TPlainSqlite reopened(db.Location());
  EXPECT_EQ(reopened.Value("SELECT count(*) FROM a"), rows);
  EXPECT_EQ(reopened.Value("SELECT count(DISTINCT stamp) FROM l"), rows);
  EXPECT_EQ(reopened.Text("PRAGMA integrity_check"), "ok");
}
