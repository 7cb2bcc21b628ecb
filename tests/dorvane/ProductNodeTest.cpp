// The product structure on the business server, both engines, in process
// and over TCP: nodes answered parents first, UpdateProductNode renaming and
// moving a branch (with the documents filed under a renamed node's name),
// the refusals of the node table's writer, the product row linked to its
// node, and the grant the rename needs.
#include "DorvaneFixture.h"

#include "platform/ado/VelRecordset.h"

namespace ProductNodeTests {

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
const QString kNodes = U("产品管理-产品节点");
const QString kProducts = U("产品管理-产品数据");
}  // namespace

class ProductNodeTest : public DorvaneTest {
protected:
  // Nodes, products and documents that the tests name without adding them, such as 通用件 or files 5
  // to 7, have to come from these rows.
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    DorvaneTest::SetUp();
    // The base may have skipped the test, which does not end this function, so the log-on has to
    // be held back here.
    if (IsSkipped()) return;
    LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  }

  // The logged-on user's global values for a function of one table.
  QVariant FunctionGlobal(const QString& function, const QString& table) const {
    // Starts from the global values of the current token and adds the function and its table, the
    // latter under both data keys. FToken is read on each call, so a later log-on takes effect at
    // once.
    TVelParameters g(Global(FToken));
    g.SetValue(U("功能信息.功能名称"), function);
    for (const char* name : {"数据信息.数据名称", "数据信息.表名"}) g.SetValue(U(name), table);
    return g.Str();
  }
  // The table goes both into the session values and into the global values; the caller adds the
  // operation name and the fields.
  TVelCallResult Data(const QString& method, const QString& function, const QString& table, std::map<QString, QVariant> values) {
    values[U("会话信息.操作表名")] = table;
    return Invoke(QStringLiteral("sys_data"), method, FunctionGlobal(function, table), {}, Params(values));
  }
  // Sends the whole path, with backslashes between the names, as sName. The server works out the
  // short name and checks the parent.
  TVelCallResult AddNode(const QString& path) {
    return Data(QStringLiteral("insert"), kNodes, QStringLiteral("pdm_node"), {{U("会话信息.操作名称"), U("增加")}, {QStringLiteral("sName"), path}});
  }
  // Answers 0 when no node has that path, which the tests use as the sign that a node is gone.
  qint64 NodeId(const QString& path) {
    TVelRecordsetPtr rs = Conn().QueryNative(QStringLiteral("SELECT rid FROM pdm_node WHERE sName = ?"), {path});
    rs->First();
    return rs->IsEmpty() ? 0 : rs->AsInteger(0);
  }
  // Renames (a name) or moves (a path) the node of that path.
  TVelCallResult Update(const QString& path, const QString& newPath, bool rename) {
    // The rid is looked up from the old path at the time of the call, so the node must still be
    // there. The callers pass a whole path as newPath in both cases; the operation name alone
    // tells a rename (修改) from a move (查询).
    std::map<QString, QVariant> s{{QStringLiteral("rid"), NodeId(path)},
                                  {QStringLiteral("sOldName"), path},
                                  {QStringLiteral("sName"), newPath},
                                  {U("会话信息.操作表名"), QStringLiteral("pdm_node")},
                                  {U("会话信息.操作名称"), rename ? U("修改") : U("查询")}};
    // Goes to the product object's own method and not to sys_data, whose plain update refuses to
    // rename a node that has children.
    return Invoke(QStringLiteral("Tcio_pdm_special"), QStringLiteral("UpdateProductNode"), FunctionGlobal(kNodes, QStringLiteral("pdm_node")),
                  {}, Params(s));
  }
  // Sorting by rid gives the same order on each call, so two results can be compared directly to
  // show that nothing changed.
  QStringList Paths() {
    QStringList out;
    TVelRecordsetPtr rs = Conn().QueryNative(QStringLiteral("SELECT sName FROM pdm_node ORDER BY rid"));
    for (rs->First(); !rs->Eof(); rs->Next()) out << rs->AsString(0);
    return out;
  }
  // Reads the first row without testing for an empty result, so fileId must be the rid of an
  // existing document.
  QString Group(int fileId) {
    TVelRecordsetPtr rs = Conn().QueryNative(QStringLiteral("SELECT sGroup FROM sys_file WHERE rid = ?"), {fileId});
    rs->First();
    return rs->AsString(0);
  }
};

