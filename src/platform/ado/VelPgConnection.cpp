#include "platform/ado/VelPgConnection.h"

#include "base/VelVariant.h"
#include "platform/ado/VelPgCompat.sql.h"
#include "platform/ado/VelRecordsetColumn.h"
#include "platform/ado/VelSqlTranslator.h"

#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <limits>
#include <utility>
#include <vector>

namespace VelPgConnectionImpl {

// Type OIDs of the built-in types (fixed in every PostgreSQL release).
enum : unsigned int {
  oidBool = 16,
  oidBytea = 17,
  oidChar = 18,
  oidName = 19,
  oidInt8 = 20,
  oidInt2 = 21,
  oidInt4 = 23,
  oidText = 25,
  oidOid = 26,
  oidFloat4 = 700,
  oidFloat8 = 701,
  oidMoney = 790,
  oidBpchar = 1042,
  oidVarchar = 1043,
  oidDate = 1082,
  oidTime = 1083,
  oidTimestamp = 1114,
  oidTimestamptz = 1184,
  oidNumeric = 1700,
  oidUuid = 2950,
};

void IgnoreNotice(void*, const char*) {}

struct ResultGuard {
  PGresult* r = nullptr;
  ~ResultGuard() { PQclear(r); }
};

}  // namespace VelPgConnectionImpl

using namespace VelPgConnectionImpl;

struct TVelPgConnection::Result {
  ResultGuard g;
  // The statement ran prepared and its plan no longer fits its tables.
  bool Stale = false;
};

struct TVelPgConnection::Bound {
  int Count = 0;
  const unsigned int* Types = nullptr;
  const char* const* Values = nullptr;
  const int* Lengths = nullptr;
  const int* Formats = nullptr;
};

namespace VelPgConnectionImpl {

constexpr int MaxPrepared = 256;
constexpr int MaxSeenOnce = 1024;

// What a statement prepared earlier raises when another connection changed
// its tables since: the server plans it again under the old parameter
// types and result columns and refuses what no longer fits. Run fresh, the
// same text takes the tables as they are now. (Or the session dropped its
// prepared statements.)
bool StalePlanState(const PGresult* r) {
  const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
  if (!state) return false;
  return std::strcmp(state, "0A000") == 0     // cached plan must not change result type
         || std::strcmp(state, "42804") == 0  // a parameter's type no longer fits its column
         || std::strcmp(state, "42883") == 0  // no operator for a parameter's old type
         || std::strcmp(state, "26000") == 0;  // no such prepared statement
}

// Whether a text changes tables: its first word, or any statement of a
// text holding several.
bool ChangesTableShapes(const QString& sql, bool several) {
  static const char* const words[] = {"CREATE", "ALTER", "DROP"};
  const QString start = sql.trimmed().left(6);
  for (const char* w : words)
    if (start.startsWith(QLatin1String(w), Qt::CaseInsensitive)) return true;
  if (!several || !sql.contains(QLatin1Char(';'))) return false;
  for (const char* w : words) {
    const QLatin1String word(w);
    for (qsizetype at = sql.indexOf(word, 0, Qt::CaseInsensitive); at >= 0; at = sql.indexOf(word, at + 1, Qt::CaseInsensitive)) {
      const qsizetype end = at + word.size();
      const auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
      if ((at == 0 || !isWord(sql[at - 1])) && (end >= sql.size() || !isWord(sql[end]))) return true;
    }
  }
  return false;
}

bool Failed(const PGresult* r) {
  const ExecStatusType st = PQresultStatus(r);
  return st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY;
}

}  // namespace VelPgConnectionImpl

TVelFieldType VelPgFieldType(unsigned int oid, int typmod, int& size) {
  size = 0;
  switch (oid) {
    case oidBool: return TVelFieldType::ftBoolean;
    case oidBytea: return TVelFieldType::ftBlob;
    case oidInt2: return TVelFieldType::ftSmallint;
    case oidInt4:
    case oidOid: return TVelFieldType::ftInteger;
    case oidInt8: return TVelFieldType::ftLargeint;
    case oidFloat4:
    case oidFloat8: return TVelFieldType::ftFloat;
    case oidNumeric:
    case oidMoney: return TVelFieldType::ftBCD;
    case oidDate: return TVelFieldType::ftDate;
    case oidTime: return TVelFieldType::ftTime;
    case oidTimestamp:
    case oidTimestamptz: return TVelFieldType::ftDateTime;
    case oidUuid: return TVelFieldType::ftGuid;
    case oidVarchar:
    case oidBpchar:
      if (typmod > 4) {
        size = typmod - 4;
        return TVelFieldType::ftWideString;
      }
      return TVelFieldType::ftWideMemo;
    case oidChar:
    case oidName: size = 64; return TVelFieldType::ftWideString;
    default: return TVelFieldType::ftWideMemo;  // text, citext and anything else, as its text
  }
}

