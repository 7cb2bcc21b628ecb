#include "server/VelRemoteService.h"

#include "core/cio_base.h"
#include "server/VelServerConfiguration.h"

#include <QHash>
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace VelRemoteServiceImpl {

enum class TConnState {
  Waiting,  // watched by the poller for its next call
  Queued,   // readable, waiting for a worker
  Busy,     // a worker serves it
};

struct TConnection {
  int Handle = -1;
  QString Peer;  // the peer's address, for its share of the workers
  std::unique_ptr<TVelMethodResponser> Responder;
  TConnState State = TConnState::Waiting;
  bool InPollSet = false;   // added to the poller's wait set (armed or not)
  bool Fresh = true;        // no call served yet
  int Calls = 0;            // calls served
  QDeadlineTimer Deadline;  // while waiting: when it is closed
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
int Listen(quint16 port, int backlog, int& error) {
  int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1, zero = 0;
  if (fd >= 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, backlog) == 0) return fd;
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
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0) {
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

// The address of a connection's peer (an IPv4 one as such, also when it
// came mapped into IPv6).
QString PeerText(const sockaddr_storage& a) {
  char text[INET6_ADDRSTRLEN] = {};
  if (a.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
      in_addr v4;
      std::memcpy(&v4, v6->sin6_addr.s6_addr + 12, 4);
      ::inet_ntop(AF_INET, &v4, text, sizeof text);
    } else {
      ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    }
  } else if (a.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&a)->sin_addr, text, sizeof text);
  }
  return QString::fromLatin1(text);
}

// Lets the process open as many descriptors as it may, so the connection
// limit, not the default of the session, bounds them; answers how many.
rlim_t RaiseDescriptorLimit() {
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return 1024;
  const rlim_t wanted = r.rlim_max == RLIM_INFINITY ? rlim_t(65536) : std::min<rlim_t>(r.rlim_max, 65536);
  if (r.rlim_cur < wanted) {
    r.rlim_cur = wanted;
    ::setrlimit(RLIMIT_NOFILE, &r);
    ::getrlimit(RLIMIT_NOFILE, &r);
  }
  return r.rlim_cur;
}

}  // namespace VelRemoteServiceImpl

using namespace VelRemoteServiceImpl;

// Workers waiting for new connections at once: one takes a connection
// while the other is still there for the next.
constexpr int kLeaders = 2;

// How long a worker stays with a connection after its answer for what
// comes next (usually the client's close) before the poller watches it.
constexpr int kLingerMs = 5;

// What the peer of a connection did, seen without waiting.
enum class TPeerState { Nothing, Sent, Closed };

TPeerState PeerState(int handle) {
  char byte;
  const ssize_t n = ::recv(handle, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n > 0) return TPeerState::Sent;
  if (n == 0) return TPeerState::Closed;
  // A reset or another failure is for a worker to meet (and log) as before.
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? TPeerState::Nothing : TPeerState::Sent;
}

// Workers take turns (leader and followers): one of them waits for a new
// connection on the listening socket and, when the request is already
// there (the client sends it right after connecting), serves it itself, so
// the common call passes from no thread to another; another idle worker
// becomes the next to wait. A connection waiting for a call is watched by
// the poller thread, which hands it to a worker when it has something to
// read and closes it when its wait runs out.
struct TVelRemoteService::TImpl {
  mutable std::mutex Mutex;  // guards everything below but the atomics
  std::condition_variable WorkReady;  // work queued, the turn to accept free, room, or stop
  std::list<std::unique_ptr<TConnection>> Connections;  // every open one
  std::deque<TConnection*> Queue;     // readable, in the order they became so
  QHash<QString, int> PeerBusy;       // workers serving each peer address
  std::vector<std::thread> Workers;
  int IdleWorkers = 0;     // followers waiting for work or their turn
  int Reserved = 0;   // places kept for connections being taken
  int Accepting = 0;  // workers waiting on the listening socket (at most kLeaders)
  std::thread Poller;
  TVelServiceLogger Logger;
  TVelWireSettings Settings = VelWireSettings();
  TVelWireSettings Running;  // the settings of the current run
  std::shared_ptr<TVelInflateBudget> Budget;
  std::function<bool()> CallLines;  // the log switch, asked at each call
  bool Full = false;  // the connection limit was reached (logged once)
  std::vector<QString> LaterLines;  // lines made under the lock, logged by the poller
  int ListenFd = -1;
  int EpollFd = -1;
  int AcceptFd = -1;  // the accept set: the listening socket and the wake-up
  int WakeFd = -1;  // wakes an accepting worker for queued work, once per write
  // What the listening socket hands every accepted one: no delay, and the
  // receive and send time-outs of the settings it was opened with.
  int InheritedReceiveMs = 0;
  int InheritedSendMs = 0;
  std::atomic<bool> Stopping{false};
  std::atomic<bool> Started{false};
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

