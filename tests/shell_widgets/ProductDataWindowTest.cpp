// 产品管理 → 产品数据 on the shipped demo suite, both engines: the node
// commands' refusals before any call (a name in other capitals, a node with
// children, a drop below itself, a name holding "\"), a rename that takes
// the node's documents along, the product pane saving a new product and then
// changing it, the borrow list, and the document panes.
#include "DemoWalk.h"

#include "core/widgets/dlg_directory_sel_frm.h"
#include "core/VelParameters.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelFlatEditor.h"
#include "platform/ado/VelRecordset.h"
#include "reports/widgets/pdm_product_mtn_frm.h"
#include "reports/widgets/sys_file_dialogs_frm.h"
#include "reports/widgets/sys_file_mtn_frm.h"
#include "controls/VelCheckBoxTreeView.h"
#include "editors/widgets/VelQueryEditor.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/sys_data_loader_frm.h"
#include "shell/widgets/App_Main_frm.h"

#include <QAction>
#include <QListWidget>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Name and ChooseFolder only queue an answer, so they must come before the command that opens the
// dialog. Stored and Documents read the database and Rows reads the grid, which lets a test
// compare both with the tree. The folder Local is removed along with the fixture.
class ProductDataWindowTest : public DemoWalk {
protected:
  // Null both for no window and for one of another kind. The expectation does not stop the test,
  // so callers assert on the pointer before using it.
  TfrmPdmProductMtn* Open() {
    auto* w = dynamic_cast<TfrmPdmProductMtn*>(OpenAny("demo", "demo01", "产品管理\\产品数据"));
    EXPECT_NE(w, nullptr);
    return w;
  }
  // Answers the next node dialog: the name typed, 确定 pressed; the
  // dialog's own answer (mrNone while it stays open) comes back.
  void Name(const QString& text) {
    // The text is captured by value because the handler runs after Name has returned.
    FDialogs.QueueModal([text](QObject* o) {
      auto* d = qobject_cast<TfrmPdmProductNode*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      // Without showing the dialog, the visibility test after the click could not tell an accepted
      // name from a refused one.
      d->show();
      d->edtName->setText(text);
      d->btnOK->click();
      // A dialog still visible after the click has refused the name. It is then cancelled, as
      // nobody is there to type another.
      const int result = d->isVisible() ? int(mrCancel) : d->result();
      d->hide();
      return result;
    });
  }
  // Gives the path back when a node with it is stored and an empty text otherwise, so comparing
  // the result with the path proves the row exists. sName holds the full path, such as 通用件\Box,
  // not the title alone.
  QString Stored(const char* path) { return Value(WU("SELECT sName FROM pdm_node WHERE sName = ?"), {WU(path)}).toString(); }
  int Rows(TfrmPdmProductMtn* w) { return w->FileGrid()->DataSet() ? w->FileGrid()->DataSet()->RecordCount() : 0; }
  // Selects the node and then calls the click handler by hand, so the grid and panes follow. A
  // missing node ends only this helper; the test itself goes on.
  void Click(TfrmPdmProductMtn* w, const char* path) {
    QTreeWidgetItem* node = w->FindNode(WU(path));
    ASSERT_NE(node, nullptr) << path;
    w->SelectNode(node);
    w->tvNodesClick();
  }
  void ChooseFolder(const QString& path) {
    FDialogs.QueueModal([path](QObject* o) {
      auto* d = qobject_cast<Tfrm_dlg_directory_sel*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      d->SetSelectedPath(path);
      return int(mrOk);
    });
  }
  // The file is closed when f goes out of scope, so its bytes are on disk before the path is
  // handed to an upload.
  QString LocalFile(const QString& name, const QByteArray& bytes) {
    const QString path = Local.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // sGroup holds the title of the node without its parents: a document of 通用件\铰链 is counted under
  // 铰链.
  int Documents(const char* group) { return Value(WU("SELECT COUNT(*) FROM sys_file WHERE sGroup = ?"), {WU(group)}).toInt(); }
  QTemporaryDir Local;
};

TEST_P(ProductDataWindowTest, NodeCommandsRefuseBeforeCalling) {
  TfrmPdmProductMtn* w = Open();
  ASSERT_NE(w, nullptr);
  // A node of Latin letters, then renamed in other capitals: nothing changes.
  w->SelectNode(w->FindNode(WU("通用件")));
  Name(WU("Box"));
  w->Action(WU("新建..."))->trigger();
  QTreeWidgetItem* box = w->FindNode(WU("通用件\\Box"));
  ASSERT_NE(box, nullptr);
  w->SelectNode(box);
  Name(WU("BOX"));
  w->Action(WU("修改"))->trigger();
  EXPECT_EQ(box->text(0), WU("Box"));
  EXPECT_EQ(Stored("通用件\\Box"), WU("通用件\\Box"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();

  struct Case {
    const char* What;
    std::function<void()> Run;
    QString Message;
  } const cases[] = {
      {"a name holding a backslash",
       [&] {
         w->SelectNode(w->FindNode(WU("通用件")));
         Name(WU("甲\\乙"));
         w->Action(WU("新建..."))->trigger();
       },
       WU("节点名称中不能包含“\\”。")},
      {"a node with children deleted",
       [&] {
         w->SelectNode(w->FindNode(WU("通用件")));
         w->Action(WU("删除"))->trigger();
       },
       WU("当前产品有下属的子节点，请先删除下属子节点后再删除当前节点。")},
      {"a node dropped below itself",
       [&] {
         w->SelectNode(w->FindNode(WU("三抽文件柜")));
         w->tvNodes->OnDrop(w->FindNode(WU("三抽文件柜\\抽屉组件\\滑轨")), w->tvNodes);
       },
       WU("不能将节点移到它自身或它的下级节点下。")},
      {"a node dropped on itself",
       [&] {
         w->SelectNode(w->FindNode(WU("通用件\\Box")));
         w->tvNodes->OnDrop(w->FindNode(WU("通用件\\Box")), w->tvNodes);
       },
       WU("不能将节点移到它自身或它的下级节点下。")},
  };
  for (const Case& c : cases) {
    FDialogs.Clear();
    const int calls = w->LastCall.rstno;
    // A marker that a server call would overwrite. If it is still there after the command, the
    // refusal came before any call; the former value is put back for the next case.
    w->LastCall.rstno = -7;
    c.Run();
    EXPECT_EQ(FDialogs.Texts(), QStringList{c.Message}) << c.What;
    EXPECT_EQ(w->LastCall.rstno, -7) << c.What << " called the server";
    w->LastCall.rstno = calls;
  }
  // The count includes Box, created above. None of the four refused commands added or removed a
  // node.
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM pdm_node")).toInt(), 13);
  EXPECT_EQ(w->FindNode(WU("三抽文件柜"))->parent(), w->ProductRootNode);

  // A leaf goes after the question.
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrYes);
  w->SelectNode(w->FindNode(WU("通用件\\Box")));
  w->Action(WU("删除"))->trigger();
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("是否确定需要删除当前节点？")});
  EXPECT_EQ(w->FindNode(WU("通用件\\Box")), nullptr);
  EXPECT_TRUE(Stored("通用件\\Box").isEmpty());
}

