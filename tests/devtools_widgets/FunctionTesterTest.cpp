// The function tester on the demo suite of each engine: a function that
// cannot load, a failed dependency, the action, report and icon steps on a
// small fixture function, the dictionary, numbering and lookup steps of the
// demo's sales order; and the window 功能测试 offscreen.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "definitions/VelDependencyChecker.h"
#include "core/VelClassRegistry.h"
#include "definitions/VelScript.h"
#include "devtools/widgets/VelDevtoolsClasses.h"
#include "devtools/widgets/VelFunctionTester.h"
#include "devtools/widgets/VelResultFilterBar.h"
#include "devtools/widgets/sys_function_test_config_frm.h"
#include "devtools/widgets/sys_function_test_frm.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"

#include <QLabel>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace FunctionTester {

// Runs the function tester against a demo database, first directly and then through its window.
// Setup logs on, files small fixture functions with deliberate defects beside scripts of the demo,
// and keeps the logon parameters for the tests. The direct tests reduce each reported finding to
// one text line and compare whole lists, so both the order and the absence of further findings are
// checked. The window test goes through selection, abort, filter and export in one sequence, where
// later steps use the results of earlier ones.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A function script of the fixture: attribute children and buttons.
QString Script(const char* Function, const char* Attributes, const char* Body) {
  // The function name fills %1 in two places, the attribute children fill %2 and the body fills
  // %3. The three texts go into a single arg() call, which replaces them in one pass, so a percent
  // sign inside one of them is not taken for a placeholder.
  return U(R"(<?xml version="1.0" encoding="UTF-8"?>
<Function Version="4.31.02">
	<Attribute>
		<System>销售管理</System>
		<Function>%1</Function>
		<Caption>%1</Caption>
		<Kind>实体</Kind>
		<Group>功能</Group>
		<ClassName>Tfrm_sys_maintain</ClassName>
		<Level>1</Level>
		<DataName>bas_customer</DataName>
		%2
	</Attribute>
	%3
</Function>
)")
      .arg(U(Function), U(Attributes), U(Body));
}

