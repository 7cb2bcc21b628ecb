/*
 * Checks what Initialize does once a builder has filled the schema: it publishes facts about
 * function and data as global parameters, loads the system parameters from the server and adds the
 * hidden level filter. The tests register small builders under made-up versions, and the Version
 * in the script selects the one to run. The table name reaches the fixture builder through a
 * static member, and the user level comes in through the global parameters. Both must be set
 * before Initialize.
 */
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaBuilder.h"

#include <gtest/gtest.h>

namespace {

// A builder that fills the schema the way a real one does, without the
// script sections, so the publication after the build can be checked alone.
class TFixtureBuilder : public TVelFunctionSchemaBuilder {
public:
  using TVelFunctionSchemaBuilder::TVelFunctionSchemaBuilder;
  // Static because the registered factory creates the builder inside Initialize, where a test has
  // no object to set the table on.
  static inline QString Table = QStringLiteral("crm_order");

  // The script text is ignored. Results go into the schema and the global parameters that the base
  // class holds.
  void Build(const QString&) override {
    TVelFunctionInfo& f = FFunctionSchema.FunctionInfo();
    f.SetSystem(QStringLiteral("销售管理"));
    f.SetFunctionName(QStringLiteral("销售订单"));
    f.SetCaption(QStringLiteral("销售订单维护"));
    f.SetKind(QStringLiteral("单据"));
    f.SetCatalog(QStringLiteral("业务"));
    f.SetGroup(QStringLiteral("订单"));
    f.SetFunctionClassName(QStringLiteral("TVelMaintainForm"));
    f.SetHint(QStringLiteral("提示"));
    f.SetLevel(glAdmin);
    auto data = std::make_unique<TVelDataInfo>();
    data->SetName(QStringLiteral("销售订单"));
    data->SetKind(QStringLiteral("单据"));
    data->SetCaption(QStringLiteral("订单"));
    data->SetTableName(Table);
    data->SetSheet(QStringLiteral("S1"));
    data->SetSqlString(QStringLiteral("SELECT * FROM crm_order"));
    // The section decides whether an element is published in 功能信息.数据元素: those with an empty
    // section or 明细 are listed, those with 内部 or 扩展 are left out.
    struct E {
      const char* field;
      const char* caption;
      const char* type;
      const char* section;
      const char* dic;
      bool ak;
    } elements[] = {
        {"sCode", "单号", "字符串", "", "", true},
        {"rid", "标识", "整数", "内部", "", false},
        {"sStatus", "状态", "字符串", "扩展", "基础编码-执行状态", false},
        {"fAmount", "金额", "金额", "明细", "", false},
        {"fRate", "增长%1", "金额", "明细", "", false},  // a caption that looks like a placeholder
    };
    for (const E& e : elements) {
      auto el = std::make_unique<TVelElementInfo>();
      el->SetTableName(Table);
      el->SetFieldName(QString::fromUtf8(e.field));
      el->SetFullName(Table + QLatin1Char('_') + el->FieldName());
      el->SetCaption(QString::fromUtf8(e.caption));
      el->SetDataType(QString::fromUtf8(e.type));
      el->SetSection(QString::fromUtf8(e.section));
      el->SetDataDicName(QString::fromUtf8(e.dic));
      el->SetIsAK(e.ak);
      el->SetMaxLength(20);
      el->SetPrecision(2);
      data->AddElement(std::move(el));
    }
    FFunctionSchema.Datas().Add(std::move(data));
    FGlobalParam.SetValue(QStringLiteral("功能信息.逻辑Xml"), QString());
    // A value no other step writes, so finding it in the schema afterwards proves that the
    // builder's parameters are kept.
    FGlobalParam.SetValue(QStringLiteral("构建.标记"), QStringLiteral("builder"));
  }
};

// The builder is registered as FIXTURE.1, so each test also relies on the version lookup ignoring
// capitals.
const QString FixtureScript = QStringLiteral("<Function Version=\"fixture.1\"/>");

// Each row becomes one parameter named after system and name, so the first is read as 系统管理.结转日期.
// The two rows belong to different systems, and both must arrive.
TVelCallResult ParamRows() {
  auto rs = TVelRecordset::Create();
  for (const char* f : {"sSystem", "sName", "sValue"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 60);
  rs->AppendRecord({QStringLiteral("系统管理"), QStringLiteral("结转日期"), QStringLiteral("2026-11-30")});
  rs->AppendRecord({QStringLiteral("销售管理"), QStringLiteral("允许负库存"), QStringLiteral("否")});
  TVelCallResult r;
  r.result = 1;
  r.rstrs = VarFromRecordset(rs);
  return r;
}

class SchemaPublishTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Runs again for each test under the same version, because the registry lives outside the
    // fixture.
    RegisterFunctionSchemaBuilder(QStringLiteral("FIXTURE.1"), [](TVelFunctionSchema& s) {
      return std::make_unique<TFixtureBuilder>(s);
    });
    // LevelFilterOnlyForUserTablesAndLevels leaves another table behind in this static member.
    TFixtureBuilder::Table = QStringLiteral("crm_order");
    Server.Answer(QStringLiteral("sys_function"), QStringLiteral("LoadParam"), ParamRows());
  }
  QVariant Globals(const QString& level) {
    TVelParameters p;
    p.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
    p.SetValue(QStringLiteral("用户信息.用户层级"), level);
    return p.Str();
  }
  QString Param(TVelFunctionSchema& s, const char* name) {
    return s.GlobalParam().GetValue(QString::fromUtf8(name)).toString();
  }
  TVelTestFakeServer Server;
  TVelDialogRecorder Dialogs;
};

}  // namespace