TEST_P(ProductDataWindowTest, RenameTakesTheDocumentsAlong) {
  TfrmPdmProductMtn* w = Open();
  ASSERT_NE(w, nullptr);
  QTreeWidgetItem* four = w->FindNode(WU("四抽文件柜"));
  ASSERT_NE(four, nullptr);
  w->SelectNode(four);
  w->tvNodesClick();
  // The single document under the old name, to be found again after the rename.
  EXPECT_EQ(Rows(w), 1);
  Name(WU("四斗文件柜"));
  w->Action(WU("修改"))->trigger();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  // The pointer taken before the rename is still used here: the item is changed in place and not
  // rebuilt.
  EXPECT_EQ(four->text(0), WU("四斗文件柜"));
  EXPECT_EQ(Rows(w), 1);
  // Paths are stored in full, so renaming a node has to rewrite its descendants too: 四抽文件柜\抽屉组件\滑轨
  // becomes 四斗文件柜\抽屉组件\滑轨.
  EXPECT_EQ(Stored("四斗文件柜\\抽屉组件\\滑轨"), WU("四斗文件柜\\抽屉组件\\滑轨"));
  // The file keeps its own name, which still holds the old title; only its group follows the node.
  EXPECT_EQ(Value(WU("SELECT sGroup FROM sys_file WHERE sName = ?"), {WU("四抽文件柜总装图.png")}).toString(), WU("四斗文件柜"));
  EXPECT_EQ(w->ProductInfo()->ProductName(), WU("四斗文件柜"));
}

