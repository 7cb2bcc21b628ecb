/*
 * Drives a check-box tree through its public calls, through simulated mouse and key events, and by
 * looking at grabbed pictures. The fixture tests start from the same seven nodes on a shown form,
 * and compare the order and levels of the nodes as one string. The other tests build their own
 * trees, mostly on a plain unshown widget, for defaults and for the text and binary forms. Checks
 * that use screen positions need the form shown, pending events handled and the node visible, in
 * that order. Node pointers are borrowed from the tree, so they end with the node they point to.
 */
#include "ControlsTestForm.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/utl_public.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// A shown tree on a form: A(A1(A11, A12), A2), B(B1).
class TreeFixture : public ::testing::Test {
protected:
  // Builds the nodes first and shows the form last, then handles pending events so that the
  // rectangles asked for later come from a finished layout.
  void SetUp() override {
    form.setGeometry(50, 50, 400, 400);
    tree = new TVelCheckBoxTreeView(&form);
    tree->setGeometry(0, 0, 300, 380);
    TVelTreeNodes* items = tree->Items();
    a = items->AddChild(nullptr, QStringLiteral("A"));
    a1 = items->AddChild(a, QStringLiteral("A1"));
    a11 = items->AddChild(a1, QStringLiteral("A11"));
    a12 = items->AddChild(a1, QStringLiteral("A12"));
    a2 = items->AddChild(a, QStringLiteral("A2"));
    b = items->AddChild(nullptr, QStringLiteral("B"));
    b1 = items->AddChild(b, QStringLiteral("B1"));
    // A new node starts as csNone, which has no box, so each one is given an empty box here for
    // the click tests to hit.
    for (TVelTreeNode* n = items->GetFirstNode(); n; n = n->GetNext()) tree->SetCheckState(n, csUnchecked);
    form.show();
    QApplication::processEvents();
  }

  // Clicks at the centre of a node's check box.
  void ClickBox(TVelTreeNode* n) {
    // A node inside a closed branch or scrolled out of view has no place on screen, so it is
    // brought into view before its box is measured.
    n->MakeVisible();
    QApplication::processEvents();
    const QRect box = tree->StateIconRect(n);
    // ASSERT_TRUE returns from this helper alone; the calling test goes on without the click and
    // reports further failures of its own.
    ASSERT_TRUE(box.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
  }

  // Walks the nodes depth first with GetNext() and puts one dot before the caption for each level.
  // The tree as built gives "A .A1 ..A11 ..A12 .A2 B .B1".
  QString Shape() const {
    QStringList out;
    for (TVelTreeNode* n = tree->Items()->GetFirstNode(); n; n = n->GetNext()) out << QString(n->Level(), u'.') + n->Text();
    return out.join(u' ');
  }

  TControlsTestForm form;
  // The form is its parent widget and deletes it, so the fixture does not.
  TVelCheckBoxTreeView* tree = nullptr;
  // Set in SetUp and valid while the node exists; a test that calls Clear() or Delete() must not
  // use the pointers of the removed nodes afterwards.
  TVelTreeNode *a, *a1, *a11, *a12, *a2, *b, *b1;
};

}  // namespace

TEST(TreeView, DefaultsAndOwner) {
  QWidget owner;
  TVelCheckBoxTreeView tree(&owner);
  EXPECT_EQ(tree.size(), QSize(121, 97));
  EXPECT_EQ(tree.parentWidget(), &owner);
  EXPECT_TRUE(tree.CheckBoxes());
  EXPECT_FALSE(tree.DefaultCheckDraw());
  EXPECT_EQ(tree.ChangeDelay(), 0);
  EXPECT_FALSE(tree.ReadOnly());
  EXPECT_FALSE(tree.RightClickSelect());
  EXPECT_TRUE(tree.ToolTips());
  EXPECT_TRUE(tree.ShowCount());
  EXPECT_EQ(tree.SortType(), tstNone);
  EXPECT_TRUE(tree.FieldName.isEmpty());
  EXPECT_EQ(tree.CheckImages().size(), 16);
  // A new node has no box.
  TVelTreeNode* n = tree.Items()->Add(nullptr, QStringLiteral("x"));
  // StateIndex -1 and csNone are the same thing seen from the node and from the tree: no box is
  // drawn.
  EXPECT_EQ(n->StateIndex(), -1);
  EXPECT_EQ(tree.GetCheckState(n), csNone);
  EXPECT_EQ(n->ImageIndex(), 0);
  EXPECT_EQ(n->OverlayIndex(), -1);

  // The owner also becomes the parent widget, so a plain QObject cannot serve, and the constructor
  // throws instead of building a tree without a parent.
  QObject notWidget;
  try {
    TVelCheckBoxTreeView bad(&notWidget);
    FAIL() << "a non-widget owner must be refused";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("请设置AOwner为TWinControl类型."));
  }
}

