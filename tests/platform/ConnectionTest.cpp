// The database connections on both engines: connection strings, typed
// reads, bound parameters, transactions, time-outs and threads.
#include "VelTestDb.h"
#include "base/VelVariant.h"
#include "platform/ado/VelPgConnection.h"
#include "platform/ado/VelSqliteConnection.h"

#include <QFileInfo>
#include <QSemaphore>
#include <QStringEncoder>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <thread>
#include <vector>

TEST(ConnectionStringTest, ParsesBothProviders) {
  const TVelConnectionInfo jet = VelParseConnectionString(
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/acc/demo.mdb;Persist Security Info=False");
  EXPECT_EQ(jet.Engine, TVelDbEngine::deSQLite);
  EXPECT_EQ(jet.FileName, "/srv/acc/demo.mdb");

  const TVelConnectionInfo sql = VelParseConnectionString(
      "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial Catalog=acc01;Data Source=db.local,5433");
  EXPECT_EQ(sql.Engine, TVelDbEngine::dePostgreSQL);
  EXPECT_EQ(sql.Host, "db.local");
  EXPECT_EQ(sql.Port, 5433);
  EXPECT_EQ(sql.Database, "acc01");
  EXPECT_EQ(sql.User, "sa");
  EXPECT_TRUE(sql.Password.isEmpty());

  const TVelConnectionInfo noPort =
      VelParseConnectionString("provider=sqloledb.1;data source=srv;initial catalog=\"a;b\";user id=u");
  EXPECT_EQ(noPort.Port, 0);
  EXPECT_EQ(noPort.Database, "a;b");

  EXPECT_EQ(VelParseConnectionString(VelBuildSqlServerConnectionString("h", 15432, "d", "u")).Port, 15432);
}

TEST(ConnectionStringTest, RefusesWhatItCannotOpen) {
  for (const char* bad : {"Provider=MSDAORA;Data Source=x", "Data Source=x.mdb",
                          "Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False",
                          "Provider=SQLOLEDB.1;Data Source=h,notaport;Initial Catalog=d",
                          "Provider=SQLOLEDB.1;Data Source=h"})
    EXPECT_THROW(VelParseConnectionString(bad), EVelError) << bad;
}

TEST(ConnectionStringTest, NumbersPlaceholdersOutsideLiterals) {
  int count = 0;
  EXPECT_EQ(VelPgNumberPlaceholders("SELECT '?', \"a?\", ? -- ?\n, ? /* ? */", count),
            "SELECT '?', \"a?\", $1 -- ?\n, $2 /* ? */");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(VelPgNumberPlaceholders("SELECT 'it''s ?' || ?", count), "SELECT 'it''s ?' || $1");
}

TEST(SqliteFileTest, MissingFileIsReportedAndNewFileIsPrivate) {
  QTemporaryDir dir;
  const QString file = dir.filePath("sub/new.mdb");
  const QString cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";Persist Security Info=False";
  try {
    TVelConnection::Open(cs);
    FAIL() << "opened a missing file";
  } catch (const EVelError& e) {
    EXPECT_TRUE(e.Message().startsWith("找不到文件\"")) << e.what();
  }
  TVelOpenOptions create;
  create.CreateFile = true;
  TVelConnection::Open(cs, create);
  // Nothing for the group or others (the low byte holds their bits).
  EXPECT_TRUE(QFileInfo(file).permissions() & QFile::WriteOwner);
  EXPECT_EQ(int(QFileInfo(file).permissions() & 0x00FF), 0);
  EXPECT_EQ(int(QFileInfo(dir.filePath("sub")).permissions() & 0x00FF), 0);
}

class ConnectionTest : public TVelDbTest {};

TEST_P(ConnectionTest, ExecuteBindsParametersAndQueryReadsTypedFields) {
  TVelConnection& c = Conn();
  c.ExecuteNative(
      "CREATE TABLE t (id INTEGER NOT NULL, code VARCHAR(20), memo TEXT, amount DECIMAL(28, 12), "
      "ratio DOUBLE PRECISION, pic " + QString(IsPg() ? "BYTEA" : "BLOB") + ")");
  const QByteArray blob("\x00\x01\xffz", 4);
  EXPECT_EQ(c.Execute("INSERT INTO t (id, code, memo, amount, ratio, pic) VALUES (?, ?, ?, ?, ?, ?)",
                      {1, "00123", "备注 '?'", "12.5", 0.25, blob}),
            1);
  EXPECT_EQ(c.Execute("INSERT INTO t (id, code, memo, amount, ratio, pic) VALUES (?, ?, ?, ?, ?, ?)",
                      {2, VarNull(), QVariant(), "-0.000000000001", 1e10, VarNull()}),
            1);
  EXPECT_EQ(c.Execute("UPDATE t SET ratio = ratio * 2 WHERE id > ?", {0}), 2);

  const TVelRecordsetPtr rs = c.Query("SELECT id, code, memo, amount, ratio, pic FROM t ORDER BY id");
  ASSERT_EQ(rs->RecordCount(), 2);
  EXPECT_EQ(rs->FieldDef(0).DataType, TVelFieldType::ftInteger);
  EXPECT_EQ(rs->FieldDef(1).DataType, TVelFieldType::ftWideString);
  EXPECT_EQ(rs->FieldDef(1).Size, 20);
  EXPECT_EQ(rs->FieldDef(2).DataType, TVelFieldType::ftWideMemo);
  EXPECT_EQ(rs->FieldDef(3).DataType, TVelFieldType::ftBCD);
  EXPECT_EQ(rs->FieldDef(4).DataType, TVelFieldType::ftFloat);
  EXPECT_EQ(rs->FieldDef(5).DataType, TVelFieldType::ftBlob);
  rs->First();
  EXPECT_EQ(rs->Value("id"), QVariant(1));
  EXPECT_EQ(rs->AsString("code"), "00123");
  EXPECT_EQ(rs->AsString("memo"), "备注 '?'");
  EXPECT_EQ(rs->AsString("amount"), "12.5");
  EXPECT_DOUBLE_EQ(rs->AsFloat("ratio"), 0.5);
  EXPECT_EQ(rs->Value("pic").toByteArray(), blob);
  rs->Next();
  EXPECT_TRUE(VarIsNull(rs->Value("code")));
  EXPECT_TRUE(VarIsNull(rs->Value("memo")));
  EXPECT_TRUE(VarIsNull(rs->Value("pic")));
  EXPECT_EQ(rs->AsString("amount"), "-0.000000000001");

  EXPECT_EQ(c.QueryValue("SELECT COUNT(*) FROM t WHERE code IS NULL").toInt(), 1);
  EXPECT_TRUE(VarIsNull(c.QueryValue("SELECT id FROM t WHERE id = ?", {99})));
}

// What a statement changes is counted every time it runs, the same text
// again and again too, and judged anew when the watched tables change; a
// text run after another runs as itself.
TEST_P(ConnectionTest, EachRunOfAStatementCountsWhatItChanges) {
  TVelConnection& c = Conn();
  TVelConnection::SetWatchedTables({});
  const QString insertA = "INSERT INTO wa (id) VALUES (?)";
  const QString insertB = "INSERT INTO wb (id) VALUES (?)";
  const QString countA = "SELECT COUNT(*) FROM wa";
  const QString countB = "SELECT COUNT(*) FROM wb";
  const int schema = c.SchemaChanges();
  c.Execute("CREATE TABLE wa (id INTEGER)");
  c.Execute("CREATE TABLE wb (id INTEGER)");
  EXPECT_EQ(c.SchemaChanges() - schema, 2);
  const struct {
    const char* watched;  // the watched tables before the run
    bool intoA;
    int counted;  // watched writes it adds
  } steps[] = {{"", true, 0}, {"", true, 0}, {"wa", true, 1}, {"wa", true, 1}, {"wa", false, 0},
               {"wa", true, 1}, {"wb", true, 0}, {"wb", false, 1}, {"wb", false, 1}, {"", false, 0}};
  int rows[2] = {0, 0};
  int id = 0;
  for (const auto& t : steps) {
    SCOPED_TRACE(id);
    const QString watched = QString::fromLatin1(t.watched);
    TVelConnection::SetWatchedTables(watched.isEmpty() ? QStringList() : QStringList{watched});
    const int before = c.WatchedWrites();
    EXPECT_EQ(c.Execute(t.intoA ? insertA : insertB, {++id}), 1);
    ++rows[t.intoA ? 0 : 1];
    EXPECT_EQ(c.WatchedWrites() - before, t.counted);
    EXPECT_EQ(c.QueryValue(countA).toInt(), rows[0]);
    EXPECT_EQ(c.QueryValue(countB).toInt(), rows[1]);
  }
  EXPECT_EQ(c.SchemaChanges() - schema, 2);
  TVelConnection::SetWatchedTables({});
}

// A table or view is found by its name in any case; an index, a sequence, a
// dropped table or (PostgreSQL) a table of a schema off the search path is
// not one.
TEST_P(ConnectionTest, TablesAndViewsAreFoundByNameInAnyCase) {
  TVelConnection& c = Conn();
  c.ExecuteNative("CREATE TABLE bas_item (rid INTEGER NOT NULL, sCode VARCHAR(20))");
  c.ExecuteNative("CREATE INDEX ix_bas_item_code ON bas_item (sCode)");
  c.ExecuteNative("CREATE VIEW v_item AS SELECT rid FROM bas_item");
  c.ExecuteNative("CREATE TABLE gone (rid INTEGER)");
  c.ExecuteNative("DROP TABLE gone");
  if (IsPg()) {
    c.ExecuteNative("CREATE SEQUENCE seq_item");
    c.ExecuteNative("CREATE SCHEMA aside");
    c.ExecuteNative("CREATE TABLE aside.hidden (rid INTEGER)");
  }
  const struct {
    const char* name;
    bool found;
  } cases[] = {{"bas_item", true}, {"BAS_ITEM", true}, {"Bas_Item", true}, {"v_item", true}, {"V_ITEM", true},
               {"ix_bas_item_code", false}, {"seq_item", false}, {"gone", false}, {"hidden", false}, {"bas_ite", false},
               {"bas_item_", false}, {"", false}};
  for (const auto& t : cases) EXPECT_EQ(c.TableExists(QString::fromLatin1(t.name)), t.found) << t.name;
}

// Unsigned numbers are written as the numbers they are, above the signed
// 64-bit range too, bound to a statement or in a bulk load: a text column
// keeps their digits, a number column their sign and size.
TEST_P(ConnectionTest, UnsignedNumbersAboveTheSignedRangeKeepTheirValue) {
  TVelConnection& c = Conn();
  c.ExecuteNative("CREATE TABLE u (id INTEGER NOT NULL, code VARCHAR(30), ratio DOUBLE PRECISION)");
  const TVelRecordsetPtr load = c.QueryNative("SELECT id, code, ratio FROM u");
  const struct {
    quint64 value;
    const char* text;
  } cases[] = {{0, "0"},
               {quint64(std::numeric_limits<qint64>::max()), "9223372036854775807"},
               {quint64(std::numeric_limits<qint64>::max()) + 1, "9223372036854775808"},
               {std::numeric_limits<quint64>::max(), "18446744073709551615"}};
  int id = 0;
  for (const auto& t : cases) {
    SCOPED_TRACE(t.text);
    ++id;
    ASSERT_EQ(c.Execute("INSERT INTO u (id, code, ratio) VALUES (?, ?, ?)", {id, QVariant(t.value), QVariant(t.value)}), 1);
    load->AppendRecord({100 + id, QVariant(t.value), QVariant(t.value)});
  }
  c.BulkInsert("u", load->FieldNames(), *load);
  for (int way : {0, 100}) {
    id = 0;
    for (const auto& t : cases) {
      SCOPED_TRACE(QStringLiteral("%1 %2").arg(way ? "bulk" : "bound", t.text).toStdString());
      const TVelRecordsetPtr rs = c.Query("SELECT code, ratio FROM u WHERE id = ?", {way + ++id});
      ASSERT_EQ(rs->RecordCount(), 1);
      rs->First();
      EXPECT_EQ(rs->AsString("code"), QString::fromLatin1(t.text));
      EXPECT_DOUBLE_EQ(rs->AsFloat("ratio"), double(t.value));
    }
  }
}

// The one-row read the business server makes on every call: the first row's
// values without a recordset, Null as an invalid value, nothing for no row.
TEST_P(ConnectionTest, ARowIsReadAsItsValues) {
  TVelConnection& c = Conn();
  c.ExecuteNative("CREATE TABLE t_row (id INTEGER NOT NULL, code VARCHAR(20), memo TEXT, ratio DOUBLE PRECISION, pic " +
                  QString(IsPg() ? "BYTEA" : "BLOB") + ")");
  const QByteArray blob("\x00\x01\xffz", 4);
  c.ExecuteNative("INSERT INTO t_row (id, code, memo, ratio, pic) VALUES (?, ?, ?, ?, ?)", {7, "用户", VarNull(), 0.5, blob});
  c.ExecuteNative("INSERT INTO t_row (id, code) VALUES (?, ?)", {8, "second"});

  const QVariantList row = c.QueryRowNative("SELECT id, code, memo, ratio, pic FROM t_row ORDER BY id");
  ASSERT_EQ(row.size(), 5);
  EXPECT_EQ(row[0].toLongLong(), 7);
  EXPECT_EQ(row[1].toString(), "用户");
  EXPECT_FALSE(row[2].isValid());
  EXPECT_DOUBLE_EQ(row[3].toDouble(), 0.5);
  EXPECT_EQ(row[4].toByteArray(), blob);
  EXPECT_EQ(c.QueryRowNative("SELECT code FROM t_row WHERE id = ?", {8}).value(0).toString(), "second");
  EXPECT_TRUE(c.QueryRowNative("SELECT code FROM t_row WHERE id = ?", {99}).isEmpty());
  // The statement is kept and read again with other values.
  EXPECT_EQ(c.QueryRowNative("SELECT code FROM t_row WHERE id = ?", {7}).value(0).toString(), "用户");
  EXPECT_THROW(c.QueryRowNative("SELECT code FROM t_row WHERE id = ?"), EVelDatabaseError);
  EXPECT_THROW(c.QueryRowNative("SELECT code FROM t_row WHERE id = ?", {7, 8}), EVelDatabaseError);
  // SQLite reads its statement itself: one statement only.
  if (!IsPg()) { EXPECT_THROW(c.QueryRowNative("SELECT 1; DELETE FROM t_row"), EVelDatabaseError); }
  EXPECT_EQ(c.QueryValue("SELECT COUNT(*) FROM t_row").toInt(), 2);
}

TEST_P(ConnectionTest, RowsAreHandedOutAsTheEngineGivesThem) {
  TVelConnection& c = Conn();
  c.ExecuteNative("CREATE TABLE t_each (id INTEGER, code VARCHAR(20), memo VARCHAR(20), n INTEGER)");
  c.ExecuteNative("INSERT INTO t_each (id, code, memo, n) VALUES (?, ?, ?, ?)", {1, "用户", VarNull(), 42});
  c.ExecuteNative("INSERT INTO t_each (id, code, memo, n) VALUES (?, ?, ?, ?)", {2, "", "x", -7});
  c.ExecuteNative("INSERT INTO t_each (id, code, memo, n) VALUES (?, ?, ?, ?)", {3, "last", "y", VarNull()});
  struct TSeen {
    qint64 Id = 0;
    QString Code;
    bool CodeNull = false, MemoNull = false, NInteger = false, NNull = false;
    qint64 N = 0;
  };
  auto read = [&](const QVariantList& params) {
    std::vector<TSeen> seen;
    c.QueryEachNative("SELECT id, code, memo, n FROM t_each WHERE id >= ? ORDER BY id", params, [&](const TVelRowCells& row) {
      TSeen s;
      EXPECT_TRUE(row.Integer(0, s.Id));
      s.CodeNull = row.IsNull(1);
      s.MemoNull = row.IsNull(2);
      s.NNull = row.IsNull(3);
      s.NInteger = row.Integer(3, s.N);
      s.Code = QString::fromUtf8(row.Text(1));
      seen.push_back(s);
    });
    return seen;
  };
  const std::vector<TSeen> all = read({1});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].Id, 1);
  EXPECT_EQ(all[0].Code, "用户");
  EXPECT_TRUE(all[0].MemoNull);
  EXPECT_TRUE(all[0].NInteger);
  EXPECT_EQ(all[0].N, 42);
  // An empty text is no Null; a Null is no integer.
  EXPECT_FALSE(all[1].CodeNull);
  EXPECT_TRUE(all[1].Code.isEmpty());
  EXPECT_EQ(all[1].N, -7);
  EXPECT_TRUE(all[2].NNull);
  EXPECT_FALSE(all[2].NInteger);
  // A failing handler ends the read; the connection and the kept statement
  // serve the next read.
  int calls = 0;
  EXPECT_THROW(c.QueryEachNative("SELECT id, code, memo, n FROM t_each WHERE id >= ? ORDER BY id", {1},
                                 [&](const TVelRowCells&) {
                                   if (++calls == 2) throw EVelError("stop");
                                 }),
               EVelError);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(read({2}).size(), 2u);
  EXPECT_THROW(c.QueryEachNative("SELECT id FROM t_each WHERE id >= ?", {}, [](const TVelRowCells&) {}), EVelDatabaseError);
  EXPECT_THROW(c.QueryEachNative("SELECT nothing FROM t_each", {}, [](const TVelRowCells&) {}), EVelDatabaseError);
}

