// FUNCTION exchanges per second through the TCP requester and the remote
// service as the server program runs it (with a trivial in-process backend), beside the physical
// baselines: a raw loopback connect-send-receive-close round trip of the
// same request and answer bytes, and the same bytes in the two round trips
// the protocol makes ("FUNCTION" answered first). Each runs five times,
// the repetitions of the three interleaved in random order (so a change of
// the machine's load meets all three alike); the summary takes the median
// rates and prints ours/raw for both, with the process's CPU time and
// context switches per exchange (all threads, client and server alike).
#include "core/VelParameters.h"
#include "core/VelMethodRequest.h"
#include "core/VelZlib.h"
#include "platform/ado/VelRecordset.h"
#include "platform/com/VelBusinessServer.h"
#include "server/VelRemoteService.h"
#include "server/VelServerConfiguration.h"
#include "server/VelServerLog.h"
#include "server/VelService.h"
#include "../BenchSmoke.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray kHello = "FUNCTION\r\n";

// Answers every call with result 1 and a small parameter string.
class TEchoServer : public IVelBusinessServer {
public:
  TVelCallResult Invoke(const QString&, const QString&, const QVariant&, const QVariant&,
                        const QVariant& session) override {
    return TVelCallResult{0, QString(), session, 1};
  }
};

QVariant SmallParamstr(const QString& prefix) {
  TVelParameters p;
  for (int i = 0; i < 6; ++i) p.SetValue(prefix + QString::number(i), QStringLiteral("值%1").arg(i));
  return p.Str();
}

QByteArray StreamFrame(const QVariant& v) {
  const QByteArray body = VelDeflate(VarToRecordset(v)->SaveToBytes());
  return "STREAM\r\n" + QByteArray::number(body.size()) + "\r\n" + body;
}

struct TPayload {
  QVariant Global = SmallParamstr(QStringLiteral("帐套信息.值"));
  QVariant Session = SmallParamstr(QStringLiteral("会话信息.值"));
  // The bytes of one exchange in each direction.
  QByteArray Request = "FUNCTION\r\nTcio_sys_data\r\nquery\r\n" + StreamFrame(Global) + "STREAM\r\n0\r\n" +
                       StreamFrame(Session);
  QByteArray Answer = "FUNCTION\r\n0\r\nSTRINGBEGIN\r\nSTRINGEND\r\n" + StreamFrame(Session) + "1\r\n";
};

TPayload& Payload() {
  static TPayload p;
  return p;
}

// A plain loopback server: per connection reads the request's byte count,
// answers the answer's bytes and closes. With two round trips it first
// reads the "FUNCTION" line and answers it, as the protocol does.
class TRawServer {
public:
  explicit TRawServer(bool twoRoundTrips = false) : FTwo(twoRoundTrips) {
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(FListen, 64);
    socklen_t len = sizeof a;
    ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    FThread = std::thread([this] { Loop(); });
  }
  ~TRawServer() {
    FStop = true;
    ::shutdown(FListen, SHUT_RDWR);
    ::close(FListen);
    FThread.join();
  }
  quint16 Port() const { return FPort; }

private:
  void Loop() {
    const QByteArray& req = Payload().Request;
    const QByteArray& ans = Payload().Answer;
    std::vector<char> buf(size_t(req.size()));
    while (!FStop) {
      const int c = ::accept(FListen, nullptr, nullptr);
      if (c < 0) continue;
      const int one = 1;
      ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      qsizetype got = 0;
      if (FTwo) {
        while (got < kHello.size()) {
          const ssize_t n = ::recv(c, buf.data() + got, size_t(kHello.size() - got), 0);
          if (n <= 0) break;
          got += n;
        }
        ::send(c, kHello.constData(), size_t(kHello.size()), MSG_NOSIGNAL);
      }
      while (got < req.size()) {
        const ssize_t n = ::recv(c, buf.data() + got, size_t(req.size() - got), 0);
        if (n <= 0) break;
        got += n;
      }
      ::send(c, ans.constData(), size_t(ans.size()), MSG_NOSIGNAL);
      ::close(c);
    }
  }
  bool FTwo;
  int FListen = -1;
  quint16 FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

// CPU time (µs) and context switches of the whole process so far.
struct TProcessUse {
  double CpuUs = 0;
  double Switches = 0;
};
TProcessUse ProcessUse() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  const auto us = [](const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
  return {us(u.ru_utime) + us(u.ru_stime), double(u.ru_nvcsw + u.ru_nivcsw)};
}

// Counts the process's use over the timed loop, per exchange.
class TUseCounter {
public:
  TUseCounter() : FStart(ProcessUse()) {}
  void Report(benchmark::State& state) const {
    const TProcessUse end = ProcessUse();
    const double n = std::max<double>(1, double(state.iterations()));
    state.counters["cpu_us"] = (end.CpuUs - FStart.CpuUs) / n;
    state.counters["switches"] = (end.Switches - FStart.Switches) / n;
  }

private:
  TProcessUse FStart;
};

// A loopback port free at the moment.
quint16 FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

void BM_FunctionExchange(benchmark::State& state) {
  auto echo = std::make_shared<TEchoServer>();
  VelBusinessServer::SetLocalFactory([echo] { return echo; });
  RegisterProxyClasses();
  // The service as the server program starts it: its configuration (log
  // switch off), the log and the service manager.
  QTemporaryDir folder;
  VelServer::TVelConfigurationManager configuration(folder.path());
  configuration.ApplicationSettings().SetShowLog(false);
  configuration.RemoteServiceSettings().SetPort(FreePort());
  TVelLog log(&configuration.ApplicationSettings());
  TVelServiceManager manager(&configuration, &log);
  manager.Initialize();
  manager.Start();
  TVelRemoteService& service = *manager.RemoteService();
  if (!service.Enabled()) {
    state.SkipWithError("the service did not start");
    return;
  }
  TVelTcpMethodRequester requester(QStringLiteral("Tcio_sys_data"), QStringLiteral("127.0.0.1"),
                                   service.ListeningPort());
  const TPayload& p = Payload();
  const TUseCounter use;
  for (auto _ : state) {
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    const int result = requester.Invoke(QStringLiteral("query"), p.Global, QVariant(), p.Session, rstno, rststr, rstrs);
    if (result != 1) {
      state.SkipWithError(rststr.toUtf8().constData());
      break;
    }
  }
  use.Report(state);
  state.SetItemsProcessed(state.iterations());
  manager.Stop();
}

// The raw client: connect, the request (in two parts with the "FUNCTION"
// answer between them when twoRoundTrips), the answer, close.
void RawRoundTrips(benchmark::State& state, bool twoRoundTrips) {
  TRawServer server(twoRoundTrips);
  const TPayload& p = Payload();
  std::vector<char> buf(size_t(p.Answer.size()));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(server.Port());
  const auto receive = [&](int s, qsizetype count) {
    qsizetype got = 0;
    while (got < count) {
      const ssize_t n = ::recv(s, buf.data() + got, size_t(count - got), 0);
      if (n <= 0) break;
      got += n;
    }
  };
  const TUseCounter use;
  for (auto _ : state) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      state.SkipWithError("connect failed");
      ::close(s);
      break;
    }
    if (twoRoundTrips) {
      ::send(s, kHello.constData(), size_t(kHello.size()), MSG_NOSIGNAL);
      receive(s, kHello.size());
      ::send(s, p.Request.constData() + kHello.size(), size_t(p.Request.size() - kHello.size()), MSG_NOSIGNAL);
    } else {
      ::send(s, p.Request.constData(), size_t(p.Request.size()), MSG_NOSIGNAL);
    }
    receive(s, p.Answer.size());
    ::close(s);
  }
  use.Report(state);
  state.SetItemsProcessed(state.iterations());
}