QString VelPgNumberPlaceholders(const QString& sql, int& count) {
  count = 0;
  QString out;
  out.reserve(sql.size() + 16);
  const int n = sql.size();
  int i = 0;
  while (i < n) {
    const QChar c = sql.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      // A literal or quoted name, with its doubled quotes, goes through as is.
      int j = i + 1;
      while (j < n) {
        if (sql.at(j) == c) {
          if (j + 1 < n && sql.at(j + 1) == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      out += QStringView(sql).mid(i, std::min(j + 1, n) - i);
      i = j + 1;
    } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
      int j = sql.indexOf(QLatin1Char('\n'), i);
      if (j < 0) j = n;
      out += QStringView(sql).mid(i, j - i);
      i = j;
    } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
      int j = sql.indexOf(QLatin1String("*/"), i + 2);
      j = j < 0 ? n : j + 2;
      out += QStringView(sql).mid(i, j - i);
      i = j;
    } else if (c == QLatin1Char('?')) {
      out += QLatin1Char('$') + QString::number(++count);
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

TVelPgConnection::TVelPgConnection(const QString& connectionString, const TVelConnectionInfo& info,
                                   const TVelOpenOptions& options)
    : TVelConnection(TVelDbEngine::dePostgreSQL, connectionString) {
  std::vector<QByteArray> keys, values;
  auto add = [&](const char* k, const QString& v) {
    if (v.isEmpty()) return;
    keys.emplace_back(k);
    values.push_back(v.toUtf8());
  };
  add("host", info.Host);
  if (info.Port > 0) add("port", QString::number(info.Port));
  add("dbname", info.Database);
  add("user", info.User);
  add("password", options.Password.isEmpty() ? info.Password : options.Password);
  add("client_encoding", QStringLiteral("UTF8"));
  add("connect_timeout", QStringLiteral("15"));
  add("application_name", QStringLiteral("velmor"));
  std::vector<const char*> k, v;
  for (size_t i = 0; i < keys.size(); ++i) {
    k.push_back(keys[i].constData());
    v.push_back(values[i].constData());
  }
  k.push_back(nullptr);
  v.push_back(nullptr);
  FConn = PQconnectdbParams(k.data(), v.data(), 0);
  if (PQstatus(FConn) != CONNECTION_OK) {
    const QString msg = QString::fromUtf8(PQerrorMessage(FConn)).trimmed();
    PQfinish(FConn);
    FConn = nullptr;
    throw EVelError(QStringLiteral("无法连接数据库 %1：%2").arg(info.Database, msg));
  }
  PQsetNoticeProcessor(FConn, &IgnoreNotice, nullptr);
  try {
    DoExecute(QStringLiteral("SET datestyle = ISO, YMD; SET intervalstyle = postgres; SET extra_float_digits = 1"), {});
    InstallCompatibility();
  } catch (...) {
    PQfinish(FConn);
    FConn = nullptr;
    throw;
  }
}

TVelPgConnection::~TVelPgConnection() {
  if (FConn) PQfinish(FConn);
}

QString TVelPgConnection::Translate(const QString& sql) const {
  // Callers translate the same few texts (logic steps, formulas) call after call.
  auto it = FTranslations.constFind(sql);
  if (it != FTranslations.constEnd()) return *it;
  if (FTranslations.size() >= 512) FTranslations.clear();  // texts built with values inside
  return *FTranslations.insert(sql, VelTranslateTSql(sql));
}

void TVelPgConnection::InstallCompatibility() {
  // Every connection checks the version; the first one of a new or older
  // database creates the functions, under a lock so two openers do not race.
  const char* check = "SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                      "WHERE p.proname = 'velmor_compat_version' AND n.nspname = current_schema() "
                      "AND p.prosrc LIKE '%SELECT ' || ? || ' %'";
  const QVariantList version{VelPgCompatVersion};
  if (!DoQuery(QString::fromLatin1(check), version)->IsEmpty()) return;
  DoExecute(QStringLiteral("BEGIN"), {});
  try {
    DoExecute(QStringLiteral("SELECT pg_advisory_xact_lock(7405912)"), {});
    if (DoQuery(QString::fromLatin1(check), version)->IsEmpty()) DoExecute(QString::fromUtf8(VelPgCompatSql), {});
    DoExecute(QStringLiteral("COMMIT"), {});
  } catch (...) {
    PQclear(PQexec(FConn, "ROLLBACK"));
    throw;
  }
}

// The tables and views of the search path that the user may see, as the
// information schema lists them, but read from the catalog itself: the
// information schema's view costs several times as much a call in a suite of
// hundreds of tables, and the business server asks this for every table of
// the suite when it checks the suite's version.
bool TVelPgConnection::TableExists(const QString& tableName) {
  const TVelRecordsetPtr rs = QueryNative(
      QStringLiteral("SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                     "WHERE n.nspname = ANY (current_schemas(false)) AND c.relkind IN ('r', 'v', 'f', 'p') "
                     "AND lower(c.relname::text) = lower(?) "
                     "AND (pg_has_role(c.relowner, 'USAGE') "
                     "OR has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER') "
                     "OR has_any_column_privilege(c.oid, 'SELECT, INSERT, UPDATE, REFERENCES'))"),
      {tableName});
  return !rs->IsEmpty();
}

bool TVelPgConnection::Connected() const { return FConn && PQstatus(FConn) == CONNECTION_OK; }

void TVelPgConnection::DoSetCommandTimeout(int seconds) {
  DoExecute(QStringLiteral("SET statement_timeout = %1").arg(qint64(seconds) * 1000), {});
  FTimeoutSeconds = seconds;
}

TVelPgConnection::Result TVelPgConnection::Run(const QString& sql, const QVariantList& params, bool wantRows) {
  Result res;
  // The same few texts come back: each is numbered and encoded once.
  auto known = FNumbered.constFind(sql);
  if (known == FNumbered.constEnd()) {
    if (FNumbered.size() >= 512) FNumbered.clear();  // texts built with values inside
    int count = 0;
    const QString numbered = VelPgNumberPlaceholders(sql, count);
    known = FNumbered.insert(sql, {numbered.toUtf8(), count});
  }
  const int count = known->second;
  if (count != params.size())
    throw EVelDatabaseError(
        QStringLiteral("SQL 语句有 %1 个参数位置，给出了 %2 个参数。").arg(count).arg(params.size()), sql);
  const QByteArray text = known->first;
  if (params.isEmpty() && !wantRows) {
    // A text without parameters may hold several statements: the simple
    // protocol, after a BEGIN still waiting.
    SendPendingBegin();
    res.g.r = PQexec(FConn, text.constData());
  } else {
    std::vector<QByteArray> data(size_t(params.size()));
    std::vector<const char*> values(size_t(params.size()), nullptr);
    std::vector<int> lengths(size_t(params.size()), 0), formats(size_t(params.size()), 0);
    std::vector<unsigned int> types(size_t(params.size()), 0);
    for (int i = 0; i < params.size(); ++i) {
      const QVariant& p = params[i];
      switch (p.metaType().id()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr: continue;  // NULL
        case QMetaType::Bool: data[size_t(i)] = p.toBool() ? "1" : "0"; break;
        case QMetaType::Double:
        case QMetaType::Float: data[size_t(i)] = QByteArray::number(p.toDouble(), 'g', 17); break;
        case QMetaType::QByteArray:
          data[size_t(i)] = p.toByteArray();
          formats[size_t(i)] = 1;
          types[size_t(i)] = oidBytea;
          break;
        default: data[size_t(i)] = VelDateTimeParamText(p).toUtf8(); break;
      }
      values[size_t(i)] = data[size_t(i)].constData();
      lengths[size_t(i)] = int(data[size_t(i)].size());
    }
    // Texts with bytea parameters are not prepared: their parameter
    // types go with the values.
    const bool reusable = std::find(types.begin(), types.end(), oidBytea) == types.end();
    const Bound bound{int(params.size()), types.data(), values.data(), lengths.data(), formats.data()};
    res.g.r = ExecBound(text, bound, reusable, res.Stale);
  }
  const ExecStatusType st = PQresultStatus(res.g.r);
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) {
    const char* state = PQresultErrorField(res.g.r, PG_DIAG_SQLSTATE);
    if (state && std::strcmp(state, "57014") == 0)
      throw EVelDatabaseError(QStringLiteral("命令执行超时（%1 秒）。").arg(FTimeoutSeconds), sql);
    QString msg = QString::fromUtf8(res.g.r ? PQresultErrorMessage(res.g.r) : PQerrorMessage(FConn)).trimmed();
    if (msg.isEmpty()) msg = QString::fromUtf8(PQerrorMessage(FConn)).trimmed();
    // Once a stale statement failed, the rest of its transaction fails
    // too: those failures are the stale statement's.
    const bool aborted = state && std::strcmp(state, "25P02") == 0;
    if (res.Stale || (aborted && FStaleTransaction)) {
      FStaleTransaction = true;
      throw EVelStalePlan(msg, sql);
    }
    throw EVelDatabaseError(msg, sql);
  }
  return res;
}

void TVelPgConnection::DoEnd(const QString& sql) {
  FStaleTransaction = false;
  if (!FPendingBegin.isEmpty()) {
    FPendingBegin.clear();
    return;
  }
  DoExecute(sql, {});
}

void TVelPgConnection::SendPendingBegin() {
  if (FPendingBegin.isEmpty()) return;
  const QByteArray begin = std::exchange(FPendingBegin, QByteArray());
  ResultGuard g;
  g.r = PQexec(FConn, begin.constData());
  if (PQresultStatus(g.r) != PGRES_COMMAND_OK)
    throw EVelDatabaseError(QString::fromUtf8(g.r ? PQresultErrorMessage(g.r) : PQerrorMessage(FConn)).trimmed(),
                            QString::fromUtf8(begin));
}

void TVelPgConnection::ForgetPrepared() {
  if (!FPrepared.isEmpty()) FDeallocate = true;
  FPrepared.clear();
  FSeenOnce.clear();
}

PGresult* TVelPgConnection::ExecBound(const QByteArray& text, const Bound& bound, bool reusable, bool& stale) {
  stale = false;
  QByteArray name, prepareAs;
  if (reusable) {
    auto it = FPrepared.constFind(text);
    if (it != FPrepared.constEnd()) {
      name = *it;
    } else if (FSeenOnce.remove(text)) {
      if (FPrepared.size() >= MaxPrepared) ForgetPrepared();
      prepareAs = "vel_" + QByteArray::number(++FPreparedNo);
    } else {
      if (FSeenOnce.size() >= MaxSeenOnce) FSeenOnce.clear();
      FSeenOnce.insert(text);
    }
  }
  const bool deallocate = FDeallocate && !prepareAs.isEmpty();
  const QByteArray begin = std::exchange(FPendingBegin, QByteArray());
  const bool outsideTransaction = begin.isEmpty() && PQtransactionStatus(FConn) == PQTRANS_IDLE;
  if (outsideTransaction) FStaleTransaction = false;
  PGresult* r = nullptr;
  if (begin.isEmpty() && !deallocate && prepareAs.isEmpty())
    r = name.isEmpty() ? PQexecParams(FConn, text.constData(), bound.Count, bound.Types, bound.Values, bound.Lengths, bound.Formats, 0)
                       : PQexecPrepared(FConn, name.constData(), bound.Count, bound.Values, bound.Lengths, bound.Formats, 0);
  else
    r = ExecPipeline(begin, deallocate, prepareAs, text, name, bound);
  if (name.isEmpty() || !Failed(r) || !StalePlanState(r)) return r;
  // Tables changed under a statement prepared earlier: nothing of it ran.
  // Every prepared statement may be as old; a statement on its own runs
  // again as a new text, one inside a transaction leaves that to the caller.
  ForgetPrepared();
  if (!outsideTransaction) {
    stale = true;
    return r;
  }
  PQclear(r);
  return ExecBound(text, bound, false, stale);
}

PGresult* TVelPgConnection::ExecPipeline(const QByteArray& begin, bool deallocate, const QByteArray& prepareAs,
                                         const QByteArray& text, const QByteArray& name, const Bound& bound) {
  const QByteArray& statement = prepareAs.isEmpty() ? name : prepareAs;
  // The steps in order; each result is kept until the last one came.
  enum Step { sBegin, sDeallocate, sPrepare, sRun, sCount };
  PGresult* results[sCount] = {nullptr, nullptr, nullptr, nullptr};
  bool wanted[sCount] = {!begin.isEmpty(), deallocate, !prepareAs.isEmpty(), true};
  auto run = [&](int step) -> bool {
    switch (step) {
      case sBegin: return PQsendQueryParams(FConn, begin.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
      case sDeallocate: return PQsendQueryParams(FConn, "DEALLOCATE ALL", 0, nullptr, nullptr, nullptr, nullptr, 0);
      case sPrepare: return PQsendPrepare(FConn, prepareAs.constData(), text.constData(), bound.Count, bound.Types);
      default:
        return statement.isEmpty()
                   ? PQsendQueryParams(FConn, text.constData(), bound.Count, bound.Types, bound.Values, bound.Lengths, bound.Formats, 0)
                   : PQsendQueryPrepared(FConn, statement.constData(), bound.Count, bound.Values, bound.Lengths, bound.Formats, 0);
    }
  };
  if (PQenterPipelineMode(FConn)) {
    bool sent = true;
    for (int step = 0; step < sCount && sent; ++step)
      if (wanted[step]) sent = run(step);
    sent = sent && PQpipelineSync(FConn);
    // Each step's result is followed by a null; the sync point ends the pipeline.
    if (sent) {
      for (int step = 0; step < sCount; ++step) {
        if (!wanted[step]) continue;
        results[step] = PQgetResult(FConn);
        if (PGresult* end = PQgetResult(FConn)) PQclear(end);
      }
      while (PGresult* r = PQgetResult(FConn)) {
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync) break;
      }
    }
    PQexitPipelineMode(FConn);
  } else {
    // One step after the other, each waiting for its answer.
    for (int step = 0; step < sCount; ++step) {
      if (!wanted[step]) continue;
      if (run(step)) {
        results[step] = PQgetResult(FConn);
        while (PGresult* more = PQgetResult(FConn)) PQclear(more);
      }
      if (!results[step] || Failed(results[step])) break;
    }
  }
  if (results[sDeallocate] && !Failed(results[sDeallocate])) FDeallocate = false;
  if (results[sPrepare] && !Failed(results[sPrepare])) FPrepared.insert(text, prepareAs);
  // The first failure answers for the steps after it (which did not run).
  PGresult* answer = nullptr;
  for (int step = 0; step < sCount; ++step) {
    if (!wanted[step]) continue;
    if (!answer && (step == sRun || !results[step] || Failed(results[step])))
      answer = std::exchange(results[step], nullptr);
    PQclear(results[step]);
  }
  return answer;
}

const TVelPgConnection::ColumnFacts& TVelPgConnection::FactsOf(unsigned int tableOid) {
  auto it = FColumnFacts.constFind(tableOid);
  if (it != FColumnFacts.constEnd()) return *it;
  ColumnFacts facts;
  const Result res = Run(QStringLiteral("SELECT c.conkey[1], c.conname::text, pg_get_constraintdef(c.oid) FROM pg_constraint c "
                                        "WHERE c.conrelid = ? AND c.contype = 'c' "
                                        "AND (c.conname LIKE 'len\\_%' OR c.conname LIKE 'bit\\_%')"),
                         {QString::number(tableOid)}, true);
  static const QRegularExpression limit(QStringLiteral("<=\\s*(\\d+)"));
  for (int row = 0; row < PQntuples(res.g.r); ++row) {
    const int column = std::atoi(PQgetvalue(res.g.r, row, 0));
    const QString name = QString::fromUtf8(PQgetvalue(res.g.r, row, 1));
    if (name.startsWith(QLatin1String("bit_"))) {
      facts.YesNo.insert(column);
    } else {
      const auto m = limit.match(QString::fromUtf8(PQgetvalue(res.g.r, row, 2)));
      if (m.hasMatch()) facts.TextSize.insert(column, m.captured(1).toInt());
    }
  }
  return *FColumnFacts.insert(tableOid, facts);
}

namespace VelPgConnectionImpl {

// COPY text under way: the first Size bytes of Bytes, with room kept after
// them, so that a cell is written through a pointer and not a call per piece.
struct TCopyText {
  QByteArray Bytes;
  qsizetype Size = 0;
  // Room for n more bytes; Commit takes what was written, up to its end.
  char* Room(qsizetype n) {
    if (Size + n > Bytes.size()) Bytes.resize(std::max(Bytes.size() * 2, Size + n));
    return Bytes.data() + Size;
  }
  void Commit(const char* end) { Size = end - Bytes.constData(); }
  void Append(const char* p, qsizetype n) {
    std::memcpy(Room(n), p, size_t(n));
    Size += n;
  }
  void Put(char ch) {
    *Room(1) = ch;
    ++Size;
  }
};

// A whole number in COPY's text format, signed or unsigned.
template <typename TInteger>
void AppendCopyInteger(TCopyText& out, TInteger value) {
  char* p = out.Room(24);
  out.Commit(std::to_chars(p, p + 24, value).ptr);
}

// The shortest decimal text that reads back as exactly this double (the
// server's float8 input rounds correctly); NaN and the infinities by the
// names the server takes.
void AppendCopyDouble(TCopyText& out, double value) {
  if (std::isnan(value)) return out.Append("NaN", 3);
  if (std::isinf(value)) return value > 0 ? out.Append("Infinity", 8) : out.Append("-Infinity", 9);
  char* p = out.Room(32);
  out.Commit(std::to_chars(p, p + 32, value).ptr);
}

// Text in COPY's text format: backslash escapes for the characters the
// format gives a meaning.
void AppendCopyText(TCopyText& out, const char* text, qsizetype size) {
  char* p = out.Room(2 * size);
  for (qsizetype i = 0; i < size; ++i) {
    const char ch = text[i];
    switch (ch) {
      case '\\': *p++ = '\\'; *p++ = '\\'; break;
      case '\n': *p++ = '\\'; *p++ = 'n'; break;
      case '\r': *p++ = '\\'; *p++ = 'r'; break;
      case '\t': *p++ = '\\'; *p++ = 't'; break;
      default: *p++ = ch;
    }
  }
  out.Commit(p);
}

// One value in COPY's text format: \N for Null, backslash escapes for
// the characters the format gives a meaning, bytea as escaped hex.
void AppendCopyValue(TCopyText& out, const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: out.Append("\\N", 2); return;
    case QMetaType::Bool: out.Put(v.toBool() ? '1' : '0'); return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: AppendCopyInteger(out, v.toLongLong()); return;
    // Above the signed range too: written as the unsigned number it is.
    case QMetaType::ULongLong: AppendCopyInteger(out, v.toULongLong()); return;
    case QMetaType::Double:
    case QMetaType::Float: AppendCopyDouble(out, v.toDouble()); return;
    case QMetaType::QByteArray: {
      out.Append("\\\\x", 3);
      const QByteArray hex = v.toByteArray().toHex();
      out.Append(hex.constData(), hex.size());
      return;
    }
    default: break;
  }
  const QByteArray text = VelDateTimeParamText(v).toUtf8();
  AppendCopyText(out, text.constData(), text.size());
}

// How the cells of a field are best read for COPY: straight from the
// recordset's column when they lie there as integers, floats or UTF-8
// texts, else as a QVariant.
enum class TCopyRead : quint8 { Integer, Float, Utf8, Value };

TCopyRead CopyReadOf(TVelFieldType type) {
  switch (type) {
    case TVelFieldType::ftSmallint:
    case TVelFieldType::ftInteger:
    case TVelFieldType::ftLargeint: return TCopyRead::Integer;
    case TVelFieldType::ftFloat:
    case TVelFieldType::ftCurrency: return TCopyRead::Float;
    case TVelFieldType::ftBoolean:
    case TVelFieldType::ftDate:
    case TVelFieldType::ftTime:
    case TVelFieldType::ftDateTime:
    case TVelFieldType::ftBlob: return TCopyRead::Value;
    default: return TCopyRead::Utf8;
  }
}

// One cell of a recordset in COPY's text format, as AppendCopyValue writes
// its value.
void AppendCopyCell(TCopyText& out, const TVelRecordset& rows, int row, int field, TCopyRead read) {
  switch (read) {
    case TCopyRead::Integer: {
      qint64 value = 0;
      if (rows.IntegerCellAt(row, field, value)) return AppendCopyInteger(out, value);
      break;
    }
    case TCopyRead::Float: {
      double value = 0;
      if (rows.FloatCellAt(row, field, value)) return AppendCopyDouble(out, value);
      break;
    }
    case TCopyRead::Utf8: {
      // Bytes that a decode and encode would change (malformed UTF-8, a
      // leading byte order mark) go the QVariant's way.
      QByteArrayView bytes;
      if (rows.Utf8At(row, field, bytes) && VelRecordsetUtf8::RoundTrips(bytes.data(), bytes.size()))
        return AppendCopyText(out, bytes.data(), bytes.size());
      break;
    }
    case TCopyRead::Value: break;
  }
  AppendCopyValue(out, rows.ValueAt(row, field));
}

}  // namespace VelPgConnectionImpl

namespace VelPgConnectionImpl {

// One non-null cell, as the server writes its value in text, into the
// recordset's next field.
void LoadTextCell(TVelRecordset& rs, const TVelFieldDef& f, unsigned int oid, const char* t, int len) {
  switch (f.DataType) {
    case TVelFieldType::ftBoolean: rs.LoadValue(QVariant(t[0] == 't' || (t[0] != 'f' && t[0] != '0'))); break;
    case TVelFieldType::ftSmallint:
    case TVelFieldType::ftInteger: rs.LoadInteger(int(std::strtol(t, nullptr, 10))); break;
    case TVelFieldType::ftLargeint: rs.LoadInteger(qlonglong(std::strtoll(t, nullptr, 10))); break;
    case TVelFieldType::ftFloat: rs.LoadFloat(QByteArray::fromRawData(t, len).toDouble()); break;
    case TVelFieldType::ftBlob: {
      size_t outLen = 0;
      unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(t), &outLen);
      rs.LoadValue(QVariant(QByteArray(reinterpret_cast<const char*>(b), qsizetype(outLen))));
      PQfreemem(b);
      break;
    }
    case TVelFieldType::ftBCD:
      if (oid == oidMoney) {
        // money prints with a currency sign and group separators.
        QString s = QString::fromUtf8(t, len);
        s.remove(QRegularExpression(QStringLiteral("[^0-9.\\-]")));
        rs.LoadValue(TVelRecordset::ConvertForField(f.DataType, s, f.Name));
      } else {
        rs.LoadValue(TVelRecordset::ConvertForField(f.DataType, QString::fromLatin1(t, len), f.Name));
      }
      break;
    case TVelFieldType::ftDate:
    case TVelFieldType::ftTime:
    case TVelFieldType::ftDateTime: {
      QVariant parsed;
      if (f.DataType == TVelFieldType::ftDate) {
        QDate d;
        if (VelParseIsoDate(t, len, d)) parsed = d;
      } else if (f.DataType == TVelFieldType::ftTime) {
        QTime tm;
        if (VelParseIsoTime(t, len, tm)) parsed = tm;
      } else {
        QDateTime dt;
        if (VelParseIsoDateTime(t, len, dt)) parsed = dt;
      }
      rs.LoadValue(parsed.isValid() ? parsed : TVelRecordset::ConvertForField(f.DataType, QString::fromUtf8(t, len), f.Name));
      break;
    }
    default: rs.LoadUtf8(t, len); break;
  }
}

}  // namespace VelPgConnectionImpl

