#include "core/VelMethodRequest.h"

#include "base/VelError.h"
#include "core/VelTransporter.h"

#include <QTcpSocket>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

const QString VelNoAnswerText = QStringLiteral(
    "远程服务器无应答，请检查是否存在以下问题：\r\n"
    "1. 远程连接服务是否已经开启。\r\n"
    "2. IP地址以及端口号是否正确。\r\n"
    "3. 是否启用了Windows防火墙或是其他防病毒软件，从而阻止了本次连接。");
const QString VelBadAnswerText = QStringLiteral("远程服务器应答错误或连接超时。");

TVelMethodRequester::TVelMethodRequester(const QString& ObjectName, const QString& Host, int Port)
    : FObjectName(ObjectName), FHost(Host), FPort(Port) {}

int TVelMethodRequester::Invoke(const QString&, const QVariant&, const QVariant&, const QVariant&, int&,
                                QString& rststr, QVariant& rstrs) {
  rststr.clear();
  rstrs = QVariant();
  return 0;
}

TVelTcpMethodRequester::TVelTcpMethodRequester(const QString& ObjectName, const QString& Host, int Port)
    : TVelMethodRequester(ObjectName, Host, Port) {
  if (Port < 0 || Port > 65535) throw EVelConvertError(QStringLiteral("端口号 %1 超出范围（0～65535）。").arg(Port));
}

