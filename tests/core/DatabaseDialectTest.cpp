// Database kinds, the Access and SQL Server dialects (byte for byte), and
// their expressions and column definitions run on the engines.
#include "VelTestDb.h"
#include "core/VelAccessDatabase.h"
#include "core/VelCreateTableSqlGenerator.h"
#include "core/VelDatabaseFactory.h"
#include "core/VelSqlServerDatabase.h"
#include "core/VelTableSchema.h"
#include "base/VelVariant.h"
#include "core/utl_public.h"

#include <gtest/gtest.h>

namespace {
// The longer SQL Server Switch breaks its lines with a lone carriage return, and the comparison is
// exact, so a line feed would not match.
const QChar CR(13);

TVelFieldInfo Field(const QString& name, TVelDataType type, int size = 0) {
  TVelFieldInfo f;
  f.SetFieldName(name);
  f.SetDataType(type);
  f.SetSize(size);
  return f;
}
}  // namespace

TEST(DatabaseKindTest, NamesAndConnectionStrings) {
  EXPECT_EQ(DatabaseKindFromName("sqlserver"), dbkSqlServer);
  EXPECT_EQ(DatabaseKindFromName("ORACLE"), dbkOracle);
  // Case is ignored in the names above, but MsSQL is not a known name, and unknown or empty names
  // fall back to Access.
  EXPECT_EQ(DatabaseKindFromName("MsSQL"), dbkAccess);
  EXPECT_EQ(DatabaseKindFromName(""), dbkAccess);
  EXPECT_EQ(DatabaseKindToName(dbkSqlServer), "SqlServer");
  EXPECT_EQ(DatabaseKindToName(dbkMySQL), "MySQL");

  EXPECT_EQ(BuildAccessConnectionString("/a/b.mdb", false),
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/b.mdb;Persist Security Info=False");
  EXPECT_EQ(BuildAccessConnectionString("/a/b.mdb", true),
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/b.mdb;Persist Security Info=False;Jet OLEDB:Database Password=" +
                GetLocalDatabasePassword());

  // The source runs from just after " Source=" up to ";Persist ", so the comma and port in
  // srv,1433 belong to it. An end marker that is missing or lies before the start gives an empty
  // string.
  const std::pair<const char*, const char*> sources[] = {
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/b.mdb;Persist Security Info=False", "/a/b.mdb"},
      {"Provider=SQLOLEDB.1;Data Source=srv,1433;Persist Security Info=True;User ID=sa", "srv,1433"},
      {"Provider=X;Data Source=/a/b.mdb", ""},                    // no ";Persist "
      {";Persist Security Info=False;Data Source=x", ""},         // ";Persist " before the start
      {"1234567abc;Persist Security Info", "abc"},                // no " Source=": from the eighth character
  };
  for (const auto& [cs, source] : sources) EXPECT_EQ(ExtractDataSource(cs), QString(source)) << cs;
}

TEST(DatabaseDialectTest, ExpressionsByteForByte) {
  const TVelAccessDatabaseFunction a;
  const TVelSqlServerDatabaseFunction s;
  struct Case {
    QString access, sqlServer, expectedAccess, expectedSqlServer;
  };
  // Access has no CEILING, so it is built from INT, which rounds down: 2.1 gives INT 2, which
  // differs, hence 3, while 2 equals its INT and stays. DatePart pads month and day because
  // DATEPART returns a number, turning 3 into '03'; the year needs no padding. Switch takes value
  // and result pairs followed by a default. SQL Server writes a single pair as a searched CASE and
  // several pairs as a simple CASE over e, while Access nests one IIF per pair.
  const Case cases[] = {
      {a.Ceiling("a"), s.Ceiling("a"), "IIF(INT(a) = a, a, INT(a) + 1)", "CEILING(a)"},
      {a.Floor("a"), s.Floor("a"), "INT(a)", "FLOOR(a)"},
      {a.CalcMod("a", "b"), s.CalcMod("a", "b"), "((a) MOD (b))", "((a) % (b))"},
      {a.DatePart("YYYY", "d"), s.DatePart("YYYY", "d"), "CSTR(DATEPART('YYYY', d))", "CAST(DATEPART(YYYY, d) AS NVARCHAR)"},
      {a.DatePart("MM", "d"), s.DatePart("MM", "d"),
       "IIF(DATEPART('m', d) < 10, '0' + CSTR(DATEPART('m', d)), CSTR(DATEPART('m', d)))",
       "CASE WHEN DATEPART(m, d) < 10 THEN '0' + CAST(DATEPART(m, d) AS NVARCHAR) ELSE CAST(DATEPART(m, d) AS NVARCHAR) END"},
      {a.DatePart("dd", "d"), s.DatePart("dd", "d"),
       "IIF(DATEPART('d', d) < 10, '0' + CSTR(DATEPART('d', d)), CSTR(DATEPART('d', d)))",
       "CASE WHEN DATEPART(d, d) < 10 THEN '0' + CAST(DATEPART(d, d) AS NVARCHAR) ELSE CAST(DATEPART(d, d) AS NVARCHAR) END"},
      {a.DateToStr("d"), s.DateToStr("d"), "CSTR(d)", "CONVERT(NVARCHAR, d, 120)"},
      {a.IntToStr("x"), s.IntToStr("x"), "CStr(x)", "CAST(x AS NVARCHAR)"},
      {a.FloatToStr("x"), s.FloatToStr("x"), "CStr(x)", "CAST(x AS NVARCHAR)"},
      {a.StrToInt("x"), s.StrToInt("x"), "CInt(x)", "CAST(x AS INT)"},
      {a.StrToFloat("x"), s.StrToFloat("x"), "CDbl(x)", "CAST(x AS NUMERIC)"},
      {a.DaysBetween("p", "q"), s.DaysBetween("p", "q"), "DATEDIFF('d', p, q)", "DATEDIFF(d, p, q)"},
      {a.IIF("c", "t", "f"), s.IIF("c", "t", "f"), "IIF(c, t, f)", "CASE WHEN c THEN t ELSE f END"},
      {a.IncDay("d", "n"), s.IncDay("d", "n"), "LEFT(DATEADD('d', n, d), 10)", "CONVERT(VARCHAR(10), DATEADD(d, n, d), 120)"},
      {a.IncMonth("d", "n"), s.IncMonth("d", "n"), "LEFT(DATEADD('m', n, d), 10)", "CONVERT(VARCHAR(10), DATEADD(m, n, d), 120)"},
      {a.IsNull("e", "r"), s.IsNull("e", "r"), "IIF(e IS NULL, r, e)", "ISNULL(e, r)"},
      {a.Switch("e", {"1", "'a'", "'z'"}), s.Switch("e", {"1", "'a'", "'z'"}), "IIF(e = 1, 'a', 'z')",
       "CASE WHEN e = 1 THEN 'a' ELSE 'z' END"},
      {a.Switch("e", {"1", "'a'", "2", "'b'", "'z'"}), s.Switch("e", {"1", "'a'", "2", "'b'", "'z'"}),
       "IIF(e = 1, 'a', IIF(e = 2, 'b', 'z'))",
       QString("CASE e") + CR + "  WHEN 1 THEN 'a' " + CR + "  WHEN 2 THEN 'b' " + CR + "  ELSE 'z'" + CR + "END"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.access, c.expectedAccess);
    EXPECT_EQ(c.sqlServer, c.expectedSqlServer);
  }
  // The base class can be instantiated, so a dialect that does not override Ceiling yields empty
  // text rather than a compile error.
  const TVelDatabaseFunction base;
  EXPECT_EQ(base.Ceiling("a"), "");
}

TEST(DatabaseDialectTest, RefusesBadSwitchListsAndDateFormats) {
  const TVelAccessDatabaseFunction a;
  const TVelSqlServerDatabaseFunction s;
  // The casts are needed because a braced list in a range-based for must deduce one element type,
  // and the two addresses have different ones.
  for (const TVelDatabaseFunction* f : {static_cast<const TVelDatabaseFunction*>(&a), static_cast<const TVelDatabaseFunction*>(&s)}) {
    try {
      // Two arguments are both too few and even in number; the expected message shows that the
      // minimum is checked before the parity. ADD_FAILURE after the call reports the case where
      // nothing is thrown.
      f->Switch("e", {"1", "2"});
      ADD_FAILURE();
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), "至少需要3个参数。");
    }
    try {
      // Four arguments pass the minimum but leave two pairs with no default, which is why the
      // count has to be odd.
      f->Switch("e", {"1", "2", "3", "4"});
      ADD_FAILURE();
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), "必须传递奇数个参数。");
    }
    try {
      f->DatePart("Q", "d");
      ADD_FAILURE();
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), "不可识别的字符串格式：Q");
    }
    EXPECT_NO_THROW(f->DatePart("mm", "d"));
  }
}

