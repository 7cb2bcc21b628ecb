#include "server/VelRemoteService.h"

#include "core/cio_base.h"
#include "server/VelServerConfiguration.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace VelRemoteServiceImpl {

struct TConnection {
  int Handle = -1;
  bool Closed = false;  // the worker has closed the descriptor
};

// Why a port cannot be had, in words for the operator.
QString ListenErrorText(quint16 port, int err) {
  switch (err) {
    case EADDRINUSE: return QStringLiteral("端口 %1 已被其他程序占用").arg(port);
    case EACCES:
    case EPERM: return QStringLiteral("没有使用端口 %1 的权限").arg(port);
    default:
      return QStringLiteral("不能在端口 %1 上监听：%2").arg(port).arg(QString::fromLocal8Bit(std::strerror(err)));
  }
}

// A listening socket on every local address (IPv6 with IPv4 mapped, else
// IPv4) of the port; -1 with the errno in error.
int Listen(quint16 port, int& error) {
  int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1, zero = 0;
  if (fd >= 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, SOMAXCONN) == 0) return fd;
    const int err = errno;
    ::close(fd);
    if (err != EAFNOSUPPORT && err != EADDRNOTAVAIL) {
      error = err;
      return -1;
    }
  }
  fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    error = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

quint16 PortOf(int fd) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

}  // namespace VelRemoteServiceImpl

using namespace VelRemoteServiceImpl;

// Every worker thread accepts on the listening socket itself and serves the
// connection it accepted from start to end, then accepts again: no thread
// hands a connection to another. While a worker serves, another waits in
// accept (one more is started when none is left), so a connection over the
// limit is still accepted and closed at once. The pool never holds more
// threads than the connection limit plus one.
struct TVelRemoteService::TImpl {
  std::mutex Mutex;  // guards everything below but the atomics
  std::list<std::unique_ptr<TConnection>> Connections;  // open, being served
  std::vector<std::thread> Workers;
  int Accepting = 0;  // workers waiting in accept
  TVelServiceLogger Logger;
  TVelWireSettings Settings = VelWireSettings();
  int ListenFd = -1;
  // What the listening socket hands every accepted one: no delay, and the
  // receive and send time-outs of the settings it was opened with.
  int InheritedReceiveMs = 0;
  int InheritedSendMs = 0;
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

  // Under the lock: a further worker to wait in accept.
  void StartWorker() {
    ++Accepting;
    Workers.emplace_back([this] { WorkerLoop(); });
  }

  void WorkerLoop() {
    for (;;) {
      const int handle = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
      const int err = errno;
      std::unique_lock<std::mutex> lock(Mutex);
      if (Stopping) {
        --Accepting;
        if (handle >= 0) ::close(handle);
        return;
      }
      if (handle < 0) {
        // A connection that went before it was taken, or a lack of
        // descriptors: wait a moment rather than spin.
        lock.unlock();
        if (err != EINTR && err != ECONNABORTED) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      ++Accepted;
      if (int(Connections.size()) >= Settings.MaxConnections) {
        const int limit = Settings.MaxConnections;
        lock.unlock();
        ::close(handle);
        Log(QStringLiteral("远程连接数已达上限 %1，新的连接已关闭。").arg(limit));
        continue;
      }
      --Accepting;
      auto conn = std::make_unique<TConnection>();
      conn->Handle = handle;
      TConnection* c = conn.get();
      Connections.push_back(std::move(conn));
      const TVelWireSettings settings = Settings;
      if (Accepting == 0 && int(Workers.size()) <= Settings.MaxConnections) StartWorker();
      lock.unlock();
      Serve(c, settings);
      lock.lock();
      Connections.remove_if([c](const std::unique_ptr<TConnection>& p) { return p.get() == c; });
      if (Stopping) return;
      ++Accepting;
    }
  }

  void Serve(TConnection* c, const TVelWireSettings& settings) {
    TVelMethodResponser responder(c->Handle, [this](const QString& l) { Log(l); }, settings);
    responder.Transporter().AssumeSocketTimeouts(InheritedReceiveMs, InheritedSendMs);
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
    ::close(c->Handle);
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
  int error = 0;
  const int fd = Listen(quint16(FPort), error);
  if (fd < 0) throw EVelError(ListenErrorText(quint16(FPort), error));
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // The shorter of the idle and request time-outs serves both waits (a wait
  // that ends before its deadline is made again), so a connection's reads
  // need no change of the option.
  FImpl->InheritedReceiveMs =
      std::max(0, std::min(FImpl->Settings.ServerIdleTimeoutMs, FImpl->Settings.ServerRequestTimeoutMs));
  FImpl->InheritedSendMs = std::max(0, FImpl->Settings.WriteTimeoutMs);
  VelSetSocketTimeout(fd, SO_RCVTIMEO, FImpl->InheritedReceiveMs);
  VelSetSocketTimeout(fd, SO_SNDTIMEO, FImpl->InheritedSendMs);
  FImpl->ListenFd = fd;
  FImpl->ListeningPort = PortOf(fd);
  FImpl->StartWorker();
  FImpl->Running = true;
}

void TVelRemoteService::DoStop() {
  if (!FImpl->Running) return;
  std::vector<std::thread> workers;
  {
    // Wakes the workers blocked in accept and on their connections; each
    // closes its connection itself.
    std::lock_guard<std::mutex> lock(FImpl->Mutex);
    FImpl->Stopping = true;
    ::shutdown(FImpl->ListenFd, SHUT_RDWR);
    for (auto& c : FImpl->Connections)
      if (!c->Closed) ::shutdown(c->Handle, SHUT_RDWR);
  }
  // A worker may still start another while it takes its last connection.
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(FImpl->Mutex);
      if (FImpl->Workers.empty()) break;
      workers.swap(FImpl->Workers);
    }
    for (std::thread& w : workers) w.join();
    workers.clear();
  }
  ::close(FImpl->ListenFd);
  FImpl->ListenFd = -1;
  FImpl->Accepting = 0;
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
