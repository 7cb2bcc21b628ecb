/*
 * Gives the current time from the system clock, or a fixed time while one is set. Readers test the
 * atomic flag first, so the usual case takes no lock; only with the flag set do they read the
 * shared QDateTime under the mutex that both setters hold.
 */
#include "base/VelClock.h"

#include <QFileInfo>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {
std::mutex gClockMutex;
QDateTime gFixedNow;
std::atomic<bool> gFixed{false};
}  // namespace

QDateTime VelNow() {
  if (gFixed.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(gClockMutex);
    // The clock may have been released between the flag test and the lock; the time is then
    // invalid and the system clock answers.
    if (gFixedNow.isValid()) return gFixedNow;
  }
  return QDateTime::currentDateTime();
}

QDate VelToday() { return VelNow().date(); }

qint64 VelNowSecs() {
  if (gFixed.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(gClockMutex);
    if (gFixedNow.isValid()) return gFixedNow.toSecsSinceEpoch();
  }
  return QDateTime::currentSecsSinceEpoch();
}

void VelSetFixedNow(const QDateTime& now) {
  std::lock_guard<std::mutex> lock(gClockMutex);
  gFixedNow = now;
  gFixed.store(true, std::memory_order_release);
}

void VelClearFixedNow() {
  std::lock_guard<std::mutex> lock(gClockMutex);
  gFixedNow = QDateTime();
  gFixed.store(false, std::memory_order_release);
}

void VelPinLocalTimeZone() {
  if (qEnvironmentVariableIsSet("TZ")) return;
  // With no zone file the library's default (UTC) stays as it was.
  if (!QFileInfo::exists(QStringLiteral("/etc/localtime"))) return;
  // The leading colon makes the C library take the rest as a zone file's name.
  qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
  tzset();
}
