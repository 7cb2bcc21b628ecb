#include "server/VelRemoteService.h"

#include "core/cio_base.h"
#include "server/VelServerConfiguration.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <condition_variable>
#include <deque>
#include <future>
#include <list>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace VelRemoteServiceImpl {

// Hands accepted descriptors to the listener loop instead of making
// sockets on the listener's thread.
class TVelListener : public QTcpServer {
public:
  std::vector<qintptr> Pending;

protected:
  void incomingConnection(qintptr handle) override { Pending.push_back(handle); }
};

struct TListenResult {
  bool Listening = false;
  QAbstractSocket::SocketError Error = QAbstractSocket::UnknownSocketError;
  QString ErrorString;
};

// Why a port cannot be had, in words for the operator.
QString ListenErrorText(quint16 port, const TListenResult& r) {
  switch (r.Error) {
    case QAbstractSocket::AddressInUseError:
      return QStringLiteral("端口 %1 已被其他程序占用").arg(port);
    case QAbstractSocket::SocketAccessError:
      return QStringLiteral("没有使用端口 %1 的权限").arg(port);
    default:
      return QStringLiteral("不能在端口 %1 上监听：%2").arg(port).arg(r.ErrorString);
  }
}

struct TConnection {
  qintptr Handle = -1;
  bool Closed = false;  // the worker has closed the descriptor
  TVelWireSettings Settings;
};

}  // namespace VelRemoteServiceImpl

using namespace VelRemoteServiceImpl;

// Connections are served by a pool of worker threads: each connection is
// served from start to end by one worker, and a worker that finishes waits
// for the next connection instead of ending (a thread per connection cost
// more than the call itself). The pool grows while every worker is busy,
// so it never holds more threads than the connection limit.
struct TVelRemoteService::TImpl {
  std::mutex Mutex;  // guards everything below but the atomics
  std::condition_variable WorkReady;
  std::list<std::unique_ptr<TConnection>> Connections;  // open, served or waiting
  std::deque<TConnection*> Queue;                       // waiting for a worker
  std::vector<std::thread> Workers;
  int IdleWorkers = 0;
  TVelServiceLogger Logger;
  TVelWireSettings Settings = VelWireSettings();
  std::thread Listener;
  std::atomic<bool> Stopping{false};
  std::atomic<bool> Running{false};
  std::atomic<int> ListeningPort{0};
  std::atomic<int> Accepted{0};

  void Log(const QString& line) {
    TVelServiceLogger logger;
    {
      std::lock_guard<std::mutex> lock(Mutex);
      logger = Logger;
    }
    if (logger) logger(line);
  }

  void ListenLoop(quint16 port, std::promise<TListenResult> started) {
    TVelListener server;
    if (!server.listen(QHostAddress::Any, port)) {
      started.set_value({false, server.serverError(), server.errorString()});
      return;
    }
    ListeningPort = server.serverPort();
    started.set_value({true, QAbstractSocket::UnknownSocketError, QString()});
    while (!Stopping) {
      server.waitForNewConnection(100);
      for (qintptr handle : server.Pending) Accept(handle);
      server.Pending.clear();
    }
    server.close();
  }

  void Accept(qintptr handle) {
    ++Accepted;
    int limit = 0;
    {
      std::lock_guard<std::mutex> lock(Mutex);
      if (int(Connections.size()) < Settings.MaxConnections) {
        auto conn = std::make_unique<TConnection>();
        conn->Handle = handle;
        conn->Settings = Settings;
        Queue.push_back(conn.get());
        Connections.push_back(std::move(conn));
        if (IdleWorkers >= int(Queue.size()))
          WorkReady.notify_one();
        else
          Workers.emplace_back([this] { WorkerLoop(); });
        return;
      }
      limit = Settings.MaxConnections;
    }
    ::close(int(handle));
    Log(QStringLiteral("远程连接数已达上限 %1，新的连接已关闭。").arg(limit));
  }

  void WorkerLoop() {
    std::unique_lock<std::mutex> lock(Mutex);
    for (;;) {
      ++IdleWorkers;
      WorkReady.wait(lock, [this] { return Stopping || !Queue.empty(); });
      --IdleWorkers;
      if (Queue.empty()) return;  // stopping
      TConnection* c = Queue.front();
      Queue.pop_front();
      lock.unlock();
      Serve(c);
      lock.lock();
      Connections.remove_if([c](const std::unique_ptr<TConnection>& p) { return p.get() == c; });
    }
  }