TEST_F(TreeFixture, AddModesPlaceNodes) {
  TVelTreeNodes* items = tree->Items();
  // Removes the fixture's nodes, so a, a1 and the others must not be used in the rest of this
  // test.
  items->Clear();
  TVelTreeNode* r = items->Add(nullptr, QStringLiteral("R"));
  items->AddChild(r, QStringLiteral("c2"));
  TVelTreeNode* c1 = items->AddChildFirst(r, QStringLiteral("c1"));
  // Insert goes right before the given node, AddFirst and Add go to the two ends of its siblings.
  // The children run c2; c1 c2; c0 c1 c2; first c0 c1 c2; first c0 c1 c2 last.
  items->Insert(c1, QStringLiteral("c0"));
  items->AddFirst(c1, QStringLiteral("first"));
  items->Add(c1, QStringLiteral("last"));
  items->AddFirst(r, QStringLiteral("R0"));
  EXPECT_EQ(Shape(), QStringLiteral("R0 R .first .c0 .c1 .c2 .last"));
  EXPECT_EQ(items->Count(), 7);
  EXPECT_TRUE(r->HasChildren());
  EXPECT_EQ(c1->Parent(), r);
  EXPECT_EQ(c1->Level(), 1);
  // Counted from 0 over the whole tree, depth first: R0 0, R 1, first 2, c0 3, c1 4.
  EXPECT_EQ(c1->AbsoluteIndex(), 4);
  EXPECT_TRUE(items->GetFirstNode()->IsFirstNode());
  // A caller's node object goes in as given; one already in a tree is refused.
  auto* own = new TVelTreeNode(items);
  EXPECT_EQ(items->InsertNode(own, c1, QStringLiteral("own"), nullptr), own);
  // The refusal comes before the caption is touched: the node still reads "own" and not "again".
  EXPECT_THROW(items->InsertNode(own, c1, QStringLiteral("again"), nullptr), EOutOfResources);
  EXPECT_EQ(own->Text(), QStringLiteral("own"));
}

TEST_F(TreeFixture, NavigationAndGetItem) {
  EXPECT_EQ(a->getFirstChild(), a1);
  EXPECT_EQ(a->GetLastChild(), a2);
  EXPECT_EQ(a1->getNextSibling(), a2);
  EXPECT_EQ(a2->getPrevSibling(), a1);
  EXPECT_EQ(a2->getNextSibling(), nullptr);
  EXPECT_EQ(a->GetNextChild(a1), a2);
  EXPECT_EQ(a12->GetNext(), a2);
  EXPECT_EQ(a2->GetPrev(), a12);
  // The node before B is A2, the end of A's branch, and not its sibling A, because GetPrev follows
  // the depth-first order.
  EXPECT_EQ(b->GetPrev(), a2);
  EXPECT_EQ(a->IndexOf(a2), 1);
  EXPECT_EQ(a->IndexOf(b1), -1);
  EXPECT_TRUE(a11->HasAsParent(a));
  // A null parent stands for the tree itself, so it counts as an ancestor.
  EXPECT_TRUE(a11->HasAsParent(nullptr));
  EXPECT_FALSE(a->HasAsParent(a11));
  // Index -1 gives the first child here instead of an error.
  EXPECT_EQ(a1->GetItem(-1), a11);
  EXPECT_EQ(a1->GetItem(1), a12);
  // With a third child the valid indexes end at 2, which makes 3 the first one past the end.
  tree->Items()->AddChild(a1, QStringLiteral("A13"));
  try {
    a1->GetItem(3);
    FAIL();
  } catch (const ETreeViewError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (3)"));
  }
  // Visible neighbours: only while shown.
  a->Collapse(true);
  b->Collapse(true);
  EXPECT_EQ(a->GetNextVisible(), b);
  // A11 lies in the closed branch of A, so it has no visible neighbour even though nodes follow it
  // in the tree.
  EXPECT_EQ(a11->GetNextVisible(), nullptr);
  EXPECT_EQ(b->GetPrevVisible(), a);
}

TEST_F(TreeFixture, CountInTheCaption) {
  TVelTreeNode* n = tree->Items()->AddChild(nullptr, QStringLiteral("x"));
  n->SetValue(QStringLiteral("仓库"));
  // Setting the count rebuilds the caption from the value, so "x" is replaced by the value with
  // the count in brackets.
  n->SetRecCount(12);
  EXPECT_EQ(n->Text(), QStringLiteral("仓库(12)"));
  EXPECT_EQ(n->RecCount(), 12);
  TVelTreeNode* quiet = tree->Items()->AddChild(nullptr, QStringLiteral("仓库"));
  quiet->SetValue(QStringLiteral("仓库"));
  // The flag has to be off before the count is set, since SetRecCount is the call that writes the
  // caption.
  quiet->SetShowCount(false);
  quiet->SetRecCount(12);
  EXPECT_EQ(quiet->Text(), QStringLiteral("仓库"));
  // A node takes the tree's ShowCount when it is added.
  tree->SetShowCount(false);
  TVelTreeNode* later = tree->Items()->AddChild(nullptr, QStringLiteral("库存"));
  EXPECT_FALSE(later->ShowCount());
}

TEST_F(TreeFixture, DeletingTheOnlyChildCollapsesItsParent) {
  std::vector<QString> deleted;
  // The handler runs while the node can still be read, so its caption can be recorded here.
  tree->OnDeletion = [&](QObject*, TVelTreeNode* n) { deleted.push_back(n->Text()); };
  b->Expand(false);
  ASSERT_TRUE(b->Expanded());
  // B1 is B's only child, so deleting it also clears B's expanded flag; a later child would start
  // under a closed parent.
  b1->Delete();
  EXPECT_FALSE(b->Expanded());
  EXPECT_FALSE(b->HasChildren());
  EXPECT_EQ(b->Count(), 0);
  EXPECT_EQ(deleted, std::vector<QString>{QStringLiteral("B1")});
  // A subtree goes whole, each node with its event; siblings keep the flag.
  deleted.clear();
  // A1 takes A11 and A12 with it, which makes three events. A2 is still there, so A keeps its
  // children flag until DeleteChildren() removes that one too.
  a1->Delete();
  EXPECT_EQ(deleted.size(), 3u);
  EXPECT_TRUE(a->HasChildren());
  a->DeleteChildren();
  EXPECT_FALSE(a->HasChildren());
  EXPECT_EQ(tree->Items()->Count(), 2);
  tree->Items()->Clear();
  EXPECT_EQ(tree->Items()->Count(), 0);
  EXPECT_EQ(tree->Items()->GetFirstNode(), nullptr);
}

