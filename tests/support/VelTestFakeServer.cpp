/*
 * Stands in for the in-process business server: each call is logged, matched to a scripted answer
 * by object and method, and answered by that or by the default. One mutex guards the log, the
 * script and the error text, so tests may change or read them while other threads call in. The
 * object must outlive every proxy made from it, as proxies do not own it.
 */
#include "VelTestFakeServer.h"

#include "base/VelError.h"

TVelTestFakeServer::TVelTestFakeServer() {
  FDefault = [](const TVelFakeCall&) {
    TVelCallResult r;
    r.result = 1;
    return r;
  };
  // Every proxy shares this one object; the no-op deleter leaves its
  // lifetime with the test.
  FPrevious = VelBusinessServer::SetLocalFactory(
      [this] { return TVelBusinessServerPtr(this, [](IVelBusinessServer*) {}); });
}

TVelTestFakeServer::~TVelTestFakeServer() { VelBusinessServer::SetLocalFactory(std::move(FPrevious)); }

// Lower case makes lookups ignore capitals: "Sys_Data" and "Query" give "sys_data.query".
QString TVelTestFakeServer::Key(const QString& object, const QString& method) {
  return (object + QLatin1Char('.') + method).toLower();
}

TVelCallResult TVelTestFakeServer::Invoke(const QString& objectName, const QString& methodName,
                                          const QVariant& globalParamstr, const QVariant& recordParamstr,
                                          const QVariant& sessionParamstr) {
  TVelFakeCall call{objectName, methodName, globalParamstr, recordParamstr, sessionParamstr};
  TAnswer answer;
  QString raise;
  {
    // Only the lookup runs under the lock. The answer is copied out and called after release, so
    // it may be slow or use this object again, which would deadlock on the non-recursive mutex
    // otherwise.
    std::lock_guard<std::mutex> lock(FMutex);
    FCalls.push_back(call);
    auto it = FAnswers.find(Key(objectName, methodName));
    answer = it != FAnswers.end() ? it->second : FDefault;
    raise = FThrow;
  }
  // The call is already logged here, so a raised error still counts in Calls and CallCount.
  if (!raise.isEmpty()) throw EVelError(raise);
  return answer(call);
}

void TVelTestFakeServer::Answer(const QString& object, const QString& method, TVelCallResult result) {
  Answer(object, method, [result](const TVelFakeCall&) { return result; });
}

void TVelTestFakeServer::Answer(const QString& object, const QString& method, TAnswer answer) {
  std::lock_guard<std::mutex> lock(FMutex);
  FAnswers[Key(object, method)] = std::move(answer);
}

void TVelTestFakeServer::SetDefault(TAnswer answer) {
  std::lock_guard<std::mutex> lock(FMutex);
  FDefault = std::move(answer);
}

// An empty message ends the raising and brings the scripted answers back.
void TVelTestFakeServer::SetThrow(const QString& message) {
  std::lock_guard<std::mutex> lock(FMutex);
  FThrow = message;
}

std::vector<TVelFakeCall> TVelTestFakeServer::Calls() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FCalls;
}

int TVelTestFakeServer::CallCount() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return int(FCalls.size());
}

TVelFakeCall TVelTestFakeServer::LastCall() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FCalls.empty() ? TVelFakeCall{} : FCalls.back();
}

void TVelTestFakeServer::ClearCalls() {
  std::lock_guard<std::mutex> lock(FMutex);
  FCalls.clear();
}