TEST(DatabaseDialectTest, ColumnClausesByteForByte) {
  const TVelAccessDatabaseContext a;
  const TVelSqlServerDatabaseContext s;
  struct Case {
    TVelDataType type;
    int size;
    const char* access;
    const char* sqlServer;
  };
  // The strings must match to the last space: the sized text clauses end at NULL, the others keep
  // a trailing blank. Memo and binary columns carry no NOT NULL. Decimal columns ignore the field
  // size, so 28 and 0 both give DECIMAL(28, 12). Dates and times are stored as text, and 10, 8 and
  // 19 are the lengths of 2013-02-27, 10:05:00 and the two joined by a space.
  const Case cases[] = {
      {dtString, 60, "[X] TEXT(60) NOT NULL", "[X] NVARCHAR(60) NOT NULL"},
      {dtFax, 255, "[X] TEXT(255) NOT NULL", "[X] NVARCHAR(255) NOT NULL"},
      {dtClassify, 0, "[X] TEXT(0) NOT NULL", "[X] NVARCHAR(0) NOT NULL"},
      {dtText, 0, "[X] MEMO ", "[X] TEXT "},
      {dtInteger, 0, "[X] INTEGER NOT NULL ", "[X] INTEGER NOT NULL "},
      {dtFloat, 28, "[X] DECIMAL(28, 12) NOT NULL ", "[X] DECIMAL(28, 12) NOT NULL "},
      {dtPercentage, 0, "[X] DECIMAL(28, 12) NOT NULL ", "[X] DECIMAL(28, 12) NOT NULL "},
      {dtPrice, 0, "[X] DECIMAL(28, 12) NOT NULL ", "[X] DECIMAL(28, 12) NOT NULL "},
      {dtQuantity, 0, "[X] DECIMAL(28, 12) NOT NULL ", "[X] DECIMAL(28, 12) NOT NULL "},
      {dtCurrency, 0, "[X] MONEY NOT NULL ", "[X] MONEY NOT NULL "},
      {dtDate, 10, "[X] TEXT(10) NOT NULL ", "[X] VARCHAR(10) NOT NULL "},
      {dtTime, 8, "[X] TEXT(8) NOT NULL ", "[X] VARCHAR(8) NOT NULL "},
      {dtDateTime, 19, "[X] TEXT(19) NOT NULL ", "[X] VARCHAR(19) NOT NULL "},
      {dtBlob, 0, "[X] IMAGE ", "[X] IMAGE "},
      {dtPicture, 0, "[X] IMAGE ", "[X] IMAGE "},
      {dtRichText, 0, "[X] IMAGE ", "[X] IMAGE "},
      {dtBoolean, 0, "[X] BIT NOT NULL ", "[X] BIT NOT NULL "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a.GetCreateFieldSql(Field("X", c.type, c.size)), QString(c.access)) << c.type;
    EXPECT_EQ(s.GetCreateFieldSql(Field("X", c.type, c.size)), QString(c.sqlServer)) << c.type;
  }
  // 255 is the longest sized text, as the dtFax row shows. One more makes SQL Server switch to an
  // unsized TEXT column, which also drops NOT NULL, while Access refuses the field by name.
  EXPECT_EQ(s.GetCreateFieldSql(Field("X", dtString, 256)), "[X] TEXT ");
  try {
    a.GetCreateFieldSql(Field("X", dtString, 256));
    ADD_FAILURE();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), "字段 X 在当前数据类型下，其长度不允许超过255");
  }
  for (const TVelDatabaseContext* c : {static_cast<const TVelDatabaseContext*>(&a), static_cast<const TVelDatabaseContext*>(&s)}) {
    try {
      c->GetCreateFieldSql(Field("X", TVelDataType(25)));
      ADD_FAILURE();
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), "不可识别的数据类型：25");
    }
  }
}