TEST_F(TreeFixture, MoveToKeepsTheSubtreeAndRefusesItsOwnBranch) {
  // Gives A1 record fields and an open branch, so that the move below can show that these go with
  // the node.
  a1->SetTable(QStringLiteral("bas_class"));
  a1->SetRid(7);
  a1->Expand(false);
  const QString before = Shape();
  // A node placed under its own descendant would cut the branch off from the tree, so the call
  // does nothing, and it does not throw either.
  a->MoveTo(a11, naAddChild);  // onto a descendant
  EXPECT_EQ(Shape(), before);
  a->MoveTo(a, naAdd);  // onto itself
  EXPECT_EQ(Shape(), before);

  // naInsert puts A1 before B1 as its sibling, so the new parent is B, and A11 and A12 come along
  // one level below A1 as before.
  a1->MoveTo(b1, naInsert);
  EXPECT_EQ(Shape(), QStringLiteral("A .A2 B .A1 ..A11 ..A12 .B1"));
  EXPECT_TRUE(a1->Expanded());  // expansion and record fields travel along
  EXPECT_EQ(a1->Rid(), 7);
  EXPECT_EQ(a1->Table(), QStringLiteral("bas_class"));
  EXPECT_TRUE(b->Expanded());

  // naAddChildFirst puts A2 ahead of A1 under B. Losing the last child by a move closes A just as
  // deleting that child would.
  a2->MoveTo(b, naAddChildFirst);  // A loses its only child
  EXPECT_FALSE(a->HasChildren());
  EXPECT_FALSE(a->Expanded());
  EXPECT_EQ(Shape(), QStringLiteral("A B .A2 .A1 ..A11 ..A12 .B1"));
}

TEST_F(TreeFixture, IndexCacheFollowsNeighboursAndDropsOnShapeChanges) {
  TVelTreeNodes* items = tree->Items();
  // Depth first the indexes are A 0, A1 1, A11 2, A12 3, A2 4, B 5, B1 6. The node found is kept
  // together with its index as the start for the next lookup.
  EXPECT_EQ(items->GetNodeFromIndex(3), a12);
  EXPECT_EQ(items->NodeCache().CacheNode, a12);
  EXPECT_EQ(items->GetNodeFromIndex(4), a2);  // one step from the cache
  EXPECT_EQ(items->NodeCache().CacheIndex, 4);
  EXPECT_EQ(a2->AbsoluteIndex(), 4);
  EXPECT_EQ(items->GetNodeFromIndex(3), a12);
  EXPECT_EQ(items->GetNodeFromIndex(6), b1);
  // Z takes index 0 and shifts the others by one, B1 from 6 to 7. A cached pair kept over this
  // change would answer with the wrong node, so it is dropped.
  items->AddChildFirst(nullptr, QStringLiteral("Z"));
  EXPECT_EQ(items->NodeCache().CacheNode, nullptr);
  EXPECT_EQ(items->GetNodeFromIndex(7), b1);
  b->Delete();
  EXPECT_EQ(items->NodeCache().CacheNode, nullptr);
  // Z, A, A1, A11, A12 and A2 are left, indexes 0 to 5, so -1 and 6 are the nearest bad values on
  // either side.
  for (int bad : {-1, 6}) {
    try {
      items->GetNodeFromIndex(bad);
      FAIL() << bad;
    } catch (const ETreeViewError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Invalid index"));
    }
  }
}

TEST_F(TreeFixture, SortingByTextAndByCompare) {
  TVelTreeNodes* items = tree->Items();
  items->Clear();
  TVelTreeNode* r = items->AddChild(nullptr, QStringLiteral("R"));
  for (const char* s : {"c", "a", "b"}) items->AddChild(r, QString::fromLatin1(s));
  r->Expand(false);
  // The children were added as c, a, b. Sorting reorders them and must leave R open.
  r->AlphaSort();
  EXPECT_EQ(Shape(), QStringLiteral("R .a .b .c"));
  EXPECT_TRUE(r->Expanded());
  // The comparer takes its arguments in reverse, which gives descending order.
  r->CustomSort([](TVelTreeNode* x, TVelTreeNode* y, qintptr) { return QString::compare(y->Text(), x->Text()); }, 0);
  EXPECT_EQ(Shape(), QStringLiteral("R .c .b .a"));
  // Setting the sort type sorts the existing nodes at once, undoing the descending order.
  tree->SetSortType(tstText);
  EXPECT_EQ(Shape(), QStringLiteral("R .a .b .c"));
  // From here on the tree keeps itself sorted. "ab" lands after "a", giving a ab b c; renaming the
  // first node to "z" then moves it to the end.
  items->AddChild(r, QStringLiteral("ab"));
  r->getFirstChild()->SetText(QStringLiteral("z"));
  EXPECT_EQ(Shape(), QStringLiteral("R .ab .b .c .z"));
}

