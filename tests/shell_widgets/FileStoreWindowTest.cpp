// 系统管理 → 文件管理 on the shipped demo suite: the document manager's
// states, check-out and check-in through a working copy, the versions, the
// folder targets of uploads and the users offered in the rights dialogs.
#include "MainWindowDriver.h"
#include "ShippedDemoSuite.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/widgets/dlg_directory_sel_frm.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelConnection.h"
#include "reports/widgets/sys_file_dialogs_frm.h"
#include "reports/widgets/sys_file_mtn_frm.h"
#include "core/widgets/VelStatusBar.h"
#include <QLabel>
#include "runtime/widgets/VelActionNodeManager.h"
#include "shell/widgets/App_Main_frm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPrinter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The source text is UTF-8; decoding it explicitly makes captions, field names and SQL compare as
// the same QString whatever the locale.
QString FU(const char* utf8) { return QString::fromUtf8(utf8); }

// A test opens the document manager as some user, triggers its actions by caption and checks the
// outcome both in the window and in the database. Dialogs are met by FDialogs: answers are queued
// before the action is triggered, because trigger() returns only after the dialogs have run.
// Folder stands for the user's disk.
class FileStoreWindowTest : public TVelShippedDemoSuiteTest {
protected:
  // The main window goes first, while what the base class set up is still there.
  void TearDown() override {
    CloseMain(FMain);
    TVelShippedDemoSuiteTest::TearDown();
  }
  // Logs in anew each time and closes the main window of the call before, so a pointer from an
  // earlier Open must be replaced by the new result. The cast gives nullptr when another kind of
  // window came up, hence the ASSERT_NE after each call.
  Tfrm_sys_file_mtn* Open(const char* user, const char* password) {
    CloseMain(FMain);
    return qobject_cast<Tfrm_sys_file_mtn*>(
        OpenAs(FMain, FU(user), FU(password), [](Tfrm_App_Main& m) { return FunctionNode(m, FU("系统管理\\文件管理")); }));
  }
  // Moves the grid's current row, counted from 1, until the name matches. On false the grid is
  // left on its last row.
  static bool Select(Tfrm_sys_file_mtn* w, const QString& name) {
    TVELDBGrids* grid = w->Grid();
    for (int r = 1; r <= grid->Model()->rowCount(); ++r) {
      grid->Set_Row(r);
      if (grid->GetFieldValue(FU("sys_file_sName")).toString() == name) {
        // The row was moved by code, so the commands are brought in line with it here before a
        // test looks at them.
        w->UpdateButtonState();
        return true;
      }
    }
    return false;
  }
  // Answers the next modal dialog. If it is not the folder dialog it is cancelled, so the test
  // goes on to a failing check.
  void ChooseFolder(const QString& path) {
    FDialogs.QueueModal([path](QObject* o) {
      auto* d = qobject_cast<Tfrm_dlg_directory_sel*>(o);
      if (!d) return int(mrCancel);
      d->SetSelectedPath(path);
      return int(mrOk);
    });
  }
  // Reads the database directly, so a check does not depend on what the grid has loaded.
  QVariant Value(const QString& sql, const QVariantList& params = {}) { return Conn().QueryValue(sql, params); }

  std::unique_ptr<Tfrm_App_Main> FMain;
  QTemporaryDir Folder;
};