TEST(DatabaseFactoryTest, SharesOneContextPerKind) {
  TVelDatabaseFactory& f = DatabaseFactory();
  // The contexts are compared by address, because callers hold plain pointers and must all reach
  // the same object for a kind.
  TVelDatabaseContext* access = f.GetDatabaseContext(dbkAccess);
  EXPECT_EQ(access, f.GetDatabaseContext(dbkAccess));
  EXPECT_EQ(access->Kind(), dbkAccess);
  EXPECT_EQ(f.GetDatabaseContext(dbkSqlServer)->Kind(), dbkSqlServer);
  // A kind without a context gives nullptr here, so a caller that dereferences the result should
  // go through RequireDatabaseContext, which throws instead.
  EXPECT_EQ(f.GetDatabaseContext(dbkMySQL), nullptr);
  EXPECT_EQ(f.GetDatabaseContext(dbkOracle), nullptr);
  EXPECT_THROW(RequireDatabaseContext(dbkOracle), EVelError);
  EXPECT_EQ(access->QuotedName("a b"), "[a b]");

  // Before log-on: an Access context of its own.
  TVelDatabaseContext* initial = CurrentDatabaseContext();
  // This holds only while nothing run earlier in the process has left a current context set.
  EXPECT_EQ(initial->Kind(), dbkAccess);
  EXPECT_NE(initial, access);
  SetCurrentDatabaseContext(f.GetDatabaseContext(dbkSqlServer));
  EXPECT_EQ(CurrentDatabaseContext()->Kind(), dbkSqlServer);
  // Passing nullptr does not leave the program without a context: the initial one comes back, at
  // the same address. It also undoes the global change for the tests that follow.
  SetCurrentDatabaseContext(nullptr);
  EXPECT_EQ(CurrentDatabaseContext(), initial);
}

