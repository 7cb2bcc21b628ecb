/*
 * Checks how a 4.31.01 script is joined with the design rows the server returns. A struct holds
 * those rows as tables and packs them into one answer; the test fixture hands that answer to a
 * fake server, builds a schema from a script and returns either the schema or the error text.
 * Tests change the tables, serve them again and build again. One large test covers the full
 * fixture script, the smaller ones cover mappings, average formulas and failures. A last test,
 * outside the fixture, covers a version number that has no builder.
 */
#include "DesignRowsFixture.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelError.h"
#include "definitions/VelDependencyChecker.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelScript.h"

#include <gtest/gtest.h>

namespace BuilderV43101TestUnit {

QString T(const char* utf8) { return QString::fromUtf8(utf8); }

// Builds one element row from a field name and a caption. The extra values come in by value and
// are then added to; insert replaces an existing entry, so the four keys set here win over the
// same keys in the extra values.
QMap<QString, QVariant> Cus(const char* field, const char* caption, QMap<QString, QVariant> more = {}) {
  more.insert("sTableName", QStringLiteral("cus"));
  more.insert("sFieldName", QString::fromUtf8(field));
  more.insert("sFullName", QStringLiteral("cus_") + QString::fromUtf8(field));
  more.insert("sCaption", QString::fromUtf8(caption));
  return more;
}

// The element rows of this version: their own sequence number and average
// columns, no parameter dependency.
TDesignTable Elements43101() {
  TDesignTable t = TDesignRows::ElementTable();
  t.Columns.removeAll(QStringLiteral("sParamDepend"));
  t.Columns << QStringLiteral("sSequenceNo") << QStringLiteral("sAvgBy");
  return t;
}

// The design rows the server answers for the customer function of the
// 4.31.01 fixture.
struct TDesign43101 {
  TDesignTable Data, DefaultElement, Element, DataMining, Interfere, Report;
  // Fills the tables so that each rule checked below has a row that triggers it. Expected lists in
  // the tests follow the row order used here, so moving or adding a row changes them.
  TDesign43101() {
    Data.Columns = QStringList{"sDataName", "sKind", "sCaption", "sTableName", "sSheet"};
    // The sheet A1 is what later appears in the published condition cus.hSheet = 'A1'.
    Data.Rows = {{{"sDataName", T("客户")}, {"sKind", T("实体")}, {"sCaption", T("客户")}, {"sTableName", "cus"}, {"sSheet", "A1"}}};
    DefaultElement = Elements43101();
    DefaultElement.Rows = {
        Cus("rid", "标识", {{"sTableName", "$MasterTable"}, {"sFullName", "$MasterTable_rid"}, {"sDataType", T("整数")},
                             {"sSection", T("内部")}, {"sInteractive", T("隐藏")}}),
        Cus("hSheet", "分片", {{"sTableName", "$MasterTable"}, {"sFullName", "$MasterTable_hSheet"}, {"sSection", T("内部")}}),
        Cus("sStatus", "状态", {{"sSection", T("扩展")}}),
    };
    Element = Elements43101();
    // The sections and interactive kinds decide where an element shows up: fAmt is input-only and
    // is missing from the default grid, sOut is output-only and is missing from the forms, and
    // sHidden is missing from the forms but still counted in the statistics.
    Element.Rows = {
        Cus("sCode", "编号", {{"sSection", T("表头")}, {"sIsAk", T("是")}, {"sSequenceNo", T("客户编号")}}),
        Cus("sName", "名称", {{"sSection", T("表头扩展")}, {"sStatistics", T("分组")}}),
        Cus("sArea", "地区", {{"sSection", T("单头扩展")}}),
        Cus("fAmt", "金额", {{"sSection", T("明细")}, {"sDataType", T("金额")}, {"sStatistics", T("合计")}, {"sInteractive", T("输入")}}),
        Cus("fQty", "数量", {{"sSection", T("明细")}, {"sDataType", T("数量")}}),
        Cus("fPrice", "单价", {{"sSection", T("明细")}, {"sDataType", T("金额")}, {"sSumType", T("平均")},
                                {"sAvgBy", "cus_fAmt, cus_fQty"}, {"iDispPrecision", 4}}),
        Cus("sHidden", "隐藏", {{"sInteractive", T("隐藏")}, {"sStatistics", T("计数")}}),
        Cus("sOut", "输出", {{"sInteractive", T("输出")}}),
        Cus("sCode", "重复的编号"),  // an element of that name is already there
    };
    DataMining.Columns = QStringList{"sCaption", "sDataName", "sKpiName", "sUom", "sFormula", "sParameter"};
    // The parameter text holds two lines parted by CR LF. The test reads b back as "2", so the
    // line break must not stick to a value.
    DataMining.Rows = {{{"sCaption", T("销售额")}, {"sDataName", T("客户")}, {"sKpiName", "amount"}, {"sUom", T("元")},
                        {"sFormula", "SUM(fAmt)"}, {"sParameter", "a=1\r\nb=2"}}};
    Interfere.Columns = QStringList{"sKind",    "sFullName", "sCaption", "sClassName", "sHint",   "sLogic",
                                    "sSession", "sParameter", "sFilter", "sEnabled",   "sConvention"};
    // The first row carries a session and a parameter on purpose: this version is expected to drop
    // both and keep the logic. The second and third rows turn a column into a hyperlink and an
    // edit into a drop-down.
    Interfere.Rows = {
        {{"sKind", T("会话")}, {"sFullName", "cus_sName"}, {"sCaption", T("新建")}, {"sClassName", "TVelNew"},
         {"sLogic", T("客户.新增")}, {"sSession", "s=1"}, {"sParameter", "a=1"}},
        {{"sKind", T("超链接")}, {"sFullName", "cus_sCode"}, {"sEnabled", T("是")}, {"sClassName", "TVelOpen"},
         {"sConvention", "c1"}},
        {{"sKind", T("下拉选择")}, {"sFullName", "cus_sName"}, {"sLogic", T("名称列表")}},
    };
    Report.Columns = QStringList{"sName", "sHint"};
    // Both rows share a name and differ in the hint, which shows that this version adds a report
    // per row and does not merge them by name.
    Report.Rows = {{{"sName", T("客户卡")}, {"sHint", T("第一")}}, {{"sName", T("客户卡")}, {"sHint", T("第二")}}};
  }
  // Packs the six tables into one parameter string, each saved as recordset bytes under its own
  // name. Omit names a table to leave out, which is how the failure test produces an answer with a
  // missing row set. The result is a snapshot: later changes to the tables reach the server after
  // another Serve call.
  QVariant Paramstr(const QString& Omit = QString()) const {
    TVelParameters p;
    // The array holds pointers to the member tables, so the loop reads the current rows without
    // copying a table.
    const std::pair<const char*, const TDesignTable*> tables[] = {
        {"Data", &Data},           {"DefaultElement", &DefaultElement}, {"Element", &Element},
        {"DataMining", &DataMining}, {"Interfere", &Interfere},         {"Report", &Report}};
    for (const auto& [name, table] : tables)
      if (QString::fromLatin1(name) != Omit) p.SetValue(QString::fromLatin1(name), table->Recordset()->SaveToBytes());
    return p.Str();
  }
};

// Gives each test its own design rows, fake server and dialog recorder, all created anew by the
// test framework. Tests that need other rows change Design, call Serve with a new Paramstr and
// then call Build or ErrorOf.
class BuilderV43101Test : public ::testing::Test {
protected:
  void SetUp() override {
    FreeDependencyChecker();
    // This serves the rows as first filled. A test that edits Design afterwards must serve again,
    // or the build still sees the old rows.
    Serve(Design.Paramstr());
    TVelCallResult functions;
    functions.result = 1;
    TDesignTable valid;
    valid.Columns = QStringList{"sFunction", "sSystem"};
    valid.Rows = {{{"sFunction", T("客户")}, {"sSystem", T("销售")}}};
    functions.rstrs = VarFromRecordset(valid.Recordset());
    Server.Answer(QStringLiteral("sys_system"), QStringLiteral("GetValidFunction"), functions);
  }
  // Runs after a failed ASSERT too, so a test that stops early does not leave the dependency
  // checker behind.
  void TearDown() override { FreeDependencyChecker(); }

