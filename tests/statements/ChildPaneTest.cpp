// The related child panes, the bill-of-materials action and the query tree
// against a recording fake business server: the conditions each pane
// sends, the toolbar of a pane that cannot be used, the grid's keys and
// double click, the coloured tree of a recursive query, the function a BOM
// button names, and a query tree read one expanded node at a time.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "core/VelClassRegistry.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelTreeListView.h"
#include "runtime/widgets/VelActionButton.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "statements/widgets/VelBOMQuery.h"
#include "statements/widgets/VelQueryTreeView.h"
#include "statements/widgets/VelStatementClasses.h"
#include "statements/widgets/sys_child_bom_query_frm.h"
#include "statements/widgets/sys_child_data_list_frm.h"
#include "statements/widgets/sys_child_maintain_frm.h"
#include "statements/widgets/sys_child_statement_frm.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include "StatementTestSupport.h"

namespace ChildPaneTest {

// A toolbar action that does nothing.
class TVelTestPaneAction : public TVelActionButton {
  // The class adds no behaviour of its own. The registry has to know it by this name before a pane
  // builds its toolbar, because the schema's buttons refer to it only as text.
  VEL_CLASS(TVelTestPaneAction, TVelActionButton)
public:
  // Hands straight on to the base class, so the buttons in these tests have no effect beyond what
  // the base does.
  TVelActionResult Execute(QVariant& rec) override { return TVelActionButton::Execute(rec); }
};

// Table T: columns T_rid, T_a, T_sName; buttons 增加, 修改, 删除; one
// filter "$Table.sName = 'x'" ticked when Filtered.
std::shared_ptr<TVelFunctionSchema> Schema(bool Filtered) {
  // Each call builds a fresh schema, so a pane that hides its key columns changes its own copy and
  // not that of another pane.
  auto schema = std::make_shared<TVelFunctionSchema>();
  auto data = std::make_unique<TVelDataInfo>();
  data->SetName(SU("T"));
  data->SetTableName(SU("T"));
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(SU("Default"));
  for (const char* name : {"T_rid", "T_a", "T_sName"}) {
    auto e = std::make_unique<TVelElementInfo>();
    e->SetFullName(SU(name));
    data->AddElement(std::move(e));
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(SU(name));
    // Drops the two characters "T_", so T_sName is captioned sName.
    column->SetCaption(SU(name).mid(2));
    column->SetWidth(50);
    column->SetVisible(true);
    column->SetDataType(dtString);
    grid->AddColumn(std::move(column));
  }
  // The elements and columns have to be in place before these two moves, since data and grid are
  // null afterwards.
  schema->Datas().Add(std::move(data));
  schema->Grids().Add(std::move(grid));
  for (const char* caption : {"增加", "修改", "删除"}) {
    auto button = std::make_unique<TVelButtonInfo>();
    button->SetCaption(SU(caption));
    // This text must match the class registered in SetUp of the fixture. A renamed class needs the
    // change in both places.
    button->SetActionClassName(SU("TVelTestPaneAction"));
    button->SetVisible(true);
    schema->Buttons().Add(std::move(button));
  }
  auto filter = std::make_unique<TVelFilterInfo>();
  filter->SetCaption(SU("只看x"));
  // $Table stands for the table name: with table T the condition reaches the server as T.sName =
  // 'x'.
  filter->SetOnWhereString(SU("$Table.sName = 'x'"));
  // Only the tick differs between the two schemas. The filter is visible and enabled in both, so a
  // test sees the effect of the tick alone.
  filter->SetChecked(Filtered);
  filter->SetEnabled(true);
  filter->SetVisible(true);
  schema->Filters().Add(std::move(filter));
  return schema;
}

// A pane on that schema that records the actions it is asked to run.
template <class TPane>
class TTestPane : public TPane {
public:
  // The tests keep panes on the stack. With delete-on-close left on, closing one would make Qt
  // delete an object that was not allocated with new.
  explicit TTestPane(bool Filtered = false) : FFiltered(Filtered) { this->setAttribute(Qt::WA_DeleteOnClose, false); }
  std::shared_ptr<TVelFunctionSchema> CreateOwnSchema() override {
    auto schema = Schema(FFiltered);
    // The key must already be declared with AddForeignKey when this runs, or there is no key
    // column to hide. The "this->" is needed because the base class depends on the template
    // parameter.
    this->HideForeignKeyFields(*schema);
    return schema;
  }
  // Notes the caption instead of running the action and reports success, so a test can check which
  // action a key or double click leads to.
  bool InvokeAction(const QString& Action) override {
    Invoked << Action;
    return true;
  }
  QStringList Invoked;

private:
  // Read when the schema is built, so the choice is made in the constructor and cannot change for
  // a pane that is already open.
  bool FFiltered;
};

// Builds the global parameter string that a pane is opened with: user level, function, table and
// SQL text. An empty Slice leaves its entry out altogether, which is how the "key only" case gets
// a condition without T.hSheet.
QVariant Global(const QString& Slice = QString()) {
  TVelParameters g;
  g.SetValue(SU("用户信息.用户级别"), SU("3"));
  g.SetValue(SU("功能信息.所属系统"), SU("测试"));
  g.SetValue(SU("功能信息.功能名称"), SU("测试-明细"));
  g.SetValue(SU("功能信息.显示名称"), SU("测试\\明细"));
  g.SetValue(SU("数据信息.表名"), SU("T"));
  g.SetValue(SU("数据信息.Sql字符串"), SU("SELECT * FROM T"));
  if (!Slice.isEmpty()) g.SetValue(SU("数据信息.数据分片"), Slice);
  return g.Str();
}

// Builds a server reply with result 1 and the recordset in rstrs. Each list in Values must follow
// the order of Fields. Only __Level__ is an integer field; the others are text of width 40, so a
// number such as 5 is stored in a text column.
TVelCallResult Rows(const QStringList& Fields, const QList<QVariantList>& Values) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : Fields)
    rs->AddField(f, f == SU("__Level__") ? TVelFieldType::ftInteger : TVelFieldType::ftWideString, 40);
  for (const QVariantList& v : Values) rs->AppendRecord(v);
  TVelCallResult r;
  r.result = 1;
  r.rstrs = QVariant::fromValue(rs);
  return r;
}

class ChildPaneTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterRuntimeClasses();
    RegisterStatementClasses();
    // Registered before any pane is opened, so that the class name in the schema's buttons can be
    // resolved.
    VelClassRegistry().RegisterClass<TVelTestPaneAction>();
    // The same two rows come back whatever condition is sent. The tests therefore judge a query by
    // the session it carried, and the row count of 2 only shows that the answer reached the grid.
    FServer.Answer(SU("sys_data"), SU("query"),
                   Rows({SU("T_rid"), SU("T_a"), SU("T_sName")}, {{1, 5, SU("x")}, {2, 5, SU("y")}}));
  }
  template <class TPane>
  void Open(TTestPane<TPane>& Pane, const QVariant& G = Global()) {
    // The global string and the key on T.a go in before FormInit, and the pane is made usable
    // last. Refresh then takes one value for each key, here a single "5".
    Pane.SetGlobalParamstr(G);
    Pane.AddForeignKey(SU("T"), SU("a"), true, true);
    Pane.FormInit();
    Pane.SetCanUse(true);
  }
  // Searches from the newest call backwards, ignoring case in the method name. Calls() is copied
  // into a local, so popping entries leaves the server's record as it was. Without a match the
  // result is a default-constructed call.
  TVelFakeCall LastCall(const QString& Method) const {
    for (auto calls = FServer.Calls(); !calls.empty(); calls.pop_back())
      if (calls.back().Method.compare(Method, Qt::CaseInsensitive) == 0) return calls.back();
    return {};
  }
  // Reads one named value from the session that went along with the newest call of Method.
  QString LastSession(const QString& Method, const QString& Name) const {
    return TVelParameters(LastCall(Method).Session).GetValue(Name).toString();
  }

  TVelTestFakeServer FServer;
  // Collects the messages shown during a test. Several tests end by checking that there were none,
  // and print the texts if there were.
  TVelDialogRecorder FDialogs;
};

