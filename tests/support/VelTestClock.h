#pragma once
// Fixes the program clock for the lifetime of the object.
#include "base/VelClock.h"

class TVelFixedClock {
public:
  explicit TVelFixedClock(const QDateTime& now) { VelSetFixedNow(now); }
  TVelFixedClock(int y, int m, int d, int hh = 12, int mm = 0, int ss = 0)
      : TVelFixedClock(QDateTime(QDate(y, m, d), QTime(hh, mm, ss))) {}
  ~TVelFixedClock() { VelClearFixedNow(); }
  void Set(const QDateTime& now) { VelSetFixedNow(now); }
};
