/*
 * Drives the attachment window of a sales order against the demo database and checks what the user
 * sees as well as what is stored. Each test opens a session, builds the window through the fixture
 * and triggers its actions. Answers to message boxes and dialogs must be queued in Dialogs before
 * the action that asks for them, and they are used up in that order. Results are read from the
 * list, the status texts, the recorded dialogs and, past the window, through the query and data
 * proxies. The tests keep to different orders: 1, 2 and 3.
 */
#include "reports/widgets/VelReportClasses.h"
#include "DocumentStoreFixture.h"
#include "core/cio_sys_query.h"
#include "core/utl_public.h"
#include "reports/widgets/VelFileReader.h"
#include "reports/widgets/VelInvokeFormula.h"
#include "reports/widgets/sys_attach_file_mtn_frm.h"
#include "reports/widgets/sys_file_password_frm.h"
#include "runtime/widgets/VelRuntimeClasses.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QUrl>

namespace {

class AttachmentWindowTest : public TVelDocumentStoreTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void RegisterClasses() override {
    RegisterRuntimeClasses();
    RegisterReportClasses();
  }
  // Adds the sales order's script after the three of the document store, because the windows here
  // are opened on that function and its table sal_order.
  QStringList ScriptFiles() const override {
    return TVelDocumentStoreTest::ScriptFiles() << SourceDir() + U("/data/demo/Script/功能设计-销售管理-销售订单.txt");
  }
  // The window on one order, as the action "附件" of 销售订单 opens it.
  std::unique_ptr<Tfrm_sys_attach_file_mtn> Window(const QVariant& global, qint64 order) {
    // Works on a copy of the caller's global parameters. The function name set here comes back in
    // the window title, and the table name with rid decides whose attachments are listed.
    TVelParameters g(global);
    g.SetValue(U("功能信息.所属系统"), U("销售管理"));
    g.SetValue(U("功能信息.功能名称"), U("销售管理-销售订单"));
    TVelParameters session;
    session.SetValue(U("会话信息.操作表名"), U("sal_order"));
    session.SetValue(U("rid"), QString::number(order));
    auto form = std::make_unique<Tfrm_sys_attach_file_mtn>();
    form->SetGlobalParamstr(g.Str());
    form->SetSessionParamstr(session.Str());
    // Both parameter strings must be in place before this call. The list is filled when it
    // returns, and the tests count rows at once.
    form->FormInit();
    return form;
  }
  // Reads the count kept in the order's own row, not the window's list. It gives -1 when the query
  // brings no row, so a failed read can't pass for an order with 0 attachments.
  int StoredCount(qint64 order) {
    TVelStoreCall r;
    Tcio_sys_query proxy{QString()};
    TVelParameters s;
    s.SetValue(U("sqlstr"), U("SELECT hAttach FROM sal_order WHERE rid = %1").arg(order));
    proxy.QueryBySQL(Admin, TVelParameters().Str(), s.Str(), r.rstno, r.rststr, r.rstrs);
    const TVelRecordsetPtr rs = r.Rows();
    if (!rs || rs->IsEmpty()) return -1;
    rs->First();
    return int(rs->Value(0).toLongLong());
  }
  // Replaces the selection instead of adding to it. The rows must exist, as topLevelItem gives
  // null for an index out of range.
  void SelectRows(Tfrm_sys_attach_file_mtn& f, std::initializer_list<int> rows) {
    f.List()->clearSelection();
    for (int r : rows) f.List()->topLevelItem(r)->setSelected(true);
  }
  static QStringList Names(const Tfrm_sys_attach_file_mtn& f) {
    QStringList out;
    for (int i = 0; i < f.List()->topLevelItemCount(); ++i) out << f.List()->topLevelItem(i)->text(0);
    return out;
  }
};

