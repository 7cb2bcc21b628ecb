#include "shell/VelCommunicator.h"

#include "base/VelError.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>

namespace {

constexpr int kMaxLine = 16384;
constexpr qint64 kMaxBlock = qint64(64) * 1024 * 1024;

QByteArray Line(const QString& text) { return text.toUtf8() + "\r\n"; }

// A list string that reads as the end marker gets one more backslash.
QString RestoreListString(const QString& s) {
  static const QRegularExpression escaped(QStringLiteral("^\\\\+STRINGEND$"));
  return escaped.match(s).hasMatch() ? s.mid(1) : s;
}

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
  if (host.isEmpty() || !ok || port <= 0 || port > 65535) return;
  // A short wait: the chat is a convenience and must not hold up the log-on.
  FSocket->connectToHost(host, quint16(port));
  if (!FSocket->waitForConnected(2000)) {
    FSocket->abort();
    return;
  }
  FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  Send(Line(FGlobalParam.GetValue(QStringLiteral("用户信息.用户姓名")).toString()));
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
  FSocket->write(Bytes);
  FSocket->flush();
}

bool TVelCommunicator::ChatWith(const QStringList& UserNames, const QByteArray& Content) {
  return ChatWith(UserNames.join(QLatin1Char(',')), Content);
}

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
  FBuffer += FSocket->readAll();
  try {
    Parse();
  } catch (const EVelError&) {
    // A peer breaking the framing loses its connection; the window goes on.
    FClosed = true;
    FBuffer.clear();
    FSocket->abort();
  }
}

void TVelCommunicator::Parse() {
  for (;;) {
    if (FState == State::StreamBody) {
      if (FBuffer.size() < FStreamSize) return;
      const QByteArray content = FBuffer.left(FStreamSize);
      FBuffer.remove(0, FStreamSize);
      FState = State::Command;
      Deliver(FSender, content);
      continue;
    }
    const int lf = FBuffer.indexOf('\n');
    if (lf < 0) {
      if (FBuffer.size() > kMaxLine) throw EVelError(QStringLiteral("聊天服务发来的行过长。"));
      return;
    }
    QByteArray raw = FBuffer.left(lf);
    FBuffer.remove(0, lf + 1);
    if (raw.endsWith('\r')) raw.chop(1);
    const QString line = QString::fromUtf8(raw);
    switch (FState) {
      case State::Command:
        if (line == QLatin1String("CHAT")) FState = State::ChatSender;
        else if (line == QLatin1String("ONLINEUSERS")) FState = State::ListHead;
        break;  // anything else is read and dropped
      case State::ChatSender:
        FSender = line;
        FState = State::StreamHead;
        break;
      case State::StreamHead:
        if (line != QLatin1String("STREAM")) throw EVelError(QStringLiteral("错误的文件流标志"));
        FState = State::StreamSize;
        break;
      case State::StreamSize: {
        bool ok = false;
        FStreamSize = line.toLongLong(&ok);
        if (!ok || FStreamSize < 0 || FStreamSize > kMaxBlock) throw EVelError(QStringLiteral("错误的文件流长度"));
        FState = State::StreamBody;
        break;
      }
      case State::ListHead:
        if (line != QLatin1String("STRINGBEGIN")) throw EVelError(QStringLiteral("错误的字符串开始标记"));
        FList.clear();
        FState = State::ListItems;
        break;
      case State::ListItems:
        if (line == QLatin1String("STRINGEND")) {
          FState = State::Command;
          const QStringList users = FList;
          FList.clear();
          if (FOnUserStatusChanged) FOnUserStatusChanged(users);
        } else {
          if (FList.size() > 100000) throw EVelError(QStringLiteral("用户列表过长。"));
          FList << RestoreListString(line);
        }
        break;
      case State::StreamBody: break;
    }
  }
}

void TVelCommunicator::Deliver(const QString& From, const QByteArray& Content) {
  bool handled = false;
  for (size_t i = 0; i < FChatHandlers.size() && !handled; ++i)
    if (FChatHandlers[i]) FChatHandlers[i](From, Content, handled);
  if (!handled && FDefaultChatHandler) FDefaultChatHandler(From, Content, handled);
  if (handled) return;
  if (int(FUnclaimed.size()) >= kMaxUnclaimed) FUnclaimed.erase(FUnclaimed.begin());
  FUnclaimed.emplace_back(From, Content);
}
