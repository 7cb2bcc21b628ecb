/*
 * Checks the tree list view by its rows and cells and by the pixels it paints. Rows are made with
 * AddChild under a parent node, or under nullptr for the top level, and filled with cells that
 * carry their own text and colours. Pixel checks depend on order: columns and rows first, then the
 * owner shown and the tree expanded, then pending events handled, because positions and scroll
 * ranges are settled by then. The view is declared after its owner widget in each test, so it is
 * destroyed first. The last test also fills a check-box tree and saves a picture of both controls.
 */
#include "editors/widgets/VelTreeListView.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Colours hold red in the lowest byte, then green, then blue, so 0x000000FF is red and 0x0000FFFF,
// red plus green, is yellow.
constexpr TVelColor clRed = 0x000000FF;
constexpr TVelColor clYellow = 0x0000FFFF;

// The colour of the tree's picture at a point of its client area.
QColor PixelAt(TVelCustomTreeView* tree, QPoint at) {
  // Takes the viewport without the header, so points from visualItemRect can be used as they are.
  const QImage image = tree->viewport()->grab().toImage();
  return image.pixelColor(at);
}
}  // namespace

TEST(TreeListView, CellsKeepAPictureOnlyInColoursOfTheirOwn) {
  QWidget owner;
  TVelTreeListView view(&owner);
  TVelTreeListItem* row = view.AddChild(nullptr, {QStringLiteral("原材料"), QString()});
  TVelTreeListSubItem* plain = row->GetSubItem(0);
  EXPECT_EQ(plain->BackColor(), VelWindowColor());
  EXPECT_EQ(plain->ForeColor(), VelWindowTextColor());
  EXPECT_EQ(plain->Bitmap(), nullptr);
  plain->SetForeColor(clRed);
  // The picture appears once the text colour differs from the default; in the window's own colours
  // the cell did without one.
  ASSERT_NE(plain->Bitmap(), nullptr);
  EXPECT_EQ(plain->Bitmap()->size(), QSize(1000, 15));
  // The far right end lies beyond the short text, so it shows the background colour.
  EXPECT_EQ(plain->Bitmap()->pixelColor(999, 7), VelColorToQColor(VelWindowColor()));
  // An empty text on the window's background needs no picture in any colour.
  TVelTreeListSubItem* empty = row->GetSubItem(1);
  empty->SetForeColor(clRed);
  EXPECT_EQ(empty->Bitmap(), nullptr);
  empty->SetBackColor(clYellow);
  // A background of its own has to be painted even without text, so now the empty cell gets its
  // picture.
  ASSERT_NE(empty->Bitmap(), nullptr);
  EXPECT_EQ(empty->Bitmap()->pixelColor(500, 7), VelColorToQColor(clYellow));
  EXPECT_EQ(row->GetSubItem(-1), nullptr);
  // Valid indexes run from 0 to Count() - 1; one step outside at either end gives nullptr.
  EXPECT_EQ(row->GetSubItem(row->Count()), nullptr);
  EXPECT_EQ(row->Count(), 2);
}

TEST(TreeListView, RowsColumnsAndSelection) {
  QWidget owner;
  owner.resize(300, 200);
  TVelTreeListView view(&owner);
  view.AddColumn(QStringLiteral("物料"), 120);
  view.AddColumn(QStringLiteral("数量"), 60);
  view.AddColumn(QStringLiteral("单位"), 60);
  owner.show();
  EXPECT_EQ(view.TreeView()->geometry(), owner.rect());  // fills its owner
  EXPECT_EQ(view.TreeView()->headerItem()->text(1), QStringLiteral("数量"));
  EXPECT_EQ(view.TreeView()->header()->sectionSize(0), 120);
  EXPECT_TRUE(view.ShowGridLine());
  EXPECT_EQ(view.GridLineColor(), clVelSilver);

  TVelTreeListItem* top = view.AddChild(nullptr, {QStringLiteral("整机"), QStringLiteral("1")});
  // A row added without texts starts with no cells, and Add appends them from the first column on.
  TVelTreeListItem* part = view.AddChild(top->Node());
  // The first colour is the background and the second the text: the pixel check below finds red
  // beside the text.
  part->Add(QStringLiteral("机箱"), clRed, clYellow);
  part->Add(QStringLiteral("2"));
  part->Add(QStringLiteral("个"));
  part->Add(QStringLiteral("多余"));  // beyond the columns: kept, not drawn
  // A child of a collapsed node has no visible rectangle, so the tree is expanded before positions
  // are read.
  view.FullExpand();
  EXPECT_TRUE(top->Node()->Expanded());
  EXPECT_EQ(view.RowCount(), 2);
  EXPECT_EQ(view.RowOf(part->Node()), part);
  EXPECT_EQ(part->Node()->Parent(), top->Node());
  QApplication::processEvents();

  // A cell of its own colour is painted so; a missing cell stays empty.
  TVelCustomTreeView* tree = view.TreeView();
  tree->SetSelected(nullptr);  // the tree selects its first row when it gets the focus
  QApplication::processEvents();
  const QRect partName = tree->visualItemRect(part->Node());
  const int y = partName.center().y();
  // x = 115 is in the first column, 120 wide, past the short text and left of the grid line at its
  // edge.
  EXPECT_EQ(PixelAt(tree, QPoint(115, y)), VelColorToQColor(clRed));
  // The third column starts at 120 + 60 = 180, so this is x = 230. The top row has two cells, so
  // nothing is drawn there.
  const int unitsX = tree->header()->sectionPosition(2) + 50;
  const int emptyRowY = tree->visualItemRect(top->Node()).center().y();
  EXPECT_EQ(PixelAt(tree, QPoint(unitsX, emptyRowY)), VelColorToQColor(VelWindowColor()));
  // Grid lines in silver at the right of each column.
  EXPECT_EQ(PixelAt(tree, QPoint(tree->header()->sectionPosition(1) + 60 - 1, y)), VelColorToQColor(clVelSilver));

  // A click anywhere on a row selects it.
  EXPECT_EQ(view.Selected(), nullptr);
  // The click lands in the third column, far from the node's text, and must still select the row.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(unitsX, y));
  EXPECT_EQ(view.Selected(), part);

  // Deleting a node frees its row; Clear frees all.
  part->Node()->Delete();
  // The row object goes with its node, so part must not be used from here on.
  EXPECT_EQ(view.RowCount(), 1);
  view.Clear();
  EXPECT_EQ(view.RowCount(), 0);
  EXPECT_EQ(tree->Items()->Count(), 0);
  view.SetShowRoot(false);
  EXPECT_FALSE(view.ShowRoot());
}

