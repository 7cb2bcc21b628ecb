// The log writes of SQLite connections, gathered into one write per commit
// (VelSqliteWalWrites): another connection, through the plain file system
// layer of the engine, reads every commit as soon as it is made, whatever
// its size; frames of a transaction that was rolled back never land on
// frames another connection wrote since; and the file stays whole.
#include "VelTestDb.h"
#include "platform/ado/VelSqliteConnection.h"
#include "platform/ado/VelSqliteWalWrites.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace {

// A connection of the engine to the same file: plain, without this
// system's layers, or through the given file system layer.
struct TPlainSqlite {
  sqlite3* Db = nullptr;
  explicit TPlainSqlite(const QString& file, const char* vfs = nullptr) {
    EXPECT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs), SQLITE_OK);
    sqlite3_busy_timeout(Db, 5000);
  }
  ~TPlainSqlite() { sqlite3_close(Db); }
  void Exec(const char* sql) { ASSERT_EQ(sqlite3_exec(Db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(Db); }
  // The primary result code of a statement.
  int Try(const char* sql) { return sqlite3_exec(Db, sql, nullptr, nullptr, nullptr) & 0xff; }
  qint64 Value(const char* sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(Db, sql, -1, &st, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(Db);
    qint64 v = -1;
    if (st && sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
  }
  std::string Text(const char* sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(Db, sql, -1, &st, nullptr), SQLITE_OK) << sql;
    std::string v;
    if (st && sqlite3_step(st) == SQLITE_ROW) v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return v;
  }
};

// A connection through the layer, set as the system's connections are (the
// log written ahead, synced at checkpoints), with a page cache of ten
// pages: a transaction of a few dozen pages writes frames before its
// commit, and the layer holds the last of them.
struct TLayerSqlite : TPlainSqlite {
  explicit TLayerSqlite(const QString& file) : TPlainSqlite(file, VelSqliteGatheringVfs()) {
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    Exec("PRAGMA cache_size=10");
  }
};

// The size of the database's log in the file system.
qint64 LogSize(const QString& file) { return QFileInfo(file + QStringLiteral("-wal")).size(); }

// Adds Rows rows of 2000 characters to table a.
std::string InsertRows(int rows) {
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
         ") INSERT INTO a (t) SELECT hex(randomblob(1000)) FROM n";
}

// Table a of 20 rows in a new database, made through the layer.
void TwentyRows(TLayerSqlite& layer) {
  layer.Exec("CREATE TABLE a (id INTEGER PRIMARY KEY, t TEXT)");
  layer.Exec(InsertRows(20).c_str());
}
struct TTwentyRowsDb {
  TVelTestDb Db{TVelTestEngine::SQLite};
  QString File = Db.Location();
  TLayerSqlite Layer{File};
  TTwentyRowsDb() { TwentyRows(Layer); }
};

// Lowers the process's largest file size while it lives: a write past it
// fails (EFBIG) as on a full disk, rather than ending the process.
struct TFileSizeLimit {
  rlimit Old{};
  void (*OldHandler)(int) = nullptr;
  explicit TFileSizeLimit(qint64 bytes) {
    getrlimit(RLIMIT_FSIZE, &Old);
    OldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = Old;
    lowered.rlim_cur = rlim_t(bytes);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &Old);
    signal(SIGXFSZ, OldHandler);
  }
};

bool IsWriteError(int rc) { return rc == SQLITE_IOERR || rc == SQLITE_FULL; }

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

// The frames the layer holds in a transaction that wrote pages before its
// commit, and each later step: one of the same connection that needs them
// in the file writes them first (the log grows at that step), another
// connection neither meets them nor writes them. The transaction then
// commits whole, or is gone whole.
TEST(SqliteWalWritesTest, FramesHeldInATransactionMeetEveryLaterStep) {
  enum class TLog { Grows, Stays, Any };
  const struct {
    const char* name;
    std::function<void(TLayerSqlite& layer, TPlainSqlite& plain)> step;  // while the frames are held
    TLog log;
    qint64 rows;  // rows of table a afterwards (20 before the transaction)
    bool commits; // else the step ended the transaction
    const char* before = nullptr;  // settings before the transaction
  } cases[] = {
      {"a read of the same transaction",
       [](TLayerSqlite& layer, TPlainSqlite&) { EXPECT_EQ(layer.Value("SELECT count(*) FROM a"), 220); }, TLog::Grows, 220,
       true},
      {"another connection reads",
       [](TLayerSqlite&, TPlainSqlite& plain) {
         EXPECT_EQ(plain.Value("SELECT count(*) FROM a"), 20);
         EXPECT_EQ(plain.Text("PRAGMA integrity_check"), "ok");
       },
       TLog::Stays, 220, true},
      {"another connection checkpoints",
       [](TLayerSqlite&, TPlainSqlite& plain) {
         plain.Exec("PRAGMA wal_checkpoint(PASSIVE)");
         EXPECT_EQ(plain.Value("SELECT count(*) FROM a"), 20);
       },
       TLog::Stays, 220, true},
      {"rolled back", [](TLayerSqlite& layer, TPlainSqlite&) { layer.Exec("ROLLBACK"); }, TLog::Grows, 20, false},
      {"a savepoint rolled back, then more rows",
       [](TLayerSqlite& layer, TPlainSqlite&) {
         layer.Exec("SAVEPOINT s");
         layer.Exec(InsertRows(100).c_str());
         layer.Exec("ROLLBACK TO s");
         layer.Exec("RELEASE s");
         layer.Exec(InsertRows(10).c_str());
       },
       TLog::Any, 230, true},
      // The shared index maps a further page of it for the frames beyond
      // its first 4062.
      {"more frames than the shared index's first page indexes",
       [](TLayerSqlite& layer, TPlainSqlite&) { layer.Exec(InsertRows(9000).c_str()); }, TLog::Any, 9220, true},
      {"full syncs", [](TLayerSqlite&, TPlainSqlite&) {}, TLog::Any, 220, true, "PRAGMA synchronous=FULL"},
      {"the log emptied before, full syncs", [](TLayerSqlite&, TPlainSqlite&) {}, TLog::Any, 220, true,
       "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA synchronous=FULL"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TTwentyRowsDb made;
    const QString& file = made.File;
    TLayerSqlite& layer = made.Layer;
    TPlainSqlite plain(file);
    if (k.before) layer.Exec(k.before);
    layer.Exec("BEGIN");
    layer.Exec(InsertRows(200).c_str());
    const qint64 held = LogSize(file);
    k.step(layer, plain);
    if (k.log == TLog::Grows) { EXPECT_GT(LogSize(file), held); }
    if (k.log == TLog::Stays) { EXPECT_EQ(LogSize(file), held); }
    if (k.commits) layer.Exec("COMMIT");
    EXPECT_EQ(plain.Value("SELECT count(*) FROM a"), k.rows);
    EXPECT_EQ(plain.Text("PRAGMA integrity_check"), "ok");
    // Another connection's commit after it, read back by the first.
    plain.Exec("INSERT INTO a (t) VALUES ('plain')");
    EXPECT_EQ(layer.Value("SELECT count(*) FROM a"), k.rows + 1);
  }
}

// A write of the log that fails (here: past the process's largest file
// size) is answered to the engine by the step that wrote, or for held
// frames by the step that needed them (the engine then rolls back): the
// transaction is gone whole, every earlier commit is in the file, and the
// connection commits again once the file can grow.
TEST(SqliteWalWritesTest, AFailedWriteFailsItsTransactionAndLosesNoCommit) {
  const struct {
    const char* name;
    int heldRows;         // rows of an open transaction before the log stops growing (its frames held)
    std::string limited;  // the statement run while the log cannot grow
    bool fails;           // with a write error (else it succeeds)
    // The failure may be answered once more, to the next statement: when
    // nothing answered it before the transaction ended.
    bool mayAnswerAgain;
  } cases[] = {
      {"the commit of a few pages", 0, InsertRows(3), true, false},
      {"a transaction larger than one write", 0, InsertRows(150), true, false},
      // The engine rolls the transaction back on the read's error.
      {"frames held at a read of the same transaction", 40, "SELECT count(*) FROM a", true, false},
      {"frames held when the transaction is rolled back", 40, "ROLLBACK", false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TTwentyRowsDb made;
    const QString& file = made.File;
    TLayerSqlite& layer = made.Layer;
    layer.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    layer.Exec(InsertRows(5).c_str());
    if (k.heldRows > 0) {
      layer.Exec("BEGIN");
      layer.Exec(InsertRows(k.heldRows).c_str());
    }
    {
      // The log may not grow beyond what it holds now.
      const TFileSizeLimit limit(LogSize(file));
      const int answer = layer.Try(k.limited.c_str());
      EXPECT_EQ(answer != SQLITE_OK, k.fails) << answer;
      EXPECT_TRUE(answer == SQLITE_OK || IsWriteError(answer)) << answer;
    }
    // The transaction is gone.
    EXPECT_EQ(sqlite3_get_autocommit(layer.Db), 1);
    int next = layer.Try("INSERT INTO a (t) VALUES ('next')");
    if (k.mayAnswerAgain && IsWriteError(next)) next = layer.Try("INSERT INTO a (t) VALUES ('next')");
    EXPECT_EQ(next, SQLITE_OK);
    TPlainSqlite plain(file);
    EXPECT_EQ(plain.Text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(plain.Value("SELECT count(*) FROM a"), 25 + 1);
    EXPECT_EQ(plain.Value("SELECT count(*) FROM a WHERE t = 'next'"), 1);
  }
}

// On a full disk the engine answers SQLITE_FULL, which undoes only the
// statement that met it: a transaction whose held frames could not be
// written must still not commit once there is room again. Runs in a process
// of its own with a small file system mounted for it alone (skipped
// where no file system can be mounted).
TEST(SqliteWalWritesTest, FramesLostOnAFullDiskNeverCommit) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray at = dir.path().toUtf8();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool own = unshare(CLONE_NEWNS) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
    if (!own || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", at.constData(), "tmpfs", 0, "size=1m") != 0)
      _exit(77);
    {
      const QString file = dir.filePath(QStringLiteral("full.sqlite"));
      TLayerSqlite layer(file);
      TwentyRows(layer);
      layer.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
      // Room for 48 KiB more.
      struct statvfs fs {};
      EXPECT_EQ(statvfs(at.constData(), &fs), 0);
      const qint64 used = qint64(fs.f_blocks - fs.f_bfree) * qint64(fs.f_frsize);
      const QByteArray size = "size=" + QByteArray::number((used + 48 * 1024) / 1024) + "k";
      EXPECT_EQ(mount(nullptr, at.constData(), nullptr, MS_REMOUNT, size.constData()), 0);
      layer.Exec("BEGIN");
      layer.Exec(InsertRows(40).c_str());  // more than there is room for, held by the layer
      // Reads pages the layer holds: their write meets the full disk. A
      // statement that may fail a constraint on the way undoes itself
      // alone, and the transaction goes on.
      EXPECT_EQ(layer.Try("INSERT INTO a (id, t) SELECT id + 1000, t FROM a WHERE id <= 30"), SQLITE_FULL);
      EXPECT_EQ(sqlite3_get_autocommit(layer.Db), 0);
      EXPECT_EQ(mount(nullptr, at.constData(), nullptr, MS_REMOUNT, "size=4m"), 0);
      const int commit = layer.Try("COMMIT");
      EXPECT_TRUE(IsWriteError(commit)) << commit;
      layer.Try("ROLLBACK");
      EXPECT_EQ(layer.Try("INSERT INTO a (t) VALUES ('next')"), SQLITE_OK);
      TPlainSqlite plain(file);
      EXPECT_EQ(plain.Text("PRAGMA integrity_check"), "ok");
      EXPECT_EQ(plain.Value("SELECT count(*) FROM a"), 21);
    }
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no file system can be mounted for the test here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the failures above, of the process on the full file system";
}

namespace {

// Rows of transaction N: most write a few pages, every seventh more than
// one write of the layer and more than the page cache holds.
int PartsOf(int n) { return n % 7 == 0 ? 120 : 1 + n % 4; }

// The other process: commits transactions 1, 2, ... through the system's
// connection, each its rows in t and its number in done, and writes each
// number to Acks once committed. Ends only when killed.
[[noreturn]] void CommitUntilKilled(const TVelTestDb& db, int acks) {
  try {
    const TVelConnectionPtr c = db.Connect();
    c->ExecuteNative("PRAGMA cache_size = 20");
    qint32 n = c->QueryRowNative("SELECT n FROM done").value(0).toInt();
    const QString payload(1500, QChar(u'p'));
    for (;;) {
      ++n;
      TVelTransaction tx(*c);
      for (int part = 0; part < PartsOf(n); ++part)
        c->ExecuteNative("INSERT INTO t (n, part, payload) VALUES (?, ?, ?)", {n, part, payload});
      c->ExecuteNative("UPDATE done SET n = ?", {n});
      tx.Commit();
      if (write(acks, &n, sizeof n) != sizeof n) _exit(3);
    }
  } catch (...) {
    _exit(2);
  }
}

}  // namespace

// Another process commits numbered transactions through the system's
// connection and is killed at random moments; the file, opened plainly,
// is whole and holds every transaction that process saw committed and at
// most the one it was committing, each with all its rows. The kill loses
// no written byte (the system keeps them), so a commit the layer still
// held would show as missing.
TEST(SqliteWalWritesTest, AProcessKilledAtAnyMomentLeavesEveryCommitWhole) {
  TVelTestDb db(TVelTestEngine::SQLite);
  {
    const TVelConnectionPtr c = db.Connect();
    c->ExecuteNative("CREATE TABLE t (n INTEGER, part INTEGER, payload TEXT, PRIMARY KEY (n, part))");
    c->ExecuteNative("CREATE TABLE done (n INTEGER)");
    c->ExecuteNative("INSERT INTO done (n) VALUES (0)");
  }  // no connection of this process crosses the fork
  std::mt19937 random(20261217);
  qint64 last = 0;
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      CommitUntilKilled(db, pipeFds[1]);
    }
    close(pipeFds[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 300)(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the committing process ended by itself with " << WEXITSTATUS(status);
    qint64 acked = last;
    qint32 n = 0;
    while (read(pipeFds[0], &n, sizeof n) == sizeof n) acked = n;
    close(pipeFds[0]);

    TPlainSqlite plain(db.Location());
    ASSERT_EQ(plain.Text("PRAGMA integrity_check"), "ok");
    last = plain.Value("SELECT n FROM done");
    EXPECT_GE(last, acked);
    EXPECT_LE(last, acked + 1);
    EXPECT_EQ(plain.Value("SELECT count(DISTINCT n) FROM t"), last);
    EXPECT_EQ(plain.Value("SELECT coalesce(max(n), 0) FROM t"), last);
    EXPECT_EQ(plain.Value("SELECT count(*) FROM (SELECT n, count(*) AS c FROM t GROUP BY n) "
                          "WHERE c <> CASE WHEN n % 7 = 0 THEN 120 ELSE 1 + n % 4 END"),
              0);
  }
  EXPECT_GT(last, 8);
}
