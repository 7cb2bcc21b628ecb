/*
 * Checks document viewing at two levels. The first tests load files made on the spot straight into
 * the view and look at kind, page count, zoom, printing and the handing of office files to an
 * outside converter, replaced here by small shell scripts. The later ones upload a document to the
 * demo store and open it in the browser window, where the rights text and the owner decide about
 * printing. There FormInit only prepares the window, and LoadDocument then fetches the file and
 * enables the buttons.
 */
#include "reports/widgets/VelReportClasses.h"
#include "DocumentStoreFixture.h"
#include "platform/viewer/widgets/VelDocumentView.h"
#include "reports/widgets/VelFileManager.h"
#include "reports/widgets/VelInvokeFormula.h"
#include "reports/widgets/sys_file_browser_frm.h"
#include "runtime/widgets/VelRuntimeClasses.h"

#include <QAction>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QStringEncoder>

namespace {

// A PDF of that many A4 pages, each with its number.
QByteArray MakePdf(int pages) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter painter(&writer);
  for (int i = 1; i <= pages; ++i) {
    // The writer already stands on its first page, so a new one is begun only from the second
    // number on: three pages take two calls.
    if (i > 1) writer.newPage();
    painter.drawText(100, 100, QStringLiteral("第 %1 页").arg(i));
  }
  // Ending the painter finishes the PDF. Before that, bytes would hold an incomplete file.
  painter.end();
  return bytes;
}

QByteArray MakePng() {
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Counts with the outside program pdfinfo, so the view isn't checked by its own reading. A line
// such as "Pages: 2" loses its six-character label and gives 2. The result is -1 when the program
// can't start, takes over ten seconds or prints no such line.
int PdfPages(const QString& file) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {file});
  if (!p.waitForFinished(10000)) return -1;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
    if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
  return -1;
}

class DocumentViewTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Folder.isValid()); }
  // The converter is set for the whole class, not for one view. Without this reset a later test
  // would inherit a script whose temporary folder is gone.
  void TearDown() override { TVelDocumentView::SetOfficeConverter(QString(), 0); }
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = Folder.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
  // A program standing in for soffice: Body runs with the arguments.
  QString Program(const QString& body) {
    // The path is the same each time, so a new script replaces the one before it.
    const QString path = Write(QStringLiteral("soffice"), (QStringLiteral("#!/bin/sh\n") + body).toUtf8());
    // The script is started as a program and needs the execute right; the shell must also be able
    // to read it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
  }
  QTemporaryDir Folder;
  TVelDialogRecorder Dialogs;
};

TEST_F(DocumentViewTest, PdfPagesZoomAndPrint) {
  TVelDocumentView view;
  view.resize(800, 600);
  QList<double> progress;
  // Connected before loading, otherwise the opening 0.0 would be missed.
  QObject::connect(&view, &TVelDocumentView::LoadProgress, [&](double p) { progress << p; });
  ASSERT_TRUE(view.LoadFile(Write(QStringLiteral("two.pdf"), MakePdf(2))));
  EXPECT_EQ(view.Kind(), TVelDocumentView::dkPdf);
  EXPECT_EQ(view.PageCount(), 2);
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.first(), 0.0);
  EXPECT_EQ(progress.last(), 1.0);
  EXPECT_EQ(view.findChildren<QLabel*>().size(), 2) << "one picture per page";

  view.ZoomByFactor(2.0);
  EXPECT_DOUBLE_EQ(view.Zoom(), 2.0);
  // Factors multiply the present zoom: 1 becomes 2, then 1, then 0.5. Full resolution goes back to
  // 1 whatever came before.
  view.ZoomByFactor(0.5);
  view.ZoomByFactor(0.5);
  EXPECT_DOUBLE_EQ(view.Zoom(), 0.5);
  view.ZoomFullResolution();
  EXPECT_DOUBLE_EQ(view.Zoom(), 1.0);
  // The fitted zoom depends on the width left in the 800 pixel view, so the test accepts a range
  // around 1 and no exact value.
  view.ZoomWidth();
  EXPECT_GT(view.Zoom(), 0.5);
  EXPECT_LT(view.Zoom(), 1.5);

  QPrinter printer(QPrinter::HighResolution);
  // Printing into a PDF file needs no printer and leaves something whose pages can be counted.
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString out = Folder.filePath(QStringLiteral("printed.pdf"));
  printer.setOutputFileName(out);
  ASSERT_TRUE(view.PrintTo(&printer));
  EXPECT_EQ(PdfPages(out), 2) << "printing gives the same page count";
}

