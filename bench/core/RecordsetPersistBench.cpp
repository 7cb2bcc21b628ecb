// Persisting, deflating, inflating and reading back a 100,000-row recordset
// (the path a paramstr or query result takes over the wire), beside the
// physical baseline on the same bytes: a plain memcpy plus zlib deflate and
// inflate at the same level.
#include "core/VelZlib.h"
#include "platform/ado/VelRecordset.h"
#include "../BenchSmoke.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>

namespace {

// Must stay above Prepared: statics of one file are initialised in order of definition, and
// Prepared builds the recordset during that phase, which reads Rows.
const int Rows = VelBenchSize(100000, 1000);

// A table as a business query returns it: keys, codes, names, amounts, dates.
TVelRecordsetPtr MakeRecordset() {
  // The fields are added in the order in which AppendRecord passes its values below, so a column
  // added, moved or dropped here needs the same change there.
  auto rs = TVelRecordset::Create();
  rs->AddField("ID", TVelFieldType::ftInteger);
  rs->AddField("Code", TVelFieldType::ftString, 20);
  rs->AddField("Name", TVelFieldType::ftWideString, 60);
  rs->AddField("Quantity", TVelFieldType::ftFloat);
  rs->AddField("Amount", TVelFieldType::ftCurrency);
  rs->AddField("BillDate", TVelFieldType::ftDate);
  rs->AddField("Checked", TVelFieldType::ftBoolean);
  rs->AddField("Remark", TVelFieldType::ftMemo);
  const QDate start(2013, 1, 1);
  for (int i = 0; i < Rows; ++i) {
    // The remainders make values repeat at different intervals. Row 5003 gets code C000003 (5003 %
    // 5000 = 3, padded to six digits), name number 18, quantity 0.75, amount 5053.03, the date
    // 1353 days after the start, Checked false and no remark, since only every tenth row has one.
    rs->AppendRecord({i, QStringLiteral("C%1").arg(i % 5000, 6, 10, QLatin1Char('0')),
                      QStringLiteral("客户名称%1").arg(i % 997), (i % 100) * 0.25, (i % 10000) * 1.01,
                      start.addDays(i % 3650), i % 3 == 0,
                      i % 10 == 0 ? QVariant(QStringLiteral("备注 %1").arg(i)) : QVariant()});
  }
  return rs;
}

// Built on the first call and shared by the benchmarks after that, so they must only read it; a
// change to its rows would no longer match the bytes kept by Persisted.
const TVelRecordsetPtr& Source() {
  static const TVelRecordsetPtr rs = MakeRecordset();
  return rs;
}

const QByteArray& Persisted() {
  static const QByteArray bytes = Source()->SaveToBytes();
  return bytes;
}

// Asking for these bytes pulls in the whole chain: Persisted is made from Source, and this from
// Persisted, each once.
const QByteArray& Deflated() {
  static const QByteArray bytes = VelDeflate(Persisted());
  return bytes;
}

// Built before the first benchmark, so none of them times the setup.
[[maybe_unused]] const bool Prepared = (Deflated(), true);

// Reads every value of every row, as a grid or a proxy would.
qint64 ReadBack(const TVelRecordset& rs) {
  // Counts the valid values; the total gives callers a result to hand to DoNotOptimize, so the
  // reads can't be dropped as unused.
  qint64 sum = 0;
  const int fields = rs.FieldCount();
  for (int r = 0; r < rs.RecordCount(); ++r)
    for (int f = 0; f < fields; ++f) sum += rs.ValueAt(r, f).isValid();
  return sum;
}

// The physical baseline: copy the bytes, deflate them, inflate them, copy back.
void Baseline(const QByteArray& in) {
  std::vector<char> copy(size_t(in.size()));
  std::memcpy(copy.data(), in.constData(), copy.size());
  // compressBound gives the worst-case size, so the buffer is large enough even for data that
  // doesn't shrink. compress2 then overwrites packedSize with the real length, which uncompress
  // needs as its input length.
  uLongf packedSize = compressBound(uLong(copy.size()));
  std::vector<Bytef> packed(packedSize);
  compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(copy.data()), uLong(copy.size()),
            Z_DEFAULT_COMPRESSION);
  uLongf plainSize = uLong(copy.size());
  std::vector<Bytef> plain(plainSize);
  uncompress(plain.data(), &plainSize, packed.data(), packedSize);
  std::vector<char> back(plainSize);
  std::memcpy(back.data(), plain.data(), plainSize);
  benchmark::DoNotOptimize(back.data());
}