// Each engine runs the expressions of its own dialect.
class DialectOnEngineTest : public TVelDbTest {
protected:
  // PostgreSQL is given the SQL Server dialect and SQLite the Access one. Execute, Query and
  // QueryValue accept that dialect text, while ExecuteNative takes the engine's own SQL.
  const TVelDatabaseFunction& Fn() { return *RequireDatabaseContext(IsPg() ? dbkSqlServer : dbkAccess).Functions(); }
  QString Eval(const QString& expr) {
    const QVariant v = Conn().QueryValue("SELECT " + expr + " AS v");
    // The engines may return the same number in different types. Fifteen significant digits in 'g'
    // format print a double 3.0 as "3" and 2.5 as "2.5", so one expected text serves both.
    return v.metaType().id() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
  }
};

TEST_P(DialectOnEngineTest, ExpressionsGiveTheirValues) {
  const TVelDatabaseFunction& f = Fn();
  // The dates are chosen for their edges. Three days from 27 February 2013 pass the 28th and end
  // on 2 March. One month from 31 January has no 31st to land on and is cut to 28 February. Two
  // months back from February cross into 2012. Days 05 and 25 take the padded and the unpadded
  // branch, and Switch on 9 matches no pair and reaches the default.
  const std::pair<QString, const char*> cases[] = {
      {f.Ceiling("2.1"), "3"},
      {f.Ceiling("2"), "2"},
      {f.Floor("2.9"), "2"},
      {f.CalcMod("7", "3"), "1"},
      {f.IncDay("'2013-02-27'", "3"), "2013-03-02"},
      {f.IncMonth("'2013-01-31'", "1"), "2013-02-28"},
      {f.IncMonth("'2013-02-27'", "-2"), "2012-12-27"},
      {f.DatePart("MM", "'2013-03-05'"), "03"},
      {f.DatePart("DD", "'2013-03-05'"), "05"},
      {f.DatePart("DD", "'2013-03-25'"), "25"},
      {f.DatePart("YYYY", "'2013-03-05'"), "2013"},
      {f.DaysBetween("'2013-02-27'", "'2013-03-02'"), "3"},
      {f.IsNull("NULL", "'r'"), "r"},
      {f.IsNull("'e'", "'r'"), "e"},
      {f.IIF("1 = 2", "'t'", "'f'"), "f"},
      {f.Switch("2", {"1", "'a'", "2", "'b'", "'z'"}), "b"},
      {f.Switch("9", {"1", "'a'", "2", "'b'", "'z'"}), "z"},
      {f.IntToStr("12"), "12"},
      {f.StrToInt("'12'"), "12"},
      {f.StrToFloat("'2.5'"), "2.5"},
      {f.DateToStr("'2013-03-05'"), "2013-03-05"},
  };
  for (const auto& [expr, expected] : cases) EXPECT_EQ(Eval(expr), QString(expected)) << qPrintable(expr);
}