namespace VelMethodRequestImpl {

// Gathers the whole request in the transporter's batch, the "FUNCTION"
// greeting first, before the connection is made: the request is ready to
// leave the moment the connection stands, so the server, woken by the new
// connection, finds it already there. Answers the greeting's byte count.
qsizetype ComposeRequest(TVelTcpTransporter& transporter, const QString& ObjectName, const QString& MethodName,
                         const QVariant& GlobalParamstr, const QVariant& RecordParamstr,
                         const QVariant& SessionParamstr) {
  transporter.BeginBatch();
  transporter.SendCommand(QStringLiteral("FUNCTION"));
  const qsizetype greeting = transporter.PendingBytes();
  transporter.SendCommand(ObjectName);
  transporter.SendCommand(MethodName);
  transporter.SendRecordset(GlobalParamstr);
  transporter.SendRecordset(RecordParamstr);
  transporter.SendRecordset(SessionParamstr);
  return greeting;
}

// The exchange on a connected transporter holding the composed request;
// the result number.
int Exchange(TVelTcpTransporter& transporter, const TVelWireSettings& settings, qsizetype greeting, int& rstno,
             QString& rststr, QVariant& rstrs) {
  // A small request goes out in one write, the "FUNCTION" greeting first:
  // the server answers the greeting before it reads on, so the rest already
  // waits in its receive buffer and the call costs one round trip instead of
  // two. The bytes on the wire are the same either way. A large request
  // (uploads, restores) waits for the greeting's answer first, so it is not
  // pushed into a server that has not taken the connection yet.
  constexpr qsizetype kOneWriteBytes = 64 * 1024;
  const bool oneWrite = transporter.PendingBytes() <= kOneWriteBytes;
  if (oneWrite) transporter.EndBatch();
  else transporter.WritePending(greeting);
  // On a wrong answer the rest of a large request is never sent.
  if (transporter.ReceiveCommand(settings.AnswerTimeoutMs) != QLatin1String("FUNCTION"))
    throw EVelProtocolError(VelBadAnswerText);
  if (!oneWrite) transporter.EndBatch();

  bool ok = false;
  const QString noText = transporter.ReceiveCommand(-1);
  const int no = noText.trimmed().toInt(&ok, 10);
  if (!ok) throw EVelConvertError(QStringLiteral("“%1”不是有效的整数值。").arg(noText.left(40)));
  rstno = no;
  rststr = transporter.ReceiveString();
  rstrs = transporter.ReceiveRecordset();
  const QString resultText = transporter.ReceiveCommand(-1);
  const int result = resultText.trimmed().toInt(&ok, 10);
  if (!ok) throw EVelConvertError(QStringLiteral("“%1”不是有效的整数值。").arg(resultText.left(40)));
  return result;
}

// The address of a host written as an address (or "localhost"); false for
// a name, which goes through Qt's resolver and its connect time-out.
bool NumericAddress(const QString& host, quint16 port, sockaddr_storage& address, socklen_t& length) {
  const QByteArray text = host == QLatin1String("localhost") ? QByteArray("127.0.0.1") : host.toLatin1();
  std::memset(&address, 0, sizeof address);
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  if (::inet_pton(AF_INET, text.constData(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof(sockaddr_in);
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (::inet_pton(AF_INET6, text.constData(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

// Closes the descriptor at the end of the call.
struct TDescriptor {
  int fd = -1;
  ~TDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace VelMethodRequestImpl

using namespace VelMethodRequestImpl;

int TVelTcpMethodRequester::Invoke(const QString& MethodName, const QVariant& GlobalParamstr,
                                   const QVariant& RecordParamstr, const QVariant& SessionParamstr, int& rstno,
                                   QString& rststr, QVariant& rstrs) {
  rststr.clear();
  rstrs = QVariant();
  const TVelWireSettings settings = VelWireSettings();
  sockaddr_storage address;
  socklen_t length = 0;
  const bool numeric = NumericAddress(FHost, quint16(FPort), address, length);
  std::optional<QTcpSocket> socket;
  TDescriptor descriptor;
  try {
    if (numeric) {
      // A plain blocking socket: the connect waits at most the send time-out.
      descriptor.fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (descriptor.fd < 0) VelRaiseSocketErrno(errno);
      TVelTcpTransporter transporter(descriptor.fd);
      const qsizetype greeting =
          ComposeRequest(transporter, FObjectName, MethodName, GlobalParamstr, RecordParamstr, SessionParamstr);
      VelSetSocketTimeout(descriptor.fd, SO_SNDTIMEO, std::max(0, settings.ConnectTimeoutMs));
      const int one = 1;
      ::setsockopt(descriptor.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      if (::connect(descriptor.fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // The user learns which server could not be reached, and why, in Chinese.
        const int err = errno;
        throw EVelSocketError(QStringLiteral("无法连接到服务器 %1:%2：%3。").arg(FHost).arg(FPort).arg(VelSocketErrnoText(err)));
      }
      return Exchange(transporter, settings, greeting, rstno, rststr, rstrs);
    }
    socket.emplace();
    TVelTcpTransporter transporter(&*socket);
    const qsizetype greeting =
        ComposeRequest(transporter, FObjectName, MethodName, GlobalParamstr, RecordParamstr, SessionParamstr);
    socket->connectToHost(FHost, quint16(FPort));
    if (!socket->waitForConnected(settings.ConnectTimeoutMs)) {
      // The user learns which server could not be reached, and why, in Chinese.
      const QAbstractSocket::SocketError error = socket->error() == QAbstractSocket::UnknownSocketError
                                                     ? QAbstractSocket::SocketTimeoutError
                                                     : socket->error();
      throw EVelSocketError(QStringLiteral("无法连接到服务器 %1:%2：%3。").arg(FHost).arg(FPort).arg(VelSocketErrorText(error)));
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const int result = Exchange(transporter, settings, greeting, rstno, rststr, rstrs);
    socket->abort();
    return result;
  } catch (const EVelSocketHandleError&) {
    rststr = VelNoAnswerText;
  } catch (const EVelError& e) {
    rststr = e.Message();
  } catch (const std::exception& e) {
    rststr = QString::fromUtf8(e.what());
  }
  // A failed exchange never leaves a result number that looks like an answer.
  rstno = 0;
  if (socket) socket->abort();
  return 0;
}

std::unique_ptr<TVelMethodRequester> TVelMethodRequesterFactory::CreateRequester(const QString& ObjectName,
                                                                                 const QString& Host, int Port) {
  return std::make_unique<TVelTcpMethodRequester>(ObjectName, Host, Port);
}
