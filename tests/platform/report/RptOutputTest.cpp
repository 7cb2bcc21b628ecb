// What the painter makes of prepared pages, read back by other programs:
// barcodes by zbarimg, PDF by pdftotext and pdfinfo, spreadsheets by our zip
// reader; HTML and pictures checked directly.
#include "RptTestReports.h"
#include "VelTestDialogs.h"
#include "base/VelError.h"
#include "platform/office/VelZipReader.h"
#include "platform/report/VelRptBarcode.h"
#include "platform/report/VelRptPainter.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace VelRptTest;

namespace {

// Returns the trimmed standard output of a program; error output and exit code are not looked at.
// A program that cannot start also ends up as "(timed out)", since waitForFinished returns false
// for it. The arguments go as a list without a shell, so file names need no quoting.
QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000)) return QStringLiteral("(timed out)");
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Looks along the PATH. Tests ask this first and skip themselves, so a machine without the tools
// does not fail.
bool HaveTool(const char* name) { return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty(); }

// Fixture with one page and one master band, which each test fills. googletest makes a new object
// per test, so reports are not shared and the temporary folder goes away with the test.
class RptOutput : public ::testing::Test {
protected:
  QTemporaryDir Dir;
  TVelRptReport Report;
  TVelRptPage* Page = nullptr;
  TVelRptBand* Band = nullptr;

  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running without a folder to write to.
    ASSERT_TRUE(Dir.isValid());
    Page = AddPage(Report);
    Band = AddBand(Page, QStringLiteral("MasterData1"), TVelRptBandType::MasterData, 0, 120, QStringLiteral("Master"));
  }
  QString File(const QString& name) const { return Dir.filePath(name); }
  // Adds a barcode at a fixed place in the band; callers shift the returned object if they need it
  // elsewhere. The name comes from the number of children, so it stays unique as long as children
  // are only added or all taken out together.
  TVelRptBarcode* AddBarcode(TVelRptBarType type, const QString& expression, double width, double height) {
    auto* b = Band->Add<TVelRptBarcode>(QStringLiteral("Barcode%1").arg(Band->Children().size()));
    b->BarType = type;
    b->Expression = expression;
    b->Left = 10;
    b->Top = 5;
    b->Width = width;
    b->Height = height;
    return b;
  }
  // Binds the rows under the name the band was given in SetUp and runs a new engine.
  std::shared_ptr<TVelRptPreparedPages> Prepare(TVelRecordsetPtr rows) {
    Report.BindDataSet(QStringLiteral("Master"), std::move(rows));
    TVelRptEngine engine(Report);
    return engine.Prepare();
  }
};

TEST_F(RptOutput, BarcodesReadBackGiveTheirData) {
  if (!HaveTool("zbarimg")) GTEST_SKIP() << "zbar-tools not installed";
  struct TCase {
    const char* name;
    TVelRptBarType type;
    QString data;
    double width, height;
    QString expected;
  };
  // The reader puts the symbology before the data. For EAN-13 only 12 digits go in: 26 from the
  // odd places plus 3 × 34 from the even ones is 128, so the check digit is 2 and 13 digits come
  // back.
  const std::vector<TCase> cases{
      {"code 128", TVelRptBarType::Code128, QStringLiteral("VELMOR-2026/12"), 400, 80, QStringLiteral("CODE-128:VELMOR-2026/12")},
      {"code 39", TVelRptBarType::Code39, QStringLiteral("ABC-123"), 400, 80, QStringLiteral("CODE-39:ABC-123")},
      {"ean-13 without check digit", TVelRptBarType::EAN13, QStringLiteral("690123456789"), 300, 90,
       QStringLiteral("EAN-13:6901234567892")},
      {"qr of chinese text", TVelRptBarType::QR, QStringLiteral("维尔摩报表：条码与二维码"), 200, 200,
       QStringLiteral("QR-Code:维尔摩报表：条码与二维码")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes out the barcode of the previous case; otherwise the picture would hold several codes
    // and the reader would report them all.
    Band->TakeChildren();
    AddBarcode(c.type, QStringLiteral("<Master.\"编码\">"), c.width, c.height);
    auto rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("编码"), TVelFieldType::ftWideString, 50);
    rs->AppendRecord({c.data});
    auto pages = Prepare(rs);
    const QString png = File(QStringLiteral("code.png"));
    // Drawn at 300 dpi, so the narrow bars are several pixels wide. The file is overwritten in
    // each case.
    ASSERT_TRUE(VelRptPageImage(*pages, 0, 300).save(png));
    // -q drops the statistics zbarimg prints, leaving just the decoded line.
    EXPECT_EQ(RunTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}), c.expected);
  }
}