  // Sets the answer to LoadSchema as a successful call. Tests call it repeatedly, and the build
  // that follows works with the rows served last.
  void Serve(const QVariant& design) {
    TVelCallResult r;
    r.result = 1;
    r.rstrs = design;
    Server.Answer(QStringLiteral("sys_function"), QStringLiteral("LoadSchema"), r);
  }

  // Runs a complete build through the schema itself, which picks the builder by the version in the
  // script. The global parameters are set before Initialize because that call does the whole
  // build. If it throws, the half-built schema is freed with the pointer.
  std::unique_ptr<TVelFunctionSchema> Build(const QString& script) {
    TVelParameters globals;
    globals.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
    auto schema = std::make_unique<TVelFunctionSchema>();
    schema->SetGlobalParamstr(globals.Str());
    schema->Initialize(script);
    return schema;
  }

  // Builds and drops the schema, returning the message of an EVelError or a fixed marker when
  // nothing was thrown. Exceptions of other types pass through and fail the test.
  QString ErrorOf(const QString& script) {
    try {
      Build(script);
    } catch (const EVelError& e) {
      return e.Message();
    }
    return QStringLiteral("<no error>");
  }

  // Wraps the given sections in a minimal script whose data name matches the one Data row. It
  // brings no grids of its own, so tests using it must add a default grid or clear the hyperlink
  // interfere.
  static QString Script(const QString& body) {
    return QStringLiteral("<Function Version=\"4.31.01\"><Attribute><Function>客户</Function><Level>1</Level>"
                          "<DataName>客户</DataName></Attribute>%1</Function>")
        .arg(body);
  }

