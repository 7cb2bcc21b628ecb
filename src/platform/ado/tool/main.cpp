// velmor-mdbstage <source> <target>
//
// Copies the user tables of an Access (Jet) file into a new SQLite file:
// their columns with the types the Access dialect on SQLite uses, every row
// with exact values, and their unique indexes. Writes "<target>.part" and
// renames it to <target> only when everything was read; prints
// "progress <rows read> <rows in all>" lines on stdout and, on failure, one
// "error: <reason>" line on stderr and a non-zero exit status.
//
// Exact values: integers, currency and dates are decoded from the row's own
// bytes (currency as its exact decimal, dates as "yyyy-MM-dd hh:mm:ss"),
// texts and memos arrive as UTF-8 from libmdb and a value that fills the
// bind buffer is refused rather than cut, long binary values are read whole.
// glib first: mdbtools.h declares itself C and would wrap glib's C++ parts too.
#include <glib.h>
#include <mdbtools.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// A memo or text value longer than this (in UTF-8 bytes) is refused.
constexpr size_t kBindSize = 8u << 20;

[[noreturn]] void Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("error: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::exit(2);
}

std::string Quoted(const char* name) {
  std::string out = "\"";
  for (const char* p = name; *p; ++p) {
    if (*p == '"') out += '"';
    out += *p;
  }
  return out + '"';
}

// The column type in the Access dialect on SQLite; empty for a column
// libmdb cannot read (attachments, multi-valued and unknown kinds).
std::string ColumnType(const MdbHandle* mdb, const MdbColumn* c) {
  const bool jet3 = mdb->f->jet_version == MDB_VER_JET3;
  switch (c->col_type) {
    case MDB_BOOL: return "BIT";
    case MDB_BYTE: return "BYTE";
    case MDB_INT: return "SMALLINT";
    case MDB_LONGINT: return "INTEGER";
    case MDB_MONEY: return "CURRENCY";
    case MDB_FLOAT: return "REAL";
    case MDB_DOUBLE: return "DOUBLE";
    case MDB_DATETIME: return "DATETIME";
    case MDB_BINARY:
    case MDB_OLE: return "BLOB";
    case MDB_TEXT: return "TEXT(" + std::to_string(jet3 ? c->col_size : c->col_size / 2) + ") COLLATE NOCASE";
    case MDB_MEMO: return "TEXT COLLATE NOCASE";
    case MDB_REPID: return "TEXT(38)";
    case MDB_NUMERIC: return "DECIMAL(" + std::to_string(c->col_prec) + "," + std::to_string(c->col_scale) + ")";
    default: return {};
  }
}

const char* JetVersion(guint32 v) {
  switch (v) {
    case MDB_VER_JET3: return "Jet3";
    case MDB_VER_JET4: return "Jet4";
    case MDB_VER_ACCDB_2007: return "ACE12";
    case MDB_VER_ACCDB_2010: return "ACE14";
    case MDB_VER_ACCDB_2013: return "ACE15";
    case MDB_VER_ACCDB_2016: return "ACE16";
    default: return "ACE17";
  }
}

using i64 = long long;

i64 Int64At(const unsigned char* p) {
  unsigned long long v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return static_cast<i64>(v);
}
double DoubleAt(const unsigned char* p) {
  double d;
  std::memcpy(&d, p, 8);  // little endian, as the file and this machine
  return d;
}

// Currency: a count of ten-thousandths, written exactly.
std::string Money(i64 units) {
  const bool negative = units < 0;
  const unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(units) : static_cast<unsigned long long>(units);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%llu.%04llu", negative ? "-" : "", u / 10000, u % 10000);
  return buf;
}

// Days since 1899-12-30; before it the whole days count down and the
// fraction is still the time of day.
std::string DateText(double value) {
  if (!std::isfinite(value) || std::fabs(value) > 3e6) return {};
  double whole = std::trunc(value);
  long long seconds = std::llround(std::fabs(value - whole) * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    whole += value < 0 ? -1 : 1;
  }
  // Civil date from a day count (days since 1970-01-01), proleptic Gregorian.
  long long z = static_cast<long long>(whole) - 25569 + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d, seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buf;
}

struct Output {
  sqlite3* db = nullptr;
  void Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) Fail("SQLite: %s", message ? message : "?");
  }
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) Fail("SQLite: %s", sqlite3_errmsg(db));
    return s;
  }
  void Step(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE) Fail("SQLite: %s", sqlite3_errmsg(db));
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
  void Source(const char* item, const std::string& name, const std::string& value) {
    sqlite3_stmt* s = Prepare("INSERT INTO vel_mdb_source (sItem, sName, sValue) VALUES (?, ?, ?)");
    sqlite3_bind_text(s, 1, item, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, value.c_str(), -1, SQLITE_TRANSIENT);
    Step(s);
    sqlite3_finalize(s);
  }
};

