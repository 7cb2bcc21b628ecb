// The flow list (the deploy entries one level below its own path, granted
// ones only, opened modally) and the flow navigation (scenes grouped by
// system, the stored document of a scene in the page view), on the demo
// suite of each engine as the demo user.
#include "RuntimeDemoFixture.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelScript.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelTreeListView.h"
#include "platform/ado/VelConnection.h"
#include "platform/web/widgets/VelTextView.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/VelWebBrowser.h"
#include "runtime/widgets/sys_flow_list_frm.h"
#include "runtime/widgets/sys_flow_navigate_frm.h"
#include "runtime/widgets/sys_maintain_frm.h"

#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace FlowWindowsTest {

// The literals hold UTF-8 bytes, so they are decoded explicitly.
QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(FlowList, PathDepthCountsLevelsBetweenOuterBackslashes) {
  const struct {
    const char* path;
    int depth;
  } cases[] = {{"", 0}, {"  ", 0}, {"\\", 0}, {"业务流程", 1}, {"\\业务流程\\", 1}, {" 业务流程\\ ", 1},
               {"业务流程\\采购", 2}, {"\\业务流程\\采购\\询价", 3}};
  for (const auto& c : cases) EXPECT_EQ(GetPathDepth(SU(c.path)), c.depth) << c.path;
}

// Records of one system stay under one group row in record order; groups
// come in the order they first occur.
TEST(FlowNavigate, ScenesAreGroupedBySystemInFirstSeenOrder) {
  TVelDialogRecorder dialogs;
  Tfrm_sys_flow_navigate w;
  // The window lives on the stack here, so closing it must not delete it.
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.SetFunctionSchema(std::make_shared<TVelFunctionSchema>());
  TVelParameters g;
  g.SetValue(SU("功能信息.显示名称"), SU("销售管理\\流程导航"));
  w.SetGlobalParamstr(g.Str());
  ASSERT_TRUE(w.FormInit());
  // Keeps the delayed load from running, so the rows come from Fill() alone.
  w.DelayTimer()->stop();
  // The title is the last level of the display path, without 销售管理.
  EXPECT_EQ(w.windowTitle(), SU("流程导航"));
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"rid", "sSystem", "sScene", "sPerson"}) rs->AddField(SU(f), TVelFieldType::ftWideString, 100);
  rs->AppendRecord({SU("1"), SU("采购"), SU("询价"), SU("采购员")});
  rs->AppendRecord({SU("2"), SU("销售"), SU("接单"), SU("内勤")});
  rs->AppendRecord({SU("3"), SU("采购"), SU("比价"), SU("主管")});
  w.Fill(VarFromRecordset(rs));
  QStringList lines;
  // Each row becomes one line: two blanks per level, the cells joined by a bar, then # and the
  // scene id. A group row has no id, so its line ends in #. The walk visits a group's scenes
  // before the next group, which lets one flat list check both grouping and order.
  for (TVelTreeNode* n = w.FileList()->TreeView()->Items()->GetFirstNode(); n; n = n->GetNext()) {
    TVelTreeListItem* row = w.FileList()->RowOf(n);
    QStringList cells;
    for (int i = 0; i < row->Count(); ++i) cells << row->GetSubItem(i)->Text();
    lines << QString(n->Level() * 2, QLatin1Char(' ')) + cells.join(QLatin1Char('|')) + SU(" #") + w.SceneId(n);
  }
  EXPECT_EQ(lines, (QStringList{SU("采购 #"), SU("  询价|采购员 #1"), SU("  比价|主管 #3"), SU("销售 #"), SU("  接单|内勤 #2")}));
  // A group row shows the hint and an empty page.
  w.FileList()->TreeView()->SetSelected(w.FileList()->TreeView()->Items()->GetFirstNode());
  // ShowScene() works on the selected row, so the selection has to be set first.
  w.ShowScene();
  EXPECT_EQ(w.TitlePanel()->text(), SU("  请双击上方的列表项显示详细内容"));
  EXPECT_EQ(w.Browser()->Url(), SU("about:blank"));
  EXPECT_TRUE(dialogs.Texts().isEmpty());
}

// A window that keeps the parameters it was opened with.
class TFlowStepForm : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TFlowStepForm, TVelForm)

public:
  using TVelForm::TVelForm;
  // Copies the parameters before the base class runs, so the test sees them as the opener set
  // them.
  bool FormInit() override {
    Given = GlobalParamstr();
    return TVelForm::FormInit();
  }
  // Static because the flow list creates the window itself and the test holds no pointer to it. It
  // keeps the values of the last window opened.
  static inline QVariant Given;
};