  TDesign43101 Design;
  TVelTestFakeServer Server;
  // Records the messages that would otherwise be shown to a user, which lets a test prove that an
  // error was thrown and not displayed.
  TVelDialogRecorder Dialogs;
};


}  // namespace BuilderV43101TestUnit

using namespace BuilderV43101TestUnit;

TEST_F(BuilderV43101Test, FixtureJoinsTheScriptWithTheDesignRows) {
  auto s = Build(VelFixtureText(QStringLiteral("upgrade/script-43101.xml")));

  // The design rows are asked for without naming the script version.
  const auto calls = Server.Calls();
  ASSERT_FALSE(calls.empty());
  // The design rows must be requested before any other call, so the first recorded call is the one
  // to look at.
  EXPECT_EQ(calls[0].Method, QStringLiteral("LoadSchema"));
  EXPECT_FALSE(TVelParameters(calls[0].Session).Exists(QStringLiteral("功能信息.脚本版本")));
  EXPECT_EQ(TVelParameters(calls[0].Global).GetValue(QStringLiteral("功能信息.数据名称")).toString(), T("客户"));

  // Elements: defaults first, own sequence numbers and averages, hSheet no key.
  ASSERT_EQ(s->Datas().Count(), 1);
  const TVelDataInfo* data = s->Datas().GetItem(0);
  QStringList elements;
  for (int i = 0; i < data->ElementCount(); ++i) elements << data->Element(i)->FullName();
  // Three default elements come first, then eight of the nine Element rows. The last row repeats
  // sCode and is dropped.
  EXPECT_EQ(elements, (QStringList{"cus_rid", "cus_hSheet", "cus_sStatus", "cus_sCode", "cus_sName", "cus_sArea",
                                   "cus_fAmt", "cus_fQty", "cus_fPrice", "cus_sHidden", "cus_sOut"}));
  EXPECT_FALSE(data->FindElement(QStringLiteral("cus_hSheet"))->IsAK());
  EXPECT_EQ(data->FindElement(QStringLiteral("cus_sCode"))->SequenceNo(), T("客户编号"));
  // The caption of the first sCode row survives, not that of the repeated one: an element that is
  // already there is not overwritten.
  EXPECT_EQ(data->FindElement(QStringLiteral("cus_sCode"))->Caption(), T("编号"));
  // Derived from the sheet of the Data row: table cus and sheet A1 give this condition.
  EXPECT_EQ(s->GlobalParam().GetValue(QStringLiteral("数据信息.数据分片WHERE")).toString(), QStringLiteral("cus.hSheet = 'A1'"));

  // Data mining from the rows only; the script's section is not read.
  ASSERT_EQ(s->DataMinings().Count(), 1);
  EXPECT_EQ(s->DataMinings().GetItem(0)->Caption(), T("销售额"));
  EXPECT_EQ(s->DataMinings().GetItem(0)->Uom(), T("元"));
  EXPECT_EQ(s->DataMinings().GetItem(0)->Parameters().GetValue(QStringLiteral("b")), QStringLiteral("2"));

  // Statistics keep the input-only and the hidden element.
  ASSERT_EQ(s->StatisticsInfo().GroupByFieldCount(), 1);
  EXPECT_EQ(s->StatisticsInfo().GetGroupByField(0)->Name(), QStringLiteral("cus_sName"));
  ASSERT_EQ(s->StatisticsInfo().ResultFieldCount(), 2);
  EXPECT_EQ(s->StatisticsInfo().GetResultField(0)->Name(), QStringLiteral("cus_fAmt"));
  EXPECT_EQ(s->StatisticsInfo().GetResultField(1)->Name(), QStringLiteral("cus_sHidden"));

  // Script sections read the old way.
  ASSERT_EQ(s->Buttons().Count(), 1);
  EXPECT_EQ(s->Buttons().GetItem(0)->Logic(), QString());
  const TVelFilterInfo* filter = s->Filters().GetItem(0);
  EXPECT_TRUE(filter->Visible());
  EXPECT_EQ(filter->OnWhereString(), QStringLiteral("cus.dDate > 0"));
  EXPECT_EQ(filter->OffWhereString(), QString());
  ASSERT_EQ(s->Sheets().Count(), 1);
  EXPECT_FALSE(s->Sheets().GetItem(0)->Visible());
  EXPECT_EQ(s->SubFunctions().GetItem(0)->FunctionName(), T("客户联系人"));
  EXPECT_FALSE(s->RelFunctions().GetItem(0)->Relation(0)->IsNumeric());
  EXPECT_EQ(s->RelFunctions().GetItem(0)->Relation(0)->MasterTable(), QStringLiteral("cus"));
  EXPECT_EQ(s->CaptureInfo().SrcFunction(), QString());  // no TargetFunction: nothing read
  EXPECT_EQ(s->CaptureInfo().Mappings().Count(), 0);
  EXPECT_EQ(s->Traces().Count(), 1);
  EXPECT_TRUE(s->GlobalParam().GetValue(QStringLiteral("功能信息.逻辑Xml")).toString().contains(QStringLiteral("保存")));

  // Forms from elements leave out the extension sections, output-only and hidden elements.
  const TVelFormInfo* gaf = s->Forms().GAF();
  ASSERT_NE(gaf, nullptr);
  // Five of the eleven elements get an edit. sName stays although its section is 表头扩展, while sArea
  // with 单头扩展 and sStatus with 扩展 are left out.
  EXPECT_EQ(VelEditNames(*gaf), (QStringList{"sCode", "sName", "fAmt", "fQty", "fPrice"}));
  const TVelEditInfo* code = gaf->FindEdit(QStringLiteral("sCode"));
  // The element row marks sCode as a key, but edits of this version do not take the flag over. Its
  // own sequence number does have an effect: it makes the provider a sequence number.
  EXPECT_FALSE(code->IsAK());
  EXPECT_EQ(code->ProviderType(), dptSequenceNo);
  // The average of fPrice counts in the grid below but is not carried into the form.
  EXPECT_EQ(gaf->FindEdit(QStringLiteral("fPrice"))->SumType(), fvtNon);
  // The same elements as in GAF, but named by full name, where GAF uses the bare field name.
  EXPECT_EQ(VelEditNames(*s->Forms().GBF()), (QStringList{"cus_sCode", "cus_sName", "cus_fAmt", "cus_fQty", "cus_fPrice"}));
  // A form from the script takes no key flag from the elements; an unknown source gives no edits.
  const TVelFormInfo* choose = s->Forms().Find(T("选择"));
  ASSERT_NE(choose, nullptr);
  ASSERT_EQ(choose->EditCount(), 1);
  EXPECT_FALSE(choose->Edit(0)->IsAK());
  EXPECT_EQ(s->Forms().Find(T("空的"))->EditCount(), 0);

  // Grids from elements: input-only left out, positions as indexes, no section, the average formula.
  const TVelGridInfo* grid = s->Grids().Default();
  EXPECT_FALSE(grid->AllowSort());
  // Ten of the eleven elements become columns; the input-only fAmt is skipped.
  EXPECT_EQ(VelColumnNames(*grid), (QStringList{"cus_rid", "cus_hSheet", "cus_sStatus", "cus_sCode", "cus_sName", "cus_sArea",
                                             "cus_fQty", "cus_fPrice", "cus_sHidden", "cus_sOut"}));
  const TVelGridColumnInfo* price = grid->FindColumn(QStringLiteral("cus_fPrice"));
  // The index is the position in the element list, not among the columns. cus_fPrice is element 8
  // counted from 0, yet it is column 7 because fAmt before it was skipped.
  EXPECT_EQ(price->Index(), 8);
  EXPECT_EQ(price->Section(), QString());
  EXPECT_EQ(price->SumType(), fvtAvg);
  // Built from the average columns "cus_fAmt, cus_fQty" and a display precision of 4: the first
  // name is divided by the second, a zero divisor gives 0, and the blank after the comma does not
  // get into the formula.
  EXPECT_EQ(price->SumFormula(), QStringLiteral("ROUND(IIF($cus_fQty = 0, 0, $cus_fAmt / $cus_fQty), 4)"));
  // Takes the elements of the 表头 and 表头扩展 sections, here one of each.
  EXPECT_EQ(VelColumnNames(*s->Grids().Find(QStringLiteral("VoucherHeader"))), (QStringList{"cus_sCode", "cus_sName"}));
  const TVelGridInfo* head = s->Grids().Find(QStringLiteral("Head"));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->Column(0)->Alignment(), taRightJustify);
  EXPECT_EQ(head->Column(0)->FullName(), QStringLiteral("cus_sCode"));
  EXPECT_EQ(s->Grids().Find(T("其他"))->ColumnCount(), 0);

  // Interferes: a button without session or parameters, a hyperlink with its convention, a drop-down.
  const TVelEditInfo* name = gaf->FindEdit(QStringLiteral("sName"));
  ASSERT_EQ(name->Buttons().Count(), 1);
  EXPECT_EQ(name->Buttons().GetItem(0)->Logic(), T("客户.新增"));
  EXPECT_EQ(name->Buttons().GetItem(0)->Session(), QString());
  // The interfere row held a=1 as its parameter and s=1 as its session, so both empty results come
  // from the builder and not from missing input.
  EXPECT_EQ(name->Buttons().GetItem(0)->Parameters().Count(), 0);
  EXPECT_EQ(name->EditType(), etDropDown);
  const TVelGridColumnInfo* codeColumn = grid->FindColumn(QStringLiteral("cus_sCode"));
  EXPECT_TRUE(codeColumn->IsHyperlink());
  EXPECT_EQ(codeColumn->HyperlinkInfo().Convention(), QStringLiteral("c1"));

  // Every report row adds a report; its class comes from the script.
  ASSERT_EQ(s->Reports().Count(), 2);
  EXPECT_EQ(s->Reports().GetItem(1)->Hint(), T("第二"));
  // The script's class is looked up by report name, so the second row of the same name gets it as
  // well.
  EXPECT_EQ(s->Reports().GetItem(1)->ReportClassName(), QStringLiteral("TVelReport"));
}