// A Jet 3 file keeps its texts in the code page its header records (a
// Jet 4 file keeps them in UCS-2). The reader's MDB_JET3_CHARSET, when
// set, is taken as it is; otherwise the recorded code page, and GB18030
// (which holds GBK) for a file that records none the reader knows.
const char* Jet3Charset(unsigned codePage) {
  switch (codePage) {
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "GB18030";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    default: return "GB18030";
  }
}

void UseJet3CodePage(MdbHandle* mdb) {
  if (mdb->f->jet_version != MDB_VER_JET3) return;
  const char* set = std::getenv("MDB_JET3_CHARSET");
  if (set && *set) return;  // libmdb opened the file with it
  setenv("MDB_JET3_CHARSET", Jet3Charset(mdb->f->code_page), 1);
  mdb_iconv_close(mdb);
  mdb_iconv_init(mdb);
}

struct Column {
  MdbColumn* col;
  unsigned index;  // in the table's columns, and so in a cracked row's fields
  std::vector<char> buffer;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velmor-mdbstage <source> <target>\n");
    return 64;
  }
  const std::string target = argv[2];
  const std::string part = target + ".part";
  std::remove(part.c_str());

  MdbHandle* mdb = mdb_open(argv[1], MDB_NOFLAGS);
  if (!mdb) Fail("不是 Access 数据库文件");
  UseJet3CodePage(mdb);
  mdb_set_bind_size(mdb, kBindSize);
  mdb_set_boolean_fmt_numbers(mdb);
  if (!mdb_read_catalog(mdb, MDB_TABLE)) Fail("读不出数据库的目录");

  // The user tables, and the rows in all for the progress.
  std::vector<MdbTableDef*> tables;
  unsigned long long total = 0;
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) continue;
    MdbTableDef* t = mdb_read_table(entry);
    if (!t) Fail("读不出表 %s 的定义", entry->object_name);
    if (!mdb_read_columns(t)) Fail("读不出表 %s 的列", entry->object_name);
    mdb_read_indices(t);
    tables.push_back(t);
    total += t->num_rows;
  }

  Output out;
  if (sqlite3_open(part.c_str(), &out.db) != SQLITE_OK) Fail("无法建立文件 %s", part.c_str());
  out.Exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN");
  out.Exec("CREATE TABLE vel_mdb_source (sItem TEXT, sName TEXT, sValue TEXT)");
  out.Source("file", argv[1], "");
  out.Source("version", JetVersion(mdb->f->jet_version), "");

  unsigned long long done = 0, reported = 0;
  std::printf("progress 0 %llu\n", total);
  std::fflush(stdout);
  for (MdbTableDef* t : tables) {
    std::vector<Column> columns;
    std::string create = "CREATE TABLE " + Quoted(t->name) + " (", insert = "INSERT INTO " + Quoted(t->name) + " VALUES (";
    for (unsigned i = 0; i < t->num_cols; ++i) {
      auto* c = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
      const std::string type = ColumnType(mdb, c);
      if (type.empty()) {
        out.Source("left out", std::string(t->name) + "." + c->name, "type " + std::to_string(c->col_type));
        continue;
      }
      create += std::string(columns.empty() ? "" : ", ") + Quoted(c->name) + " " + type;
      insert += columns.empty() ? "?" : ", ?";
      columns.push_back({c, i, std::vector<char>(kBindSize)});
    }
    if (columns.empty()) {
      out.Source("left out", t->name, "no readable column");
      continue;
    }
    out.Exec(create + ")");
    sqlite3_stmt* ins = out.Prepare(insert + ")");
    for (Column& c : columns) mdb_bind_column(t, int(c.index) + 1, c.buffer.data(), nullptr);

    MdbField fields[MDB_MAX_COLS];
    unsigned long long rows = 0;
    mdb_rewind_table(t);
    while (mdb_fetch_row(t)) {
      // The row's own bytes: which columns are Null and the fixed values.
      int start = 0;
      size_t len = 0;
      if (mdb_find_row(mdb, int(t->cur_row) - 1, &start, &len) != 0) Fail("表 %s 的行位置损坏", t->name);
      const int found = mdb_crack_row(t, start, len, fields);
      for (size_t k = 0; k < columns.size(); ++k) {
        MdbColumn* c = columns[k].col;
        const int p = int(k) + 1;
        const MdbField* f = int(columns[k].index) < found ? &fields[columns[k].index] : nullptr;
        if (c->col_type == MDB_BOOL) {
          sqlite3_bind_int(ins, p, f && !f->is_null ? 1 : 0);
          continue;
        }
        if (!f || f->is_null) continue;  // stays Null
        const unsigned char* raw = mdb->pg_buf + f->start;
        const char* text = columns[k].buffer.data();
        switch (c->col_type) {
          case MDB_BYTE: sqlite3_bind_int(ins, p, raw[0]); break;
          case MDB_INT: sqlite3_bind_int(ins, p, static_cast<short>(raw[0] | raw[1] << 8)); break;
          case MDB_LONGINT: sqlite3_bind_int(ins, p, mdb_get_int32(const_cast<unsigned char*>(raw), 0)); break;
          case MDB_FLOAT: sqlite3_bind_double(ins, p, mdb_get_single(const_cast<unsigned char*>(raw), 0)); break;
          case MDB_DOUBLE: sqlite3_bind_double(ins, p, DoubleAt(raw)); break;
          case MDB_MONEY: sqlite3_bind_text(ins, p, Money(Int64At(raw)).c_str(), -1, SQLITE_TRANSIENT); break;
          case MDB_DATETIME: {
            const std::string d = DateText(DoubleAt(raw));
            if (d.empty()) Fail("表 %s 列 %s 的日期无效", t->name, c->name);
            sqlite3_bind_text(ins, p, d.c_str(), -1, SQLITE_TRANSIENT);
            break;
          }
          case MDB_BINARY: sqlite3_bind_blob(ins, p, raw, f->siz, SQLITE_TRANSIENT); break;
          case MDB_OLE: break;  // below, once the row's own bytes are no longer needed
          default:
            if (std::strlen(text) >= kBindSize - 1) Fail("表 %s 列 %s 的值过长", t->name, c->name);
            sqlite3_bind_text(ins, p, text, -1, SQLITE_TRANSIENT);
        }
      }
      for (size_t k = 0; k < columns.size(); ++k) {
        MdbColumn* c = columns[k].col;
        if (c->col_type != MDB_OLE || int(columns[k].index) >= found || fields[columns[k].index].is_null) continue;
        size_t size = 0;
        void* data = mdb_ole_read_full(mdb, c, &size);
        if (!data && size) Fail("表 %s 列 %s 的值读不出", t->name, c->name);
        sqlite3_bind_blob64(ins, int(k) + 1, data ? data : "", size, SQLITE_TRANSIENT);
        std::free(data);
      }
      out.Step(ins);
      ++rows;
      if (++done - reported >= 2000) {
        reported = done;
        std::printf("progress %llu %llu\n", done, total);
        std::fflush(stdout);
      }
    }
    sqlite3_finalize(ins);
    // A damaged page loses rows silently in the reader: the count in the
    // table definition must be met.
    if (rows != t->num_rows) Fail("表 %s 应有 %u 行，只读出 %llu 行", t->name, t->num_rows, rows);
    out.Source("table", t->name, std::to_string(rows));

    for (unsigned i = 0; t->indices && i < t->indices->len; ++i) {
      auto* idx = static_cast<MdbIndex*>(g_ptr_array_index(t->indices, i));
      if (!(idx->flags & 0x01) && idx->index_type != 1) continue;
      std::string keys;
      bool readable = idx->num_keys > 0;
      for (unsigned k = 0; k < idx->num_keys; ++k) {
        const int n = idx->key_col_num[k] - 1;
        if (n < 0 || unsigned(n) >= t->num_cols) {
          readable = false;
          break;
        }
        auto* c = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, n));
        if (ColumnType(mdb, c).empty()) readable = false;
        keys += std::string(k ? ", " : "") + Quoted(c->name);
      }
      if (!readable) continue;
      out.Exec("CREATE UNIQUE INDEX " + Quoted((std::string(t->name) + "_" + idx->name).c_str()) + " ON " + Quoted(t->name) + " (" +
               keys + ")");
    }
  }
  out.Exec("COMMIT");
  if (sqlite3_close(out.db) != SQLITE_OK) Fail("无法写完文件 %s", part.c_str());
  mdb_close(mdb);
  if (std::rename(part.c_str(), target.c_str()) != 0) Fail("无法建立文件 %s", target.c_str());
  std::printf("progress %llu %llu\n", done, total);
  return 0;
}
