/*
 * Runs a TCP chat hub in a thread of its own and ties it to the start and stop of the service.
 * Read collects a socket's bytes, Parse cuts them into frames, Admit checks the log-on, and
 * Deliver stores a message before it pushes it to the receiver's connections. Peers and sockets
 * are worked on in the hub's thread: the service gets there through blocking calls, user notices
 * through queued ones. A dropped peer is first marked Closing and leaves the list later, so
 * lookups skip it while callers may still hold a reference.
 */
#include "server/VelChatService.h"

#include "base/VelError.h"
#include "core/VelChatFrames.h"
#include "core/VelParameters.h"
#include "core/cio_sys_chat_history.h"
#include "platform/com/VelUserNotices.h"
#include "server/VelServerConfiguration.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <list>

namespace {

QString CS(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// One connection of the hub.
struct TChatPeer {
  // Settled by the first lines a peer sends; it decides the form of the frames pushed to it later.
  enum class Kind { Unknown, Window, Communicator };

  QTcpSocket* Socket = nullptr;
  // A child of the socket, so it is deleted together with it.
  QTimer* HelloTimer = nullptr;
  TVelChatReader Reader;
  Kind PeerKind = Kind::Unknown;
  QString Name;   // as the peer named itself
  QString User;   // as the business server knows the token's user
  QString Token;  // never logged
  bool Accepted = false;
  bool Hidden = false;  // a communicator that went offline
  // Set once and never taken back: the entry only waits for its removal, and its socket must not
  // be written to any more.
  bool Closing = false;
};

class TVelChatHub : public QObject {
public:
  using TLog = std::function<void(const QString&, bool)>;

  TVelChatHub(QVariant Global, TLog Log, int HelloMs, int MaxConnections)
      : FGlobal(std::move(Global)), FLog(std::move(Log)), FHelloMs(HelloMs), FMaxConnections(MaxConnections) {}

  // In the hub's thread.
  bool Listen(quint16 Port, QString& Error) {
    // The server is made here and not in the constructor, which runs in the service's thread; this
    // way it and its sockets live in the hub's thread.
    FServer = new QTcpServer(this);
    FServer->setMaxPendingConnections(64);
    if (!FServer->listen(QHostAddress::Any, Port)) {
      Error = FServer->errorString();
      delete FServer;
      // Back to null, so that Port answers 0 and Close passes over the server.
      FServer = nullptr;
      return false;
    }
    connect(FServer, &QTcpServer::newConnection, this, [this] { Accept(); });
    QPointer<TVelChatHub> self(this);
    FNoticeId = VelUserNotices::Subscribe([self](const TVelUserNotice& n) {
      // The call's thread hands the notice to the hub's.
      QMetaObject::invokeMethod(
          self.data(), [self, n] {
            if (self) self->Notice(n);
          },
          Qt::QueuedConnection);
    });
    return true;
  }

  quint16 Port() const { return FServer ? FServer->serverPort() : 0; }

  void Close() {
    if (FNoticeId) VelUserNotices::Unsubscribe(FNoticeId);
    FNoticeId = 0;
    if (FServer) FServer->close();
    for (TChatPeer& p : FPeers) {
      if (p.Closing) continue;  // its socket is on its way out already
      p.Closing = true;
      // The hub must stop listening before the abort: abort emits "disconnected", whose handler
      // would call Drop and send lists while this loop still walks FPeers.
      p.Socket->disconnect(this);
      p.Socket->abort();
      p.Socket->deleteLater();
    }
    FPeers.clear();
    FCount = 0;
  }

  int Count() const { return FCount.load(); }

private:
  void Accept() {
    // One newConnection signal can stand for several waiting connections, so the queue is emptied
    // here.
    while (QTcpSocket* s = FServer->nextPendingConnection()) {
      // Peers on their way out take no place: with a limit of 2, two live peers turn a third away,
      // but one live and one closing peer let it in.
      if (std::count_if(FPeers.begin(), FPeers.end(), [](const TChatPeer& q) { return !q.Closing; }) >= FMaxConnections) {
        Log(CS("连接数已达上限 %1，拒绝新的连接").arg(FMaxConnections), true);
        s->abort();
        s->deleteLater();
        continue;
      }
      s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      FPeers.emplace_back();
      // The list never moves its elements, so this pointer stays good while others come and go.
      // The handlers below still capture the socket and look the peer up, since it may be gone
      // when they run.
      TChatPeer* p = &FPeers.back();
      p->Socket = s;
      p->HelloTimer = new QTimer(s);
      p->HelloTimer->setSingleShot(true);
      connect(p->HelloTimer, &QTimer::timeout, this, [this, s] {
        if (TChatPeer* q = Find(s); q && !q->Accepted) Drop(*q, CS("未在规定时间内登记用户"));
      });
      p->HelloTimer->start(FHelloMs);
      connect(s, &QTcpSocket::readyRead, this, [this, s] { Read(s); });
      connect(s, &QTcpSocket::disconnected, this, [this, s] {
        if (TChatPeer* q = Find(s)) Drop(*q, QString());
      });
      FCount = int(FPeers.size());
    }
  }

  TChatPeer* Find(QTcpSocket* s) {
    for (TChatPeer& p : FPeers)
      if (p.Socket == s && !p.Closing) return &p;
    // Null also for a closing peer, so a late timer or socket event does nothing.
    return nullptr;
  }

  void Read(QTcpSocket* s) {
    TChatPeer* p = Find(s);
    if (!p || p->Closing) return;
    // A read may end in the middle of a frame or hold several; the reader keeps the bytes until
    // Parse can use them.
    p->Reader.Append(s->readAll());
    try {
      Parse(*p);
    } catch (const EVelError& e) {
      Drop(*p, e.Message());
    }
  }

  void Parse(TChatPeer& p) {
    while (!p.Closing) {
      // Goes back to the start of the first frame not yet committed. If "CHAT" and the receivers
      // are here but the block is not, Parse returns without Commit, and the next Read starts at
      // "CHAT" again.
      p.Reader.Rewind();
      if (!p.Accepted) {
        // A window: "ONLINE", name, token; a communicator: name, token.
        QString first, name, token;
        if (!p.Reader.NextLine(first)) return;
        const bool window = first == QLatin1String("ONLINE");
        if (window && !p.Reader.NextLine(name)) return;
        if (!p.Reader.NextLine(token)) return;
        p.Reader.Commit();
        p.PeerKind = window ? TChatPeer::Kind::Window : TChatPeer::Kind::Communicator;
        p.Name = (window ? name : first).trimmed();
        p.Token = token.trimmed();
        Admit(p);
        continue;
      }
      QString command;
      if (!p.Reader.NextLine(command)) return;
      if (command == QLatin1String("CHAT")) {
        QString receivers;
        QByteArray content;
        if (!p.Reader.NextLine(receivers) || !p.Reader.NextStream(content, TVelChatService::kMaxStream)) return;
        // Committed before the delivery, so the frame is not taken a second time whatever happens
        // to the message.
        p.Reader.Commit();
        Deliver(p, receivers, content);
        continue;
      }
      p.Reader.Commit();  // anything else is read and dropped
      if (command == QLatin1String("OFFLINE")) {
        Drop(p, QString());
        return;
      }
      if (command == QLatin1String("USEROFFLINE") || command == QLatin1String("USERONLINE")) {
        // Hidden only keeps this connection off the lists: ForEachOf does not look at it, so
        // messages and notices still arrive. A user with a second connection that is not hidden
        // stays listed.
        p.Hidden = command == QLatin1String("USEROFFLINE");
        SendLists();
      }
    }
  }

  // Global values of a call made as the peer's user.
  QVariant CallerGlobal(const TChatPeer& p) const {
    // Works on a copy of the service's values, with the peer's token and name put in, so the
    // business server judges the call as that user's. Until Admit has set User, the name the peer
    // gave is used.
    TVelParameters g(FGlobal);
    g.SetValue(QStringLiteral("用户信息.会话令牌"), p.Token);
    g.SetValue(QStringLiteral("用户信息.用户姓名"), p.User.isEmpty() ? p.Name : p.User);
    return g.Str();
  }

  void Admit(TChatPeer& p) {
    // The business server names the token's user; any answer but that
    // user's name gives the reason of the refusal, which the log and the
    // peer are told (never the token).
    QString user, reason;
    if (p.Token.isEmpty()) {
      reason = CS("未提供登录令牌。");
    } else {
      try {
        Tcio_sys_chat_history proxy{QString()};
        proxy.SetSilenceMode(true);
        int rstno = 0;
        QString rststr;
        QVariant rstrs;
        if (proxy.Query(CallerGlobal(p), QVariant(), QVariant(), rstno, rststr, rstrs) == 1)
          user = rststr;
        else
          reason = rststr.simplified();
      } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what()).simplified();
      }
      // Capitals do not matter: the name "ANN" fits the user "Ann", while "Anna" is refused.
      if (!user.isEmpty() && p.Name.compare(user, Qt::CaseInsensitive) != 0) reason = CS("登录令牌属于另一用户。");
      // Closes the last gap: an answer with neither user nor reason would otherwise be accepted
      // with an empty User.
      if (user.isEmpty() && reason.isEmpty()) reason = CS("登录令牌无效。");
    }
    if (!reason.isEmpty()) {
      Log(CS("拒绝用户“%1”的连接：%2").arg(p.Name.left(30), reason), true);
      p.Socket->write(VelChatFrames::Line(QStringLiteral("REFUSED")) + VelChatFrames::Line(reason));
      // Hands the two lines to the system before the close. Drop is told not to abort, because an
      // abort throws away what is still in the socket's buffer.
      p.Socket->flush();
      Drop(p, QString(), false);
      return;
    }
    // From here on the business server's spelling of the name is used for lists, senders and the
    // log.
    p.User = user;
    p.Accepted = true;
    p.HelloTimer->stop();
    Log(CS("用户“%1”已连接（%2）").arg(user, p.PeerKind == TChatPeer::Kind::Window ? CS("聊天窗口") : CS("主窗口")), false);
    SendLists();
  }