TEST_F(RptOutput, DataASymbologyCannotEncodePrintsTheErrorText) {
  // The quotes make this a string literal in the expression language: twelve characters, the right
  // length for EAN-13, but letters instead of digits.
  auto* ean = AddBarcode(TVelRptBarType::EAN13, QStringLiteral("'ABCDEFGHIJKL'"), 300, 90);
  ean->ErrorText = QStringLiteral("条码有误");
  // With an empty expression the data comes from Text, where fields stand in brackets. Chinese
  // characters have no Code 128 encoding, and as ErrorText is left alone here the default message
  // is expected.
  auto* code = AddBarcode(TVelRptBarType::Code128, QString(), 300, 90);
  code->Top = 100;
  code->Text = QStringLiteral("[Master.\"名称\"]汉字");
  auto pages = Prepare(SalesRows(1));
  const QStringList texts = AllTexts(*pages);
  EXPECT_EQ(texts, QStringList({"条码有误", "条码数据无效"}));
  // The error text replaces the bars; it is not printed beside them.
  for (const TVelRptItem& it : pages->Pages[0].Items) EXPECT_NE(it.Kind, TVelRptItemKind::Bars);
  // The wrong check digit is refused as well.
  EXPECT_FALSE(VelRptEncodeBarcode(TVelRptBarType::EAN13, QStringLiteral("6901234567890")).Ok);
  // The digit sum is 128, so 2 is the only valid last digit, and the number ending in 0 fails just
  // above.
  EXPECT_TRUE(VelRptEncodeBarcode(TVelRptBarType::EAN13, QStringLiteral("6901234567892")).Ok);
}

