// The product tree as node rows place it (parents found by name, the first
// 16 positions through the cache, the last name always a node of its own),
// node paths, the branch the borrow dialog hands back, and the node dialog.
#include "VelTestDialogs.h"
#include "base/VelError.h"
#include "reports/widgets/pdm_product_dialogs_frm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QString P(const char* utf8) { return QString::fromUtf8(utf8); }

// The tree below the top node as "path" lines, depth first.
QStringList Lines(QTreeWidgetItem* Root) {
  QStringList out;
  const std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* n) {
    for (int i = 0; i < n->childCount(); ++i) {
      out << VelProductNodePath(n->child(i));
      walk(n->child(i));
    }
  };
  walk(Root);
  return out;
}

TEST(ProductTreeTest, RowsArePlacedAsTheirPathsSay) {
  const QString deep = [] {
    QStringList parts;
    for (int i = 1; i <= 17; ++i) parts << QString::number(i);
    return parts.join(QLatin1Char('\\'));
  }();
  struct Case {
    const char* What;
    QStringList Rows;
    QStringList Tree;
  } const cases[] = {
      {"a path whose parent has no row: a plain parent, a later row a second one",
       {P("A\\B"), P("A")},
       {P("A"), P("A\\B"), P("A")}},
      {"the cache keeps the child of the right parent",
       {P("A"), P("B"), P("A\\X"), P("B\\X"), P("A\\X\\1")},
       {P("A"), P("A\\X"), P("A\\X\\1"), P("B"), P("B\\X")}},
      {"capitals matter when a parent is looked for", {P("a"), P("A\\x")}, {P("a"), P("A"), P("A\\x")}},
      {"a blank name becomes an empty node", {P("A"), P("A\\  \\B")}, {P("A"), P("A\\"), P("A\\\\B")}},
      {"names are trimmed", {P(" A "), P("A \\ B")}, {P("A"), P("A\\B")}},
      {"a closing \\ ends the path it closes", {P("A\\"), P("A\\B\\"), P("\\")}, {P("A"), P("A\\B"), QString()}},
  };
  for (const Case& c : cases) {
    QTreeWidget tree;
    auto* root = new QTreeWidgetItem(&tree, QStringList{P("产品结构")});
    TPdmNodeCache cache{};
    for (const QString& row : c.Rows) VelPlaceProductNode(root, row, cache);
    EXPECT_EQ(Lines(root), c.Tree) << c.What;
  }
  // Seventeen names: the last one past the cache still finds its parents.
  QTreeWidget tree;
  auto* root = new QTreeWidgetItem(&tree, QStringList{P("产品结构")});
  TPdmNodeCache cache{};
  QStringList path;
  for (int i = 1; i <= 17; ++i) {
    path << QString::number(i);
    VelPlaceProductNode(root, path.join(QLatin1Char('\\')), cache);
  }
  QTreeWidgetItem* last = VelPlaceProductNode(root, deep + P("\\x"), cache);
  EXPECT_EQ(VelProductNodePath(last), deep + P("\\x"));
  EXPECT_EQ(Lines(root).size(), 18);
  // An empty path is the start node itself; the top node's path is empty.
  EXPECT_EQ(VelPlaceProductNode(root, QString(), cache), root);
  EXPECT_EQ(VelProductNodePath(root), QString());
}

TEST(ProductTreeTest, ABranchComesBackDepthFirstFromItsNode) {
  QTreeWidget tree;
  auto* root = new QTreeWidgetItem(&tree, QStringList{P("产品结构")});
  TPdmNodeCache cache{};
  for (const char* row : {"P", "P\\X", "P\\X\\Y", "P\\X\\Y\\Z", "P\\X\\W"}) VelPlaceProductNode(root, P(row), cache);
  QTreeWidgetItem* x = root->child(0)->child(0);
  EXPECT_EQ(VelProductBranchPaths(x), (QStringList{P("X"), P("X\\Y"), P("X\\Y\\Z"), P("X\\W")}));
  EXPECT_EQ(VelProductBranchPaths(x->child(1)), QStringList{P("W")});
}

TEST(ProductTreeTest, LevelCodesGiveThePathsOfTheirNames) {
  const QList<QPair<QString, QString>> rows{{P("1"), P("A")}, {P("1.1"), P("B")}, {P("1.1.2"), P("C")}, {P("1.2.3"), P("X")}};
  struct Case {
    const char* Code;
    QString Path;  // empty with Error: refused
    QString Error;
  } const cases[] = {
      {"1", P("A"), {}},
      {"1.1", P("A\\B"), {}},
      {"1.1.2", P("A\\B\\C"), {}},
      {"", {}, {}},
      {"1.2.3", {}, P("无法找到层次 1.2 的定义")},
      {"2", {}, P("无法找到层次 2 的定义")},
  };
  for (const Case& c : cases) {
    try {
      EXPECT_EQ(VelResolveLevelPath(rows, P(c.Code)), c.Path) << c.Code;
      EXPECT_TRUE(c.Error.isEmpty()) << c.Code;
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), c.Error) << c.Code;
    }
  }
}

TEST(ProductTreeTest, TheNodeDialogWantsANameAndTakesEnter) {
  TVelDialogRecorder dialogs;
  TfrmPdmProductNode dialog;
  QStringList names;
  dialog.OnAction = [&](TfrmPdmProductNode* Sender) {
    names << Sender->edtName->text();
    return true;
  };
  dialog.show();
  dialog.edtName->setText(P("   "));
  dialog.btnOK->click();
  EXPECT_EQ(dialogs.Texts(), QStringList{P("请输入节点名称")});
  EXPECT_TRUE(names.isEmpty());
  dialog.edtName->setText(P("说明书"));
  QTest::keyClick(dialog.edtName, Qt::Key_Return);
  EXPECT_EQ(names, QStringList{P("说明书")});
  // The owner decides whether the dialog closes.
  EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