TEST_P(ConnectionTest, ReadsNumericExactlyAndNamesRepeatedColumns) {
  TVelConnection& c = Conn();
  c.ExecuteNative("CREATE TABLE n (v DECIMAL(28, 12))");
  // PostgreSQL keeps every digit; SQLite keeps what a double holds.
  const QString v = IsPg() ? "1234567890123456.123456789012" : "1234567.125";
  c.Execute("INSERT INTO n (v) VALUES (?)", {v});
  const TVelRecordsetPtr rs = c.Query("SELECT v, v, v AS w FROM n");
  rs->First();
  EXPECT_EQ(rs->AsString(0), v);
  EXPECT_EQ(rs->FieldNames(), QStringList({"v", "v_2", "w"}));
  EXPECT_EQ(rs->FieldDef(0).DataType, TVelFieldType::ftBCD);
}

TEST_P(ConnectionTest, ExpressionColumnsGetTypes) {
  const TVelRecordsetPtr rs = Conn().Query("SELECT 1 + 1 AS i, 'abc' AS s, ? AS p", {QVariant("x")});
  rs->First();
  EXPECT_EQ(rs->FieldDef(0).DataType, TVelFieldType::ftInteger);
  EXPECT_EQ(rs->Value(0), QVariant(2));
  EXPECT_TRUE(VelFieldTypeIsText(rs->FieldDef(1).DataType));
  EXPECT_EQ(rs->AsString(1), "abc");
  EXPECT_EQ(rs->AsString(2), "x");
}