TEST_F(DocumentViewTest, PicturesTextsAndUnknownFiles) {
  TVelDocumentView view;
  ASSERT_TRUE(view.LoadFile(Write(QStringLiteral("a.png"), MakePng())));
  EXPECT_EQ(view.Kind(), TVelDocumentView::dkImage);
  EXPECT_EQ(view.PageCount(), 1);

  const QString text = QStringLiteral("考勤制度：每天九点上班。");
  QStringEncoder gb("GB18030");
  // These bytes aren't valid UTF-8, while the next file is UTF-8. Both must come out as the same
  // characters, so the view has to tell the encodings apart.
  ASSERT_TRUE(view.LoadFile(Write(QStringLiteral("gb.txt"), gb.encode(text))));
  EXPECT_EQ(view.Kind(), TVelDocumentView::dkText);
  ASSERT_NE(view.findChild<QPlainTextEdit*>(), nullptr);
  EXPECT_EQ(view.findChild<QPlainTextEdit*>()->toPlainText(), text);
  // The same view is used again. findChild returns the first editor it meets, so one left over
  // from the previous file would show the wrong text here.
  ASSERT_TRUE(view.LoadFile(Write(QStringLiteral("u.html"), (QStringLiteral("<script>x()</script>") + text).toUtf8())));
  EXPECT_EQ(view.findChild<QPlainTextEdit*>()->toPlainText(), QStringLiteral("<script>x()</script>") + text)
      << "HTML is shown as text";

  // One ending the view doesn't know and two it knows with content that doesn't fit. A failed load
  // must also drop the document shown before, leaving no kind and no pages.
  for (const char* name : {"图纸.dwg", "a.pdf", "b.png"}) {
    EXPECT_FALSE(view.LoadFile(Write(QString::fromUtf8(name), QByteArray("not what the name says")))) << name;
    EXPECT_EQ(view.Kind(), TVelDocumentView::dkNone);
    EXPECT_EQ(view.PageCount(), 0);
  }
}

