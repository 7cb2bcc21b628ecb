#pragma once
// The boundary to the business server. Every business object's remote
// method goes through one call: object name, method name and the three
// parameter strings in; rstno, rststr, rstrs and the result code out.
//
// The object name is the proxy's object without its "Tcio_" prefix
// ("sys_system" for Tcio_sys_system); names are compared ignoring capitals.
// Implementations never throw: a failure is result 0 with the message in
// rststr.
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

struct TVelCallResult {
  int rstno = 0;
  QString rststr;
  QVariant rstrs;  // recordset, parameter string or Empty
  int result = 0;  // 1 success, 0 failure
};

class IVelBusinessServer {
public:
  virtual ~IVelBusinessServer() = default;
  virtual TVelCallResult Invoke(const QString& objectName, const QString& methodName, const QVariant& globalParamstr,
                                const QVariant& recordParamstr, const QVariant& sessionParamstr) = 0;
};

using TVelBusinessServerPtr = std::shared_ptr<IVelBusinessServer>;
using TVelBusinessServerFactory = std::function<TVelBusinessServerPtr()>;

namespace VelBusinessServer {
// The in-process business server. The business-server library installs its
// factory at program start-up; tests install a fake. Returns the previous one.
TVelBusinessServerFactory SetLocalFactory(TVelBusinessServerFactory factory);
// A business server of this process; raises EVelError when none is installed.
TVelBusinessServerPtr CreateLocal();
bool HasLocal();
}  // namespace VelBusinessServer