// The counterpart to the full fixture, where a section without a target function left the capture
// information empty.
TEST_F(BuilderV43101Test, MappingsWithATargetFunctionAreRead) {
  Design.Interfere.Rows.clear();  // a hyperlink needs the default grid
  Serve(Design.Paramstr());
  auto s = Build(Script(QStringLiteral("<Mappings SrcFunction=\"潜在客户\" TargetFunction=\"客户\">"
                                       "<Mapping FieldName=\"sName\" Source=\"sTitle\"/></Mappings>")));
  EXPECT_EQ(s->CaptureInfo().SrcFunction(), T("潜在客户"));
  // The script names no action, so this is the default.
  EXPECT_EQ(s->CaptureInfo().TargetAction(), T("增加"));
  EXPECT_EQ(s->CaptureInfo().Mappings().Count(), 1);
}

// Runs the grid build once per case, with a single price element that differs in its sum type,
// average columns and formula. An average formula appears for 平均 with exactly two names: "a,b" and
// precision 2 give ROUND(..., 2). One or three names give an empty formula, 合计 ignores the names,
// and 公式 passes the row's own formula through.
TEST_F(BuilderV43101Test, AverageFormulaNeedsExactlyTwoColumns) {
  struct Case {
    const char* SumType;
    const char* AvgBy;
    const char* SumFormula;
    const char* Expected;
  } cases[] = {
      {"平均", "a,b", "", "ROUND(IIF($b = 0, 0, $a / $b), 2)"},
      {"平均", "a", "", ""},
      {"平均", "a,b,c", "", ""},
      {"合计", "a,b", "", ""},
      {"公式", "a,b", "SUM(a)", "SUM(a)"},
  };
  for (const Case& c : cases) {
    // Replaces all element rows, so cus_sCode and cus_sName are gone while their interferes are
    // still served. With a default grid present this raises no error.
    Design.Element.Rows = {Cus("fPrice", "单价", {{"sDataType", T("金额")}, {"sSumType", T(c.SumType)},
                                                  {"sAvgBy", c.AvgBy}, {"sSumFormula", c.SumFormula}, {"iDispPrecision", 2}})};
    Serve(Design.Paramstr());
    auto s = Build(Script(QStringLiteral("<Grids><Grid Name=\"Default\" SourceType=\"Element\"/></Grids>")));
    // The case is printed with a failure because the loop goes on to the remaining cases.
    EXPECT_EQ(s->Grids().Default()->FindColumn(QStringLiteral("cus_fPrice"))->SumFormula(), T(c.Expected))
        << c.SumType << " " << c.AvgBy;
  }
}

