#include "platform/ado/VelSqliteConnection.h"

#include "base/VelVariant.h"
#include "platform/ado/VelAccessFunctions.h"
#include "platform/ado/VelRecordsetColumn.h"
#include "platform/ado/VelSqlTranslator.h"
#include "platform/ado/VelSqliteWalWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <charconv>
#include <cstring>
#include <limits>
#include <sqlite3.h>
#include <string>
#include <sys/vfs.h>
#include <time.h>
#include <vector>

namespace VelSqliteConnectionImpl {

bool DeclHas(const QByteArray& decl, const char* word) { return decl.contains(word); }

// "TEXT(60)" -> 60; 0 when there is no size.
int DeclSize(const QByteArray& decl) {
  const int open = decl.indexOf('(');
  if (open < 0) return 0;
  const int close = decl.indexOf(')', open);
  const QByteArray inner = decl.mid(open + 1, (close < 0 ? decl.size() : close) - open - 1);
  return inner.split(',').value(0).trimmed().toInt();
}

// Whether a file lies on a disk of this machine (a file system known to be
// local), not on a share.
bool OnLocalDisk(const QString& path) {
  struct statfs fs;
  if (statfs(QFile::encodeName(path).constData(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2/3/4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0xF2F52010UL:  // f2fs
    case 0x01021994UL:  // tmpfs
    case 0x794C7630UL:  // overlay
      return true;
    default: return false;
  }
}

QVariant Native(sqlite3_stmt* s, int i) {
  switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(s, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(s, i));
    case SQLITE_BLOB: {
      const void* b = sqlite3_column_blob(s, i);
      return QVariant(QByteArray(static_cast<const char*>(b), sqlite3_column_bytes(s, i)));
    }
    case SQLITE_NULL: return QVariant();
    default: {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
      return QVariant(QString::fromUtf8(t, sqlite3_column_bytes(s, i)));
    }
  }
}

QString Text(sqlite3_stmt* s, int i) {
  const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return QString::fromUtf8(t, sqlite3_column_bytes(s, i));
}

// One cell as a value of the field's type.
QVariant ReadCell(sqlite3_stmt* s, int i, const TVelFieldDef& f) {
  const int storage = sqlite3_column_type(s, i);
  if (storage == SQLITE_NULL) return QVariant();
  switch (f.DataType) {
    case TVelFieldType::ftString:
    case TVelFieldType::ftWideString:
    case TVelFieldType::ftMemo:
    case TVelFieldType::ftWideMemo:
    case TVelFieldType::ftGuid:
      if (storage == SQLITE_FLOAT) {
        // A real in a text column: its shortest exact text.
        return QVariant(QString::number(sqlite3_column_double(s, i), 'g', 15));
      }
      return QVariant(Text(s, i));
    case TVelFieldType::ftSmallint:
    case TVelFieldType::ftInteger:
      if (storage == SQLITE_INTEGER) {
        const qint64 v = sqlite3_column_int64(s, i);
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) return QVariant(int(v));
      }
      break;
    case TVelFieldType::ftLargeint:
      if (storage == SQLITE_INTEGER) return QVariant(qlonglong(sqlite3_column_int64(s, i)));
      break;
    case TVelFieldType::ftFloat:
    case TVelFieldType::ftCurrency:
      if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) return QVariant(sqlite3_column_double(s, i));
      break;
    case TVelFieldType::ftBCD:
      if (storage == SQLITE_INTEGER) return QVariant(QString::number(sqlite3_column_int64(s, i)));
      if (storage == SQLITE_FLOAT) {
        // Fifteen digits are what a double holds; without an exponent the
        // text is already canonical.
        char buf[40];
        const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(s, i), std::chars_format::general, 15);
        const QString text = QString::fromLatin1(buf, r.ptr - buf);
        if (!text.contains(QLatin1Char('e'))) return QVariant(text);
        return TVelRecordset::ConvertForField(f.DataType, text, f.Name);
      }
      break;
    case TVelFieldType::ftBoolean:
      if (storage == SQLITE_INTEGER) return QVariant(sqlite3_column_int64(s, i) != 0);
      break;
    case TVelFieldType::ftDate:
    case TVelFieldType::ftTime:
    case TVelFieldType::ftDateTime:
      if (storage == SQLITE_TEXT) {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        const int len = sqlite3_column_bytes(s, i);
        if (f.DataType == TVelFieldType::ftDateTime) {
          QDateTime dt;
          if (VelParseIsoDateTime(t, len, dt)) return QVariant(dt);
        } else if (f.DataType == TVelFieldType::ftDate) {
          QDate d;
          if (VelParseIsoDate(t, len, d)) return QVariant(d);
        } else {
          QTime tm;
          if (VelParseIsoTime(t, len, tm)) return QVariant(tm);
        }
      }
      break;
    case TVelFieldType::ftBlob:
      if (storage == SQLITE_BLOB) return Native(s, i);
      break;
    case TVelFieldType::ftUnknown: return Native(s, i);
  }
  // A value of another storage class than its column declares (SQLite
  // keeps what it is given): convert it, or say which field holds what.
  return TVelRecordset::ConvertForField(f.DataType, Native(s, i), f.Name);
}

