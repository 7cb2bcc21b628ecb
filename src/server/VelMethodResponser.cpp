#include "server/VelMethodResponser.h"

#include "core/VelZlib.h"
#include "core/cio_base.h"
#include "platform/ado/VelRecordset.h"

#include <QTcpSocket>

bool TVelInflateBudget::Take(qint64 Bytes, QDeadlineTimer Deadline) {
  Bytes = std::min(Bytes, FTotal);
  std::unique_lock<std::mutex> lock(FMutex);
  while (FUsed + Bytes > FTotal) {
    if (Deadline.isForever()) {
      FFreed.wait(lock);
    } else {
      const qint64 left = Deadline.remainingTime();
      if (left <= 0) return false;
      FFreed.wait_for(lock, std::chrono::milliseconds(left));
    }
  }
  FUsed += Bytes;
  return true;
}

void TVelInflateBudget::Give(qint64 Bytes) {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FUsed -= std::min(Bytes, FUsed);
  }
  FFreed.notify_all();
}

qint64 TVelInflateBudget::InUse() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FUsed;
}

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

bool TVelMethodResponser::IsPublicCall(const QString& ClassName, const QString& MethodName) {
  QString object = ClassName.trimmed();
  if (object.startsWith(QLatin1String("tcio_"), Qt::CaseInsensitive)) object = object.mid(5);
  if (object.compare(QLatin1String("sys_system"), Qt::CaseInsensitive) != 0) return false;
  const QString method = MethodName.trimmed();
  for (const char* name : {"Login", "CheckSystem", "GetAccLst"})
    if (method.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
  return false;
}

QVariant TVelMethodResponser::ReceiveBlock(qint64 Limit, qint64& Taken) {
  TVelTcpTransporter& t = *FTransporter;
  t.SetMaxStreamBytes(std::min(Limit, FSettings.MaxStreamBytes));
  QByteArray bytes;
  t.ReceiveStream(bytes);
  if (bytes.isEmpty()) return QVariant();
  // A block this thread decoded lately (the same global or session
  // parameters again) is not decoded again; it takes its share of the
  // budget all the same.
  QVariant recent;
  qsizetype size = -1;
  const bool known = VelRecentRecordset(bytes, recent, size);
  // Counted first, so a block that inflates far beyond its size costs
  // neither the memory nor the budget.
  if (!known) size = VelInflatedSize(bytes, Limit);
  if (size < 0 || size > Limit) throw EVelStreamError(QStringLiteral("数据解压失败：解压后的数据超过允许的大小。"));
  if (FBudget) {
    if (!FBudget->Take(size, QDeadlineTimer(FSettings.ServerRequestTimeoutMs)))
      throw EVelReadTimeout(QStringLiteral("等待解压内存超时。"));
    Taken += std::min<qint64>(size, FBudget->Total());
  }
  if (known) return recent;
  QVariant recordset = VarFromRecordset(TVelRecordset::LoadFromBytes(VelInflate(bytes, size)));
  VelKeepRecordset(bytes, recordset, size);
  return recordset;
}

bool TVelMethodResponser::Execute() {
  TVelTcpTransporter& t = *FTransporter;
  // A new connection's first line has its own deadline; a live one waits
  // for its next call up to the idle time-out.
  const QDeadlineTimer firstLine = FFirstLineDeadline;
  const bool fresh = !firstLine.isForever();
  FFirstLineDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
  const int waitMs = fresh ? int(std::max<qint64>(1, firstLine.remainingTime())) : FSettings.ServerIdleTimeoutMs;
  t.SetDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
  t.SetReadTimeoutMs(waitMs);
  // A client that closes after its call ends the connection here.
  if (!t.WaitForMore(waitMs)) return false;
  // The first line, then the rest of the request, each within its
  // deadline: a peer sending a byte now and then holds nothing for long.
  t.SetReadTimeoutMs(FSettings.ServerRequestTimeoutMs);
  t.SetDeadline(fresh ? firstLine : QDeadlineTimer(FSettings.ServerRequestTimeoutMs));
  if (t.ReceiveCommand(-1) != QLatin1String("FUNCTION"))
    throw EVelProtocolError(QStringLiteral("错误的函数调用标识"));

  t.SetDeadline(QDeadlineTimer(FSettings.ServerRequestTimeoutMs));
  // The answer to the greeting leaves with the call's answer when the call
  // is quick (one packet, one wake-up of the client); before the rest of
  // the request is awaited, or after a fifth of a second, it leaves alone.
  t.SendCommandSoon(QStringLiteral("FUNCTION"));
  const QString className = t.ReceiveCommand(-1);
  const QString methodName = t.ReceiveCommand(-1);
  const qint64 small = std::min(FSettings.MaxPublicBlockBytes, FSettings.MaxInflatedBytes);
  const qint64 large = IsPublicCall(className, methodName) ? small : FSettings.MaxInflatedBytes;
  qint64 taken = 0;
  struct TGiveBack {
    TVelInflateBudget* Budget;
    qint64& Bytes;
    ~TGiveBack() {
      if (Budget && Bytes > 0) Budget->Give(Bytes);
    }
  } giveBack{FBudget.get(), taken};
  const QVariant globalParamstr = ReceiveBlock(small, taken);
  const QVariant recordParamstr = ReceiveBlock(large, taken);
  const QVariant sessionParamstr = ReceiveBlock(large, taken);
  t.SetMaxStreamBytes(FSettings.MaxStreamBytes);
  t.SetDeadline(QDeadlineTimer(QDeadlineTimer::Forever));

  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  int result = 0;
  std::unique_ptr<Tcio_base> proxy;
  const bool lines = !FCallLines || FCallLines();
  try {
    if (lines) Log(QStringLiteral("Begin Invoke: ") + className + QLatin1Char('.') + methodName);
    // Only a proxy is made here: any other class the registry holds is refused.
    proxy = VelClassRegistry().Create<Tcio_base>(className, QString());
    proxy->SetSilenceMode(true);
    result = proxy->InvokeMethodByName(methodName, globalParamstr, recordParamstr, sessionParamstr, rstno, rststr,
                                       rstrs);
    if (lines) Log(QStringLiteral("End Invoke"));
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
    if (lines) Log(QStringLiteral("End send result"));
  } catch (...) {
    // Nothing more goes out for this call; the caller closes the connection
    // so the client is not left waiting for blocks that never come.
    sent = false;
  }
  proxy.reset();
  return sent;
}
