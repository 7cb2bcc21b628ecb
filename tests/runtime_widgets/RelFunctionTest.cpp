// Related child functions below a list: the child's where clause from its
// foreign keys and the tab manager (a child made once per tab, a class not
// derived refused each time, an unknown class named on its tab) and the
// side panel with a recording pane. The demo's panes are tested with the statements.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "definitions/VelBaseAction.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "definitions/VelScript.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "editors/widgets/VelDBGrids.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelActionButton.h"
#include "runtime/widgets/VelFunctionBuilder.h"
#include "runtime/widgets/VelRelChildForm.h"
#include "runtime/widgets/VelRelFunctionManager.h"
#include "runtime/widgets/VelSidebarManager.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "runtime/widgets/sys_rel_list_frm.h"
#include "runtime/widgets/sys_related_mtn_frm.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QSplitter>
#include <QToolButton>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace RelFunctionTest {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

// Records what it is asked to do instead of querying.
class TVelTestRelPane : public TVelRelChildForm {
  Q_OBJECT
  VEL_CLASS(TVelTestRelPane, TVelRelChildForm)

public:
  using TVelRelChildForm::TVelRelChildForm;
  // Counts the calls, so a test can prove that a pane is initialised once however often its tab is
  // refreshed.
  bool FormInit() override {
    ++Inits;
    return true;
  }
  // Receives the clause that Refresh() built from the key values. Each call adds an entry, so the
  // length of the list is also the number of refreshes.
  void RefreshByWhere(const QString& Where) override { Wheres << Where; }
  int Inits = 0;
  QStringList Wheres;
};

// A window class that is no related pane.
class TVelTestPlainForm : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(TVelTestPlainForm, TVelFunctionForm)

public:
  using TVelFunctionForm::TVelFunctionForm;
};

TEST(RelChildForm, WhereFromTheKeys) {
  struct TCase {
    const char* name;
    // One value for each key, matched by position to the AddForeignKey calls below.
    QStringList values;
    const char* where;
  } cases[] = {
      {"numeric and text", {SU("12"), SU("A-1"), SU("x")}, "sal_order_detail.vid = 12 AND sal_order_detail.sCode = 'A-1'"},
      {"quotes doubled", {SU("3"), SU("O'Neil"), SU("")}, "sal_order_detail.vid = 3 AND sal_order_detail.sCode = 'O''Neil'"},
      {"missing values", {SU(""), SU(""), SU("")}, "1 = 0 AND sal_order_detail.sCode = ''"},
      {"not a number", {SU("1 OR 1=1"), SU("B"), SU("")}, "1 = 0 AND sal_order_detail.sCode = 'B'"},
  };
  // A numeric key whose value is empty or no number becomes 1 = 0, so the pane finds no rows
  // instead of all of them. A text key is quoted with inner quotes doubled, and an empty text
  // still gives a comparison.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pane for each case, since Wheres keeps growing.
    TVelTestRelPane pane;
    // The first flag says whether the key restricts the rows, the second whether it is numeric.
    // That is why vid appears without quotes and sCode with them.
    pane.AddForeignKey(SU("sal_order_detail"), SU("vid"), true, true);
    pane.AddForeignKey(SU("sal_order_detail"), SU("sCode"), true, false);
    pane.AddForeignKey(SU("sal_order_detail"), SU("sNote"), false, false);  // carried, not restricting
    pane.Refresh(c.values);
    EXPECT_EQ(pane.Wheres, QStringList{SU(c.where)});
    // The key values can also be read by name, either by the bare field name or by table and field
    // joined with an underscore. A key that does not restrict is included.
    const TVelParameters keys(pane.GetForeignKeyParamStr());
    EXPECT_EQ(keys.GetValue(SU("sNote")).toString(), c.values[2]);
    EXPECT_EQ(keys.GetValue(SU("sal_order_detail_sCode")).toString(), c.values[1]);
  }
  TVelTestRelPane none;
  // Without keys the clause is empty, which means no restriction, and the pane is still refreshed
  // once.
  none.Refresh({});
  EXPECT_EQ(none.Wheres, QStringList{QString()});
  try {
    // The number of values must equal the number of keys. FAIL is reached only if the call does
    // not throw.
    none.Refresh({SU("1")});
    FAIL() << "a value without a key";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), SU("传入的外键值数量与参于外键约束的字段数量不符。"));
  }
}

