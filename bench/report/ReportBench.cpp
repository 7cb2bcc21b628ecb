// A 100-page report of 5,000 rows (6 memos a row, a page header, a page
// footer with TotalPages#) from its definition bytes and a recordset into a
// PDF, beside QPdfWriter drawing the same text boxes straight from the
// engine's display lists (prepared once, outside the timing). After an
// untimed pass of each, the two take turns over five rounds; the summary
// prints both medians and ours/baseline, and the time from the definition
// bytes to the preview's first page.
#include "../BenchMedians.h"
#include "../BenchSmoke.h"
#include "platform/report/VelRptEngine.h"
#include "platform/report/VelRptPainter.h"
#include "platform/report/VelRptText.h"
#include "platform/report/widgets/VelRptPreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int Rows = 5000;
const int Rounds = VelBenchSize(5, 1);

QByteArray Definition() {
  TVelRptReport r;
  auto* page = r.Add<TVelRptPage>(QStringLiteral("Page1"));
  // 5 mm margins: 1084.7 px inside, less header and footer, hold 50 rows.
  page->TopMargin = page->BottomMargin = 5;
  auto band = [&](const QString& name, TVelRptBandType type, double top, double height) {
    auto* b = page->Add<TVelRptBand>(name);
    b->BandType = type;
    b->Top = top;
    b->Height = height;
    return b;
  };
  auto memo = [](TVelRptBand* b, const QString& name, const QString& text, double left, double width) {
    auto* m = b->Add<TVelRptMemo>(name);
    m->Text = text;
    m->Left = left;
    m->Width = width;
    m->Height = 20;
    m->Frame = frBottom;
  };
  auto* header = band(QStringLiteral("PageHeader1"), TVelRptBandType::PageHeader, 0, 40);
  auto* data = band(QStringLiteral("MasterData1"), TVelRptBandType::MasterData, 50, 20);
  data->DataSet = QStringLiteral("Master");
  const QStringList fields{"编号", "名称", "规格", "数量", "单价", "金额"};
  for (int i = 0; i < fields.size(); ++i) {
    memo(header, QStringLiteral("H%1").arg(i), fields[i], i * 119, 119);
    memo(data, QStringLiteral("D%1").arg(i), QStringLiteral("[Master.\"%1\"]").arg(fields[i]), i * 119, 119);
  }
  auto* footer = band(QStringLiteral("PageFooter1"), TVelRptBandType::PageFooter, 100, 30);
  memo(footer, QStringLiteral("PageNo"), QStringLiteral("第 [Page#] 页 / 共 [TotalPages#] 页"), 0, 718);
  return r.SaveToBytes();
}

TVelRecordsetPtr Data() {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("编号"), TVelFieldType::ftWideString, 20);
  rs->AddField(QStringLiteral("名称"), TVelFieldType::ftWideString, 40);
  rs->AddField(QStringLiteral("规格"), TVelFieldType::ftWideString, 40);
  rs->AddField(QStringLiteral("数量"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("单价"), TVelFieldType::ftFloat);
  rs->AddField(QStringLiteral("金额"), TVelFieldType::ftFloat);
  for (int i = 0; i < Rows; ++i)
    rs->AppendRecord({QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("商品名称%1").arg(i % 97),
                      QStringLiteral("规格%1").arg(i % 13), i % 50 + 1, 1.5 + i % 7, (i % 50 + 1) * (1.5 + i % 7)});
  return rs;
}

// The report from its definition bytes over the rows, prepared.
std::shared_ptr<TVelRptPreparedPages> PrepareFromBytes(const QByteArray& bytes, const TVelRecordsetPtr& rows) {
  TVelRptReport r;
  r.LoadFromBytes(bytes);
  r.BindDataSet(QStringLiteral("Master"), rows);
  return TVelRptEngine(r).Prepare();
}

struct TInputs {
  QTemporaryDir Dir;
  QByteArray Bytes = Definition();
  TVelRecordsetPtr Rows = Data();
  std::shared_ptr<TVelRptPreparedPages> Prepared;
  TInputs() {
    Prepared = PrepareFromBytes(Bytes, Rows);
    std::printf("%d rows on %d pages\n", Rows->RecordCount(), Prepared->Count());
  }
};

TInputs& Inputs() {
  static TInputs inputs;
  return inputs;
}

// Ours: from the definition bytes to the PDF file; its seconds.
double OursPass(TInputs& in) {
  const auto start = std::chrono::steady_clock::now();
  VelRptExportPdf(*PrepareFromBytes(in.Bytes, in.Rows), in.Dir.filePath(QStringLiteral("ours.pdf")));
  return VelSecondsSince(start);
}

// The same text boxes and lines, straight onto QPdfWriter; its seconds.
double DirectPass(TInputs& in) {
  const TVelRptPreparedPages& pages = *in.Prepared;
  const auto start = std::chrono::steady_clock::now();
  {
    QPdfWriter writer(in.Dir.filePath(QStringLiteral("direct.pdf")));
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.scale(600 / 96.0, 600 / 96.0);
    std::vector<QFont> fonts;
    for (const QFont& f : pages.Fonts) fonts.push_back(VelRptDeviceFont(f, &writer));
    for (int i = 0; i < pages.Count(); ++i) {
      if (i > 0) writer.newPage();
      for (const TVelRptItem& it : pages.Pages[size_t(i)].Items) {
        if (it.Kind == TVelRptItemKind::Text) {
          painter.setFont(fonts[size_t(it.Font)]);
          painter.drawText(it.Box, it.Align | Qt::TextSingleLine | Qt::TextDontClip, it.Text);
        } else if (it.Kind == TVelRptItemKind::Line) {
          painter.drawLine(it.Box.topLeft(), it.Box.bottomRight());
        }
      }
    }
  }  // the file finished
  return VelSecondsSince(start);
}

TVelManualTimes gTimes;

// Both sides in turns; one untimed pass of each first, so neither pays
// for loading the fonts and the PDF writer's first use.
void ReportToPdf(benchmark::State& state) {
  TInputs& in = Inputs();
  OursPass(in);
  DirectPass(in);
  VelBenchTakeTurns(state, gTimes, "direct", [&] { return DirectPass(in); }, "ours", [&] { return OursPass(in); });
}

// From the definition bytes to the preview showing its first page.
void PreviewFirstPage(benchmark::State& state) {
  TInputs& in = Inputs();
  for (auto _ : state) {
    TVelRptPreviewWidget preview;
    preview.resize(900, 700);
    preview.SetPages(PrepareFromBytes(in.Bytes, in.Rows));
    preview.grab();
  }
}

BENCHMARK(ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(Rounds)->UseManualTime();
BENCHMARK(PreviewFirstPage)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Inputs();
  TVelMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = gTimes.Median("ours"), direct = gTimes.Median("direct");
  std::printf("report to PDF %.0f ms, QPdfWriter direct %.0f ms, ours/baseline %.2f (goal <= 2); "
              "definition to the preview's first page %.0f ms\n",
              ours * 1000, direct * 1000, direct > 0 ? ours / direct : 0.0,
              reporter.Of("PreviewFirstPage").Seconds * 1000);
  benchmark::Shutdown();
  return 0;
}
