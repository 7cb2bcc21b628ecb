// System columns, table and data schemas, and the CREATE TABLE, SELECT and
// WHERE generators, byte for byte.
#include "core/VelCreateTableSqlGenerator.h"
#include "core/VelDataSchema.h"
#include "core/VelDatabaseFactory.h"
#include "core/VelSelectSqlGenerator.h"
#include "core/VelSqlUtils.h"
#include "core/VelTableSchema.h"

#include <gtest/gtest.h>

namespace {
// CREATE TABLE statements break lines with a bare CR, SELECT statements with CR LF; the expected
// texts below depend on the difference.
const QString CR(QChar(13));
const QString CRLF = QStringLiteral("\r\n");
}  // namespace

TEST(SystemFieldsTest, HoldsTheTwentyThreeColumnsInOrder) {
  const TVelSystemFields& s = SystemFields();
  // Fatal on a mismatch, because the checks below index up to item 22.
  ASSERT_EQ(s.Count(), 23);
  EXPECT_EQ(s.Item(0)->FieldName(), "rid");
  EXPECT_EQ(s.Item(9)->FieldName(), "hCreater");
  EXPECT_EQ(s.Item(22)->FieldName(), "HCtrlID");
  EXPECT_EQ(s.Item(22)->Size(), 255);
  EXPECT_EQ(s.Item(3)->DataType(), dtFloat);
  EXPECT_EQ(s.Item(3)->Precision(), 12);
  EXPECT_EQ(s.Item(10)->DataType(), dtDate);
  EXPECT_EQ(s.Item(10)->Caption(), "编制日期");
  // Compares pointers: the lookup ignores case and returns the list's own item, not a copy.
  EXPECT_EQ(s.Find("RID"), s.Item(0));
  EXPECT_TRUE(s.IsSystemField("hcdate"));
  EXPECT_FALSE(s.IsSystemField("sName"));
}

TEST(TableSchemaTest, AddsFieldsIndexesAndSystemFields) {
  TVelTableSchema t("T");
  t.AddField("rid", "字符串", 5, 0);  // kept as the caller gave it
  t.AddSystemFields();
  // The caller's rid takes the place of the system one, so 22 columns are added to the 1 already
  // there.
  ASSERT_EQ(t.FieldCount(), 23);
  EXPECT_EQ(t.Field(0)->DataType(), dtString);
  EXPECT_EQ(t.Field(1)->FieldName(), "orderno");
  EXPECT_EQ(t.Field(22)->FieldName(), "HCtrlID");
  try {
    // AddSystemFields skips a name that exists, but AddField refuses it, ignoring case, and
    // reports it in the capitals the caller used.
    t.AddField("RID", dtInteger, 0, 0);
    ADD_FAILURE();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), "字段 RID 已经存在于列表中。");
  }
  TVelIndexInfo* i = t.AddIndex("ix");
  EXPECT_FALSE(i->Unique());
  EXPECT_TRUE(i->Fields().isEmpty());
  // Asking for an existing index name hands back the same object instead of adding a second one.
  EXPECT_EQ(t.AddIndex("ix"), i);
  EXPECT_EQ(t.IndexCount(), 1);
  EXPECT_EQ(t.FindField("hcdate"), t.Field(10));
}

TEST(DataSchemaTest, ColumnsTablesAndSystemFields) {
  TVelDataSchema d;
  EXPECT_EQ(d.Kind(), dvkEntity);
  d.AddSystemFields("T");
  ASSERT_EQ(d.ColumnCount(), 23);
  EXPECT_EQ(d.Column(0)->FullName(), "T_rid");
  // The full name is normally table, underscore, field; bReserve is the exception and keeps the
  // fixed name selectcol.
  EXPECT_EQ(d.Column(4)->FullName(), "selectcol");
  EXPECT_EQ(d.Column(4)->FieldName(), "bReserve");
  EXPECT_EQ(d.Tables(), QStringList{"T"});
  try {
    // Unlike a table schema, a data schema does not skip existing columns. The first one, T_rid,
    // already fails, so the count stays at 23.
    d.AddSystemFields("T");
    ADD_FAILURE();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), "列 T_rid 已经存在于列表中。");
  }
  EXPECT_EQ(d.ColumnCount(), 23);
  // A calculated column has no table and adds nothing to Tables. Table names are compared without
  // case, and the first spelling is kept, so "t" below joins "T".
  d.AddColumn("", "calc", "calc", dtFloat, 0, 0);
  d.AddColumn("t", "a", "t_a2", "整数", 0, 0);  // same table, other capitals
  d.AddColumn("U", "b", "U_b", dtString, 10, 0);
  EXPECT_EQ(d.Tables(), QStringList({"T", "U"}));
  EXPECT_TRUE(d.Exists("T_A2"));
  d.DeleteColumn(0);
  EXPECT_FALSE(d.Exists("T_rid"));
  EXPECT_EQ(d.Tables(), QStringList({"T", "U"}));
  EXPECT_THROW(d.Column(99), EVelListError);
}