void TVelPgConnection::SuspendTimeout() {
  if (FTimeoutSeconds > 0) PQclear(PQexec(FConn, "SET statement_timeout = 0"));
}

void TVelPgConnection::ResumeTimeout() {
  if (FTimeoutSeconds <= 0 || PQtransactionStatus(FConn) == PQTRANS_INERROR) return;
  PQclear(PQexec(FConn, QByteArray("SET statement_timeout = " + QByteArray::number(qint64(FTimeoutSeconds) * 1000)).constData()));
}

// Rows of one load streamed through one COPY ... FROM STDIN.
class TVelPgCopyIn : public TVelBulkInsert {
public:
  TVelPgCopyIn(TVelPgConnection& connection, QString table, QStringList columns, QString sql)
      : FConnection(connection), FTable(std::move(table)), FColumns(std::move(columns)), FSql(std::move(sql)) {
    FBuffer.Bytes.resize(kPiece + 4096);
  }
  ~TVelPgCopyIn() override {
    if (FOpen) End("load abandoned");
  }
  void Add(const TVelRecordset& rows) override {
    FConnection.CheckThread();
    VelCheckBulkFields(FTable, FColumns, rows);
    if (!FOpen) RaiseEnded(FSql);
    const int n = rows.RecordCount();
    const int fields = FColumns.size();
    std::vector<VelPgConnectionImpl::TCopyRead> reads;
    reads.reserve(size_t(fields));
    for (int f = 0; f < fields; ++f) reads.push_back(VelPgConnectionImpl::CopyReadOf(rows.FieldDef(f).DataType));
    for (int r = 0; r < n; ++r) {
      for (int f = 0; f < fields; ++f) {
        if (f) FBuffer.Put('\t');
        VelPgConnectionImpl::AppendCopyCell(FBuffer, rows, r, f, reads[size_t(f)]);
      }
      FBuffer.Put('\n');
      if (FBuffer.Size >= kPiece) Send();
    }
  }
  void Finish() override {
    FConnection.CheckThread();
    if (!FOpen) RaiseEnded(FSql);
    if (FBuffer.Size > 0) Send();
    End(nullptr);
  }

private:
  // Rows go to the server in pieces of about a megabyte.
  static constexpr qsizetype kPiece = 1 << 20;
  void Send() {
    const bool sent = PQputCopyData(FConnection.FConn, FBuffer.Bytes.constData(), int(FBuffer.Size)) == 1;
    FBuffer.Size = 0;
    if (sent) return;
    const QString error = QString::fromUtf8(PQerrorMessage(FConnection.FConn)).trimmed();
    End("rows not sent");
    throw EVelDatabaseError(error, FSql);
  }
  // Ends the COPY (with an error text: refused whole); raises the server's
  // refusal of a COPY ended normally.
  void End(const char* error) {
    FOpen = false;
    PGconn* conn = FConnection.FConn;
    PQputCopyEnd(conn, error);
    QString message;
    while (PGresult* r = PQgetResult(conn)) {
      if (PQresultStatus(r) != PGRES_COMMAND_OK && message.isEmpty()) message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
      PQclear(r);
    }
    FConnection.ResumeTimeout();
    if (!error && !message.isEmpty()) throw EVelDatabaseError(message, FSql);
  }
  TVelPgConnection& FConnection;
  QString FTable;
  QStringList FColumns;
  QString FSql;
  VelPgConnectionImpl::TCopyText FBuffer;
  bool FOpen = true;
};