namespace {

// A recordset of the same fields holding the same cells, each appended as a
// value (the way edits and parameter sets fill a recordset).
TVelRecordsetPtr AppendedCopy(TVelRecordset& rs) {
  TVelRecordsetPtr copy = rs.CloneStructure();
  for (int r = 0; r < rs.RecordCount(); ++r) {
    QVariantList values;
    for (int f = 0; f < rs.FieldCount(); ++f) values << rs.ValueAt(r, f);
    copy->AppendRecord(values);
  }
  copy->First();
  return copy;
}

// The ids of the view, in view order.
QList<int> ViewIds(const TVelRecordset& rs) {
  QList<int> ids;
  for (int r = 0; r < rs.RecordCount(); ++r) ids << int(rs.IntegerAt(r, 0));
  return ids;
}

// Both recordsets hold the same cells (read every way) and save the same bytes.
void ExpectSameCells(TVelRecordset& read, TVelRecordset& appended, const char* what) {
  ASSERT_EQ(read.RecordCount(), appended.RecordCount()) << what;
  for (int r = 0; r < read.RecordCount(); ++r)
    for (int f = 0; f < read.FieldCount(); ++f) {
      EXPECT_EQ(read.ValueAt(r, f), appended.ValueAt(r, f)) << what << " row " << r << " field " << f;
      EXPECT_EQ(read.IsNullAt(r, f), appended.IsNullAt(r, f)) << what << " row " << r << " field " << f;
      EXPECT_EQ(read.TextAt(r, f).isNull(), appended.TextAt(r, f).isNull()) << what << " row " << r << " field " << f;
      QStringView view;
      if (read.TextViewAt(r, f, view)) { EXPECT_EQ(view, appended.TextAt(r, f)) << what << " row " << r << " field " << f; }
    }
  EXPECT_EQ(read.SaveToBytes(), appended.SaveToBytes()) << what;
}

}  // namespace

