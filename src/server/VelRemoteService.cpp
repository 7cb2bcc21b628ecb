#include "server/VelRemoteService.h"

#include "core/cio_base.h"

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

  void ListenLoop(quint16 port, std::promise<QString> started) {
    TVelListener server;
    if (!server.listen(QHostAddress::Any, port)) {
      started.set_value(server.errorString().isEmpty() ? QStringLiteral("?") : server.errorString());
      return;
    }
    ListeningPort = server.serverPort();
    started.set_value(QString());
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

bool TVelRemoteService::Start() {
  if (FImpl->Running) return true;
  FImpl->Stopping = false;
  std::promise<QString> started;
  std::future<QString> result = started.get_future();
  FImpl->Listener = std::thread([impl = FImpl.get(), port = FPort, p = std::move(started)]() mutable {
    impl->ListenLoop(port, std::move(p));
  });
  const QString error = result.get();
  if (!error.isEmpty()) {
    FImpl->Listener.join();
    FImpl->Log(QStringLiteral("远程服务不能在端口 %1 上监听：%2").arg(FPort).arg(error));
    return false;
  }
  FImpl->Running = true;
  return true;
}

void TVelRemoteService::Stop() {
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

bool TVelRemoteService::Enabled() const { return FImpl->Running; }

quint16 TVelRemoteService::ListeningPort() const { return quint16(FImpl->ListeningPort.load()); }

QString TVelRemoteService::Description() const {
  return QStringLiteral("远程端口:") + QString::number(FPort) +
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
