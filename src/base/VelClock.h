#pragma once
// The program's clock. Everything that needs "now" or "today" asks here, so
// tests can fix the date.
#include <QDate>
#include <QDateTime>

QDateTime VelNow();
QDate VelToday();
// The seconds since the epoch of VelNow, read without the local-time
// conversion a QDateTime of now costs.
qint64 VelNowSecs();

// Fixes the clock at `now` until VelClearFixedNow is called (tests only).
void VelSetFixedNow(const QDateTime& now);
void VelClearFixedNow();

// Names the machine's zone file in TZ when TZ is unset. Without it the C
// library looks at /etc/localtime again on every local-time conversion
// (one file-system call each time a stored stamp is read back), which the
// business server does several times a call. Call it at program start,
// before any thread runs; a zone change of the machine is then seen at
// the next start.
void VelPinLocalTimeZone();