TEST_P(DialectOnEngineTest, ColumnChangeKeepsRowsIndexesAndTheNextRid) {
  // A suite table: rid counted by the database, an index on the name.
  Conn().ExecuteNative(IsPg() ? "CREATE TABLE T_Chg (rid INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                                "sName VARCHAR(10) NOT NULL, nQty INTEGER NOT NULL DEFAULT 0)"
                              : "CREATE TABLE T_Chg (rid INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "sName TEXT COLLATE NOCASE NOT NULL, nQty INTEGER NOT NULL DEFAULT 0)");
  Conn().ExecuteNative("CREATE INDEX ix_T_Chg_name ON T_Chg (sName)");
  for (const char* name : {"甲", "乙", "丙"}) Conn().Execute("INSERT INTO T_Chg (sName, nQty) VALUES (?, 1)", {QString::fromUtf8(name)});
  Conn().Execute("DELETE FROM T_Chg WHERE sName = ?", {QStringLiteral("丙")});  // the next rid stays 4, not 3

  TVelFieldInfo wider;
  wider.SetFieldName("sName");
  wider.SetDataType(dtString);
  wider.SetSize(100);
  // SQLite cannot change a column's type in place, so the statement has to be carried out there by
  // rebuilding the table. That is why rows, index and rid counter are all checked afterwards.
  const QString change = AlterColumnSql(IsPg() ? dbkSqlServer : dbkAccess, "T_Chg", wider);
  EXPECT_TRUE(change.startsWith("ALTER TABLE T_Chg ALTER COLUMN [sName] ")) << change.toStdString();
  Conn().Execute(change);

  const QString longName(60, QChar(u'长'));
  // Sixty characters would not fit the old VARCHAR(10) on PostgreSQL, so this insert needs the new
  // width. Its rid must be 4: a counter restarted from the highest remaining row, 2, would hand
  // out 3.
  Conn().Execute("INSERT INTO T_Chg (sName, nQty) VALUES (?, 2)", {longName});
  TVelRecordsetPtr rows = Conn().Query("SELECT rid, sName, nQty FROM T_Chg ORDER BY rid");
  QStringList got;
  // Only the first two characters of the name are kept, so the sixty-character one appears as 长长.
  for (rows->First(); !rows->Eof(); rows->Next())
    got << rows->AsString(0) + ":" + rows->AsString(1).left(2) + ":" + rows->AsString(2);
  EXPECT_EQ(got, (QStringList{"1:甲:1", "2:乙:1", "4:长长:2"}));
  // PostgreSQL folds unquoted names to lower case, so its catalogue holds ix_t_chg_name, while
  // SQLite keeps the name as it was written.
  const QString indexQuery = IsPg() ? "SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'ix_t_chg_name'"
                                    : "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'ix_T_Chg_name'";
  EXPECT_EQ(Conn().QueryValue(indexQuery).toInt(), 1) << "the index is there again";

  // A definition the rows do not fit fails and changes nothing.
  TVelFieldInfo number;
  number.SetFieldName("sName");
  number.SetDataType(dtInteger);
  // The engines need different misfits. SQLite would store a text in an integer column, so a Null
  // meets a NOT NULL definition there; PostgreSQL refuses to turn 甲 into an integer.
  if (!IsPg()) {
    Conn().ExecuteNative("CREATE TABLE T_Chg2 (rid INTEGER PRIMARY KEY AUTOINCREMENT, sName TEXT, nQty INTEGER)");
    Conn().ExecuteNative("INSERT INTO T_Chg2 (sName, nQty) VALUES (NULL, 1)");
    EXPECT_THROW(Conn().Execute(AlterColumnSql(dbkAccess, "T_Chg2", wider)), EVelDatabaseError) << "NOT NULL over a Null";
    EXPECT_EQ(Conn().QueryValue("SELECT COUNT(*) FROM T_Chg2").toInt(), 1);
    // The pattern also matches names that merely begin with T_Chg2, so a count of 1 shows that no
    // helper table with such a name stayed behind after the failure.
    EXPECT_EQ(Conn().QueryValue("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'T_Chg2%'").toInt(), 1);
  } else {
    EXPECT_THROW(Conn().Execute(AlterColumnSql(dbkSqlServer, "T_Chg", number)), EVelDatabaseError) << "texts are no integers";
  }
  EXPECT_EQ(Conn().QueryValue("SELECT COUNT(*) FROM T_Chg").toInt(), 3);
}