TEST_F(DocumentViewTest, OfficeFilesGoThroughTheConverter) {
  const QString pdf = Write(QStringLiteral("made.pdf"), MakePdf(3));
  // The script below logs one argument per line here. It then takes the folder that follows
  // --outdir and the last argument as the source, and copies the ready PDF to the source's base
  // name: 报价单.xlsx gives 报价单.pdf, with the three pages made above.
  const QString args = Folder.filePath(QStringLiteral("args.txt"));
  // Writes "<outdir>/<name>.pdf" as soffice does and keeps its arguments.
  TVelDocumentView::SetOfficeConverter(
      Program(QStringLiteral("for a; do echo \"$a\"; done > '%1'\n"
                             "out=''; prev=''; for a; do [ \"$prev\" = --outdir ] && out=\"$a\"; prev=\"$a\"; last=\"$a\"; done\n"
                             "name=$(basename \"$last\"); cp '%2' \"$out/${name%.*}.pdf\"\n")
                  .arg(args, pdf)),
      10000);
  TVelDocumentView view;
  const QString xlsx = Write(QStringLiteral("报价单.xlsx"), QByteArray("PK fake"));
  ASSERT_TRUE(view.LoadFile(xlsx)) << view.LastError().toStdString();
  EXPECT_EQ(view.Kind(), TVelDocumentView::dkOffice);
  EXPECT_EQ(view.PageCount(), 3);
  QStringList seen = QString::fromUtf8(Read(args)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Seven arguments: one leading option, the three compared next, --outdir with its folder, and
  // the document last.
  ASSERT_EQ(seen.size(), 7);
  EXPECT_EQ(seen.mid(1, 3), (QStringList{QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf")}));
  EXPECT_EQ(seen.last(), xlsx) << "the file is one argument, whatever its name";

  // The limit is 300 ms and the script sleeps 30 seconds. The bound of ten seconds leaves room for
  // a slow machine, yet is missed if the view waits for the script to end.
  TVelDocumentView::SetOfficeConverter(Program(QStringLiteral("sleep 30\n")), 300);
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(view.LoadFile(xlsx));
  EXPECT_LT(timer.elapsed(), 10000) << "a converter that hangs is killed at its time limit";

  TVelDocumentView::SetOfficeConverter(Program(QStringLiteral("exit 1\n")), 10000);
  EXPECT_FALSE(view.LoadFile(xlsx)) << "a failed conversion";
}

class FileBrowserTest : public TVelDocumentStoreTest {
protected:
  void RegisterClasses() override {
    RegisterRuntimeClasses();
    RegisterReportClasses();
  }
  // Stores the document as Admin, who thereby owns it, and returns its id from the record that
  // Upload fills in.
  qint64 Upload(const QString& name, const QByteArray& bytes) {
    TVelFileManager m;
    m.SetGlobalParamstr(Admin);
    m.Initialize();
    QVariant rec;
    EXPECT_TRUE(m.Upload(LocalFile(name, bytes), QVariant(), rec));
    const TVelRecordsetPtr rs = VarToRecordset(rec);
    rs->First();
    return rs->AsInteger(U("sys_file_rid"));
  }
  // Everything is set before FormInit. The rights text comes from the caller, and the owner's name
  // given here is the one a refusal tells the user to ask. Version -1 leaves the title as the
  // plain file name; a number is put in before the ending.
  std::unique_ptr<Tfrm_sys_file_browser> Browser(const QVariant& global, qint64 doc, const QString& name, const QString& grant,
                                                 int version = -1) {
    auto form = std::make_unique<Tfrm_sys_file_browser>();
    TVelParameters g(global);
    g.SetValue(U("功能信息.功能名称"), U("系统管理-文件管理"));
    form->SetGlobalParamstr(g.Str());
    TVelParameters file;
    file.SetValue(U("hOwner"), U("系统管理员"));
    form->SetFileParamStr(file.Str());
    form->SetTableName(U("sys_file"));
    form->SetFileName(name);
    form->SetGrantText(grant);
    form->SetFileId(doc);
    form->SetVersion(version);
    form->FormInit();
    return form;
  }
};

TEST_P(FileBrowserTest, ShowsADocumentAndPrintsOnlyWithTheRight) {
  const qint64 doc = Upload(U("考勤制度.pdf"), MakePdf(2));
  // The right is granted on the server as well as passed to the window, since the demo user has to
  // fetch the document there. It covers reading only.
  ASSERT_EQ(File(Admin, "SetGrant", {{U("rid"), doc}, {U("GrantText"), U("演示用户=阅读;")}}).result, 1);
  Session(Demo);
  auto form = Browser(Demo, doc, U("考勤制度.pdf"), U("阅读;"));
  EXPECT_FALSE(form->ZoomInAction()->isEnabled()) << "the buttons wait for the document";
  form->LoadDocument();
  EXPECT_EQ(form->windowTitle(), U("考勤制度.pdf"));
  EXPECT_EQ(form->View()->PageCount(), 2);
  EXPECT_TRUE(form->ZoomInAction()->isEnabled());
  form->ZoomInAction()->trigger();
  EXPECT_DOUBLE_EQ(form->View()->Zoom(), 2.0) << "放大 doubles";
  form->ZoomOutAction()->trigger();
  form->ZoomOutAction()->trigger();
  EXPECT_DOUBLE_EQ(form->View()->Zoom(), 0.5) << "缩小 halves";
  // The path is kept now because the window is destroyed before the copy is looked for again.
  const QString copy = form->LocalFileName();
  EXPECT_TRUE(QFileInfo::exists(copy));

  // Printing and preview ask for the same right, so two equal refusals are recorded, and neither
  // gets as far as a dialog.
  form->PrintAction()->trigger();
  form->PreviewAction()->trigger();
  EXPECT_EQ(Dialogs.Texts(), (QStringList{U("当前操作需要 打印 权限，请联系 系统管理员 予以授权。"),
                                          U("当前操作需要 打印 权限，请联系 系统管理员 予以授权。")}));
  EXPECT_EQ(Dialogs.ModalCount(), 0) << "no print dialog";
  form.reset();
  EXPECT_FALSE(QFileInfo::exists(copy)) << "the copy goes with the window";

  // The owner prints without any rights text: the print dialog comes.
  Dialogs.Clear();
  // The records were cleared above, so the single modal dialog counted below is the print dialog
  // of this window.
  Session(Admin);
  form = Browser(Admin, doc, U("考勤制度.pdf"), QString(), 1);
  form->LoadDocument();
  EXPECT_EQ(form->windowTitle(), U("考勤制度-Version(1).pdf"));
  form->PrintAction()->trigger();
  EXPECT_TRUE(Dialogs.Texts().isEmpty());
  EXPECT_EQ(Dialogs.ModalCount(), 1);
}

TEST_P(FileBrowserTest, AFileTheViewCannotShowGivesTheRedText) {
  const qint64 doc = Upload(U("总装图.dwg"), QByteArray("AC1015 drawing"));
  Session(Admin);
  auto form = Browser(Admin, doc, U("总装图.dwg"), QString());
  form->LoadDocument();
  // isHidden reads the label's own flag; isVisible would also depend on the window being on
  // screen.
  EXPECT_FALSE(form->UnsupportedLabel()->isHidden());
  EXPECT_EQ(form->UnsupportedLabel()->text(), U("尚未安装文件阅读器组件，无法进行文件阅读"));
  for (QAction* a : {form->ZoomInAction(), form->ZoomOutAction(), form->FullSizeAction(), form->PageWidthAction(),
                     form->PreviewAction(), form->PrintAction()})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  EXPECT_TRUE(ActiveXManager().IsValid(U("{B6FCC215-D303-11D1-BC6C-0000C078797F}")));
  EXPECT_FALSE(ActiveXManager().RegActiveXFile(U("AutoVueX.ocx")));
}

}  // namespace

// Only the browser tests take a database parameter. The plain view tests are TEST_F and run
// without one.
VEL_INSTANTIATE_DB_TEST(FileBrowserTest);