  void Deliver(TChatPeer& from, const QString& receivers, const QByteArray& content) {
    if (!from.Accepted) return;
    // Each receiver is stored and served on its own, so one failure does not stop the rest. "u1,
    // ,u2" gives two messages; the blank part is skipped.
    for (const QString& r : receivers.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const QString receiver = r.trimmed();
      if (receiver.isEmpty()) continue;
      int rstno = 0;
      QString rststr;
      QVariant rstrs;
      int result = 0;
      try {
        Tcio_sys_chat_history proxy{QString()};
        proxy.SetSilenceMode(true);
        TVelParameters session;
        session.SetValue(QStringLiteral("sReceiver"), receiver);
        session.SetValue(QStringLiteral("oContent"), content);
        result = proxy.Insert(CallerGlobal(from), QVariant(), session.Str(), rstno, rststr, rstrs);
      } catch (const std::exception& e) {
        // The result is still 0 here, so an exception takes the same way as a refused store.
        rststr = QString::fromUtf8(e.what());
      }
      if (result != 1) {
        Log(CS("用户“%1”发给“%2”的消息未保存").arg(from.User, receiver.left(30)), true);
        // This push may drop the sender. The loop can go on with it, since the entry stays in the
        // list until the queued removal, and further pushes to it return at once.
        Push(from, VelChatFrames::Line(QStringLiteral("CHATERROR")) + VelChatFrames::Line(rststr.simplified()));
        continue;
      }
      const TVelParameters answer(rstrs);
      // The time comes from the answer to the store, not from this machine's clock; only windows
      // are sent it.
      const QString when = answer.GetValue(QStringLiteral("dTrxDate")).toString() + QLatin1Char(' ') +
                           answer.GetValue(QStringLiteral("tTrxTime")).toString();
      Log(CS("用户“%1”发给“%2”一条消息（%3 字节）").arg(from.User, receiver).arg(content.size()), false);
      const QByteArray toWindow = VelChatFrames::Line(QStringLiteral("CHAT")) + VelChatFrames::Line(from.User) +
                                  VelChatFrames::Line(when) + VelChatFrames::Stream(content);
      const QByteArray toCommunicator =
          VelChatFrames::Line(QStringLiteral("CHAT")) + VelChatFrames::Line(from.User) + VelChatFrames::Stream(content);
      // Reaches all accepted connections of the receiver. The sender gets no copy unless the
      // receiver is the same user.
      ForEachOf(receiver, [&](TChatPeer& q) { Push(q, q.PeerKind == TChatPeer::Kind::Window ? toWindow : toCommunicator); });
    }
  }