TEST_P(FileStoreWindowTest, CommandsFollowTheRowAndItsCheckOut) {
  Tfrm_sys_file_mtn* w = Open("Admin", "admin1");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Grid()->Model()->rowCount(), 9);
  const QStringList rowCommands = {FU("阅读"), FU("打开"), FU("修改"), FU("删除"), FU("下载"), FU("签出"), FU("历史"), FU("授权"), FU("申请"), FU("审批")};
  ASSERT_TRUE(Select(w, FU("供货合同要点.txt")));
  for (const QString& c : rowCommands) EXPECT_TRUE(w->Action(c)->isEnabled()) << c.toStdString();
  // Both need a check-out to end, and this row has none yet.
  EXPECT_FALSE(w->Action(FU("签入"))->isEnabled());
  EXPECT_FALSE(w->Action(FU("撤销"))->isEnabled());

  // 签出 into a folder: the copy under 合同, the row red, 签入 and 撤销 on.
  ChooseFolder(Folder.path());
  w->Action(FU("签出"))->trigger();
  // The document's own folder, 合同, is rebuilt below the chosen one.
  const QString copy = QDir(Folder.path()).filePath(FU("合同/供货合同要点.txt"));
  ASSERT_TRUE(QFile::exists(copy)) << FDialogs.Texts().join(u'|').toStdString();
  // The row keeps the chosen folder itself, without the 合同 below it.
  EXPECT_EQ(w->RowValue(FU("sWorkingPath")).toString(), QDir::cleanPath(Folder.path()));
  // The holder is stored by display name: the login Admin appears as 系统管理员.
  EXPECT_EQ(Value(FU("SELECT sUser FROM sys_file WHERE sName = ?"), {FU("供货合同要点.txt")}).toString(), FU("系统管理员"));
  EXPECT_TRUE(w->Action(FU("签入"))->isEnabled());
  TVelDBGridEh* view = w->Grid();
  ASSERT_NE(view, nullptr);
  TVelCellStyle style;
  // Asks the hook for the style of column 0 directly, so the colour is checked without painting.
  // The row here is the view's, counted from 0.
  view->CellStyleHook()(view->View()->currentIndex().row(), 0, style);
  EXPECT_EQ(style.Background, QColor(Qt::red));

  // Edited and checked in with a description: version 2, the check-out gone.
  {
    // WriteOnly empties the working copy first. The block's end closes the file, so the new bytes
    // are on disk before 签入 reads them.
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("changed");
  }
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_file_checkin*>(o);
    if (!d) return int(mrCancel);
    d->mmo_descr->setPlainText(FU("改了交货期"));
    return int(mrOk);
  });
  w->Action(FU("签入"))->trigger();
  EXPECT_TRUE(w->RowValue(FU("sUser")).toString().isEmpty());
  EXPECT_FALSE(w->Action(FU("签入"))->isEnabled());
  // The document started with version 1, so one check-in makes the highest version 2.
  EXPECT_EQ(Value(FU("SELECT MAX(v.iVersion) FROM sys_file_version v JOIN sys_file f ON f.rid = v.iFileId WHERE f.sName = ?"),
                  {FU("供货合同要点.txt")})
                .toInt(),
            2);
  EXPECT_EQ(Value(FU("SELECT sDescr FROM sys_file_version v JOIN sys_file f ON f.rid = v.iFileId WHERE f.sName = ? AND v.iVersion = 2"),
                  {FU("供货合同要点.txt")})
                .toString(),
            FU("改了交货期"));

  // 历史 lists both (恢复 off on the newest); 恢复 of version 1 makes
  // version 3 and offers the users holding rights a notice.
  const qint64 rid = w->RowValue(FU("rid")).toLongLong();
  // Gives a second user a right on the document; the notice after a restore goes to users holding
  // rights, so without this row there would be nobody to offer.
  ASSERT_EQ(Conn().Execute(FU("INSERT INTO sys_file_grant (iFileId, sUserName, sGrant) VALUES (?, ?, ?)"), {rid, FU("演示用户"), FU("阅读;")}), 1);
  // Restore() runs inside this handler and brings up the question and the notice dialog itself, so
  // their answers are queued below before 历史 is triggered. The mrCancel at the end only closes the
  // history.
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_file_history*>(o);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->grd_history->rowCount(), 2);
    EXPECT_FALSE(d->btn_restore->isEnabled());
    // The newest version is row 0, so row 1 is version 1.
    d->grd_history->selectRow(1);
    EXPECT_TRUE(d->btn_restore->isEnabled());
    d->Restore();
    // Restoring appends a copy as the newest version and keeps the older ones: two rows become
    // three.
    EXPECT_EQ(d->grd_history->rowCount(), 3);
    return int(mrCancel);
  });
  FDialogs.QueueAnswer(mrYes);
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<QDialog*>(o);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), FU("发送文件恢复通知"));
    // The dialog is reached only as a QDialog, so its lists are found among its children and every
    // entry is ticked.
    for (QListWidget* list : d->findChildren<QListWidget*>())
      for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Checked);
    return int(mrOk);
  });
  w->Action(FU("历史"))->trigger();
  // Folder choice, check-in, history and notice make four; the question answered with mrYes is not
  // counted among them.
  EXPECT_EQ(FDialogs.ModalCount(), 4);
  EXPECT_EQ(Value(FU("SELECT COUNT(*) FROM sys_message WHERE sUserName = ? AND sContent LIKE ?"), {FU("演示用户"), FU("%恢复到历史版本1")}).toInt(), 1);
}