TEST(CreateTableSqlTest, WritesTheTableAndItsIndexes) {
  TVelTableSchema t("T");
  t.AddField("rid", dtInteger, 0, 0);
  t.AddField("sName", dtString, 60, 0);
  TVelIndexInfo* unique = t.AddIndex("ux_T");
  unique->SetUnique(true);
  // The order given here is the order in the index's column list, independent of the order of the
  // table's fields.
  unique->Fields() << "sName" << "rid";
  t.AddIndex("ix_T");
  TVelCreateTableSqlGenerator g(dbkAccess, &t);
  EXPECT_TRUE(g.CreatePrimaryKey());
  g.Gen();
  ASSERT_EQ(g.Count(), 3);
  // The first column is indented by five blanks and later ones by three blanks, a comma and a
  // blank, so the names line up.
  EXPECT_EQ(g.Item(0), "CREATE TABLE T" + CR + "(    " + CR + "     [rid] INTEGER NOT NULL " + CR +
                           "   , [sName] TEXT(60) NOT NULL" + CR + "   , CONSTRAINT pki_T PRIMARY KEY(rid)" + CR + ")");
  EXPECT_EQ(g.Item(1), "CREATE UNIQUE INDEX ux_T ON T(sName, rid)");
  EXPECT_EQ(g.Item(2), "CREATE INDEX ix_T ON T()");
  // The statements are delivered one by one through Item, the table first and then its indexes in
  // order; the SELECT generator uses SqlString instead.
  EXPECT_TRUE(g.SqlString().isEmpty());

  // Generating does not alter the schema, so the same table can serve a second dialect; only the
  // text type changes, from TEXT to NVARCHAR.
  TVelCreateTableSqlGenerator s(dbkSqlServer, &t);
  s.Gen();
  EXPECT_EQ(s.Item(0), "CREATE TABLE T" + CR + "(    " + CR + "     [rid] INTEGER NOT NULL " + CR +
                           "   , [sName] NVARCHAR(60) NOT NULL" + CR + "   , CONSTRAINT pki_T PRIMARY KEY(rid)" + CR + ")");
}

TEST(CreateTableSqlTest, EmptyTablesBadColumnsAndKindsWithoutDialect) {
  TVelTableSchema t("T");
  TVelCreateTableSqlGenerator withKey(dbkAccess, &t);
  withKey.Gen();
  // With no columns before it, the constraint takes the first place and gets no leading comma.
  EXPECT_EQ(withKey.Item(0), "CREATE TABLE T" + CR + "(    " + CR + "     CONSTRAINT pki_T PRIMARY KEY(rid)" + CR + ")");
  TVelCreateTableSqlGenerator noKey(dbkAccess, &t);
  noKey.SetCreatePrimaryKey(false);
  noKey.Gen();
  EXPECT_EQ(noKey.Item(0), "CREATE TABLE T" + CR + "(    " + CR + ")");

  TVelTableSchema wide("W");
  wide.AddField("s", dtString, 300, 0);
  TVelCreateTableSqlGenerator bad(dbkAccess, &wide);
  EXPECT_THROW(bad.Gen(), EVelError);
  // A column that cannot be written leaves no partial statement in the list. A text of 60 passes
  // for Access above; 300 does not.
  EXPECT_EQ(bad.Count(), 0);
  TVelCreateTableSqlGenerator oracle(dbkOracle, &wide);
  EXPECT_THROW(oracle.Gen(), EVelError);

  // Without a kind: the current dialect's.
  SetCurrentDatabaseContext(DatabaseFactory().GetDatabaseContext(dbkSqlServer));
  TVelCreateTableSqlGenerator current(&t);
  EXPECT_EQ(current.DatabaseKind(), dbkSqlServer);
  // The context is shared by the whole process, so it is reset for later tests; without one, the
  // generator falls back to Access.
  SetCurrentDatabaseContext(nullptr);
  EXPECT_EQ(TVelCreateTableSqlGenerator(&t).DatabaseKind(), dbkAccess);
}

