// Building the schema of the demo function (the business periods) from its
// stored script, and the cached lookup, beside the physical baseline of the
// same run: parsing the text the build parses (the stored script decoded,
// once, before timing) with QDomDocument alone, with its default options.
//
// The business server's answers the build needs (design rows, parameter
// bindings, function parameters, the catalogue of the dependency check) are
// taken once from the staged demo suite and then replayed from memory, so
// the figures are the client's own work; the script download is excluded.
// Every benchmark runs three times; the summary prints the ratios the goals
// read, from the medians: build/parse, decode/parse, and the cached look-up
// among 1,000 cached functions over the one among 1.
#include "../BenchDemoSuite.h"
#include "../BenchMedians.h"
#include "core/VelParameters.h"
#include "core/cio_sys_system.h"
#include "definitions/VelDependencyChecker.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "definitions/VelScript.h"
#include "dorvane/VelDorvane.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kStage = QStringLiteral(VELMOR_BENCH_STAGE_DIR);
const QString kFunction = U("业务期间");

// Forwards to the real business server while recording, answers from the
// recording afterwards.
class TReplayServer : public IVelBusinessServer {
public:
  explicit TReplayServer(TVelBusinessServerPtr real) : FReal(std::move(real)) {}
  TVelCallResult Invoke(const QString& objectName, const QString& methodName, const QVariant& globalParamstr,
                        const QVariant& recordParamstr, const QVariant& sessionParamstr) override {
    const QString key = (objectName + QLatin1Char('.') + methodName).toLower();
    QMutexLocker lock(&FMutex);
    if (!FReal) {
      const auto found = FAnswers.find(key);
      if (found != FAnswers.end()) return found->second;
      TVelCallResult missing;
      missing.rststr = U("没有录下的调用：") + key;
      return missing;
    }
    TVelCallResult r = FReal->Invoke(objectName, methodName, globalParamstr, recordParamstr, sessionParamstr);
    FAnswers[key] = r;
    return r;
  }
  void StopRecording() { FReal.reset(); }

private:
  QMutex FMutex;
  TVelBusinessServerPtr FReal;
  std::map<QString, TVelCallResult> FAnswers;
};

void CopyTree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (fi.isDir())
      CopyTree(fi.absoluteFilePath(), to + QLatin1Char('/') + fi.fileName());
    else
      QFile::copy(fi.absoluteFilePath(), to + QLatin1Char('/') + fi.fileName());
  }
}

// Logs a user on to the demo suite; the session's global parameters.
QVariant LogOn(const QString& code, const QString& password) { return VelBenchLogOn(code, password); }

// A copy of the staged demo suite with the demo script uploaded; one schema
// built through the cache against the real server records every answer.
struct TEnvironment {
  QTemporaryDir Dir;
  QString Xml;
  QByteArray Stored;
  QString Decoded;  // the text the build hands to the parser
  QVariant Global;
  TVelFunctionSchemaProvider Provider;

  TEnvironment() {
    const QString script = kStage + U("/Script/功能设计-业务期间.txt");
    QFile f(script);
    if (!f.open(QIODevice::ReadOnly)) qFatal("no staged demo script in %s", qPrintable(kStage));
    Xml = QString::fromUtf8(f.readAll());
    Stored = VelEncodeStoredScript(Xml);
    Decoded = VelDecodeStoredScript(Stored);

    const QString run = Dir.path() + QLatin1Char('/');
    CopyTree(kStage + U("/Account"), run + U("Account"));
    VelDorvane::InstallLocal(run);
    auto replay = std::make_shared<TReplayServer>(VelBusinessServer::CreateLocal());
    VelBusinessServer::SetLocalFactory([replay]() -> TVelBusinessServerPtr { return replay; });

    TVelScriptManager admin;
    admin.SetGlobalParamstr(LogOn(U("Admin"), U("admin1")));
    admin.SetSkipUnknownActions(true);  // the record actions live in a layer above this one
    admin.Upload(Xml);
    Global = LogOn(U("demo"), U("demo01"));
    Provider.SetGlobalParamstr(Global);
    if (Provider.Get(kFunction)->Datas().Count() != 1) qFatal("the demo schema has no data object");
    replay->StopRecording();
  }
};