TEST(TreeTextForm, LevelsAndErrors) {
  QWidget owner;
  TVelCheckBoxTreeView tree(&owner);
  QBuffer in;
  // In the text form the number of leading tabs is the level, and each line ends with CR LF.
  in.setData(QByteArray("A\r\n\tB\r\n\t\tC\r\nD\r\n"));
  in.open(QIODevice::ReadOnly);
  tree.LoadFromStream(in);
  TVelTreeNode* a = tree.Items()->GetFirstNode();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Text(), QStringLiteral("A"));
  EXPECT_EQ(a->GetItem(0)->Text(), QStringLiteral("B"));
  EXPECT_EQ(a->GetItem(0)->GetItem(0)->Text(), QStringLiteral("C"));
  EXPECT_EQ(a->getNextSibling()->Text(), QStringLiteral("D"));
  EXPECT_EQ(tree.Items()->Count(), 4);

  QBuffer deep;
  // B has two tabs right after a line with none, so it would need a parent at level 1 that does
  // not exist. A line may be at most one level deeper than the one before.
  deep.setData(QByteArray("A\r\n\t\tB\r\n"));
  deep.open(QIODevice::ReadOnly);
  try {
    tree.LoadFromStream(deep);
    FAIL();
  } catch (const ETreeViewError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid level (2) for item \"B\""));
  }

  // Lines added one by one follow the last node.
  tree.Items()->Clear();
  TVelTreeStrings lines(tree.Items());
  // Add returns the index of the new line, which equals the node's position in depth-first order.
  EXPECT_EQ(lines.Add(QStringLiteral("A")), 0);
  EXPECT_EQ(lines.Add(QStringLiteral("\tB")), 1);
  EXPECT_EQ(lines.Add(QStringLiteral("\t\tC")), 2);
  // One tab after a line with two goes back up: E becomes a child of A, next to B.
  EXPECT_EQ(lines.Add(QStringLiteral("\tE")), 3);
  // A line holding just character 26 adds no node and gives -1, so the following "D" takes index 4
  // and not 5.
  EXPECT_EQ(lines.Add(QString(QChar(26))), -1);
  EXPECT_EQ(lines.Add(QStringLiteral("D")), 4);
  EXPECT_EQ(lines.Get(3), QStringLiteral("\tE"));
  EXPECT_EQ(lines.Count(), 5);
  try {
    // The last node is D at level 0, and two tabs would skip level 1.
    lines.Add(QStringLiteral("\t\tX"));
    FAIL();
  } catch (const ETreeViewError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid item level assignment"));
  }
  // Inserted before D, with no tab and so at the top level; D moves on to index 5.
  lines.Insert(4, QStringLiteral("C2"));
  EXPECT_EQ(lines.Get(4), QStringLiteral("C2"));
  int tag = 0;
  // Stores the bare pointer with the line's node; reading it back gives the same address.
  lines.PutObject(0, &tag);
  EXPECT_EQ(lines.Objects(0), &tag);
}

TEST(TreeTextForm, ChineseTreeThroughAFileAndFromGb18030) {
  QWidget owner;
  TVelCheckBoxTreeView tree(&owner);
  TVelTreeNodes* items = tree.Items();
  TVelTreeNode* root = items->AddChild(nullptr, QStringLiteral("仓库"));
  // The inner call makes the second level and its result is the parent for the third. The last
  // character of the caption lies outside the basic plane, so it takes two QChars in memory and
  // four bytes in UTF-8.
  items->AddChild(items->AddChild(root, QStringLiteral("原材料")), QStringLiteral("钢材 𠀀"));
  items->AddChild(nullptr, QStringLiteral("客户"));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("tree.txt"));
  tree.SaveToFile(file);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // The file starts with the UTF-8 byte order mark, and its last line is closed with CR LF like
  // the others.
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(bytes.endsWith("\r\n"));

  TVelCheckBoxTreeView copy(&owner);
  copy.LoadFromFile(file);
  QBuffer a, b;
  a.open(QIODevice::WriteOnly);
  b.open(QIODevice::WriteOnly);
  // Both trees are written out again and compared as bytes, which covers captions, levels and
  // order in one check.
  tree.SaveToStream(a);
  copy.SaveToStream(b);
  EXPECT_EQ(a.data(), b.data());

  QBuffer ansi;
  // The same text form in the bytes of AnsiEncode must load as well. Loading replaces what was
  // there: the copy held four nodes and ends with two.
  ansi.setData(AnsiEncode(QStringLiteral("仓库\r\n\t原材料\r\n")));
  ansi.open(QIODevice::ReadOnly);
  copy.LoadFromStream(ansi);
  ASSERT_EQ(copy.Items()->Count(), 2);
  EXPECT_EQ(copy.Items()->GetNodeFromIndex(1)->Text(), QStringLiteral("原材料"));
  EXPECT_THROW(copy.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))), EVelError);
}

TEST(TreeBinaryForm, RecordLayoutAndAssign) {
  QWidget owner;
  TVelCheckBoxTreeView tree(&owner);
  int payload = 5;
  TVelTreeNode* n = tree.Items()->AddChildObject(nullptr, QStringLiteral("原材料"), &payload);
  n->SetImageIndex(3);
  n->SetSelectedIndex(4);
  n->SetStateIndex(2);
  n->SetOverlayIndex(1);
  n->SetRid(42);
  n->SetValue(QStringLiteral("v"));
  // At two bytes a character this caption needs 600 bytes, more than the one length byte of a
  // record can express.
  TVelTreeNode* c = tree.Items()->AddChild(n, QString(300, u'字'));
  Q_UNUSED(c);

  // After the root count at offset 0 each record holds its size, then six 4-byte fields, a length
  // byte and the caption. The size leaves out its own 4 bytes: 24 + 1 + L, so 31 for the 6-byte
  // caption. The child's record follows at 4 + 4 + 31 = 39.
  const QByteArray bytes = tree.Items()->WriteData();
  auto at = [&](int offset) { return qFromLittleEndian<qint32>(bytes.constData() + offset); };
  EXPECT_EQ(at(0), 1);   // one root
  EXPECT_EQ(at(4), 31);  // 25 + L
  EXPECT_EQ(at(8), 3);
  EXPECT_EQ(at(12), 4);
  EXPECT_EQ(at(16), 2);
  EXPECT_EQ(at(20), 1);
  EXPECT_EQ(at(28), 1);  // one child
  EXPECT_EQ(quint8(bytes[32]), 6);
  EXPECT_EQ(AnsiDecode(bytes.mid(33, 6)), QStringLiteral("原材料"));
  // The long caption is cut to whole characters within 255 bytes.
  EXPECT_EQ(at(39), 25 + 254);
  // The length byte comes 28 bytes into the record, after the size and the six fields. 255 would
  // split a two-byte character, so the cut falls at 254, which is 127 characters.
  EXPECT_EQ(quint8(bytes[39 + 28]), 254);

  TVelCheckBoxTreeView copy(&owner);
  // This node has to disappear: SetItems replaces the content and does not add to it.
  copy.Items()->AddChild(nullptr, QStringLiteral("old"));
  copy.SetItems(tree.Items());
  ASSERT_EQ(copy.Items()->Count(), 2);
  TVelTreeNode* m = copy.Items()->GetFirstNode();
  EXPECT_EQ(m->Text(), QStringLiteral("原材料"));
  EXPECT_EQ(m->Data(), &payload);
  EXPECT_EQ(m->ImageIndex(), 3);
  EXPECT_EQ(m->SelectedIndex(), 4);
  // State index 2, set on the source node, is read by the tree as csChecked.
  EXPECT_EQ(copy.GetCheckState(m), csChecked);
  EXPECT_EQ(m->OverlayIndex(), 1);
  EXPECT_EQ(m->Rid(), 0);  // record fields are not carried
  EXPECT_TRUE(m->Value().isEmpty());
  // The copy's caption has the same cut as the binary record, 254 bytes or 127 characters, so
  // captions longer than that do not survive SetItems whole.
  EXPECT_EQ(m->getFirstChild()->Text(), QString(127, u'字'));
}

