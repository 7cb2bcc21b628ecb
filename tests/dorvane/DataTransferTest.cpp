// Tables copied between databases of either engine, whole or not at all.
#include "VelTestDb.h"
#include "base/VelVariant.h"
#include "dorvane/schema/VelDataTransfer.h"
#include "dorvane/schema/VelDatabaseSchemaReader.h"
#include "platform/ado/VelConnection.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <iterator>
#include <memory>
#include <vector>

namespace {

QString DT(const char* utf8) { return QString::fromUtf8(utf8); }

TVelDatabaseKind KindOfConn(const TVelConnection& c) { return c.Engine() == TVelDbEngine::dePostgreSQL ? dbkSqlServer : dbkAccess; }

// Rows of a table as text, ordered (empty when there is no table).
QStringList TableRows(TVelConnection& c, const QString& table) {
  if (!c.TableExists(table)) return {};
  TVelRecordsetPtr rs = c.QueryNative(DT("SELECT * FROM %1 ORDER BY 1, 2").arg(table));
  QStringList out;
  for (int r = 0; r < rs->RecordCount(); ++r) {
    QStringList row;
    for (int f = 0; f < rs->FieldCount(); ++f) row << (rs->IsNullAt(r, f) ? DT("<null>") : rs->TextAt(r, f));
    out << row.join(QLatin1Char('|'));
  }
  return out;
}

void MakeTransferItems(TVelConnection& c, const QVariantList& rids, bool withRid = true) {
  c.ExecuteNative(withRid ? DT("CREATE TABLE t_item (rid INTEGER, sCode VARCHAR(20), fQty FLOAT)")
                          : DT("CREATE TABLE t_item (sCode VARCHAR(20), fQty FLOAT)"));
  c.ExecuteNative(DT("CREATE INDEX ix_t_item_code ON t_item (sCode)"));
  int n = 0;
  for (const QVariant& rid : rids) {
    ++n;
    if (withRid) c.ExecuteNative(DT("INSERT INTO t_item (rid, sCode, fQty) VALUES (?, ?, ?)"), {rid, DT("C%1").arg(n), n * 0.5});
    else c.ExecuteNative(DT("INSERT INTO t_item (sCode, fQty) VALUES (?, ?)"), {DT("C%1").arg(n), n * 0.5});
  }
}

QVariantList RidRange(int from, int to) {
  QVariantList out;
  for (int i = from; i <= to; ++i) out << i;
  return out;
}

}  // namespace

class DataTransferTest : public TVelDbTest {
protected:
  // Destinations: a SQLite file, and a PostgreSQL database when a server is there.
  std::vector<std::unique_ptr<TVelTestDb>> Destinations() {
    std::vector<std::unique_ptr<TVelTestDb>> out;
    out.push_back(std::make_unique<TVelTestDb>(TVelTestEngine::SQLite));
    if (!qgetenv("VELMOR_TEST_PG").isEmpty()) out.push_back(std::make_unique<TVelTestDb>(TVelTestEngine::PostgreSQL));
    return out;
  }
};