TEST_P(AttachmentWindowTest, UploadsListsAndDeletesWithTheRecordsCount) {
  Session(Admin);
  auto form = Window(Admin, 1);
  EXPECT_EQ(form->windowTitle(), U("附件 (销售管理-销售订单)"));
  EXPECT_EQ(Names(*form), (QStringList{U("交货要求.txt"), U("客户盖章确认.png")})) << "the two seeded attachments";
  EXPECT_EQ(form->StatusText(0), U("2 个附件"));
  EXPECT_FALSE(form->DeleteAction()->isEnabled()) << "nothing selected";

  // The two seeded files hold rows 0 and 1, so these land in rows 2, 3 and 4. The empty file
  // counts as an attachment too, which makes five.
  form->UploadFiles({LocalFile(U("a.txt"), QByteArray(1023, 'a')), LocalFile(U("b.bin"), QByteArray(1024, 'b')),
                     LocalFile(U("空.txt"), QByteArray())},
                    U("上传"), U("正在上传文件："));
  EXPECT_EQ(form->FileCount(), 5);
  EXPECT_EQ(StoredCount(1), 5) << "the server keeps the record's count";
  // 1023 + 1024 = 2047 bytes, and 2047 / 1024 rounds to 2.00 KB. Row 2 alone stays below 1024 and
  // is therefore shown in plain bytes.
  SelectRows(*form, {2, 3});
  EXPECT_EQ(form->StatusText(0), U("选定 2 个附件"));
  EXPECT_EQ(form->StatusText(1), U("2.00 KB"));
  SelectRows(*form, {2});
  EXPECT_EQ(form->StatusText(1), U("1023 字节"));
  EXPECT_TRUE(form->DeleteAction()->isEnabled());

  // Dropped files go up in the order they come.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(LocalFile(U("d2.txt"), "2")), QUrl::fromLocalFile(LocalFile(U("d1.txt"), "1"))});
  // d2 is dropped before d1, so a list sorted by name would fail the check on the two rows that
  // follow the first five.
  form->UploadDropped(&mime);
  EXPECT_EQ(Names(*form).mid(5), (QStringList{U("d2.txt"), U("d1.txt")})) << Dialogs.Texts().join(U("|")).toStdString();

  // Delete all from the end; No first keeps them.
  form->List()->selectAll();
  // The answer has to wait in the queue before the delete asks. After No all seven are left: two
  // seeded, three uploaded, two dropped.
  Dialogs.QueueAnswer(mrNo);
  form->actDeleteExecute();
  EXPECT_EQ(form->FileCount(), 7);
  form->List()->selectAll();
  Dialogs.QueueAnswer(mrYes);
  form->actDeleteExecute();
  EXPECT_EQ(form->FileCount(), 0);
  EXPECT_EQ(form->StatusText(0), U("0 个附件"));
  EXPECT_EQ(form->StatusText(1), U("0 字节"));
  EXPECT_EQ(StoredCount(1), 0);

  // Another order has its own list.
  EXPECT_EQ(Window(Admin, 2)->FileCount(), 0);
}

TEST_P(AttachmentWindowTest, ReadingAndDownloadingKeepCopiesInTheirPlace) {
  Session(Admin);
  auto form = Window(Admin, 2);
  // Order 2 starts with no attachments, so run.sh is row 0 and a.pdf is row 1 for the rest of the
  // test.
  form->UploadFiles({LocalFile(U("run.sh"), "echo hi"), LocalFile(U("a.pdf"), "%PDF-1.4 x")}, U("上传"), U("正在上传文件："));
  ASSERT_EQ(form->FileCount(), 2);

  SelectRows(*form, {0});
  Dialogs.QueueAnswer(mrNo);
  form->actReadExecute();
  EXPECT_TRUE(Dialogs.LocalFiles().isEmpty()) << "a runnable file opens only after a yes";
  EXPECT_EQ(Dialogs.Texts(), QStringList{U("该文件可能是可执行程序，是否确定打开？")});

  SelectRows(*form, {1});
  form->actReadExecute();
  ASSERT_EQ(Dialogs.LocalFiles().size(), 1);
  const QString copy = Dialogs.LocalFiles().first();
  EXPECT_EQ(QFileInfo(copy).fileName(), U("a.pdf"));
  // The folder is named after the id kept in the item's user data, so two attachments with the
  // same file name don't overwrite each other's copy.
  EXPECT_EQ(QFileInfo(copy).dir().dirName(), QString::number(form->List()->topLevelItem(1)->data(0, Qt::UserRole).toLongLong()))
      << "one folder per attachment";
  EXPECT_EQ(Read(copy), QByteArray("%PDF-1.4 x"));

  // 属性: an empty name is refused and the dialog stays; a name with a folder is stored.
  Dialogs.Clear();
  // Only queues the steps; they run when actPropertyExecute opens the dialog. The first accept is
  // refused and leaves it open, the second closes it.
  DriveDialog<Tfrm_sys_attach_file_gaf>(Dialogs, [](Tfrm_sys_attach_file_gaf& f) {
    EXPECT_EQ(f.windowTitle(), U("文件属性"));
    EXPECT_EQ(f.edt_sName->text(), U("a.pdf"));
    f.edt_sName->clear();
    f.accept();
    EXPECT_TRUE(f.isVisible());
    f.edt_sName->setText(U("../x.txt"));
    f.edt_sRemark->setText(U("改名"));
    f.accept();
  });
  form->actPropertyExecute();
  EXPECT_EQ(Dialogs.Texts(), QStringList{U("文件名不能为空。")});
  // The list shows the name just as it was stored, folder part included. It is cut down only when
  // a local file is written.
  EXPECT_EQ(form->List()->topLevelItem(1)->text(0), U("../x.txt"));
  EXPECT_EQ(form->List()->topLevelItem(1)->text(5), U("改名"));

  // Download: the server's name is kept to a base name inside the folder.
  const QString folder = Folder.filePath(U("保存"));
  QDir().mkpath(folder);
  // Picks the target by going to its parent folder and selecting it by name. Any other dialog that
  // turns up is cancelled, so the file checks below fail instead of the test hanging.
  Dialogs.QueueModal([folder](QObject* o) {
    auto* d = qobject_cast<QFileDialog*>(o);
    if (!d) return int(mrCancel);
    d->setDirectory(QFileInfo(folder).absolutePath());
    d->selectFile(QFileInfo(folder).fileName());
    return int(mrOk);
  });
  form->actDownloadExecute();
  // "../x.txt" must end as x.txt inside the chosen folder. Taken literally it would land one level
  // up, which is the place the next check finds empty.
  EXPECT_EQ(Read(QDir(folder).filePath(U("x.txt"))), QByteArray("%PDF-1.4 x"))
      << Dialogs.Texts().join(U("|")).toStdString();
  EXPECT_FALSE(QFileInfo::exists(Folder.filePath(U("x.txt"))));
}

