#include "core/VelMethodRequest.h"

#include "base/VelError.h"
#include "core/VelTransporter.h"

#include <QTcpSocket>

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

int TVelTcpMethodRequester::Invoke(const QString& MethodName, const QVariant& GlobalParamstr,
                                   const QVariant& RecordParamstr, const QVariant& SessionParamstr, int& rstno,
                                   QString& rststr, QVariant& rstrs) {
  rststr.clear();
  rstrs = QVariant();
  const TVelWireSettings settings = VelWireSettings();
  QTcpSocket socket;
  try {
    socket.connectToHost(FHost, quint16(FPort));
    if (!socket.waitForConnected(settings.ConnectTimeoutMs)) {
      if (socket.error() == QAbstractSocket::SocketTimeoutError)
        throw EVelSocketError(QStringLiteral("连接 %1:%2 超时。").arg(FHost).arg(FPort));
      throw EVelSocketError(socket.errorString());
    }
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    TVelTcpTransporter transporter(&socket);
    transporter.SendCommand(QStringLiteral("FUNCTION"));
    if (transporter.ReceiveCommand(settings.AnswerTimeoutMs) != QLatin1String("FUNCTION"))
      throw EVelProtocolError(VelBadAnswerText);
    transporter.BeginBatch();
    transporter.SendCommand(FObjectName);
    transporter.SendCommand(MethodName);
    transporter.SendRecordset(GlobalParamstr);
    transporter.SendRecordset(RecordParamstr);
    transporter.SendRecordset(SessionParamstr);
    transporter.EndBatch();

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
    socket.abort();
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
  socket.abort();
  return 0;
}

std::unique_ptr<TVelMethodRequester> TVelMethodRequesterFactory::CreateRequester(const QString& ObjectName,
                                                                                 const QString& Host, int Port) {
  return std::make_unique<TVelTcpMethodRequester>(ObjectName, Host, Port);
}