std::unique_ptr<TVelBulkInsert> TVelPgConnection::OpenBulkInsert(const QString& table, const QStringList& columns) {
  CheckThread();
  if (columns.isEmpty()) return TVelConnection::OpenBulkInsert(table, columns);
  const QString sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", ")));
  NoteWrite(QStringLiteral("INSERT INTO %1").arg(table));
  SendPendingBegin();
  SuspendTimeout();
  ResultGuard g;
  g.r = PQexec(FConn, sql.toUtf8().constData());
  if (PQresultStatus(g.r) != PGRES_COPY_IN) {
    const QString message = QString::fromUtf8(g.r ? PQresultErrorMessage(g.r) : PQerrorMessage(FConn)).trimmed();
    ResumeTimeout();
    throw EVelDatabaseError(message, sql);
  }
  return std::make_unique<TVelPgCopyIn>(*this, table, columns, sql);
}

namespace VelPgConnectionImpl {

// Undoes COPY's text escapes of one value in place; its new length.
int UnescapeCopyText(char* t, int len) {
  int out = 0;
  for (int i = 0; i < len; ++i) {
    char c = t[i];
    if (c == '\\' && i + 1 < len) {
      c = t[++i];
      switch (c) {
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'v': c = '\v'; break;
        case 'x':
          if (i + 1 < len && std::isxdigit(uchar(t[i + 1]))) {
            int v = 0;
            for (int k = 0; k < 2 && i + 1 < len && std::isxdigit(uchar(t[i + 1])); ++k) {
              const char h = t[++i];
              v = v * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
            }
            c = char(v);
          }
          break;
        default:
          if (c >= '0' && c <= '7') {
            int v = c - '0';
            for (int k = 0; k < 2 && i + 1 < len && t[i + 1] >= '0' && t[i + 1] <= '7'; ++k) v = v * 8 + (t[++i] - '0');
            c = char(v);
          }
      }
    }
    t[out++] = c;
  }
  t[out] = '\0';
  return out;
}

}  // namespace VelPgConnectionImpl

