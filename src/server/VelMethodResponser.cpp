#include "server/VelMethodResponser.h"

#include "core/cio_base.h"

#include <QTcpSocket>

TVelMethodResponser::TVelMethodResponser(QTcpSocket* Connection, TVelServiceLogger Logger,
                                         const TVelWireSettings& Settings)
    : FTransporter(std::make_unique<TVelTcpTransporter>(Connection)), FLogger(std::move(Logger)), FSettings(Settings) {
  FTransporter->SetWriteTimeoutMs(FSettings.WriteTimeoutMs);
  FTransporter->SetMaxStreamBytes(FSettings.MaxStreamBytes);
  FTransporter->SetMaxInflatedBytes(FSettings.MaxInflatedBytes);
}

TVelMethodResponser::TVelMethodResponser(int Descriptor, TVelServiceLogger Logger, const TVelWireSettings& Settings)
    : FTransporter(std::make_unique<TVelTcpTransporter>(Descriptor)), FLogger(std::move(Logger)), FSettings(Settings) {
  FTransporter->SetWriteTimeoutMs(FSettings.WriteTimeoutMs);
  FTransporter->SetMaxStreamBytes(FSettings.MaxStreamBytes);
  FTransporter->SetMaxInflatedBytes(FSettings.MaxInflatedBytes);
}

TVelMethodResponser::~TVelMethodResponser() = default;

void TVelMethodResponser::Log(const QString& line) const {
  if (FLogger) FLogger(line);
}

bool TVelMethodResponser::Execute() {
  TVelTcpTransporter& t = *FTransporter;
  t.SetDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
  t.SetReadTimeoutMs(FSettings.ServerIdleTimeoutMs);
  // A client that closes after its call ends the connection here.
  if (!t.WaitForMore(FSettings.ServerIdleTimeoutMs)) return false;
  if (t.ReceiveCommand(-1) != QLatin1String("FUNCTION"))
    throw EVelProtocolError(QStringLiteral("错误的函数调用标识"));

  // The rest of the request must arrive within one deadline.
  t.SetReadTimeoutMs(FSettings.ServerRequestTimeoutMs);
  t.SetDeadline(QDeadlineTimer(FSettings.ServerRequestTimeoutMs));
  t.SendCommand(QStringLiteral("FUNCTION"));
  const QString className = t.ReceiveCommand(-1);
  const QString methodName = t.ReceiveCommand(-1);
  const QVariant globalParamstr = t.ReceiveRecordset();
  const QVariant recordParamstr = t.ReceiveRecordset();
  const QVariant sessionParamstr = t.ReceiveRecordset();
  t.SetDeadline(QDeadlineTimer(QDeadlineTimer::Forever));

  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  int result = 0;
  std::unique_ptr<Tcio_base> proxy;
  try {
    Log(QStringLiteral("Begin Invoke: ") + className + QLatin1Char('.') + methodName);
    // Only a proxy is made here: any other class the registry holds is refused.
    proxy = VelClassRegistry().Create<Tcio_base>(className, QString());
    proxy->SetSilenceMode(true);
    result = proxy->InvokeMethodByName(methodName, globalParamstr, recordParamstr, sessionParamstr, rstno, rststr,
                                       rstrs);
    Log(QStringLiteral("End Invoke"));
  } catch (const EVelError& e) {
    result = 0;
    rststr = e.Message();
  } catch (const std::exception& e) {
    result = 0;
    rststr = QString::fromUtf8(e.what());
  }

  bool sent = true;
  try {
    t.BeginBatch();
    t.SendCommand(QString::number(rstno));
    t.SendString(rststr);
    t.SendRecordset(rstrs);
    t.SendCommand(QString::number(result));
    t.EndBatch();
    Log(QStringLiteral("End send result"));
  } catch (...) {
    // Nothing more goes out for this call; the caller closes the connection
    // so the client is not left waiting for blocks that never come.
    sent = false;
  }
  proxy.reset();
  return sent;
}