class FunctionTesterTest : public TVelDemoSuiteTest {
protected:
  // Limits the demo data to the company rows; the functions needed are uploaded in SetUp.
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    // A skip or a fatal failure in the base SetUp ends only that function. Without this check the
    // code below would go on without a usable database.
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterDevtoolsClasses();
    // The dependency checker is shared state. It is freed here and again in TearDown, so a test
    // does not see what an earlier one left in it.
    FreeDependencyChecker();
    TVelParameters g(LogOn(U("Admin"), U("admin1")));
    // An empty parameter list means the logon failed, and nothing after this could work.
    ASSERT_GT(g.Count(), 0);
    // Points the icon folder at an empty temporary directory, which is why the icon check finds
    // every icon it looks for missing.
    g.SetValue(U("运行信息.Icon目录"), Icons.path() + U("/"));
    g.SetValue(U("帐套信息.帐套名称"), U("试用帐套"));
    Admin = g.Str();
    // The fixture's scripts name classes that are no actions: filed as a
    // program that links no actions files them.
    TVelClassRegistry none;
    TVelScriptManager fixtures;
    fixtures.SetGlobalParamstr(Admin);
    fixtures.SetClassRegistry(&none);
    fixtures.SetSkipUnknownActions(true);
    // Depends on a function that does not exist, so it loads but fails the dependency check.
    fixtures.Upload(Script("测试-依赖", "<Dependency>没有的功能</Dependency>", ""));
    for (const char* name : {"销售管理-销售订单", "基础资料-客户资料", "销售管理-商品选择"})
      fixtures.UploadFile(SourceDir() + U("/data/demo/Script/功能设计-") + U(name) + U(".txt"));
    // Each field has its own purpose. sCode names a missing number sequence. sName names a missing
    // dictionary and has the wrong type. sAddress is too short, 100 where 200 is expected, and
    // looks up in a missing function. sPhone has the wrong type and length, but its lookup uses an
    // existing function and a condition that already begins with "where".
    fixtures.Upload(Script("测试-编辑", "", R"(<Sessions>
		<Session Name="GAF">
			<Group Caption="基本信息">
				<Edit FieldName="sCode" TableName="bas_customer" Caption="编号" DataType="字符串" MaxLength="20" SequenceNo="没有的编号"/>
				<Edit FieldName="sName" TableName="bas_customer" Caption="名称" DataType="整数" DataDicName="没有的字典"/>
				<Edit FieldName="sAddress" TableName="bas_customer" Caption="地址" DataType="字符串" MaxLength="100">
					<Lookup><SrcFunction>没有的功能</SrcFunction><WhereStr></WhereStr></Lookup>
				</Edit>
				<Edit FieldName="sPhone" TableName="bas_customer" Caption="电话" DataType="字符串" MaxLength="30">
					<Lookup><SrcFunction>基础资料-客户资料</SrcFunction><WhereStr>where 1 = 1</WhereStr></Lookup>
				</Edit>
			</Group>
		</Session>
	</Sessions>)"));
    // The separator and the invisible button must give no finding, even though the invisible one
    // names an unknown class. The other four cover no class, an unknown class, a window in place
    // of an action, and an action that cannot be tested automatically.
    fixtures.Upload(Script("测试-按钮", "", R"(<Buttons>
		<Button Caption="\-\"/>
		<Button Caption="隐藏" ClassName="TNoSuchAction" Visible="否"/>
		<Button Caption="无类"/>
		<Button Caption="未知" ClassName="TNoSuchAction"/>
		<Button Caption="窗口" ClassName="Tfrm_ccp_data_check"/>
		<Button Caption="打印" ClassName="Tccp_data_check"/>
	</Buttons>)"));
    TVelScriptManager scripts;
    // This manager keeps its default registry, unlike the one for the fixtures. It files the
    // tester's own function, which the window test opens.
    scripts.SetGlobalParamstr(Admin);
    scripts.UploadFile(SourceDir() + U("/data/Script/功能设计-系统设计-功能测试.txt"));
    // A failed upload would show as a message, so an empty list means that the fixtures were
    // filed.
    ASSERT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  }
  void TearDown() override {
    FreeDependencyChecker();
    // The hook and the export handler are static and outlive a test. Left in place, the export
    // handler would refer to a local string that no longer exists.
    Tfrm_sys_function_test::SetTesterHook({});
    TVelDBGridEh::SetExportHandler({});
    TVelDemoSuiteTest::TearDown();
  }
  // Tests one function with the chosen steps and returns each finding as
  // "step|item|result|reason". An empty item gives two bars in a row, as in "报表检查||错误|缺少报表", and a
  // passed step ends in a bar. The last callback argument is dropped.
  QStringList Run(const QString& Function, const QStringList& Items) {
    QStringList lines;
    TVelFunctionTester tester;
    tester.SetGlobalParamstr(Admin);
    tester.SetTestItems(Items);
    tester.SetOnReport([&](void*, const QString& Name, const QString& Item, TVelTestResult Result, const QString& Reason,
                           const QString&) { lines << Name + U("|") + Item + U("|") + FunctionTestResultName(Result) + U("|") + Reason; });
    tester.Test(Function);
    return lines;
  }
  QVariant Admin;
  QTemporaryDir Icons;
  TVelDialogRecorder Dialogs;
};

TEST(FunctionTestResults, Names) {
  // The two words are easy to confuse: 通过 is the success, while 成功 reads as trHint.
  EXPECT_EQ(FunctionTestResultFromName(U("通过")), trSuccess);
  EXPECT_EQ(FunctionTestResultFromName(U("成功")), trHint);
  EXPECT_EQ(FunctionTestResultName(trError), U("错误"));
  TVelFunctionTester tester;
  EXPECT_EQ(tester.StepNames(), (QStringList{U("数据字典"), U("流水编号"), U("窗体检查"), U("功能按钮"), U("图标检查"), U("数据选择"),
                                             U("功能节点"), U("报表检查"), U("报表内容检查"), U("数据交接字段映射检查")}));
}

TEST_P(FunctionTesterTest, AFunctionThatCannotLoadOrDependsOnAMissingOneGivesOneLine) {
  const QStringList all = TVelFunctionTester().StepNames();
  // Ten steps are requested and still one line is expected: a function that cannot be read ends
  // the test before its steps begin.
  const QStringList missing = Run(U("没有的功能"), all);
  ASSERT_EQ(missing.size(), 1);
  EXPECT_TRUE(missing[0].startsWith(U("读取功能定义||错误|"))) << missing[0].toStdString();
  EXPECT_EQ(Run(U("测试-依赖"), all), QStringList{U("依赖检查||警告|当前功能无法通过依赖检查，不能对该功能进行自动测试")});
}

TEST_P(FunctionTesterTest, ButtonsReportsAndIconsOfAFixtureFunction) {
  // Four lines come from the buttons and one from the missing reports. The mapping step is
  // requested as well and adds no line.
  const QStringList lines = Run(U("测试-按钮"), {U("功能按钮"), U("报表检查"), U("数据交接字段映射检查")});
  EXPECT_EQ(lines, (QStringList{U("功能按钮|无类|错误|未指定类名"), U("功能按钮|未知|错误|类 TNoSuchAction 不存在。"),
                                U("功能按钮|窗口|错误|按钮类必须派生自TVelBaseAction"),
                                U("功能按钮|打印|提示|该操作不支持自动测试，需要进行手工测试"), U("报表检查||错误|缺少报表")}));
  // All missing icons are gathered in one warning, so the captions are counted inside that line
  // and each must appear once.
  const QStringList icons = Run(U("测试-按钮"), {U("图标检查")});
  ASSERT_EQ(icons.size(), 1);
  EXPECT_TRUE(icons[0].startsWith(U("图标检查|图标检查|警告|缺少图标："))) << icons[0].toStdString();
  for (const char* name : {"无类", "未知", "窗口"}) EXPECT_EQ(icons[0].count(U(name)), 1) << name;
}

// The expected lines follow the order of the requested steps, then that of the fields. sCode has
// no line in the form check, so its type and length of 20 are accepted; sPhone is sent as 字符串 with
// 30 and is told 电话 with 40.
TEST_P(FunctionTesterTest, DictionariesNumberingFormsAndLookupsOfAFixtureFunction) {
  // A missing dictionary still allows the step's success line; a lookup
  // condition "where …" is sent as it is (the one that passes).
  EXPECT_EQ(Run(U("测试-编辑"), {U("数据字典"), U("流水编号"), U("窗体检查"), U("数据选择")}),
            (QStringList{U("数据字典|没有的字典|错误|未进行字典的定义"), U("数据字典||通过|"), U("流水编号|没有的编号|错误|未进行流水号定义"),
                         U("窗体检查|GAF中的sName|错误|数据类型应该为：字符串 字段长度应该为：100 "),
                         U("窗体检查|GAF中的sAddress|错误|字段长度应该为：200 "),
                         U("窗体检查|GAF中的sPhone|错误|数据类型应该为：电话 字段长度应该为：40 "),
                         U("数据选择|GAF中的sAddress|错误|功能“没有的功能”不存在。")}));
}

// The numbering and report content steps are requested too and give no line, so a step without
// findings does not always report a success.
TEST_P(FunctionTesterTest, DictionariesNumberingAndLookupsOfTheSalesOrder) {
  // Its two lookups run on the server with their conditions; its unit
  // dictionary has no reference.
  EXPECT_EQ(Run(U("销售管理-销售订单"), {U("数据字典"), U("流水编号"), U("数据选择"), U("报表内容检查")}),
            (QStringList{U("数据字典|计量单位|提示|未定义字典引用"), U("数据字典||通过|"), U("数据选择||通过|")}));
}

TEST_P(FunctionTesterTest, TheWindowTestsTheSelectedFunctionAndSavesItsResults) {
  TVelParameters g(Admin);
  // The window takes its own function from these parameters, so it must name the script uploaded
  // at the end of SetUp.
  g.SetValue(U("功能信息.功能名称"), U("系统设计-功能测试"));
  auto form = std::make_unique<Tfrm_sys_function_test>();
  form->SetGlobalParamstr(g.Str());
  form->FormInit();
  TVELDBGrids* list = form->grd_sys_data;
  ASSERT_GT(list->_RowCount(), 0);
  EXPECT_TRUE(form->btn_start->isEnabled());
  // 所选功能 without a selection: nothing runs.
  auto choose = [&](bool Selected, const QStringList& Items) {
    // Queues the handling of the configuration dialog for the next click on start. Selected and
    // Items are captured by value, because the handler runs after this call has returned.
    Dialogs.QueueModal([=](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_function_test_config*>(o);
      if (!d) return int(mrCancel);
      // This click has to leave the items unticked, since the loop below only adds ticks. With
      // further steps ticked, the button findings would join the single result row expected later.
      d->chkSelectAll->click();
      for (int i = 0; i < d->lstItems->count(); ++i)
        if (Items.contains(d->lstItems->item(i)->text())) d->lstItems->item(i)->setCheckState(Qt::Checked);
      (Selected ? d->rdoSelected : d->rdoAll)->setChecked(true);
      // The dialog's OK handler runs before mrOk is returned, while the controls still hold the
      // choices made here.
      d->btnOKClick();
      return int(mrOk);
    });
  };
  // Set_Row counts from 1 and SelectRows from 0, hence r - 1. With the function in row 5, the
  // selection becomes {4}.
  for (int r = 1; r <= list->_RowCount(); ++r) {
    list->Set_Row(r);
    if (list->GetFieldValue(U("sys_function_sFunction")).toString() == U("测试-按钮")) list->SelectRows({r - 1});
  }
  choose(true, {U("报表检查")});
  form->btn_start->click();
  TVelDBGrid* results = form->grdResult();
  ASSERT_EQ(results->RowCount(), 1);
  results->Set_Row(1);
  EXPECT_EQ(results->GetFieldValue(U("sFunction")).toString(), U("测试-按钮"));
  EXPECT_EQ(results->GetFieldValue(U("sSystem")).toString(), U("销售管理"));
  EXPECT_EQ(results->GetFieldValue(U("sTestName")).toString(), U("报表检查"));
  EXPECT_EQ(results->GetFieldValue(U("sResult")).toString(), U("错误"));
  EXPECT_EQ(results->GetFieldValue(U("sError")).toString(), U("缺少报表"));
  // The result colour must equal the one shown beside the error filter, so that the panel can
  // serve as a legend for the grid.
  EXPECT_EQ(form->ResultColor(trError), form->Panel2->spError->palette().color(QPalette::Window));

  // The selection is emptied, so there is nothing to run. The previous result row must stay and
  // not be cleared by the start.
  list->SelectRows({});
  choose(true, {U("报表检查")});
  form->btn_start->click();
  EXPECT_EQ(results->RowCount(), 1);  // the previous results stay

  // Stopped at once: the first function only.
  Tfrm_sys_function_test::SetTesterHook([](TVelFunctionTester& Tester) {
    // Sets the abort flag at the first progress report. The inner lambda keeps a reference to the
    // tester, which is valid because it is called by that same tester.
    Tester.SetOnProgress([&Tester](void*, const QString&, int, int) { Tester.SetAbort(true); });
  });
  // All functions are chosen here, so a run that ignored the abort could bring more than one
  // result row.
  choose(false, {U("报表检查")});
  form->btn_start->click();
  EXPECT_LE(results->RowCount(), 1);
  // Removed at once, otherwise the next run would be aborted as well.
  Tfrm_sys_function_test::SetTesterHook({});

  // The filter: passed only hides the error.
  choose(true, {U("报表检查")});
  // The selection was emptied above, so the fixture function has to be found and selected again.
  for (int r = 1; r <= list->_RowCount(); ++r) {
    list->Set_Row(r);
    if (list->GetFieldValue(U("sys_function_sFunction")).toString() == U("测试-按钮")) list->SelectRows({r - 1});
  }
  form->btn_start->click();
  ASSERT_EQ(results->RowCount(), 1);
  // Switching off error, warning and hint leaves 通过 as the only result shown, which hides the
  // single error row.
  form->Panel2->chkShowError->click();
  form->Panel2->chkShowWarning->click();
  form->Panel2->chkShowHint->click();
  EXPECT_EQ(form->ResultFilter(), U("sResult = '通过'"));
  EXPECT_EQ(results->RowCount(), 0);
  // With the last box off as well, the row is back: no box ticked means no filter, not an empty
  // list.
  form->Panel2->chkShowPassed->click();
  EXPECT_EQ(results->RowCount(), 1);

  QString proposed;
  // Takes the place of the real export: it notes the proposed file name and reports success, so
  // the window goes on to its closing message.
  TVelDBGridEh::SetExportHandler([&](TVelDBGridEh*, const QString& File, const QList<int>&) {
    proposed = File;
    return true;
  });
  form->btn_export->click();
  EXPECT_TRUE(proposed.startsWith(U("功能测试结果-")) && proposed.endsWith(U(".xlsx"))) << proposed.toStdString();
  // The list covers the whole test, so this also shows that neither the start without a selection
  // nor the aborted run raised a message.
  EXPECT_EQ(Dialogs.Texts(), QStringList{U("数据保存完毕")});
}

// Needed for the TEST_P cases above, which do not run without an instantiation. The plain TEST for
// the result names is independent of it and needs no database.
VEL_INSTANTIATE_DB_TEST(FunctionTesterTest);

}  // namespace FunctionTester