// A query's rows read through COPY (query) TO STDOUT, a line per row.
class TVelPgCopyOut : public TVelRowStream {
public:
  TVelPgCopyOut(TVelPgConnection& connection, QVector<TVelFieldDef> fields, std::vector<unsigned int> types, QString sql)
      : FConnection(connection), FFields(std::move(fields)), FTypes(std::move(types)), FSql(std::move(sql)) {}
  ~TVelPgCopyOut() override {
    if (!FOpen) return;
    // Stopped early: the server is told to stop, what it sent still is read.
    PGconn* conn = FConnection.FConn;
    if (PGcancel* cancel = PQgetCancel(conn)) {
      char error[256];
      PQcancel(cancel, error, sizeof error);
      PQfreeCancel(cancel);
    }
    char* line = nullptr;
    while (PQgetCopyData(conn, &line, 0) > 0) PQfreemem(line);
    End(false);
  }
  TVelRecordsetPtr Next(int maxRows) override {
    FConnection.CheckThread();
    TVelRecordsetPtr rs = VelMakeQueryRecordset(FFields, {});
    const int fields = FFields.size();
    for (int row = 0; FOpen && row < std::max(1, maxRows); ++row) {
      char* line = nullptr;
      const int len = PQgetCopyData(FConnection.FConn, &line, 0);
      if (len < 0) {
        End(true);
        break;
      }
      // One line: the values between tabs, "\N" for Null; each is ended
      // in place so the readers of numbers stop there.
      int at = 0;
      const int end = len > 0 && line[len - 1] == '\n' ? len - 1 : len;
      for (int f = 0; f < fields; ++f) {
        if (at > end) break;
        int stop = at;
        bool escaped = false;
        for (; stop < end && line[stop] != '\t'; ++stop)
          if (line[stop] == '\\') escaped = true;
        char* t = line + at;
        int n = stop - at;
        line[stop] = '\0';
        at = stop + 1;
        if (n == 2 && t[0] == '\\' && t[1] == 'N') {
          rs->LoadNull();
          continue;
        }
        if (escaped) n = UnescapeCopyText(t, n);
        LoadTextCell(*rs, FFields[f], FTypes[size_t(f)], t, n);
      }
      const bool whole = fields == 0 || at == end + 1;
      PQfreemem(line);
      if (!whole) {
        rs->EndLoad();
        throw EVelDatabaseError(QStringLiteral("COPY 的数据行与字段不符。"), FSql);
      }
      rs->LoadEndRow();
    }
    rs->EndLoad();
    return rs;
  }

private:
  // The COPY's own result; raises its failure when asked.
  void End(bool raise) {
    FOpen = false;
    QString message;
    while (PGresult* r = PQgetResult(FConnection.FConn)) {
      if (PQresultStatus(r) != PGRES_COMMAND_OK && message.isEmpty()) message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
      PQclear(r);
    }
    FConnection.ResumeTimeout();
    if (raise && !message.isEmpty()) throw EVelDatabaseError(message, FSql);
  }
  TVelPgConnection& FConnection;
  QVector<TVelFieldDef> FFields;
  std::vector<unsigned int> FTypes;
  QString FSql;
  bool FOpen = true;
};