  int PeerLimit() const {
    return std::max(1, Running.ServerWorkers * std::clamp(Running.PeerWorkerPercent, 1, 100) / 100);
  }

  // Under the lock: one more worker when all are busy and the limit allows.
  void GrowIfNeeded() {
    if (IdleWorkers == 0 && int(Workers.size()) < std::max(1, Running.ServerWorkers))
      Workers.emplace_back([this] { WorkerLoop(); });
  }

  // Under the lock: the poller watches the connection for its next call.
  // A connection whose first call was served by the worker that took it
  // has never been in the wait set: it is added now, not modified (which
  // would fail and leave it to a worker that then blocks on it, holding
  // that worker and its peer's share until the idle time-out).
  void Watch(TConnection* c) {
    c->State = TConnState::Waiting;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    ev.data.ptr = c;
    if (::epoll_ctl(EpollFd, c->InPollSet ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c->Handle, &ev) == 0) {
      c->InPollSet = true;
      return;
    }
    // Cannot be watched (the system's limit of watches): closed with a
    // line rather than left to block a worker.
    const int err = errno;
    const QString peer = c->Peer;
    c->State = TConnState::Busy;
    Close(c);
    LaterLines.push_back(QStringLiteral("远程服务器进程发生错误 不能等待连接 %1 的下一个请求：%2")
                 .arg(peer, QString::fromLocal8Bit(std::strerror(err))));
  }

  // Under the lock: a worker is to serve the connection.
  void Enqueue(TConnection* c) {
    c->State = TConnState::Queued;
    Queue.push_back(c);
    GrowIfNeeded();
    WorkReady.notify_one();
    // No follower to take it: the worker waiting on the listening socket does.
    if (IdleWorkers == 0 && Accepting > 0) Wake();
  }

  // Wakes as many accepting workers.
  void Wake(quint64 count = 1) const {
    [[maybe_unused]] const ssize_t n = ::write(WakeFd, &count, sizeof count);
  }

  // Under the lock: closes and forgets a connection not being served.
  void Close(TConnection* c) {
    if (c->InPollSet) ::epoll_ctl(EpollFd, EPOLL_CTL_DEL, c->Handle, nullptr);
    ::close(c->Handle);
    const bool wasFull = !HasRoom();
    Connections.remove_if([c](const std::unique_ptr<TConnection>& p) { return p.get() == c; });
    // Only a full service has workers waiting for room to take the next
    // connection; waking an idle one after every call would cost each call
    // a thread switch for nothing.
    if (wasFull) WorkReady.notify_one();
  }

  // Under the lock: takes a worker of the connection's peer when its share
  // allows.
  bool TakePeerWorker(TConnection* c) {
    int& busy = PeerBusy[c->Peer];
    if (busy >= PeerLimit()) return false;
    ++busy;
    c->State = TConnState::Busy;
    return true;
  }

  // Under the lock: the first queued connection whose peer has a worker to
  // spare, taken off the queue.
  TConnection* Pick() {
    for (auto it = Queue.begin(); it != Queue.end(); ++it) {
      if (!TakePeerWorker(*it)) continue;
      TConnection* c = *it;
      Queue.erase(it);
      return c;
    }
    return nullptr;
  }

  bool HasRoom() const { return int(Connections.size()) + Reserved < Running.MaxConnections; }

  // Arms the listening socket in the accept set for one more connection:
  // the set hands each arming to one waiting worker only, so a new
  // connection wakes no second worker that would find nothing to take.
  void ArmListening() const {
    epoll_event listen{};
    listen.events = EPOLLIN | EPOLLONESHOT;
    listen.data.fd = ListenFd;
    ::epoll_ctl(AcceptFd, EPOLL_CTL_MOD, ListenFd, &listen);
  }