TEST_F(TreeFixture, ANewParentKeepsEverything) {
  // Sets record fields, check state, expansion and selection, each different from what SetUp
  // leaves, so that a loss during the change of parent would show.
  a1->SetRid(3);
  a1->SetValue(QStringLiteral("001"));
  tree->SetCheckState(a1, csChecked);
  a1->Expand(false);
  tree->SetSelected(a12);
  tree->SetBorderStyle(bsNone);
  QWidget other;
  tree->SetWinParent(&other);
  tree->SetWinParent(nullptr);  // ignored
  EXPECT_EQ(tree->WinParent(), &other);
  EXPECT_EQ(a1->Rid(), 3);
  EXPECT_EQ(a1->Value(), QStringLiteral("001"));
  EXPECT_EQ(tree->GetCheckState(a1), csChecked);
  EXPECT_TRUE(a1->Expanded());
  EXPECT_EQ(tree->Selected(), a12);
  // A QWidget deletes its children, and this local widget is destroyed before the fixture, so a
  // tree left on it would go as well.
  tree->SetWinParent(&form);  // back before the other widget goes
}

TEST_F(TreeFixture, NodeAssignCopiesTheRecordIdentity) {
  a->SetRid(9);
  a->SetTable(QStringLiteral("t"));
  a->SetCode(QStringLiteral("c"));
  a->SetValue(QStringLiteral("v"));
  a->SetStateIndex(2);
  // Carries caption, Rid, Table, Code and state index, but leaves Value empty. This differs from
  // SetItems, which does not carry Rid.
  b->Assign(a);
  EXPECT_EQ(b->Text(), QStringLiteral("A"));
  EXPECT_EQ(b->Rid(), 9);
  EXPECT_EQ(b->Table(), QStringLiteral("t"));
  EXPECT_EQ(b->Code(), QStringLiteral("c"));
  EXPECT_TRUE(b->Value().isEmpty());
  EXPECT_EQ(b->StateIndex(), 2);
}

TEST_F(TreeFixture, ClickOnABoxWithoutPropagation) {
  std::vector<std::pair<TCheckState, QString>> events;
  tree->OnStateClick = [&](TCheckState s, TVelTreeNode* n) { events.emplace_back(s, n->Text()); };
  // Closes A and A1 first, so that the expansion checks after the click can be met by the click
  // alone.
  a->Collapse(true);
  // DefaultCheckDraw is off, so the click changes A's own state and A1 below it stays unchecked.
  // The handler gets the new state, once.
  ClickBox(a);
  EXPECT_EQ(tree->GetCheckState(a), csChecked);
  EXPECT_EQ(tree->GetCheckState(a1), csUnchecked);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_pair(csChecked, QStringLiteral("A")));
  EXPECT_TRUE(a->Expanded());
  EXPECT_TRUE(a1->Expanded());  // the whole subtree opens

  // None and grayed become unchecked, silently.
  events.clear();
  tree->SetCheckState(a11, csNone);
  const QRect r11 = tree->visualItemRect(a11);
  // With csNone the click finds nothing to toggle: the state stays as it is and no event is sent.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r11.left() + 8, r11.center().y()));  // no box there
  EXPECT_EQ(tree->GetCheckState(a11), csNone);
  tree->SetCheckState(a12, csGrayed);
  ClickBox(a12);
  EXPECT_EQ(tree->GetCheckState(a12), csUnchecked);
  EXPECT_TRUE(events.empty());
}

