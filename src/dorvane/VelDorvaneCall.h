#pragma once
// One remote call inside the business server: the three parameter strings,
// the suite's connection (inside the call's transaction), the logged-on
// user taken from the session, and the answer being built.
//
// A method runs inside the transaction the dispatcher opened; it never
// opens one of its own. It reports a failure by raising EVelError (the
// transaction is rolled back, the caller gets result 0 and the message);
// setting Result.result = 0 without raising keeps what it wrote.
#include "core/VelParameters.h"
#include "dorvane/VelSuiteLocator.h"
#include "platform/com/VelBusinessServer.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <any>
#include <functional>
#include <memory>

// User levels (glAll .. glDeveloper).
enum TVelUserLevel {
  ulAll = 0,
  ulCommon = 1,
  ulAdvanced = 2,
  ulAdmin = 3,  // from here on every grant check passes
  ulMaintain = 4,
  ulDesign = 5,
  ulDeveloper = 6,
};

struct TVelDorvaneOptions {
  // A log-on session ends after this long without a call.
  int SessionIdleMinutes = 12 * 60;
  // After this many failed log-ons in a row for one log-on name, every
  // further attempt is answered only after a growing delay.
  int FailureThreshold = 3;
  int FailureDelayMs = 500;
  int FailureDelayMaxMs = 8000;
  // Per-call bounds: rows and bytes of an answer, and the size of one
  // stored value (pictures, rich text, uploaded files).
  int MaxAnswerRows = 500000;
  qint64 MaxAnswerBytes = qint64(512) * 1024 * 1024;
  int MaxStoredMB = 50;
};

struct TVelSessionUser {
  QString UserCode;
  QString UserName;
  QString Dept;
  QString Post;
  QString PersonLevel;
  QString OrgLevel;
  int Level = 0;
  QString TokenHash;
};

// The tables' columns VelDataTables read during one call.
struct TVelTableMemo;

class TVelCallContext {
public:
  TVelCallContext(const IVelSuiteLocator& locator, const TVelDorvaneOptions& options, const QVariant& global,
                  const QVariant& record, const QVariant& session);

  // The suite and its connection, set by the dispatcher (not for methods
  // that need no suite).
  void Attach(const TVelSuiteInfo& suite, TVelConnection& db);
  TVelConnection& Db() const;
  const TVelSuiteInfo& Suite() const { return FSuite; }

  const IVelSuiteLocator& Locator;
  const TVelDorvaneOptions& Options;
  TVelParameters Global;   // a copy of the caller's values
  TVelParameters Session;  // a copy of the caller's values
  QVariant RecordRaw;      // the record string as sent (some methods send a plain recordset)
  QVariant SessionRaw;     // the session string as sent (SaveParam sends a plain recordset)
  TVelSessionUser User;    // valid once the session is checked
  bool LoggedOn = false;
  // "用户信息.用户姓名" as the call sent it: the user an administrator's
  // call about another user names (TargetUser). Nothing else reads it.
  QString NamedUser;
  TVelCallResult Result;
  // What the method's Prepare step found, for its handler.
  std::any Prepared;
  // Filled by VelDataTables::Columns: a record action asks for the same
  // table's columns several times in one call.
  std::shared_ptr<TVelTableMemo> TableMemo;
  // The suite's design stamp as the dispatcher read it for this call (-1:
  // none, so nothing read of the design is kept beyond the call) and the
  // connection's design writes when the call began.
  qint64 DesignStamp = -1;
  int DesignWritesAtStart = 0;
  // The call runs without the suite's write lock (a reading method's first
  // run).
  bool ReadOnly = false;

  QString GlobalText(const QString& name) const { return Global.GetValue(name).toString(); }
  QString SessionText(const QString& name) const { return Session.GetValue(name).toString(); }

