#include "platform/ado/VelConnection.h"
#include "platform/ado/VelSqlTranslator.h"

#include "base/VelError.h"
#include "base/VelScopedCount.h"
#include "base/VelVariant.h"
#include "platform/ado/VelPgConnection.h"
#include "platform/ado/VelSqliteConnection.h"

#include <QHash>
#include <atomic>
#include <map>

// ===================================================================
// Connection strings
// ===================================================================

namespace VelConnectionImpl {

// "Key=Value;Key=Value" with keys compared ignoring capitals; a value may
// stand in double or single quotes (then it may hold a semicolon).
QHash<QString, QString> SplitConnectionString(const QString& text) {
  QHash<QString, QString> out;
  int i = 0;
  const int n = text.size();
  while (i < n) {
    const int eq = text.indexOf(QLatin1Char('='), i);
    if (eq < 0) break;
    const QString key = text.mid(i, eq - i).trimmed().toLower();
    int j = eq + 1;
    while (j < n && text.at(j) == QLatin1Char(' ')) ++j;
    QString value;
    if (j < n && (text.at(j) == QLatin1Char('"') || text.at(j) == QLatin1Char('\''))) {
      const QChar q = text.at(j);
      const int end = text.indexOf(q, j + 1);
      value = text.mid(j + 1, (end < 0 ? n : end) - j - 1);
      j = end < 0 ? n : end + 1;
      const int semi = text.indexOf(QLatin1Char(';'), j);
      i = semi < 0 ? n : semi + 1;
    } else {
      const int semi = text.indexOf(QLatin1Char(';'), j);
      value = text.mid(j, (semi < 0 ? n : semi) - j).trimmed();
      i = semi < 0 ? n : semi + 1;
    }
    if (!key.isEmpty()) out.insert(key, value);
  }
  return out;
}

}  // namespace VelConnectionImpl

