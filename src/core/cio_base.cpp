/*
 * Carries each proxy call to the business server and reports a failed one. The constructor fills
 * either FMethodRequester or FServer, and FRemoteMode tells CallRemote which of the two to use for
 * the proxy's whole life. Generated methods call CallRemote directly, while InvokeMethodByName
 * first looks the name up in FMethodNames. A result of 0 from either route then passes to
 * ShowRemoteCallError unless FSilenceMode is set.
 */
#include "core/cio_base.h"

#include "core/VelMethodRequest.h"
#include "platform/com/VelServerLocation.h"
#include "platform/dialogs/VelDialogs.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

namespace cio_base_impl {

// The business object of the in-process server: the class name without
// its "Tcio_" prefix.
QString BusinessObjectName(const QString& className) {
  static const QString prefix = QStringLiteral("Tcio_");
  // "Tcio_sys_data" gives "sys_data"; a name without the prefix passes unchanged.
  return className.startsWith(prefix, Qt::CaseInsensitive) ? className.mid(prefix.size()) : className;
}

}  // namespace cio_base_impl

using namespace cio_base_impl;

Tcio_base::Tcio_base(const QString& SvrName, const QString& ClassName, const QStringList& MethodNames)
    : FClassName(ClassName), FMethodNames(MethodNames) {
  const TVelServerLocation loc = VelParseServerLocation(SvrName);
  FRemoteMode = loc.Remote;
  if (FRemoteMode) {
    FMethodRequester = TVelMethodRequesterFactory().CreateRequester(FClassName, loc.Host, loc.Port);
  } else {
    FServer = VelBusinessServer::CreateLocal();
  }
}

// Defaulted here because the unique_ptr needs the complete TVelMethodRequester, which the header
// only forward-declares.
Tcio_base::~Tcio_base() = default;

int Tcio_base::CallRemote(const QString& RemoteName, const QVariant& GlobalParamstr, const QVariant& RecordParamstr,
                          const QVariant& SessionParamstr, int& rstno, QString& rststr, QVariant& rstrs) {
  // Cleared before the call, so an earlier message or recordset does not survive when the call
  // raises.
  rststr.clear();
  rstrs = QVariant();
  int result = 0;
  if (FRemoteMode) {
    result = FMethodRequester->Invoke(RemoteName, GlobalParamstr, RecordParamstr, SessionParamstr, rstno, rststr,
                                      rstrs);
  } else {
    // A failure of the call itself (the server raising) reaches the caller
    // as an error, with no result code and no box.
    TVelCallResult r = FServer->Invoke(BusinessObjectName(FClassName), RemoteName, GlobalParamstr, RecordParamstr,
                                       SessionParamstr);
    rstno = r.rstno;
    rststr = std::move(r.rststr);
    rstrs = std::move(r.rstrs);
    result = r.result;
  }
  if (result == 0 && !FSilenceMode)
    ShowRemoteCallError(GlobalParamstr, RecordParamstr, SessionParamstr, rstno, rststr);
  return result;
}

int Tcio_base::InvokeMethodByName(const QString& MethodName, const QVariant& GlobalParamstr,
                                  const QVariant& RecordParamstr, const QVariant& SessionParamstr, int& rstno,
                                  QString& rststr, QVariant& rstrs) {
  rststr.clear();
  rstrs = QVariant();
  for (const QString& name : FMethodNames) {
    // The table's spelling is sent, not the caller's: "GETBOM" goes out as "GetBom" where the
    // table has that name.
    if (name.compare(MethodName, Qt::CaseInsensitive) == 0)
      return CallRemote(name, GlobalParamstr, RecordParamstr, SessionParamstr, rstno, rststr, rstrs);
  }
  rststr = QStringLiteral("不可识别的函数名：") + MethodName;
  return 0;
}

void ShowRemoteCallError(const QVariant&, const QVariant&, const QVariant&, int, const QString& rststr) {
  const QCoreApplication* app = QCoreApplication::instance();
  // The worker's failure goes to the log instead, and its caller still gets the result 0.
  if (app && QThread::currentThread() != app->thread()) {
    qWarning().noquote() << "remote call failed on a worker thread:" << rststr;
    return;
  }
  VelDialogs::ShowWarning(rststr);
}