TEST_P(ProductNodeTest, NodesComeParentsFirst) {
  // A child added before the rows that sort ahead of it still follows its parent.
  ASSERT_EQ(AddNode(U("通用件\\把手")).result, 1);
  const TVelCallResult r = Data(QStringLiteral("query"), kNodes, QStringLiteral("pdm_node"), {{U("会话信息.操作名称"), U("查询")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const QStringList paths = AnswerColumn(r.rstrs, QStringLiteral("pdm_node_sName"));
  // The node just added is counted, so the demo rows hold twelve.
  ASSERT_EQ(paths.size(), 13);
  for (int i = 0; i < paths.size(); ++i) {
    const int cut = paths[i].lastIndexOf(QLatin1Char('\\'));
    // Both checks are needed: indexOf gives -1 for a missing parent, and -1 would pass the "before
    // its child" check. For 通用件\把手 the parent looked up is 通用件.
    if (cut > 0) { EXPECT_GE(paths.indexOf(paths[i].left(cut)), 0) << paths[i].toStdString(); }
    if (cut > 0) { EXPECT_LT(paths.indexOf(paths[i].left(cut)), i) << paths[i].toStdString(); }
  }
  // The answer of an insert is the row as stored, its own name filled.
  const TVelCallResult added = AddNode(U("通用件\\铰链"));
  ASSERT_EQ(added.result, 1) << added.rststr.toStdString();
  // The insert sent only the path. The short name is its last part, 铰链 from 通用件\铰链, and the borrow
  // flag is filled with 否.
  EXPECT_EQ(AnswerColumn(added.rstrs, QStringLiteral("pdm_node_sShortName")), QStringList{U("铰链")});
  EXPECT_EQ(AnswerColumn(added.rstrs, QStringLiteral("pdm_node_sIsBorrow")), QStringList{U("否")});
}

TEST_P(ProductNodeTest, RenameMovesTheBranchAndItsDocuments) {
  // This node stands at the top level, so its path is just its name and every path below it begins
  // with that name.
  TVelCallResult r = Update(U("四抽文件柜"), U("四斗文件柜"), true);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("pdm_node_sName")), QStringList{U("四斗文件柜")});
  const QStringList paths = Paths();
  // The new name must reach each level of the branch, down to 滑轨 two levels below.
  for (const char* p : {"四斗文件柜", "四斗文件柜\\柜体组件", "四斗文件柜\\抽屉组件", "四斗文件柜\\抽屉组件\\滑轨"})
    EXPECT_TRUE(paths.contains(U(p))) << p;
  // Joining the paths lets one search prove that the old name is left in none of them; the
  // separator keeps neighbouring paths from forming a false match.
  EXPECT_FALSE(paths.join(QLatin1Char('|')).contains(U("四抽")));
  EXPECT_EQ(Group(6), U("四斗文件柜"));
  // The short name must follow the path, and only the renamed node may carry it.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM pdm_node WHERE sShortName = ?"), {U("四斗文件柜")}), 1);

  // Two other nodes keep the name 滑轨: its drawing stays theirs.
  r = Update(U("通用件\\滑轨"), U("通用件\\导轨"), true);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The group is a bare name without a path. As other nodes are still called 滑轨, document 7 must
  // not follow this one node.
  EXPECT_EQ(Group(7), U("滑轨"));
  EXPECT_TRUE(Paths().contains(U("通用件\\导轨")));

  // A move keeps the name and the documents; the branch goes along.
  r = Update(U("三抽文件柜\\抽屉组件"), U("通用件\\抽屉组件"), false);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The panel node was not named in the call; it has to arrive under the new parent along with the
  // assembly.
  EXPECT_TRUE(Paths().contains(U("通用件\\抽屉组件\\抽屉面板")));
  EXPECT_EQ(Group(5), U("三抽文件柜"));
}

TEST_P(ProductNodeTest, RefusalsKeepEverything) {
  // Taken before the first case and compared after the last, so a change made by any refused call
  // shows up.
  const QStringList before = Paths();
  struct Case {
    const char* What;
    // Held as a function so the call, and the NodeId lookup inside it, happens when the loop
    // reaches the case and not while the table is built.
    std::function<TVelCallResult()> Run;
    QString Message;
  } const cases[] = {
      {"a move below the node itself", [&] { return Update(U("三抽文件柜"), U("三抽文件柜\\抽屉组件\\三抽文件柜"), false); },
       U("不能将节点移到它自身或它的下级节点下。")},
      {"a move onto a missing parent", [&] { return Update(U("通用件\\螺丝包"), U("无此产品\\螺丝包"), false); }, U("上级节点“无此产品”不存在。")},
      {"a rename to a name its parent already holds", [&] { return Update(U("通用件\\螺丝包"), U("通用件\\滑轨"), true); },
       U("产品节点“通用件\\滑轨”已经存在。")},
      {"a path added twice", [&] { return AddNode(U("通用件\\滑轨")); }, U("产品节点“通用件\\滑轨”已经存在。")},
      {"a node under a missing parent", [&] { return AddNode(U("无此产品\\零件")); }, U("上级节点“无此产品”不存在。")},
      {"an empty name in a path", [&] { return AddNode(U("通用件\\ \\零件")); }, U("节点名称不能为空：通用件\\ \\零件")},
      {"a node with children deleted",
       [&] {
         // 通用件 has children such as 滑轨 and 螺丝包, so its deletion must be refused.
         return Data(QStringLiteral("delete"), kNodes, QStringLiteral("pdm_node"),
                     {{U("会话信息.操作名称"), U("删除")}, {QStringLiteral("rid"), NodeId(U("通用件"))}});
       },
       U("当前产品有下属的子节点，请先删除下属子节点后再删除当前节点。")},
      {"a node with children renamed by a plain update",
       [&] {
         // The plain update writes one row and would leave the children's paths under the old
         // name, so the server points to the product data window.
         return Data(QStringLiteral("update"), kNodes, QStringLiteral("pdm_node"),
                     {{U("会话信息.操作名称"), U("修改")}, {QStringLiteral("rid"), NodeId(U("通用件"))}, {QStringLiteral("sName"), U("外购件")}});
       },
       U("产品节点“通用件”下还有节点，请在产品数据中修改或拖动它，下属节点随之改变。")},
  };
  for (const Case& c : cases) {
    const TVelCallResult r = c.Run();
    EXPECT_EQ(r.result, 0) << c.What;
    EXPECT_EQ(r.rststr, c.Message) << c.What;
  }
  // Covers both the names and the number of nodes.
  EXPECT_EQ(Paths(), before);
  // A leaf goes.
  const TVelCallResult r = Data(QStringLiteral("delete"), kNodes, QStringLiteral("pdm_node"),
                                {{U("会话信息.操作名称"), U("删除")}, {QStringLiteral("rid"), NodeId(U("通用件\\螺丝包"))}});
  // The same call that was refused for 通用件 succeeds for a node without children.
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(NodeId(U("通用件\\螺丝包")), 0);
}

TEST_P(ProductNodeTest, SavedProductIsLinkedToItsNode) {
  const qint64 node = NodeId(U("通用件\\螺丝包"));
  TVelCallResult r = Data(QStringLiteral("insert"), kProducts, QStringLiteral("pdm_product"),
                          {{U("会话信息.操作名称"), U("增加")}, {QStringLiteral("sItemName"), U("螺丝包")}, {QStringLiteral("sSpec"), U("M4×10")},
                           {QStringLiteral("ProductNodeId"), node}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const qint64 product = AnswerColumn(r.rstrs, QStringLiteral("pdm_product_rid")).value(0).toLongLong();
  ASSERT_GT(product, 0);
  // Count serves here to read a single number: the value compared is the product's rid stored in
  // the node, not a number of rows.
  EXPECT_EQ(Count(QStringLiteral("SELECT iProductId FROM pdm_node WHERE rid = ?"), {node}), product);
  // Saves the same product again with its rid and node; this must change the row and not add a
  // second one.
  r = Data(QStringLiteral("update"), kProducts, QStringLiteral("pdm_product"),
           {{U("会话信息.操作名称"), U("修改")}, {QStringLiteral("rid"), product}, {QStringLiteral("sItemName"), U("螺丝包")},
            {QStringLiteral("sSpec"), U("M5×12")}, {QStringLiteral("ProductNodeId"), node}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM pdm_product WHERE sSpec = ?"), {U("M5×12")}), 1);
  // Three demo products and the one inserted above make four; the update adds none.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM pdm_product")), 4);
}

TEST_P(ProductNodeTest, RenameNeedsTheNodesChangeGrant) {
  // Replaces the log-on made in SetUp. It must come before Update, which takes the token when it
  // builds its global values.
  LogOn(QStringLiteral("manager"), QStringLiteral("manager1"));
  const TVelCallResult r = Update(U("通用件"), U("外购件"), true);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("您没有该功能的使用权限，请与管理员联系授权。"));
  // The node is still found under its old path, so the refusal came before any change.
  EXPECT_GT(NodeId(U("通用件")), 0);
}

// Supplies the parameters for the TEST_P bodies above; without it they would not run.
VEL_INSTANTIATE_DORVANE_TEST(ProductNodeTest);

}  // namespace ProductNodeTests