// The condition is the key, then the data slice, then the ticked filter, joined with AND behind
// one " WHERE ". Key 5, slice 01 and the filter give " WHERE T.a = 5 AND T.hSheet = '01' AND
// T.sName = 'x'". The slice is quoted as text, and a quote inside it is doubled: 0'1 becomes
// '0''1'.
TEST_F(ChildPaneTest, MaintainPaneJoinsKeySliceAndFilter) {
  struct TCase {
    const char* name;
    const char* slice;
    bool filtered;
    const char* where;
  } cases[] = {
      {"key only", "", false, " WHERE T.a = 5"},
      {"key and slice", "01", false, " WHERE T.a = 5 AND T.hSheet = '01'"},
      {"with the filter panel", "01", true, " WHERE T.a = 5 AND T.hSheet = '01' AND T.sName = 'x'"},
      {"a quote in the slice", "0'1", false, " WHERE T.a = 5 AND T.hSheet = '0''1'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pane for each case, because the slice and the filter tick are fixed before FormInit.
    TTestPane<Tfrm_sys_child_maintain> pane(c.filtered);
    Open(pane, Global(SU(c.slice)));
    pane.Refresh({SU("5")});
    EXPECT_EQ(LastSession(SU("query"), SU("wherestr")), SU(c.where));
    EXPECT_EQ(LastSession(SU("query"), SU("会话信息.操作名称")), SU("查询"));
    EXPECT_EQ(pane.Grid()->_RowCount(), 2);
  }
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// Two panes with the same key and SQL text send different forms: the data list puts " WHERE " in
// front of its condition, the statement pane sends the bare "T.a = 5". Whatever reads wherestr has
// to know which form it gets.
TEST_F(ChildPaneTest, DataListAndStatementSendTheirWhereForms) {
  TTestPane<Tfrm_sys_child_data_list> list;
  Open(list);
  list.Refresh({SU("5")});
  EXPECT_EQ(LastSession(SU("query"), SU("wherestr")), SU(" WHERE T.a = 5"));
  EXPECT_EQ(LastSession(SU("query"), SU("会话信息.Sql字符串")), SU("SELECT * FROM T"));
  EXPECT_EQ(list.Grid()->_RowCount(), 2);
  // No key: no condition at all rather than a bare " WHERE ".
  list.RefreshByWhere(QString());
  EXPECT_EQ(LastSession(SU("query"), SU("wherestr")), QString());

  TTestPane<Tfrm_sys_child_statement> statement;
  Open(statement);
  statement.Refresh({SU("5")});
  EXPECT_EQ(LastSession(SU("query"), SU("wherestr")), SU("T.a = 5"));
  EXPECT_EQ(LastSession(SU("query"), SU("会话信息.Sql字符串")), SU("SELECT * FROM T"));
  EXPECT_EQ(LastSession(SU("query"), SU("a")), SU("5"));  // the key values go along
  EXPECT_EQ(statement.Grid()->_RowCount(), 2);
  // "关闭" shows exactly while the pane is modal.
  EXPECT_FALSE(statement.CloseButton()->isVisible());
  statement.SetIsModal(true);
  EXPECT_TRUE(statement.CloseButton()->isVisible());
}

// One pane goes through its whole life here, so the steps depend on their order: empty grid,
// filled grid, locked, usable again, then a button click with a parent row.
TEST_F(ChildPaneTest, MaintainPaneToolbarGridKeysAndDoubleClick) {
  TTestPane<Tfrm_sys_child_maintain> pane;
  Open(pane);
  pane.show();
  ASSERT_NE(pane.ButtonManager(), nullptr);
  ASSERT_EQ(pane.ButtonManager()->Count(), 3);
  // The buttons follow "刷新".
  EXPECT_EQ(pane.ToolBar()->actions().first()->text(), SU("刷新"));
  // Looks a button up by its caption, which must be one of the three in Schema, since the result
  // is used without a null check.
  auto enabled = [&](const char* title) { return pane.ButtonManager()->Button(SU(title))->isEnabled(); };

  // Double click on an empty grid: 增加.
  pane.GridDblClick();
  EXPECT_EQ(pane.Invoked, QStringList{SU("增加")});
  pane.Refresh({SU("5")});
  // With a current row the double click means 修改; on the empty grid above it meant 增加.
  pane.Grid()->Set_Row(2);
  pane.GridDblClick();
  // Only the release of the key is sent, with no press before it, so the pane has to act on the
  // release.
  QTest::keyRelease(pane.Grid()->View(), Qt::Key_Delete);
  // Invoked is not cleared in between, so it holds all three actions in the order they were asked
  // for.
  EXPECT_EQ(pane.Invoked, (QStringList{SU("增加"), SU("修改"), SU("删除")}));
  EXPECT_TRUE(enabled("修改"));
  EXPECT_TRUE(pane.RefreshButton()->isEnabled());

  // A pane that cannot be used: every button and 刷新 disabled, also after
  // the grid moves; usable again, 刷新 comes back.
  pane.SetCanUse(false);
  pane.Grid()->Set_Row(1);
  for (const char* title : {"增加", "修改", "删除"}) EXPECT_FALSE(enabled(title)) << title;
  EXPECT_FALSE(pane.RefreshButton()->isEnabled());
  pane.SetCanUse(true);
  EXPECT_TRUE(pane.RefreshButton()->isEnabled());
  EXPECT_TRUE(enabled("修改"));

  // A button gets the row, the parent's row and the keys.
  TVelParameters parent;
  parent.SetValue(SU("P_sCode"), SU("K1"));
  // The parent's row uses a P_ prefix, so its value can be told apart from the pane's own T_
  // columns in the merged session.
  pane.SetParentParamStr(parent.Str());
  pane.Grid()->Set_Row(2);
  // The sender is null; the caption alone says which button is meant.
  pane.DoButtonClick(nullptr, SU("修改"));
  // The current row is {2, 5, y}. The session must hold rid 2 under its short name and T_a 5, next
  // to the parent's P_sCode. The record string gives sName as y, and the action parameters give
  // the key under its bare name a.
  const TVelParameters session(pane.SessionParamstr());
  EXPECT_EQ(session.GetValue(SU("P_sCode")).toString(), SU("K1"));
  EXPECT_EQ(session.GetValue(SU("T_a")).toString(), SU("5"));
  EXPECT_EQ(session.GetValue(SU("rid")).toString(), SU("2"));
  EXPECT_EQ(session.GetValue(SU("会话信息.操作表名")).toString(), SU("T"));
  EXPECT_EQ(TVelParameters(pane.RecordParamstr()).GetValue(SU("sName")).toString(), SU("y"));
  EXPECT_EQ(TVelParameters(pane.ActionParameters()).GetValue(SU("a")).toString(), SU("5"));
}

TEST_F(ChildPaneTest, BomPaneDrawsTheLevelsInTheirColours) {
  // The rows arrive parent first, with the depth in __Level__. Levels 1, 2, 2 make A the root with
  // B and C below it. D claims level 40 and must become neither a second root nor a third child of
  // A.
  FServer.Answer(SU("sys_query"), SU("RecursiveQuery"),
                 Rows({SU("sCode"), SU("sName"), SU("ForeColor"), SU("BackColor1"), SU("__Level__")},
                      {{SU("A"), SU("套装"), SU("00A00000"), SU("000000FF"), 1},
                       {SU("B"), SU("组件"), SU(""), SU(""), 2},
                       {SU("C"), SU("坏色"), SU("blue"), SU(""), 2},
                       {SU("D"), SU("太深"), SU(""), SU(""), 40}}));
  TTestPane<Tfrm_sys_child_bom_query> pane;
  Open(pane);
  EXPECT_EQ(pane.windowTitle(), SU("明细"));
  ASSERT_NE(pane.TreeListView(), nullptr);
  EXPECT_EQ(pane.TreeListView()->ColumnCount(), 3);  // the default grid's columns
  pane.Refresh({SU("5")});
  // The condition has no " WHERE " in front, as with the statement pane.
  EXPECT_EQ(LastSession(SU("RecursiveQuery"), SU("wherestr")), SU("T.a = 5"));
  // The key value is looked up here under the full column name T_a, while the statement pane's
  // test finds it under the short name a.
  EXPECT_EQ(LastSession(SU("RecursiveQuery"), SU("T_a")), SU("5"));
  EXPECT_EQ(LastSession(SU("RecursiveQuery"), SU("会话信息.操作名称")), SU("查询"));
  // The colour and level columns steer the drawing and are left out of the data fields. The list
  // started with the grid's three columns, but a row of this answer has two cells.
  EXPECT_EQ(pane.DataFieldNames(), (QStringList{SU("sCode"), SU("sName")}));
  TVelCustomTreeView* tree = pane.TreeListView()->TreeView();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* top = tree->topLevelItem(0);
  ASSERT_EQ(top->childCount(), 2);
  EXPECT_TRUE(top->isExpanded());
  const TVelTreeListItem* kit = pane.TreeListView()->RowOf(static_cast<TVelTreeNode*>(top));
  ASSERT_NE(kit, nullptr);
  ASSERT_EQ(kit->Count(), 2);
  // Cells follow the order of the data fields: 0 is sCode, 1 is sName.
  EXPECT_EQ(kit->GetSubItem(1)->Text(), SU("套装"));
  // The colour text is read as hexadecimal, so "00A00000" gives 0x00A00000.
  EXPECT_EQ(kit->GetSubItem(0)->ForeColor(), TVelColor(0x00A00000));
  EXPECT_EQ(kit->GetSubItem(0)->BackColor(), VelWindowColor());  // BackColor1 is not the background
  const TVelTreeListItem* bad = pane.TreeListView()->RowOf(static_cast<TVelTreeNode*>(top->child(1)));
  // "blue" is not a hexadecimal number, so the cell keeps the ordinary window text colour and the
  // row is still shown.
  EXPECT_EQ(bad->GetSubItem(0)->ForeColor(), VelWindowTextColor());
  EXPECT_FALSE(pane.NoteLabel()->isHidden());  // one colour unread, one level out of range
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// The function name is the current function, a hyphen, then the caption with its backslash turned
// into a hyphen: F and A\B give F-A-B.
TEST(BOMQuery, FunctionNamedAfterFunctionAndCaption) {
  TVelBOMQuery action;
  TVelParameters g;
  g.SetValue(SU("功能信息.功能名称"), SU("F"));
  action.SetGlobalParamstr(g.Str());
  TVelActionButtonInfo info;
  // The doubled backslash is C++ escaping; the caption holds a single one.
  info.FCaption = SU("A\\B");
  action.SetButtonInfo(&info);
  EXPECT_EQ(action.BOMFunctionName(), SU("F-A-B"));
}

// The query tree: regions (kind 地区) then customers (kind 客户, whose
// child kind is a recursive 组织 kind with its own child 人员).
class QueryTreeTest : public ::testing::Test {
protected:
  void SetUp() override {
    // One handler serves every plain query and tells the node kinds apart by the operation name in
    // the session.
    FServer.Answer(SU("sys_data"), SU("query"), [this](const TVelFakeCall& c) {
      const TVelParameters s(c.Session);
      const QString action = s.GetValue(SU("会话信息.操作名称")).toString();
      // Every query leaves its operation name here, in order. That lets the tests prove what was
      // read, and that nothing was read twice.
      Actions << action;
      // The two notes are edge cases for NodeValues: a text with a line break and a null.
      if (action == SU("地区")) return Rows({SU("sArea"), SU("sNote")}, {{SU("华东"), SU("第一行\r\n第二行")}, {SU("华南"), QVariant()}});
      if (action == SU("客户"))
        return Rows({SU("sCode"), SU("sName"), SU("sArea")}, {{SU("K1"), SU("甲"), s.GetValue(SU("sArea")).toString() + SU("!")}});
      // Other kinds, such as 人员, get an answer without rows, which is enough to see that they were
      // asked for.
      return Rows({SU("sCode")}, {});
    });
    // Recursive kinds are read through a different server object and method than plain ones, and
    // log to the same list.
    FServer.Answer(SU("sys_query"), SU("RecursiveQuery"), [this](const TVelFakeCall& c) {
      Actions << TVelParameters(c.Session).GetValue(SU("会话信息.操作名称")).toString();
      // Each row belongs to the nearest earlier row one level higher, so d11 and d12 go under d1,
      // and d2 is a second root.
      return Rows({SU("sDept"), SU("__Level__")}, {{SU("d1"), 1}, {SU("d11"), 2}, {SU("d12"), 2}, {SU("d2"), 1}});
    });
  }
  QString Definition() const {
    // $sMissing names no column, to check that such a placeholder vanishes from the caption. 不用 is
    // the second child kind of 客户 and must not be read, since expanding a node uses the first.
    return SU("<树><Node Name=\"地区\" Action=\"地区\" Caption=\"$sArea\">"
              "<Node Name=\"客户\" Action=\"客户\" Caption=\"$sName($sCode)$sMissing\">"
              "<Node Name=\"组织\" Action=\"组织\" Caption=\"$sDept\" Recursive=\"是\"><Node Action=\"人员\" Caption=\"$sCode\"/></Node>"
              "<Node Action=\"不用\"/></Node></Node></树>");
  }
  QVariant GlobalWithLocation() const {
    TVelParameters g;
    g.SetValue(SU("帐套信息.帐套位置"), QString());
    return g.Str();
  }
  // Visits collapsed branches too and compares the whole text of the first column. The result is
  // the first match, or null if there is none.
  static QTreeWidgetItem* Find(QTreeWidget& Tree, const QString& Text) {
    for (QTreeWidgetItemIterator it(&Tree); *it; ++it)
      if ((*it)->text(0) == Text) return *it;
    return nullptr;
  }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
  QStringList Actions;
};

TEST_F(QueryTreeTest, LevelsAreReadOnceWithTheirAncestorsValues) {
  QTreeWidget tree;
  TVelQueryTreeView view(&tree, Definition());
  ASSERT_TRUE(view.DefinitionError().isEmpty()) << view.DefinitionError().toStdString();
  view.SetGlobalParamstr(GlobalWithLocation());
  // Reads the regions only. Customers wait until a region is expanded.
  view.Refresh();
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  QTreeWidgetItem* east = tree.topLevelItem(0);
  EXPECT_EQ(east->text(0), SU("华东"));
  EXPECT_EQ(tree.itemDelegate()->sizeHint(QStyleOptionViewItem(), tree.model()->index(0, 0)).height(), 20);
  // A value of several lines is kept on one line; null gives the empty text.
  EXPECT_EQ(TVelQueryTreeView::NodeValues(east), (QStringList{SU("sArea"), SU("华东"), SU("sNote"), SU("第一行 第二行")}));
  // Names and values alternate in the list, so index 3 is the value of sNote.
  EXPECT_EQ(TVelQueryTreeView::NodeValues(tree.topLevelItem(1)).value(3), QString());
  // The single child is the marker, which gives the region something to expand before its
  // customers are known.
  ASSERT_EQ(east->childCount(), 1);
  EXPECT_EQ(east->child(0)->text(0), TVelQueryTreeView::ExpandFlag());

  // Expanding reads the first child kind once, with the node's values;
  // a placeholder naming no column gives nothing.
  east->setExpanded(true);
  // Still one child, but now the customer in place of the marker.
  ASSERT_EQ(east->childCount(), 1);
  QTreeWidgetItem* customer = east->child(0);
  EXPECT_EQ(customer->text(0), SU("甲(K1)"));
  east->setExpanded(false);
  east->setExpanded(true);
  view.NodeExpanded(east);  // the marker is gone: no query
  // Two queries in all, although the region was expanded twice and the handler called once more by
  // hand.
  EXPECT_EQ(Actions, (QStringList{SU("地区"), SU("客户")}));

  // The customer's own sArea ("华东!") wins over the region's.
  customer->setExpanded(true);
  // The last query must be the first child kind of 客户, sent with the values of the customer and
  // its ancestors.
  EXPECT_EQ(Actions.last(), SU("组织"));
  EXPECT_EQ(TVelParameters(FServer.LastCall().Session).GetValue(SU("sArea")).toString(), SU("华东!"));
  EXPECT_EQ(TVelParameters(FServer.LastCall().Session).GetValue(SU("sCode")).toString(), SU("K1"));
  // The recursive kind: levels 1, 2, 2, 1 give two rows, the first with two.
  ASSERT_EQ(customer->childCount(), 2);
  QTreeWidgetItem* d1 = customer->child(0);
  EXPECT_EQ(d1->text(0), SU("d1"));
  // The marker stands for the 人员 still to be read under d1, while d11 and d12 came with the same
  // recursive answer. Code that walks the children of such a node has to expect both.
  ASSERT_EQ(d1->childCount(), 3);  // the marker, d11, d12
  EXPECT_EQ(d1->child(0)->text(0), TVelQueryTreeView::ExpandFlag());
  EXPECT_EQ(d1->child(1)->text(0), SU("d11"));
  // Every node of the subtree reads the recursive kind's first child kind.
  QTreeWidgetItem* d12 = Find(tree, SU("d12"));
  ASSERT_NE(d12, nullptr);
  d12->setExpanded(true);
  EXPECT_EQ(Actions.last(), SU("人员"));
  // d12 lies one step deeper in the tree than d1, yet both report 2. Nodes of one recursive
  // subtree share the level of their kind.
  EXPECT_EQ(TVelQueryTreeView::NodeLevel(d12), 2) << d12->text(0).toStdString();
  EXPECT_EQ(TVelQueryTreeView::NodeLevel(d1), 2);

  // Refresh starts again from the top.
  Actions.clear();
  view.Refresh();
  EXPECT_EQ(tree.topLevelItemCount(), 2);
  // One query for the regions: the customers read earlier are not fetched again until their region
  // is expanded.
  EXPECT_EQ(Actions, QStringList{SU("地区")});
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// A refused definition does not throw from the constructor: the error text is set, RootInfo is
// null and Refresh leaves the tree empty. No fake server is set up in this test, so Refresh must
// not depend on an answer.
TEST(QueryTreeDefinition, BadDefinitionsAreRefused) {
  // The attribute names a0 to a19999 are all different, because a repeated name would already make
  // the XML malformed. This case is to be refused for the number of attributes alone.
  QString wide = SU("<树><Node Action=\"a\"");
  // Within the length bound, and quadratic for the stream reader.
  for (int i = 0; i < 20000; ++i) wide += QStringLiteral(" a%1=\"\"").arg(i);
  wide += SU("/></树>");
  struct TCase {
    const char* name;
    QString xml;
  } cases[] = {
      {"empty", SU("")},
      {"no node", SU("<树/>")},
      {"malformed", SU("<树><Node Action=\"a\"></树>")},
      {"document type", SU("<!DOCTYPE 树 [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><树><Node Caption=\"&x;\"/></树>")},
      {"twenty thousand attributes", wide},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTreeWidget tree;
    TVelQueryTreeView view(&tree, c.xml);
    EXPECT_FALSE(view.DefinitionError().isEmpty());
    EXPECT_EQ(view.RootInfo(), nullptr);
    view.Refresh();
    EXPECT_EQ(tree.topLevelItemCount(), 0);
  }
  auto root = VelParseQueryTree(SU("<a><Node Name=\"n\" Action=\"q\" Caption=\"$x\" Icon=\"i\" Recursive=\"是\"><x/><y/></Node></a>"));
  EXPECT_EQ(root->Name(), SU("n"));
  EXPECT_TRUE(root->Recursive());
  // Both children count although their elements are called x and y, and the outer element is a
  // rather than 树: the parser does not insist on these names.
  EXPECT_EQ(root->ChildCount(), 2);
  // The flag is the word 是; "yes" leaves the kind non-recursive without an error.
  EXPECT_FALSE(VelParseQueryTree(SU("<a><Node Recursive=\"yes\"/></a>"))->Recursive());
}

}  // namespace ChildPaneTest