TEST_P(ProductDataWindowTest, ProductPaneAddsThenChanges) {
  TfrmPdmProductMtn* w = Open();
  ASSERT_NE(w, nullptr);
  QTreeWidgetItem* screws = w->FindNode(WU("通用件\\螺丝包"));
  ASSERT_NE(screws, nullptr);
  w->SelectNode(screws);
  w->tvNodesClick();
  TfrmPdmProductInfo* pane = w->ProductInfo();
  ASSERT_NE(pane, nullptr);
  // This node has no product yet, so the first save has to insert one. The controls stay disabled
  // until editing is started.
  EXPECT_FALSE(pane->ItemExists());
  EXPECT_FALSE(pane->pnlControls->isEnabled());
  w->Action(WU("属性编辑"))->trigger();
  EXPECT_TRUE(pane->pnlControls->isEnabled());
  // Asks whether the button would show if its pane did, so the result does not depend on the
  // window being on screen.
  EXPECT_TRUE(pane->btnOK->isVisibleTo(pane));
  pane->FlatEditor()->SetValue(WU("sItemName"), WU("螺丝包"));
  pane->FlatEditor()->SetValue(WU("sSpec"), WU("M4×10"));
  pane->btnOK->click();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  const int product = Value(WU("SELECT rid FROM pdm_product WHERE sItemName = ?"), {WU("螺丝包")}).toInt();
  // A query without a row converts to 0, so this also catches a product that was not saved.
  ASSERT_GT(product, 0);
  // Saving also links the node to the new product; without the link the pane would find nothing
  // for this node.
  EXPECT_EQ(Value(WU("SELECT iProductId FROM pdm_node WHERE sName = ?"), {WU("通用件\\螺丝包")}).toInt(), product);
  EXPECT_TRUE(pane->ItemExists());
  EXPECT_FALSE(pane->pnlControls->isEnabled());
  // The second 保存 changes the same row.
  pane->btnEditClick();
  pane->FlatEditor()->SetValue(WU("sSpec"), WU("M5×12"));
  pane->btnOK->click();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  // A second insert would make this 2. Together with the changed sSpec under the same rid it
  // proves an update.
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM pdm_product WHERE sItemName = ?"), {WU("螺丝包")}).toInt(), 1);
  EXPECT_EQ(Value(WU("SELECT sSpec FROM pdm_product WHERE rid = ?"), {product}).toString(), WU("M5×12"));
}

