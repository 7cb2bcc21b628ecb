#pragma once
// Rows for the benchmarks that fill a staged suite file straight through
// sqlite3: a statement that must work, a table's columns, and many rows
// made from one seed row of the table.
#include <QMap>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

// Runs sql; a failure ends the program with the statement and its error.
inline void VelBenchExec(sqlite3* db, const QString& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) qFatal("%s: %s", qPrintable(sql), error);
}

inline QStringList VelBenchColumns(sqlite3* db, const char* table) {
  QStringList columns;
  sqlite3_stmt* info = nullptr;
  sqlite3_prepare_v2(db, QStringLiteral("PRAGMA table_info(%1)").arg(QString::fromLatin1(table)).toUtf8().constData(), -1, &info, nullptr);
  while (sqlite3_step(info) == SQLITE_ROW) columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
  sqlite3_finalize(info);
  return columns;
}

// INSERT … SELECT over the numbers lo..hi from the seed row of the table
// (the temporary table seed_<table>), with some columns given as
// expressions of n.
inline void VelBenchGenerate(sqlite3* db, const char* table, int lo, int hi, const QMap<QString, QString>& set) {
  const QStringList columns = VelBenchColumns(db, table);
  QStringList values;
  for (const QString& c : columns) values << (set.contains(c) ? set.value(c) : QStringLiteral("s.") + c);
  VelBenchExec(db, QStringLiteral("INSERT INTO %1 (%2) WITH RECURSIVE n(n) AS (SELECT %3 UNION ALL SELECT n + 1 FROM n WHERE n < %4) "
                                  "SELECT %5 FROM n, seed_%1 s")
                       .arg(QString::fromLatin1(table), columns.join(','), QString::number(lo), QString::number(hi), values.join(',')));
}

// The plain sqlite3 pass over a query, the least any reader of its rows
// does: every row stepped and every cell read in its stored type (texts as
// their UTF-8 bytes, numbers as doubles), no string or value made. Returns
// a sum of what it read so the reads stay. A statement that does not
// prepare ends the program.
inline double VelBenchPlainScan(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) qFatal("%s: %s", sql, sqlite3_errmsg(db));
  const int columns = sqlite3_column_count(st);
  double sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW)
    for (int c = 0; c < columns; ++c) {
      const int type = sqlite3_column_type(st, c);
      if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        sum += sqlite3_column_double(st, c);
      else if (type != SQLITE_NULL) {
        const unsigned char* text = sqlite3_column_text(st, c);
        const int bytes = sqlite3_column_bytes(st, c);
        sum += bytes + (bytes > 0 ? text[bytes - 1] : 0);
      }
    }
  sqlite3_finalize(st);
  return sum;
}