// Texts read from the database behave as texts put in by hand: reads,
// sort, filter, Locate, edits, appends, deletes, copies and saving.
TEST_P(ConnectionTest, QueriedTextsActLikeAppendedOnes) {
  TVelConnection& c = Conn();
  c.ExecuteNative("CREATE TABLE x (id INTEGER NOT NULL, code VARCHAR(20), memo TEXT, amount DECIMAL(28, 12))");
  const QString longText = QString::fromUtf8("很长的备注 ").repeated(20);
  const QVariantList rows[] = {
      {1, "b", "物料", "12.5"},        {2, "A", "物料", "12.5"},           {3, "a", "", "12.5"},
      {4, QVariant(), longText, "3"},  {5, "ab", QString::fromUtf8("\xF0\x9F\x98\x80 smile"), QVariant()},
      {6, "Ab", "same", "12.5"},       {7, "ab", "same", "-0.5"},          {8, "物料编码", "x", "-0.5"},
  };
  for (const QVariantList& row : rows) c.Execute("INSERT INTO x (id, code, memo, amount) VALUES (?, ?, ?, ?)", row);
  const TVelRecordsetPtr read = c.Query("SELECT id, code, memo, amount FROM x ORDER BY id");
  const TVelRecordsetPtr appended = AppendedCopy(*read);
  ExpectSameCells(*read, *appended, "as read");

  QList<int> sorted[2], filtered[2];
  for (int k = 0; k < 2; ++k) {
    TVelRecordset& rs = k == 0 ? *read : *appended;
    rs.SetSort("code DESC, memo, id DESC");
    sorted[k] = ViewIds(rs);
    rs.SetSort("");
    rs.SetFilter("code LIKE 'a%' OR memo LIKE '*物*'");
    filtered[k] = ViewIds(rs);
    rs.SetFilter("");
    EXPECT_TRUE(rs.Locate("memo", "SAME"));
    EXPECT_EQ(rs.AsInteger("id"), 6);
    EXPECT_FALSE(rs.Locate("memo", "SAME", false));
    EXPECT_TRUE(rs.Locate(QStringList{"code", "memo"}, {"物料编码", "x"}));
    EXPECT_EQ(rs.AsInteger("id"), 8);
  }
  EXPECT_EQ(sorted[0], sorted[1]);
  EXPECT_EQ(sorted[0].mid(0, 5), QList<int>({8, 1, 7, 6, 5}));
  EXPECT_EQ(filtered[0], filtered[1]);
  EXPECT_EQ(filtered[0], QList<int>({1, 2, 3, 5, 6, 7}));
  ExpectSameCells(*read, *appended, "after sort and filter");

  const TVelRecordsetPtr before = read->Clone();
  for (TVelRecordset* rs : {read.get(), appended.get()}) {
    rs->SetRecNo(2);
    rs->Edit();
    rs->SetValue("memo", "改了");
    rs->SetValue("code", QVariant());
    rs->Post();
    rs->SetCellValue(3, 1, "cell");
    rs->AppendRecord({9, "new", longText, "1"});
    rs->SetRecNo(5);
    rs->Delete();
    rs->DeleteRows({0, 6});
  }
  ExpectSameCells(*read, *appended, "after edits");
  ExpectSameCells(*read->Clone(), *appended, "clone after edits");
  ExpectSameCells(*TVelRecordset::LoadFromBytes(read->SaveToBytes()), *appended, "saved and loaded");
  // The copy taken before the edits kept the rows as read.
  ExpectSameCells(*before, *AppendedCopy(*c.Query("SELECT id, code, memo, amount FROM x ORDER BY id")), "copy");
}

// Bytes that are not well-formed UTF-8 read as Qt reads them, and save as
// a recordset that was given them saves.
TEST(SqliteTextsTest, MalformedBytesReadAsQtReadsThem) {
  TVelTestDb db(TVelTestEngine::SQLite);
  TVelConnectionPtr c = db.Connect();
  c->ExecuteNative("CREATE TABLE b (id INTEGER NOT NULL, t TEXT)");
  const QByteArray texts[] = {
      "plain", "\xEF\xBB\xBF" "bom", "a\xEF\xBB\xBF" "b", "\xC0\x80 overlong", "\xED\xA0\x80 surrogate",
      "cut \xE7\x89", "\xFF\xFE", "\xF4\x90\x80\x80 beyond", "\xE9", "\xE9", QByteArray("nul\0inside", 10), "",
  };
  for (int i = 0; i < int(std::size(texts)); ++i)
    c->ExecuteNative(QStringLiteral("INSERT INTO b (id, t) VALUES (%1, CAST(X'%2' AS TEXT))")
                         .arg(i)
                         .arg(QString::fromLatin1(texts[i].toHex())));
  const TVelRecordsetPtr read = c->Query("SELECT id, t FROM b ORDER BY id");
  auto given = read->CloneStructure();
  for (int i = 0; i < int(std::size(texts)); ++i) {
    EXPECT_EQ(read->TextAt(i, 1), QString::fromUtf8(texts[i])) << i;
    given->LoadInteger(i);
    given->LoadUtf8(texts[i].constData(), texts[i].size());
    given->LoadEndRow();
  }
  given->EndLoad();
  EXPECT_EQ(read->SaveToBytes(), given->SaveToBytes());
  read->SetSort("t DESC");
  given->SetSort("t DESC");
  EXPECT_EQ(ViewIds(*read), ViewIds(*given));
  EXPECT_TRUE(read->Locate("t", QString::fromUtf8(texts[3])));
  EXPECT_EQ(read->AsInteger("id"), 3);
}

// A statement whose run runs others on the same connection (here through a
// function of the engine's that writes a log row): each keeps its own text,
// so every later run of either text runs that text's statement.
TEST(SqliteNestedTest, AStatementRunInsideAnotherKeepsEachTextsStatement) {
  TVelTestDb db(TVelTestEngine::SQLite);
  TVelConnectionPtr c = db.Connect();
  c->ExecuteNative("CREATE TABLE outer_t (v INTEGER)");
  c->ExecuteNative("CREATE TABLE log_t (v INTEGER)");
  const auto logged = [](sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* conn = static_cast<TVelConnection*>(sqlite3_user_data(ctx));
    const int v = sqlite3_value_int(argv[0]);
    conn->Execute("INSERT INTO log_t (v) VALUES (?)", {v * 10});
    sqlite3_result_int(ctx, v);
  };
  ASSERT_EQ(sqlite3_create_function(static_cast<TVelSqliteConnection&>(*c).Handle(), "logged", 1, SQLITE_UTF8, c.get(), logged,
                                    nullptr, nullptr),
            SQLITE_OK);
  for (int i = 1; i <= 3; ++i) {
    c->Execute("INSERT INTO outer_t (v) VALUES (logged(?))", {i});
    EXPECT_EQ(c->Execute("INSERT INTO log_t (v) VALUES (?)", {-i}), 1) << i;
  }
  EXPECT_EQ(c->QueryValue("SELECT group_concat(v) FROM (SELECT v FROM outer_t ORDER BY rowid)").toString(), "1,2,3");
  EXPECT_EQ(c->QueryValue("SELECT group_concat(v) FROM (SELECT v FROM log_t ORDER BY rowid)").toString(), "10,-1,20,-2,30,-3");
}

// A bound text is stored as Qt's encoder writes its UTF-8, character by
// character: one to four bytes, the bounds between them, the characters
// next to the surrogates, pairs and halves of pairs, zero characters
// before and after them (the text is stored whole, zero and all), and runs
// of plain letters of every length broken anywhere.
TEST(SqliteTextsTest, BoundTextsAreStoredAsQtEncodesThem) {
  TVelTestDb db(TVelTestEngine::SQLite);
  TVelConnectionPtr c = db.Connect();
  c->ExecuteNative("CREATE TABLE ut (id INTEGER NOT NULL, t TEXT)");
  const QString texts[] = {
      QString::fromUtf16(u"a\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF"),
      QString::fromUtf16(u"物料 \U0001F600 x \U00010000\U0010FFFF"),
      QString::fromUtf16(u"high \xD800"),
      QString::fromUtf16(u"\xDC00 low"),
      QString::fromUtf16(u"\xD83D\xD83D\xDE00 two highs"),
      QString::fromUtf16(u"\xD83Dx high before a letter"),
      QString::fromUtf16(u"\U0001F600 then\0 zero", 13),
      QString::fromUtf16(u"\0 zero first, pair \U0001F600", 21),
      QString::fromUtf16(u"中\0", 2),
      QString::fromUtf16(u"abc\0efgh", 8),
      QString::fromUtf16(u"abcdefgh\0", 9),
      QString::fromUtf16(u"abcdefg\u00E9hijklmn\u007F\u007F\u007F\u007F\u0080\u0100"),
  };
  for (int i = 0; i < int(std::size(texts)); ++i) c->Execute("INSERT INTO ut (id, t) VALUES (?, ?)", {i, texts[i]});
  // Half a pair becomes the replacement character (toUtf8 writes '?').
  QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
  for (int i = 0; i < int(std::size(texts)); ++i) {
    const QByteArray bytes = utf8.encode(texts[i]);
    EXPECT_EQ(c->QueryValue("SELECT hex(t) FROM ut WHERE id = ?", {i}).toString(), QString::fromLatin1(bytes.toHex().toUpper()))
        << i;
  }
}