TEST_P(ProductDataWindowTest, BorrowListAndDocumentPanesFollowTheSelection) {
  TfrmPdmProductMtn* w = Open();
  ASSERT_NE(w, nullptr);
  w->SelectNode(w->FindNode(WU("通用件\\滑轨")));
  w->tvNodesClick();
  // Pages are addressed by index: 1 holds the document's data, 2 its history and 3 the borrow
  // list. Each pane is asked for after its page has been turned to.
  w->pgcMain->setCurrentIndex(3);
  ASSERT_NE(w->Borrow(), nullptr);
  QStringList places;
  const TVelRecordsetPtr rows = w->Borrow()->DBGrid()->DataSet();
  ASSERT_TRUE(rows);
  for (rows->First(); !rows->Eof(); rows->Next()) places << rows->AsString(WU("pdm_node_sName"));
  // Sorted so that the order of the query does not matter. The expected list must be in the same
  // code point order: 三, 四, 通.
  places.sort();
  EXPECT_EQ(places, (QStringList{WU("三抽文件柜\\抽屉组件\\滑轨"), WU("四抽文件柜\\抽屉组件\\滑轨"), WU("通用件\\滑轨")}));

  // The drawing of 滑轨 in the document pages; the same id again reads nothing.
  ASSERT_EQ(Rows(w), 1);
  // Set_Row counts the documents from 1, unlike SelectRows in the drop test, which takes 0 and 1
  // for the first two.
  w->FileGrid()->DBGrid()->Set_Row(1);
  w->pgcMain->setCurrentIndex(1);
  ASSERT_NE(w->FileInfo(), nullptr);
  const int fileId = Value(WU("SELECT rid FROM sys_file WHERE sName = ?"), {WU("滑轨安装图.png")}).toInt();
  EXPECT_EQ(w->FileInfo()->FileId(), fileId);
  EXPECT_EQ(w->FileInfo()->FlatEditor()->GetValue(WU("sName")).toString(), WU("滑轨安装图.png"));
  // Loads counts the reads from the database, so an unchanged number shows that setting the same
  // id was answered without one.
  const int loads = w->FileInfo()->Loads();
  w->FileInfo()->SetFileId(fileId);
  EXPECT_EQ(w->FileInfo()->Loads(), loads);
  w->pgcMain->setCurrentIndex(2);
  TfrmPdmProductFileHistory* history = w->FileHistory();
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->FileId(), fileId);
  EXPECT_EQ(history->lv_items->topLevelItemCount(), 1);
  EXPECT_FALSE(history->btnView->isEnabled());
  EXPECT_FALSE(history->btnRollback->isEnabled());
  const int historyLoads = history->Loads();
  // Going to 0 and back to the same file must not cost another read, so 0 may not discard what the
  // pane has already loaded.
  history->SetFileId(0);
  history->SetFileId(fileId);
  EXPECT_EQ(history->Loads(), historyLoads);
  EXPECT_EQ(history->FileId(), fileId);
  // Viewing needs a version to be chosen; with no current item the button is disabled, as checked
  // above.
  history->lv_items->setCurrentItem(history->lv_items->topLevelItem(0));
  EXPECT_TRUE(history->btnView->isEnabled());
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

