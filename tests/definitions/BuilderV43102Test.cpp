/*
 * Checks the build of a 4.31.02 script, where the design rows also describe forms and grids and
 * the server adds parameter bindings. The fixture serves the rows, the bindings and the list of
 * valid functions, and its helpers return a built schema or the error text. One long test reads
 * nearly all parts of a schema; the others vary a single input, such as the database kind,
 * wildcard order, interferes or bindings. They also draw the line between problems that throw and
 * problems that are shown in a dialog while the build goes on.
 */
#include "DesignRowsFixture.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "core/VelDatabaseFactory.h"
#include "base/VelError.h"
#include "definitions/VelDependencyChecker.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaBuilderV43102.h"

#include <gtest/gtest.h>

namespace {

// Makes a successful server answer; without an argument it carries no rows.
TVelCallResult Ok(const QVariant& rstrs = QVariant()) {
  TVelCallResult r;
  r.result = 1;
  r.rstrs = rstrs;
  return r;
}

// Turns literal rows into a successful answer with text columns. The values of a row are appended
// by position, so they must be in the same order as the column names.
TVelCallResult Rows(const QStringList& columns, const QList<QStringList>& rows) {
  auto rs = TVelRecordset::Create();
  for (const QString& c : columns) rs->AddField(c, TVelFieldType::ftWideString, 60);
  for (const QStringList& r : rows) {
    QVariantList values;
    for (const QString& v : r) values << v;
    rs->AppendRecord(values);
  }
  return Ok(VarFromRecordset(rs));
}

// Holds the design rows, the fake server and the dialog recorder for one test. SetUp prepares
// answers for the three calls a build makes; a test overrides an answer by calling Serve or
// Server.Answer before it builds.
class BuilderV43102Test : public ::testing::Test {
protected:
  void SetUp() override {
    FreeDependencyChecker();
    Serve(Design.Paramstr());
    // One binding with a usable value and two that count as unset. The quote inside the region
    // shows up doubled wherever the value enters an SQL text and unchanged elsewhere.
    Server.Answer(QStringLiteral("sys_function"), QStringLiteral("GetParamBind"),
                  Rows({"sParamName", "sParamValue"}, {{"sRegion", "华'东"}, {"sCode", "0"}, {"sMemo", ""}}));
    // The functions the suite is taken to contain. A node that depends on a function outside this
    // list is expected to be hidden.
    Server.Answer(QStringLiteral("sys_system"), QStringLiteral("GetValidFunction"),
                  Rows({"sFunction", "sSystem"}, {{"客户档案", "基础资料"}, {"销售订单", "销售管理"}}));
  }
  void TearDown() override { FreeDependencyChecker(); }

  void Serve(const QVariant& design) {
    Server.Answer(QStringLiteral("sys_function"), QStringLiteral("LoadSchema"), Ok(design));
  }

  QVariant Globals() {
    TVelParameters p;
    p.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
    p.SetValue(QStringLiteral("系统管理.显示机密"), QStringLiteral("否"));
    return p.Str();
  }

  // Sets the globals first and then runs the build through Initialize, which selects the builder
  // by the script's version. Errors leave as exceptions, and the unfinished schema is freed on the
  // way.
  std::unique_ptr<TVelFunctionSchema> Build(const QString& script) {
    auto schema = std::make_unique<TVelFunctionSchema>();
    schema->SetGlobalParamstr(Globals());
    schema->Initialize(script);
    return schema;
  }

  // Tells a thrown EVelError, returned as its message, from a build that went through, returned as
  // a marker. It says nothing about dialogs; tests check Dialogs for those.
  QString ErrorOf(const QString& script) {
    try {
      Build(script);
    } catch (const EVelError& e) {
      return e.Message();
    }
    return QStringLiteral("<no error>");
  }

  // A minimal script of the current version with the given sections.
  static QString Script(const QString& body, const QString& dataName = QStringLiteral("销售订单")) {
    // Both values go in with one arg call, which replaces the two markers in a single pass. A
    // percent sign followed by a digit inside the body or data name is therefore left as it is.
    return QStringLiteral("<Function Version=\"4.31.02\"><Attribute><Function>销售订单</Function><Level>1</Level>"
                          "<DataName>%1</DataName></Attribute>%2</Function>")
        .arg(dataName, body);
  }

  // The rows sent by SetUp. Changing them has no effect on the server until Serve is called with a
  // new Paramstr.
  TDesignRows Design;
  TVelTestFakeServer Server;
  TVelDialogRecorder Dialogs;
};


}  // namespace