void RoundTrip(const TVelRecordset& rs) {
  const QByteArray wire = VelDeflate(rs.SaveToBytes());
  const TVelRecordsetPtr back = TVelRecordset::LoadFromBytes(VelInflate(wire));
  benchmark::DoNotOptimize(ReadBack(*back));
}

// Call after the timing loop, when the iteration count is final. Throughput is counted in
// persisted bytes even for deflated input, so the rates of all callers share one scale.
void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(int64_t(state.iterations()) * Persisted().size());
  state.counters["rows"] = Rows;
  state.counters["persisted_MB"] = double(Persisted().size()) / 1e6;
  state.counters["deflated_MB"] = double(Deflated().size()) / 1e6;
}

void BM_Persist(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Source()->SaveToBytes());
  SetBytes(state);
}

void BM_Deflate(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(VelDeflate(Persisted()));
  SetBytes(state);
}

void BM_Inflate(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(VelInflate(Deflated()));
  SetBytes(state);
}

void BM_Baseline_Inflate(benchmark::State& state) {
  for (auto _ : state) {
    // Set again in each iteration because uncompress takes the capacity in this variable and
    // writes the actual length back. The input has to be a plain zlib stream, as it goes to zlib
    // without VelInflate.
    uLongf plainSize = uLong(Persisted().size());
    std::vector<Bytef> plain(plainSize);
    uncompress(plain.data(), &plainSize, reinterpret_cast<const Bytef*>(Deflated().constData()), uLong(Deflated().size()));
    benchmark::DoNotOptimize(plain.data());
  }
  SetBytes(state);
}

void BM_Load(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TVelRecordset::LoadFromBytes(Persisted()));
  SetBytes(state);
}

// Reads the recordset built row by row; BM_LoadAndReadBack reads one restored from bytes and also
// pays for loading and freeing it.
void BM_ReadBack(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadBack(*Source()));
  SetBytes(state);
}

void BM_LoadAndReadBack(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadBack(*TVelRecordset::LoadFromBytes(Persisted())));
  SetBytes(state);
}

void BM_RoundTrip(benchmark::State& state) {
  for (auto _ : state) RoundTrip(*Source());
  SetBytes(state);
}

void BM_Baseline_MemcpyZlib(benchmark::State& state) {
  for (auto _ : state) Baseline(Persisted());
  SetBytes(state);
}

// Both paths timed in one benchmark, so the ratio comes from the same run.
void BM_RoundTripOverBaseline(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  // Milliseconds summed over all iterations. With 300 and 200 after two iterations the counters
  // show 150, 100 and a ratio of 1.5. The time the library itself reports for this benchmark
  // covers both paths together.
  double ours = 0, base = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    RoundTrip(*Source());
    const auto t1 = Clock::now();
    Baseline(Persisted());
    const auto t2 = Clock::now();
    ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
    base += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  const double n = double(state.iterations());
  state.counters["recordset_ms"] = ours / n;
  state.counters["baseline_ms"] = base / n;
  state.counters["ratio"] = base > 0 ? ours / base : 0;
}

}  // namespace

BENCHMARK(BM_Persist)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Inflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndReadBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_MemcpyZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTripOverBaseline)->Unit(benchmark::kMillisecond);
