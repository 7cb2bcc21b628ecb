// The preview on Qt's offscreen platform: only the pages that show are
// painted; navigation, zoom, export and printing through the dialogs seam.
#include "RptTestReports.h"
#include "VelTestDialogs.h"
#include "platform/report/widgets/VelRptPreview.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace VelRptTest;

namespace {

// One row a page: a master band nearly as high as the page.
std::shared_ptr<TVelRptPreparedPages> PagesOf(int count) {
  TVelRptReport r;
  auto* band = AddBand(AddPage(r), QStringLiteral("MasterData1"), TVelRptBandType::MasterData, 0, 1000,
                       QStringLiteral("Master"));
  AddMemo(band, QStringLiteral("Name"), QStringLiteral("[Master.\"名称\"] 第 [Page#] 页"));
  r.BindDataSet(QStringLiteral("Master"), SalesRows(count));
  TVelRptEngine engine(r);
  return engine.Prepare();
}

TEST(RptPreview, OnlyThePagesThatShowArePainted) {
  auto pages = PagesOf(100);
  ASSERT_EQ(pages->Count(), 100);
  TVelRptPreviewWidget preview;
  preview.resize(900, 700);
  preview.SetPages(pages);
  preview.grab();
  EXPECT_EQ(preview.PaintedPages(), QList<int>({1}));
  EXPECT_EQ(preview.PageNo(), 1);
  preview.SetPageNo(100);
  preview.grab();
  EXPECT_EQ(preview.PaintedPages(), QList<int>({1, 100}));
  EXPECT_EQ(preview.PageNo(), 100);
  // Back to page 1: it is still kept, nothing is painted again.
  preview.SetPageNo(1);
  preview.grab();
  EXPECT_EQ(preview.PaintedPages(), QList<int>({1, 100}));
}

TEST(RptPreview, ZoomFitsWidthAndPageAndKeepsThePage) {
  auto pages = PagesOf(5);
  TVelRptPreviewWidget preview;
  preview.resize(900, 700);
  preview.SetPages(pages);
  preview.SetPageNo(3);
  preview.FitPage();
  EXPECT_EQ(preview.PageNo(), 3);
  EXPECT_LT(pages->Pages[0].Height * preview.Zoom(), 700);
  preview.grab();
  // The whole page shows, and a bit of its neighbours at most.
  EXPECT_TRUE(preview.PaintedPages().contains(3));
  preview.FitWidth();
  EXPECT_GT(preview.Zoom(), 1.0 - 1e-9);
  EXPECT_LT(pages->Pages[0].Width * preview.Zoom(), 900);
  EXPECT_EQ(preview.PageNo(), 3);
}

TEST(RptPreview, TheWindowExportsThroughTheFileDialog) {
  TVelDialogRecorder dialogs;
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("清单"));
  dialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<QFileDialog*>(o);
    if (!d) return int(mrCancel);
    d->selectFile(target);
    return int(QDialog::Accepted);
  });
  TVelRptPreviewDialog window(PagesOf(2), QStringLiteral("清单"));
  EXPECT_TRUE(window.ExportPages(TVelRptExportKind::Pdf));
  EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral(".pdf")));
  // Cancelled: nothing written, nothing said.
  EXPECT_FALSE(window.ExportPages(TVelRptExportKind::Html));
  EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".html")));
  EXPECT_TRUE(dialogs.Texts().isEmpty());
}

TEST(RptPreview, PrintingWithoutAPrinterSaysSo) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a printer";
  TVelDialogRecorder dialogs;
  auto pages = PagesOf(1);
  EXPECT_FALSE(VelRptPrint(*pages));
  EXPECT_FALSE(VelRptPrintWithDialog(*pages, nullptr));
  EXPECT_EQ(dialogs.Texts(), QStringList({"没有可用的打印机。", "没有可用的打印机。"}));
}

TEST(RptPreview, PrintingOnAGivenPrinterPrintsEveryPage) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
  auto pages = PagesOf(3);
  ASSERT_TRUE(VelRptPrint(*pages, &printer, QStringLiteral("清单")));
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {printer.outputFileName()});
  ASSERT_TRUE(info.waitForFinished());
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+3"))));
}

}  // namespace