TEST(RelChildForm, HideForeignKeyFieldsHidesTheKeyColumnsOnly) {
  TVelFunctionSchema schema;
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(SU("Default"));
  for (const char* name : {"bas_contact_iCustomerId", "bas_contact_sName"}) {
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(SU(name));
    column->SetVisible(true);
    grid->AddColumn(std::move(column));
  }
  schema.Grids().Add(std::move(grid));
  TVelTestRelPane pane;
  // The key is given in lower case while the column is bas_contact_iCustomerId: the table and
  // field are joined with an underscore and compared without regard to case.
  pane.AddForeignKey(SU("bas_contact"), SU("icustomerid"), true, true);
  pane.HideForeignKeyFields(schema);
  EXPECT_FALSE(schema.Grids().Default()->Column(0)->Visible());
  EXPECT_TRUE(schema.Grids().Default()->Column(1)->Visible());
}

// Four tabs, one for each outcome: 0 a pane with relations, 1 a class that is no related pane, 2 a
// pane without relations, 3 a class name that is not registered.
class RelManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The infos name their classes as text, so a class has to be registered before the manager can
    // make it.
    VelClassRegistry().RegisterClass<TVelTestRelPane>();
    VelClassRegistry().RegisterClass<TVelTestPlainForm>();
    Info(SU("明细"), SU("TVelTestRelPane"), true);
    Info(SU("其他"), SU("TVelTestPlainForm"), false);
    Info(SU("无关系"), SU("TVelTestRelPane"), false);
    Info(SU("未知"), SU("Tfrm_no_such_pane"), false);
    Panel.resize(400, 252);
    Manager = std::make_unique<TVelRelFunctionManager>(&Panel);
    // The manager is given plain pointers, and the infos stay owned by the fixture.
    for (auto& info : Infos) Manager->Add(info.get());
    Manager->Initialize();
  }
  void Info(const QString& Caption, const QString& ClassName, bool WithRelations) {
    auto info = std::make_unique<TVelRelFunctionInfo>();
    info->SetCaption(Caption);
    info->SetFunctionName(SU("测试-") + Caption);
    info->SetFunctionClassName(ClassName);
    if (WithRelations) {
      // Parent table and field come first, then child table and field. The rpAK relation restricts
      // the child's rows, while the rpCommon one is only carried along with the keys.
      info->AddRelation(SU("sal_order"), SU("vid"), SU("sal_order_detail"), SU("vid"), rpAK);
      // Makes the first key numeric, so the clause reads vid = 12 and not vid = '12'.
      info->Relation(0)->SetIsNumeric(true);
      info->AddRelation(SU("sal_order"), SU("sBillNo"), SU("sal_order_detail"), SU("sBillNo"), rpCommon);
    }
    Infos.push_back(std::move(info));
  }
  // Null both when the tab has no form yet and when its form is of another class.
  TVelTestRelPane* Pane(int Index) { return dynamic_cast<TVelTestRelPane*>(Manager->OpenedForm(Index)); }

  // Members are destroyed in reverse order, so the manager goes before the panel it was built on
  // and before the infos it points to. Keep this order.
  std::vector<std::unique_ptr<TVelRelFunctionInfo>> Infos;
  QWidget Panel;
  std::unique_ptr<TVelRelFunctionManager> Manager;
  TVelDialogRecorder Dialogs;
};