std::unique_ptr<TVelRowStream> TVelPgConnection::OpenRowStream(const QString& sql) {
  CheckThread();
  NoteWrite(sql);
  SendPendingBegin();
  const QByteArray text = sql.toUtf8();
  auto fail = [&](const PGresult* r) {
    throw EVelDatabaseError(QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(FConn)).trimmed(), sql);
  };
  // The fields as the query gives them, from its description (nothing runs).
  ResultGuard prepared;
  prepared.r = PQprepare(FConn, "", text.constData(), 0, nullptr);
  if (PQresultStatus(prepared.r) != PGRES_COMMAND_OK) fail(prepared.r);
  ResultGuard described;
  described.r = PQdescribePrepared(FConn, "");
  if (PQresultStatus(described.r) != PGRES_COMMAND_OK) fail(described.r);
  QVector<TVelFieldDef> fields = FieldsOf(described.r, sql);
  std::vector<unsigned int> types;
  for (int i = 0; i < fields.size(); ++i) types.push_back(PQftype(described.r, i));
  SuspendTimeout();
  ResultGuard copy;
  copy.r = PQexec(FConn, QByteArray("COPY (" + text + ") TO STDOUT").constData());
  if (PQresultStatus(copy.r) != PGRES_COPY_OUT) {
    ResumeTimeout();
    fail(copy.r);
  }
  return std::make_unique<TVelPgCopyOut>(*this, std::move(fields), std::move(types), sql);
}