TVelConnectionInfo VelParseConnectionString(const QString& connectionString) {
  const auto parts = VelConnectionImpl::SplitConnectionString(connectionString);
  const QString provider = parts.value(QStringLiteral("provider")).trimmed();
  TVelConnectionInfo info;
  if (provider.startsWith(QLatin1String("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive) ||
      provider.startsWith(QLatin1String("Microsoft.ACE.OLEDB"), Qt::CaseInsensitive)) {
    info.Engine = TVelDbEngine::deSQLite;
    info.FileName = parts.value(QStringLiteral("data source"));
    if (info.FileName.isEmpty()) throw EVelError(QStringLiteral("连接字符串中没有指定数据库文件（Data Source）。"));
    return info;
  }
  if (provider.startsWith(QLatin1String("SQLOLEDB"), Qt::CaseInsensitive) ||
      provider.startsWith(QLatin1String("SQLNCLI"), Qt::CaseInsensitive) ||
      provider.startsWith(QLatin1String("MSOLEDBSQL"), Qt::CaseInsensitive)) {
    info.Engine = TVelDbEngine::dePostgreSQL;
    QString source = parts.value(QStringLiteral("data source"));
    if (source.isEmpty()) source = parts.value(QStringLiteral("server"));
    const int comma = source.indexOf(QLatin1Char(','));
    if (comma >= 0) {
      bool ok = false;
      info.Port = source.mid(comma + 1).trimmed().toInt(&ok);
      if (!ok || info.Port <= 0 || info.Port > 65535)
        throw EVelError(QStringLiteral("连接字符串中的端口无效：%1").arg(source.mid(comma + 1)));
      source = source.left(comma);
    }
    info.Host = source.trimmed();
    if (info.Host == QLatin1String(".") || info.Host.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
      info.Host = QStringLiteral("localhost");
    info.Database = parts.value(QStringLiteral("initial catalog"));
    if (info.Database.isEmpty()) info.Database = parts.value(QStringLiteral("database"));
    info.User = parts.value(QStringLiteral("user id"));
    if (info.User.isEmpty()) info.User = parts.value(QStringLiteral("uid"));
    info.Password = parts.value(QStringLiteral("password"));
    if (info.Database.isEmpty()) throw EVelError(QStringLiteral("连接字符串中没有指定数据库（Initial Catalog）。"));
    return info;
  }
  throw EVelError(QStringLiteral("不支持的数据库提供程序：%1").arg(provider.isEmpty() ? connectionString : provider));
}

QString VelBuildSqlServerConnectionString(const QString& host, int port, const QString& database,
                                          const QString& user) {
  QString source = host;
  if (port > 0) source += QLatin1Char(',') + QString::number(port);
  return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=%1;Initial Catalog=%2;Data Source=%3")
      .arg(user, database, source);
}

// ===================================================================
// The connection
// ===================================================================

TVelConnection::TVelConnection(TVelDbEngine engine, QString connectionString)
    : FEngine(engine), FConnectionString(std::move(connectionString)), FThread(QThread::currentThreadId()) {}

TVelConnection::~TVelConnection() = default;

std::unique_ptr<TVelConnection> TVelConnection::Open(const QString& connectionString, const TVelOpenOptions& options) {
  const TVelConnectionInfo info = VelParseConnectionString(connectionString);
  std::unique_ptr<TVelConnection> c;
  if (info.Engine == TVelDbEngine::deSQLite)
    c = std::make_unique<TVelSqliteConnection>(connectionString, info, options);
  else
    c = std::make_unique<TVelPgConnection>(connectionString, info, options);
  c->SetCommandTimeout(600);
  return c;
}

void TVelConnection::CheckThread() const {
  if (QThread::currentThreadId() != FThread)
    throw EVelError(QStringLiteral("数据库连接只能在打开它的线程中使用。"));
}

QString TVelConnection::Translate(const QString& sql) const { return sql; }

namespace VelConnectionImpl {
// Whether a text is the last one kept: compared in full only when it does
// not share the kept one's characters. A text equal to the kept one is kept
// in its place, so that a caller running one string row after row is found
// by its address from the second row on.
bool SameAsLast(const QString& sql, QString& last) {
  if (sql.constData() == last.constData() && sql.size() == last.size()) return true;
  if (sql != last) return false;
  last = sql;
  return true;
}

// Statements this thread runs through Execute, one inside another's run at
// most (a statement whose work runs another). The outermost runs the kept
// translation of its text in place; those inside it take copies and leave
// that translation as it is, so it stays the same for the whole run.
thread_local int tRunning = 0;
}  // namespace VelConnectionImpl

TVelConnection::TTranslatedSql TVelConnection::Translated(const QString& sql) {
  if (FHasLastTranslated && VelConnectionImpl::SameAsLast(sql, FLastSource)) return FLastTranslated;
  auto it = FTranslated.constFind(sql);
  if (it == FTranslated.constEnd()) {
    if (FTranslated.size() >= 512) FTranslated.clear();  // texts built with values inside
    it = FTranslated.insert(sql, TTranslatedSql{Translate(sql), VelSqlStatementCount(sql, FEngine == TVelDbEngine::deSQLite) > 1});
  }
  if (VelConnectionImpl::tRunning > 0) return *it;
  FLastSource = sql;
  FLastTranslated = *it;
  FHasLastTranslated = true;
  return FLastTranslated;
}

namespace VelConnectionImpl {
// Whether a statement changes the shape of tables.
bool ChangesTables(const QString& sql) {
  const QString start = sql.trimmed().left(6);
  return start.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive) ||
         start.startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive) ||
         start.startsWith(QLatin1String("DROP"), Qt::CaseInsensitive);
}
}  // namespace VelConnectionImpl

namespace VelConnectionImpl {
QStringList& WatchedTables() {
  static QStringList tables;
  return tables;
}

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Whether a statement writes rows, judged by its first word; "WITH …"
// counts, since a common table expression may lead an INSERT or UPDATE.
bool WritesRows(const QString& sql) {
  int i = 0;
  while (i < sql.size() && (sql[i].isSpace() || sql[i] == QLatin1Char('('))) ++i;
  const QStringView start = QStringView(sql).mid(i, 7);
  for (const char* w : {"INSERT", "UPDATE", "DELETE", "REPLACE", "WITH", "MERGE", "TRUNCAT"})
    if (start.startsWith(QLatin1String(w), Qt::CaseInsensitive)) return true;
  return false;
}

bool NamesTable(const QString& sql, const QString& table) {
  for (qsizetype at = sql.indexOf(table, 0, Qt::CaseInsensitive); at >= 0;
       at = sql.indexOf(table, at + 1, Qt::CaseInsensitive)) {
    const qsizetype end = at + table.size();
    if ((at == 0 || !IsWordChar(sql[at - 1])) && (end >= sql.size() || !IsWordChar(sql[end]))) return true;
  }
  return false;
}
}  // namespace VelConnectionImpl

namespace VelConnectionImpl {
// Moves whenever the watched tables are set, so judgements made under
// another list are not used.
std::atomic<int>& WatchedGeneration() {
  static std::atomic<int> generation{0};
  return generation;
}

enum TWriteKind : quint8 { wkChangesTables = 1, wkWatchedWrite = 2 };

quint8 WriteKind(const QString& sql) {
  quint8 kind = ChangesTables(sql) ? wkChangesTables : 0;
  if (!WatchedTables().isEmpty() && WritesRows(sql))
    for (const QString& t : WatchedTables())
      if (NamesTable(sql, t)) {
        kind |= wkWatchedWrite;
        break;
      }
  return kind;
}
}  // namespace VelConnectionImpl

void TVelConnection::SetWatchedTables(const QStringList& tables) {
  VelConnectionImpl::WatchedTables() = tables;
  ++VelConnectionImpl::WatchedGeneration();
}

void TVelConnection::NoteWrite(const QString& sql) {
  using namespace VelConnectionImpl;
  // The same few texts come back call after call: what a text does is
  // judged once per text.
  const int generation = WatchedGeneration();
  if (FWriteKindsGeneration != generation) {
    FWriteKinds.clear();
    FWriteKindsGeneration = generation;
    FHasLastWrite = false;
  }
  if (!FHasLastWrite || !SameAsLast(sql, FLastWriteSql)) {
    auto it = FWriteKinds.constFind(sql);
    if (it == FWriteKinds.constEnd()) {
      if (FWriteKinds.size() >= 512) FWriteKinds.clear();  // texts built with values inside
      it = FWriteKinds.insert(sql, WriteKind(sql));
    }
    FLastWriteSql = sql;
    FLastWriteKind = *it;
    FHasLastWrite = true;
  }
  if (FLastWriteKind & wkChangesTables) ++FSchemaChanges;
  if (FLastWriteKind & wkWatchedWrite) ++FWatchedWrites;
}

int TVelConnection::Execute(const QString& sql, const QVariantList& params) {
  using namespace VelConnectionImpl;
  CheckThread();
  NoteWrite(sql);
  if (tRunning > 0) return DoExecute(Translated(sql).Sql, params);
  // The translation kept for the last text, without the copy (and the
  // count of its users up and down) that Translated hands out.
  if (!FHasLastTranslated || !SameAsLast(sql, FLastSource)) Translated(sql);
  const TVelScopedCount running(tRunning);
  return DoExecute(FLastTranslated.Sql, params);
}

TVelRecordsetPtr TVelConnection::Query(const QString& sql, const QVariantList& params) {
  CheckThread();
  NoteWrite(sql);
  const TTranslatedSql t = Translated(sql);
  // A query answers with one set of rows: a second statement would run
  // unseen (or, on some engines, instead of the first).
  if (t.Several) VelRefuseSql(QStringLiteral("一次查询中的多条语句"), sql);
  FSourceSql = sql;
  return DoQuery(t.Sql, params);
}

QVariant TVelConnection::QueryValue(const QString& sql, const QVariantList& params) {
  const TVelRecordsetPtr rs = Query(sql, params);
  if (rs->IsEmpty() || rs->FieldCount() == 0) return VarNull();
  rs->First();
  return rs->Value(0);
}

int TVelConnection::ExecuteNative(const QString& sql, const QVariantList& params) {
  CheckThread();
  NoteWrite(sql);
  return DoExecute(sql, params);
}

void TVelBulkInsert::RaiseEnded(const QString& sql) {
  throw EVelDatabaseError(QStringLiteral("数据装入已经结束。"), sql);
}

void VelCheckBulkFields(const QString& table, const QStringList& columns, const TVelRecordset& rows) {
  if (columns.size() != rows.FieldCount())
    throw EVelError(QStringLiteral("表 %1 的数据有 %2 个字段，给出了 %3 个字段名。").arg(table).arg(rows.FieldCount()).arg(columns.size()));
}

namespace VelConnectionImpl {

// The rows of a query read whole, handed out in parts.
class TWholeRowStream : public TVelRowStream {
public:
  explicit TWholeRowStream(TVelRecordsetPtr rows) : FRows(std::move(rows)) {}
  TVelRecordsetPtr Next(int maxRows) override {
    TVelRecordsetPtr part = FRows->CloneStructure();
    const int end = std::min(FRows->RecordCount(), FAt + std::max(1, maxRows));
    const int fields = FRows->FieldCount();
    QVector<QVariant> values(fields);
    for (; FAt < end; ++FAt) {
      for (int f = 0; f < fields; ++f) values[f] = FRows->IsNullAt(FAt, f) ? QVariant() : FRows->ValueAt(FAt, f);
      part->LoadRow(QVector<QVariant>(values));
    }
    part->EndLoad();
    return part;
  }

private:
  TVelRecordsetPtr FRows;
  int FAt = 0;
};

}  // namespace VelConnectionImpl

// One prepared INSERT per row.
class TVelConnection::TRowByRowInsert : public TVelBulkInsert {
public:
  TRowByRowInsert(TVelConnection& connection, QString table, const QStringList& columns)
      : FConnection(connection), FTable(std::move(table)), FColumns(columns) {
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    // One text for every row: the engine keeps it prepared.
    FSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(FTable, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
  }
  void Add(const TVelRecordset& rows) override {
    FConnection.CheckThread();
    VelCheckBulkFields(FTable, FColumns, rows);
    if (FEnded) RaiseEnded(FSql);
    if (FColumns.isEmpty() || rows.RecordCount() == 0) return;
    FConnection.NoteWrite(FSql);
    QVariantList values;
    values.reserve(FColumns.size());
    const int n = rows.RecordCount();
    for (int r = 0; r < n; ++r) {
      values.clear();
      for (int f = 0; f < FColumns.size(); ++f) values << rows.ValueAt(r, f);
      FConnection.DoExecute(FSql, values);
    }
  }
  void Finish() override {
    if (FEnded) RaiseEnded(FSql);
    FEnded = true;
  }

private:
  bool FEnded = false;
  TVelConnection& FConnection;
  QString FTable;
  QStringList FColumns;
  QString FSql;
};

void TVelConnection::BulkInsert(const QString& table, const QStringList& columns, const TVelRecordset& rows) {
  CheckThread();
  VelCheckBulkFields(table, columns, rows);
  if (columns.isEmpty() || rows.RecordCount() == 0) return;
  std::unique_ptr<TVelBulkInsert> load = OpenBulkInsert(table, columns);
  load->Add(rows);
  load->Finish();
}

std::unique_ptr<TVelBulkInsert> TVelConnection::OpenBulkInsert(const QString& table, const QStringList& columns) {
  CheckThread();
  return std::make_unique<TRowByRowInsert>(*this, table, columns);
}

std::unique_ptr<TVelRowStream> TVelConnection::OpenRowStream(const QString& sql) {
  return std::make_unique<VelConnectionImpl::TWholeRowStream>(QueryNative(sql));
}

TVelRecordsetPtr TVelConnection::QueryNative(const QString& sql, const QVariantList& params) {
  CheckThread();
  NoteWrite(sql);
  FSourceSql = sql;
  return DoQuery(sql, params);
}

QVariantList TVelConnection::QueryRowNative(const QString& sql, const QVariantList& params) {
  CheckThread();
  NoteWrite(sql);
  FSourceSql = sql;
  return DoQueryRow(sql, params);
}

void TVelConnection::QueryEachNative(const QString& sql, const QVariantList& params, const TVelRowHandler& OnRow) {
  CheckThread();
  NoteWrite(sql);
  DoQueryEach(sql, params, OnRow);
}

QVariantList TVelConnection::DoQueryRow(const QString& sql, const QVariantList& params) {
  const TVelRecordsetPtr rs = DoQuery(sql, params);
  QVariantList row;
  if (rs->IsEmpty()) return row;
  const int n = rs->FieldCount();
  row.reserve(n);
  for (int i = 0; i < n; ++i) row.append(rs->IsNullAt(0, i) ? QVariant() : rs->ValueAt(0, i));
  return row;
}

const TVelConnection::TVelColumnShape* TVelConnection::KnownColumns(const QString& table) {
  if (FKnownColumnsAt != FSchemaChanges) {
    FKnownColumns.clear();
    FKnownColumnsAt = FSchemaChanges;
  }
  auto it = FKnownColumns.constFind(table.toLower());
  return it == FKnownColumns.constEnd() ? nullptr : &it.value();
}

void TVelConnection::RememberColumns(const QString& table, const TVelColumnShape& shape) {
  if (FKnownColumnsAt != FSchemaChanges) {
    FKnownColumns.clear();
    FKnownColumnsAt = FSchemaChanges;
  }
  FKnownColumns.insert(table.toLower(), shape);
}

QString TVelConnection::BeginSql(const TVelBeginOptions& Options) const {
  return Options.Snapshot ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ") : QStringLiteral("BEGIN");
}

void TVelConnection::BeginTrans(const TVelBeginOptions& Options) {
  CheckThread();
  if (FInTransaction) throw EVelError(QStringLiteral("事务已经开始，不能嵌套。"));
  DoBegin(BeginSql(Options));
  FInTransaction = true;
  FReadingOnly = Options.ReadOnly && !Options.Immediate;
}

void TVelConnection::CommitTrans() {
  CheckThread();
  if (!FInTransaction) throw EVelError(QStringLiteral("没有进行中的事务。"));
  // A failed COMMIT leaves no transaction open on either engine.
  FInTransaction = false;
  FReadingOnly = false;
  DoEnd(QStringLiteral("COMMIT"));
}

void TVelConnection::RollbackTrans() {
  CheckThread();
  if (!FInTransaction) return;
  FInTransaction = false;
  FReadingOnly = false;
  DoEnd(QStringLiteral("ROLLBACK"));
}

void TVelConnection::SetCommandTimeout(int seconds) {
  CheckThread();
  if (seconds < 0) seconds = 0;
  DoSetCommandTimeout(seconds);
  FCommandTimeout = seconds;
}

TVelRecordsetPtr VelMakeQueryRecordset(const QVector<TVelFieldDef>& fields, std::vector<QVector<QVariant>>&& rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const TVelFieldDef& f : fields) {
    QString name = f.Name.isEmpty() ? QStringLiteral("Expr") : f.Name;
    if (rs->HasField(name)) {
      int k = 2;
      while (rs->HasField(name + QLatin1Char('_') + QString::number(k))) ++k;
      name += QLatin1Char('_') + QString::number(k);
    }
    rs->AddField(name, f.DataType, f.Size, false);
  }
  rs->LoadRows(std::move(rows));
  return rs;
}

QString VelDateTimeParamText(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    default: return value.toString();
  }
}