TEST_F(BuilderV43102Test, FixtureBuildsTheWholeSchema) {
  auto s = Build(VelFixtureText(QStringLiteral("sales-order.xml")));

  // The function facts and the design rows request.
  EXPECT_EQ(s->FunctionInfo().FunctionName(), QStringLiteral("销售订单"));
  EXPECT_EQ(s->FunctionInfo().FunctionClassName(), QStringLiteral("TVelVoucherForm"));
  EXPECT_EQ(s->FunctionInfo().Level(), glAdvanced);
  EXPECT_EQ(s->FunctionInfo().Dependency(), QStringLiteral("客户档案"));
  const auto calls = Server.Calls();
  // The two calls are read by index below, so the count must stop the test first.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].Method, QStringLiteral("LoadSchema"));
  // This version names itself in the session of the request, which the 4.31.01 builder does not
  // do.
  EXPECT_EQ(TVelParameters(calls[0].Session).GetValue(QStringLiteral("功能信息.脚本版本")).toString(),
            QStringLiteral("4.31.02"));
  EXPECT_EQ(TVelParameters(calls[0].Global).GetValue(QStringLiteral("功能信息.数据名称")).toString(),
            QStringLiteral("销售订单"));
  // The bindings are asked for after the design rows.
  EXPECT_EQ(calls[1].Method, QStringLiteral("GetParamBind"));

  // The data object: from the first "Data" row, default elements first.
  ASSERT_EQ(s->Datas().Count(), 1);
  TVelDataInfo* data = s->Datas().Default();
  EXPECT_EQ(data->TableName(), QStringLiteral("sal_order"));
  QStringList elements;
  for (int i = 0; i < data->ElementCount(); ++i) elements << data->Element(i)->FullName();
  EXPECT_EQ(elements, (QStringList{"sal_order_rid", "sal_order_hSheet", "sal_order_sStatus", "sal_order_sCode",
                                   "sal_order_sCustomer", "sal_order_sCustName", "sal_order_sRegion",
                                   "sal_order_fAmount", "sal_order_fQty", "sal_order_sMemo", "sal_order_sSecret",
                                   "sal_order_pPhoto"}));
  // The name is written with a small s on purpose: elements are found without regard to case.
  const TVelElementInfo* hSheet = data->FindElement(QStringLiteral("sal_order_hsheet"));
  EXPECT_EQ(hSheet->TableName(), QStringLiteral("sal_order"));
  EXPECT_EQ(hSheet->Caption(), QStringLiteral("分片"));  // the default element won
  EXPECT_TRUE(hSheet->IsAK());                          // a sheet makes hSheet a key
  EXPECT_EQ(hSheet->SequenceNo(), QString());
  const TVelElementInfo* code = data->FindElement(QStringLiteral("sal_order_sCode"));
  EXPECT_EQ(code->SequenceNo(), QStringLiteral("订单编号"));
  EXPECT_EQ(code->Precision(), 0);
  EXPECT_EQ(data->FindElement(QStringLiteral("sal_order_fAmount"))->Precision(), 2);
  EXPECT_EQ(data->FindElement(QStringLiteral("sal_order_fQty"))->Precision(), 12);
  const TVelElementInfo* secret = data->FindElement(QStringLiteral("sal_order_sSecret"));
  EXPECT_FALSE(secret->Visible());
  EXPECT_EQ(secret->InteractiveMeans(), imHide);
  EXPECT_TRUE(s->HasVoucherStatus());

  // Parameter bindings: sRegion bound, "0" and "" bind nothing.
  const TVelElementInfo* region = data->FindElement(QStringLiteral("sal_order_sRegion"));
  // A bound parameter becomes the default of the element with that field name and locks it, as the
  // next line checks.
  EXPECT_EQ(region->Default(), QStringLiteral("华'东"));
  EXPECT_FALSE(region->Enabled());
  // sCode was bound to "0", which counts as no binding, so it stays open for input.
  EXPECT_TRUE(code->Enabled());
  EXPECT_EQ(s->GlobalParam().GetValue(QStringLiteral("参数绑定.sRegion")).toString(), QStringLiteral("华'东"));
  // The hint shows the element's caption with the raw value, the quote not doubled, and keeps two
  // blanks at its end.
  EXPECT_EQ(s->Hints(), QStringList{QStringLiteral("参数绑定: 地区 = 华'东  ")});

  // Filters: the script's, then the binding filter, then the level filter (no level here).
  ASSERT_EQ(s->Filters().Count(), 2);
  // The binding filter sits at index 0, ahead of the script's own filter at index 1. Tests that
  // read a script filter by position have to allow for this.
  EXPECT_EQ(s->Filters().GetItem(0)->Caption(), QStringLiteral("__参数绑定__"));
  // The value 华'东 becomes a quoted SQL text with its inner quote doubled.
  EXPECT_EQ(s->Filters().GetItem(0)->OnWhereString(), QStringLiteral("(sal_order.sRegion = '华''东')"));
  const TVelFilterInfo* unaudited = s->Filters().GetItem(1);
  EXPECT_EQ(unaudited->OnWhereString(), QStringLiteral("sal_order.sStatus = '0'"));
  EXPECT_EQ(unaudited->OffWhereString(), QStringLiteral("wrong.x = 1"));
  EXPECT_TRUE(unaudited->Checked());
  EXPECT_FALSE(unaudited->Visible());
  EXPECT_TRUE(unaudited->Enabled());

  // Statistics before the masks: the masked memo still counts; the input-only quantity does not.
  EXPECT_EQ(s->StatisticsInfo().GroupByFieldCount(), 1);
  EXPECT_TRUE(s->StatisticsInfo().GetGroupByField(0)->Active());
  ASSERT_EQ(s->StatisticsInfo().ResultFieldCount(), 2);
  EXPECT_EQ(s->StatisticsInfo().GetResultField(0)->Name(), QStringLiteral("sal_order_fAmount"));
  EXPECT_EQ(s->StatisticsInfo().GetResultField(1)->SumType(), smCount);

  // Masks.
  const TVelElementInfo* memo = data->FindElement(QStringLiteral("sal_order_sMemo"));
  // The element is hidden by its mask here, after the statistics were built, which is why it could
  // still be counted above.
  EXPECT_FALSE(memo->Visible());
  EXPECT_EQ(memo->InteractiveMeans(), imHide);
  EXPECT_FALSE(region->Enabled());

  // Buttons: only the first section; defaults; wildcards in Logic; parameters by UseIn.
  ASSERT_EQ(s->Buttons().Count(), 3);
  const TVelButtonInfo* add = s->Buttons().GetItem(0);
  EXPECT_EQ(add->Logic(), QStringLiteral("sal_order.insert"));
  EXPECT_TRUE(add->GridMenuItem());
  EXPECT_TRUE(add->Default());
  EXPECT_TRUE(add->Visible());
  EXPECT_EQ(add->GroupName(), QStringLiteral("编辑"));
  EXPECT_EQ(add->Session(), QStringLiteral("mode=new"));
  // No database kind is set in this test, so the Access parameters are chosen. Parameter texts end
  // each line with a carriage return.
  EXPECT_EQ(add->Parameters().Text(), QStringLiteral("Mode=access\r"));
  EXPECT_FALSE(s->Buttons().GetItem(1)->Visible());
  EXPECT_FALSE(s->Buttons().GetItem(2)->Visible());  // any text but "是" is false

  // Nodes: a dependency the suite lacks hides the node.
  ASSERT_EQ(s->Nodes().Count(), 3);
  EXPECT_TRUE(s->Nodes().GetItem(0)->Visible());
  EXPECT_TRUE(s->Nodes().GetItem(0)->CanBeRemind());
  EXPECT_FALSE(s->Nodes().GetItem(1)->Visible());
  EXPECT_FALSE(s->Nodes().GetItem(2)->Visible());

  // Links, parameters, related functions, sheets, sub-functions, traces, capture, data mining.
  EXPECT_EQ(s->FunctionLinks().GetItem(0)->FunctionName(), QStringLiteral("客户档案"));
  EXPECT_TRUE(s->FunctionLinks().GetItem(0)->Visible());
  EXPECT_TRUE(s->Parameters().Find(QStringLiteral("税率"))->IsInner());
  EXPECT_EQ(s->Parameters().Find(QStringLiteral("税率"))->Reference(), QStringLiteral("系统管理.税率"));
  EXPECT_FALSE(s->Parameters().Find(QStringLiteral("折扣"))->IsInner());
  const TVelRelFunctionInfo* rel = s->RelFunctions().GetItem(0);
  ASSERT_EQ(rel->RelationCount(), 2);
  EXPECT_EQ(rel->Relation(0)->MasterTable(), QStringLiteral("sal_order"));
  EXPECT_TRUE(rel->Relation(0)->IsNumeric());
  EXPECT_EQ(rel->Relation(0)->RelationProperty(), rpAK);
  EXPECT_FALSE(rel->Relation(1)->IsNumeric());
  EXPECT_EQ(rel->Relation(1)->RelationProperty(), rpCommon);
  const TVelSheetInfo* sheet = s->Sheets().GetItem(0);
  EXPECT_EQ(sheet->FunctionName(), QStringLiteral("附件管理"));
  EXPECT_EQ(sheet->Parameters().GetValue(QStringLiteral("Folder")), QStringLiteral("orders"));
  EXPECT_TRUE(sheet->Visible());
  EXPECT_TRUE(s->SubFunctions().GetItem(0)->Default());
  EXPECT_EQ(s->Traces().GetItem(0)->Kind(), tkRecord);
  EXPECT_EQ(s->Traces().GetItem(0)->Parameters().Text(), QStringLiteral("Key=first\r"));
  EXPECT_EQ(s->Traces().GetItem(1)->Kind(), tkEntity);
  EXPECT_EQ(s->CaptureInfo().TargetAction(), QStringLiteral("增加"));
  EXPECT_EQ(s->CaptureInfo().SrcFunction(), QStringLiteral("报价单"));
  ASSERT_EQ(s->CaptureInfo().Mappings().Count(), 2);
  EXPECT_TRUE(s->CaptureInfo().Mappings().GetItem(0)->Reverse());
  EXPECT_EQ(s->CaptureInfo().Mappings().GetItem(1)->SourceKind(), mskConstant);
  EXPECT_EQ(s->DataMinings().GetItem(0)->Formula(), QStringLiteral("SUM(fAmount)"));
  EXPECT_EQ(s->DataMinings().GetItem(0)->Uom(), QStringLiteral("元"));

  // Forms: GAF (prefix removed) and GBF from the elements, 选择 and 空的 from the script, 审批 added from the script.
  TVelFormInfo* gaf = s->Forms().GAF();
  ASSERT_NE(gaf, nullptr);
  EXPECT_EQ(gaf->Style(), frsMultiPage);
  // Eight of the twelve elements get an edit. sMemo and sSecret keep theirs although both elements
  // are hidden, while the record id, sheet, status and photo have none.
  EXPECT_EQ(VelEditNames(*gaf),
            (QStringList{"sCode", "sCustomer", "sCustName", "sRegion", "fAmount", "fQty", "sMemo", "sSecret"}));
  EXPECT_EQ(VelEditNames(*s->Forms().GBF()).first(), QStringLiteral("sal_order_sCode"));
  const TVelEditInfo* gafCode = gaf->FindEdit(QStringLiteral("sCode"));
  EXPECT_EQ(gafCode->ProviderType(), dptSequenceNo);
  EXPECT_EQ(gafCode->MatchType(), mtStartsWith);
  // Unlike in 4.31.01, the key flag of the element does reach the edit.
  EXPECT_TRUE(gafCode->IsAK());
  const TVelEditInfo* customer = gaf->FindEdit(QStringLiteral("sCustomer"));
  EXPECT_FALSE(gaf->FindEdit(QStringLiteral("sCustName"))->Enabled());  // a header extension
  EXPECT_FALSE(gaf->FindEdit(QStringLiteral("sMemo"))->Visible());
  EXPECT_EQ(gaf->FindEdit(QStringLiteral("sMemo"))->EditType(), etMemo);
  EXPECT_EQ(gaf->FindEdit(QStringLiteral("sRegion"))->EditType(), etDropDown);  // the drop-down interfere

  TVelFormInfo* pick = s->Forms().Find(QStringLiteral("选择"));
  EXPECT_EQ(VelEditNames(*pick), (QStringList{"sCode", "sNote", "sCustomer"}));
  EXPECT_EQ(pick->Groups(), (QStringList{"条件", "客户"}));
  const TVelEditInfo* pickCode = pick->FindEdit(QStringLiteral("sCode"));
  EXPECT_EQ(pickCode->FullName(), QStringLiteral("sal_order_sCode"));
  EXPECT_TRUE(pickCode->IsAK());
  // The same field has a sequence number provider in GAF. An edit from the script takes its
  // provider from its own definition and not from the element.
  EXPECT_EQ(pickCode->ProviderType(), dptDataDic);
  EXPECT_EQ(pickCode->EditType(), etDropDown);
  EXPECT_EQ(pickCode->MaxLength(), 20);
  EXPECT_TRUE(pickCode->AllowEmpty());
  EXPECT_EQ(pickCode->ColSpan(), 1);
  const TVelEditInfo* note = pick->FindEdit(QStringLiteral("sNote"));
  EXPECT_EQ(note->EditType(), etSpecial);  // script edits are kept even hidden and special
  EXPECT_EQ(note->EditClassName(), QStringLiteral("TVelRichEdit"));
  const TVelEditInfo* pickCustomer = pick->FindEdit(QStringLiteral("sCustomer"));
  EXPECT_EQ(pickCustomer->ProviderType(), dptLookup);
  EXPECT_EQ(pickCustomer->Provider(), QStringLiteral("客户档案"));
  EXPECT_FALSE(pickCustomer->AllowEmpty());
  EXPECT_EQ(pickCustomer->ColSpan(), 2);
  EXPECT_EQ(s->Forms().Find(QStringLiteral("空的"))->EditCount(), 0);
  const TVelEditInfo* opinion = s->Forms().Find(QStringLiteral("审批"))->FindEdit(QStringLiteral("sOpinion"));
  EXPECT_EQ(opinion->EditType(), etString);
  EXPECT_EQ(opinion->MaxLength(), 0);

  // Interferes on the record form.
  ASSERT_EQ(customer->Buttons().Count(), 1);
  const TVelEditButtonInfo* button = customer->Buttons().GetItem(0);
  EXPECT_EQ(button->ButtonClassName(), QStringLiteral("TVelNewCustomer"));
  // The button must point back to the very edit that holds it, hence the comparison of pointers.
  EXPECT_EQ(button->EditInfo(), customer);
  // The blanks around the equals sign of the first parameter are kept.
  EXPECT_EQ(button->Parameters().Text(), QStringLiteral("a = 1\rb=2\r"));
  EXPECT_EQ(customer->EditType(), etDropDown);  // a drop-down already: the interfere leaves it
  EXPECT_EQ(customer->ProviderType(), dptLookup);
  EXPECT_EQ(customer->Provider(), QStringLiteral("客户档案"));
  // The text starts with a blank and its own WHERE, ready to be appended. The wildcard $sCustomer
  // is still unresolved in the stored text.
  EXPECT_EQ(customer->LookupWhere(),
            QStringLiteral(" WHERE crm_customer.sCode LIKE '%$sCustomer%' AND crm_customer.bActive = 1"));
  // Each mapping appears twice, first under the full name and then under the bare field name. The
  // two record forms name their edits in these two ways, so the same text fits both.
  EXPECT_EQ(customer->Mappings().Text(), QStringLiteral("sal_order_sCustomer=sCode\rsCustomer=sCode\r"
                                                        "sal_order_sCustName=sName\rsCustName=sName\r"));

  // Grids.
  TVelGridInfo* grid = s->Grids().Default();
  // Eight of the twelve elements become columns. The input-only quantity, the memo, the secret
  // field and the photo are missing, while the record id keeps an invisible column.
  EXPECT_EQ(VelColumnNames(*grid),
            (QStringList{"sal_order_rid", "sal_order_hSheet", "sal_order_sStatus", "sal_order_sCode",
                         "sal_order_sCustomer", "sal_order_sCustName", "sal_order_sRegion", "sal_order_fAmount"}));
  EXPECT_FALSE(grid->FindColumn(QStringLiteral("sal_order_rid"))->Visible());
  const TVelGridColumnInfo* codeCol = grid->FindColumn(QStringLiteral("sal_order_sCode"));
  EXPECT_EQ(codeCol->Width(), 240);
  EXPECT_EQ(codeCol->Index(), 3);
  EXPECT_TRUE(codeCol->IsHyperlink());
  EXPECT_EQ(codeCol->HyperlinkInfo().ActionClassName(), QStringLiteral("TVelOpenOrder"));
  EXPECT_EQ(codeCol->HyperlinkInfo().Filter(), QStringLiteral("f"));
  EXPECT_EQ(codeCol->HyperlinkInfo().Parameters().Text(), QStringLiteral("k=v\r"));
  const TVelGridColumnInfo* amount = grid->FindColumn(QStringLiteral("sal_order_fAmount"));
  EXPECT_EQ(amount->Alignment(), taRightJustify);
  EXPECT_EQ(amount->SumType(), fvtNon);
  // The formula is kept although the column has no sum type.
  EXPECT_EQ(amount->SumFormula(), QStringLiteral("SUM(x)"));
  EXPECT_EQ(amount->Precision(), 2);
  // The interfere row exists but is disabled, so the column must look as if it had none.
  EXPECT_FALSE(amount->IsHyperlink());  // its interfere is switched off
  EXPECT_EQ(grid->FindColumn(QStringLiteral("sal_order_sRegion"))->Width(), 100);
  EXPECT_TRUE(grid->AllowSort());
  TVelGridInfo* header = s->Grids().VoucherHeader();
  EXPECT_FALSE(header->AllowSort());
  // FindColumn answers null for a missing column, which is the expected result here.
  EXPECT_EQ(header->FindColumn(QStringLiteral("sal_order_fQty")), nullptr);
  EXPECT_EQ(s->Grids().Find(QStringLiteral("其他"))->ColumnCount(), 0);
  TVelGridInfo* summary = s->Grids().Find(QStringLiteral("汇总"));
  ASSERT_EQ(summary->ColumnCount(), 2);
  const TVelGridColumnInfo* sum = summary->Column(1);
  EXPECT_EQ(sum->FullName(), QStringLiteral("sal_order_fAmount"));
  EXPECT_EQ(sum->Index(), 1);
  EXPECT_EQ(sum->Width(), 120);
  EXPECT_EQ(sum->SumType(), fvtSum);
  EXPECT_EQ(sum->SortMarker(), smDownEh);
  EXPECT_TRUE(sum->RedWhenNegative());
  // Can be saved is judged per column: this one is switched off, while the first column of the
  // same grid stays on.
  EXPECT_FALSE(sum->CanBeSave());
  EXPECT_TRUE(summary->Column(0)->CanBeSave());
  EXPECT_EQ(summary->Column(0)->Width(), 80);
  EXPECT_EQ(sum->HyperlinkInfo().Parameters().Text(), QStringLiteral("Target=first\r"));

  // Reports: one per name, the last row's hint, the script's class.
  ASSERT_EQ(s->Reports().Count(), 2);
  // Rows with the same name are merged into one report and the later hint replaces the earlier
  // one, where 4.31.01 would add a second report.
  EXPECT_EQ(s->Reports().GetItem(0)->Hint(), QStringLiteral("第二"));
  EXPECT_EQ(s->Reports().GetItem(0)->ReportClassName(), QStringLiteral("TVelOrderReport"));
  EXPECT_EQ(s->Reports().GetItem(1)->ReportClassName(), QString());

  // Published afterwards.
  EXPECT_EQ(s->GlobalParam().GetValue(QStringLiteral("数据信息.数据分片WHERE")).toString(),
            QStringLiteral("sal_order.hSheet = 'S''1'"));
  EXPECT_EQ(s->GlobalParam().GetValue(QStringLiteral("功能信息.逻辑Xml")).toString(), QString());
  // The level is published as its number in text form, here 2 for glAdvanced.
  EXPECT_EQ(s->GlobalParam().GetValue(QStringLiteral("功能信息.功能级别")).toString(), QStringLiteral("2"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

// Builds one script under three database settings. Where a definition has several parameter sets,
// the one for the current database is used: the button gets Mode=access for Access but Mode=server
// and Copy=1 for SQL Server. With no context set, the result is the same as for Access.
TEST_F(BuilderV43102Test, ParametersChosenByDatabaseKind) {
  const QString script = VelFixtureText(QStringLiteral("sales-order.xml"));
  struct Case {
    TVelDatabaseContext* dialect;
    const char* button;
    const char* hyperlink;
  } cases[] = {{&RequireDatabaseContext(dbkAccess), "Mode=access\r", "Target=first\r"},
               {&RequireDatabaseContext(dbkSqlServer), "Mode=server\rCopy=1\r", "Target=server\r"},
               {nullptr, "Mode=access\r", "Target=first\r"}};  // before log-on: Access
  for (const auto& c : cases) {
    // A label for failure output; the null case must not be asked for its kind.
    const QString kind = c.dialect ? DatabaseKindToName(c.dialect->Kind()) : QStringLiteral("initial");
    FreeDependencyChecker();
    // The current context is shared by the whole program. It is set back to null right after the
    // build, because the other tests expect the state before log-on.
    SetCurrentDatabaseContext(c.dialect);
    auto s = Build(script);
    SetCurrentDatabaseContext(nullptr);
    EXPECT_EQ(s->Buttons().GetItem(0)->Parameters().Text(), QString::fromUtf8(c.button)) << kind.toStdString();
    EXPECT_EQ(s->Grids().Find(QStringLiteral("汇总"))->Column(1)->HyperlinkInfo().Parameters().Text(),
              QString::fromUtf8(c.hyperlink))
        << kind.toStdString();
    // The trace parameters are the same under all three settings.
    EXPECT_EQ(s->Traces().GetItem(0)->Parameters().Text(), QStringLiteral("Key=first\r")) << kind.toStdString();
  }
}

// Wildcards are replaced one after another in script order, without regard to case or to where a
// name ends. With Table first, $Table.a becomes t1.a and nothing is left for T. With t first, it
// matches the start of $Table and leaves Xable.a, so a name must come before any shorter name it
// begins with. Filter 1 is read because the binding filter is at 0.
TEST_F(BuilderV43102Test, WildcardOrder) {
  const QString filters = QStringLiteral("<Filters><F Caption=\"x\"><WhereStr>$Table.a = 1</WhereStr></F></Filters>");
  auto first = Build(Script(QStringLiteral("<Wildcards><W Name=\"Table\" Value=\"t1\"/><W Name=\"T\" Value=\"X\"/></Wildcards>") + filters));
  EXPECT_EQ(first->Filters().GetItem(1)->OnWhereString(), QStringLiteral("t1.a = 1"));
  FreeDependencyChecker();
  auto second = Build(Script(QStringLiteral("<Wildcards><W Name=\"t\" Value=\"X\"/><W Name=\"Table\" Value=\"t1\"/></Wildcards>") + filters));
  EXPECT_EQ(second->Filters().GetItem(1)->OnWhereString(), QStringLiteral("Xable.a = 1"));
}

TEST_F(BuilderV43102Test, FailureMessages) {
  // One script or answer with one defect and the exact message it must raise. The levels 7 and -1
  // lie just outside the range, an empty level fails as a number, and the parameters a and A
  // collide because keys ignore case. A related function fails alike with an empty Relations
  // element and with none.
  struct Case {
    QString script;
    QString omit;  // design recordset left out of the answer
    QString error;
  } cases[] = {
      {QStringLiteral("<Function Version=\"4.31.02\"><Attribute><Level>7</Level></Attribute></Function>"), {},
       QStringLiteral("功能级别必须介于 0 与 6 之间")},
      {QStringLiteral("<Function Version=\"4.31.02\"><Attribute><Level>-1</Level></Attribute></Function>"), {},
       QStringLiteral("功能级别必须介于 0 与 6 之间")},
      {QStringLiteral("<Function Version=\"4.31.02\"><Attribute><Level></Level></Attribute></Function>"), {},
       QStringLiteral("“”不是有效的整数值。")},
      {Script({}), QStringLiteral("Grid"), QStringLiteral("不能读取名称为 Grid 的定义信息。")},
      {Script({}), QStringLiteral("SequenceNo"), QStringLiteral("不能读取名称为 SequenceNo 的定义信息。")},
      {Script({}), QStringLiteral("DefaultElement"), QStringLiteral("不能读取名称为 DefaultElement 的定义信息。")},
      {Script({}, QStringLiteral("别的数据")), {}, QStringLiteral("未发现数据 别的数据 的定义。")},
      {Script(QStringLiteral("<RelFunctions><R Function=\"x\"><Relations/></R></RelFunctions>")), {},
       QStringLiteral("必须为相互关联的功能进行字段映射信息的定义。")},
      {Script(QStringLiteral("<RelFunctions><R Function=\"x\"/></RelFunctions>")), {},
       QStringLiteral("必须为相互关联的功能进行字段映射信息的定义。")},
      {Script(QStringLiteral("<Parameters><P Name=\"a\"/><P Name=\"A\"/></Parameters>")), {},
       QStringLiteral("键A已经存在于当前列表中")},
      {Script(QStringLiteral("<Grids><G Name=\"g\"><Columns><C Name=\"c\" DataType=\"Money\"/></Columns></G></Grids>")),
       {}, QStringLiteral("不可识别的数据类型：Money")},
  };
  for (const Case& c : cases) {
    FreeDependencyChecker();
    // Serving is done in each round because the omitted row set differs from case to case.
    Serve(Design.Paramstr(c.omit));
    EXPECT_EQ(ErrorOf(c.script), c.error) << c.script.toStdString();
  }

  // A level of 0 is accepted; a script without Attribute still asks for the design rows.
  Serve(Design.Paramstr());
  auto s = Build(QStringLiteral("<Function Version=\"4.31.02\"><Attribute><Level>0</Level>"
                                "<DataName>销售订单</DataName></Attribute></Function>"));
  // 0 is the lowest level allowed, next to the -1 refused above.
  EXPECT_EQ(s->FunctionInfo().Level(), glAll);
  // Clears the recorded calls so that front() below belongs to the next build.
  Server.ClearCalls();
  TDesignRows noForms;
  // The next script names no data object, and forms, grids and interferes taken from elements
  // would need one. Their rows are removed so that the bare script can be built.
  noForms.Session.Rows.clear();
  noForms.Grid.Rows.clear();
  noForms.Interfere.Rows.clear();
  Serve(noForms.Paramstr());
  s = Build(QStringLiteral("<Function Version=\"4.31.02\"/>"));
  EXPECT_EQ(Server.Calls().front().Method, QStringLiteral("LoadSchema"));
  EXPECT_EQ(s->FunctionInfo().FunctionName(), QString());

  // The server's own message, shown by nobody: the build raises it.
  TVelCallResult failed;
  failed.rststr = QStringLiteral("功能设计不存在");
  // A failed LoadSchema ends the build with an exception, unlike a failed GetParamBind, which is
  // shown in a dialog.
  Server.Answer(QStringLiteral("sys_function"), QStringLiteral("LoadSchema"), failed);
  EXPECT_EQ(ErrorOf(Script({})), QStringLiteral("功能设计不存在"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty());
}

// Two different errors: with no grid at all the function lacks its grid definition, with grids but
// none called Default the message names the missing one.
TEST_F(BuilderV43102Test, HyperlinkInterfereNeedsTheDefaultGrid) {
  Design.Grid.Rows.clear();
  // The interfere is switched off and the default grid is still required, so that check does not
  // depend on the enabled value.
  Design.Interfere.Rows = {{{"sKind", "超链接"}, {"sFullName", "sal_order_sCode"}, {"sEnabled", "否"}}};
  Serve(Design.Paramstr());
  EXPECT_EQ(ErrorOf(Script({})), QStringLiteral("未找到当前功能的GRID定义信息。"));
  Design.Grid.Rows = {{{"sGridName", "Other"}, {"sSourceType", "数据元素"}}};
  Serve(Design.Paramstr());
  EXPECT_EQ(ErrorOf(Script({})), QStringLiteral("未找到名称为“Default”的Grid定义"));
}

// Faults in a data selection interfere are shown as a message and the build goes on. Without a
// function name the edit is left alone. With one, the lookup provider is set before the reference
// is examined, so it stays even if the reference is empty or, as in "sCode", lacks the table name
// and dot. No mappings are made in any of the three cases.
TEST_F(BuilderV43102Test, DataSelectionMessages) {
  struct Case {
    QMap<QString, QVariant> row;
    QString reference;  // of sal_order_sCustomer
    QString message;
    bool lookup;        // the edit got the lookup provider
  } cases[] = {
      {{{"sKind", "数据选择"}, {"sFullName", "sal_order_sCustomer"}, {"sCaption", "客户"}}, "crm_customer.sCode",
       QStringLiteral("未为名称为“客户”的数据选择干涉定义功能名称"), false},
      {{{"sKind", "数据选择"}, {"sFullName", "sal_order_sCustomer"}, {"sSession", "客户档案"}}, "",
       QStringLiteral("字段“sal_order_sCustomer”未定义其字段引用。"), true},
      {{{"sKind", "数据选择"}, {"sFullName", "sal_order_sCustomer"}, {"sSession", "客户档案"}}, "sCode",
       QStringLiteral("字段“sal_order_sCustomer”未定义其引用表名，请在字段引用中以“表名.字段名”这样的格式予以定义。"), true},
  };
  for (const Case& c : cases) {
    FreeDependencyChecker();
    Dialogs.Clear();
    // A fresh set of rows per case, so that a reference or interfere from one round cannot affect
    // the next.
    TDesignRows design;
    // Row 1 has to be the row of sal_order_sCustomer. If the shared element rows are reordered,
    // this index must follow.
    design.Element.Rows[1]["sReference"] = c.reference;
    design.Interfere.Rows = {c.row};
    Serve(design.Paramstr());
    auto s = Build(Script({}));
    EXPECT_EQ(Dialogs.Texts(), QStringList{c.message});
    // Stops the test before front() is called on an empty list.
    ASSERT_FALSE(Dialogs.Messages().empty());
    EXPECT_EQ(Dialogs.Messages().front().Title, QStringLiteral("信息"));
    const TVelEditInfo* edit = s->Forms().GAF()->FindEdit(QStringLiteral("sCustomer"));
    EXPECT_EQ(edit->ProviderType() == dptLookup, c.lookup) << c.message.toStdString();
    EXPECT_EQ(edit->Mappings().Count(), 0);
  }

  // An element the data object lacks (the script's own form has it).
  FreeDependencyChecker();
  Dialogs.Clear();
  TDesignRows design;
  // The script below gives x_sOther an edit in its own form, so the interfere finds a target
  // there, but the data object has no such element.
  design.Interfere.Rows = {{{"sKind", "数据选择"}, {"sFullName", "x_sOther"}, {"sSession", "客户档案"}}};
  Serve(design.Paramstr());
  Build(Script(QStringLiteral("<Sessions><S Name=\"Dlg\"><G><E TableName=\"x\" FieldName=\"sOther\" "
                              "DataType=\"字符串\"/></G></S></Sessions>")));
  EXPECT_EQ(Dialogs.Texts(), QStringList{QStringLiteral("未在数据元素中发现字段“x_sOther”的定义。")});
}

// The builder has a handler for Buttons as soon as it is constructed, so a single further
// registration is already the second one and must throw. No script is built here.
TEST_F(BuilderV43102Test, RegisteringATagTwiceFails) {
  TVelFunctionSchema schema;
  TVelFunctionSchemaBuilderV43102 builder(schema);
  try {
    builder.RegisterNodeHandler(QStringLiteral("Buttons"), [](const TVelScriptElement&) {});
    ADD_FAILURE();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("节点Buttons已经注册。"));
  }
}

// Binding values enter the filter as values, whatever text they hold. -12.5 is a number and stays
// unquoted, "1 OR 1=1" is not one and becomes a quoted text, and the quotes inside the code value
// are doubled.
TEST_F(BuilderV43102Test, BindingValuesStayValues) {
  Server.Answer(QStringLiteral("sys_function"), QStringLiteral("GetParamBind"),
                Rows({"sParamName", "sParamValue"},
                     {{"fAmount", "-12.5"}, {"fQty", "1 OR 1=1"}, {"sCode", "A1' OR '1'='1"}}));
  auto s = Build(Script({}));
  // The conditions follow the order of the elements, sCode, fAmount, fQty, and not the order in
  // which the server returned the bindings.
  EXPECT_EQ(s->Filters().GetItem(0)->OnWhereString(),
            QStringLiteral("(sal_order.sCode = 'A1'' OR ''1''=''1' AND sal_order.fAmount = -12.5 AND "
                           "sal_order.fQty = '1 OR 1=1')"));
}

// Without bindings the schema is still usable, so the server's message is shown in a dialog and
// the build finishes. The region edit then stays enabled and no binding hint is added.
TEST_F(BuilderV43102Test, FailedBindingCallIsNoBuildError) {
  TVelCallResult failed;
  failed.rststr = QStringLiteral("无权读取参数绑定");
  Server.Answer(QStringLiteral("sys_function"), QStringLiteral("GetParamBind"), failed);
  auto s = Build(Script({}));
  EXPECT_EQ(Dialogs.Texts(), QStringList{failed.rststr});
  EXPECT_TRUE(s->Forms().GAF()->FindEdit(QStringLiteral("sRegion"))->Enabled());
  EXPECT_TRUE(s->Hints().isEmpty());
}