int TVelPgConnection::DoExecute(const QString& sql, const QVariantList& params) {
  // A changed table may change its checks, and what statements prepared
  // on it answer; a new one may stand where a name found another.
  const QString start = sql.trimmed().left(6);
  if (start.startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive) ||
      start.startsWith(QLatin1String("DROP"), Qt::CaseInsensitive))
    FColumnFacts.clear();
  if (!FPrepared.isEmpty() && ChangesTableShapes(sql, params.isEmpty())) ForgetPrepared();
  const Result res = Run(sql, params, false);
  return std::atoi(PQcmdTuples(res.g.r));
}

QHash<QString, QString> VelPgNameSpellings(const QString& sql) {
  QHash<QString, QString> out;
  for (const TVelSqlToken& t : VelSqlTokenize(sql, false)) {
    if (t.kind != TVelSqlToken::Word && t.kind != TVelSqlToken::QuotedName) continue;
    QString name = t.text;
    if (t.kind == TVelSqlToken::QuotedName) name = name.mid(1, name.size() - 2);
    const QString lower = name.toLower();
    // Mixed capitals only: keywords are written in capitals.
    if (name != lower && name != name.toUpper() && !out.contains(lower)) out.insert(lower, name);
  }
  return out;
}

QVector<TVelFieldDef> TVelPgConnection::FieldsOf(const PGresult* r, const QString& text) {
  const int n = PQnfields(r);
  QVector<TVelFieldDef> fields(n);
  for (int i = 0; i < n; ++i) {
    fields[i].Name = QString::fromUtf8(PQfname(r, i));
    fields[i].DataType = VelPgFieldType(PQftype(r, i), PQfmod(r, i), fields[i].Size);
    // A column of a suite table (not of the catalog) may say more: citext
    // with a length check reads as a sized text, a checked smallint as yes/no.
    const Oid table = PQftable(r, i);
    const bool maybeText = fields[i].DataType == TVelFieldType::ftWideMemo && PQftype(r, i) != oidText;
    if (table >= 16384 && (maybeText || fields[i].DataType == TVelFieldType::ftSmallint)) {
      const ColumnFacts& facts = FactsOf(table);
      const int column = PQftablecol(r, i);
      if (maybeText && facts.TextSize.contains(column)) {
        fields[i].DataType = TVelFieldType::ftWideString;
        fields[i].Size = facts.TextSize.value(column);
      } else if (facts.YesNo.contains(column)) {
        fields[i].DataType = TVelFieldType::ftBoolean;
      }
    }
  }
  // PostgreSQL folds names to small letters; give back the spelling the
  // query used (sName, not sname), as SQL Server and SQLite do.
  bool folded = false;
  for (const TVelFieldDef& f : fields) folded = folded || f.Name != f.Name.toUpper();
  if (folded) {
    // The same few texts come back: their spellings are found once.
    auto it = FSpellings.constFind(text);
    if (it == FSpellings.constEnd()) {
      if (FSpellings.size() >= 512) FSpellings.clear();  // texts built with values inside
      it = FSpellings.insert(text, VelPgNameSpellings(text));
    }
    for (TVelFieldDef& f : fields) f.Name = it->value(f.Name, f.Name);
  }
  return fields;
}