// Texts bound one after another to the same statement are stored and
// measured whole: a shorter one after a longer one, one holding a zero
// character (the engine's length() stops there), ideographs counted as
// characters by the table's check.
TEST(SqliteTextsTest, BoundTextsAreStoredAndMeasuredWhole) {
  TVelTestDb db(TVelTestEngine::SQLite);
  TVelConnectionPtr c = db.Connect();
  c->ExecuteNative("CREATE TABLE bt (id INTEGER NOT NULL, t TEXT CHECK (length(t) <= 12))");
  const struct {
    QString text;
    int length;
  } cases[] = {
      {QString(12, QChar(0x957F)), 12}, {"ab", 2}, {QString::fromUtf16(u"a\0bc", 4), 1}, {"", 0}, {"备注x", 3},
  };
  for (int i = 0; i < int(std::size(cases)); ++i) c->Execute("INSERT INTO bt (id, t) VALUES (?, ?)", {i, cases[i].text});
  for (int i = 0; i < int(std::size(cases)); ++i) {
    EXPECT_EQ(c->QueryValue("SELECT t FROM bt WHERE id = ?", {i}).toString(), cases[i].text) << i;
    EXPECT_EQ(c->QueryValue("SELECT length(t) FROM bt WHERE id = ?", {i}).toInt(), cases[i].length) << i;
  }
  EXPECT_ANY_THROW(c->Execute("INSERT INTO bt (id, t) VALUES (?, ?)", {9, QString(13, QChar(0x957F))}));
}

// A date column read whole gives what each of its rows read alone gives
// (or fails on the same cell with the same message), whatever the dates
// around a cell: runs within a month, month and year changes, days a month
// lacks, texts that only start like a date, Nulls and other storage classes.
TEST(SqliteDatesTest, DatesReadAsEachReadAlone) {
  TVelTestDb db(TVelTestEngine::SQLite);
  TVelConnectionPtr c = db.Connect();
  const QVariant null;
  const QVariantList cases[] = {
      {"2026-01-30", "2026-01-31", "2026-02-01", "2026-02-28", "2026-03-01"},
      {"2026-02-27", "2026-02-28", "2026-02-29"},
      {"2024-02-28", "2024-02-29", "2024-02-01"},
      {"2026-04-29", "2026-04-30", "2026-04-31"},
      {"2026-01-05", "2026-01-00"},
      {"2026-01-05", "2026-01-1x"},
      {"2026-01-05", "2026-01-/1"},
      {"2026-01-05", "2026-01-07 12:30:00", "2026-01-08xyz", "2026-01-09T08:00"},
      {"2026-01-05", "2026-01-5"},
      {"2026-01-05", "2026-1-06"},
      {"2026-03-01", null, "2026-03-02", null, null, "2026-03-31"},
      {"2025-03-01", "2026-03-01", "2025-03-02", "0000-03-01"},
      {"2026-03-01", 20260302, "2026-03-03"},
      {"2026-03-01", 1.5, "2026-03-03"},
      {"2026-03-01", " 2026-03-02", "2026-03-03"},
      {"2026-12-31", "2027-01-01", "2026-12-30"},
      {"9999-12-31", "9999-12-30", "0001-01-01", "0001-01-02"},
  };
  int n = 0;
  for (const QVariantList& texts : cases) {
    const QString what = QStringLiteral("case %1").arg(n++);
    c->ExecuteNative("DROP TABLE IF EXISTS dd");
    c->ExecuteNative("CREATE TABLE dd (id INTEGER NOT NULL, d DATE)");
    for (int i = 0; i < texts.size(); ++i) c->Execute("INSERT INTO dd (id, d) VALUES (?, ?)", {i, texts[i]});
    // Each row alone, then all rows: the same values, or the first row
    // that fails alone fails the whole read with its message.
    QVariantList alone;
    QString firstError;
    for (int i = 0; i < texts.size(); ++i) {
      try {
        const TVelRecordsetPtr one = c->Query("SELECT id, d FROM dd WHERE id = ?", {i});
        ASSERT_EQ(one->RecordCount(), 1) << qPrintable(what);
        alone << one->ValueAt(0, 1);
        const QDate iso = QDate::fromString(texts[i].toString(), Qt::ISODate);
        if (iso.isValid()) { EXPECT_EQ(alone.back(), QVariant(iso)) << qPrintable(what) << " row " << i; }
      } catch (const EVelError& e) {
        if (firstError.isEmpty()) firstError = e.Message();
        alone << QVariant();
      }
    }
    try {
      const TVelRecordsetPtr all = c->Query("SELECT id, d FROM dd ORDER BY id");
      EXPECT_TRUE(firstError.isEmpty()) << qPrintable(what) << " read, but alone: " << qPrintable(firstError);
      ASSERT_EQ(all->RecordCount(), texts.size()) << qPrintable(what);
      for (int i = 0; i < texts.size(); ++i) EXPECT_EQ(all->ValueAt(i, 1), alone[i]) << qPrintable(what) << " row " << i;
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), firstError) << qPrintable(what);
    }
  }
}