TEST_F(TreeFixture, ClickOnABoxWithPropagation) {
  tree->SetDefaultCheckDraw(true);
  std::vector<std::pair<TCheckState, QString>> events;
  tree->OnStateClick = [&](TCheckState s, TVelTreeNode* n) { events.emplace_back(s, n->Text()); };
  // A11 is checked beforehand, so the click on A1 has nothing to change there and A11 is missing
  // from the expected events.
  tree->SetCheckState(a11, csChecked);
  a->Expand(true);
  // The order is the clicked node, then the descendants that change, then the parents, and at the
  // end the clicked node once more: A1, A12, A, A1. The sibling A2 is left alone.
  ClickBox(a1);
  const std::vector<std::pair<TCheckState, QString>> checked = {
      {csChecked, QStringLiteral("A1")}, {csChecked, QStringLiteral("A12")}, {csChecked, QStringLiteral("A")}, {csChecked, QStringLiteral("A1")}};
  EXPECT_EQ(events, checked);
  for (TVelTreeNode* n : {a, a1, a11, a12}) EXPECT_EQ(tree->GetCheckState(n), csChecked) << n->Text().toStdString();
  EXPECT_EQ(tree->GetCheckState(a2), csUnchecked);

  // Unchecking goes down only.
  events.clear();
  // A stays checked although the branch below it is now empty, since a parent is not recalculated
  // when a box is cleared.
  ClickBox(a1);
  EXPECT_EQ(tree->GetCheckState(a1), csUnchecked);
  EXPECT_EQ(tree->GetCheckState(a11), csUnchecked);
  EXPECT_EQ(tree->GetCheckState(a), csChecked);
  EXPECT_EQ(events.size(), 4u);  // A1, A11, A12, then the final one
  EXPECT_EQ(events.back(), std::make_pair(csUnchecked, QStringLiteral("A1")));

  // Shows that UnCheckAll also gives an empty box to a node that had none.
  tree->SetCheckState(b, csNone);
  tree->UnCheckAll();
  for (TVelTreeNode* n = tree->Items()->GetFirstNode(); n; n = n->GetNext()) EXPECT_EQ(tree->GetCheckState(n), csUnchecked);
  // Without check boxes the place of the box is no longer part of any hit: the rectangle is
  // invalid and the hit test leaves out htOnStateIcon.
  tree->SetCheckBoxes(false);
  EXPECT_FALSE(tree->StateIconRect(a).isValid());
  EXPECT_EQ(tree->GetHitTestInfoAt(5, tree->visualItemRect(a).center().y()) & htOnStateIcon, 0);
}

TEST_F(TreeFixture, ChangeWaitsForTheDelay) {
  std::vector<TVelTreeNode*> changes;
  tree->OnChange = [&](QObject*, TVelTreeNode* n) { changes.push_back(n); };
  tree->SetChangeDelay(300);
  // The Down key walks over visible rows, so the branches must be open for five presses to lead
  // through A1, A11, A12 and A2 to B.
  tree->FullExpand();
  ASSERT_TRUE(form.ShowActive());
  tree->setFocus();
  tree->SetSelected(a);
  changes.clear();
  for (int i = 0; i < 5; ++i) QTest::keyClick(tree, Qt::Key_Down);
  EXPECT_TRUE(changes.empty());
  // The long limit is just a ceiling for slow machines; the wait ends as soon as the first event
  // arrives.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !changes.empty(); }, 60000));
  QApplication::processEvents();
  // Five moves of the selection give one event, for the node reached last; the nodes passed on the
  // way are not reported.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], b);
  EXPECT_EQ(tree->Selected(), b);

  // Without a delay the event comes at once; OnChanging may refuse.
  tree->SetChangeDelay(0);
  changes.clear();
  tree->SetSelected(a);
  EXPECT_EQ(changes, std::vector<TVelTreeNode*>{a});
  // A refused change leaves the selection on A, where it was.
  tree->OnChanging = [&](QObject*, TVelTreeNode* n, bool& allow) { allow = n != b1; };
  tree->SetSelected(b1);
  EXPECT_EQ(tree->Selected(), a);
}

TEST_F(TreeFixture, ExpandingByTheButtonAsksFirst) {
  std::vector<QString> log;
  tree->OnExpanding = [&](QObject*, TVelTreeNode* n, bool& allow) {
    log.push_back(QStringLiteral("expanding ") + n->Text());
    allow = n != b;
  };
  tree->OnExpanded = [&](QObject*, TVelTreeNode* n) { log.push_back(QStringLiteral("expanded ") + n->Text()); };
  // Both branches must be closed, otherwise a click on the button would close them instead of
  // asking to expand.
  tree->FullCollapse();
  const QRect rb = tree->visualItemRect(b);
  // The button lies in the indentation before the caption, so half an indentation left of the
  // item's rectangle is its middle.
  const QPoint button(rb.left() - tree->indentation() / 2, rb.center().y());
  EXPECT_TRUE(tree->GetHitTestInfoAt(button.x(), button.y()) & htOnButton);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, button);
  EXPECT_FALSE(b->Expanded());
  const QRect ra = tree->visualItemRect(a);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(ra.left() - tree->indentation() / 2, ra.center().y()));
  EXPECT_TRUE(a->Expanded());
  // The refused B gets the question alone; A gets the question and then the report that it has
  // opened.
  EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("expanding B"), QStringLiteral("expanding A"), QStringLiteral("expanded A")}));
  EXPECT_EQ(tree->GetNodeAt(ra.left() + 30, ra.center().y()), a);
  // A point below the last row, near the bottom of the viewport, belongs to no node.
  EXPECT_EQ(tree->GetNodeAt(ra.left() + 30, tree->viewport()->height() - 2), nullptr);
  EXPECT_EQ(tree->GetHitTestInfoAt(-3, 5) & htToLeft, htToLeft);
}

