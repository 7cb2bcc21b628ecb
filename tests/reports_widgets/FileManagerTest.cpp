/*
 * Drives TVelFileManager against a document store and checks the dialogs around it: rights,
 * passwords, uploads and file names. A typical case stores a document with Upload, sets rights or
 * a password on the server, then calls a manager built for Admin or Demo. No dialog waits for a
 * person: answers and dialog callbacks are queued in the recorder before the call that opens them,
 * and are used up in order. The recorder gathers texts, opened files and dialog counts until
 * Clear, so an expected count covers everything since then. The plain TEST cases check name
 * helpers and upload dialogs without a store.
 */
#include "reports/widgets/VelReportClasses.h"
#include "DocumentStoreFixture.h"
#include "core/widgets/dlg_multi_sel_frm.h"
#include "reports/widgets/VelFileManager.h"
#include "reports/widgets/VelInvokeFormula.h"
#include "reports/widgets/sys_file_dialogs_frm.h"
#include "reports/widgets/sys_file_password_frm.h"
#include "runtime/widgets/VelRuntimeClasses.h"

#include <QLineEdit>
#include <QCheckBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QPushButton>

namespace {

class FileManagerTest : public TVelDocumentStoreTest {
protected:
  void RegisterClasses() override {
    RegisterRuntimeClasses();
    RegisterReportClasses();
  }