  template <class F>
  void ForEachOf(const QString& user, F f) {
    QList<QTcpSocket*> sockets;
    for (TChatPeer& q : FPeers)
      if (q.Accepted && !q.Closing && q.User.compare(user, Qt::CaseInsensitive) == 0) sockets << q.Socket;
    // A push may drop a peer: look each one up again.
    for (QTcpSocket* s : sockets)
      if (TChatPeer* q = Find(s); q && !q->Closing) f(*q);
  }

  void Push(TChatPeer& p, const QByteArray& bytes) {
    if (p.Closing) return;
    p.Socket->write(bytes);
    // write only adds to the socket's buffer, so a peer that stops reading makes it grow. Exactly
    // 4,194,304 waiting bytes still pass; one more drops the peer.
    if (p.Socket->bytesToWrite() > TVelChatService::kMaxUnsent) {
      Drop(p, CS("对方长时间未接收，未发送的数据超过 %1 MB").arg(TVelChatService::kMaxUnsent >> 20));
      return;
    }
    p.Socket->flush();
  }

  QStringList OnlineUsers() const {
    QStringList users;
    for (const TChatPeer& p : FPeers)
      if (p.Accepted && !p.Closing && !p.Hidden && !users.contains(p.User, Qt::CaseInsensitive)) users << p.User;
    return users;
  }

