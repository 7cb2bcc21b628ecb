// Rows read a part at a time and rows loaded over several calls, on both
// engines: what they give and take is what Query and BulkInsert give and
// take, and a stream dropped midway leaves the connection usable.
#include "VelTestDb.h"
#include "base/VelVariant.h"
#include "platform/ado/VelConnection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

// A table of every kind of value.
void MakeKindTable(TVelConnection& c, bool pg, const QString& name) {
  c.ExecuteNative(QStringLiteral("CREATE TABLE %2 (rid INTEGER NOT NULL PRIMARY KEY, iBig BIGINT, fNum DOUBLE PRECISION, "
                                 "nExact DECIMAL(28, 12), sText VARCHAR(40), sMemo TEXT, dDay DATE, tWhen TIMESTAMP, bData %1)")
                      .arg(pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"), name));
}

// The table s_kind with rows whose texts COPY's text format escapes.
void MakeStreamTable(TVelConnection& c, bool pg) {
  MakeKindTable(c, pg, QStringLiteral("s_kind"));
  const QByteArray bytes("\x00\t\\\n\xff", 5);
  const QList<QVariantList> rows = {
      {1, qint64(1) << 40, 0.1, QStringLiteral("12.5"), QStringLiteral("制表\t换行\n回车\r反斜\\N"), QStringLiteral("\\x41"),
       QDate(2026, 2, 28), QDateTime(QDate(2026, 12, 15), QTime(8, 30, 5)), bytes},
      {2, QVariant(), QVariant(), QVariant(), QVariant(), QString(), QVariant(), QVariant(), QVariant()},
      {3, -7, -2.5e-300, QStringLiteral("-0.000000000001"), QStringLiteral("\\N"), QStringLiteral("普通"), QDate(1999, 1, 1),
       QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QByteArray()},
      // Floats whose shortest exact text is long or has an exponent; the
      // widest integer; a text ending in a backslash.
      {4, std::numeric_limits<qint64>::min(), 1.0 / 3, QStringLiteral("0"), QStringLiteral("末尾\\"), QStringLiteral("plain"),
       QVariant(), QVariant(), QVariant()},
      {5, std::numeric_limits<qint64>::max(), std::numeric_limits<double>::max(), QVariant(), QString(), QVariant(), QVariant(),
       QVariant(), QVariant()},
      {6, 0, -0.1 * 3, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
  };
  for (const QVariantList& r : rows)
    c.ExecuteNative(QStringLiteral("INSERT INTO s_kind (rid, iBig, fNum, nExact, sText, sMemo, dDay, tWhen, bData) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    r);
}

// The float cells of a field, exactly (their bits).
QList<quint64> FloatBits(const TVelRecordset& rs, int field) {
  QList<quint64> out;
  for (int r = 0; r < rs.RecordCount(); ++r) {
    const double d = rs.FloatAt(r, field);
    quint64 bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    out << (rs.IsNullAt(r, field) ? 0xFFFFFFFFFFFFFFFFull : bits);
  }
  return out;
}

// Fields (name and type) and cells as text, Null marked.
QStringList Dump(const TVelRecordset& rs) {
  QStringList out;
  QStringList head;
  for (const TVelFieldDef& f : rs.FieldDefs()) head << f.Name + QLatin1Char(':') + QString::number(int(f.DataType));
  out << head.join(QLatin1Char(','));
  for (int r = 0; r < rs.RecordCount(); ++r) {
    QStringList row;
    for (int f = 0; f < rs.FieldCount(); ++f)
      row << (rs.IsNullAt(r, f) ? QStringLiteral("<null>") : rs.FieldDef(f).DataType == TVelFieldType::ftBlob
                                                               ? QString::fromLatin1(rs.BytesAt(r, f).toHex())
                                                               : rs.TextAt(r, f));
    out << row.join(QLatin1Char('|'));
  }
  return out;
}

const char* const KSelectKinds = "SELECT rid, iBig, fNum, nExact, sText, sMemo, dDay, tWhen, bData FROM s_kind ORDER BY rid";

}  // namespace

class ConnectionStreamsTest : public TVelDbTest {};

TEST_P(ConnectionStreamsTest, StreamedRowsReadAsAQueryReadsThem) {
  TVelConnection& c = Conn();
  MakeStreamTable(c, IsPg());
  const QStringList whole = Dump(*c.QueryNative(QString::fromLatin1(KSelectKinds)));
  for (int part : {1, 2, 1000}) {
    SCOPED_TRACE(part);
    std::unique_ptr<TVelRowStream> stream = c.OpenRowStream(QString::fromLatin1(KSelectKinds));
    QStringList read;
    int parts = 0;
    for (;;) {
      TVelRecordsetPtr rs = stream->Next(part);
      const QStringList dump = Dump(*rs);
      if (read.isEmpty()) read << dump.first();
      EXPECT_EQ(dump.first(), whole.first());  // the fields, in every part
      EXPECT_LE(rs->RecordCount(), part);
      if (rs->IsEmpty()) break;
      read << dump.mid(1);
      ++parts;
    }
    EXPECT_EQ(read, whole);
    EXPECT_EQ(parts, (6 + part - 1) / part);
    stream.reset();
    EXPECT_EQ(c.QueryValue(QStringLiteral("SELECT COUNT(*) FROM s_kind")).toInt(), 6);  // usable again
  }
  // A query the engine refuses raises at once.
  EXPECT_THROW(c.OpenRowStream(QStringLiteral("SELECT nothing FROM s_kind")), EVelDatabaseError);
  EXPECT_EQ(c.QueryValue(QStringLiteral("SELECT 7")).toInt(), 7);
}

TEST_P(ConnectionStreamsTest, AStreamDroppedMidwayEndsWithItsTransaction) {
  TVelConnection& c = Conn();
  c.ExecuteNative(QStringLiteral("CREATE TABLE s_many (rid INTEGER NOT NULL, sCode VARCHAR(20))"));
  TVelRecordsetPtr rows = c.QueryNative(QStringLiteral("SELECT rid, sCode FROM s_many"));
  for (int i = 1; i <= 20000; ++i) rows->AppendRecord({i, QStringLiteral("C%1").arg(i)});
  c.BulkInsert(QStringLiteral("s_many"), rows->FieldNames(), *rows);
  {
    TVelTransaction tx(c);
    std::unique_ptr<TVelRowStream> stream = c.OpenRowStream(QStringLiteral("SELECT rid, sCode FROM s_many ORDER BY rid"));
    TVelRecordsetPtr first = stream->Next(100);
    ASSERT_EQ(first->RecordCount(), 100);
    EXPECT_EQ(first->IntegerAt(99, 0), 100);
  }
  // Rolled back and usable; the statement time-out is back.
  EXPECT_EQ(c.QueryValue(QStringLiteral("SELECT COUNT(*) FROM s_many")).toInt(), 20000);
  if (IsPg()) {
    EXPECT_EQ(c.QueryValue(QStringLiteral("SHOW statement_timeout")).toString(), QStringLiteral("10min"));
  }
}

TEST_P(ConnectionStreamsTest, ALoadOverSeveralPartsIsOneLoadWholeOrNothing) {
  TVelConnection& c = Conn();
  MakeStreamTable(c, IsPg());
  TVelRecordsetPtr source = c.QueryNative(QString::fromLatin1(KSelectKinds));
  const QStringList want = Dump(*source);
  MakeKindTable(c, IsPg(), QStringLiteral("s_copy"));
  c.ExecuteNative(QStringLiteral("CREATE UNIQUE INDEX ix_s_copy ON s_copy (rid)"));
  const QString readBack = QString::fromLatin1(KSelectKinds).replace(QStringLiteral("s_kind"), QStringLiteral("s_copy"));
  {
    // Three parts, one row each, in one load; the columns by the names given.
    std::vector<TVelRecordsetPtr> parts;
    std::unique_ptr<TVelRowStream> stream = c.OpenRowStream(QString::fromLatin1(KSelectKinds));
    for (TVelRecordsetPtr rs = stream->Next(1); !rs->IsEmpty(); rs = stream->Next(1)) parts.push_back(rs);
    stream.reset();
    ASSERT_EQ(parts.size(), 6u);
    TVelTransaction tx(c);
    std::unique_ptr<TVelBulkInsert> load = c.OpenBulkInsert(QStringLiteral("s_copy"), source->FieldNames());
    for (const TVelRecordsetPtr& rs : parts) load->Add(*rs);
    load->Finish();
    EXPECT_THROW(load->Finish(), EVelDatabaseError);  // once only
    tx.Commit();
  }
  EXPECT_EQ(Dump(*c.QueryNative(readBack)), want);
  // The floats arrive exactly, to the last bit.
  EXPECT_EQ(FloatBits(*c.QueryNative(readBack), 2), FloatBits(*source, 2));

  // A refused row (a taken key): the load fails, the transaction's rollback
  // leaves the rows as they were.
  {
    TVelTransaction tx(c);
    std::unique_ptr<TVelBulkInsert> load = c.OpenBulkInsert(QStringLiteral("s_copy"), source->FieldNames());
    EXPECT_THROW(
        {
          load->Add(*source);
          load->Finish();
        },
        EVelDatabaseError);
  }
  EXPECT_EQ(Dump(*c.QueryNative(readBack)), want);

  // A load dropped unfinished: nothing of it stays after the rollback.
  c.ExecuteNative(QStringLiteral("DELETE FROM s_copy"));
  {
    TVelTransaction tx(c);
    std::unique_ptr<TVelBulkInsert> load = c.OpenBulkInsert(QStringLiteral("s_copy"), source->FieldNames());
    load->Add(*source);
  }
  EXPECT_EQ(c.QueryValue(QStringLiteral("SELECT COUNT(*) FROM s_copy")).toInt(), 0);
  // Fields and columns that differ in number are refused.
  std::unique_ptr<TVelBulkInsert> load = c.OpenBulkInsert(QStringLiteral("s_copy"), {QStringLiteral("rid")});
  EXPECT_THROW(load->Add(*source), EVelError);
  load.reset();
  EXPECT_EQ(c.QueryValue(QStringLiteral("SELECT 7")).toInt(), 7);
}

VEL_INSTANTIATE_DB_TEST(ConnectionStreamsTest);
