#pragma once
// A fake business server for tests about a caller's own logic: it records
// every call and answers scripted results. While it lives it is the
// process's in-process business server (VelBusinessServer::SetLocalFactory),
// so proxies created with an empty location reach it; the previous factory
// comes back when it is destroyed. Thread-safe: velmor-server's worker
// threads may call it.
#include "platform/com/VelBusinessServer.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct TVelFakeCall {
  QString Object;  // without "Tcio_", as the boundary names it
  QString Method;
  QVariant Global;
  QVariant Record;
  QVariant Session;
};

class TVelTestFakeServer : public IVelBusinessServer {
public:
  using TAnswer = std::function<TVelCallResult(const TVelFakeCall&)>;

  TVelTestFakeServer();
  ~TVelTestFakeServer() override;

  TVelCallResult Invoke(const QString& objectName, const QString& methodName, const QVariant& globalParamstr,
                        const QVariant& recordParamstr, const QVariant& sessionParamstr) override;

  // The answer to "object.method" (capitals ignored; object without
  // "Tcio_"), replacing any earlier one. Unscripted calls answer Default().
  void Answer(const QString& object, const QString& method, TVelCallResult result);
  void Answer(const QString& object, const QString& method, TAnswer answer);
  // The answer of every unscripted call (result 1, nothing else by default).
  void SetDefault(TAnswer answer);
  // Raise this error (an EVelError with the text) from every call.
  void SetThrow(const QString& message);

  std::vector<TVelFakeCall> Calls() const;
  int CallCount() const;
  TVelFakeCall LastCall() const;
  void ClearCalls();

private:
  static QString Key(const QString& object, const QString& method);
  mutable std::mutex FMutex;
  std::vector<TVelFakeCall> FCalls;
  std::map<QString, TAnswer> FAnswers;
  TAnswer FDefault;
  QString FThrow;
  TVelBusinessServerFactory FPrevious;
};
