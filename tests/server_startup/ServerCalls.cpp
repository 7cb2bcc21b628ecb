#include "ServerCalls.h"

#include "core/VelParameters.h"
#include "core/cio_base.h"
#include "core/cio_sys_system.h"
#include "platform/ado/VelRecordset.h"
#include "suites/VelStartup.h"

#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <mutex>
#include <thread>

QString ServerLocation(quint16 port) { return QStringLiteral("127.0.0.1:%1").arg(port); }

QVariant LogOn(quint16 port, QString* message, const QString& userCode, const QString& password) {
  TVelParameters g;
  VelFillRunInformation(g, QDir::tempPath(), false);
  g.SetValue(QStringLiteral("帐套信息.帐套位置"), ServerLocation(port));
  Tcio_sys_system proxy(ServerLocation(port));
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.CheckSystem(g.Str(), QVariant(), QVariant(), rstno, rststr, rstrs) == 0) {
    if (message) *message = rststr;
    return QVariant();
  }
  // The answer of CheckSystem joins g before Login is sent, and the answer of Login joins it
  // afterwards, so the returned text holds the run information, the location and both answers.
  g.AddParamstr(rstrs);
  TVelParameters s;
  s.SetValue(QStringLiteral("UserCode"), userCode);
  s.SetValue(QStringLiteral("Password"), password);
  if (proxy.Login(g.Str(), QVariant(), s.Str(), rstno, rststr, rstrs) == 0) {
    if (message) *message = rststr;
    return QVariant();
  }
  g.AddParamstr(rstrs);
  return g.Str();
}

TVelCallResult ServerCall(quint16 port, const QString& object, const QString& method, const QVariant& global,
                          const QVariant& session, const QVariant& record) {
  TVelCallResult r;
  // A function-local static is initialised once even when the threads of LoadRound arrive
  // together, so the classes are registered before any Create runs.
  static const bool registered = [] {
    RegisterCoreProxyClasses();
    return true;
  }();
  (void)registered;
  const std::unique_ptr<Tcio_base> proxy = VelClassRegistry().Create<Tcio_base>(object, ServerLocation(port));
  if (!proxy) {
    r.rststr = QStringLiteral("no proxy class ") + object;
    return r;
  }
  proxy->SetSilenceMode(true);
  // InvokeMethodByName takes the record before the session, the reverse of this function's own
  // parameters.
  r.result = proxy->InvokeMethodByName(method, global, record, session, r.rstno, r.rststr, r.rstrs);
  return r;
}

TVelCallResult SystemCall(quint16 port, const QString& method, const QVariant& global, const QVariant& session) {
  return ServerCall(port, QStringLiteral("Tcio_sys_system"), method, global, session);
}

QStringList AllUsers(quint16 port, const QVariant& global) {
  const TVelCallResult r = SystemCall(port, QStringLiteral("GetAllUsers"), global);
  if (r.result == 0) return {};
  QStringList names;
  const TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  for (rs->First(); !rs->Eof(); rs->Next()) names << rs->AsString(QStringLiteral("sUserName"));
  return names;
}

qint64 TLoadRound::Percentile(double p) {
  if (Micros.empty()) return 0;
  std::sort(Micros.begin(), Micros.end());
  // With 480 times, p = 0.5 picks index 240; p = 1 would give 480, one past the end, and is held
  // to 479.
  return Micros[std::min(Micros.size() - 1, size_t(p * double(Micros.size())))];
}

TLoadRound LoadRound(const std::function<quint16(int, int)>& portOf, const QVariant& global, int clients, int callsEach) {
  TLoadRound round;
  std::mutex m;
  QElapsedTimer all;
  all.start();
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] {
      // Each thread keeps its own times and takes the lock once at the end, so waiting for the
      // lock is never part of a measured call.
      std::vector<qint64> mine;
      int errors = 0;
      for (int k = 0; k < callsEach; ++k) {
        QElapsedTimer t;
        t.start();
        if (!AllUsers(portOf(i, k), global).contains(QStringLiteral("系统管理员"))) ++errors;
        mine.push_back(t.nsecsElapsed() / 1000);
      }
      std::lock_guard<std::mutex> lock(m);
      round.Micros.insert(round.Micros.end(), mine.begin(), mine.end());
      round.Errors += errors;
    });
  for (auto& t : threads) t.join();
  round.Seconds = double(all.nsecsElapsed()) / 1e9;
  return round;
}
