/*
 * Speaks the chat service's line protocol over one socket. Initialize connects and sends the name
 * and token before anything else; after that, outgoing commands go through Send. Arriving bytes
 * collect in FReader, and Parse takes complete messages from it and hands them to the handlers or
 * events. An error raised while parsing sets FClosed, after which Enabled stays false for this
 * object.
 */
#include "shell/VelCommunicator.h"

#include "base/VelError.h"
#include "core/VelChatFrames.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

// The bound handed to NextStream for one incoming chat content: 64 MiB, or 67108864 bytes.
constexpr qint64 kMaxBlock = qint64(64) * 1024 * 1024;

QByteArray Line(const QString& text) { return VelChatFrames::Line(text); }

}  // namespace

TVelCommunicator::TVelCommunicator() {
  FSocket = new QTcpSocket(this);
  connect(FSocket, &QTcpSocket::readyRead, this, &TVelCommunicator::ReadAvailable);
}

TVelCommunicator::~TVelCommunicator() {
  if (FSocket->state() != QAbstractSocket::UnconnectedState) FSocket->abort();
}

void TVelCommunicator::Initialize() {
  const QString host = FGlobalParam.GetValue(QStringLiteral("系统管理.服务器地址")).toString().trimmed();
  bool ok = false;
  const int port = FGlobalParam.GetValue(QStringLiteral("系统管理.服务器端口号")).toString().trimmed().toInt(&ok);
  // The range is checked before the cast to quint16, which would turn 70000 into 4464.
  if (host.isEmpty() || !ok || port <= 0 || port > 65535) return;
  // A short wait: the chat is a convenience and must not hold up the log-on.
  FSocket->connectToHost(host, quint16(port));
  if (!FSocket->waitForConnected(2000)) {
    FSocket->abort();
    return;
  }
  // Turns off the delay that gathers small packets, as most commands here are a few short lines.
  FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  Send(Line(FGlobalParam.GetValue(QStringLiteral("用户信息.用户姓名")).toString()) +
       Line(FGlobalParam.GetValue(QStringLiteral("用户信息.会话令牌")).toString()));
}

bool TVelCommunicator::Enabled() const { return FSocket->state() == QAbstractSocket::ConnectedState && !FClosed; }

int TVelCommunicator::AddChatHandler(TVelChatHandler Handler) {
  if (int(FChatHandlers.size()) >= kMaxHandlers)
    throw EVelError(QStringLiteral("最多只允许同时和") + QString::number(kMaxHandlers) + QStringLiteral("人进行聊天"));
  FChatHandlers.push_back(std::move(Handler));
  return int(FChatHandlers.size()) - 1;
}

void TVelCommunicator::RemoveChatHandler(int HandlerId) {
  if (HandlerId < 0 || HandlerId >= int(FChatHandlers.size())) return;
  FChatHandlers.erase(FChatHandlers.begin() + HandlerId);
}

void TVelCommunicator::Send(const QByteArray& Bytes) {
  // flush pushes the bytes out now as far as the socket takes them; the rest follows from the
  // event loop.
  FSocket->write(Bytes);
  FSocket->flush();
}

bool TVelCommunicator::ChatWith(const QStringList& UserNames, const QByteArray& Content) {
  return ChatWith(UserNames.join(QLatin1Char(',')), Content);
}

// The length line counts the bytes of Content, which follow raw without a line end. Several
// recipients arrive here as one comma-separated line.
bool TVelCommunicator::ChatWith(const QString& UserName, const QByteArray& Content) {
  if (!Enabled()) throw EVelError(QStringLiteral("连接已断开"));
  // One write: the command, the recipients and the content block.
  Send(Line(QStringLiteral("CHAT")) + Line(UserName) + Line(QStringLiteral("STREAM")) +
       Line(QString::number(Content.size())) + Content);
  return true;
}

void TVelCommunicator::Online() {
  if (Enabled()) Send(Line(QStringLiteral("USERONLINE")));
}

void TVelCommunicator::Offline() {
  if (Enabled()) Send(Line(QStringLiteral("USEROFFLINE")));
}

void TVelCommunicator::ReadAvailable() {
  FReader.Append(FSocket->readAll());
  try {
    Parse();
  } catch (const EVelError&) {
    // A peer breaking the framing loses its connection; the window goes on.
    FClosed = true;
    FReader.Clear();
    FSocket->abort();
  }
}

// Each round starts again at the first uncommitted byte. If a message is incomplete, the return
// skips Commit, and the next arrival parses it again from its command line. Commit comes before
// the callback, so a delivered message is already consumed.
void TVelCommunicator::Parse() {
  for (;;) {
    FReader.Rewind();
    QString command;
    if (!FReader.NextLine(command)) return;
    if (command == QLatin1String("CHAT")) {
      QString sender;
      QByteArray content;
      if (!FReader.NextLine(sender) || !FReader.NextStream(content, kMaxBlock)) return;
      FReader.Commit();
      Deliver(sender, content);
    } else if (command == QLatin1String("ONLINEUSERS")) {
      QStringList users;
      if (!FReader.NextStrings(users)) return;
      FReader.Commit();
      if (FOnUserStatusChanged) FOnUserStatusChanged(users);
    } else if (command == QLatin1String("NOTICE")) {
      QString kind, text;
      if (!FReader.NextLine(kind) || !FReader.NextLine(text)) return;
      FReader.Commit();
      if (FOnNotice) FOnNotice(kind, text);
    } else {
      FReader.Commit();  // anything else is read and dropped
      if (command == QLatin1String("REFUSED")) {
        // Set before the throw, because ReadAvailable swallows the error and Refused() is then the
        // only trace of the reason.
        FRefused = true;
        throw EVelError(QStringLiteral("聊天服务拒绝了登录令牌。"));
      }
    }
  }
}

// Handlers are asked in order of registration until one sets handled; the default handler comes
// last. Unclaimed contents are kept, and with 100 stored the next one pushes out the first.
void TVelCommunicator::Deliver(const QString& From, const QByteArray& Content) {
  bool handled = false;
  for (size_t i = 0; i < FChatHandlers.size() && !handled; ++i)
    if (FChatHandlers[i]) FChatHandlers[i](From, Content, handled);
  if (!handled && FDefaultChatHandler) FDefaultChatHandler(From, Content, handled);
  if (handled) return;
  if (int(FUnclaimed.size()) >= kMaxUnclaimed) FUnclaimed.erase(FUnclaimed.begin());
  FUnclaimed.emplace_back(From, Content);
}