TEST_P(FileStoreWindowTest, AnotherUsersCheckOutStaysTheirs) {
  Tfrm_sys_file_mtn* w = Open("Admin", "admin1");
  ASSERT_NE(w, nullptr);
  // Written straight into the table to get a check-out from another machine, and before demo logs
  // in, so that the new window loads it.
  ASSERT_EQ(Conn().Execute(FU("UPDATE sys_file SET sUser = ?, sMachine = ?, sWorkingPath = ? WHERE sName = ?"),
                           {FU("系统管理员"), FU("另一台机器"), FU("/tmp/x"), FU("考勤制度.pdf")}),
            1);
  w = Open("demo", "demo01");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Select(w, FU("考勤制度.pdf")));
  // Empties the record, so the comparison below sees only what this command says.
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrYes);
  w->Action(FU("撤销"))->trigger();
  EXPECT_EQ(FDialogs.Texts(), QStringList{FU("是否需要撤销签出所选文件？")}) << "nothing more";
  // Even after a yes the check-out is still the other user's.
  EXPECT_EQ(Value(FU("SELECT sUser FROM sys_file WHERE sName = ?"), {FU("考勤制度.pdf")}).toString(), FU("系统管理员"));

  FDialogs.Clear();
  ChooseFolder(Folder.path());
  w->Action(FU("签出"))->trigger();
  EXPECT_EQ(FDialogs.Texts(), QStringList{FU("当前文件已经由 系统管理员 签出，不允许再次签出。")});
  FDialogs.Clear();
  w->Action(FU("加密"))->trigger();
  EXPECT_EQ(FDialogs.Texts(), QStringList{FU("只允许对于自己的文档进行加密。")});
}

