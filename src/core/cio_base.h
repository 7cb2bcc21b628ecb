#pragma once
// The business-object proxies. A proxy is created with the account suite's
// location text ("帐套信息.帐套位置") and decides once how it reaches the
// business server: the in-process server (an empty location or this
// machine's name) or velmor-server over TCP (see VelServerLocation.h).
//
// Every remote method has one shape: three parameter strings in; rstno,
// rststr (the message) and rstrs (a recordset, a parameter string or Empty)
// out; result 1 for success, 0 for failure. A failure shows rststr in the
// warning box unless SilenceMode is set.
//
// The proxy classes are generated from one method table per business
// object (an X-macro of (C++ name, remote name) pairs, in the order of the
// business object's interface):
//
//   #define VEL_CIO_SYS_FOO_METHODS(M) M(GetThing, "GetThing") M(delete_, "delete")
//   class Tcio_sys_foo : public Tcio_base {
//   public:
//     VEL_PROXY_CLASS(Tcio_sys_foo)
//     VEL_CIO_SYS_FOO_METHODS(VEL_PROXY_METHOD)
//   };
//   // in the .cpp:
//   VEL_PROXY_IMPLEMENT(Tcio_sys_foo, VEL_CIO_SYS_FOO_METHODS)
//
// Proxies are classes of the class registry (VelClassRegistry.h), rooted at
// Tcio_base and made from the location text: a server creates the proxy a
// request names with VelClassRegistry().Create<Tcio_base>(name, location),
// which finds it ignoring capitals and refuses a class that is no proxy.
#include "core/VelClassRegistry.h"
#include "platform/com/VelBusinessServer.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class TVelMethodRequester;

class Tcio_base {
  VEL_ROOT_CLASS(Tcio_base, const QString&)

  // ClassName is the proxy's class ("Tcio_sys_system"): the object name sent
  // over TCP; without its "Tcio_" prefix it names the business object of
  // the in-process server. MethodNames are the remote names in order.
  // Raises EVelError when the in-process server is not available, or
  // EVelConvertError for a port outside 0..65535.
  Tcio_base(const QString& SvrName, const QString& ClassName, const QStringList& MethodNames);
  virtual ~Tcio_base();
  Tcio_base(const Tcio_base&) = delete;
  Tcio_base& operator=(const Tcio_base&) = delete;

  bool SilenceMode() const { return FSilenceMode; }
  void SetSilenceMode(bool value) { FSilenceMode = value; }
  bool RemoteMode() const { return FRemoteMode; }
  const QStringList& MethodNames() const { return FMethodNames; }

  // Calls the method whose remote name equals MethodName (capitals
  // ignored). An unknown name answers 0 with "不可识别的函数名：" + name,
  // leaves rstno alone and shows nothing.
  virtual int InvokeMethodByName(const QString& MethodName, const QVariant& GlobalParamstr,
                                 const QVariant& RecordParamstr, const QVariant& SessionParamstr, int& rstno,
                                 QString& rststr, QVariant& rstrs);

protected:
  // One remote call by its remote name, with the warning-box rule.
  int CallRemote(const QString& RemoteName, const QVariant& GlobalParamstr, const QVariant& RecordParamstr,
                 const QVariant& SessionParamstr, int& rstno, QString& rststr, QVariant& rstrs);

private:
  QString FClassName;
  QStringList FMethodNames;
  std::unique_ptr<TVelMethodRequester> FMethodRequester;  // TCP mode
  TVelBusinessServerPtr FServer;                           // in-process mode
  bool FRemoteMode = false;
  bool FSilenceMode = false;
};

// The warning box of a failed remote call: rststr with the warning icon,
// title "信息". Shown only on the application's main thread: a worker thread
// (the server's connections) never opens a window.
void ShowRemoteCallError(const QVariant& GlobalParamstr, const QVariant& RecordParamstr,
                         const QVariant& SessionParamstr, int rstno, const QString& rststr);

// ---- generation of the proxy classes -------------------------------------

#define VEL_PROXY_METHOD(CppName, RemoteName)                                                             \
  int CppName(const QVariant& GlobalParamstr, const QVariant& RecordParamstr, const QVariant& SessionParamstr, \
              int& rstno, QString& rststr, QVariant& rstrs) {                                              \
    return CallRemote(QStringLiteral(RemoteName), GlobalParamstr, RecordParamstr, SessionParamstr, rstno,   \
                      rststr, rstrs);                                                                      \
  }

#define VEL_PROXY_CLASS(Class)            \
  VEL_CLASS(Class, Tcio_base)             \
  explicit Class(const QString& SvrName); \
  static const QStringList& StaticMethodNames();

#define VEL_PROXY_METHOD_NAME(CppName, RemoteName) QStringLiteral(RemoteName),

#define VEL_PROXY_IMPLEMENT(Class, TABLE)                                                        \
  const QStringList& Class::StaticMethodNames() {                                                \
    static const QStringList names{TABLE(VEL_PROXY_METHOD_NAME)};                                \
    return names;                                                                                \
  }                                                                                              \
  Class::Class(const QString& SvrName) : Tcio_base(SvrName, StaticClassName(), StaticMethodNames()) {}

// The eight table methods that many business objects share, in their order.
#define VEL_PROXY_TABLE_METHODS(M)                                                                     \
  M(Insert, "Insert") M(Update, "Update") M(Delete, "Delete") M(Query, "Query")                        \
  M(Queryblurby, "QueryBlurBy") M(Querymatchby, "QueryMatchBy") M(ExchgOrdno, "ExchgOrdno")            \
  M(LoadExcel, "LoadExcel")

// Registers the proxies of the core library in the class registry: those
// of the desktop (system, user, format, design, data, query, function,
// file, sequence number and data dictionaries), those only the server
// program creates (cio_sys_node.h, cio_sys_report.h and the rest) and the
// HR and office module's (cio_atm_special.h and the rest).
void RegisterCoreProxyClasses();

// A proxy class and its remote method names in order.
struct TVelProxyTable {
  QString ClassName;
  QStringList MethodNames;
};
// The proxies that only the server program creates by name; the business
// server knows each of their objects with the same table.
const QVector<TVelProxyTable>& ServerOnlyProxyTables();
// The proxies of the HR and office module (attendance, salary, exams, office
// mail, property charges), created on the desktop and by the server program;
// the module registers their objects with the business server.
const QVector<TVelProxyTable>& HrProxyTables();
// The proxies of the trade module's business objects (cashier, membership
// cards, sale vouchers, costing and chain-store stock), which the desktop
// and the server both create; the trade module of the business server
// answers their objects with the same tables.
const QVector<TVelProxyTable>& TradeProxyTables();