TEST_P(ProductDataWindowTest, UploadsGoUnderTheNodesName) {
  TfrmPdmProductMtn* w = Open();
  ASSERT_NE(w, nullptr);
  const int before = Value(WU("SELECT COUNT(*) FROM sys_file")).toInt();
  // 通用件 has no product information: the upload files nothing.
  Click(w, "通用件");
  // The choice of file is queued ahead of the command, in case the command gets as far as asking
  // for one.
  QueueFileChoice(LocalFile(WU("零件清单.txt"), "list"));
  w->Action(WU("上传文件"))->trigger();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_file")).toInt(), before);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();

  Click(w, "三抽文件柜");
  QueueFileChoice(LocalFile(WU("三抽文件柜爆炸图.txt"), "exploded"));
  w->Action(WU("上传文件"))->trigger();
  // Two documents were there before; the upload makes the third. The grid shows it without another
  // click on the node.
  EXPECT_EQ(Documents("三抽文件柜"), 3);
  EXPECT_EQ(Rows(w), 3);
  // sPath names the function the document was uploaded from, while the node goes into sGroup.
  EXPECT_EQ(Value(WU("SELECT sPath FROM sys_file WHERE sName = ?"), {WU("三抽文件柜爆炸图.txt")}).toString(), WU("产品管理\\产品数据"));

  // One node per file: a child of that title in other capitals is kept.
  Click(w, "通用件");
  Name(WU("Box"));
  w->Action(WU("新建..."))->trigger();
  Click(w, "通用件");
  QueueFileChoice(LocalFile(WU("box.txt"), "box"));
  w->Action(WU("上传文件并构建目录"))->trigger();
  EXPECT_EQ(Documents("box"), 1);
  // 滑轨, 螺丝包 and Box: the title of box.txt matched Box, so no fourth child was made. 铰链 has no
  // match and gets a node of its own below.
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM pdm_node WHERE sName LIKE ?"), {WU("通用件\\%")}).toInt(), 3);
  QueueFileChoice(LocalFile(WU("铰链.txt"), "hinge"));
  w->Action(WU("上传文件并构建目录"))->trigger();
  EXPECT_EQ(Documents("铰链"), 1);
  EXPECT_NE(w->FindNode(WU("通用件\\铰链")), nullptr);
  EXPECT_EQ(Stored("通用件\\铰链"), WU("通用件\\铰链"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

TEST_P(ProductDataWindowTest, ABranchDownloadsIntoFoldersLikeTheTree) {
  TfrmPdmProductMtn* w = Open();
  ASSERT_NE(w, nullptr);
  // A node named ".." holding a document never writes outside the folder.
  Click(w, "三抽文件柜\\抽屉组件");
  Name(WU(".."));
  w->Action(WU("新建..."))->trigger();
  ASSERT_NE(w->FindNode(WU("三抽文件柜\\抽屉组件\\..")), nullptr);
  Conn().ExecuteNative(WU("UPDATE sys_file SET sGroup = '..' WHERE sName = ?"), {WU("包装盒刀版图.txt")});
  // The target lies one level below Local, so a file that climbs out of it would land in Local,
  // where the check below would find it.
  QDir().mkpath(Local.filePath(WU("out")));
  const QString out = Local.filePath(WU("out"));
  Click(w, "三抽文件柜");
  ChooseFolder(out);
  w->Action(WU("下载产品文件"))->trigger();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  // The selected node gives no folder of its own: its documents lie directly in the target and
  // only the nodes below it become folders. The node ".." becomes 未命名.
  for (const char* file : {"三抽文件柜总装图.png", "文件柜说明书.txt", "抽屉组件/滑轨/滑轨安装图.png", "抽屉组件/未命名/包装盒刀版图.txt"})
    EXPECT_TRUE(QFile::exists(out + WU("/") + WU(file))) << file;
  EXPECT_FALSE(QFile::exists(Local.filePath(WU("包装盒刀版图.txt"))));
  // Taken literally, 抽屉组件/.. would lead back to the target folder itself, so the file must not
  // turn up there either.
  EXPECT_FALSE(QFile::exists(out + WU("/包装盒刀版图.txt")));
  EXPECT_EQ(w->SelectedPath, out);

  // Again: No to the first overwrite skips that file only.
  QFile::remove(out + WU("/文件柜说明书.txt"));
  FDialogs.QueueAnswer(mrNo);
  ChooseFolder(out);
  w->Action(WU("下载产品文件"))->trigger();
  EXPECT_TRUE(QFile::exists(out + WU("/文件柜说明书.txt")));
}

TEST_P(ProductDataWindowTest, RowsDroppedOnANodeChangeTheirGroup) {
  TfrmPdmProductMtn* w = Open();
  ASSERT_NE(w, nullptr);
  Click(w, "三抽文件柜");
  ASSERT_EQ(Rows(w), 2);
  w->Files()->Grid()->SelectRows({0, 1});
  // The second argument is the source of the drop: the grid's view here means document rows, while
  // the tree itself, as in the refusal test, means a node.
  w->tvNodes->OnDrop(w->FindNode(WU("四抽文件柜")), w->Files()->Grid()->View());
  EXPECT_EQ(Documents("三抽文件柜"), 0);
  // The one document already there plus the two dropped.
  EXPECT_EQ(Documents("四抽文件柜"), 3);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

TEST_P(ProductDataWindowTest, ABranchIsBorrowedBelowTheSelectedNode) {
  TfrmPdmProductMtn* w = Open();
  ASSERT_NE(w, nullptr);
  // Queues the answer to the borrow dialog and then triggers the command, so the target node must
  // have been clicked beforehand. The path names the node to borrow from, not the place it goes
  // to.
  const auto borrow = [&](const char* path) {
    FDialogs.QueueModal([path](QObject* o) {
      auto* d = qobject_cast<TfrmPdmProductBorrowDlg*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      // The root stands for no product, so choosing it must leave the button disabled; the real
      // node chosen below enables it.
      d->tvNodes->setCurrentItem(d->ProductRootNode);
      EXPECT_FALSE(d->btnOK->isEnabled());
      QTreeWidgetItem* n = d->ProductRootNode;
      // Goes down one title at a time from the dialog's own root. A title that is not found leaves
      // n null, and the remaining parts are passed over.
      for (const QString& part : WU(path).split(u'\\')) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; n && i < n->childCount() && !next; ++i)
          if (n->child(i)->text(0) == part) next = n->child(i);
        n = next;
      }
      EXPECT_NE(n, nullptr) << path;
      if (!n) return int(mrCancel);
      d->tvNodes->setCurrentItem(n);
      EXPECT_TRUE(d->btnOK->isEnabled());
      return int(mrOk);
    });
    w->Action(WU("借用"))->trigger();
  };
  Click(w, "四抽文件柜");
  borrow("通用件");
  // Borrowing a node takes its whole branch: 通用件 brings its two children along, and all three are
  // marked as borrowed.
  for (const char* p : {"四抽文件柜\\通用件", "四抽文件柜\\通用件\\滑轨", "四抽文件柜\\通用件\\螺丝包"}) {
    EXPECT_EQ(Value(WU("SELECT sIsBorrow FROM pdm_node WHERE sName = ?"), {WU(p)}).toString(), WU("是")) << p;
    EXPECT_NE(w->FindNode(WU(p)), nullptr) << p;
  }
  // A leaf adds one node.
  Click(w, "三抽文件柜\\柜体组件");
  borrow("通用件\\螺丝包");
  EXPECT_EQ(Stored("三抽文件柜\\柜体组件\\螺丝包"), WU("三抽文件柜\\柜体组件\\螺丝包"));
  // A node of the selected node's own name is refused.
  FDialogs.Clear();
  const int nodes = Value(WU("SELECT COUNT(*) FROM pdm_node")).toInt();
  Click(w, "三抽文件柜\\抽屉组件\\滑轨");
  // The two paths differ, but both end in 滑轨. The titles alone are enough for the refusal.
  borrow("通用件\\滑轨");
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("不能对自己进行借用。")});
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM pdm_node")).toInt(), nodes);
}