TEST_P(AttachmentWindowTest, AStoreDocumentWithAPasswordIsAskedFor) {
  Session(Admin);
  // A document of the store with a password, attached to order 3.
  const TVelStoreCall added = File(Admin, "Add", {{U("sName"), U("合同.txt")}, {U("oContent"), PackNamedStream("contract", QString())},
                                                  {U("会话信息.操作表名"), U("sys_file")}, {U("会话信息.操作名称"), U("增加")}});
  ASSERT_EQ(added.result, 1) << added.rststr.toStdString();
  added.Rows()->First();
  const qint64 doc = added.Rows()->AsInteger(U("sys_file_rid"));
  // The password is set in a second call, once the new document's id is known from the row that
  // Add returned.
  ASSERT_EQ(Data(Admin, "update", U("设置密码"), {{U("rid"), doc}, {U("NewPassword"), U("pw-123456")}}).result, 1);
  TVelParameters s;
  // The attachment row points to the stored document by its id and to order 3 by table name and
  // rid, so no content is sent again.
  s.SetValue(U("iFileId"), doc);
  s.SetValue(U("BelongToTable"), U("sal_order"));
  s.SetValue(U("BelongToRid"), U("3"));
  s.SetValue(U("sSystem"), U("销售管理"));
  s.SetValue(U("sFunction"), U("销售管理-销售订单"));
  s.SetValue(U("会话信息.操作表名"), U("sys_attach_file"));
  s.SetValue(U("会话信息.操作名称"), U("增加"));
  Tcio_sys_data proxy{QString()};
  TVelStoreCall r;
  ASSERT_EQ(proxy.insert(Admin, TVelParameters().Str(), s.Str(), r.rstno, r.rststr, r.rstrs), 1) << r.rststr.toStdString();

  auto form = Window(Admin, 3);
  ASSERT_EQ(form->FileCount(), 1);
  SelectRows(*form, {0});
  Dialogs.QueueModal([](QObject*) { return int(mrCancel); });
  form->actReadExecute();
  EXPECT_TRUE(Dialogs.LocalFiles().isEmpty()) << "cancel opens nothing";
  // The inner lambda takes the password by value, because it runs later, inside actReadExecute,
  // when this call has long returned.
  auto entry = [this](const QString& password) {
    DriveDialog<Tfrm_sys_file_password_validate>(Dialogs, [password](Tfrm_sys_file_password_validate& f) {
      f.edt_password->setText(password);
      f.accept();
    });
  };
  // One read uses up both entries: the first differs only in capitals and brings the error
  // message, the second opens the document.
  entry(U("PW-123456"));
  entry(U("pw-123456"));
  // A text is read inside the program, in the window 阅读.
  QString shown;
  // The text is copied while the reader is still open, since its widgets may be gone once the
  // action returns. shown is held by reference and must outlive that action.
  Dialogs.QueueModal([&shown](QObject* o) {
    auto* reader = qobject_cast<TVelFileReaderDialog*>(o);
    if (!reader) return int(mrCancel);
    if (auto* text = reader->findChild<QPlainTextEdit*>()) shown = text->toPlainText();
    return int(mrCancel);
  });
  form->actReadExecute();
  EXPECT_TRUE(Dialogs.Texts().contains(U("密码错误，请重新输入！"))) << "capitals count";
  EXPECT_EQ(shown, U("contract"));
  EXPECT_TRUE(Dialogs.LocalFiles().isEmpty()) << "a text is not handed to the desktop";
}

}  // namespace

// TEST_P bodies run only for the parameters an instantiation supplies, so without this line none
// of the tests above would run.
VEL_INSTANTIATE_DB_TEST(AttachmentWindowTest);
