// The preview on Qt's offscreen platform: only the pages that show are
// painted; navigation, zoom, export and printing through the dialogs seam.
#include "RptTestReports.h"
#include "VelTestDialogs.h"
#include "platform/report/VelRptPainter.h"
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
  // The report and the engine are local and gone when the function returns, so the prepared pages
  // have to stand on their own.
  TVelRptReport r;
  // 1000 of the 1047.5 px inside the page leave no room for a second row, which makes the page
  // count equal the row count.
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
  // The size decides how many pages show. With another height or starting zoom a second page could
  // come into view and change the lists below.
  preview.resize(900, 700);
  preview.SetPages(pages);
  // grab() renders the widget at once, without a visible window or an event loop, so the painted
  // pages can be read right after it.
  preview.grab();
  EXPECT_EQ(preview.PaintedPages(), QList<int>({1}));
  EXPECT_EQ(preview.PageNo(), 1);
  preview.SetPageNo(100);
  preview.grab();
  // PaintedPages adds up over the life of the widget. Pages 2 to 99 are missing, so the jump
  // painted nothing on its way.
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
  // The page is about 1122.5 px high, so the zoom has to fall below 700 / 1122.5, roughly 0.62.
  EXPECT_LT(pages->Pages[0].Height * preview.Zoom(), 700);
  preview.grab();
  // The whole page shows, and a bit of its neighbours at most.
  EXPECT_TRUE(preview.PaintedPages().contains(3));
  preview.FitWidth();
  // The page is about 794 px wide and the widget 900, so fitting the width enlarges it slightly,
  // to at most 900 / 794 or about 1.13. The tiny allowance accepts a zoom of exactly 1.
  EXPECT_GT(preview.Zoom(), 1.0 - 1e-9);
  EXPECT_LT(pages->Pages[0].Width * preview.Zoom(), 900);
  // Changing the zoom moves the scroll position of each page, so the current page has to be
  // restored, not just left alone.
  EXPECT_EQ(preview.PageNo(), 3);
}

TEST(RptPreview, TheWindowExportsThroughTheFileDialog) {
  // Stands in for the user: it answers modal dialogs from a queue and keeps the message texts. It
  // has to exist before the first dialog opens.
  TVelDialogRecorder dialogs;
  QTemporaryDir dir;
  // Given without an extension; the export is expected to add the one for the chosen format.
  const QString target = dir.filePath(QStringLiteral("清单"));
  dialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<QFileDialog*>(o);
    // Any other dialog is turned down, so an unexpected question makes the export fail instead of
    // being accepted.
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
  // This covers the successful export too: neither call may show a message.
  EXPECT_TRUE(dialogs.Texts().isEmpty());
}

TEST(RptPreview, PrintingWithoutAPrinterSaysSo) {
  // The message appears only where no default printer is set up, so the test makes sense only on
  // such a machine.
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a printer";
  TVelDialogRecorder dialogs;
  auto pages = PagesOf(1);
  EXPECT_FALSE(VelRptPrint(*pages));
  EXPECT_FALSE(VelRptPrintWithDialog(*pages, nullptr));
  // One message from each call, in the same words with and without the dialog.
  EXPECT_EQ(dialogs.Texts(), QStringList({"没有可用的打印机。", "没有可用的打印机。"}));
}

TEST(RptPreview, PrintingOnAGivenPrinterPrintsEveryPage) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  // Writes to a PDF file through the normal printing path, so no real printer is needed and the
  // pages can be counted afterwards.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
  auto pages = PagesOf(3);
  // With a printer passed in, VelRptPrint does not need a default one. The job has to be finished
  // when it returns, because the file is read straight away.
  ASSERT_TRUE(VelRptPrint(*pages, &printer, QStringLiteral("清单")));
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {printer.outputFileName()});
  ASSERT_TRUE(info.waitForFinished());
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+3"))));
}

}  // namespace