// Goes through the errors a build can raise, from the server call to the row sets and the data
// object. The steps share one Design, so a change made in an earlier step still holds in the later
// ones.
TEST_F(BuilderV43101Test, FailureMessages) {
  Design.Interfere.Rows.clear();  // a hyperlink needs the default grid
  // The server's own message.
  TVelCallResult failed;
  // The result is not set to 1 here as Serve does, so the call counts as failed and its text
  // becomes the error message.
  failed.rststr = T("功能设计不存在");
  Server.Answer(QStringLiteral("sys_function"), QStringLiteral("LoadSchema"), failed);
  EXPECT_EQ(ErrorOf(Script({})), T("功能设计不存在"));

  // A missing row set; DefaultElement is asked for only for an entity or voucher.
  for (const char* name : {"Data", "Element", "DefaultElement", "DataMining", "Interfere", "Report"}) {
    // Leaves out one row set per round. The message must name that set, which shows that the
    // builder asks for each of the six by name.
    Serve(Design.Paramstr(QString::fromLatin1(name)));
    EXPECT_EQ(ErrorOf(Script({})), T("不能读取名称为 ") + QString::fromLatin1(name) + T(" 的定义信息。")) << name;
  }
  // With the kind 报表 the same gap that failed in the loop above is no error, because default
  // elements do not apply to this kind.
  Design.Data.Rows[0]["sKind"] = T("报表");
  Serve(Design.Paramstr(QStringLiteral("DefaultElement")));
  EXPECT_EQ(ErrorOf(Script({})), QStringLiteral("<no error>"));

  // Forms and grids from elements need the data object.
  Design.Data.Rows.clear();
  // Element is left out as well, and the error still names the data object and not that row set.
  // Without a Data row there is nothing to load elements for.
  Serve(Design.Paramstr(QStringLiteral("Element")));
  EXPECT_EQ(ErrorOf(Script(QStringLiteral("<Grids><Grid Name=\"Default\" SourceType=\"Element\"/></Grids>"))),
            T("未发现数据 客户 的定义。"));
  EXPECT_EQ(ErrorOf(Script(QStringLiteral("<Sessions><Session Name=\"GAF\" SourceType=\"Element\"/></Sessions>"))),
            T("未发现数据 客户 的定义。"));
  // Covers all the failures above: each was raised to the caller and none was shown in a dialog.
  EXPECT_TRUE(Dialogs.Texts().isEmpty());
}

// Runs without the fixture, so no server answers and no globals are set. The version is refused
// before either would be needed.
TEST(BuilderVersions, UnknownVersionIsRefused) {
  TVelFunctionSchema schema;
  try {
    schema.Initialize(QStringLiteral("<Function Version=\"4.21.01\"/>"));
    FAIL();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("无法处理的脚本版本号：4.21.01"));
  }
}