TEST_P(ProductDataWindowTest, ImportedRowsArePlacedFromTheTopByTheirLevelCodes) {
  TfrmPdmProductMtn* w = Open();
  ASSERT_NE(w, nullptr);
  // A deep node selected: the import still starts at the top.
  Click(w, "三抽文件柜\\抽屉组件\\滑轨");
  // The order of the rows matters, as each is placed under the node that an earlier row gave for
  // its code without the last part. 1.1.2 looks up 1.1 and lands in 书架\层板; 1.2.3 fails while 1.2
  // is unknown and succeeds after 背板 has taken that code. The last row repeats a code and a name,
  // and is refused because the node already exists.
  struct Row {
    const char* Code;
    const char* Name;
    QString Error;  // empty: stored
  } const rows[] = {
      {"1", "书架", {}},
      {"1.1", "层板", {}},
      {"1.1.2", "托架", {}},
      {"1.2.3", "螺钉", WU("无法找到层次 1.2 的定义")},
      {"1.2", "背板", {}},
      {"1.2.3", "螺钉", {}},  // the failed row was kept: its code resolves now
      {"1.1", "层板", WU("产品节点“书架\\层板”已经存在。")},
  };
  for (const Row& r : rows) {
    TVelParameters load;
    load.SetValue(WU("sLevelCode"), WU(r.Code));
    load.SetValue(WU("sNodeName"), WU(r.Name));
    bool success = false;
    QString message;
    // Called directly, one row at a time, without the loader window. The level codes must survive
    // from call to call for the later rows to find their parents.
    w->LoadBomRow(nullptr, load, success, message);
    EXPECT_EQ(success, r.Error.isEmpty()) << r.Code;
    EXPECT_EQ(message, r.Error) << r.Code;
  }
  for (const char* p : {"书架", "书架\\层板", "书架\\层板\\托架", "书架\\背板", "书架\\背板\\螺钉"}) {
    EXPECT_EQ(Stored(p), WU(p));
    EXPECT_NE(w->FindNode(WU(p)), nullptr) << p;
  }
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();

  // The menu's command opens the loader on the grid 产品结构.
  QStringList titles;
  // The titles are collected while the loader is open and judged afterwards; cancelling means that
  // no file is imported.
  FDialogs.QueueModal([&titles](QObject* o) {
    auto* loader = qobject_cast<Tfrm_sys_data_loader*>(o);
    EXPECT_NE(loader, nullptr);
    if (!loader) return int(mrCancel);
    for (const TVelGridColumn& c : loader->Grid()->Columns()) titles << c.Title;
    return int(mrCancel);
  });
  w->Action(WU("从Excel中装入产品结构"))->trigger();
  EXPECT_TRUE(titles.contains(WU("层次编码"))) << titles.join(u'|').toStdString();
  EXPECT_TRUE(titles.contains(WU("节点名称"))) << titles.join(u'|').toStdString();
  // Nothing is left in LoadingBomInfos once the loader has closed, even though the direct calls
  // above placed rows by their codes.
  EXPECT_TRUE(w->LoadingBomInfos.isEmpty());
}