// Two-digit and four-digit numbers at fixed places of a date text.
namespace VelConnectionImpl {
bool Digits(const char* p, int n, int& out) {
  out = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    out = out * 10 + (p[i] - '0');
  }
  return true;
}

}  // namespace VelConnectionImpl

bool VelParseIsoDate(const char* p, int len, QDate& d) {
  int y, m, day;
  if (len < 10 || p[4] != '-' || p[7] != '-' || !VelConnectionImpl::Digits(p, 4, y) || !VelConnectionImpl::Digits(p + 5, 2, m) || !VelConnectionImpl::Digits(p + 8, 2, day))
    return false;
  d = QDate(y, m, day);
  return d.isValid();
}

bool VelParseIsoTime(const char* p, int len, QTime& t) {
  int h, mi, s = 0;
  if (len < 5 || p[2] != ':' || !VelConnectionImpl::Digits(p, 2, h) || !VelConnectionImpl::Digits(p + 3, 2, mi)) return false;
  if (len >= 8 && (p[5] != ':' || !VelConnectionImpl::Digits(p + 6, 2, s))) return false;
  t = QTime(h, mi, s);
  return t.isValid();
}

bool VelParseIsoDateTime(const char* p, int len, QDateTime& dt) {
  QDate d;
  if (!VelParseIsoDate(p, len, d)) return false;
  QTime t(0, 0);
  if (len > 10) {
    if (p[10] != ' ' && p[10] != 'T') return false;
    if (!VelParseIsoTime(p + 11, len - 11, t)) return false;
  }
  dt = QDateTime(d, t);
  return true;
}