TEST_P(FileStoreWindowTest, UploadsGoIntoTheFolderOfTheTree) {
  Tfrm_sys_file_mtn* w = Open("Admin", "admin1");
  ASSERT_NE(w, nullptr);
  TVelActionNodeManager* nodes = w->NodeManager();
  // Only a node below 目录 names a folder. 目录 itself and 全部文件 both give an empty one.
  const struct {
    const char* node;
    const char* value;
  } targets[] = {{"文件管理\\目录\\合同", "合同"}, {"文件管理\\目录", ""}, {"文件管理\\全部文件", ""}};
  for (const auto& t : targets) {
    SCOPED_TRACE(t.node);
    TVelTreeNode* node = nodes->FindNode(FU(t.node));
    ASSERT_NE(node, nullptr);
    nodes->TreeView()->SetSelected(node);
    // Stands for the user's click, which selecting the node by code does not replace here.
    nodes->NodeClicked(node);
    QString dic, value, field;
    w->GetUploadTarget(dic, value, field);
    EXPECT_EQ(value, FU(t.value));
    // For 全部文件 only the empty value is checked, not the dictionary or the field.
    if (QString(FU(t.node)).contains(FU("目录"))) {
      EXPECT_EQ(dic, FU("文件目录"));
      EXPECT_EQ(field, FU("sPath"));
    }
  }

  // A folder 项目 with 图纸/a.dwg uploaded into 合同: indexed 合同\项目\图纸.
  TVelTreeNode* contracts = nodes->FindNode(FU("文件管理\\目录\\合同"));
  // The loop above ended on 全部文件, so 合同 has to be selected again.
  nodes->TreeView()->SetSelected(contracts);
  nodes->NodeClicked(contracts);
  QDir(Folder.path()).mkpath(FU("项目/图纸"));
  QFile a(Folder.filePath(FU("项目/图纸/a.dwg")));
  ASSERT_TRUE(a.open(QIODevice::WriteOnly));
  a.write("drawing");
  // Closed now so that the upload finds the content on disk.
  a.close();
  // Uploads the same folder once per call. The folder option must already be ticked when the
  // dialog opens; byName decides whether the file's name becomes a further folder level.
  const auto uploadFolder = [&](bool byName) {
    FDialogs.QueueModal([&, byName](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_file_upload_dir*>(o);
      if (!d) return int(mrCancel);
      EXPECT_TRUE(d->chk_by_folder->isChecked());
      d->edt_folder->setText(Folder.filePath(FU("项目")));
      d->chk_by_name->setChecked(byName);
      return int(mrOk);
    });
    w->Action(FU("上传目录..."))->trigger();
  };
  uploadFolder(false);
  uploadFolder(true);
  QStringList paths;
  // Both uploads made a row named a.dwg. The lower rid is the first upload and gives 合同\项目\图纸; the
  // higher is the one by name and gives 合同\项目\图纸\a, without the extension.
  for (const char* which : {"MIN", "MAX"})
    paths << Value(FU("SELECT sPath FROM sys_file WHERE rid = (SELECT %1(rid) FROM sys_file WHERE sName = ?)").arg(FU(which)), {FU("a.dwg")}).toString();
  EXPECT_EQ(paths, (QStringList{FU("合同\\项目\\图纸"), FU("合同\\项目\\图纸\\a")})) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(FU("SELECT hOwner FROM sys_file WHERE sName = ?"), {FU("a.dwg")}).toString(), FU("系统管理员"));

  // Admin offers the ordinary users, never itself.
  const QStringList users = w->LoadAllUsers();
  EXPECT_TRUE(users.contains(FU("演示用户")));
  EXPECT_FALSE(users.contains(FU("系统管理员")));
}

TEST_P(FileStoreWindowTest, PrintingPrintsTheDocumentsTheUserMayPrint) {
  Tfrm_sys_file_mtn* w = Open("Admin", "admin1");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Select(w, FU("总装图.png")));
  const qint64 picture = w->RowValue(FU("rid")).toLongLong();
  // Only the picture gets 打印 for the demo user. Each right in the list ends with a semicolon.
  ASSERT_EQ(Conn().Execute(FU("INSERT INTO sys_file_grant (iFileId, sUserName, sGrant) VALUES (?, ?, ?)"), {picture, FU("演示用户"), FU("阅读;打印;")}), 1);
  w = Open("demo", "demo01");
  ASSERT_NE(w, nullptr);
  TVELDBGrids* grid = w->Grid();
  QList<int> rows;
  for (int r = 1; r <= grid->Model()->rowCount(); ++r) {
    grid->Set_Row(r);
    const QString name = grid->GetFieldValue(FU("sys_file_sName")).toString();
    if (name == FU("考勤制度.pdf") || name == FU("总装图.png")) rows << r - 1;  // rows of the view count from 0
  }
  // With fewer than two rows the counts below would prove nothing.
  ASSERT_EQ(rows.size(), 2);
  grid->SelectRows(rows);
  QPrinter printer(QPrinter::HighResolution);
  // Printing to a PDF file needs no device and leaves something to check.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(Folder.filePath(FU("printed.pdf")));
  w->SetPrinter(&printer);
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrNo);  // no application for 考勤制度.pdf
  w->Action(FU("打印"))->trigger();
  // Two documents were selected; the one without the right is left out and does not stop the
  // other.
  EXPECT_EQ(w->PrintedCount(), 1);
  EXPECT_EQ(FDialogs.Texts(), QStringList{FU("当前操作需要 打印 权限，请联系 系统管理员 予以授权。\r\n是否需要申请该文件的权限？")});
  EXPECT_TRUE(QFile::exists(Folder.filePath(FU("printed.pdf"))));
}