// A text column whose texts stop repeating the one above and then repeat
// again (long runs of each, around Nulls and empty texts, texts that differ
// in one byte only) reads every cell as written, and a filter or sort that
// reads the column, then an edit, keep it so.
TEST_P(ConnectionTest, TextsThatStopAndStartRepeatingReadAsWritten) {
  TVelConnection& c = Conn();
  c.ExecuteNative("CREATE TABLE r (id INTEGER NOT NULL, t TEXT)");
  // Runs of cells: a text per row from its number within the run.
  const struct {
    int count;
    std::function<QVariant(int)> text;
  } runs[] = {
      {100, [](int i) { return QVariant(QStringLiteral("c%1").arg(i)); }},
      {40, [](int) { return QVariant(QStringLiteral("同一")); }},
      {3, [](int) { return QVariant(); }},
      {2, [](int) { return QVariant(QStringLiteral("同一")); }},
      {3, [](int) { return QVariant(QString("")); }},
      {90, [](int i) { return QVariant(QStringLiteral("很长的物料名称，规格 %1 号").arg(i % 7 == 3 ? 1 : i)); }},
      {30, [](int) { return QVariant(QStringLiteral("很长的物料名称，规格 1 号")); }},
      // One byte apart in the middle, lengths 8 to 40.
      {99, [](int i) { return QVariant(QString(8 + i / 3, QLatin1Char('a')).replace((8 + i / 3) / 2, 1, QChar(u'a' + i % 3))); }},
      {20, [](int i) { return QVariant(i % 2 ? QStringLiteral("x") : QString("")); }},
  };
  QVariantList want;
  for (const auto& run : runs)
    for (int i = 0; i < run.count; ++i) want << run.text(i);
  {
    TVelTransaction tr(c);
    for (int i = 0; i < want.size(); ++i) c.Execute("INSERT INTO r (id, t) VALUES (?, ?)", {i, want[i]});
    tr.Commit();
  }
  const TVelRecordsetPtr read = c.Query("SELECT id, t FROM r ORDER BY id");
  const auto expectAsWritten = [&](const char* what) {
    ASSERT_EQ(read->RecordCount(), want.size()) << what;
    for (int r = 0; r < want.size(); ++r) {
      const int id = int(read->IntegerAt(r, 0));
      EXPECT_EQ(read->IsNullAt(r, 1), !want[id].isValid()) << what << " id " << id;
      EXPECT_EQ(read->TextAt(r, 1), want[id].toString()) << what << " id " << id;
    }
  };
  expectAsWritten("as read");
  const TVelRecordsetPtr appended = AppendedCopy(*read);
  ExpectSameCells(*read, *appended, "as read");

  // Filters and sorts that read the texts (the first of them decodes the
  // column), then an edit.
  const char* const filters[] = {"t LIKE '很长%'", "t = '同一'", "t > 'c5' AND t < 'c6'", "t IS NULL OR t = ''", ""};
  for (const char* filter : filters) {
    read->SetFilter(filter);
    appended->SetFilter(filter);
    EXPECT_EQ(ViewIds(*read), ViewIds(*appended)) << filter;
    EXPECT_GT(read->RecordCount(), 0) << filter;
    for (int r = 0; r < read->RecordCount(); ++r)
      EXPECT_EQ(read->TextAt(r, 1), want[int(read->IntegerAt(r, 0))].toString()) << filter;
  }
  read->SetSort("t DESC, id");
  appended->SetSort("t DESC, id");
  EXPECT_EQ(ViewIds(*read), ViewIds(*appended));
  expectAsWritten("sorted");
  read->SetSort("");
  appended->SetSort("");
  for (TVelRecordset* rs : {read.get(), appended.get()}) rs->SetCellValue(141, 1, "改了");
  want[141] = QStringLiteral("改了");
  expectAsWritten("edited");
  ExpectSameCells(*read, *appended, "edited");
}

// The same query run again and again reads what the table holds at each
// run, whether the table grew (more rows, longer texts), shrank, gained a
// column or holds Nulls now; and each recordset read takes edits and
// appended rows as one read once.
TEST_P(ConnectionTest, RepeatedQueriesReadWhatTheTableHoldsNow) {
  TVelConnection& c = Conn();
  c.ExecuteNative("CREATE TABLE g (id INTEGER NOT NULL, code VARCHAR(20), name TEXT, qty INTEGER, price DOUBLE PRECISION)");
  QList<QVariantList> want;  // the table's rows, by id
  const auto insert = [&](int count, const std::function<QVariantList(int)>& row) {
    TVelTransaction tr(c);
    for (int i = 0; i < count; ++i) {
      QVariantList values = row(int(want.size()));
      QVariantList params = values;
      c.Execute(QStringLiteral("INSERT INTO g VALUES (%1)").arg(QStringList(params.size(), "?").join(", ")), params);
      want << values;
    }
    tr.Commit();
  };
  const auto shortRow = [](int id) { return QVariantList{id, QStringLiteral("P%1").arg(id), QStringLiteral("物料 %1").arg(id % 97), id % 10, id * 0.25}; };
  const auto longRow = [](int id) {
    return QVariantList{id, QStringLiteral("L%1").arg(id), QStringLiteral("很长的物料名称，规格 %1 号 ").repeated(12).arg(id), id, 1.5};
  };
  const auto nullRow = [](int id) {
    return QVariantList{id, id % 2 ? QVariant() : QVariant(QStringLiteral("n%1").arg(id)), QVariant(), id % 3 ? QVariant() : QVariant(id), QVariant()};
  };
  const auto expectTable = [&](const QString& sql, const QString& what) {
    const TVelRecordsetPtr rs = c.Query(sql);
    ASSERT_EQ(rs->RecordCount(), want.size()) << qPrintable(what);
    const int fields = int(want.isEmpty() ? 0 : want[0].size());
    for (int r = 0; r < rs->RecordCount(); ++r) {
      const int id = int(rs->IntegerAt(r, 0));
      ASSERT_TRUE(id >= 0 && id < want.size()) << qPrintable(what);
      for (int f = 0; f < fields; ++f) {
        const QVariant& v = want[id][f];
        EXPECT_EQ(rs->IsNullAt(r, f), !v.isValid()) << qPrintable(what) << " id " << id << " field " << f;
        if (v.isValid()) { EXPECT_EQ(rs->ValueAt(r, f), v) << qPrintable(what) << " id " << id << " field " << f; }
      }
    }
    // Rows appended and cells edited after such a read.
    const TVelRecordsetPtr appended = AppendedCopy(*rs);
    for (TVelRecordset* set : {rs.get(), appended.get()}) {
      QVariantList extra = longRow(int(want.size())).mid(0, 3);
      while (extra.size() < set->FieldCount()) extra << QVariant();
      set->AppendRecord(extra);
      if (set->RecordCount() > 1) set->SetCellValue(0, 2, QStringLiteral("改了"));
    }
    ExpectSameCells(*rs, *appended, qPrintable(what));
  };
  const QString all = "SELECT * FROM g ORDER BY id";
  insert(5000, shortRow);
  expectTable(all, "first read");
  expectTable(all, "read again");
  insert(3000, longRow);
  expectTable(all, "more rows, longer texts");
  c.Execute("DELETE FROM g WHERE id >= 10");
  want = want.mid(0, 10);
  expectTable(all, "ten rows left");
  insert(6000, nullRow);
  expectTable(all, "Nulls");
  expectTable(all, "Nulls again");
  c.ExecuteNative("ALTER TABLE g ADD COLUMN extra VARCHAR(10)");
  for (QVariantList& row : want) row << QVariant();
  expectTable(all, "a column more");
  c.Execute("UPDATE g SET extra = 'x' WHERE id < 100");
  for (int id = 0; id < 100; ++id) want[id][5] = QStringLiteral("x");
  expectTable(all, "a column more, filled");
  c.ExecuteNative("ALTER TABLE g DROP COLUMN qty");
  for (QVariantList& row : want) row.removeAt(3);
  expectTable(all, "a column fewer");
  // With a parameter: each run reads its own rows.
  for (const int below : {6000, 3, 0, 6000}) {
    const TVelRecordsetPtr rs = c.Query("SELECT id, code FROM g WHERE id < ? ORDER BY id", {below});
    const int expected = int(std::count_if(want.begin(), want.end(), [&](const QVariantList& row) { return row[0].toInt() < below; }));
    ASSERT_EQ(rs->RecordCount(), expected) << below;
    for (int r = 0; r < rs->RecordCount(); ++r) {
      const QVariant& code = want[int(rs->IntegerAt(r, 0))][1];
      EXPECT_EQ(rs->IsNullAt(r, 1), !code.isValid()) << below;
      if (code.isValid()) { EXPECT_EQ(rs->ValueAt(r, 1), code) << below; }
    }
  }
}

