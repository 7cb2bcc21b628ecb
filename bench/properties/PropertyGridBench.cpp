// The property grid editor with 500 properties of one characteristic in a
// copy of the staged demo suite: Initialize (the query through the
// in-process business server, the rows, one property edit per row as a
// cell widget) and a Properties write of a value for every row, beside the
// physical baseline of the same run: a plain QTableWidget filled with the
// same texts and 500 cell widgets of the same kinds (drop-downs with the
// same items, text edits, check boxes) given the same values. Both are
// shown at 900x600 and painted once. Goal: ours within 3x of the baseline,
// from the medians of the repetitions.
#include "base/VelVariant.h"
#include "core/VelParameters.h"
#include "dorvane/VelDorvane.h"
#include "editors/widgets/VelPropertyGridEditor.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"
#include "../BenchDemoSuite.h"
#include "../BenchMedians.h"
#include "../BenchSmoke.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int Properties = 500;
const int Repetitions = VelBenchSize(5, 1);
const QString kStage = QStringLiteral(VELMOR_BENCH_STAGE_DIR);

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_properties";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

QString TypeOf(int i) {
  switch (i % 3) {
    case 0: return QStringLiteral("选择");
    case 1: return QStringLiteral("输入");
    default: return QStringLiteral("是否");
  }
}
QString NameOf(int i) { return QStringLiteral("属性%1").arg(i, 3, 10, QLatin1Char('0')); }
QString DescrOf(int i) { return QStringLiteral("第%1个属性的说明").arg(i); }
const QString kRule = QStringLiteral("红\r\n绿\r\n蓝\r\n黑\r\n白");
QString ValueOf(int i) {
  switch (i % 3) {
    case 0: return i % 2 ? QStringLiteral("绿") : QStringLiteral("紫");  // one in two not in the list
    case 1: return QStringLiteral("取值%1").arg(i);
    default: return i % 2 ? QStringLiteral("是") : QStringLiteral("否");
  }
}

// The staged demo suite, copied, with the 500 properties of "压测特征",
// and the administrator logged on.
struct TServerSuite {
  QTemporaryDir Dir;
  QVariant Global;
  TServerSuite() {
    const QString run = Dir.path() + QLatin1Char('/');
    const QString suiteFile = VelBenchCopyStagedSuites(kStage, run);
    {
      auto c = TVelConnection::Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + suiteFile);
      for (int i = 0; i < Properties; ++i)
        c->Execute(QStringLiteral("INSERT INTO sys_characteristic (sName, sPropertyName, sPropertyDescr, sPropertyType, "
                                  "sPropertyRule, orderno) VALUES (?, ?, ?, ?, ?, ?)"),
                   {QStringLiteral("压测特征"), NameOf(i), DescrOf(i), TypeOf(i), i % 3 == 0 ? kRule : QString(), i});
    }
    VelDorvane::InstallLocal(run);
    TVelParameters g(VelBenchLogOn(QStringLiteral("Admin"), QStringLiteral("admin1")));
    g.SetValue(QStringLiteral("功能信息.所属系统"), QStringLiteral("压测"));
    g.SetValue(QStringLiteral("压测.特征名称"), QStringLiteral("压测特征"));
    Global = g.Str();
  }
};

TServerSuite& ServerSuite() {
  static TServerSuite s;
  return s;
}

std::unique_ptr<TVelFormInfo> DetailForm() {
  auto form = std::make_unique<TVelFormInfo>();
  for (const char* field : {"sPropertyName", "sPropertyValue", "sRemark"}) {
    auto e = std::make_unique<TVelEditInfo>();
    e->SetName(QString::fromLatin1(field));
    e->SetFieldName(QString::fromLatin1(field));
    e->SetTableName(QStringLiteral("vou_spec"));
    e->SetFullName(QStringLiteral("vou_spec_") + QString::fromLatin1(field));
    e->SetCaption(QString::fromLatin1(field));
    e->SetGroup(QStringLiteral("明细信息"));
    e->SetColSpan(1);
    e->SetVisible(true);
    form->AddEdit(std::move(e));
  }
  return form;
}

// The stored rows of a voucher of the characteristic: a value and a remark
// for every property.
QVariant StoredRows() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"vou_spec_sPropertyName", "vou_spec_sPropertyValue", "vou_spec_sRemark"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftString, 255);
  for (int i = 0; i < Properties; ++i) rs->AppendRecord({NameOf(i), ValueOf(i), QStringLiteral("备注%1").arg(i)});
  return VarFromRecordset(rs);
}

void Paint(QWidget& host) {
  host.resize(900, 600);
  host.show();
  QApplication::processEvents();
  QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
  host.render(&image);
}

void BM_PropertyGridEditor(benchmark::State& state) {
  App();
  const QVariant global = ServerSuite().Global;
  const std::unique_ptr<TVelFormInfo> form = DetailForm();
  const QVariant rows = StoredRows();
  for (auto _ : state) {
    QWidget host;
    TVelPropertyGridEditor editor(&host, form.get());
    editor.SetGlobalParamstr(global);
    editor.Initialize();
    editor.SetProperties(rows);
    Paint(host);
    if (editor.PropertyCount() != Properties) state.SkipWithError("properties missing");
  }
  state.SetItemsProcessed(state.iterations() * Properties);
}

void BM_PlainTableWidget(benchmark::State& state) {
  App();
  const QStringList items = kRule.split(QStringLiteral("\r\n"));
  for (auto _ : state) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* grid = new QTableWidget(&host);
    layout->addWidget(grid);
    grid->setColumnCount(5);
    grid->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("属性名称"), QStringLiteral("属性说明"),
                                     QStringLiteral("属性值"), QStringLiteral("备注")});
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->setRowCount(Properties);
    for (int i = 0; i < Properties; ++i) {
      grid->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
      grid->setItem(i, 1, new QTableWidgetItem(NameOf(i)));
      grid->setItem(i, 2, new QTableWidgetItem(DescrOf(i)));
      grid->setItem(i, 3, new QTableWidgetItem(QString()));
      grid->setItem(i, 4, new QTableWidgetItem(QStringLiteral("备注%1").arg(i)));
      QWidget* cell = nullptr;
      switch (i % 3) {
        case 0: {
          auto* box = new QComboBox;
          box->addItems(items);
          if (box->findText(ValueOf(i)) < 0) box->addItem(ValueOf(i));
          box->setCurrentIndex(box->findText(ValueOf(i)));
          cell = box;
          break;
        }
        case 1: cell = new QLineEdit(ValueOf(i)); break;
        default: {
          auto* check = new QCheckBox;
          check->setChecked(ValueOf(i) == QStringLiteral("是"));
          cell = check;
        }
      }
      grid->setCellWidget(i, 3, cell);
    }
    Paint(host);
  }
  state.SetItemsProcessed(state.iterations() * Properties);
}

#define VEL_PROPERTY_BENCH(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(Repetitions)->ReportAggregatesOnly(true)
VEL_PROPERTY_BENCH(BM_PlainTableWidget);
VEL_PROPERTY_BENCH(BM_PropertyGridEditor);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TVelMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.Of("BM_PropertyGridEditor").Seconds;
  const double base = reporter.Of("BM_PlainTableWidget").Seconds;
  if (ours > 0 && base > 0)
    std::printf("property grid, 500 properties (Initialize + Properties write + one paint): ours/baseline = %.2f "
                "(goal within 3x; medians %.1f ms / %.1f ms)\n",
                ours / base, ours * 1000, base * 1000);
  benchmark::Shutdown();
  return 0;
}