TEnvironment& Env() {
  static TEnvironment env;
  return env;
}

// The baseline: the text the build parses through QDomDocument and nothing
// else (no error position asked, no namespace processing).
void BM_ParseXmlWithQDomDocument(benchmark::State& state) {
  const QString& xml = Env().Decoded;
  for (auto _ : state) {
    QDomDocument doc;
    benchmark::DoNotOptimize(doc.setContent(xml));
  }
  state.SetBytesProcessed(state.iterations() * xml.size() * 2);
}
BENCHMARK(BM_ParseXmlWithQDomDocument)->Repetitions(3);

// Inflating and unscrambling the stored script.
void BM_DecodeStoredScript(benchmark::State& state) {
  const QByteArray& stored = Env().Stored;
  for (auto _ : state) benchmark::DoNotOptimize(VelDecodeStoredScript(stored));
}
BENCHMARK(BM_DecodeStoredScript)->Repetitions(3);

// The whole build a schema cache miss costs apart from the download: decode,
// parse, build with the design rows, publish the parameters.
void BM_BuildSchemaFromStoredScript(benchmark::State& state) {
  const TEnvironment& env = Env();
  for (auto _ : state) {
    FreeDependencyChecker();  // every build asks for the catalogue, as a new session would
    TVelFunctionSchema schema;
    schema.SetGlobalParamstr(env.Global);
    schema.Initialize(VelDecodeStoredScript(env.Stored));
    benchmark::DoNotOptimize(schema.Datas().Count());
  }
}
BENCHMARK(BM_BuildSchemaFromStoredScript)->Repetitions(3);

// A provider holding 1,000 functions: the demo function and 999 more built
// from the same answers under other names.
TVelFunctionSchemaProvider& ThousandProvider() {
  static TVelFunctionSchemaProvider* provider = [] {
    auto* p = new TVelFunctionSchemaProvider;
    p->SetGlobalParamstr(Env().Global);
    p->Get(kFunction);
    for (int i = 1; i < 1000; ++i) p->Get(kFunction + QString::number(i));
    if (p->Count() != 1000) qFatal("the provider holds %d functions", p->Count());
    return p;
  }();
  return *provider;
}

// A cache hit: what every later window of the function pays, with 1 and
// with 1,000 functions cached.
void BM_CachedSchemaLookup(benchmark::State& state) {
  TVelFunctionSchemaProvider& provider = state.range(0) == 1 ? Env().Provider : ThousandProvider();
  for (auto _ : state) benchmark::DoNotOptimize(provider.Get(kFunction));
}
BENCHMARK(BM_CachedSchemaLookup)->Arg(1)->Arg(1000)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ThousandProvider();  // made before any timing
  TVelMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double parse = reporter.Of("BM_ParseXmlWithQDomDocument").Seconds;
  const double decode = reporter.Of("BM_DecodeStoredScript").Seconds;
  const double build = reporter.Of("BM_BuildSchemaFromStoredScript").Seconds;
  const double one = reporter.Of("BM_CachedSchemaLookup/1").Seconds;
  const double thousand = reporter.Of("BM_CachedSchemaLookup/1000").Seconds;
  if (parse > 0)
    std::printf("medians of 3 runs: build (decode included)/parse %.2f, decode/parse %.2f "
                "(parse %.0f us of %lld characters, build %.0f us)\n",
                build / parse, decode / parse, parse * 1e6, static_cast<long long>(Env().Decoded.size()), build * 1e6);
  if (one > 0) std::printf("cached look-up, 1,000 functions/1 function: %.2f\n", thousand / one);
  benchmark::Shutdown();
  return 0;
}