TEST(SelectSqlTest, SelectsTheFirstTablesColumns) {
  TVelDataSchema d;
  d.AddColumn("T", "a", "T_a", dtString, 10, 0);
  d.AddColumn("U", "x", "U_x", dtString, 10, 0);
  d.AddColumn("t", "b", "T_b", dtInteger, 0, 0);
  TVelSelectSqlGenerator g(dbkAccess, &d);
  g.Gen();
  // U.x is left out because only the first table is selected. The column added under "t" is
  // matched without case and written with the first spelling, T. The $wherestr mark stays in the
  // text for the caller to replace.
  EXPECT_EQ(g.SqlString(), "SELECT     T.a AS T_a" + CRLF + "         , T.b AS T_b" + CRLF + "FROM       T" + CRLF +
                               "$wherestr" + CRLF);
  TVelSelectSqlGenerator distinct(dbkAccess, &d);
  distinct.SetDistinct(true);
  distinct.Gen();
  // DISTINCT ends the first line, so the first column moves to a line of its own, indented by
  // eleven blanks to stay aligned.
  EXPECT_EQ(distinct.SqlString(), "SELECT     DISTINCT " + CRLF + "           T.a AS T_a" + CRLF +
                                      "         , T.b AS T_b" + CRLF + "FROM       T" + CRLF + "$wherestr" + CRLF);
}

TEST(SelectSqlTest, TablesWithoutColumnsAndSchemasWithoutTables) {
  TVelDataSchema empty;
  TVelSelectSqlGenerator none(dbkAccess, &empty);
  try {
    none.Gen();
    ADD_FAILURE();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), "由于不能确定查询的表名，无法进行SQL的生成。");
  }
  TVelDataSchema d;
  d.AddColumn(std::make_unique<TVelDataColumnInfo>());  // no table: not in Tables
  EXPECT_TRUE(d.Tables().isEmpty());
  auto c = std::make_unique<TVelDataColumnInfo>();
  c->SetTableName("T");
  d.AddColumn(std::move(c));
  // Index 1 is T's column, as the one without a table sits at 0. Deleting a column does not take
  // its table out of Tables.
  d.DeleteColumn(1);  // T stays among the tables, without columns
  TVelSelectSqlGenerator g(dbkAccess, &d);
  g.Gen();
  // The remaining column has no table and so is not selected either.
  EXPECT_EQ(g.SqlString(), "SELECT     " + CRLF + "FROM       T" + CRLF + "$wherestr" + CRLF);
  TVelSelectSqlGenerator gd(dbkAccess, &d);
  gd.SetDistinct(true);
  gd.Gen();
  EXPECT_EQ(gd.SqlString(), "SELECT     DISTINCT " + CRLF + "FROM       T" + CRLF + "$wherestr" + CRLF);
}

TEST(WhereStringTest, ConditionsAndInLists) {
  EXPECT_EQ(MakeInWhereString("e", {"1", "2"}, false), " WHERE e IN ('1', '2')");
  EXPECT_EQ(MakeInWhereString("e", {"1", "-2.5"}, true), " WHERE e IN (1, -2.5)");
  // An empty list yields no condition at all, not an empty IN ().
  EXPECT_EQ(MakeInWhereString("e", {}, true), "");
  EXPECT_EQ(MakeInWhereString("e", {"it's"}, false), " WHERE e IN ('it''s')");

  TVelWhereString w;
  EXPECT_EQ(w.Text(), "");
  // A leading "where" is dropped whatever its case, but the blank after it stays, hence the two
  // blanks after WHERE in the result. Outer blanks, as around b = 2, are trimmed.
  w.Add("where a = 1");
  w.Add("  b = 2  ");
  w.Add("c", {"x"}, false);
  w.Add("");
  EXPECT_EQ(w.Text(), " WHERE  a = 1 AND b = 2 AND c IN ('x') AND ");
}

TEST(WhereStringTest, RefusesANumericListValueThatIsNoNumber) {
  for (const char* bad : {"1) OR (1=1", "", "1;DROP TABLE t", "0x10", "1 2"}) {
    TVelWhereString w;
    // Numeric values go into the SQL without quotes, so each must be a plain number. The valid "1"
    // comes first to show that a later bad value keeps the whole condition out.
    EXPECT_THROW(w.Add("e", {"1", bad}, true), EVelConvertError) << bad;
    EXPECT_EQ(w.Text(), "") << bad;
  }
}
