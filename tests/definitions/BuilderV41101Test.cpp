/*
 * Builds a function schema from a 4.11.01 script and checks what ends up in it. The shared build
 * helper sets up a fake business server with a function list and a report list, creates the
 * builder for that version directly and runs it over the script text. The finished schema outlives
 * both server and builder, so the checks read just what the build stored. One test walks through
 * the schema of the fixture script; the other changes one value in the same script and expects the
 * build to throw.
 */
#include "VelTestFakeServer.h"
#include "core/VelConfiguration.h"
#include "base/VelError.h"
#include "definitions/VelDependencyChecker.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaBuilder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace BuilderV41101TestUnit {
QString Txt41101(const char* utf8) { return QString::fromUtf8(utf8); }
QString Fixture41101() {
  QFile f(QStringLiteral(VEL_DEFINITIONS_FIXTURES "/upgrade/script-41101.xml"));
  // A failed open is recorded but does not stop the helper; readAll then returns no bytes and the
  // decoder gets empty input.
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return VelDecodeXmlBytes(f.readAll());
}
// The function and system lists of the suite come from a fake business
// server; 4.11.01 scripts ask for nothing else.
std::unique_ptr<TVelFunctionSchema> Build41101(const QString& script) {
  // The fake server lives until this helper returns, so it can answer calls made during the build
  // but none made later from a test body.
  TVelTestFakeServer server;
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sFunction"), TVelFieldType::ftWideString, 60);
  rs->AddField(QStringLiteral("sSystem"), TVelFieldType::ftWideString, 60);
  rs->AppendRecord({Txt41101("客户"), Txt41101("销售")});
  TVelCallResult ok;
  ok.result = 1;
  ok.rstrs = VarFromRecordset(rs);
  server.Answer(QStringLiteral("sys_system"), QStringLiteral("GetValidFunction"), ok);
  auto reports = TVelRecordset::Create();
  reports->AddField(QStringLiteral("sName"), TVelFieldType::ftWideString, 60);
  reports->AddField(QStringLiteral("sHint"), TVelFieldType::ftWideString, 60);
  reports->AppendRecord({Txt41101("客户卡"), Txt41101("卡片")});
  // This report has no hint, and the test expects it to end up without a report class as well.
  reports->AppendRecord({Txt41101("名单"), QString()});
  TVelCallResult reportRows;
  reportRows.result = 1;
  reportRows.rstrs = VarFromRecordset(reports);
  server.Answer(QStringLiteral("sys_function"), QStringLiteral("GetReports"), reportRows);
  // The dependency checker is released before the build and on both ways out of it, so that
  // nothing it holds passes from one test to the next.
  FreeDependencyChecker();
  auto schema = std::make_unique<TVelFunctionSchema>();
  // The builder works on the schema by reference. The schema is declared first, so it is still
  // alive when the builder is destroyed.
  std::unique_ptr<TVelFunctionSchemaBuilder> builder = CreateFunctionSchemaBuilder(QStringLiteral("4.11.01"), *schema);
  EXPECT_NE(builder, nullptr);
  try {
    builder->Build(script);
  } catch (...) {
    // Rethrowing skips the release below, so it is done here too. The exception must reach the
    // caller, because the level test reads its message.
    FreeDependencyChecker();
    throw;
  }
  FreeDependencyChecker();
  return schema;
}
}  // namespace BuilderV41101TestUnit

using namespace BuilderV41101TestUnit;