// Deploy() and Grant() write rows straight into the suite's tables. The tests add their rows
// before calling Session() and call it again after adding more, then build a new flow list. The
// windows are owned by the returned pointers, which is why delete on close is switched off in each
// helper.
class FlowOnDemoTest : public TVelRuntimeDemoTest {
protected:
  QStringList Scripts() const override {
    return {SU("基础资料-客户资料"), SU("销售管理-销售订单"), SU("销售管理-销售流程"), SU("销售管理-流程导航")};
  }
  // Path serves as the entry's place and, with 的说明 appended, as its hint, which Rows() later shows
  // in the second column. The order number grows with each call, 9001 then 9002, so entries are
  // ordered as they were deployed.
  void Deploy(const char* Path, const char* Function, const char* Visible = "是") {
    VelSuiteBuilder::InsertRow(Conn(), SU("sys_deploy"),
                               {{SU("sSystem"), SU("业务流程")}, {SU("sName"), SU(Path)}, {SU("sFunction"), SU(Function)},
                                {SU("sVisible"), SU(Visible)}, {SU("iLevel"), 1}, {SU("sHint"), SU(Path) + SU("的说明")},
                                {SU("orderno"), 9000 + ++FDeployed}});
  }
  // Gives the demo user 查询 on one deploy path. The grant names the path and not the function
  // behind it, so two entries of the same function are granted separately.
  void Grant(const char* Path) {
    VelSuiteBuilder::InsertRow(Conn(), SU("sys_grant"),
                               {{SU("sUserName"), SU("演示用户")}, {SU("sFunction"), SU(Path)}, {SU("sGrant"), SU("查询")},
                                {SU("iLevel"), 1}, {SU("sHasGrant"), SU("是")}});
  }
  std::unique_ptr<Tfrm_sys_flow_list> FlowList(const QVariant& Global, const QString& OwnPath) {
    auto w = std::make_unique<Tfrm_sys_flow_list>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    TVelParameters p(Global);
    p.AddParamstr(Functions->GetFunctionParamStr(SU("销售管理-销售流程")));
    // Set after the function's own parameters so that nothing from the catalogue replaces it. This
    // path decides which entries the list shows.
    p.SetValue(SU("功能信息.显示名称"), OwnPath);
    w->SetGlobalParamstr(p.Str());
    EXPECT_TRUE(w->FormInit());
    return w;
  }
  std::unique_ptr<Tfrm_sys_flow_navigate> Navigator() {
    auto w = std::make_unique<Tfrm_sys_flow_navigate>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    TVelParameters p(Demo);
    p.AddParamstr(Functions->GetFunctionParamStr(SU("销售管理-流程导航")));
    p.SetValue(SU("功能信息.显示名称"), SU("销售管理\\流程导航"));
    w->SetGlobalParamstr(p.Str());
    w->resize(712, 521);
    EXPECT_TRUE(w->FormInit());
    // Called by hand in place of waiting for the timer, so the scenes are loaded when the helper
    // returns.
    w->tm_delayTimer();
    return w;
  }
  static QStringList Rows(const QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      out << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1);
    return out;
  }
  // Matches the whole caption and gives nullptr when no row has it, which the tests also use to
  // check that an entry is listed.
  static QTreeWidgetItem* Item(const QTreeWidget* list, const QString& caption) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(0) == caption) return list->topLevelItem(i);
    return nullptr;
  }
  // The scene row of that text.
  static TVelTreeNode* Scene(Tfrm_sys_flow_navigate& w, const QString& text) {
    // Group rows are at level 0 and are passed over, so a text that also begins a system name
    // cannot match its group.
    for (TVelTreeNode* n = w.FileList()->TreeView()->Items()->GetFirstNode(); n; n = n->GetNext())
      if (n->Level() == 1 && w.FileList()->RowOf(n)->GetSubItem(0)->Text().startsWith(text)) return n;
    return nullptr;
  }
  void ShowScene(Tfrm_sys_flow_navigate& w, TVelTreeNode* node) {
    w.FileList()->TreeView()->SetSelected(node);
    w.ShowScene();
  }

  // Starts at zero for each test, as gtest builds a new fixture object every time.
  int FDeployed = 0;
};

