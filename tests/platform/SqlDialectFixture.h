/*
 * Turns SQL results into one line of text so that a test can state its expected answer as a plain
 * string. SetUp creates and fills the tables through the connection, then RunCase executes a
 * statement and passes the recordset to DialectResultText, which formats each cell with
 * DialectCellText. The comparison is an exact string match, so a change to the separators or
 * number format changes which expected strings match. Changes made by a case with a check query
 * are rolled back, so later cases in the same test still find the starting rows.
 */
#pragma once
// Small business tables with rows, made in the engine's own dialect (T-SQL
// on PostgreSQL, Access SQL on SQLite), and a runner that compares what a
// statement gives with the answer its dialect documents.
#include "VelTestDb.h"
#include "base/VelError.h"
#include "base/VelVariant.h"

#include <QDateTime>

struct TVelDialectOutcome {
  bool Right = false;    // the documented answer, or refused where a refusal is expected
  bool Refused = false;  // refused with "不支持的 SQL 语法：…"
  // The result as text, or the error message when an EVelError was caught.
  QString Got;
};

// Cells joined with "|", rows with " / "; Null as NULL, dates as
// yyyy-MM-dd[ hh:mm:ss[.zzz]], numbers in their shortest form.
inline QString DialectCellText(const QVariant& v, TVelFieldType type) {
  if (VarIsNull(v) || !v.isValid()) return QStringLiteral("NULL");
  switch (v.metaType().id()) {
    case QMetaType::QDateTime: {
      const QDateTime dt = v.toDateTime();
      // Milliseconds appear only when they are not zero, while midnight keeps its time: 2013-03-01
      // gives "2013-03-01 00:00:00".
      return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Double:
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3.
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: break;
  }
  QString s = v.toString();
  // Exact decimals keep their scale (2.50); the dialects' answers compare by value.
  const bool text = type != TVelFieldType::ftBCD && type != TVelFieldType::ftCurrency && type != TVelFieldType::ftFloat;
  bool ok = false;
  const double d = s.toDouble(&ok);
  // A decimal that arrives as text loses its trailing zeros here: "2.50" becomes "2.5" and "12.00"
  // becomes "12". Without a point the string is returned unchanged, so a long whole number does
  // not lose digits by passing through a double. The same "2.50" in a text field stays as it is.
  if (!text && ok && s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'), Qt::CaseInsensitive))
    return QString::number(d, 'g', 15);
  return s;
}

// No rows give an empty string. Otherwise the loop moves the recordset's own cursor and leaves it
// at the end.
inline QString DialectResultText(const TVelRecordsetPtr& rs) {
  QStringList rows;
  if (rs->IsEmpty()) return QString();
  for (rs->First(); !rs->Eof(); rs->Next()) {
    QStringList cells;
    // The field type goes along because a value held as a string does not tell a decimal from
    // text.
    for (int c = 0; c < rs->FieldCount(); ++c) cells << DialectCellText(rs->Value(c), rs->FieldDef(c).DataType);
    rows << cells.join(QLatin1Char('|'));
  }
  return rows.join(QStringLiteral(" / "));
}

class TVelSqlDialectFixture : public TVelDbTest {
protected:
  void SetUp() override {
    TVelDbTest::SetUp();
    // A skip in the base SetUp returns only from that function, so this one must stop by itself
    // before it uses the connection.
    if (IsSkipped()) return;
    const QString text = IsPg() ? QStringLiteral("NVARCHAR") : QStringLiteral("TEXT");
    const QString integer = IsPg() ? QStringLiteral("INT") : QStringLiteral("INTEGER");
    TVelConnection& c = Conn();
    c.Execute(QStringLiteral("CREATE TABLE products (id %2 NOT NULL, code %1(10), name %1(40), category %1(20), "
                             "price DECIMAL(12, 2), qty %2, active BIT, created DATETIME)")
                  .arg(text, integer));
    c.Execute(QStringLiteral("CREATE TABLE customers (id %2 NOT NULL, name %1(40), city %1(20), credit DECIMAL(12, 2), "
                             "joined DATETIME)")
                  .arg(text, integer));
    c.Execute(QStringLiteral("CREATE TABLE orders (id %2 NOT NULL, customer_id %2, order_date DATETIME, "
                             "amount DECIMAL(12, 2), status %1(10))")
                  .arg(text, integer));
    // With a single argument, %1 stands for the integer type here, not the text type as in the
    // other tables.
    c.Execute(QStringLiteral("CREATE TABLE order_lines (order_id %1, product_id %1, qty %1, price DECIMAL(12, 2))").arg(integer));
    c.Execute(QStringLiteral("CREATE TABLE employees (id %2 NOT NULL, name %1(40), manager_id %2, salary DECIMAL(12, 2))")
                  .arg(text, integer));
    // The inserts name no columns, so the values must follow the column order of the CREATE TABLE
    // statements above. Each order's amount equals its line's qty times price, as in 50 * 3.50 =
    // 175.00.
    const char* const rows[] = {
        "INSERT INTO products VALUES (1, 'P001', 'Notebook', 'Paper', 3.50, 50, 1, '2013-01-05 09:30:00')",
        "INSERT INTO products VALUES (2, 'P002', 'Pencil', 'Paper', 0.80, 30, 1, '2013-01-20 14:00:00')",
        "INSERT INTO products VALUES (3, 'P003', 'Origami paper', 'Paper', 2.00, 30, 1, '2013-02-11 08:15:00')",
        "INSERT INTO products VALUES (4, 'X104', 'Ballpen', 'Pen', 1.20, 40, 1, '2013-02-27 17:45:30')",
        "INSERT INTO products VALUES (5, 'X105', 'Fountain pen', 'Pen', 12.00, 10, 1, '2013-03-01 00:00:00')",
        "INSERT INTO products VALUES (6, 'X106', 'Marker', 'Pen', 8.50, 5, 0, '2012-12-31 23:59:59')",
        "INSERT INTO customers VALUES (1, 'Acme Trading', 'Shanghai', 5000.00, '2010-06-15 00:00:00')",
        "INSERT INTO customers VALUES (2, 'Bright Stores', 'Beijing', 1200.50, '2012-11-02 00:00:00')",
        "INSERT INTO customers VALUES (3, 'City Mart', 'Shanghai', 0.00, '2013-01-09 00:00:00')",
        "INSERT INTO customers VALUES (4, 'Delta Supply', NULL, NULL, '2013-02-20 00:00:00')",
        "INSERT INTO orders VALUES (1, 1, '2013-01-10 10:00:00', 175.00, 'closed')",
        "INSERT INTO orders VALUES (2, 1, '2013-02-03 11:30:00', 48.00, 'open')",
        "INSERT INTO orders VALUES (3, 2, '2013-02-18 16:20:00', 120.00, 'open')",
        "INSERT INTO orders VALUES (4, 3, '2013-03-05 09:00:00', 24.00, 'closed')",
        "INSERT INTO order_lines VALUES (1, 1, 50, 3.50)",
        "INSERT INTO order_lines VALUES (2, 4, 40, 1.20)",
        "INSERT INTO order_lines VALUES (3, 5, 10, 12.00)",
        "INSERT INTO order_lines VALUES (4, 2, 30, 0.80)",
        "INSERT INTO employees VALUES (1, 'Wang', NULL, 9000.00)",
        "INSERT INTO employees VALUES (2, 'Li', 1, 6000.00)",
        "INSERT INTO employees VALUES (3, 'Zhang', 1, 6500.00)",
        "INSERT INTO employees VALUES (4, 'Zhao', 2, 4000.00)",
    };
    for (const char* r : rows) c.Execute(QString::fromLatin1(r));
  }

  // Runs sql (a query, or a change followed by the check query, rolled back
  // after) and compares with expected ("!" = a refusal is expected).
  TVelDialectOutcome RunCase(const QString& sql, const QString& expected, const QString& check = QString()) {
    TVelDialectOutcome o;
    TVelConnection& c = Conn();
    try {
      if (check.isEmpty()) {
        o.Got = DialectResultText(c.Query(sql));
      } else {
        c.BeginTrans();
        try {
          c.Execute(sql);
          o.Got = DialectResultText(c.Query(check));
        } catch (...) {
          // Undoes the change before the error travels on to the handler below, so a failed case
          // does not leave its transaction open.
          c.RollbackTrans();
          throw;
        }
        c.RollbackTrans();
      }
    } catch (const EVelError& e) {
      o.Got = e.Message();
      // Only this message counts as a refusal. With "!" expected, another error, such as one for
      // an unknown table, leaves Right false.
      o.Refused = e.Message().contains(QStringLiteral("不支持的 SQL 语法："));
    }
    o.Right = expected == QLatin1String("!") ? o.Refused : (!o.Refused && o.Got == expected);
    return o;
  }
};