  // The parameters decide which user the manager acts for, so they are set before Initialize. The
  // caller owns the result, and each call gives a new manager.
  std::unique_ptr<TVelFileManager> Manager(const QVariant& global) {
    auto m = std::make_unique<TVelFileManager>();
    m->SetGlobalParamstr(global);
    m->Initialize();
    return m;
  }
  // Uploads a local file as Admin; the new document's rid.
  qint64 Upload(const QString& name, const QByteArray& bytes) {
    QVariant rec;
    auto m = Manager(Admin);
    // EXPECT, not ASSERT: gtest's ASSERT macros return without a value, which a function returning
    // qint64 can't do. A failed upload therefore carries on to the check below and can end as rid
    // 0.
    EXPECT_TRUE(m->Upload(LocalFile(name, bytes), QVariant(), rec)) << m->rststr.toStdString();
    const TVelRecordsetPtr rs = VarToRecordset(rec);
    if (!rs || rs->IsEmpty()) return 0;
    rs->First();
    return rs->AsInteger(U("sys_file_rid"));
  }
  // GrantText has the form "user=right;right;", each right closed by a semicolon. The ASSERT
  // leaves only this helper, so the calling test goes on after a failure.
  void Grant(qint64 doc, const QString& text) {
    const TVelStoreCall r = File(Admin, "SetGrant", {{U("rid"), doc}, {U("GrantText"), text}});
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  }
  // Only queues the entry, so call it before the operation that asks. The password is captured by
  // value because the callback runs after this function has returned.
  void PasswordEntry(const QString& password) {
    DriveDialog<Tfrm_sys_file_password_validate>(Dialogs, [password](Tfrm_sys_file_password_validate& f) {
      EXPECT_EQ(f.windowTitle(), U("密码"));
      f.edt_password->setText(password);
      f.accept();
    });
  }
};

TEST_P(FileManagerTest, DocumentsGoUpAndComeBackWhole) {
  Session(Admin);
  const qint64 empty = Upload(U("空.txt"), QByteArray());
  const qint64 quote = Upload(U("报价单.xlsx"), QByteArray("quote v1"));
  ASSERT_GT(empty, 0);
  ASSERT_GT(quote, 0);
  auto m = Manager(Admin);

  QString name;
  // Starts filled, so that the empty check below proves GetContent overwrote it.
  QByteArray content("x");
  ASSERT_TRUE(m->GetContent(empty, name, content));
  EXPECT_EQ(name, U("空.txt"));
  EXPECT_TRUE(content.isEmpty()) << "an empty file comes back empty, with no question";
  EXPECT_EQ(Dialogs.ModalCount(), 0);

  const QString target = Folder.filePath(U("下载.xlsx"));
  // The old text is longer than "quote v1", so a download that overwrote without truncating would
  // leave a tail and fail the comparison.
  LocalFile(U("下载.xlsx"), "old content to be replaced");
  ASSERT_TRUE(m->Download(quote, target));
  EXPECT_EQ(Read(target), QByteArray("quote v1"));

  ASSERT_TRUE(m->Open(quote));
  ASSERT_EQ(Dialogs.LocalFiles().size(), 1);
  const QFileInfo copy(Dialogs.LocalFiles().first());
  EXPECT_EQ(copy.fileName(), U("报价单.xlsx"));
  // The mask keeps just the listed group and other bits, and zero means none of them is set. The
  // owner's bits are not looked at.
  EXPECT_EQ(copy.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0)
      << "a private copy";
  EXPECT_EQ(Read(copy.filePath()), QByteArray("quote v1"));

  // The upload itself counts as version 1, which is also why the history below has one row.
  ASSERT_TRUE(m->OpenHistory(quote, 1));
  ASSERT_EQ(Dialogs.LocalFiles().size(), 2);
  EXPECT_EQ(QFileInfo(Dialogs.LocalFiles().last()).fileName(), U("报价单-Version(1).xlsx"));

  QVariant history;
  ASSERT_TRUE(m->GetHistory(quote, history));
  EXPECT_EQ(VarToRecordset(history)->RecordCount(), 1);

  EXPECT_TRUE(m->Delete(quote));
  EXPECT_FALSE(m->GetContent(quote, content));
  EXPECT_TRUE(Dialogs.Texts().contains(U("指定文件不存在，可能已经被删除")));
}

TEST(FileStoreClientNames, VersionNamesAndBaseNames) {
  using namespace VelFileStoreClient;
  // The version goes before the last dot only, so "a.tar.gz" with 12 gives "a.tar-Version(12).gz".
  // A name without a dot gets it at the end.
  const struct {
    const char* name;
    int version;
    const char* expected;
  } versions[] = {{"报价单.xlsx", 3, "报价单-Version(3).xlsx"}, {"说明", 3, "说明-Version(3)"}, {"a.tar.gz", 12, "a.tar-Version(12).gz"}};
  for (const auto& c : versions) EXPECT_EQ(VersionFileName(U(c.name), c.version), U(c.expected)) << c.name;
  // Both slash kinds separate folders, a line break is dropped, and a name with nothing usable
  // left, such as "..", becomes 未命名.
  const struct {
    const char* name;
    const char* expected;
  } bases[] = {{"../x.txt", "x.txt"}, {"..\\..\\etc\\passwd", "passwd"}, {"/abs/a.pdf", "a.pdf"}, {"..", "未命名"}, {"a\nb.txt", "ab.txt"}, {"", "未命名"}};
  for (const auto& c : bases) EXPECT_EQ(SafeBaseName(U(c.name)), U(c.expected)) << c.name;
  EXPECT_EQ(FormatFileSize(1023), U("1023 字节"));
  EXPECT_EQ(FormatFileSize(1024), U("1.00 KB"));
  EXPECT_EQ(FormatFileSize(1024 * 1024), U("1.00 MB"));
  // The LL matters: 3 * 1024 * 1024 * 1024 is 3221225472, too large for a 32-bit int.
  EXPECT_EQ(FormatFileSize(3LL * 1024 * 1024 * 1024), U("3.00 GB"));
  // The rights are given in one order and expected in another: the joined text does not follow the
  // caller's order.
  EXPECT_EQ(JoinRights({U("打印"), U("阅读")}), U("阅读;打印;"));
  // Parts are joined with a backslash and slashes inside the folder are turned into backslashes.
  // An empty part or a "." folder adds no separator, and a closing backslash on the target is not
  // doubled or kept.
  const struct {
    const char *target, *folder, *title, *expected;
  } indexes[] = {{"合同", "项目/图纸", "", "合同\\项目\\图纸"},
                 {"合同", "项目/图纸", "a", "合同\\项目\\图纸\\a"},
                 {"", "项目", "", "项目"},
                 {"", ".", "a", "a"},
                 {"合同\\", "", "", "合同"},
                 {"", "", "", ""}};
  for (const auto& c : indexes) EXPECT_EQ(IndexValue(U(c.target), U(c.folder), U(c.title)), U(c.expected)) << c.expected;
}

TEST_P(FileManagerTest, ARightTheUserLacksOffersTheApplication) {
  const qint64 doc = Upload(U("考勤制度.txt"), QByteArray("rules"));
  Grant(doc, U("演示用户=阅读;"));
  Session(Demo);
  auto m = Manager(Demo);

  EXPECT_TRUE(m->HasGrant(doc, U("阅读")));
  EXPECT_TRUE(Dialogs.Texts().isEmpty());
  EXPECT_FALSE(m->OpenHistory(doc, 1));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << "a version is not opened, without a word";

  Dialogs.QueueAnswer(mrNo);
  EXPECT_FALSE(m->Open(doc));
  ASSERT_EQ(Dialogs.Texts().size(), 1);
  EXPECT_EQ(Dialogs.Texts().first(), U("当前操作需要 打开 权限，请联系 系统管理员 予以授权。\r\n是否需要申请该文件的权限？"));
  EXPECT_TRUE(Dialogs.LocalFiles().isEmpty());

  // Yes: the rights dialog, nothing ticked at first; 打开 and 下载 applied for.
  Dialogs.QueueAnswer(mrYes);
  DriveDialog<Tfrm_dlg_multi_sel>(Dialogs, [](Tfrm_dlg_multi_sel& f) {
    EXPECT_EQ(f.windowTitle(), U("权限申请"));
    // Stops the callback before item(i) could return null for a missing row. It leaves only the
    // lambda, not the test.
    ASSERT_EQ(f.lst_items->count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f.lst_items->item(i)->checkState(), Qt::Unchecked);
    f.lst_items->item(1)->setCheckState(Qt::Checked);
    f.lst_items->item(2)->setCheckState(Qt::Checked);
    f.btn_ok->click();
  });
  // Still false: applying for a right does not grant it, so the document stays closed.
  EXPECT_FALSE(m->Open(doc));
  TVelStoreCall applications = Data(Admin, "query", U("申请信息"), {{U("rid"), doc}});
  ASSERT_EQ(applications.result, 1) << applications.rststr.toStdString();
  ASSERT_EQ(applications.Rows()->RecordCount(), 1);
  applications.Rows()->First();
  EXPECT_EQ(applications.Rows()->AsString(U("sGrant")), U("打开;下载;"));

  // The waiting application is ticked the next time.
  Dialogs.QueueAnswer(mrYes);
  QStringList ticked;
  // Capturing ticked by reference works because the callback runs inside the Download call below,
  // while the list is still alive.
  DriveDialog<Tfrm_dlg_multi_sel>(Dialogs, [&](Tfrm_dlg_multi_sel& f) {
    for (int i = 0; i < f.lst_items->count(); ++i)
      if (f.lst_items->item(i)->checkState() == Qt::Checked) ticked << f.lst_items->item(i)->text();
    f.reject();
  });
  EXPECT_FALSE(m->Download(doc, Folder.filePath(U("x.txt"))));
  EXPECT_EQ(ticked, (QStringList{U("打开"), U("下载")}));

  // Approved: the application is answered and no longer ticked.
  ASSERT_EQ(File(Admin, "SetGrant", {{U("rid"), doc}, {U("GrantText"), U("演示用户=阅读;下载;")}}).result, 1);
  EXPECT_TRUE(m->Download(doc, Folder.filePath(U("x.txt"))));
  EXPECT_EQ(Read(Folder.filePath(U("x.txt"))), QByteArray("rules"));
  Dialogs.QueueAnswer(mrYes);
  ticked.clear();
  DriveDialog<Tfrm_dlg_multi_sel>(Dialogs, [&](Tfrm_dlg_multi_sel& f) {
    for (int i = 0; i < f.lst_items->count(); ++i)
      if (f.lst_items->item(i)->checkState() == Qt::Checked) ticked << f.lst_items->item(i)->text();
    f.reject();
  });
  EXPECT_FALSE(m->Open(doc));
  EXPECT_TRUE(ticked.isEmpty()) << "an answered application ticks nothing";
}

TEST_P(FileManagerTest, TheOwnerIsNeverOfferedToApply) {
  const qint64 doc = Upload(U("a.txt"), QByteArray("a"));
  Session(Admin);
  auto m = Manager(Admin);
  // No Grant was made for this document, yet each listed right must pass for the user who uploaded
  // it.
  for (const QString& right : VelFileStoreClient::RightNames()) EXPECT_TRUE(m->HasGrant(doc, right)) << right.toStdString();
  EXPECT_TRUE(Dialogs.Texts().isEmpty());
}

TEST_P(FileManagerTest, APasswordIsAskedUntilTheServerTakesIt) {
  const qint64 doc = Upload(U("合同.txt"), QByteArray("secret"));
  ASSERT_EQ(Data(Admin, "update", U("设置密码"), {{U("rid"), doc}, {U("NewPassword"), U("abcdefghij12")}}).result, 1);
  Session(Admin);
  auto m = Manager(Admin);

  // This is the real password cut to eight characters. A comparison of only that many would accept
  // it, and the error text expected below would not appear.
  PasswordEntry(U("abcdefgh"));
  PasswordEntry(U("abcdefghij12"));
  QByteArray content;
  ASSERT_TRUE(m->GetContent(doc, content));
  EXPECT_EQ(content, QByteArray("secret"));
  EXPECT_EQ(Dialogs.Texts(), QStringList{U("密码错误，请重新输入！")}) << "the first eight characters are not enough";

  Dialogs.Clear();
  // The same manager has just been given the right password, but must ask again. Had it
  // remembered, no dialog would open and the file would be saved.
  Dialogs.QueueModal([](QObject*) { return int(mrCancel); });
  EXPECT_FALSE(m->Download(doc, Folder.filePath(U("no.txt"))));
  EXPECT_FALSE(QFileInfo::exists(Folder.filePath(U("no.txt")))) << "cancel saves nothing";
  EXPECT_TRUE(Dialogs.LocalFiles().isEmpty());

  PasswordEntry(U("abcdefghij12"));
  QString name;
  QByteArray old;
  ASSERT_TRUE(m->GetHistoryContent(doc, 1, name, old)) << "a version asks as well";
  EXPECT_EQ(old, QByteArray("secret"));
}

TEST_P(FileManagerTest, ThePasswordIsChangedWithTheOldOne) {
  const qint64 doc = Upload(U("b.txt"), QByteArray("b"));
  Session(Admin);
  // Reports 1 for changed, 0 for a wrong old password and -1 for any other failure. On 0
  // ChangeFilePassword shows its message and asks again, as the "wrong" entry below relies on.
  auto change = [&](const QString& oldPassword, const QString& newPassword) {
    const TVelStoreCall r = Data(Admin, "update", U("设置密码"), {{U("rid"), doc}, {U("OldPassword"), oldPassword}, {U("NewPassword"), newPassword}});
    if (r.result == 1) return 1;
    return r.rststr == U("密码错误，请重新输入！") ? 0 : -1;
  };
  auto entries = [&](const char* o, const char* n, const char* c) {
    DriveDialog<Tfrm_sys_file_password>(Dialogs, [=](Tfrm_sys_file_password& f) {
      EXPECT_EQ(f.edt_new->maxLength(), 19);
      f.edt_old->setText(U(o));
      f.edt_new->setText(U(n));
      f.edt_confirm->setText(U(c));
      f.accept();
    });
  };
  // The first pair differs and is asked again. The second passes with an empty old password
  // because the document has none yet.
  entries("", "new-one", "new-two");
  entries("", "new-one", "new-one");
  ASSERT_TRUE(ChangeFilePassword(change));
  EXPECT_EQ(Dialogs.Texts(), QStringList{U("两次密码不一致")});
  Dialogs.Clear();
  entries("wrong", "x", "x");
  entries("new-one", "", "");
  ASSERT_TRUE(ChangeFilePassword(change));
  EXPECT_EQ(Dialogs.Texts(), QStringList{U("原始密码错误")});
  QByteArray content;
  // No password entry is queued here, and the count of 2 below confirms that reading the document
  // opened no further dialog.
  ASSERT_TRUE(Manager(Admin)->GetContent(doc, content)) << "an empty new password removes it";
  EXPECT_EQ(Dialogs.ModalCount(), 2) << "the two entries after the count was cleared";
}

}  // namespace