// Only 询价 and 未实现 pass every condition for the demo user. 比价 lies two levels below, 停用 is not
// visible, 合同 has no grant, and the entry for 采购 is the list's own path.
TEST_P(FlowOnDemoTest, ListsTheGrantedEntriesOneLevelBelowItsOwnPath) {
  Deploy("业务流程\\采购", "基础资料-客户资料");
  Deploy("业务流程\\采购\\询价", "基础资料-客户资料");
  Deploy("业务流程\\采购\\询价\\比价", "销售管理-销售订单");
  Deploy("业务流程\\采购\\停用", "销售管理-销售订单", "否");
  Deploy("业务流程\\采购\\合同", "销售管理-销售订单");
  // Its function is not in the catalogue, yet the entry is deployed and granted, so it is listed
  // and fails only when opened.
  Deploy("业务流程\\采购\\未实现", "采购管理-未实现");
  // 采购其他 begins with the same characters as 采购. A plain prefix comparison without the separator
  // would let this entry in.
  Deploy("业务流程\\采购其他\\询价", "基础资料-客户资料");
  for (const char* path : {"业务流程\\采购\\询价", "业务流程\\采购\\询价\\比价", "业务流程\\采购\\停用", "业务流程\\采购\\未实现"}) Grant(path);
  Session(Demo);
  std::unique_ptr<Tfrm_sys_flow_list> w = FlowList(Demo, SU("业务流程\\采购"));
  EXPECT_EQ(Rows(w->Items()), (QStringList{SU("询价|业务流程\\采购\\询价的说明"), SU("未实现|业务流程\\采购\\未实现的说明")}));
  // A trailing backslash names the same place.
  w = FlowList(Demo, SU("业务流程\\采购\\"));
  EXPECT_EQ(Rows(w->Items()).size(), 2);
  // A function missing from the catalogue: the message, nothing opened.
  w->OpenItem(Item(w->Items(), SU("未实现")));
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("功能“采购管理-未实现”尚未实现")});
  EXPECT_EQ(Dialogs.ModalCount(), 0);
  // The administrator holds every grant.
  Session(Admin);
  w = FlowList(Admin, SU("业务流程\\采购"));
  // 询价, 合同 and 未实现: the missing grant no longer matters, but 停用 stays out because it is not
  // visible.
  EXPECT_EQ(Rows(w->Items()).size(), 3);
  EXPECT_NE(Item(w->Items(), SU("合同")), nullptr);
}