// How the cells of one column go into the recordset, chosen once per query.
struct ColumnPlan {
  enum Kind { Text, Integer, Int32, Float, Decimal, Date, Other } kind = Other;
  const TVelFieldDef* field = nullptr;
  TVelRecordset::Column* column = nullptr;  // where the cells go
  // Decimal: the text of the last real read, for a column of one price or
  // rate converts it once.
  quint64 realBits = 0;
  bool hasReal = false;
  QByteArray text;  // as UTF-8
  // The cell above holds text (a utf8 column): the same real once more
  // shares its span.
  bool aboveIsText = false;
  // Date: the month of the last date read, as its first eight bytes
  // ("YYYY-MM-"), with the Julian day of its first day and its length; a
  // date of the same month is then that day plus its day of the month.
  quint64 monthText = 0;
  qint64 monthStart = 0;
  int monthDays = 0;

  explicit ColumnPlan(const TVelFieldDef& f) : field(&f) {
    switch (f.DataType) {
      case TVelFieldType::ftSmallint:
      case TVelFieldType::ftInteger: kind = Int32; break;
      case TVelFieldType::ftLargeint: kind = Integer; break;
      case TVelFieldType::ftFloat:
      case TVelFieldType::ftCurrency: kind = Float; break;
      case TVelFieldType::ftBCD: kind = Decimal; break;
      case TVelFieldType::ftDate: kind = Date; break;
      default: kind = VelFieldTypeIsText(f.DataType) ? Text : Other; break;
    }
  }
};

// A date text as VelParseIsoDate reads it. Dates of a column mostly fall in
// the month of the date above: such a date is found from the day alone.
Q_ALWAYS_INLINE bool ReadDate(const char* p, int len, ColumnPlan& plan, QDate& d) {
  if (len >= 10) {
    quint64 head;
    std::memcpy(&head, p, sizeof head);
    const uint tens = uint(uchar(p[8]) - '0'), units = uint(uchar(p[9]) - '0');
    if (head == plan.monthText && plan.monthDays > 0 && tens <= 9 && units <= 9) {
      const int day = int(tens * 10 + units);
      if (day < 1 || day > plan.monthDays) return false;
      d = QDate::fromJulianDay(plan.monthStart + day - 1);
      return true;
    }
  }
  if (!VelParseIsoDate(p, len, d)) return false;
  std::memcpy(&plan.monthText, p, sizeof plan.monthText);
  plan.monthStart = d.toJulianDay() - (d.day() - 1);
  plan.monthDays = d.daysInMonth();
  return true;
}

// One cell into the recordset being read, typed calls for the common cases.
// The cell is read through its value object: one look-up instead of one per
// call. (Such a value is not for other threads; a connection serves one.)
// Inlined into the reading loop: it runs once per cell.
Q_ALWAYS_INLINE void LoadCell(sqlite3_stmt* s, int i, ColumnPlan& plan) {
  TVelRecordset::Column& column = *plan.column;
  sqlite3_value* cell = sqlite3_column_value(s, i);
  const int storage = sqlite3_value_type(cell);
  // Texts first (the most cells); each case takes the storage class it
  // stores straight, and leaves Null and anything else to the end.
  if (plan.kind == ColumnPlan::Text && storage == SQLITE_TEXT) {
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(cell));
    if (Q_LIKELY(column.utf8))
      column.PushBytes(text, sqlite3_value_bytes(cell));
    else
      column.PushUtf8Cell(text, sqlite3_value_bytes(cell));
    return;
  }
  switch (plan.kind) {
    case ColumnPlan::Text: break;
    case ColumnPlan::Integer:
      if (storage == SQLITE_INTEGER) {
        column.PushInteger(sqlite3_value_int64(cell));
        return;
      }
      break;
    case ColumnPlan::Int32:
      if (storage == SQLITE_INTEGER) {
        const qint64 v = sqlite3_value_int64(cell);
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
          if (Q_LIKELY(column.kind == TVelRecordset::Column::Int32)) {
            column.i32.push_back(qint32(v));
            column.PushNotNull();
          } else {
            column.PushInteger(v);
          }
          return;
        }
      }
      break;
    case ColumnPlan::Float:
      if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
        column.PushFloat(sqlite3_value_double(cell));
        return;
      }
      break;
    case ColumnPlan::Decimal:
      if (storage == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(cell);
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        if (!plan.hasReal || plan.realBits != bits) {
          plan.text = ReadCell(s, i, *plan.field).toString().toUtf8();
          plan.realBits = bits;
          plan.hasReal = true;
        } else if (plan.aboveIsText && column.utf8) {
          column.RepeatAbove();
          return;
        }
        column.PushUtf8Cell(plan.text.constData(), plan.text.size());
        plan.aboveIsText = !plan.text.isEmpty();
        return;
      }
      break;
    case ColumnPlan::Date:
      if (storage == SQLITE_TEXT) {
        QDate d;
        if (ReadDate(reinterpret_cast<const char*>(sqlite3_value_text(cell)), sqlite3_value_bytes(cell), plan, d)) {
          column.PushDate(d);
          return;
        }
      }
      break;
    case ColumnPlan::Other: break;
  }
  if (storage == SQLITE_NULL)
    column.PushNull();
  else
    column.Push(ReadCell(s, i, *plan.field));
  plan.aboveIsText = false;
}

