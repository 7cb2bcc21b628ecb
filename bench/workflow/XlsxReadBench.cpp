// A workbook of 100,000 rows and 8 columns (written once with libxlsxwriter
// in constant-memory mode) read into the data loader's recordset through
// the .xlsx reader, beside a bare unzip of the sheet and a walk over its
// XML that only counts the cells. One run each; the summary prints both
// times and ours/baseline.
#include "../BenchMedians.h"
#include "../BenchSmoke.h"
#include "platform/office/VelDataImports.h"
#include "platform/office/VelZipReader.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <xlsxwriter.h>

namespace {

// Written as the sheet's header and given again to AddColumn, so the import can match columns by
// caption. The first five are text and the last three numbers, which the c < 5 tests below rely
// on.
const QStringList Captions{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("单位"),
                           QStringLiteral("分类"), QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额")};

// The member order matters: File is built from Dir, and the constructor body uses File and Rows.
// The temporary folder lives as long as this object.
struct TInputs {
  QTemporaryDir Dir;
  QString File = Dir.filePath(QStringLiteral("rows.xlsx"));
  int Rows = VelBenchSize(100000, 200);
  TInputs() {
    lxw_workbook_options options = {};
    // In this mode libxlsxwriter writes a row out once the next one begins, so cells must be
    // written in row order. Strings go inline into the sheet, which puts the texts into the XML
    // the baseline walks.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(File).constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    for (int c = 0; c < Captions.size(); ++c) worksheet_write_string(ws, 0, lxw_col_t(c), Captions[c].toUtf8().constData(), nullptr);
    for (int r = 1; r <= Rows; ++r) {
      // Padded to six digits: row 1 gives SP000001, row 100000 gives SP100000.
      worksheet_write_string(ws, lxw_row_t(r), 0, QStringLiteral("SP%1").arg(r, 6, 10, QLatin1Char('0')).toUtf8().constData(), nullptr);
      worksheet_write_string(ws, lxw_row_t(r), 1, QStringLiteral("商品名称%1").arg(r % 97).toUtf8().constData(), nullptr);
      worksheet_write_string(ws, lxw_row_t(r), 2, QStringLiteral("规格%1").arg(r % 13).toUtf8().constData(), nullptr);
      worksheet_write_string(ws, lxw_row_t(r), 3, "个", nullptr);
      worksheet_write_string(ws, lxw_row_t(r), 4, "办公用品", nullptr);
      // Row 60 gets quantity 60 % 50 + 1 = 11, price 1.5 + 60 % 7 = 5.5 and amount 60.5.
      worksheet_write_number(ws, lxw_row_t(r), 5, r % 50 + 1, nullptr);
      worksheet_write_number(ws, lxw_row_t(r), 6, 1.5 + r % 7, nullptr);
      worksheet_write_number(ws, lxw_row_t(r), 7, (r % 50 + 1) * (1.5 + r % 7), nullptr);
    }
    workbook_close(wb);
    std::printf("%d rows, %lld bytes\n", Rows, static_cast<long long>(QFile(File).size()));
  }
};

// Built on the first call; main() makes that call before the benchmarks run, so writing the
// workbook is not timed.
TInputs& Inputs() {
  static TInputs inputs;
  return inputs;
}

void ReadIntoLoader(benchmark::State& state) {
  TInputs& in = Inputs();
  for (auto _ : state) {
    auto rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("LoadStatus"), TVelFieldType::ftWideString, 255);
    TVelExcel2007DataImport import(in.File);
    for (int c = 0; c < Captions.size(); ++c) {
      // Maps captions to fields by position, 编号 to t_f0 up to 金额 to t_f7.
      const QString field = QStringLiteral("t_f%1").arg(c);
      rs->AddField(field, c < 5 ? TVelFieldType::ftWideString : TVelFieldType::ftFloat, c < 5 ? 40 : 0);
      import.AddColumn(Captions[c], field);
    }
    import.Prepare();
    import.SetActiveSheetName(QStringLiteral("Sheet1"));
    import.LoadData(*rs);
    // The header must not count as a record: 100,000 data rows give 100,000 records.
    if (rs->RecordCount() != in.Rows) state.SkipWithError("rows missing");
  }
}

void BareUnzipAndWalk(benchmark::State& state) {
  TInputs& in = Inputs();
  for (auto _ : state) {
    TVelZipReader zip(in.File);
    const QByteArray sheet = zip.Read(QStringLiteral("xl/worksheets/sheet1.xml"));
    QXmlStreamReader x(sheet);
    qint64 cells = 0;
    // Counts the cell elements, header included: 100,001 rows of 8 columns make 800,008.
    while (!x.atEnd())
      if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("c")) ++cells;
    // Keeps the optimizer from dropping the otherwise unused count.
    benchmark::DoNotOptimize(cells);
  }
}

BENCHMARK(ReadIntoLoader)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BareUnzipAndWalk)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The import benchmark of this program opens the loader window.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt picks its platform plugin while this object is constructed, so the variable has to be set
  // before it.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Inputs();
  TVelMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The names must match the registered functions. Times of 1.2 s and 0.8 s print as 1200 ms, 800
  // ms and 1.50; a baseline of 0 prints 0.00 instead of dividing by it.
  const double ours = reporter.Of("ReadIntoLoader").Seconds, bare = reporter.Of("BareUnzipAndWalk").Seconds;
  std::printf("workbook into the loader's recordset %.0f ms, bare unzip and XML walk %.0f ms, ours/baseline %.2f (goal <= 2)\n",
              ours * 1000, bare * 1000, bare > 0 ? ours / bare : 0.0);
  std::printf("装入 through the loader: see ratio_to_raw of ImportBench/LoaderSqlite and LoaderPostgreSQL (goal <= 6)\n");
  benchmark::Shutdown();
  return 0;
}