  // SQL of both engines with "?" placeholders (no dialect translation).
  TVelRecordsetPtr Query(const QString& sql, const QVariantList& params = {}) const;
  int Exec(const QString& sql, const QVariantList& params = {}) const;
  // The rows of a statement that answers the caller (in the engine's own
  // dialect), at most Options.MaxAnswerRows of them: a statement that
  // would give more fails with the user's message instead of loading them.
  TVelRecordsetPtr AnswerQuery(const QString& sql, const QVariantList& params = {}) const;
  // AnswerQuery with the connection unable to write: on PostgreSQL the
  // rest of the call's transaction is read-only, on SQLite a statement
  // that would write is refused before it runs. sql is in the engine's own dialect.
  TVelRecordsetPtr AnswerReadOnly(const QString& sql, const QVariantList& params = {}) const;
  // Updates the row of a suite table with these key values (texts compared
  // ignoring capitals), or adds it when there is none.
  void Upsert(const QString& table, const QVariantMap& key, const QVariantMap& values) const;
  bool IsPostgreSQL() const { return Db().Engine() == TVelDbEngine::dePostgreSQL; }

  // Success with a recordset (or paramstr) as rstrs.
  void Answer(const QVariant& rstrs = {}, const QString& message = {});
  void Answer(const TVelRecordsetPtr& rs) { Answer(VarFromRecordset(rs)); }

  // Binds the call to the logged-on user: every "用户信息." value of the
  // global set is replaced by the user's own, and the session token is
  // taken out of it (kept only to keep it out of logs and messages).
  void BindToUser();
  // The text with the call's session token blanked out.
  QString Scrubbed(QString text) const;

  // Raises "文件超过允许的大小 … MB。" when a value to be stored is larger
  // than the configured bound.
  void RequireStoredSize(const QVariant& value) const;

  // In a run without the write lock: ends it so that the call runs again
  // with the lock. Called before anything a second run could not do again.
  void NeedWriteLock() const;
  // Raises the user's message unless the logged-on user has this level.
  void RequireLevel(int level, const QString& what) const;
  // True when the name is the logged-on user's (capitals ignored) or empty.
  bool IsSelf(const QString& userName) const;
  // The user the call is about: the named one when an administrator asks,
  // the logged-on one otherwise (asking for someone else needs ulAdmin).
  QString TargetUser(const QString& named, const QString& what) const;

private:
  void CopyGlobal(const QVariant& global);
  void BindValues();

  TVelSuiteInfo FSuite;
  TVelConnection* FDb = nullptr;
  QString FToken;
  // Set when Global is the thread's kept copy of a set sent before: the
  // keeping's number and the recordset with its change stamp, so that
  // BindToUser takes the kept outcome only while nothing changed the set.
  quint64 FGlobalKept = 0;
  TVelRecordsetPtr FGlobalKeptRows;
  quint64 FGlobalKeptStamp = 0;
};

using TVelMethodHandler = std::function<void(TVelCallContext&)>;

struct TVelMethodDef {
  QString Name;
  TVelMethodHandler Handler;  // empty: a method of the interface that the server does not provide
  // Runs before the call's transaction, so slow work that takes no lock
  // (the log-on's password hash) never holds the suite's write lock.
  TVelMethodHandler Prepare;
  bool Public = false;        // callable without a log-on session
  bool NoSuite = false;       // runs without a suite database (lists of suites)
  bool Snapshot = false;      // reads many tables as one consistent snapshot
  // Only reads: runs without taking the suite's write lock, beside other
  // calls. Should it write after all (a logic step, the session's
  // last-seen stamp), nothing is written and the call runs once more with
  // the lock.
  bool ReadOnly = false;
  // Answers from what the server holds in memory (a staged task's
  // progress), before the suite is opened: another task may hold the suite
  // for long. Answers false when the call is to run as usual.
  std::function<bool(TVelCallContext&)> Poll;
  int Level = ulAll;          // level the user needs
};

// The methods of an interface that the server knows by name but does not
// provide yet (each answers "业务服务器没有提供方法 …").
QVector<TVelMethodDef> VelUnprovidedMethods(const QStringList& names);

// "yyyy-MM-dd hh:mm:ss" of now.
QString VelStampNow();

// Queues a notice for a user (any method may): it reaches the subscribers
// of the user notices once the call's transaction has committed and is
// dropped when the call fails.
void VelQueueUserNotice(const QString& User, const QString& Kind, const QString& Text);