TEST_F(RelManagerTest, TabsMakeTheirChildOnceAndFollowTheRow) {
  ASSERT_EQ(Manager->PageControl()->count(), 4);
  EXPECT_EQ(Manager->PageControl()->tabText(1), SU("其他"));
  // Made without a refresh while disabled.
  Manager->SetEnabled(false);
  // Choosing a tab makes its child even while the manager is disabled, but the child is neither
  // refreshed nor usable.
  Manager->SetActiveIndex(0);
  TVelTestRelPane* pane = Pane(0);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->Inits, 1);
  EXPECT_TRUE(pane->Wheres.isEmpty());
  EXPECT_FALSE(pane->CanUse());
  EXPECT_EQ(TVelParameters(pane->GlobalParamstr()).GetValue(SU("功能信息.功能名称")).toString(), SU("测试-明细"));

  TVelParameters row;
  // The row's values are named by parent table and field, which is how the relations find them:
  // sal_order_vid feeds the child's vid.
  row.SetValue(SU("sal_order_vid"), 12);
  row.SetValue(SU("sal_order_sBillNo"), SU("SO-1"));
  Manager->SetSessionParamstr(row.Str());
  Manager->SetEnabled(true);
  Manager->Refresh();
  // The second refresh must reuse the pane: the clause is recorded twice, while Inits stays at 1
  // and the pointer is the same.
  Manager->Refresh();
  EXPECT_EQ(Pane(0), pane);
  EXPECT_EQ(pane->Inits, 1);
  EXPECT_TRUE(pane->CanUse());
  EXPECT_EQ(pane->Wheres, (QStringList{SU("sal_order_detail.vid = 12"), SU("sal_order_detail.vid = 12")}));
  EXPECT_EQ(TVelParameters(pane->GetForeignKeyParamStr()).GetValue(SU("sBillNo")).toString(), SU("SO-1"));
  // The child also gets the whole parent row, not just the keys.
  EXPECT_EQ(TVelParameters(pane->ParentParamStr()).GetValue(SU("sal_order_sBillNo")).toString(), SU("SO-1"));

  // A class that is no related pane: the message each time, nothing made.
  Manager->SetActiveIndex(1);
  // The refused class leaves no form behind, so choosing the tab again tries again and gives the
  // second message.
  Manager->SetActiveIndex(1);
  EXPECT_EQ(Manager->OpenedForm(1), nullptr);
  ASSERT_EQ(Dialogs.Messages().size(), 2u);
  EXPECT_EQ(Dialogs.Messages()[0].Text, SU("子功能需要从 TVelRelChildForm 派生"));

  // No relations: an empty where.
  Manager->SetActiveIndex(2);
  ASSERT_NE(Pane(2), nullptr);
  // The manager is enabled by now, so choosing the tab both makes the pane and refreshes it once.
  EXPECT_EQ(Pane(2)->Wheres, QStringList{QString()});

  // A class this program does not have: its tab says so, the parent works on.
  Dialogs.Clear();
  Manager->SetActiveIndex(3);
  EXPECT_EQ(Manager->OpenedForm(3), nullptr);
  EXPECT_TRUE(Dialogs.Messages().empty());
  // The error is a label on the tab's own page, found by its object name.
  QLabel* error = Manager->PageControl()->widget(3)->findChild<QLabel*>(SU("lbl_rel_error"));
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->text().contains(SU("Tfrm_no_such_pane"))) << error->text().toStdString();
}