// One connection keeps reading right while another grows the file many
// times over, shrinks it again and rewrites it.
TEST_P(ConnectionTest, ReadsFollowTheFileAsOthersGrowAndShrinkIt) {
  TVelConnection& reader = Conn();
  reader.ExecuteNative("CREATE TABLE f (id INTEGER NOT NULL, t TEXT)");
  const TVelConnectionPtr writer = Db().Connect();
  const QString filler = QStringLiteral("填充的文字 ").repeated(40);
  int rows = 0;
  const auto expectRows = [&](const char* what) {
    EXPECT_EQ(reader.QueryValue("SELECT COUNT(*) FROM f").toInt(), rows) << what;
    const TVelRecordsetPtr rs = reader.Query("SELECT id, t FROM f ORDER BY id");
    ASSERT_EQ(rs->RecordCount(), rows) << what;
    for (int r = 0; r < rows; ++r) {
      ASSERT_EQ(rs->IntegerAt(r, 0), r) << what;
      ASSERT_EQ(rs->TextAt(r, 1), filler + QString::number(r)) << what << " row " << r;
    }
  };
  const auto grow = [&](int count) {
    TVelTransaction tr(*writer);
    for (int i = 0; i < count; ++i, ++rows) writer->Execute("INSERT INTO f (id, t) VALUES (?, ?)", {rows, filler + QString::number(rows)});
    tr.Commit();
  };
  expectRows("empty");
  grow(100);
  expectRows("small");
  grow(20000);  // some megabytes
  expectRows("grown");
  writer->Execute("DELETE FROM f WHERE id >= 50");
  rows = 50;
  writer->ExecuteNative("VACUUM");
  expectRows("shrunk");
  writer->Execute("UPDATE f SET t = t WHERE id < 10");
  grow(5000);
  expectRows("grown again");
  // A read transaction keeps its snapshot while the file changes under it.
  {
    TVelBeginOptions snapshot;
    snapshot.Immediate = false;
    snapshot.Snapshot = true;
    TVelTransaction tr(reader, snapshot);
    expectRows("in a transaction");
    const int before = rows;
    grow(3000);
    rows = before;
    expectRows("in a transaction, after the writer");
    rows += 3000;
  }
  expectRows("after the transaction");
}

TEST_P(ConnectionTest, TransactionGuardRollsBackUnlessCommitted) {
  TVelConnection& c = Conn();
  c.ExecuteNative("CREATE TABLE k (id INTEGER)");
  {
    TVelTransaction tr(c);
    c.Execute("INSERT INTO k (id) VALUES (1)");
    EXPECT_TRUE(c.InTransaction());
  }
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(c.QueryValue("SELECT COUNT(*) FROM k").toInt(), 0);
  try {
    TVelTransaction tr(c);
    c.Execute("INSERT INTO k (id) VALUES (2)");
    c.Execute("INSERT INTO no_such_table (id) VALUES (3)");
    tr.Commit();
  } catch (const EVelDatabaseError& e) {
    EXPECT_TRUE(e.Sql().contains("no_such_table"));
  }
  EXPECT_EQ(c.QueryValue("SELECT COUNT(*) FROM k").toInt(), 0);
  {
    TVelTransaction tr(c);
    c.Execute("INSERT INTO k (id) VALUES (4)");
    EXPECT_THROW(c.BeginTrans(), EVelError);
    tr.Commit();
  }
  EXPECT_EQ(c.QueryValue("SELECT COUNT(*) FROM k").toInt(), 1);
  // Another connection sees the committed row.
  EXPECT_EQ(Db().Connect()->QueryValue("SELECT id FROM k").toInt(), 4);
}

TEST_P(ConnectionTest, BeginOptionsTakeTheWriteLockOrOneSnapshot) {
  Conn().ExecuteNative("CREATE TABLE t_begin (a INTEGER)");
  // What the transaction holds right after it began.
  const auto state = [&]() -> QString {
    if (IsPg()) return Conn().QueryValue("SHOW transaction_isolation").toString();
    switch (sqlite3_txn_state(static_cast<TVelSqliteConnection&>(Conn()).Handle(), "main")) {
      case SQLITE_TXN_WRITE: return "write";
      case SQLITE_TXN_READ: return "read";
      default: return "none";
    }
  };
  const struct {
    bool immediate, snapshot;
    const char *sqlite, *pg;
  } cases[] = {
      {true, false, "write", "read committed"},
      {false, false, "none", "read committed"},
      {true, true, "write", "repeatable read"},
  };
  for (const auto& c : cases) {
    TVelBeginOptions o;
    o.Immediate = c.immediate;
    o.Snapshot = c.snapshot;
    {
      TVelTransaction tx(Conn(), o);
      EXPECT_TRUE(Conn().InTransaction());
      EXPECT_EQ(state(), QString::fromLatin1(IsPg() ? c.pg : c.sqlite)) << c.immediate << c.snapshot;
      Conn().ExecuteNative("INSERT INTO t_begin (a) VALUES (1)");
      tx.Commit();
    }
    EXPECT_FALSE(Conn().InTransaction());
  }
  EXPECT_EQ(Conn().QueryValue("SELECT COUNT(*) FROM t_begin").toInt(), 3);
}

TEST_P(ConnectionTest, ReportsErrorsAndParameterMismatches) {
  TVelConnection& c = Conn();
  EXPECT_THROW(c.Execute("SELEC 1"), EVelDatabaseError);
  EXPECT_THROW(c.Query("SELECT ?"), EVelDatabaseError);
  EXPECT_THROW(c.Query("SELECT ?", {1, 2}), EVelDatabaseError);
  EXPECT_EQ(c.QueryValue("SELECT '?' AS q").toString(), "?");
  EXPECT_EQ(c.CommandTimeout(), 600);

  // A statement kept from a run with every value, run again with fewer
  // (or more), raises and writes nothing: the values of its last run are
  // not taken for the missing ones.
  c.ExecuteNative("CREATE TABLE pm (id INTEGER NOT NULL, t VARCHAR(10), b " + QString(IsPg() ? "BYTEA" : "BLOB") + ")");
  const QString insert = "INSERT INTO pm (id, t, b) VALUES (?, ?, ?)";
  const QByteArray blob("\x01\x02", 2);
  EXPECT_EQ(c.Execute(insert, {1, "one", blob}), 1);
  EXPECT_THROW(c.Execute(insert, {2, "two"}), EVelDatabaseError);
  EXPECT_THROW(c.Execute(insert, {3}), EVelDatabaseError);
  EXPECT_THROW(c.Execute(insert, {4, "four", blob, 4}), EVelDatabaseError);
  EXPECT_EQ(c.QueryValue("SELECT COUNT(*) FROM pm").toInt(), 1);
  EXPECT_EQ(c.Execute(insert, {5, QVariant(), QVariant()}), 1);
  const TVelRecordsetPtr rows = c.Query("SELECT id, t, b FROM pm ORDER BY id");
  ASSERT_EQ(rows->RecordCount(), 2);
  rows->Last();
  EXPECT_EQ(rows->AsInteger("id"), 5);
  EXPECT_TRUE(rows->IsNull("t"));
  EXPECT_TRUE(rows->IsNull("b"));
}

