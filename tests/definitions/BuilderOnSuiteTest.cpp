/*
 * Builds a function schema from design rows that have passed through a real database. Store writes
 * each design recordset into its own table, LoadSchemaAnswer reads the tables back into one
 * parameter list, and a fake server returns that list when the schema asks for it. The
 * expectations are the same fixed values for either engine, so differences in column types or in
 * Null handling would show up here.
 */
#include "DesignRowsFixture.h"
#include "VelTestDb.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelVariant.h"
#include "definitions/VelDependencyChecker.h"
#include "definitions/VelFunctionSchema.h"

#include <gtest/gtest.h>

// The design rows stored in a suite database of either engine and read back
// with the engine's own column types and Nulls, as the business server hands
// them over: the builder makes the same schema from them on both engines.
class BuilderOnSuiteTest : public TVelDbTest {
protected:
  // Creates a table for a design recordset and stores its rows; text
  // values that are empty are stored as Null.
  void Store(const QString& name, const TDesignTable& table) {
    // Names, column definitions and marks grow together. Columns iNo and sName, for example, give
    // id INTEGER, iNo INTEGER, sName VARCHAR(255) and three question marks, the first one being
    // for id.
    QStringList defs{QStringLiteral("id INTEGER")}, marks{QStringLiteral("?")};
    for (const QString& c : table.Columns) {
      // The type is taken from the first letter of the column name, a small i meaning a whole
      // number; other columns become text.
      defs << c + (c.startsWith(QLatin1Char('i')) ? QStringLiteral(" INTEGER") : QStringLiteral(" VARCHAR(255)"));
      marks << QStringLiteral("?");
    }
    Conn().ExecuteNative(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, defs.join(QStringLiteral(", "))));
    const TVelRecordsetPtr rs = table.Recordset();
    int id = 0;
    for (rs->First(); !rs->Eof(); rs->Next()) {
      // The added id numbers the rows from 1 in recordset order. It is the first value because the
      // INSERT names id before the design columns.
      QVariantList values{++id};
      for (int f = 0; f < rs->FieldCount(); ++f) {
        const QVariant v = rs->Value(f);
        // Recordset fields and table.Columns are used by the same index, so their order must
        // agree. Columns starting with i keep their value even when it is empty; only text columns
        // turn into Null here.
        values << (v.toString().isEmpty() && !table.Columns[f].startsWith(QLatin1Char('i')) ? VarNull() : v);
      }
      Conn().Execute(QStringLiteral("INSERT INTO %1 (id, %2) VALUES (%3)")
                         .arg(name, table.Columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     values);
    }
  }

  // Reads the eight tables written by Store, so it can only run after all of them exist. Sorting
  // by id restores the order in which the rows were stored, which SQL does not promise by itself.
  // Each result is saved as bytes under its table name without the d_ prefix.
  QVariant LoadSchemaAnswer() {
    TVelParameters p;
    for (const char* name : {"Data", "DefaultElement", "Element", "SequenceNo", "Session", "Grid", "Report", "Interfere"}) {
      const QString n = QString::fromLatin1(name);
      p.SetValue(n, Conn().Query(QStringLiteral("SELECT * FROM d_%1 ORDER BY id").arg(n))->SaveToBytes());
    }
    return p.Str();
  }
};

TEST_P(BuilderOnSuiteTest, SameSchemaFromEitherEngine) {
  FreeDependencyChecker();
  TDesignRows design;
  // The names must be d_ plus the names listed in LoadSchemaAnswer, or the query there finds no
  // table.
  Store(QStringLiteral("d_Data"), design.Data);
  Store(QStringLiteral("d_DefaultElement"), design.DefaultElement);
  Store(QStringLiteral("d_Element"), design.Element);
  Store(QStringLiteral("d_SequenceNo"), design.SequenceNo);
  Store(QStringLiteral("d_Session"), design.Session);
  Store(QStringLiteral("d_Grid"), design.Grid);
  Store(QStringLiteral("d_Report"), design.Report);
  Store(QStringLiteral("d_Interfere"), design.Interfere);

  TVelTestFakeServer server;
  TVelDialogRecorder dialogs;
  TVelCallResult ok;
  ok.result = 1;
  // Taken here, after the tables are filled; the answer is a finished copy and does not query the
  // database again later.
  ok.rstrs = LoadSchemaAnswer();
  server.Answer(QStringLiteral("sys_function"), QStringLiteral("LoadSchema"), ok);
  auto functions = TVelRecordset::Create();
  functions->AddField(QStringLiteral("sFunction"), TVelFieldType::ftWideString, 60);
  functions->AddField(QStringLiteral("sSystem"), TVelFieldType::ftWideString, 60);
  // One row, naming the function 客户档案 and its system 基础资料, is the whole answer for the valid
  // functions.
  functions->AppendRecord({QStringLiteral("客户档案"), QStringLiteral("基础资料")});
  TVelCallResult valid;
  valid.result = 1;
  valid.rstrs = VarFromRecordset(functions);
  server.Answer(QStringLiteral("sys_system"), QStringLiteral("GetValidFunction"), valid);
  TVelParameters g;
  g.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
  g.SetValue(QStringLiteral("系统管理.显示机密"), QStringLiteral("否"));
  TVelFunctionSchema schema;
  schema.SetGlobalParamstr(g.Str());
  // Both server answers and the global parameters have to be in place before this call, since the
  // schema is built during it.
  schema.Initialize(VelFixtureText(QStringLiteral("sales-order.xml")));
  FreeDependencyChecker();

  const TVelDataInfo* data = schema.Datas().Default();
  EXPECT_EQ(data->ElementCount(), 12);
  const TVelElementInfo* code = data->FindElement(QStringLiteral("sal_order_sCode"));
  EXPECT_TRUE(code->IsAK());
  EXPECT_EQ(code->SequenceNo(), QStringLiteral("订单编号"));
  // The column held Null in the database but must read as an empty text; Qt treats a null and an
  // empty QString as equal.
  EXPECT_EQ(code->Hint(), QString());  // stored as Null
  EXPECT_EQ(code->MaxLength(), 20);
  EXPECT_EQ(data->FindElement(QStringLiteral("sal_order_hSheet"))->TableName(), QStringLiteral("sal_order"));
  EXPECT_EQ(schema.Forms().GAF()->EditCount(), 8);
  EXPECT_EQ(schema.Forms().GAF()->Style(), frsMultiPage);
  EXPECT_EQ(schema.Grids().Default()->ColumnCount(), 8);
  EXPECT_EQ(schema.Grids().Default()->FindColumn(QStringLiteral("sal_order_sCode"))->Width(), 240);
  EXPECT_FALSE(schema.Grids().VoucherHeader()->AllowSort());
  EXPECT_EQ(schema.Reports().Count(), 2);
  EXPECT_EQ(schema.Forms().GAF()->FindEdit(QStringLiteral("sCustomer"))->Mappings().Count(), 4);
  EXPECT_EQ(schema.StatisticsInfo().ResultFieldCount(), 2);
  // The names after the dollar signs are still unfilled: the schema supplies a pattern, not a
  // finished condition.
  EXPECT_EQ(schema.GlobalParam().GetValue(QStringLiteral("数据信息.唯一字符串")).toString(),
            QStringLiteral(" WHERE sal_order.hSheet = '$hSheet' AND sal_order.sCode = '$sCode'"));
  // Building the schema must not raise a message on either engine.
  EXPECT_TRUE(dialogs.Texts().isEmpty());
}

// Creates the actual runs of the TEST_P above; without it the test body would be compiled but not
// run.
VEL_INSTANTIATE_DB_TEST(BuilderOnSuiteTest);