// Fewer rows than this grow their columns as they come.
constexpr size_t MinSizedRows = 4096;

// Steps through the rows from the one the step rc gave, each cell into its
// plan's column; the code of the last step, with the number of rows read in
// rows. A function of its own so that the loop keeps what it needs in
// registers.
Q_NEVER_INLINE int LoadRows(sqlite3_stmt* s, int rc, ColumnPlan* first, ColumnPlan* last, size_t& rows) {
  size_t count = 0;
  for (; rc == SQLITE_ROW; rc = sqlite3_step(s)) {
    int i = 0;
    for (ColumnPlan* plan = first; plan != last; ++plan) LoadCell(s, i++, *plan);
    ++count;
  }
  rows = count;
  return rc;
}

// The type of an expression column, from what its rows hold.
TVelFieldType InferType(const std::vector<QVector<QVariant>>& rows, int col, int& size) {
  bool anyInt = false, anyFloat = false, anyText = false, anyBlob = false, wide = false;
  size = 0;
  for (const auto& r : rows) {
    const QVariant& v = r[col];
    switch (v.metaType().id()) {
      case QMetaType::LongLong:
        anyInt = true;
        if (v.toLongLong() < std::numeric_limits<int>::min() || v.toLongLong() > std::numeric_limits<int>::max())
          wide = true;
        break;
      case QMetaType::Double: anyFloat = true; break;
      case QMetaType::QByteArray: anyBlob = true; break;
      case QMetaType::QString:
        anyText = true;
        size = std::max(size, int(v.toString().size()));
        break;
      default: break;
    }
  }
  if (anyText || (anyBlob && (anyInt || anyFloat))) {
    size = std::max(size, 1);
    return size > 255 ? TVelFieldType::ftWideMemo : TVelFieldType::ftWideString;
  }
  size = 0;
  if (anyBlob) return TVelFieldType::ftBlob;
  if (anyFloat) return TVelFieldType::ftFloat;
  if (anyInt) return wide ? TVelFieldType::ftLargeint : TVelFieldType::ftInteger;
  size = 1;
  return TVelFieldType::ftWideString;  // only Nulls, or no rows
}

}  // namespace VelSqliteConnectionImpl

using namespace VelSqliteConnectionImpl;

namespace VelSqliteConnectionImpl {
TVelFieldType ReadFieldType(const char* declType, int& size);

// The UTF-8 of a text into out (room for three bytes a character), as Qt's
// encoder writes it; the number of bytes, and in zero whether the text holds
// a zero character. Parameters are mostly short texts, which the loop here
// encodes for less than the call into the encoder costs; from a surrogate on
// (a character outside the basic plane, or half of one) the encoder writes
// the rest, as it writes such characters.
qsizetype EncodeUtf8(QStringView s, char* out, bool& zero) {
  const char16_t* p = s.utf16();
  const char16_t* const end = p + s.size();
  char* o = out;
  bool nul = false;  // kept in a register: zero may lie where o writes
  for (; p != end; ++p) {
    const char16_t c = *p;
    if (c < 0x80) {
      nul |= c == 0;
      *o++ = char(c);
    } else if (c < 0x800) {
      o[0] = char(0xC0 | (c >> 6));
      o[1] = char(0x80 | (c & 0x3F));
      o += 2;
    } else if (c < 0xD800 || c > 0xDFFF) {
      o[0] = char(0xE0 | (c >> 12));
      o[1] = char(0x80 | ((c >> 6) & 0x3F));
      o[2] = char(0x80 | (c & 0x3F));
      o += 3;
    } else {
      thread_local QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
      char* const rest = o;
      o = utf8.appendToBuffer(o, QStringView(p, end));
      nul |= std::memchr(rest, 0, size_t(o - rest)) != nullptr;
      break;
    }
  }
  zero = nul;
  return o - out;
}
}  // namespace VelSqliteConnectionImpl