TEST(TreeListView, WideColumnsScrollSideways) {
  QWidget owner;
  owner.resize(200, 150);
  TVelTreeListView view(&owner);
  view.AddColumn(QStringLiteral("名称"), 80);
  view.AddColumn(QStringLiteral("规格"), 60);
  view.AddChild(nullptr, {QStringLiteral("a"), QStringLiteral("b")});
  owner.show();
  QApplication::processEvents();
  QScrollBar* bar = view.TreeView()->horizontalScrollBar();
  // Columns of 80 and 60 fit into 200 pixels. The third brings the sum to 540, which needs
  // scrolling until the owner grows to 700.
  EXPECT_EQ(bar->maximum(), 0);
  view.AddColumn(QStringLiteral("备注"), 400);
  QApplication::processEvents();
  EXPECT_GT(bar->maximum(), 0);
  owner.resize(700, 150);
  QApplication::processEvents();
  EXPECT_EQ(bar->maximum(), 0);
}

// A filled check-box tree and a tree list side by side, written as a
// picture: into VELMOR_SCREENSHOT_DIR when set, else a temporary folder.
TEST(TreeListView, ScreenshotOfTheTrees) {
  QWidget form;
  form.resize(760, 360);
  auto* left = new QWidget(&form);
  left->setGeometry(0, 0, 250, 360);
  auto* right = new QWidget(&form);
  right->setGeometry(255, 0, 505, 360);

  // Owned by its parent widget, unlike the list below, which lives on the stack and goes before
  // the form.
  auto* tree = new TVelCheckBoxTreeView(left);
  tree->setGeometry(left->rect());
  tree->SetDefaultCheckDraw(true);
  TVelTreeNodes* items = tree->Items();
  struct Kind {
    const char* name;
    int count;
    std::vector<const char*> children;
  };
  const Kind kinds[] = {{"仓库", 12, {"原材料库", "成品库", "半成品库"}}, {"客户", 36, {"华东", "华南", "华北"}}, {"供应商", 8, {"钢材", "电子"}}};
  for (const Kind& k : kinds) {
    // The node starts with an empty text; the value and the record count together make up the
    // caption, "仓库(12)" for the first, as checked at the end.
    TVelTreeNode* n = items->AddChild(nullptr, QString());
    n->SetValue(QString::fromUtf8(k.name));
    n->SetRecCount(k.count);
    tree->SetCheckState(n, csUnchecked);
    for (const char* c : k.children) tree->SetCheckState(items->AddChild(n, QString::fromUtf8(c)), csUnchecked);
  }
  tree->FullExpand();
  tree->CheckChildNode(items->GetFirstNode());
  // Indexes count children as well as top nodes: 仓库 is 0, its children 1 to 3, 客户 4, so 5 is 华东
  // and 6 is 华南.
  tree->SetCheckState(items->GetNodeFromIndex(6), csGrayed);
  tree->SetSelected(items->GetNodeFromIndex(5));

  TVelTreeListView list(right);
  list.AddColumn(QStringLiteral("物料"), 180);
  list.AddColumn(QStringLiteral("规格"), 120);
  list.AddColumn(QStringLiteral("数量"), 80);
  list.AddColumn(QStringLiteral("状态"), 100);
  TVelTreeListItem* top = list.AddChild(nullptr, {QStringLiteral("台式机 A1"), QStringLiteral("标准"), QStringLiteral("1"), QStringLiteral("在产")});
  TVelTreeListItem* box = list.AddChild(top->Node(), {QStringLiteral("机箱"), QStringLiteral("M-20"), QStringLiteral("1")});
  // The row was made with three texts, so this becomes its fourth cell, under 状态, white on red.
  box->Add(QStringLiteral("缺料"), clRed, 0x00FFFFFF);
  TVelTreeListItem* board = list.AddChild(top->Node(), {QStringLiteral("主板"), QStringLiteral("B-760"), QStringLiteral("1"), QStringLiteral("齐套")});
  board->GetSubItem(3)->SetForeColor(0x00008000);
  list.AddChild(board->Node(), {QStringLiteral("内存条"), QStringLiteral("16G"), QStringLiteral("2")})->GetSubItem(0)->SetBackColor(clYellow);
  list.FullExpand();

  form.show();
  QApplication::processEvents();
  QString folder = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
  // The temporary folder is deleted with this object, so the picture outlasts the test just when
  // the variable names a folder.
  QTemporaryDir temp;
  if (folder.isEmpty()) folder = temp.path();
  QDir().mkpath(folder);
  const QString file = QDir(folder).filePath(QStringLiteral("tree-controls.png"));
  ASSERT_TRUE(form.grab().save(file));
  EXPECT_GT(QFileInfo(file).size(), 0);
  EXPECT_EQ(items->GetFirstNode()->Text(), QStringLiteral("仓库(12)"));
}