TEST_F(TreeFixture, RightClickSelectsForTheMenuOnly) {
  tree->SetRightClickSelect(true);
  QMenu menu;
  menu.addAction(QStringLiteral("刷新"));
  tree->SetPopupMenu(&menu);
  tree->SetSelected(a);
  const QPoint at = tree->visualItemRect(b).center();
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
  // The request for a context menu is an event separate from the right click, so the test sends it
  // as well, at the same point.
  QContextMenuEvent request(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
  QApplication::sendEvent(tree->viewport(), &request);
  ASSERT_TRUE(menu.isVisible());
  EXPECT_EQ(tree->Selected(), b);
  menu.hide();
  // The earlier selection comes back after the menu has closed, once the pending events have been
  // handled.
  QApplication::processEvents();
  EXPECT_EQ(tree->Selected(), a);
}

TEST_F(TreeFixture, LongCaptionsGiveTooltips) {
  // Makes the tree narrow enough for the two long captions to be cut off while "B" still fits.
  tree->resize(120, 200);
  const QString longText = QString(100, u'x');
  TVelTreeNode* n = tree->Items()->AddChild(nullptr, longText);
  TVelTreeNode* mid = tree->Items()->AddChild(nullptr, QString(60, u'y'));
  QApplication::processEvents();
  // A tooltip holds at most 79 characters: of 100 the first 79 are shown, while 60 come whole.
  EXPECT_EQ(tree->NodeToolTip(n), longText.left(79));
  EXPECT_EQ(tree->NodeToolTip(mid), QString(60, u'y'));
  EXPECT_EQ(tree->NodeToolTip(b), QString());  // fits
  tree->SetToolTips(false);
  EXPECT_EQ(tree->NodeToolTip(n), QString());
}

TEST_F(TreeFixture, MultiSelect) {
  try {
    tree->Subselect(a1);
    FAIL();
  } catch (const ETreeViewError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Multiselect mode must be on for this feature"));
  }
  tree->SetMultiSelect(true);
  tree->FullExpand();
  // Select alone starts a new selection, Subselect adds to it, and so does Select with Ctrl, which
  // makes three.
  tree->Select(a);
  tree->Subselect(a2);
  tree->Select(b, Qt::ControlModifier);
  EXPECT_EQ(tree->SelectionCount(), 3);
  TVelTreeNodeList list;
  // The list is filled with the selected nodes, and the result is B, the one selected last.
  EXPECT_EQ(tree->GetSelections(list), b);
  EXPECT_EQ(list.size(), 3);
  tree->Deselect(a2);
  EXPECT_EQ(tree->SelectionCount(), 2);
  // With true one node is kept, and this is B.
  tree->ClearSelection(true);
  EXPECT_EQ(tree->SelectionCount(), 1);
  EXPECT_TRUE(b->Selected());
  tree->Select(a1);
  // Shift selects the visible rows from A1 through A2. The branches are open, so A11 and A12
  // between them count too; with A1 closed there would be two.
  tree->Select(a2, Qt::ShiftModifier);
  EXPECT_EQ(tree->SelectionCount(), 4);  // A1, A11, A12, A2
  EXPECT_EQ(tree->FindNextToSelect(), b);
}

TEST_F(TreeFixture, EditingTheCaption) {
  // The editor is found through the application's focus widget, so the form has to be active
  // first.
  ASSERT_TRUE(form.ShowActive());
  // The handler may change the text before it reaches the node, so the caption ends with the added
  // mark.
  tree->OnEdited = [](QObject*, TVelTreeNode*, QString& s) { s += QStringLiteral("!"); };
  ASSERT_TRUE(a2->EditText());
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("新名"));
  // The argument false keeps the typed text.
  a2->EndEdit(false);
  EXPECT_EQ(a2->Text(), QStringLiteral("新名!"));
  tree->SetReadOnly(true);
  EXPECT_FALSE(a2->EditText());
  // Lifted again so that the next refusal can come from the handler alone.
  tree->SetReadOnly(false);
  tree->OnEditing = [](QObject*, TVelTreeNode*, bool& allow) { allow = false; };
  EXPECT_FALSE(a2->EditText());
}

TEST(TreeExtractStrings, Table) {
  struct Case {
    const char* content;
    QStringList pieces;
    int count;
  };
  // Blanks before a piece are skipped but those after it stay, as in "a ". Commas inside single
  // quotes do not split, and the quotes remain in the piece. A semicolon is not a separator here.
  // Empty pieces are dropped, and a line break splits like a comma.
  const Case cases[] = {
      {"a,b,c", {"a", "b", "c"}, 3},
      {"  a , b", {"a ", "b"}, 2},
      {"'a,b',c", {"'a,b'", "c"}, 2},
      {"\"x;y\";z", {"\"x;y\";z"}, 1},
      {"a,,b", {"a", "b"}, 2},
      {"a\r\nb", {"a", "b"}, 2},
      {"", {}, 0},
  };
  for (const Case& c : cases) {
    // Adds the case's text to a failure message, since the cases share the same checks.
    SCOPED_TRACE(c.content);
    QStringList out;
    EXPECT_EQ(TVelCheckBoxTreeView::ExtractStrings(QStringLiteral(","), QStringLiteral(" "), &out, QString::fromUtf8(c.content)), c.count);
    EXPECT_EQ(out, c.pieces);
  }
  // Without a list to fill the result is 0, even though the text holds one piece.
  EXPECT_EQ(TVelCheckBoxTreeView::ExtractStrings(QStringLiteral(","), QString(), nullptr, QStringLiteral("a")), 0);
}

TEST_F(TreeFixture, AutoExpandOpensOneBranch) {
  // Starts without a selection, so that selecting A is a real change and triggers the expansion.
  tree->SetSelected(nullptr);
  tree->SetAutoExpand(true);
  tree->FullCollapse();
  tree->SetSelected(a);
  EXPECT_TRUE(a->Expanded());
  // Selecting another branch closes the one opened before, so A closes as B opens.
  tree->SetSelected(b);
  EXPECT_TRUE(b->Expanded());
  EXPECT_FALSE(a->Expanded());
  tree->SetSelected(b1);  // a child keeps its branch open
  EXPECT_TRUE(b->Expanded());
}