// 分发: the owner shares a document with the users ticked in "分发" and the
// ticked rights (阅读 ticked at start); 确定 without a user stays open.
// The status bar counts the list in its message panel.
TEST_P(FileStoreWindowTest, TheOwnerSharesADocumentWithTickedUsersAndRights) {
  Tfrm_sys_file_mtn* w = Open("Admin", "admin1");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->StatusBar(), nullptr);
  EXPECT_EQ(w->StatusBar()->PanelText(0), FU("系统提示"));
  EXPECT_EQ(w->StatusBar()->PanelText(1), w->CountLabel()->text());
  EXPECT_TRUE(w->StatusBar()->PanelText(1).startsWith(FU("共 ")));
  auto* init = w->findChild<QLabel*>(FU("pnl_init"));
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init->text(), FU("进行进行功能的初始化，请稍候"));
  // isHidden() looks at the label's own state, so the answer does not depend on whether its
  // parents are shown.
  EXPECT_TRUE(init->isHidden());
  ASSERT_TRUE(Select(w, FU("考勤制度.pdf")));
  const qint64 rid = w->RowValue(FU("rid")).toLongLong();
  QStringList offered;
  FDialogs.Clear();
  // The handler presses 确定 by calling its method and reads result() to learn whether the dialog
  // would have closed.
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_file_share*>(o);
    if (!d) return int(mrCancel);
    for (int i = 0; i < d->lst_items->count(); ++i) offered << d->lst_items->item(i)->text();
    d->btnOKClick();  // nobody ticked: stays open
    // Accepting with nobody ticked would be wrong; cancelling here leaves the later checks to
    // fail.
    if (d->result() == QDialog::Accepted) return int(mrCancel);
    for (int i = 0; i < d->lst_items->count(); ++i)
      if (d->lst_items->item(i)->text() == FU("演示用户")) d->lst_items->item(i)->setCheckState(Qt::Checked);
    // 阅读 is ticked already, so adding 下载 gives the stored 阅读;下载; checked below.
    for (QCheckBox* box : d->chkRights)
      if (box->text() == FU("下载")) box->setChecked(true);
    d->btnOKClick();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  w->Action(FU("分发"))->trigger();
  EXPECT_TRUE(offered.contains(FU("演示用户")));
  EXPECT_FALSE(offered.contains(FU("系统管理员"))) << "never the current user";
  ASSERT_FALSE(FDialogs.Texts().isEmpty());
  EXPECT_EQ(FDialogs.Texts().first(), FU("请至少选择一个项目。"));
  EXPECT_EQ(Value(FU("SELECT sGrant FROM sys_file_grant WHERE iFileId = ? AND sUserName = ?"), {rid, FU("演示用户")}).toString(),
            FU("阅读;下载;"));
  EXPECT_EQ(Value(FU("SELECT COUNT(*) FROM sys_message WHERE sUserName = ? AND sContent LIKE ?"), {FU("演示用户"), FU("%向您分发了文件“考勤制度.pdf”")})
                .toInt(),
            1);
}

// The titles of the windows shown while it lives.
class TShownTitles : public QObject {
public:
  // A filter on the application sees the events of all its widgets, which catches progress windows
  // that may be gone again when trigger() returns.
  TShownTitles() { qApp->installEventFilter(this); }
  ~TShownTitles() override { qApp->removeEventFilter(this); }
  QStringList Titles;

protected:
  // Child widgets get Show events too, so only real windows are noted. Returning false lets every
  // event go on to its receiver.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show)
      if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) Titles << w->windowTitle();
    return false;
  }
};