TVelFieldType VelSqliteFieldType(const char* declType, int& size) {
  size = 0;
  if (!declType || !*declType) return TVelFieldType::ftUnknown;
  // Every query names the same few declared types, column after column:
  // each is read once per thread.
  struct TKnown {
    std::string Decl;
    TVelFieldType Type;
    int Size;
  };
  static thread_local std::vector<TKnown> known;
  for (const TKnown& k : known)
    if (k.Decl == declType) {
      size = k.Size;
      return k.Type;
    }
  const TVelFieldType type = ReadFieldType(declType, size);
  if (known.size() < 256) known.push_back({declType, type, size});
  return type;
}

TVelFieldType VelSqliteConnectionImpl::ReadFieldType(const char* declType, int& size) {
  size = 0;
  const QByteArray d = QByteArray(declType).trimmed().toUpper();
  const QByteArray head = d.left(d.indexOf('(') < 0 ? d.size() : d.indexOf('(')).trimmed();
  if (head == "TEXT" || head == "VARCHAR" || head == "NVARCHAR" || head == "CHAR" || head == "NCHAR" ||
      head == "CHARACTER" || head == "STRING") {
    size = DeclSize(d);
    if (size > 0) return TVelFieldType::ftWideString;
    return TVelFieldType::ftWideMemo;
  }
  if (head == "MEMO" || head == "NTEXT" || head == "LONGTEXT" || head == "CLOB" || head == "LONGCHAR")
    return TVelFieldType::ftWideMemo;
  if (head == "GUID" || head == "UNIQUEIDENTIFIER") return TVelFieldType::ftGuid;
  if (head == "SMALLINT" || head == "SHORT" || head == "BYTE" || head == "TINYINT" || head == "INTEGER2")
    return TVelFieldType::ftSmallint;
  if (head == "BIGINT" || head == "INTEGER8") return TVelFieldType::ftLargeint;
  if (head == "BIT" || head == "YESNO" || head == "LOGICAL" || head == "BOOLEAN" || head == "BOOL")
    return TVelFieldType::ftBoolean;
  // Money reads as an exact decimal, as ADO gives it and as PostgreSQL's numeric does.
  if (head == "MONEY" || head == "CURRENCY" || head == "SMALLMONEY" || head == "DECIMAL" || head == "NUMERIC" ||
      head == "DEC")
    return TVelFieldType::ftBCD;
  if (head == "DATETIME" || head == "TIMESTAMP" || head == "SMALLDATETIME") return TVelFieldType::ftDateTime;
  if (head == "DATE") return TVelFieldType::ftDate;
  if (head == "TIME") return TVelFieldType::ftTime;
  if (head == "IMAGE" || head == "BLOB" || head == "LONGBINARY" || head == "OLEOBJECT" || head == "BINARY" ||
      head == "VARBINARY" || head == "BYTEA")
    return TVelFieldType::ftBlob;
  if (DeclHas(d, "INT") || head == "COUNTER" || head == "AUTOINCREMENT" || head == "LONG")
    return TVelFieldType::ftInteger;
  if (DeclHas(d, "CHAR") || DeclHas(d, "TEXT") || DeclHas(d, "CLOB")) {
    size = DeclSize(d);
    return size > 0 ? TVelFieldType::ftWideString : TVelFieldType::ftWideMemo;
  }
  if (DeclHas(d, "REAL") || DeclHas(d, "FLOA") || DeclHas(d, "DOUB") || head == "SINGLE")
    return TVelFieldType::ftFloat;
  return TVelFieldType::ftUnknown;
}