namespace {

// With VELMOR_SCREENSHOT_DIR set: the preview window on a grouped list with
// a barcode column (report-preview.png) and its first page at 150 dpi
// (report-page.png).
TEST(RptPreview, Screenshots) {
  const QString shots = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
  if (shots.isEmpty()) GTEST_SKIP() << "VELMOR_SCREENSHOT_DIR not set";
  TVelRptReport r;
  auto* page = AddPage(r);
  auto* title = AddBand(page, QStringLiteral("ReportTitle1"), TVelRptBandType::ReportTitle, 0, 40);
  // 718 is the width inside the margins: 793.7 - 2 × 37.8. The centred and filled memos below use
  // it too.
  auto* t = AddMemo(title, QStringLiteral("Title"), QStringLiteral("商品清单"), 0, 718, 34);
  t->FontSize = 16;
  t->FontBold = true;
  t->HAlign = TVelRptHAlign::Center;
  auto* header = AddBand(page, QStringLiteral("GroupHeader1"), TVelRptBandType::GroupHeader, 50, 24);
  header->Condition = QStringLiteral("Master.\"类别\"");
  auto* h = AddMemo(header, QStringLiteral("Group"), QStringLiteral("类别 [Master.\"类别\"]"), 0, 718, 24);
  h->FillColor = QStringLiteral("#e8e8e8");
  h->FontBold = true;
  auto* data = AddBand(page, QStringLiteral("MasterData1"), TVelRptBandType::MasterData, 60, 50, QStringLiteral("Master"));
  AddMemo(data, QStringLiteral("Name"), QStringLiteral("[Master.\"名称\"]"), 0, 200, 50)->Frame = frBottom;
  auto* amount = AddMemo(data, QStringLiteral("Amount"), QStringLiteral("[Master.\"金额\"]"), 200, 150, 50);
  amount->DisplayFormat = QStringLiteral("#,##0.00");
  amount->HAlign = TVelRptHAlign::Right;
  amount->Frame = frBottom;
  auto* code = data->Add<TVelRptBarcode>(QStringLiteral("Code"));
  // Evaluated per row: number 1 gives SP1001 and number 30 gives SP1030. The barcode type is left
  // at its default.
  code->Expression = QStringLiteral("'SP' + IntToStr(<Master.\"编号\"> + 1000)");
  code->Left = 380;
  // 2 above and 46 high in a band of 50 keeps the bars 2 px clear of both edges.
  code->Top = 2;
  code->Width = 200;
  code->Height = 46;
  auto* qr = data->Add<TVelRptBarcode>(QStringLiteral("Qr"));
  qr->BarType = TVelRptBarType::QR;
  qr->Expression = QStringLiteral("<Master.\"名称\">");
  qr->Left = 640;
  qr->Width = qr->Height = 50;
  auto* footer = AddBand(page, QStringLiteral("GroupFooter1"), TVelRptBandType::GroupFooter, 70, 24);
  // The sum is formatted inside the expression because it is only part of the text. Group A holds
  // 10 to 80 and prints 360.00.
  AddMemo(footer, QStringLiteral("Sum"), QStringLiteral("小计 [FormatFloat('#,##0.00', SUM(<Master.\"金额\">))]"), 200, 150, 24)
      ->HAlign = TVelRptHAlign::Right;
  AddMemo(AddBand(page, QStringLiteral("PageFooter1"), TVelRptBandType::PageFooter, 90, 24), QStringLiteral("PageNo"),
          QStringLiteral("第 [Page#] 页 / 共 [TotalPages#] 页"), 0, 718)
      ->HAlign = TVelRptHAlign::Center;
  // 30 rows in groups of 8 give three full groups and a last one of 6.
  r.BindDataSet(QStringLiteral("Master"), SalesRows(30, 8));
  // The engine is a temporary and ends with this statement; the returned shared pointer keeps the
  // pages alive for the window and the picture.
  auto pages = TVelRptEngine(r).Prepare();
  TVelRptPreviewDialog window(pages, QStringLiteral("商品清单"));
  window.resize(1000, 800);
  window.show();
  // Comes after show(), when Qt has laid out the window and the preview has its real width to fit
  // to.
  window.Preview()->FitWidth();
  // Saving does not create folders, so the folder named in the variable has to exist already.
  ASSERT_TRUE(window.grab().save(shots + QStringLiteral("/report-preview.png")));
  ASSERT_TRUE(VelRptPageImage(*pages, 0, 150).save(shots + QStringLiteral("/report-page.png")));
}

}  // namespace