  void Serve(TConnection* c) {
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(c->Handle)) {
      std::lock_guard<std::mutex> lock(Mutex);
      c->Closed = true;
      ::close(int(c->Handle));
      return;
    }
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    TVelMethodResponser responder(&socket, [this](const QString& l) { Log(l); }, c->Settings);
    try {
      while (!Stopping && responder.Execute()) {
      }
    } catch (const EVelConnClosedGracefully&) {
      // The client closed after its call: the normal end.
    } catch (const EVelSocketHandleError&) {
    } catch (const EVelError& e) {
      if (!Stopping) Log(QStringLiteral("远程服务器进程发生错误 ") + VelErrorClassName(e) + e.Message());
    } catch (const std::exception& e) {
      if (!Stopping)
        Log(QStringLiteral("远程服务器进程发生错误 ") + VelErrorClassName(e) + QString::fromUtf8(e.what()));
    }
    std::lock_guard<std::mutex> lock(Mutex);
    c->Closed = true;
    socket.abort();
  }
};

TVelRemoteService::TVelRemoteService() : FImpl(std::make_unique<TImpl>()) {}

TVelRemoteService::~TVelRemoteService() { Stop(); }

bool TVelRemoteService::SwitchedOn() const {
  return !Configuration() || Configuration()->RemoteServiceSettings().Enabled();
}

void TVelRemoteService::DoStart() {
  if (Configuration()) FPort = Configuration()->RemoteServiceSettings().Port();
  // Port 0 (any free port) is for callers without a configuration only.
  const qint64 lowest = Configuration() ? 1 : 0;
  if (FPort < lowest || FPort > 65535) {
    const qint64 wanted = FPort;
    FPort = VelServer::TVelRemoteServiceSettings::kDefaultPort;
    DoLog(QStringLiteral("端口号 %1 无效（应在 1 到 65535 之间），改用 %2").arg(wanted).arg(FPort), true);
  }
  FImpl->Stopping = false;
  std::promise<TListenResult> started;
  std::future<TListenResult> result = started.get_future();
  FImpl->Listener = std::thread([impl = FImpl.get(), port = quint16(FPort), p = std::move(started)]() mutable {
    impl->ListenLoop(port, std::move(p));
  });
  const TListenResult r = result.get();
  if (!r.Listening) {
    FImpl->Listener.join();
    throw EVelError(ListenErrorText(quint16(FPort), r));
  }
  FImpl->Running = true;
}

void TVelRemoteService::DoStop() {
  if (!FImpl->Running) return;
  FImpl->Stopping = true;
  if (FImpl->Listener.joinable()) FImpl->Listener.join();
  std::vector<std::thread> workers;
  {
    // Wakes every worker blocked on its socket; it then closes it itself.
    std::lock_guard<std::mutex> lock(FImpl->Mutex);
    for (auto& c : FImpl->Connections)
      if (!c->Closed) ::shutdown(int(c->Handle), SHUT_RDWR);
    FImpl->WorkReady.notify_all();
    workers.swap(FImpl->Workers);
  }
  for (std::thread& w : workers) w.join();
  FImpl->Running = false;
  FImpl->ListeningPort = 0;
}

quint16 TVelRemoteService::ListeningPort() const { return quint16(FImpl->ListeningPort.load()); }

QString TVelRemoteService::GetDescription() const {
  // While stopped, the port the next start takes (a valid configured one).
  qint64 port = FPort;
  if (!Enabled() && Configuration()) {
    const qint64 configured = Configuration()->RemoteServiceSettings().Port();
    if (configured >= 1 && configured <= 65535) port = configured;
  }
  return QStringLiteral("远程端口:") + QString::number(port) +
         (Enabled() ? QStringLiteral("[开启]") : QStringLiteral("[关闭]"));
}

void TVelRemoteService::SetLogger(TVelServiceLogger logger) {
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  FImpl->Logger = std::move(logger);
}

void TVelRemoteService::SetSettings(const TVelWireSettings& settings) {
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  FImpl->Settings = settings;
}

int TVelRemoteService::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  int n = 0;
  for (const auto& c : FImpl->Connections)
    if (!c->Closed) ++n;
  return n;
}

int TVelRemoteService::AcceptedCount() const { return FImpl->Accepted; }

void RegisterProxyClasses() { RegisterCoreProxyClasses(); }