TEST_F(RptOutput, PdfHoldsTheChineseTextOnTheRightNumberOfPages) {
  if (!HaveTool("pdftotext") || !HaveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils not installed";
  // There is no page header or footer here, so 1047.5 px hold two rows of 400, and five rows go 2
  // + 2 + 1.
  Band->Height = 400;
  AddMemo(Band, QStringLiteral("Name"), QStringLiteral("客户：[Master.\"名称\"] 金额 [Master.\"金额\"]"));
  auto pages = Prepare(SalesRows(5));
  ASSERT_EQ(pages->Count(), 3);  // two 400-high rows a page
  const QString pdf = File(QStringLiteral("报表.pdf"));
  VelRptExportPdf(*pages, pdf, QStringLiteral("销售"));
  const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3")))) << qPrintable(info);
  // A4 is about 595.3 × 841.9 points; the pattern accepts the height whether it is cut or rounded.
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts")))) << qPrintable(info);
  // "-" sends the text to standard output, where RunTool picks it up.
  const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  for (int i = 1; i <= 5; ++i)
    EXPECT_TRUE(text.contains(QStringLiteral("客户：商品%1 金额 %2").arg(i).arg(i * 10))) << qPrintable(text);
  // Every font embedded, with its map back to Unicode.
  const QString fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
  // Ties the test to one font family: where the Chinese text is drawn with another, this fails.
  EXPECT_TRUE(fonts.contains(QStringLiteral("WenQuanYi"))) << qPrintable(fonts);
  // The last columns of pdffonts are embedded, subset, Unicode map and the two object numbers.
  // Matching from the end of the line avoids the font name and type, which may contain spaces. The
  // subset column is captured but not checked.
  const QRegularExpression row(QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
  // Skips the two heading lines.
  for (const QString& line : fonts.split(QLatin1Char('\n')).mid(2)) {
    const auto m = row.match(line);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(line);
    EXPECT_EQ(m.captured(1), QStringLiteral("yes")) << qPrintable(line);
    EXPECT_EQ(m.captured(3), QStringLiteral("yes")) << qPrintable(line);
  }
}

TEST_F(RptOutput, PicturesHtmlAndSpreadsheet) {
  auto* title = AddBand(Page, QStringLiteral("ReportTitle1"), TVelRptBandType::ReportTitle, -1, 30);
  // Text that looks like markup, to show that the exports escape it instead of passing it on as
  // tags.
  AddMemo(title, QStringLiteral("Title"), QStringLiteral("<b>清单 & 说明</b>"));
  Band->Height = 20;
  AddMemo(Band, QStringLiteral("Name"), QStringLiteral("[Master.\"名称\"]"));
  AddMemo(Band, QStringLiteral("Amount"), QStringLiteral("[Master.\"金额\"]"), 400, 100);
  AddBarcode(TVelRptBarType::QR, QStringLiteral("<Master.\"名称\">"), 20, 20)->Left = 600;
  auto pages = Prepare(SalesRows(3));

  const QStringList pngs = VelRptExportPng(*pages, File(QStringLiteral("page.png")));
  // A single page keeps the given file name, with no page number added.
  ASSERT_EQ(pngs, QStringList({File(QStringLiteral("page.png"))}));
  QImage image(pngs[0]);
  // A4 at 96 dpi: 210 mm are 793.7 px and 297 mm are 1122.5 px, both rounded up.
  EXPECT_EQ(image.size(), QSize(794, 1123));

  const QString html = File(QStringLiteral("r.html"));
  VelRptExportHtml(*pages, html, QStringLiteral("销售 & 清单"));
  QFile f(html);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString h = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(h.contains(QStringLiteral("&lt;b&gt;清单 &amp; 说明&lt;/b&gt;")));
  // Holds for the whole file, so the exporter's own markup must not use a plain b tag either.
  EXPECT_FALSE(h.contains(QStringLiteral("<b>")));
  EXPECT_TRUE(h.contains(QStringLiteral("<title>销售 &amp; 清单</title>")));
  EXPECT_TRUE(h.contains(QStringLiteral(">商品3</div>")));
  // The QR code goes into the HTML as a vector path.
  EXPECT_TRUE(h.contains(QStringLiteral("<path d=\"M")));

  const QString xlsx = File(QStringLiteral("r.xlsx"));
  ASSERT_TRUE(VelRptExportXlsx(*pages, xlsx));
  TVelZipReader zip(xlsx);
  // The texts are looked for in the sheet itself, so they have to be stored in its cells and not
  // in a separate table of shared strings.
  const QString sheet = QString::fromUtf8(zip.Read(QStringLiteral("xl/worksheets/sheet1.xml")));
  for (const char* s : {"&lt;b&gt;清单 &amp; 说明&lt;/b&gt;", "商品1", "商品3", "30"})
    EXPECT_TRUE(sheet.contains(QString::fromUtf8(s))) << s;
  // One row per band instance: the title and three rows; amounts in column B.
  EXPECT_EQ(sheet.count(QStringLiteral("<row ")), 4);
  // The title is row 1 and the data rows are 2 to 4, so B4 is the amount of the third one.
  EXPECT_TRUE(sheet.contains(QStringLiteral("r=\"B4\"")));
}

TEST_F(RptOutput, WritingWhereNoFileCanBeIsAnError) {
  auto pages = Prepare(SalesRows(1));
  try {
    // The parent folder is missing, so the file cannot be created whatever rights the user has.
    VelRptExportPdf(*pages, QStringLiteral("/nonexistent-folder/x.pdf"));
    ADD_FAILURE();
  } catch (const EVelError& e) {
    // The failure arrives as an exception whose message carries the full path.
    EXPECT_EQ(e.Message(), QStringLiteral("不能写入文件“/nonexistent-folder/x.pdf”。"));
  }
}

}  // namespace