TEST_P(DialectOnEngineTest, GeneratedTableOfEveryTypeIsCreatedAndFilled) {
  TVelTableSchema schema("T_All");
  // The system fields include rid and HCtrlID, which are read back below although no AddField call
  // here names them.
  schema.AddSystemFields();
  schema.AddField("sName", dtString, 20, 0);
  schema.AddField("sMemo", dtText, 0, 0);
  schema.AddField("nPrice", dtPrice, 0, 0);
  schema.AddField("nMoney", dtCurrency, 0, 0);
  schema.AddField("dDate", dtDate, 10, 0);
  schema.AddField("tTime", dtTime, 8, 0);
  schema.AddField("dtStamp", dtDateTime, 19, 0);
  schema.AddField("pPic", dtPicture, 0, 0);
  schema.AddField("bFlag", dtBoolean, 0, 0);
  TVelIndexInfo* index = schema.AddIndex("ix_T_All_name");
  index->Fields() << "sName" << "dDate";
  index->SetUnique(true);
  TVelCreateTableSqlGenerator gen(IsPg() ? dbkSqlServer : dbkAccess, &schema);
  gen.Gen();
  // One table with one index makes two statements, and they must run in list order because the
  // index needs its table.
  ASSERT_EQ(gen.Count(), 2);
  for (int i = 0; i < gen.Count(); ++i) Conn().Execute(gen.Item(i));

  QStringList names, marks;
  QVariantList values;
  // Names, marks and values grow by one entry per pass and must stay in step, since the values are
  // bound by position. Walking the schema also covers the system fields, so rid is given an
  // explicit 7 through the dtInteger case.
  for (int i = 0; i < schema.FieldCount(); ++i) {
    const TVelFieldInfo* f = schema.Field(i);
    names << "[" + f->FieldName() + "]";
    marks << "?";
    switch (f->DataType()) {
      case dtInteger: values << 7; break;
      case dtFloat:
      // The price is passed as text with twelve decimals, the full scale of its column, and must
      // return digit for digit.
      case dtPrice: values << "12.345678901234"; break;
      case dtCurrency: values << "1234.56"; break;
      case dtDate: values << "2013-02-27"; break;
      case dtTime: values << "10:05:00"; break;
      case dtDateTime: values << "2013-02-27 10:05:00"; break;
      // The explicit length of 5 keeps the final zero byte, at which a length taken from the C
      // string would stop.
      case dtPicture: values << QByteArray("\x89PNG\x00", 5); break;
      case dtBoolean: values << true; break;
      // The leading zeros would be lost if the memo column treated its content as a number, as
      // SQLite does for a column declared with a type name it does not recognise, MEMO among them.
      case dtText: values << "00123"; break;
      default: values << QString("值%1").arg(i); break;
    }
  }
  // The same statement and values are used again at the end, where the repeated rid and the
  // repeated sName and dDate pair must make it fail.
  Conn().Execute("INSERT INTO T_All (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")", values);
  const TVelRecordsetPtr rs = Conn().Query("SELECT * FROM T_All");
  ASSERT_EQ(rs->RecordCount(), 1);
  rs->First();
  EXPECT_EQ(rs->AsString("sMemo"), "00123");
  EXPECT_EQ(rs->AsString("nPrice"), "12.345678901234");
  EXPECT_EQ(rs->AsString("nMoney"), "1234.56");
  EXPECT_EQ(rs->AsString("dDate"), "2013-02-27");
  EXPECT_EQ(rs->AsString("dtStamp"), "2013-02-27 10:05:00");
  EXPECT_EQ(rs->Value("pPic").toByteArray(), QByteArray("\x89PNG\x00", 5));
  EXPECT_TRUE(rs->AsBoolean("bFlag"));
  EXPECT_EQ(rs->AsInteger("rid"), 7);
  // Both engines describe the columns alike.
  const std::pair<const char*, TVelFieldType> types[] = {
      {"rid", TVelFieldType::ftInteger},     {"sName", TVelFieldType::ftWideString}, {"sMemo", TVelFieldType::ftWideMemo},
      {"nPrice", TVelFieldType::ftBCD},      {"nMoney", TVelFieldType::ftBCD},       {"dDate", TVelFieldType::ftWideString},
      {"pPic", TVelFieldType::ftBlob},       {"bFlag", TVelFieldType::ftBoolean},    {"HCtrlID", TVelFieldType::ftWideString},
  };
  // Column types are read from the engine, not the schema, so the money column is reported as
  // ftBCD although DataTypeToFieldType maps dtCurrency to ftCurrency.
  for (const auto& [name, type] : types) EXPECT_EQ(rs->FieldDef(rs->FieldByName(name)).DataType, type) << name;
  EXPECT_EQ(rs->FieldDef(rs->FieldByName("sName")).Size, 20);
  EXPECT_EQ(rs->FieldDef(rs->FieldByName("dDate")).Size, 10);
  EXPECT_EQ(rs->FieldDef(rs->FieldByName("HCtrlID")).Size, 255);
  // The primary key and the unique index hold.
  EXPECT_THROW(Conn().Execute("INSERT INTO T_All (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")", values),
               EVelDatabaseError);
}

// The TEST_P bodies have no parameters of their own and run only because this line supplies them.
VEL_INSTANTIATE_DB_TEST(DialectOnEngineTest);