TEST_F(TreeFixture, CustomDrawingAndNodeClass) {
  tree->OnCustomDrawItem = [&](QObject*, TVelTreeNode* n, TCustomDrawState, bool& defaultDraw) {
    // The brush colour set in the handler fills the row's background, which is why the pixel
    // checked is near the right end, away from the caption.
    if (n == a2) tree->Canvas()->BrushColor = QColor(Qt::yellow);
    if (n == b1) defaultDraw = false;
  };
  tree->FullExpand();
  // A selected row would be painted in the highlight colour and spoil the comparison of pixels.
  tree->SetSelected(nullptr);
  QApplication::processEvents();
  const QImage image = tree->viewport()->grab().toImage();
  const QRect r = tree->visualItemRect(a2);
  EXPECT_EQ(image.pixelColor(r.right() - 2, r.center().y()), QColor(Qt::yellow));
  const QRect text = b1->DisplayRect(true);
  bool blank = true;  // a node the handler drew itself (here: not at all)
  // Compares the middle line of B1's caption with a pixel 20 to the right of it. Any drawn letter
  // or background of another colour there makes them differ.
  for (int x = text.left(); x < text.right(); ++x)
    if (image.pixelColor(x, text.center().y()) != image.pixelColor(text.right() + 20, text.center().y())) blank = false;
  EXPECT_TRUE(blank);

  struct TKindNode : TVelTreeNode {
    using TVelTreeNode::TVelTreeNode;
    int Kind = 7;
  };
  // The handler replaces the function that makes nodes, so nodes added from now on are of the
  // derived type; the existing ones stay as they are.
  tree->OnCreateNodeClass = [](QObject*, TVelTreeNodeFactory& make) { make = [](TVelTreeNodes* owner) { return new TKindNode(owner); }; };
  // The cast gives null if AddChild made a plain node, so it tests the type and not just the call.
  auto* made = dynamic_cast<TKindNode*>(tree->Items()->AddChild(b, QStringLiteral("B2")));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Kind, 7);
  EXPECT_EQ(tree->Items()->GetNode(made), made);
}

namespace {

// A square picture of one colour.
QIcon Square(const QColor& Colour) {
  QPixmap p(16, 16);
  p.fill(Colour);
  return QIcon(p);
}

// A picture of a tree A(A1(A11, A12), A2), B(B1): with ShowLines the
// indentation holds the dotted lines that join the nodes (none without),
// and A11's overlay (red) covers its own picture (blue).
TEST(TreeViewScreenshot, LinesJoinTheNodesAndOverlaysCoverTheirPictures) {
  TControlsTestForm form;
  form.resize(320, 260);
  TVelCheckBoxTreeView tree(&form);
  tree.setGeometry(0, 0, 320, 260);
  // The tree asks this one function for pictures and for overlays. Index 1, used here for the
  // overlay, gives red; the nodes' default picture 0 gives blue.
  tree.SetImages([](int Index) { return Square(Index == 1 ? QColor(Qt::red) : QColor(Qt::blue)); });
  TVelTreeNodes* items = tree.Items();
  TVelTreeNode* a = items->AddChild(nullptr, QStringLiteral("A"));
  TVelTreeNode* a1 = items->AddChild(a, QStringLiteral("A1"));
  TVelTreeNode* a11 = items->AddChild(a1, QStringLiteral("A11"));
  TVelTreeNode* a12 = items->AddChild(a1, QStringLiteral("A12"));
  items->AddChild(a, QStringLiteral("A2"));
  TVelTreeNode* b = items->AddChild(nullptr, QStringLiteral("B"));
  items->AddChild(b, QStringLiteral("B1"));
  a11->SetOverlayIndex(1);
  tree.FullExpand();
  ASSERT_TRUE(form.ShowActive());

  const QColor base = tree.palette().color(QPalette::Base);
  // The pixels other than the background about the column of the top
  // level's line, along A1's row (A's line runs on down to B there).
  const auto linePixels = [&](const QImage& picture) {
    // Item rectangles are relative to the viewport, while the picture is of the whole tree with
    // its frame, so positions are shifted into the tree's coordinates.
    const QRect row = tree.visualItemRect(a1).translated(tree.viewport()->mapTo(&tree, QPoint(0, 0)));
    const int x = tree.viewport()->mapTo(&tree, QPoint(tree.columnViewportPosition(0) + tree.indentation() / 2, 0)).x();
    int n = 0;
    // Looks at three columns, so that a line drawn one pixel beside the computed middle is still
    // found.
    for (int y = row.top(); y <= row.bottom(); ++y)
      for (int dx = -1; dx <= 1; ++dx) n += picture.pixelColor(x + dx, y).rgb() != base.rgb() ? 1 : 0;
    return n;
  };
  const auto iconCentre = [&](TVelTreeNode* n, const QImage& picture) {
    const QRect row = tree.visualItemRect(n).translated(tree.viewport()->mapTo(&tree, QPoint(0, 0)));
    // The picture sits at the start of the caption's cell.
    const int x = tree.viewport()->mapTo(&tree, QPoint(tree.columnViewportPosition(0) + tree.indentation() * (n->Level() + 1), 0)).x();
    // Searches to the right for the first red or blue pixel, which passes over whatever else is
    // drawn before the picture. An invalid colour means that none was found.
    for (int dx = 0; dx < 40; ++dx) {
      const QColor c = picture.pixelColor(x + dx, row.center().y());
      if (c == QColor(Qt::red) || c == QColor(Qt::blue)) return c;
    }
    return QColor();
  };

  const QImage lines = tree.grab().toImage();
  EXPECT_GT(linePixels(lines), 2);
  EXPECT_EQ(iconCentre(a11, lines), QColor(Qt::red));
  EXPECT_EQ(iconCentre(a12, lines), QColor(Qt::blue));
  QString folder = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
  QTemporaryDir temp;
  // With the variable unset or empty the picture goes to the temporary folder and vanishes with it
  // at the end of the test.
  if (folder.isEmpty()) folder = temp.path();
  QDir().mkpath(folder);
  EXPECT_TRUE(lines.save(QDir(folder).filePath(QStringLiteral("tree-lines.png"))));

  tree.SetShowLines(false);
  const QImage plain = tree.grab().toImage();
  // The same strip is empty now, which shows that the pixels counted before were the lines and
  // nothing else drawn there.
  EXPECT_EQ(linePixels(plain), 0);
}

}  // namespace
