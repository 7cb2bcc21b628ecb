/*
 * Holds the one factory of the process behind a mutex; installing, creating and asking all go
 * through it.
 */
#include "platform/com/VelBusinessServer.h"

#include "base/VelError.h"

#include <mutex>

namespace {
std::mutex gFactoryMutex;
TVelBusinessServerFactory gFactory;
}  // namespace

namespace VelBusinessServer {

TVelBusinessServerFactory SetLocalFactory(TVelBusinessServerFactory factory) {
  std::lock_guard<std::mutex> lock(gFactoryMutex);
  std::swap(gFactory, factory);
  return factory;
}

TVelBusinessServerPtr CreateLocal() {
  TVelBusinessServerFactory f;
  {
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    // Copied so that the factory runs outside the lock; one that calls back into this namespace
    // would otherwise deadlock.
    f = gFactory;
  }
  if (!f) throw EVelError(QStringLiteral("无法创建业务服务器：本机未安装业务服务器。"));
  return f();
}

bool HasLocal() {
  std::lock_guard<std::mutex> lock(gFactoryMutex);
  return bool(gFactory);
}

}  // namespace VelBusinessServer