  // Without the lock: waits in the accept set for a new connection (or the
  // wake-up for queued work) and takes one connection while there is room;
  // null when there was none or work came first.
  TConnection* AcceptOne(int waitMs) {
    epoll_event events[2];
    const int n = ::epoll_wait(AcceptFd, events, 2, waitMs);
    bool incoming = false;
    for (int i = 0; i < n; ++i) {
      if (events[i].data.fd == WakeFd) {
        quint64 count;
        [[maybe_unused]] const ssize_t r = ::read(WakeFd, &count, sizeof count);
      } else {
        incoming = true;
      }
    }
    if (!incoming) return nullptr;
    // The arming was this worker's: the next connection is watched again
    // as soon as this one is taken (or was not to be taken).
    struct TRearm {
      const TImpl* Impl;
      bool Done = false;
      void Now() {
        if (!std::exchange(Done, true)) Impl->ArmListening();
      }
      ~TRearm() { Now(); }
    } rearm{this};
    if (Stopping) return nullptr;
    {
      // A place among the connections is kept for it while it is taken
      // and made ready outside the lock.
      std::lock_guard<std::mutex> lock(Mutex);
      if (Stopping || !HasRoom()) return nullptr;
      ++Reserved;
    }
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int handle = ::accept4(ListenFd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    const int err = errno;
    rearm.Now();
    if (handle < 0) {
      {
        std::lock_guard<std::mutex> lock(Mutex);
        --Reserved;
      }
      // A connection that went before it was taken, or a lack of
      // descriptors: wait a moment rather than spin.
      if (err != EAGAIN && err != EINTR && err != ECONNABORTED) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return nullptr;
    }
    ++Accepted;
    auto conn = std::make_unique<TConnection>();
    conn->Handle = handle;
    conn->Peer = PeerText(address);
    conn->Responder = std::make_unique<TVelMethodResponser>(handle, [this](const QString& l) { Log(l); }, Running);
    conn->Responder->Transporter().AssumeSocketTimeouts(InheritedReceiveMs, InheritedSendMs);
    conn->Responder->SetInflateBudget(Budget);
    conn->Responder->SetCallLines(CallLines);
    conn->Deadline = QDeadlineTimer(std::max(1, Running.ServerFirstLineTimeoutMs));
    conn->Responder->SetFirstLineDeadline(conn->Deadline);
    TConnection* c = conn.get();
    c->State = TConnState::Busy;  // not yet watched nor queued
    std::lock_guard<std::mutex> lock(Mutex);
    --Reserved;
    Connections.push_back(std::move(conn));
    return c;
  }

  // True when the peer has sent something (or closed) within waitMs.
  static bool Readable(int handle, int waitMs) {
    pollfd p{handle, POLLIN, 0};
    return ::poll(&p, 1, waitMs) > 0;
  }

  // Under the lock: a connection a worker kept after its first call,
  // watched by nobody, is closed when its client has closed it, queued when
  // the next call is there, else watched by the poller.
  void Settle(TConnection* c) {
    switch (PeerState(c->Handle)) {
      case TPeerState::Closed: Close(c); break;
      case TPeerState::Sent: Enqueue(c); break;
      case TPeerState::Nothing: Watch(c); break;
    }
  }

  void WorkerLoop() {
    // A connection served once whose client usually closes it right after
    // the answer: no thread waits for that close (a wake-up per call); the
    // worker looks at it when it wakes next, at the latest after the
    // linger, while it waits for new connections.
    TConnection* lingering = nullptr;
    std::unique_lock<std::mutex> lock(Mutex);
    for (;;) {
      if (Stopping) return;
      TConnection* c = Pick();
      if (lingering && (c || Accepting >= kLeaders || !HasRoom())) {
        Settle(lingering);
        lingering = nullptr;
      }
      if (!c && Accepting < kLeaders && HasRoom()) {
        // This worker's turn to take new connections.
        ++Accepting;
        lock.unlock();
        TConnection* fresh = AcceptOne(lingering ? kLingerMs : 1000);
        // The request of a new connection usually follows at once.
        const bool ready =
            fresh && (fresh->Responder->Transporter().ReadAvailable() || Readable(fresh->Handle, 2));
        lock.lock();
        --Accepting;
        if (Stopping) return;
        if (lingering) {
          Settle(lingering);
          lingering = nullptr;
        }
        if (Full && HasRoom()) Full = false;
        if (!HasRoom() && !Full) {
          Full = true;
          lock.unlock();
          Log(QStringLiteral("远程连接数已达上限 %1，新的连接在队列中等待。").arg(Running.MaxConnections));
          lock.lock();
        }
        if (Stopping) return;
        if (!fresh) continue;
        // Someone else takes the next turn when no other worker waits for
        // connections.
        if (Accepting == 0) {
          GrowIfNeeded();
          WorkReady.notify_one();
        }
        if (ready && TakePeerWorker(fresh)) {
          c = fresh;
        } else {
          // What was already read of its request no longer shows on the
          // socket: such a connection waits among the queued ones.
          if (fresh->Responder->Transporter().HasBufferedInput()) Enqueue(fresh);
          else Watch(fresh);
          continue;
        }
      }
      if (!c) {
        ++IdleWorkers;
        WorkReady.wait(lock);
        --IdleWorkers;
        continue;
      }
      for (;;) {
        lock.unlock();
        const bool keep = Serve(c);
        // The next call may have come with this one. A connection that
        // brought one call is usually closed by its client at once: its
        // close is seen later without waiting for it. One that brought
        // more waits here a moment for its next call.
        const bool once = ++c->Calls == 1;
        const bool more = keep && !Stopping &&
                          (c->Responder->Transporter().HasBufferedInput() || (!once && Readable(c->Handle, kLingerMs)));
        lock.lock();
        if (more && !Stopping) continue;
        if (--PeerBusy[c->Peer] <= 0) PeerBusy.remove(c->Peer);
        // Another call of that peer may have waited for this worker.
        if (!Queue.empty()) WorkReady.notify_one();
        if (!keep || Stopping) {
          Close(c);
        } else {
          c->Fresh = false;
          c->Deadline = QDeadlineTimer(std::max(1, Running.ServerIdleTimeoutMs));
          if (once) lingering = c;  // still marked busy: nobody else takes it
          else Watch(c);
        }
        break;
      }
    }
  }

  void PollLoop() {
    epoll_event events[64];
    for (;;) {
      const int n = ::epoll_wait(EpollFd, events, 64, 100);
      std::vector<QString> expired;
      std::vector<QString> later;
      {
        std::lock_guard<std::mutex> lock(Mutex);
        if (Stopping) return;
        later.swap(LaterLines);
        for (int i = 0; i < n; ++i) {
          auto* c = static_cast<TConnection*>(events[i].data.ptr);
          if (c->State != TConnState::Waiting) continue;
          // A client that closed without a further call needs no worker.
          if (PeerState(c->Handle) == TPeerState::Closed) Close(c);
          else Enqueue(c);
        }
        // Waits that ran out: a new connection that never sent its first
        // line, or a live one idle too long.
        std::vector<TConnection*> over;
        for (const auto& c : Connections)
          if (c->State == TConnState::Waiting && c->Deadline.hasExpired()) over.push_back(c.get());
        for (TConnection* c : over) {
          if (c->Fresh) expired.push_back(c->Peer);
          Close(c);
        }
      }
      for (const QString& line : later) Log(line);
      for (const QString& peer : expired)
        Log(QStringLiteral("远程连接 %1 在 %2 秒内没有发出请求，已关闭。")
                .arg(peer, QString::number(Running.ServerFirstLineTimeoutMs / 1000.0)));
    }
  }

  // One call of the connection; false when it is to be closed.
  bool Serve(TConnection* c) {
    try {
      return c->Responder->Execute();
    } catch (const EVelConnClosedGracefully&) {
      // The client closed after its call: the normal end.
    } catch (const EVelSocketHandleError&) {
    } catch (const EVelError& e) {
      if (!Stopping) Log(QStringLiteral("远程服务器进程发生错误 ") + VelErrorClassName(e) + e.Message());
    } catch (const std::exception& e) {
      if (!Stopping)
        Log(QStringLiteral("远程服务器进程发生错误 ") + VelErrorClassName(e) + QString::fromUtf8(e.what()));
    }
    return false;
  }
};

TVelRemoteService::TVelRemoteService() : FImpl(std::make_unique<TImpl>()) {}

TVelRemoteService::~TVelRemoteService() { Stop(); }

bool TVelRemoteService::SwitchedOn() const {
  return !Configuration() || Configuration()->RemoteServiceSettings().Enabled();
}

void TVelRemoteService::DoStart() {
  TVelWireSettings settings;
  {
    std::lock_guard<std::mutex> lock(FImpl->Mutex);
    settings = FImpl->Settings;
  }
  std::function<bool()> callLines;
  if (Configuration()) {
    const VelServer::TVelRemoteServiceSettings& remote = Configuration()->RemoteServiceSettings();
    FPort = remote.Port();
    remote.ApplyTo(settings);
    const VelServer::TVelApplicationSettings* application = &Configuration()->ApplicationSettings();
    callLines = [application] { return application->ShowLog(); };
  }
  // Port 0 (any free port) is for callers without a configuration only.
  const qint64 lowest = Configuration() ? 1 : 0;
  if (FPort < lowest || FPort > 65535) {
    const qint64 wanted = FPort;
    FPort = VelServer::TVelRemoteServiceSettings::kDefaultPort;
    DoLog(QStringLiteral("端口号 %1 无效（应在 1 到 65535 之间），改用 %2").arg(wanted).arg(FPort), true);
  }
  // Every open connection takes a descriptor; keep some for the suite's
  // files and the rest of the program.
  const rlim_t descriptors = RaiseDescriptorLimit();
  settings.MaxConnections =
      int(std::max<qint64>(1, std::min<qint64>(settings.MaxConnections, qint64(descriptors) - 128)));
  FImpl->Stopping = false;
  int error = 0;
  const int fd = Listen(quint16(FPort), std::max(settings.ListenBacklog, 16), error);
  if (fd < 0) throw EVelError(ListenErrorText(quint16(FPort), error));
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  const int accepting = ::epoll_create1(EPOLL_CLOEXEC);
  // Each write wakes one accepting worker.
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
  epoll_event listen{};
  listen.events = EPOLLIN | EPOLLONESHOT;
  listen.data.fd = fd;
  epoll_event woken{};
  woken.events = EPOLLIN;
  woken.data.fd = wake;
  if (epoll < 0 || accepting < 0 || wake < 0 || ::epoll_ctl(accepting, EPOLL_CTL_ADD, fd, &listen) != 0 ||
      ::epoll_ctl(accepting, EPOLL_CTL_ADD, wake, &woken) != 0) {
    const int err = errno;
    ::close(fd);
    for (const int other : {epoll, accepting, wake})
      if (other >= 0) ::close(other);
    throw EVelError(QStringLiteral("不能启动远程连接：%1").arg(QString::fromLocal8Bit(std::strerror(err))));
  }
  // Taken only after a wait that saw a connection; one that went meanwhile
  // must not block the worker.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // The shorter of the waits serves them all (a wait that ends before its
  // deadline is made again), so a connection's reads need no change of the
  // option.
  FImpl->InheritedReceiveMs = std::max(0, std::min({settings.ServerIdleTimeoutMs, settings.ServerRequestTimeoutMs,
                                                    settings.ServerFirstLineTimeoutMs}));
  FImpl->InheritedSendMs = std::max(0, settings.WriteTimeoutMs);
  VelSetSocketTimeout(fd, SO_RCVTIMEO, FImpl->InheritedReceiveMs);
  VelSetSocketTimeout(fd, SO_SNDTIMEO, FImpl->InheritedSendMs);
  FImpl->Running = settings;
  FImpl->CallLines = callLines;
  FImpl->Budget = std::make_shared<TVelInflateBudget>(std::max<qint64>(settings.InflateBudgetBytes, 1));
  FImpl->ListenFd = fd;
  FImpl->EpollFd = epoll;
  FImpl->AcceptFd = accepting;
  FImpl->WakeFd = wake;
  FImpl->ListeningPort = PortOf(fd);
  FImpl->Poller = std::thread([impl = FImpl.get()] { impl->PollLoop(); });
  FImpl->GrowIfNeeded();
  FImpl->Started = true;
}

void TVelRemoteService::DoStop() {
  if (!FImpl->Started) return;
  {
    // Wakes the acceptor, the poller and the workers, also those blocked on
    // their connections.
    std::lock_guard<std::mutex> lock(FImpl->Mutex);
    FImpl->Stopping = true;
    ::shutdown(FImpl->ListenFd, SHUT_RDWR);
    for (auto& c : FImpl->Connections) ::shutdown(c->Handle, SHUT_RDWR);
    FImpl->WorkReady.notify_all();
    FImpl->Wake(kLeaders);
  }
  FImpl->Poller.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(FImpl->Mutex);
    workers.swap(FImpl->Workers);
  }
  for (std::thread& w : workers) w.join();
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  for (auto& c : FImpl->Connections) ::close(c->Handle);
  FImpl->Connections.clear();
  FImpl->Queue.clear();
  FImpl->PeerBusy.clear();
  FImpl->IdleWorkers = 0;
  ::close(FImpl->EpollFd);
  ::close(FImpl->WakeFd);
  ::close(FImpl->AcceptFd);
  ::close(FImpl->ListenFd);
  FImpl->WakeFd = -1;
  FImpl->AcceptFd = -1;
  FImpl->Accepting = 0;
  FImpl->Reserved = 0;
  FImpl->Full = false;
  FImpl->EpollFd = -1;
  FImpl->ListenFd = -1;
  FImpl->Started = false;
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
  return int(FImpl->Connections.size());
}

int TVelRemoteService::AcceptedCount() const { return FImpl->Accepted; }

int TVelRemoteService::WorkerCount() const {
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  return int(FImpl->Workers.size());
}

qint64 TVelRemoteService::InflatedBytesInUse() const {
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  return FImpl->Budget ? FImpl->Budget->InUse() : 0;
}

void RegisterProxyClasses() { RegisterCoreProxyClasses(); }