TVelRecordsetPtr TVelPgConnection::DoQuery(const QString& sql, const QVariantList& params) {
  const QString source = std::exchange(FSourceSql, QString());
  const Result res = Run(sql, params, true);
  PGresult* r = res.g.r;
  const int n = PQnfields(r);
  const int rowCount = PQntuples(r);
  const QVector<TVelFieldDef> fields = FieldsOf(r, source.isEmpty() ? sql : source);
  // Cells go straight into the recordset's columns, row by row.
  TVelRecordsetPtr rs = VelMakeQueryRecordset(fields, {});
  rs->ReserveRows(rowCount);
  for (int row = 0; row < rowCount; ++row) {
    for (int c = 0; c < n; ++c) {
      if (PQgetisnull(r, row, c)) rs->LoadNull();
      else LoadTextCell(*rs, fields[c], PQftype(r, c), PQgetvalue(r, row, c), PQgetlength(r, row, c));
    }
    rs->LoadEndRow();
  }
  rs->EndLoad();
  return rs;
}

namespace VelPgConnectionImpl {

// A row of a result read as text.
class TResultRowCells : public TVelRowCells {
public:
  explicit TResultRowCells(PGresult* r) : FR(r) {}
  int Row = 0;
  bool IsNull(int field) const override { return PQgetisnull(FR, Row, field); }
  QByteArrayView Text(int field) const override { return QByteArrayView(PQgetvalue(FR, Row, field), PQgetlength(FR, Row, field)); }
  bool Integer(int field, qint64& Value) const override {
    const Oid type = PQftype(FR, field);
    if ((type != 20 && type != 21 && type != 23) || PQgetisnull(FR, Row, field)) return false;  // int8, int2, int4
    const char* text = PQgetvalue(FR, Row, field);
    const auto [end, ec] = std::from_chars(text, text + PQgetlength(FR, Row, field), Value);
    return ec == std::errc();
  }

private:
  PGresult* FR;
};

}  // namespace VelPgConnectionImpl

void TVelPgConnection::DoQueryEach(const QString& sql, const QVariantList& params, const TVelRowHandler& OnRow) {
  FSourceSql.clear();
  const Result res = Run(sql, params, true);
  TResultRowCells cells(res.g.r);
  for (const int rows = PQntuples(res.g.r); cells.Row < rows; ++cells.Row) OnRow(cells);
}