  void SendLists() {
    // The list is taken once, and the two frames differ only in their first line.
    const QByteArray list = VelChatFrames::Strings(OnlineUsers());
    const QByteArray toWindow = VelChatFrames::Line(QStringLiteral("USERLIST")) + list;
    const QByteArray toCommunicator = VelChatFrames::Line(QStringLiteral("ONLINEUSERS")) + list;
    QList<QTcpSocket*> sockets;
    for (TChatPeer& q : FPeers)
      if (q.Accepted && !q.Closing) sockets << q.Socket;
    for (QTcpSocket* s : sockets)
      if (TChatPeer* q = Find(s); q && !q->Closing) Push(*q, q->PeerKind == TChatPeer::Kind::Window ? toWindow : toCommunicator);
  }

  void Notice(const TVelUserNotice& n) {
    // simplified turns line breaks into spaces; a break inside the kind or text would be read by
    // the peer as another line of the frame.
    const QByteArray bytes = VelChatFrames::Line(QStringLiteral("NOTICE")) + VelChatFrames::Line(n.Kind.simplified()) +
                             VelChatFrames::Line(n.Text.simplified());
    ForEachOf(n.User, [&](TChatPeer& q) {
      if (q.PeerKind == TChatPeer::Kind::Communicator) Push(q, bytes);
    });
  }