// ===================================================================
// Transaction guard
// ===================================================================

TVelTransaction::TVelTransaction(TVelConnection& connection, const TVelBeginOptions& options) : FConnection(connection) {
  FConnection.BeginTrans(options);
}

TVelTransaction::~TVelTransaction() {
  if (!FOpen) return;
  try {
    FConnection.RollbackTrans();
  } catch (...) {
    // Nothing more can be done while unwinding; the engine drops the
    // transaction with the connection at the latest.
  }
}

void TVelTransaction::Commit() {
  if (!FOpen) throw EVelError(QStringLiteral("事务已经结束。"));
  FOpen = false;
  FConnection.CommitTrans();
}

void TVelTransaction::Rollback() {
  if (!FOpen) return;
  FOpen = false;
  FConnection.RollbackTrans();
}

// ===================================================================
// One connection per thread
// ===================================================================

namespace VelConnectionImpl {
// Set once the thread's connections are gone: at the end of a program the
// thread's own objects go before the program's static ones, and a static
// object that closes the connections when it goes (a benchmark's suite)
// finds nothing left to close.
thread_local bool tConnectionsGone = false;

struct TThreadConnections {
  std::map<QString, std::unique_ptr<TVelConnection>> Map;
  bool CloseOnFinish = false;
  ~TThreadConnections() {
    Map.clear();
    tConnectionsGone = true;
  }
};

TThreadConnections& ThisThreadConnections() {
  thread_local TThreadConnections connections;
  return connections;
}

std::map<QString, std::unique_ptr<TVelConnection>>& ThreadConnections() { return ThisThreadConnections().Map; }

// A Qt thread (one of the global pool's, say) closes its connections when
// it finishes. Waiting for a Qt thread returns once it has finished, before
// the thread's own objects go: connections left to those would still be
// closing (and the engines' libraries working) while whoever waited goes
// on, as the application does when it ends the global pool on its way out
// and the program's static objects and libraries go.
void CloseWhenTheThreadFinishes(TThreadConnections& connections) {
  if (connections.CloseOnFinish) return;
  connections.CloseOnFinish = true;
  QThread* thread = QThread::currentThread();
  // Only a thread a QThread object started, which lives in another thread:
  // the main thread and threads Qt merely adopted (a std::thread's, joined
  // with its own objects gone) never finish that way, and a connection to
  // an adopted thread's own object would keep that object for good.
  if (!thread || thread->thread() == thread) return;
  // Direct: the thread that finishes closes its own connections.
  QObject::connect(thread, &QThread::finished, [] { VelCloseThreadConnections(); });
}
}  // namespace VelConnectionImpl

TVelConnection& VelThreadConnection(const QString& connectionString, const TVelOpenOptions& options) {
  auto& map = VelConnectionImpl::ThreadConnections();
  auto it = map.find(connectionString);
  if (it != map.end() && !it->second->Connected() && !it->second->InTransaction()) {
    map.erase(it);
    it = map.end();
  }
  if (it == map.end()) {
    it = map.emplace(connectionString, TVelConnection::Open(connectionString, options)).first;
    VelConnectionImpl::CloseWhenTheThreadFinishes(VelConnectionImpl::ThisThreadConnections());
  }
  return *it->second;
}

void VelCloseThreadConnections() {
  if (VelConnectionImpl::tConnectionsGone) return;
  VelConnectionImpl::ThreadConnections().clear();
}
