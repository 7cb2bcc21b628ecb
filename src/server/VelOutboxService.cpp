/*
 * Runs the pass of a derived service on a thread of its own, first at once and then after each
 * interval. FStopping, guarded by FMutex, and FWake end the wait early.
 */
#include "server/VelOutboxService.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelParameters.h"

#include <curl/curl.h>

TVelOutboxService::TVelOutboxService() {
  static std::once_flag curl;
  std::call_once(curl, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TVelOutboxService::~TVelOutboxService() { TVelOutboxService::DoStop(); }

void TVelOutboxService::DoStart() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStopping = false;
  }
  FThread = std::thread([this] { Run(); });
}

void TVelOutboxService::DoStop() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStopping = true;
  }
  // Cuts the wait between passes short; a pass already running is finished first, as it holds no
  // lock and join waits for it.
  FWake.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TVelOutboxService::Run() {
  for (;;) {
    try {
      SendOnce(VelNow());
    } catch (const std::exception& e) {
      DoError(ErrorText() + QString::fromLocal8Bit(e.what()));
    }
    const qint64 interval = std::max<qint64>(1, Interval());
    std::unique_lock<std::mutex> lock(FMutex);
    // The predicate is tested before waiting, so a stop set during the pass is not missed.
    if (FWake.wait_for(lock, std::chrono::seconds(interval), [this] { return FStopping; })) return;
  }
}

TVelConnectionPtr TVelOutboxService::OpenSuite(const QString& Refusal) const {
  const TVelParameters global(GlobalParamstr());
  const QString connection = global.GetValue(QStringLiteral("帐套信息.帐套连接")).toString();
  if (connection.isEmpty()) throw EVelError(Refusal);
  return TVelConnection::Open(connection);
}