  // Closes a peer; the others learn it when it was on their lists.
  void Drop(TChatPeer& p, const QString& reason, bool abort = true) {
    if (p.Closing) return;
    // Set before the lists go out below, so they no longer name this peer and a nested Drop of it
    // returns at once.
    p.Closing = true;
    const bool wasOnline = p.Accepted;
    if (!reason.isEmpty()) Log(CS("关闭连接%1：%2").arg(p.User.isEmpty() ? QString() : CS("（用户“%1”）").arg(p.User), reason), true);
    QTcpSocket* s = p.Socket;
    s->disconnect(this);
    if (abort)
      s->abort();
    else
      s->disconnectFromHost();
    s->deleteLater();
    // The peer leaves the list once the event that dropped it is done (its
    // caller may still hold it).
    QMetaObject::invokeMethod(
        this,
        [this, s] {
          // The socket may be deleted by now, so its address is only compared, never followed.
          FPeers.remove_if([s](const TChatPeer& q) { return q.Socket == s; });
          FCount = int(FPeers.size());
        },
        Qt::QueuedConnection);
    // A peer that was never accepted stood on no list, so the others have nothing to learn.
    if (wasOnline) SendLists();
  }

  void Log(const QString& text, bool important) {
    // Runs in the hub's thread, so the function given to the constructor has to cope with calls
    // from there.
    if (FLog) FLog(text, important);
  }

  QVariant FGlobal;
  TLog FLog;
  int FHelloMs;
  int FMaxConnections;
  QTcpServer* FServer = nullptr;
  // A list, because Parse, Deliver and Push hold references to a peer while others are added or
  // removed.
  std::list<TChatPeer> FPeers;
  // Atomic since the service reads it without entering the hub's thread.
  std::atomic<int> FCount{0};
  int FNoticeId = 0;
};

TVelChatService::TVelChatService() = default;

// Harmless after an earlier stop: DoStop returns when there is no thread.
TVelChatService::~TVelChatService() { DoStop(); }

bool TVelChatService::SwitchedOn() const { return !Configuration() || Configuration()->ChatServiceSettings().Enabled(); }

QString TVelChatService::GetDescription() const {
  return CS("聊天服务:%1 端口 %2").arg(Enabled() ? CS("[开启]") : CS("[关闭]")).arg(FListeningPort);
}

int TVelChatService::ConnectionCount() const { return FHub ? FHub->Count() : 0; }

void TVelChatService::DoStart() {
  qint64 port = FPort;
  if (Configuration()) port = Configuration()->ChatServiceSettings().Port();
  // Checked in the wide type before the cast to quint16 below, which would turn 70000 into 4464.
  if (port < 0 || port > 65535) throw EVelError(CS("聊天服务的端口号 %1 无效。").arg(port));
  FThread = new QThread;
  FThread->setObjectName(QStringLiteral("chat"));
  FHub = new TVelChatHub(
      GlobalParamstr(), [this](const QString& text, bool important) { DoLog(text, important); }, FHelloMs, FMaxConnections);
  FHub->moveToThread(FThread);
  FThread->start();
  bool ok = false;
  QString error;
  // Waits until the hub's thread has run the call, which is why the locals can be captured by
  // reference. The thread must be running already, and calling this from the hub's thread would
  // block forever.
  QMetaObject::invokeMethod(
      FHub, [&] { ok = FHub->Listen(quint16(port), error); }, Qt::BlockingQueuedConnection);
  if (!ok) {
    // Takes thread and hub down before the throw, so a failed start leaves nothing behind and can
    // be tried again.
    DoStop();
    throw EVelError(CS("聊天服务无法在端口 %1 上监听：%2").arg(port).arg(error));
  }
  // Asks for the real port, which differs from the configured one when that is 0.
  QMetaObject::invokeMethod(
      FHub, [&] { FListeningPort = FHub->Port(); }, Qt::BlockingQueuedConnection);
}

void TVelChatService::DoStop() {
  if (!FThread) return;
  // Close has to run in the hub's thread while its event loop still turns. Only after quit and
  // wait can the hub be deleted from here, as nothing runs in it any more.
  if (FHub) QMetaObject::invokeMethod(FHub, [this] { FHub->Close(); }, Qt::BlockingQueuedConnection);
  FThread->quit();
  FThread->wait();
  delete FHub;
  FHub = nullptr;
  delete FThread;
  FThread = nullptr;
  FListeningPort = 0;
}