// 授权, 申请 and 审核 on two documents of another owner each run in their
// progress window; 授权 asks once per document, 申请 sends one application
// per document with the rights chosen once.
TEST_P(FileStoreWindowTest, RightsCommandsOverTheSelectionShowTheirProgress) {
  Tfrm_sys_file_mtn* w = Open("demo", "demo01");
  ASSERT_NE(w, nullptr);
  TVELDBGrids* grid = w->Grid();
  QList<int> rows;
  QList<qint64> rids;
  for (int r = 1; r <= grid->Model()->rowCount(); ++r) {
    grid->Set_Row(r);
    const QString name = grid->GetFieldValue(FU("sys_file_sName")).toString();
    if (name == FU("考勤制度.pdf") || name == FU("总装图.png")) {
      rows << r - 1;
      // RowValue reads the current row, so the rid is taken while Set_Row still stands on it.
      rids << w->RowValue(FU("rid")).toLongLong();
    }
  }
  ASSERT_EQ(rows.size(), 2);
  grid->SelectRows(rows);
  // This selection did not go through Select, so the commands are updated by hand.
  w->UpdateButtonState();

  // Created after the main window is up, so that window's own title is not in the list.
  TShownTitles shown;
  FDialogs.Clear();
  // One rights dialog serves both documents, while the question about foreign ownership comes once
  // for each, hence two answers.
  FDialogs.QueueModal([](QObject* o) { return qobject_cast<Tfrm_sys_file_grant*>(o) ? int(mrOk) : int(mrCancel); });
  FDialogs.QueueAnswer(mrYes);
  FDialogs.QueueAnswer(mrYes);
  w->Action(FU("授权"))->trigger();
  EXPECT_TRUE(shown.Titles.contains(FU("授权..."))) << shown.Titles.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(FDialogs.Texts().count(FU("只允许对自己创建的文件进行权限分配，是否继续？")), 2);

  // Cleared before each command, so a title found later belongs to that command.
  shown.Titles.clear();
  FDialogs.Clear();
  // The dialog is recognised by the list it holds. It is queued once, although two applications
  // are to come of it.
  FDialogs.QueueModal([](QObject* o) {
    auto* list = o->findChild<QListWidget*>();
    if (!list) return int(mrCancel);
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text() == FU("下载")) list->item(i)->setCheckState(Qt::Checked);
    return int(mrOk);
  });
  w->Action(FU("申请"))->trigger();
  EXPECT_TRUE(shown.Titles.contains(FU("申请..."))) << shown.Titles.join(QLatin1Char('|')).toStdString();
  // Exactly one application per document; LIKE allows for other rights or separators around 下载.
  for (const qint64 rid : rids)
    EXPECT_EQ(Value(FU("SELECT COUNT(*) FROM sys_file_apply WHERE iFileId = ? AND sApplicant = ? AND sGrant LIKE ?"),
                    {rid, FU("演示用户"), FU("%下载%")})
                  .toInt(),
              1)
        << rid;

  shown.Titles.clear();
  FDialogs.Clear();
  w->Action(FU("审核"))->trigger();
  EXPECT_TRUE(shown.Titles.contains(FU("审核..."))) << shown.Titles.join(QLatin1Char('|')).toStdString();
}

// A document another user deleted meanwhile: the manager says so when its
// content is fetched, and writes nothing.
TEST_P(FileStoreWindowTest, ADocumentDeletedMeanwhileIsSaidToBeGone) {
  Tfrm_sys_file_mtn* w = Open("Admin", "admin1");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Select(w, FU("总装图.png")));
  const qint64 rid = w->RowValue(FU("rid")).toLongLong();
  // Deleted behind the open window, whose grid was loaded before and still has the row selected.
  ASSERT_EQ(Conn().Execute(FU("DELETE FROM sys_file WHERE rid = ?"), {rid}), 1);
  FDialogs.Clear();
  ChooseFolder(Folder.path());
  w->Action(FU("下载"))->trigger();
  EXPECT_EQ(FDialogs.Texts(), QStringList{FU("当前文件不存在，可能已经被其他用户删除。")});
  // Looks through subfolders as well, because a document may be saved below its own folder. Only
  // files count, so an empty folder would pass.
  EXPECT_FALSE(QDirIterator(Folder.path(), QDir::Files, QDirIterator::Subdirectories).hasNext());
}

}  // namespace

// TEST_P only describes the tests; this supplies the parameters they run with. The fixture's name
// is still visible here, outside the unnamed namespace, because it is the same source file.
VEL_INSTANTIATE_DB_TEST(FileStoreWindowTest);