TEST_F(SchemaPublishTest, PublishesFactsAndLoadsSystemParameters) {
  TVelFunctionSchema schema;
  schema.SetGlobalParamstr(Globals(QStringLiteral("01\\02")));
  schema.Initialize(FixtureScript);

  // Of the five elements, sCode, fAmount and fRate are listed as
  // caption;field;type;length;precision, joined by line breaks. The caption 增长%1 must come out as
  // it went in, without a later value filled into its %1. The unique string holds only sCode, the
  // one key field.
  struct Expect {
    const char* name;
    QString value;
  } expected[] = {
      {"功能信息.所属系统", QStringLiteral("销售管理")},
      {"功能信息.功能名称", QStringLiteral("销售订单")},
      {"功能信息.显示名称", QStringLiteral("销售订单维护")},
      {"功能信息.功能分类", QStringLiteral("单据")},
      {"功能信息.功能类别", QStringLiteral("业务")},
      {"功能信息.功能分组", QStringLiteral("订单")},
      {"功能信息.功能类名", QStringLiteral("TVelMaintainForm")},
      {"功能信息.功能提示", QStringLiteral("提示")},
      {"功能信息.功能级别", QStringLiteral("3")},
      {"数据信息.分类", QStringLiteral("单据")},
      {"数据信息.数据标签", QStringLiteral("订单")},
      {"数据信息.数据名称", QStringLiteral("销售订单")},
      {"数据信息.表名", QStringLiteral("crm_order")},
      {"数据信息.数据分片", QStringLiteral("S1")},
      {"数据信息.Sql字符串", QStringLiteral("SELECT * FROM crm_order")},
      {"数据信息.唯一字符串", QStringLiteral(" WHERE crm_order.sCode = '$sCode'")},
      {"功能信息.数据名称", QStringLiteral("销售订单")},
      {"功能信息.数据元素", QStringLiteral("单号;sCode;字符串;20;2\r\n金额;fAmount;金额;20;2\r\n增长%1;fRate;金额;20;2")},
      {"期间信息.日期控制", QStringLiteral("否")},
      {"构建.标记", QStringLiteral("builder")},
      {"系统管理.结转日期", QStringLiteral("2026-11-30")},
      {"销售管理.允许负库存", QStringLiteral("否")},
  };
  for (const Expect& e : expected) EXPECT_EQ(Param(schema, e.name), e.value) << e.name;
  EXPECT_EQ(schema.TableName(), QStringLiteral("crm_order"));
  EXPECT_TRUE(schema.HasVoucherStatus());

  // The filter is checked but hidden and disabled, so it is active without the user seeing or
  // changing it.
  ASSERT_EQ(schema.Filters().Count(), 1);
  const TVelFilterInfo* f = schema.Filters().GetItem(0);
  EXPECT_EQ(f->Caption(), QStringLiteral("__层级过滤__"));
  EXPECT_TRUE(f->Checked());
  EXPECT_FALSE(f->Visible());
  EXPECT_FALSE(f->Enabled());
  EXPECT_TRUE(f->OnWhereString().isEmpty());  // the server applies the level rule

  // LoadParam got the schema's global parameters and empty record and session sets.
  const TVelFakeCall call = Server.LastCall();
  EXPECT_EQ(call.Object, QStringLiteral("sys_function"));
  EXPECT_EQ(call.Method, QStringLiteral("LoadParam"));
  // The function name is already in the set that was sent, so publishing has to come before the
  // parameter load.
  EXPECT_EQ(TVelParameters(call.Global).GetValue(QStringLiteral("功能信息.功能名称")).toString(),
            QStringLiteral("销售订单"));
  EXPECT_EQ(TVelParameters(call.Session).Count(), 0);
  EXPECT_TRUE(Dialogs.Texts().isEmpty());
}