TEST_P(ProductDataWindowTest, ANodesOwnDocumentsAreCirculatedAndStatusesFindDocuments) {
  TfrmPdmProductMtn* w = Open();
  ASSERT_NE(w, nullptr);
  // No documents: the message comes before any dialog.
  Click(w, "通用件");
  w->Action(WU("分发"))->trigger();
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("当前目录下没有需要进行分发的文件。")});
  EXPECT_EQ(FDialogs.ModalCount(), 0);

  // demo's own document goes to 销售经理; 系统管理员's two are skipped silently.
  Click(w, "三抽文件柜");
  // Uploaded in this session, so the node holds one document that belongs to demo and can be
  // handed out.
  QueueFileChoice(LocalFile(WU("三抽文件柜报价.txt"), "quote"));
  w->Action(WU("上传文件"))->trigger();
  FDialogs.Clear();
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_file_share*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    for (int i = 0; i < d->lst_items->count(); ++i)
      if (d->lst_items->item(i)->text() == WU("销售经理")) d->lst_items->item(i)->setCheckState(Qt::Checked);
    // The handler is called directly. If it does not accept, the answer becomes a cancel and the
    // count of grants below fails.
    d->btnOKClick();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  w->Action(WU("分发"))->trigger();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  // Three documents are listed at the node, so a grant on either of the other two would raise this
  // count.
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_file_grant g JOIN sys_file f ON f.rid = g.iFileId WHERE g.sUserName = ?"),
                  {WU("销售经理")})
                .toInt(),
            1);

  // 按状态 → 已签出 lists the documents checked out; 按属性 finds by name.
  Conn().ExecuteNative(WU("UPDATE sys_file SET sUser = ?, sMachine = 'm1' WHERE sName = ?"), {WU("演示用户"), WU("滑轨安装图.png")});
  TVelTreeNode* out = w->ActionNodes()->FindNode(WU("文件状态\\已签出"));
  ASSERT_NE(out, nullptr);
  // Found by opening its folder; the click's handler runs the node.
  w->tvStatus->SetSelected(out);
  w->StatusNodeClick(w->tvStatus);
  ASSERT_EQ(Rows(w), 1) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(w->FileGrid()->DataSet()->AsString(WU("sys_file_sName")), WU("滑轨安装图.png"));
  w->pgcLeft->setCurrentIndex(1);
  ASSERT_NE(w->QueryEditor(), nullptr);
  // Part of a name is enough: 说明书 finds 文件柜说明书.txt. The result replaces the status list in the
  // same grid.
  w->QueryEditor()->SetValue(WU("sys_file_sName"), WU("说明书"));
  w->btnQuery->click();
  ASSERT_EQ(Rows(w), 1);
  EXPECT_EQ(w->FileGrid()->DataSet()->AsString(WU("sys_file_sName")), WU("文件柜说明书.txt"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

}  // namespace

// The TEST_P bodies above get their parameter from this instantiation, so each of them runs once
// per database engine.
VEL_INSTANTIATE_DB_TEST(ProductDataWindowTest);