TEST(BuilderV41101, FixtureBuildsTheSchemaFromTheScriptAlone) {
  const std::unique_ptr<TVelFunctionSchema> schema = Build41101(Fixture41101());
  EXPECT_EQ(schema->FunctionInfo().FunctionName(), Txt41101("客户"));
  // This has to be an ASSERT: with an empty list the GetItem(0) below would have nothing to
  // return.
  ASSERT_EQ(schema->Datas().Count(), 1);
  const TVelDataInfo* data = schema->Datas().GetItem(0);
  EXPECT_EQ(data->TableName(), QStringLiteral("cus"));  // wildcard in other capitals
  EXPECT_EQ(data->SqlString(), QStringLiteral("select * from cus"));
  const TVelElementInfo* area = data->FindElement(QStringLiteral("cus_sArea"));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->DataDicName(), Txt41101("地区"));  // from DropDown
  EXPECT_EQ(data->FindElement(QStringLiteral("cus_rid"))->SequenceNo(), QStringLiteral("1"));

  // "head" becomes the voucher header; numbers align right.
  ASSERT_NE(schema->Grids().Find(QStringLiteral("VoucherHeader")), nullptr);
  const TVelGridInfo* grid = schema->Grids().Default();
  ASSERT_NE(grid, nullptr);
  EXPECT_FALSE(grid->AllowSort());
  EXPECT_EQ(grid->FindColumn(QStringLiteral("cus_nCredit"))->Alignment(), taRightJustify);
  EXPECT_EQ(grid->FindColumn(QStringLiteral("cus_sName"))->Alignment(), taLeftJustify);

  // Edits are named by their field, with colours, and no key flag.
  const TVelFormInfo* gaf = schema->Forms().GAF();
  ASSERT_NE(gaf, nullptr);
  const TVelEditInfo* name = gaf->FindEdit(QStringLiteral("sName"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->Colors().Count(), 2);
  EXPECT_FALSE(name->IsAK());
  ASSERT_NE(schema->Forms().GBF()->FindEdit(QStringLiteral("sName")), nullptr);

  // Interferes of the script: an edit button, a hyperlink, a drop-down.
  EXPECT_EQ(name->Buttons().Count(), 1);
  EXPECT_TRUE(grid->FindColumn(QStringLiteral("cus_nCredit"))->IsHyperlink());
  EXPECT_EQ(grid->FindColumn(QStringLiteral("cus_nCredit"))->HyperlinkInfo().Convention(), QStringLiteral("c1"));
  // The same edit also got a button above, so a drop-down interfere changes the edit type without
  // removing what another interfere added.
  EXPECT_EQ(name->EditType(), etDropDown);
  EXPECT_EQ(name->Provider(), Txt41101("客户名称"));

  // Reports from the server, their classes from the script.
  ASSERT_EQ(schema->Reports().Count(), 2);
  EXPECT_EQ(schema->Reports().GetItem(0)->ReportClassName(), QStringLiteral("TVelReportCard"));
  EXPECT_EQ(schema->Reports().GetItem(1)->ReportClassName(), QString());

  // A sheet without a Visible child is invisible.
  ASSERT_EQ(schema->Sheets().Count(), 1);
  EXPECT_FALSE(schema->Sheets().GetItem(0)->Visible());
  // Default and Visible are independent: the sheet is hidden and still the default one.
  EXPECT_TRUE(schema->Sheets().GetItem(0)->Default());

  EXPECT_EQ(schema->StatisticsInfo().GroupByFieldCount(), 1);
  EXPECT_EQ(schema->StatisticsInfo().GetGroupByField(0)->Name(), QStringLiteral("cus_sArea"));
  EXPECT_EQ(schema->StatisticsInfo().ResultFieldCount(), 1);
  EXPECT_EQ(schema->Filters().GetItem(0)->OnWhereString(), Txt41101("cus.sArea = '华东'"));
  EXPECT_TRUE(schema->Filters().GetItem(0)->Visible());  // no Visible attribute: always shown
}

TEST(BuilderV41101, LevelOutOfRangeFails) {
  QString script = Fixture41101();
  // 7 is the first value above the upper bound of 6. If the fixture no longer held this exact
  // Level element, replace would change nothing, the build would succeed and the test would end in
  // FAIL().
  script.replace(QStringLiteral("<Level>2</Level>"), QStringLiteral("<Level>7</Level>"));
  try {
    Build41101(script);
    FAIL();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), Txt41101("功能级别必须介于 0 与 6 之间"));
  }
}