TEST_P(FlowOnDemoTest, TheSalesFlowOpensEachStepModally) {
  Session(Demo);
  std::unique_ptr<Tfrm_sys_flow_list> w = FlowList(Demo, SU("销售流程"));
  EXPECT_EQ(w->Items()->headerItem()->text(0), SU("流转名称"));
  EXPECT_EQ(w->Items()->columnWidth(0), 200);
  QStringList captions;
  for (const QString& row : Rows(w->Items())) captions << row.section(QLatin1Char('|'), 0, 0);
  EXPECT_EQ(captions, (QStringList{SU("客户资料"), SU("销售订单"), SU("销售发货"), SU("应收明细")}));
  // 客户资料 opens in its maintain window with its rows.
  int rows = -1;
  QString shownClass;
  // The handler runs in place of the modal loop, and its return value becomes the modal result.
  // The window exists only during that run, so what the test needs is copied out.
  Dialogs.QueueModal([&](QObject* dialog) {
    auto* form = qobject_cast<Tfrm_sys_maintain*>(dialog);
    if (!form) return int(mrCancel);
    shownClass = QString::fromLatin1(form->metaObject()->className());
    // The query is run directly because the handler returns at once and would not see what the
    // timer does later.
    form->DelayTimer()->stop();
    form->QueryData();
    rows = form->Grid()->Model()->rowCount();
    return int(mrCancel);
  });
  w->OpenItem(Item(w->Items(), SU("客户资料")));
  EXPECT_EQ(Dialogs.ModalCount(), 1);
  EXPECT_EQ(shownClass, SU("Tfrm_sys_maintain"));
  EXPECT_EQ(rows, 8);

  // What a step is given: the catalogue's values, then the entry's system,
  // hint, path and class.
  VelClassRegistry().RegisterClass<TFlowStepForm>();
  // The catalogue hint 目录的提示 differs on purpose from the hint Deploy() writes, so the check below
  // shows which of the two reaches the window.
  VelSuiteBuilder::InsertRow(Conn(), SU("sys_function"),
                             {{SU("sSystem"), SU("业务流程")}, {SU("sFunction"), SU("业务流程-记录")}, {SU("sCaption"), SU("记录")},
                              {SU("sKind"), SU("实体")}, {SU("iLevel"), 1}, {SU("sEnabled"), SU("是")}, {SU("sHint"), SU("目录的提示")},
                              {SU("sClassName"), SU("TFlowStepForm")}});
  Deploy("销售流程\\记录", "业务流程-记录");
  Grant("销售流程\\记录");
  // The new function, entry and grant were added after the first session began, so the session and
  // the list are both built again.
  Session(Demo);
  w = FlowList(Demo, SU("销售流程"));
  Dialogs.QueueModal([](QObject*) { return int(mrOk); });
  w->OpenItem(Item(w->Items(), SU("记录")));
  // The count runs on from the 客户资料 window above, so this is the second one.
  EXPECT_EQ(Dialogs.ModalCount(), 2);
  TVelParameters given(TFlowStepForm::Given);
  EXPECT_EQ(given.GetValue(SU("功能信息.功能名称")).toString(), SU("业务流程-记录"));
  EXPECT_EQ(given.GetValue(SU("功能信息.显示名称")).toString(), SU("销售流程\\记录"));
  EXPECT_EQ(given.GetValue(SU("功能信息.功能提示")).toString(), SU("销售流程\\记录的说明"));
  EXPECT_EQ(given.GetValue(SU("功能信息.所属系统")).toString(), SU("业务流程"));
  EXPECT_EQ(given.GetValue(SU("功能信息.功能类名")).toString(), SU("TFlowStepForm"));
  EXPECT_EQ(given.GetValue(SU("用户信息.用户姓名")).toString(), SU("演示用户"));  // the window's own values first
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(FlowOnDemoTest, ScenesShowTheirStoredDocuments) {
  Session(Demo);
  std::unique_ptr<Tfrm_sys_flow_navigate> w = Navigator();
  TVelCustomTreeView* tree = w->FileList()->TreeView();
  ASSERT_NE(tree->Items()->GetFirstNode(), nullptr);
  EXPECT_EQ(w->FileList()->RowOf(tree->Items()->GetFirstNode())->GetSubItem(0)->Text(), SU("销售管理"));
  EXPECT_EQ(w->FileList()->RowCount(), 3);
  EXPECT_EQ(w->TitlePanel()->text(), SU("  请双击上方的列表项显示详细内容"));
  TVelTreeNode* order = Scene(*w, SU("接单"));
  TVelTreeNode* delivery = Scene(*w, SU("发货"));
  // Both nodes are used through the rest of the test, so it stops here if a scene is missing.
  ASSERT_TRUE(order && delivery);
  EXPECT_EQ(w->FileList()->RowOf(order)->GetSubItem(1)->Text(), SU("销售内勤、销售主管"));

  ShowScene(*w, order);
  EXPECT_EQ(w->TitlePanel()->text(), SU("  接单：客户下单，销售内勤录入并确认销售订单"));
  EXPECT_TRUE(w->Browser()->Browser()->toPlainText().contains(SU("点“增加”录入客户"))) << w->Browser()->Browser()->toPlainText().toStdString();
  EXPECT_TRUE(w->Browser()->Url().endsWith(SU("流程导航.mht")));
  ShowScene(*w, delivery);  // the same file, read anew
  EXPECT_TRUE(w->Browser()->Browser()->toPlainText().contains(SU("按订单发货")));
  EXPECT_FALSE(w->Browser()->Browser()->toPlainText().contains(SU("点“增加”录入客户")));

  // A malformed document: the page view's message, an empty page, and the
  // next scene shows again.
  Conn().Execute(SU("UPDATE sal_flow_scene SET oContent = ? WHERE rid = 2"),
                 {QByteArray("Content-Type: multipart/related; boundary=\"x\"\r\n\r\nno parts here")});
  // The tree still holds the row loaded at the start. The changed document shows up because the
  // content is read from the database each time a scene is shown. It names boundary x but contains
  // no such part, so it cannot be split.
  ShowScene(*w, delivery);
  EXPECT_EQ(Dialogs.Texts().size(), 1);
  EXPECT_TRUE(w->Browser()->Browser()->toPlainText().isEmpty());
  // Emptied so that the last check covers only the steps after the expected message.
  Dialogs.Clear();
  ShowScene(*w, order);
  EXPECT_TRUE(w->Browser()->Browser()->toPlainText().contains(SU("点“增加”录入客户")));
  // An answer of no row: an empty page.
  Conn().Execute(SU("DELETE FROM sal_flow_scene WHERE rid = 2"));
  ShowScene(*w, delivery);
  EXPECT_TRUE(w->Browser()->Browser()->toPlainText().isEmpty());
  // The title still appears although the record is gone, as it is built from the list row and not
  // from the answer.
  EXPECT_EQ(w->TitlePanel()->text(), SU("  发货：仓库按订单发货，财务核对应收"));
  // A group row: the hint and an empty page.
  ShowScene(*w, tree->Items()->GetFirstNode());
  EXPECT_EQ(w->TitlePanel()->text(), SU("  请双击上方的列表项显示详细内容"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

// Runs every TEST_P above once per database engine.
VEL_INSTANTIATE_DB_TEST(FlowOnDemoTest);

}  // namespace FlowWindowsTest

#include "FlowWindowsTest.moc"