TEST_P(DataTransferTest, TablesOfEveryShapeArriveWhole) {
  const struct Case {
    const char* name;
    QVariantList rids;
    bool withRid;
    int reads;  // windows read (the rows without rid at the end included)
  } cases[] = {{"1-250", RidRange(1, 250), true, 4},
               {"0 and 5000", {0, 5000}, true, 51},
               {"-3 and 7", {-3, 7}, true, 2},
               {"empty", {}, true, 1},
               {"no rid", {1, 2, 3}, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Conn().ExecuteNative(DT("DROP TABLE IF EXISTS t_item"));
    MakeTransferItems(Conn(), c.rids, c.withRid);
    for (auto& dest : Destinations()) {
      TVelConnectionPtr d = dest->Connect();
      TVelDataTransfer transfer(Conn(), KindOfConn(Conn()), *d, KindOfConn(*d));
      int reads = 0;
      QStringList positions;
      QStringList log;
      transfer.SetOnLog([&](const QString& text, TVelLogLevel) {
        reads += text == DT("正在从源数据库中读取数据");
        log << text;
      });
      transfer.SetOnProgress([&](int position, int, const QString&) { positions << QString::number(position); });
      int total = -1;
      ASSERT_TRUE(transfer.Transfer(DT("t_item"), total)) << log.join(u'|').toStdString();
      EXPECT_EQ(total, c.rids.size());
      EXPECT_EQ(reads, c.reads);
      if (QString::fromUtf8(c.name) == DT("1-250")) { EXPECT_EQ(positions, (QStringList{DT("101"), DT("202"), DT("250")})); }
      EXPECT_EQ(TableRows(*d, DT("t_item")), TableRows(Conn(), DT("t_item")));
      // The index under its own name, once; no primary key among them.
      TVelDatabaseSchemaReader reader(*d);
      QStringList names;
      reader.GetIndexNames(DT("t_item"), false, names);
      reader.GetIndexNames(DT("t_item"), false, names);
      EXPECT_EQ(names, QStringList{DT("ix_t_item_code")});
      QStringList unique;
      reader.GetUniqueIndexNames(DT("t_item"), unique);
      EXPECT_TRUE(unique.isEmpty());
      QStringList fields;
      reader.GetIndexFieldNames(DT("t_item"), DT("ix_t_item_code"), fields);
      EXPECT_EQ(fields.join(QLatin1Char(',')).toLower(), DT("scode"));
      // The rid is the key: a second row with a taken rid is refused.
      if (c.withRid && !c.rids.isEmpty()) {
        EXPECT_THROW(d->ExecuteNative(DT("INSERT INTO t_item (rid, sCode) VALUES (?, 'twice')"), {c.rids.first()}), EVelDatabaseError);
      }
    }
  }
}

// A stop midway and a failing index: the destination keeps
// its table and rows, or gets the table with a warning.
TEST_P(DataTransferTest, AStopLeavesTheDestinationAsItWasAFailingIndexWarns) {
  MakeTransferItems(Conn(), RidRange(1, 250));
  for (auto& dest : Destinations()) {
    TVelConnectionPtr d = dest->Connect();
    d->ExecuteNative(DT("CREATE TABLE t_item (rid INTEGER, sCode VARCHAR(20), fQty FLOAT, sOld VARCHAR(5))"));
    d->ExecuteNative(DT("INSERT INTO t_item (rid, sCode, fQty, sOld) VALUES (7, 'old', 1, 'x')"));
    const QStringList before = TableRows(*d, DT("t_item"));
    TVelDataTransfer transfer(Conn(), KindOfConn(Conn()), *d, KindOfConn(*d));
    int total = -1;
    // Stopped at the second window.
    transfer.SetOnProgress([&](int position, int, const QString&) {
      if (position > 101) transfer.SetCancel(true);
    });
    EXPECT_FALSE(transfer.Transfer(DT("t_item"), total));
    EXPECT_TRUE(transfer.Cancelled());
    EXPECT_EQ(TableRows(*d, DT("t_item")), before);
    EXPECT_FALSE(d->TableExists(DT("t_item__vel_new")));

    // An index name already taken by another table: a warning, the copy goes on.
    transfer.SetOnProgress({});
    d->ExecuteNative(DT("CREATE TABLE t_other (a INTEGER)"));
    d->ExecuteNative(DT("CREATE INDEX ix_t_item_code ON t_other (a)"));
    QStringList warnings;
    transfer.SetOnLog([&](const QString& text, TVelLogLevel level) {
      if (level == llWarning) warnings << text;
    });
    ASSERT_TRUE(transfer.Transfer(DT("t_item"), total));
    EXPECT_EQ(total, 250);
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(TableRows(*d, DT("t_item")), TableRows(Conn(), DT("t_item")));
  }
}

// Rows replaced into a destination whose columns lie in another order:
// every value, Null, text, number and bytes, lands in its own column; a
// second copy runs the same way (nothing of the first is left attached).
TEST_P(DataTransferTest, KeptDefinitionsTakeTheValuesByColumnName) {
  auto blob = [](const TVelConnection& c) { return c.Engine() == TVelDbEngine::dePostgreSQL ? DT("BYTEA") : DT("BLOB"); };
  Conn().ExecuteNative(DT("CREATE TABLE t_kind (rid INTEGER, sText VARCHAR(40), fNum FLOAT, bData %1)").arg(blob(Conn())));
  const QByteArray bytes("\x00\x01\xff", 3);
  Conn().ExecuteNative(DT("INSERT INTO t_kind (rid, sText, fNum, bData) VALUES (?, ?, ?, ?)"), {1, DT("它's"), 2.5, bytes});
  Conn().ExecuteNative(DT("INSERT INTO t_kind (rid, sText, fNum, bData) VALUES (?, ?, ?, ?)"), {2, QVariant(), QVariant(), QVariant()});
  for (auto& dest : Destinations()) {
    TVelConnectionPtr d = dest->Connect();
    d->ExecuteNative(DT("CREATE TABLE t_kind (bData %1, fNum FLOAT, sText VARCHAR(40), rid INTEGER)").arg(blob(*d)));
    d->ExecuteNative(DT("INSERT INTO t_kind (rid, sText) VALUES (9, 'gone')"));
    for (int pass = 0; pass < 2; ++pass) {
      TVelDataTransfer transfer(Conn(), KindOfConn(Conn()), *d, KindOfConn(*d));
      transfer.KeepDestinationDefinition = true;
      int total = -1;
      ASSERT_TRUE(transfer.Transfer(DT("t_kind"), total));
      EXPECT_EQ(total, 2);
      TVelRecordsetPtr rs = d->QueryNative(DT("SELECT rid, sText, fNum, bData FROM t_kind ORDER BY rid"));
      ASSERT_EQ(rs->RecordCount(), 2);
      EXPECT_EQ(rs->TextAt(0, 1), DT("它's"));
      EXPECT_DOUBLE_EQ(rs->FloatAt(0, 2), 2.5);
      EXPECT_EQ(rs->BytesAt(0, 3), bytes);
      for (int f = 1; f < 4; ++f) EXPECT_TRUE(rs->IsNullAt(1, f)) << f;
    }
  }
}

// A table outside the suite's schema whose columns take Null arrives as it
// stands: rows with a Null or a shared rid, Null values in every column.
// The rid is the key only where each row has one of its own.
TEST_P(DataTransferTest, NullsAndLooseRecordIdsArriveAsTheyAre) {
  Conn().ExecuteNative(DT("CREATE TABLE t_loose (rid INTEGER, sCode VARCHAR(20), fQty FLOAT, iNum INTEGER)"));
  Conn().ExecuteNative(DT("CREATE TABLE t_keyed (rid INTEGER, sCode VARCHAR(20))"));
  const QVariant null;
  for (const QVariantList& row : {QVariantList{1, DT("a"), null, null}, QVariantList{null, null, 2.5, null},
                                  QVariantList{1, DT("again"), null, 4}, QVariantList{null, null, null, null}})
    Conn().ExecuteNative(DT("INSERT INTO t_loose (rid, sCode, fQty, iNum) VALUES (?, ?, ?, ?)"), row);
  Conn().ExecuteNative(DT("INSERT INTO t_keyed (rid, sCode) VALUES (1, NULL), (2, 'b')"));
  for (auto& dest : Destinations()) {
    TVelConnectionPtr d = dest->Connect();
    for (const char* table : {"t_loose", "t_keyed"}) {
      SCOPED_TRACE(table);
      TVelDataTransfer transfer(Conn(), KindOfConn(Conn()), *d, KindOfConn(*d));
      QStringList log;
      transfer.SetOnLog([&](const QString& text, TVelLogLevel) { log << text; });
      int total = -1;
      ASSERT_TRUE(transfer.Transfer(DT(table), total)) << log.join(u'|').toStdString();
      // The engines sort Null apart: the rows are compared as sets.
      QStringList got = TableRows(*d, DT(table)), want = TableRows(Conn(), DT(table));
      got.sort();
      want.sort();
      EXPECT_EQ(got, want);
    }
    // The loose table takes further rows like its source; the keyed one
    // refuses a taken rid and keeps taking Null in its other columns.
    d->ExecuteNative(DT("INSERT INTO t_loose (rid) VALUES (NULL), (1)"));
    EXPECT_THROW(d->ExecuteNative(DT("INSERT INTO t_keyed (rid) VALUES (2)")), EVelDatabaseError);
    d->ExecuteNative(DT("INSERT INTO t_keyed (rid, sCode) VALUES (3, NULL)"));
  }
}

// A float column arrives as a float on SQLite and as a decimal of twelve
// places on PostgreSQL, rounded from the value as it is written (its
// shortest exact text), not from a longer text of the same double.
TEST_P(DataTransferTest, FloatsArriveAsTheyAreWritten) {
  const struct Case {
    double value;
    double decimal;  // on PostgreSQL
  } cases[] = {{0.25, 0.25}, {5e-13, 1e-12}, {2.5e-12, 3e-12}, {-2.5e-12, -3e-12}, {1234567.125, 1234567.125}, {0, 0}};
  Conn().ExecuteNative(DT("CREATE TABLE t_float (rid INTEGER, fQty FLOAT)"));
  int rid = 0;
  for (const Case& c : cases) Conn().ExecuteNative(DT("INSERT INTO t_float (rid, fQty) VALUES (?, ?)"), {++rid, c.value});
  for (auto& dest : Destinations()) {
    TVelConnectionPtr d = dest->Connect();
    TVelDataTransfer transfer(Conn(), KindOfConn(Conn()), *d, KindOfConn(*d));
    int total = -1;
    ASSERT_TRUE(transfer.Transfer(DT("t_float"), total));
    const bool pg = d->Engine() == TVelDbEngine::dePostgreSQL;
    TVelRecordsetPtr rs = d->QueryNative(DT("SELECT fQty FROM t_float ORDER BY rid"));
    ASSERT_EQ(rs->RecordCount(), int(std::size(cases)));
    for (int r = 0; r < rs->RecordCount(); ++r)
      EXPECT_EQ(rs->FloatAt(r, 0), pg ? cases[r].decimal : cases[r].value) << "case " << r << (pg ? " PostgreSQL" : " SQLite");
  }
}

VEL_INSTANTIATE_DB_TEST(DataTransferTest);