void BM_RawLoopbackRoundTrip(benchmark::State& state) { RawRoundTrips(state, false); }
void BM_RawLoopbackTwoRoundTrips(benchmark::State& state) { RawRoundTrips(state, true); }

BENCHMARK(BM_FunctionExchange)->UseRealTime()->MinTime(VelBenchMinTime(0.6))->Repetitions(VelBenchSize(5, 1));
BENCHMARK(BM_RawLoopbackRoundTrip)->UseRealTime()->MinTime(VelBenchMinTime(0.6))->Repetitions(VelBenchSize(5, 1));
BENCHMARK(BM_RawLoopbackTwoRoundTrips)->UseRealTime()->MinTime(VelBenchMinTime(0.6))->Repetitions(VelBenchSize(5, 1));

// Keeps the median rates and uses (the median row of each benchmark's
// repetitions, or its only row) to print their ratios after the run.
class TRateReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!median && r.run_type != Run::RT_Iteration) continue;
      auto it = r.counters.find("items_per_second");
      if (it == r.counters.end()) continue;
      const std::string name = r.run_name.function_name;
      if (median || !Medians.count(name)) {
        Rates[name] = it->second.value;
        if (auto cpu = r.counters.find("cpu_us"); cpu != r.counters.end()) CpuUs[name] = cpu->second.value;
        if (auto sw = r.counters.find("switches"); sw != r.counters.end()) Switches[name] = sw->second.value;
      }
      if (median) Medians.insert(name);
    }
  }
  std::map<std::string, double> Rates;
  std::map<std::string, double> CpuUs;
  std::map<std::string, double> Switches;
  std::set<std::string> Medians;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Repetitions interleaved unless asked otherwise.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  bool asked = false;
  for (int i = 1; i < argc; ++i)
    asked = asked || std::string(argv[i]).rfind("--benchmark_enable_random_interleaving", 0) == 0;
  if (!asked) args.insert(args.begin() + 1, interleave);
  int count = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  TRateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double exchange = reporter.Rates["BM_FunctionExchange"];
  const double raw = reporter.Rates["BM_RawLoopbackRoundTrip"];
  const double raw2 = reporter.Rates["BM_RawLoopbackTwoRoundTrips"];
  std::printf("request %lld bytes, answer %lld bytes\n", static_cast<long long>(Payload().Request.size()),
              static_cast<long long>(Payload().Answer.size()));
  if (exchange > 0 && raw > 0)
    std::printf("median FUNCTION exchanges/s: %.0f  raw round trips/s: %.0f  exchanges/raw: %.2f\n", exchange, raw,
                exchange / raw);
  if (exchange > 0 && raw2 > 0)
    std::printf("median raw two-round-trip exchanges/s: %.0f  exchanges/raw two round trips: %.2f\n", raw2,
                exchange / raw2);
  const auto use = [&](const char* what, const std::map<std::string, double>& m) {
    const auto ours = m.find("BM_FunctionExchange");
    const auto base = m.find("BM_RawLoopbackRoundTrip");
    if (ours != m.end() && base != m.end() && base->second > 0)
      std::printf("median %s per exchange: ours %.1f  raw %.1f  ours/raw %.2f\n", what, ours->second, base->second,
                  ours->second / base->second);
  };
  use("process CPU us", reporter.CpuUs);
  use("context switches", reporter.Switches);
  benchmark::Shutdown();
  return 0;
}