// A filter needs a level and a table that is not exempt. The exemption goes by whole table names,
// ignoring capitals, and not by the sys_ prefix: sys_user is filtered while SYS_DATADIC is not.
TEST_F(SchemaPublishTest, LevelFilterOnlyForUserTablesAndLevels) {
  struct Case {
    const char* table;
    const char* level;
    bool filtered;
  } cases[] = {
      {"crm_order", "01", true},
      {"crm_order", "", false},
      {"sys_param", "01", false},
      {"SYS_DATADIC", "01", false},
      {"sys_datadic_desc", "01", false},
      {"sys_sequenceno", "01", false},
      {"sys_user", "01", true},
  };
  for (const Case& c : cases) {
    TFixtureBuilder::Table = QString::fromUtf8(c.table);
    // A new schema for each case, so a filter from the previous round cannot be counted.
    TVelFunctionSchema schema;
    schema.SetGlobalParamstr(Globals(QString::fromUtf8(c.level)));
    schema.Initialize(FixtureScript);
    EXPECT_EQ(schema.Filters().Count(), c.filtered ? 1 : 0) << c.table << " " << c.level;
  }
}

// A failed LoadParam is shown in a dialog and does not throw. What was published before the call
// stays, only the system parameters are missing.
TEST_F(SchemaPublishTest, FailedParameterLoadKeepsTheSchema) {
  TVelCallResult failed;
  failed.result = 0;
  failed.rststr = QStringLiteral("读取参数失败");
  Server.Answer(QStringLiteral("sys_function"), QStringLiteral("LoadParam"), failed);
  TVelFunctionSchema schema;
  schema.SetGlobalParamstr(Globals(QString()));
  schema.Initialize(FixtureScript);
  EXPECT_EQ(Dialogs.Texts(), QStringList{failed.rststr});
  EXPECT_EQ(Param(schema, "功能信息.功能名称"), QStringLiteral("销售订单"));
  EXPECT_FALSE(schema.GlobalParam().Exists(QStringLiteral("系统管理.结转日期")));
}

// The plain base builder adds no data, yet publishing needs a data object and ends up with an
// empty one. Its values show the defaults: no key field gives the condition that matches nothing,
// and the function level is 0.
TEST_F(SchemaPublishTest, EmptySchemaPublishesAnEmptyDataObject) {
  RegisterFunctionSchemaBuilder(QStringLiteral("empty.1"), [](TVelFunctionSchema& s) {
    return std::make_unique<TVelFunctionSchemaBuilder>(s);
  });
  TVelFunctionSchema schema;
  schema.SetGlobalParamstr(Globals(QStringLiteral("01")));
  schema.Initialize(QStringLiteral("<Function Version=\"Empty.1\"/>"));
  EXPECT_EQ(schema.Datas().Count(), 1);
  EXPECT_EQ(Param(schema, "数据信息.唯一字符串"), QStringLiteral(" WHERE 1 = 0 "));
  EXPECT_EQ(Param(schema, "功能信息.功能级别"), QStringLiteral("0"));
  EXPECT_EQ(schema.Filters().Count(), 0);  // no table, no level filter
}