TEST_P(ConnectionTest, CommandTimeOutCancelsALongStatement) {
  TVelConnection& c = Conn();
  c.SetCommandTimeout(1);
  const QString slow = IsPg() ? "SELECT pg_sleep(5)"
                              : "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT MAX(i) FROM r";
  try {
    c.Query(slow);
    FAIL() << "the statement was not cancelled";
  } catch (const EVelDatabaseError& e) {
    EXPECT_TRUE(e.Message().startsWith("命令执行超时")) << e.what();
  }
  EXPECT_EQ(c.QueryValue("SELECT 7").toInt(), 7);  // still usable
}

TEST_P(ConnectionTest, BelongsToItsThread) {
  TVelConnection& c = Conn();
  bool refused = false;
  std::thread t([&] {
    try {
      c.Query("SELECT 1");
    } catch (const EVelError&) {
      refused = true;
    }
  });
  t.join();
  EXPECT_TRUE(refused);
  // A thread's own connection works.
  int value = 0;
  std::thread t2([&] {
    value = VelThreadConnection(Db().ConnectionString(), Db().OpenOptions()).QueryValue("SELECT 5").toInt();
    VelCloseThreadConnections();
  });
  t2.join();
  EXPECT_EQ(value, 5);
}

// Holds the thread that made it at its end, among the thread's own objects,
// until the test lets it go: what runs there last (closing connections a
// program left open, say) may still be running when the program goes on.
namespace {
struct THeldAtThreadEnd {
  std::shared_ptr<QSemaphore> Release;
  ~THeldAtThreadEnd() {
    if (Release) Release->acquire();
  }
};
}  // namespace

// A Qt thread (one of the global pool's, say) closes its connections when it
// finishes, not with its own objects after that: waiting for the thread
// (the pool does so when the application ends) returns before those go, and
// a connection closed then would be closing while the program ends.
TEST_P(ConnectionTest, AQtThreadsConnectionsAreClosedWhenWaitingForItReturns) {
  const QString wal = Db().Location() + QStringLiteral("-wal");
  auto release = std::make_shared<QSemaphore>();
  int value = 0;
  std::unique_ptr<QThread> t(QThread::create([&] {
    TVelConnection& c = VelThreadConnection(Db().ConnectionString(), Db().OpenOptions());
    c.Execute("CREATE TABLE held (a INTEGER)");
    value = c.QueryValue("SELECT 5").toInt();
    // Made after the connection, so it goes before it.
    thread_local THeldAtThreadEnd held;
    held.Release = release;
  }));
  t->start();
  ASSERT_TRUE(t->wait(60000));
  t.reset();
  EXPECT_EQ(value, 5);
  if (IsPg()) {
    // The server drops a closed session a moment later.
    int others = -1;
    for (int i = 0; i < 100 && others != 0; ++i) {
      if (i) QThread::msleep(50);
      others = Conn().QueryValue("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()").toInt();
    }
    EXPECT_EQ(others, 0);
  } else {
    // The last connection to close removes the write-ahead log.
    EXPECT_FALSE(QFileInfo::exists(wal));
  }
  release->release();
}

TEST_P(ConnectionTest, PreparedStatementsFollowTablesChangedElsewhere) {
  if (!IsPg()) GTEST_SKIP() << "only PostgreSQL keeps statements prepared";
  auto& pg = static_cast<TVelPgConnection&>(Conn());
  pg.ExecuteNative("CREATE TABLE pp (id INTEGER NOT NULL, code VARCHAR(10))");
  const QString insert = "INSERT INTO pp (id, code) VALUES (?, ?)";
  const QString read = "SELECT * FROM pp WHERE code = ?";
  // A text is prepared the second time it runs.
  const auto twice = [&](int id, const QString& code) {
    for (int i = 0; i < 2; ++i) {
      pg.Execute(insert, {id + i, code});
      pg.Query(read, {code});
    }
    EXPECT_EQ(pg.PreparedCount(), 2);
  };
  twice(1, "a");
  const TVelConnectionPtr other = Db().Connect();
  // Another answered column, another type for a bound column: on its own,
  // each statement runs again as a new text.
  other->ExecuteNative("ALTER TABLE pp ADD COLUMN extra INTEGER");
  other->ExecuteNative("ALTER TABLE pp ALTER COLUMN code TYPE INTEGER USING 0");
  EXPECT_EQ(pg.Execute(insert, {3, "7"}), 1);
  TVelRecordsetPtr rs = pg.Query(read, {"7"});
  EXPECT_EQ(rs->FieldCount(), 3);
  EXPECT_EQ(rs->RecordCount(), 1);

  // Inside a transaction the caller hears it, and the work runs again.
  twice(10, "0");
  other->ExecuteNative("ALTER TABLE pp DROP COLUMN extra");
  {
    TVelTransaction tx(pg);
    EXPECT_THROW(pg.Query(read, {"0"}), EVelStalePlan);
    // The rest of that transaction is lost with it.
    EXPECT_THROW(pg.Execute(insert, {20, "0"}), EVelStalePlan);
  }
  EXPECT_EQ(pg.PreparedCount(), 0);
  {
    TVelTransaction tx(pg);
    EXPECT_EQ(pg.Query(read, {"0"})->FieldCount(), 2);
    pg.Execute(insert, {21, "0"});
    tx.Commit();
  }
  EXPECT_EQ(pg.QueryValue("SELECT COUNT(*) FROM pp WHERE id >= 20").toInt(), 1);

  // A prepared statement's own failure is no stale one.
  twice(30, "0");
  try {
    pg.Execute(insert, {QVariant(), "0"});
    ADD_FAILURE() << "a row without id was taken";
  } catch (const EVelStalePlan&) {
    ADD_FAILURE() << "a row without id was taken for a changed table";
  } catch (const EVelDatabaseError&) {
  }
  // The connection's own change forgets at once.
  pg.ExecuteNative("ALTER TABLE pp ADD COLUMN more INTEGER");
  EXPECT_EQ(pg.PreparedCount(), 0);
  EXPECT_EQ(pg.Query(read, {"0"})->FieldCount(), 3);
  // The session dropped what it prepared: prepared again.
  pg.Query(read, {"0"});
  EXPECT_EQ(pg.PreparedCount(), 1);
  pg.ExecuteNative("DEALLOCATE ALL");
  EXPECT_EQ(pg.Query(read, {"0"})->FieldCount(), 3);
}

VEL_INSTANTIATE_DB_TEST(ConnectionTest);

TEST_P(ConnectionTest, ConcurrentWritersWaitForEachOther) {
  TVelConnection& a = Conn();
  a.Execute("CREATE TABLE w (id INTEGER)");
  a.BeginTrans();
  EXPECT_EQ(a.QueryValue("SELECT COUNT(*) FROM w").toInt(), 0);
  QString error;
  std::thread other([&] {
    try {
      auto b = Db().Connect();
      TVelTransaction tr(*b);
      const int seen = b->QueryValue("SELECT COUNT(*) FROM w").toInt();
      b->Execute("INSERT INTO w (id) VALUES (?)", {seen + 10});
      tr.Commit();
    } catch (const EVelError& e) {
      error = e.Message();
    }
  });
  struct Joiner {
    std::thread& t;
    ~Joiner() {
      if (t.joinable()) t.join();
    }
  } joiner{other};
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_NO_THROW({
    a.Execute("INSERT INTO w (id) VALUES (1)");
    a.CommitTrans();
  });
  other.join();
  EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
  // PostgreSQL lets the second one read before the first commits; SQLite
  // makes it wait. Both keep both rows.
  EXPECT_EQ(a.QueryValue("SELECT COUNT(*) FROM w").toInt(), 2);
}