VEL_INSTANTIATE_DB_TEST(FileManagerTest);

namespace {

TEST(FileUploadDialogs, AnEmptyListOrAMissingFolderIsRefused) {
  TVelDialogRecorder dialogs;
  QStringList files;
  QString approver;
  // Starts as the opposite of the expected result, so the check proves the call wrote it; byFolder
  // below does the same.
  bool byName = true;
  DriveDialog<Tfrm_sys_file_upload>(dialogs, [](Tfrm_sys_file_upload& f) {
    EXPECT_EQ(f.windowTitle(), U("上传文件"));
    f.accept();
    EXPECT_TRUE(f.isVisible()) << "no file: the dialog stays";
    // The repeated path is listed once, so three paths give two files.
    f.AddFiles({U("/tmp/a.txt"), U("/tmp/a.txt"), U("/tmp/b.txt")});
    f.accept();
  });
  ASSERT_TRUE(SelectUploadFiles(QVariant(), files, approver, byName));
  EXPECT_EQ(dialogs.Texts(), QStringList{U("请选择需要上传的文件。")});
  EXPECT_EQ(files, (QStringList{U("/tmp/a.txt"), U("/tmp/b.txt")}));
  EXPECT_FALSE(byName);
  EXPECT_TRUE(approver.isEmpty());

  QTemporaryDir tree;
  QDir(tree.path()).mkpath(U("x/y"));
  QFile f(tree.filePath(U("x/y/b.txt")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // Passed in as the dialog's starting folder and written back on success. It begins as a missing
  // path to provoke the refusal.
  QString folder = tree.filePath(U("missing"));
  bool byFolder = false;
  dialogs.Clear();
  DriveDialog<Tfrm_sys_file_upload_dir>(dialogs, [&](Tfrm_sys_file_upload_dir& d) {
    d.accept();
    EXPECT_TRUE(d.isVisible()) << "a folder that does not exist";
    d.edt_folder->setText(tree.filePath(U("x")));
    d.accept();
  });
  ASSERT_TRUE(SelectUploadDirectory(folder, files, byFolder, byName));
  EXPECT_EQ(dialogs.Texts(), QStringList{U("请选择一个存在的目录。")});
  EXPECT_TRUE(byFolder) << "by folder structure unless unticked";
  EXPECT_EQ(files, QStringList{QDir::cleanPath(tree.filePath(U("x/y/b.txt")))});

  // "上传子目录中的内容" unticked: the folder's own files alone.
  QFile top(tree.filePath(U("x/top.txt")));
  ASSERT_TRUE(top.open(QIODevice::WriteOnly));
  top.close();
  DriveDialog<Tfrm_sys_file_upload_dir>(dialogs, [&](Tfrm_sys_file_upload_dir& d) {
    EXPECT_TRUE(d.chk_subfolders->isChecked());
    d.chk_subfolders->setChecked(false);
    d.accept();
  });
  // The folder still holds the "x" chosen in the first run, so this run types no path. The exact
  // list also shows that x/y/b.txt is left out.
  ASSERT_TRUE(SelectUploadDirectory(folder, files, byFolder, byName));
  EXPECT_EQ(files, QStringList{QDir::cleanPath(tree.filePath(U("x/top.txt")))});
}

// "删除" in the upload list asks first; 否 keeps the selected files.
TEST(FileUploadDialogs, RemovingListedFilesAsksFirst) {
  TVelDialogRecorder dialogs;
  // Braces are needed: with parentheses, f(QVariant()) would declare a function instead of a
  // dialog.
  Tfrm_sys_file_upload f{QVariant()};
  f.AddFiles({U("/tmp/a.txt"), U("/tmp/b.txt")});
  f.RemoveSelected();  // nothing selected: no question
  EXPECT_TRUE(dialogs.Texts().isEmpty());
  f.lst_files->item(0)->setSelected(true);
  dialogs.QueueAnswer(mrNo);
  f.RemoveSelected();
  EXPECT_EQ(f.Files().size(), 2);
  dialogs.QueueAnswer(mrYes);
  // The item is not selected again: the refused removal must have kept the selection as well as
  // the files.
  f.RemoveSelected();
  EXPECT_EQ(f.Files(), QStringList{U("/tmp/b.txt")});
  EXPECT_EQ(dialogs.Texts(), (QStringList{U("是否确定需要删除所选文件？"), U("是否确定需要删除所选文件？")}));
}

}  // namespace