// The side panel beside a list: 附件 and 业务流程 read their keys under the
// row's own field names and refresh only while the panel is expanded.
TEST(SidebarManager, ShowsTheRowOnlyWhileExpanded) {
  TVelDialogRecorder dialogs;
  VelClassRegistry().RegisterClass<TVelTestRelPane>();
  QSplitter host(Qt::Horizontal);
  // The list's place is taken by a plain widget. The side panel becomes the second part of the
  // splitter, hence handle(1) and sizes()[1] below.
  host.addWidget(new QWidget(&host));
  host.resize(800, 300);
  TVelSidebarManager side(&host);
  TVelParameters global;
  global.SetValue(SU("功能信息.功能名称"), SU("销售管理-销售订单"));
  side.SetGlobalParamstr(global.Str());
  side.Initialize();  // nothing added: no panel
  EXPECT_TRUE(side.HostPanel()->isHidden());
  side.AddAttachment(SU("sal_order"));
  side.AddFunctionFlow(SU("sal_order"));
  side.Initialize();
  EXPECT_FALSE(side.HostPanel()->isHidden());
  EXPECT_FALSE(side.Expanded());
  EXPECT_EQ(side.ActiveIndex(), -1);
  EXPECT_FALSE(host.handle(1)->isEnabled());  // locked while collapsed
  ASSERT_EQ(side.Count(), 2);
  EXPECT_EQ(side.Tabs()->PageControl()->tabText(0), SU("附件"));
  EXPECT_EQ(side.Tabs()->PageControl()->tabText(1), SU("业务流程"));
  EXPECT_EQ(side.FunctionFlowInfo()->FunctionName(), SU("销售管理-销售订单"));

  // Until their windows exist the two tabs give the derivation message
  // (and make nothing); the recording pane stands in for them below.
  side.ToggleButton()->click();
  EXPECT_EQ(side.Tabs()->OpenedForm(0), nullptr);
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text, SU("子功能需要从 TVelRelChildForm 派生"));
  // Collapses the panel again. The refused tab made no form, so the class names can still be
  // changed before the next expansion.
  side.ToggleButton()->click();
  side.AttachmentInfo()->SetFunctionClassName(SU("TVelTestRelPane"));
  side.FunctionFlowInfo()->SetFunctionClassName(SU("TVelTestRelPane"));

  TVelParameters row;
  // The two tabs use different keys of the same row: the attachments look for rid 12 and the flow
  // for vid 7. Neither key is marked numeric, so both clauses quote the value.
  row.SetValue(SU("rid"), 12);
  row.SetValue(SU("vid"), 7);
  side.SetSessionParamstr(row.Str());
  side.Refresh();  // collapsed: nothing
  EXPECT_EQ(side.Tabs()->OpenedForm(0), nullptr);

  // Expanding chooses a tab, makes its pane and refreshes it with the row that was set while the
  // panel was collapsed.
  side.ToggleButton()->click();  // the first tab chosen
  ASSERT_TRUE(side.Expanded());
  EXPECT_TRUE(host.handle(1)->isEnabled());
  EXPECT_GE(host.sizes()[1], TVelSidebarManager::PanelWidth);
  auto* files = dynamic_cast<TVelTestRelPane*>(side.Tabs()->OpenedForm(0));
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->Wheres, QStringList{SU("sys_attach_file.iRid = '12'")});
  EXPECT_EQ(TVelParameters(files->ParentParamStr()).GetValue(SU("rid")).toInt(), 12);
  // Changing the tab makes and refreshes the second pane without a call to Refresh().
  side.Tabs()->PageControl()->setCurrentIndex(1);
  EXPECT_EQ(side.ActiveIndex(), 1);
  auto* flow = dynamic_cast<TVelTestRelPane*>(side.Tabs()->OpenedForm(1));
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->Wheres, QStringList{SU("sys_flow_to.iRefId = '7'")});
  EXPECT_EQ(TVelParameters(flow->ParentGlobalParamStr()).GetValue(SU("功能信息.功能名称")).toString(), SU("销售管理-销售订单"));

  side.ToggleButton()->click();  // collapsed: a refresh does nothing
  side.Refresh();
  EXPECT_EQ(flow->Wheres.size(), 1);
  row.SetValue(SU("vid"), 8);
  // While collapsed the new row is only remembered. The clause with vid 8 appears after the panel
  // is expanded again.
  side.SetSessionParamstr(row.Str());
  side.ToggleButton()->click();  // expanded again: the tab chosen last, for the new row
  EXPECT_EQ(side.ActiveIndex(), 1);
  EXPECT_EQ(flow->Wheres, (QStringList{SU("sys_flow_to.iRefId = '7'"), SU("sys_flow_to.iRefId = '8'")}));
  // Only the active tab follows the row, so the attachments still hold the single clause of the
  // first row.
  EXPECT_EQ(files->Wheres.size(), 1);
  EXPECT_EQ(files->Inits, 1);
  side.SetEnabled(false);
  EXPECT_FALSE(side.Enabled());
  EXPECT_FALSE(side.Tabs()->PageControl()->isEnabled());
}

// Which related functions a list puts in its side panel.
TEST(SidebarManager, CaptionsOfTheFunctionParameter) {
  EXPECT_TRUE(VelSidebarCaptions(QVariant()).isEmpty());
  EXPECT_EQ(VelSidebarCaptions(SU("客户")), QStringList{SU("客户")});
  // The names may be separated by a comma, a full-width semicolon or an enumeration comma. Spaces
  // around a name are cut off, and the empty part after the last separator is dropped.
  EXPECT_EQ(VelSidebarCaptions(SU(" 客户 , 附件；联系人、 ")), (QStringList{SU("客户"), SU("附件"), SU("联系人")}));
}

}  // namespace RelFunctionTest

#include "RelFunctionTest.moc"