TVelSqliteConnection::TVelSqliteConnection(const QString& connectionString, const TVelConnectionInfo& info,
                                           const TVelOpenOptions& options)
    : TVelConnection(TVelDbEngine::deSQLite, connectionString) {
  const QString path = info.FileName;
  const QFileInfo fi(path);
  if (!fi.exists()) {
    if (!options.CreateFile) throw EVelError(QStringLiteral("找不到文件\"%1\"").arg(QDir::toNativeSeparators(path)));
    // A new suite file is readable by its owner only, in a folder of its own
    // owner when the folder is new.
    QDir dir = fi.absoluteDir();
    if (!dir.exists()) {
      if (!QDir().mkpath(dir.absolutePath()))
        throw EVelError(QStringLiteral("无法创建文件夹\"%1\"").arg(dir.absolutePath()));
      QFile::setPermissions(dir.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw EVelError(QStringLiteral("无法创建文件\"%1\"").arg(path));
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  }
  const int mode = options.ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  // Before the engine's first use in the process: no count of the memory
  // the engine holds (nothing here reads it), so its allocations take no
  // lock. Refused harmlessly when the engine was started already.
  static const bool noMemoryCount = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
  Q_UNUSED(noMemoryCount);
  // Through the layer that writes a commit's frames of the log at once.
  const int rc = sqlite3_open_v2(path.toUtf8().constData(), &FDb, mode | SQLITE_OPEN_NOMUTEX, VelSqliteGatheringVfs());
  if (rc != SQLITE_OK) {
    const QString msg = FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QStringLiteral("out of memory");
    sqlite3_close(FDb);
    FDb = nullptr;
    throw EVelError(QStringLiteral("无法打开数据库\"%1\"：%2").arg(path, msg));
  }
  // A file on a network share keeps plain reads, where a lost server is an
  // error rather than a fault.
  FMayMap = OnLocalDisk(path);
  sqlite3_extended_result_codes(FDb, 1);
  sqlite3_busy_timeout(FDb, std::max(0, options.BusyTimeout) * 1000);
  VelRegisterAccessFunctions(FDb);
  try {
    if (!options.ReadOnly) {
      DoExecute(QStringLiteral("PRAGMA journal_mode=WAL"), {});
      DoExecute(QStringLiteral("PRAGMA synchronous=NORMAL"), {});
    }
  } catch (...) {
    sqlite3_close(FDb);
    FDb = nullptr;
    throw;
  }
}

TVelSqliteConnection::~TVelSqliteConnection() {
  for (const CachedStmt& c : FCache) sqlite3_finalize(c.Stmt);
  if (FDb) sqlite3_close_v2(FDb);
}

QString TVelSqliteConnection::Translate(const QString& sql) const { return VelTranslateAccessSql(sql); }

bool TVelSqliteConnection::TableExists(const QString& tableName) {
  const TVelRecordsetPtr rs = QueryNative(
      QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE"),
      {tableName});
  return !rs->IsEmpty();
}

namespace VelSqliteConnectionImpl {
// The monotonic clock as the kernel last ticked it, a few milliseconds
// behind at most: a command's time-out is whole seconds, and this reading
// costs a tenth of the exact one, which every statement's run takes.
std::chrono::steady_clock::time_point CoarseNow() {
#ifdef CLOCK_MONOTONIC_COARSE
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) == 0)
    return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
#endif
  return std::chrono::steady_clock::now();
}
}  // namespace VelSqliteConnectionImpl

int TVelSqliteConnection::ProgressHandler(void* self) {
  auto* c = static_cast<TVelSqliteConnection*>(self);
  if (CoarseNow() < c->FDeadline) return 0;
  c->FTimedOut = true;
  return 1;
}

void TVelSqliteConnection::DoSetCommandTimeout(int seconds) {
  FTimeoutSeconds = seconds;
  if (seconds > 0)
    sqlite3_progress_handler(FDb, 4000, &TVelSqliteConnection::ProgressHandler, this);
  else
    sqlite3_progress_handler(FDb, 0, nullptr, nullptr);
}

void TVelSqliteConnection::StartClock() {
  FTimedOut = false;
  FDeadline = FTimeoutSeconds > 0 ? CoarseNow() + std::chrono::seconds(FTimeoutSeconds)
                                  : std::chrono::steady_clock::time_point::max();
}

void TVelSqliteConnection::Fail(const QString& sql, int rc) const {
  if (FTimedOut || rc == SQLITE_INTERRUPT)
    throw EVelDatabaseError(QStringLiteral("命令执行超时（%1 秒）。").arg(FTimeoutSeconds), sql);
  throw EVelDatabaseError(QString::fromUtf8(sqlite3_errmsg(FDb)), sql);
}

void TVelSqliteConnection::CheckWriteAllowed(sqlite3_stmt* stmt, const QString& sql) const {
  if (ReadingOnly() && !sqlite3_stmt_readonly(stmt))
    throw EVelWriteLockNeeded(QStringLiteral("只读事务中不能修改数据。"), sql);
}

sqlite3_stmt* TVelSqliteConnection::Prepare(const QString& sql, const QByteArray& utf8, const char*& tail) {
  sqlite3_stmt* stmt = nullptr;
  const char* start = tail;
  const int rc = sqlite3_prepare_v2(FDb, start, int(utf8.constData() + utf8.size() - start), &stmt, &tail);
  if (rc != SQLITE_OK) Fail(sql, rc);
  return stmt;
}

void TVelSqliteConnection::RaiseUnusedParams(const QString& sql, const QVariantList& params, int used) {
  throw EVelDatabaseError(QStringLiteral("SQL 语句只用了给出的 %1 个参数中的 %2 个。").arg(params.size()).arg(used), sql);
}

void TVelSqliteConnection::Bind(sqlite3_stmt* stmt, const QString& sql, const QVariantList& params, int& next, bool last) {
  const int n = sqlite3_bind_parameter_count(stmt);
  // Every buffer in place before the first is bound: growing the list later
  // would move the short texts kept inside the buffers already bound.
  if (FTextBuffers.size() < size_t(next + n)) FTextBuffers.resize(size_t(next + n));
  for (int i = 1; i <= n; ++i, ++next) {
    if (next >= params.size())
      throw EVelDatabaseError(QStringLiteral("SQL 语句需要的参数多于给出的 %1 个。").arg(params.size()), sql);
    const QVariant& v = params[next];
    int rc = SQLITE_OK;
    switch (v.metaType().id()) {
      case QMetaType::UnknownType:
      case QMetaType::Nullptr: rc = sqlite3_bind_null(stmt, i); break;
      case QMetaType::Bool: rc = sqlite3_bind_int(stmt, i, v.toBool() ? 1 : 0); break;
      // The commonest kinds read in place: QVariant's conversions cost more
      // than the binding.
      case QMetaType::Int: rc = sqlite3_bind_int64(stmt, i, *static_cast<const int*>(v.constData())); break;
      case QMetaType::LongLong: rc = sqlite3_bind_int64(stmt, i, *static_cast<const qlonglong*>(v.constData())); break;
      case QMetaType::UInt:
      case QMetaType::Short:
      case QMetaType::UShort:
      case QMetaType::Long: rc = sqlite3_bind_int64(stmt, i, v.toLongLong()); break;
      case QMetaType::ULong:
      case QMetaType::ULongLong: {
        // SQLite's integers are signed: a number above their range goes as
        // its text, which the column's affinity reads as SQLite reads such a
        // literal, instead of wrapping round to a negative one.
        const quint64 u = v.toULongLong();
        if (u <= quint64(std::numeric_limits<qint64>::max())) {
          rc = sqlite3_bind_int64(stmt, i, sqlite3_int64(u));
        } else {
          const QByteArray text = QByteArray::number(u);
          rc = sqlite3_bind_text64(stmt, i, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        break;
      }
      case QMetaType::Double: rc = sqlite3_bind_double(stmt, i, *static_cast<const double*>(v.constData())); break;
      case QMetaType::Float: rc = sqlite3_bind_double(stmt, i, v.toDouble()); break;
      case QMetaType::QByteArray: {
        // The caller's bytes outlive the statement's run: bound in place.
        const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
        rc = sqlite3_bind_blob64(stmt, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_STATIC);
        break;
      }
      case QMetaType::QString: {
        // Encoded into a buffer of this connection kept for the run, without
        // the copy a transient binding makes.
        std::string& t = FTextBuffers[size_t(next)];
        const QString& s = *static_cast<const QString*>(v.constData());
        if (t.size() < size_t(s.size()) * 3 + 1) t.resize(size_t(s.size()) * 3 + 1);
        bool zero = false;
        const qsizetype n = EncodeUtf8(s, t.data(), zero);
        t[size_t(n)] = '\0';
        // A text without a zero character is bound as zero-terminated: the
        // engine then reads it in place where it needs a terminated text
        // (length() in the tables' checks) instead of copying it first.
        if (n < qsizetype(std::numeric_limits<int>::max()) && !zero)
          rc = sqlite3_bind_text(stmt, i, t.data(), -1, SQLITE_STATIC);
        else
          rc = sqlite3_bind_text64(stmt, i, t.data(), sqlite3_uint64(n), SQLITE_STATIC, SQLITE_UTF8);
        break;
      }
      default: {
        const QByteArray t = VelDateTimeParamText(v).toUtf8();
        rc = sqlite3_bind_text64(stmt, i, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      }
    }
    if (rc != SQLITE_OK) Fail(sql, rc);
  }
  if (last && next < params.size()) RaiseUnusedParams(sql, params, next);
}

// Finalizes its statement, or hands it back to the cache when it is the
// whole text of a single statement.
struct TVelSqliteConnection::StmtGuard {
  TVelSqliteConnection* keepIn = nullptr;
  const QString* sql = nullptr;
  // The cache's own copy of the text while its statement is out: moved out
  // and back, as a loop takes the same statement row after row.
  QString keptSql;
  bool fromCache = false;
  sqlite3_stmt* s = nullptr;
  ReadSizes sizes;  // kept with the statement
  ~StmtGuard() {
    if (!s) return;
    if (keepIn)
      keepIn->ReleaseStatement(*this);
    else
      sqlite3_finalize(s);
  }
};

bool TVelSqliteConnection::TakeCached(const QString& sql, StmtGuard& g, bool withSizes) {
  for (auto it = FCache.rbegin(); it != FCache.rend(); ++it)
    if (it->Sql == sql) {
      g.s = it->Stmt;
      g.keptSql = std::move(it->Sql);
      g.fromCache = true;
      if (withSizes) g.sizes = std::move(it->Sizes);
      FCache.erase(std::next(it).base());
      return true;
    }
  return false;
}

void TVelSqliteConnection::ReleaseStatement(StmtGuard& g) {
  sqlite3_reset(g.s);
  // The bindings stay as they are: every run binds each of the statement's
  // parameters again before its first step (Bind raises, before any step,
  // when a run gives fewer values), so no value of this run is read again.
  FCache.push_back(CachedStmt{g.fromCache ? std::move(g.keptSql) : *g.sql, g.s, std::move(g.sizes)});
  if (FCache.size() > 32) {
    sqlite3_finalize(FCache.front().Stmt);
    FCache.erase(FCache.begin());
  }
}

namespace VelSqliteConnectionImpl {
bool OnlyBlanks(const char* p) {
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ';') ++p;
  return *p == 0;
}
}  // namespace VelSqliteConnectionImpl

int TVelSqliteConnection::DoExecute(const QString& sql, const QVariantList& params) {
  if (params.isEmpty() && sql.trimmed().startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive)) {
    const int altered = AlterColumn(sql);
    if (altered >= 0) return altered;
  }
  const sqlite3_int64 before = sqlite3_total_changes64(FDb);
  int next = 0;
  StartClock();
  const auto run = [&](StmtGuard& g, bool last) {
    CheckWriteAllowed(g.s, sql);
    Bind(g.s, sql, params, next, last);
    int rc;
    while ((rc = sqlite3_step(g.s)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) Fail(sql, rc);
  };
  StmtGuard kept;
  if (TakeCached(sql, kept, false)) {
    kept.keepIn = this;
    kept.sql = &sql;
    run(kept, true);
  } else {
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    bool first = true;
    while (!OnlyBlanks(tail)) {
      StmtGuard g;
      g.s = Prepare(sql, utf8, tail);
      if (!g.s) continue;  // a comment only
      const bool last = OnlyBlanks(tail);
      // A text of one statement keeps it for the next run.
      if (first && last) {
        g.keepIn = this;
        g.sql = &sql;
      }
      first = false;
      run(g, last);
    }
  }
  // A text that ended in a comment, or held none.
  if (next < params.size()) RaiseUnusedParams(sql, params, next);
  return int(sqlite3_total_changes64(FDb) - before);
}

// A query's statement, kept or prepared (one statement only), checked and
// with every parameter bound.
void TVelSqliteConnection::OpenQuery(StmtGuard& g, const QString& sql, const QVariantList& params) {
  if (!TakeCached(sql, g, true)) {
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    g.s = Prepare(sql, utf8, tail);
    if (!g.s) throw EVelDatabaseError(QStringLiteral("SQL 语句为空。"), sql);
    if (!OnlyBlanks(tail)) throw EVelDatabaseError(QStringLiteral("查询只能是一条 SQL 语句。"), sql);
  }
  g.keepIn = this;
  g.sql = &sql;
  CheckWriteAllowed(g.s, sql);
  int next = 0;
  Bind(g.s, sql, params, next, true);
}

void TVelSqliteConnection::MapIfDue() {
  if (!FMapNext) return;
  // Pages are read in place through a memory mapping from now on, rather
  // than copied into the page cache first. Mapping costs a page fault per
  // few pages once for the connection, which pays only where it reads
  // many rows again: so after its first large read.
  FMapNext = false;
  sqlite3_exec(FDb, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
}

void TVelSqliteConnection::NoteRowsRead(size_t rows) {
  if (rows >= MinSizedRows && FMayMap) {
    FMayMap = false;
    FMapNext = true;
  }
}

TVelRecordsetPtr TVelSqliteConnection::DoQuery(const QString& sql, const QVariantList& params) {
  MapIfDue();
  StmtGuard g;
  OpenQuery(g, sql, params);

  // The first step before the columns are read: a kept statement whose
  // tables changed since (a column added or dropped) is prepared again by
  // that step, and only then names the columns it gives now.
  StartClock();
  int rc = sqlite3_step(g.s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(sql, rc);
  const int n = sqlite3_column_count(g.s);
  QVector<TVelFieldDef> fields(n);
  for (int i = 0; i < n; ++i) {
    fields[i].Name = QString::fromUtf8(sqlite3_column_name(g.s, i));
    fields[i].DataType = VelSqliteFieldType(sqlite3_column_decltype(g.s, i), fields[i].Size);
  }
  bool typed = true;
  for (const TVelFieldDef& f : fields) typed = typed && f.DataType != TVelFieldType::ftUnknown;
  if (typed) {
    // Every column declared: cells go straight into the recordset's columns.
    TVelRecordsetPtr rs = VelMakeQueryRecordset(fields, {});
    std::vector<ColumnPlan> plans(fields.begin(), fields.end());
    for (int i = 0; i < n; ++i) {
      plans[size_t(i)].column = &rs->LoadTarget(i);
      plans[size_t(i)].column->KeepUtf8();  // texts stay as the database gives them
    }
    // A query read before without parameters mostly gives as many rows
    // again: room for them (and a little more) is taken at once, instead
    // of the columns growing and moving their cells step by step.
    const bool sized = params.isEmpty() && g.sizes.Rows >= MinSizedRows && g.sizes.TextBytes.size() == size_t(n);
    if (sized) {
      rs->ReserveRows(qsizetype(g.sizes.Rows + g.sizes.Rows / 16));
      for (int i = 0; i < n; ++i) {
        const size_t bytes = g.sizes.TextBytes[size_t(i)];
        if (bytes > 0) plans[size_t(i)].column->bytes.reserve(bytes + bytes / 16);
      }
    }
    size_t rows = 0;
    rc = LoadRows(g.s, rc, plans.data(), plans.data() + plans.size(), rows);
    if (rc != SQLITE_DONE) Fail(sql, rc);
    NoteRowsRead(rows);
    if (params.isEmpty()) {
      g.sizes.Rows = rows;
      g.sizes.TextBytes.assign(size_t(n), 0);
      for (int i = 0; i < n; ++i) g.sizes.TextBytes[size_t(i)] = plans[size_t(i)].column->bytes.size();
    } else {
      g.sizes = ReadSizes();
    }
    rs->LoadEndDirectRows(rows);  // the bookmarks of all rows at once
    rs->EndLoad();
    return rs;
  }
  std::vector<QVector<QVariant>> rows;
  for (; rc == SQLITE_ROW; rc = sqlite3_step(g.s)) {
    QVector<QVariant> row(n);
    for (int i = 0; i < n; ++i) row[i] = ReadCell(g.s, i, fields[i]);
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) Fail(sql, rc);

  for (int i = 0; i < n; ++i) {
    if (fields[i].DataType != TVelFieldType::ftUnknown) continue;
    fields[i].DataType = InferType(rows, i, fields[i].Size);
    for (auto& r : rows)
      if (r[i].isValid()) r[i] = TVelRecordset::ConvertForField(fields[i].DataType, r[i], fields[i].Name);
  }
  return VelMakeQueryRecordset(fields, std::move(rows));
}

namespace VelSqliteConnectionImpl {

// The current row of a stepping statement.
class TStepCells : public TVelRowCells {
public:
  explicit TStepCells(sqlite3_stmt* s) : FS(s) {}
  bool IsNull(int field) const override { return sqlite3_column_type(FS, field) == SQLITE_NULL; }
  QByteArrayView Text(int field) const override {
    const unsigned char* text = sqlite3_column_text(FS, field);
    if (!text) return {};
    return QByteArrayView(reinterpret_cast<const char*>(text), sqlite3_column_bytes(FS, field));
  }
  bool Integer(int field, qint64& Value) const override {
    if (sqlite3_column_type(FS, field) != SQLITE_INTEGER) return false;
    Value = sqlite3_column_int64(FS, field);
    return true;
  }

private:
  sqlite3_stmt* FS;
};

}  // namespace VelSqliteConnectionImpl

void TVelSqliteConnection::DoQueryEach(const QString& sql, const QVariantList& params, const TVelRowHandler& OnRow) {
  MapIfDue();
  StmtGuard g;
  OpenQuery(g, sql, params);
  StartClock();
  const VelSqliteConnectionImpl::TStepCells cells(g.s);
  size_t rows = 0;
  int rc;
  for (; (rc = sqlite3_step(g.s)) == SQLITE_ROW; ++rows) OnRow(cells);
  if (rc != SQLITE_DONE) Fail(sql, rc);
  NoteRowsRead(rows);
}

QVariantList TVelSqliteConnection::DoQueryRow(const QString& sql, const QVariantList& params) {
  StmtGuard g;
  OpenQuery(g, sql, params);
  StartClock();
  const int rc = sqlite3_step(g.s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(sql, rc);
  QVariantList row;
  if (rc != SQLITE_ROW) return row;
  // Each cell as it is stored: no declared types to follow.
  const int n = sqlite3_column_count(g.s);
  row.reserve(n);
  for (int i = 0; i < n; ++i) {
    switch (sqlite3_column_type(g.s, i)) {
      case SQLITE_NULL: row.append(QVariant()); break;
      case SQLITE_INTEGER: row.append(QVariant(qlonglong(sqlite3_column_int64(g.s, i)))); break;
      case SQLITE_FLOAT: row.append(QVariant(sqlite3_column_double(g.s, i))); break;
      case SQLITE_BLOB:
        row.append(QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(g.s, i)), sqlite3_column_bytes(g.s, i))));
        break;
      default: row.append(QVariant(Text(g.s, i))); break;
    }
  }
  return row;
}
