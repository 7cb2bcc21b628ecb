#pragma once
// The program's clock. Everything that needs "now" or "today" asks here, so
// tests can fix the date.
#include <QDate>
#include <QDateTime>

QDateTime VelNow();
QDate VelToday();

// Fixes the clock at `now` until VelClearFixedNow is called (tests only).
void VelSetFixedNow(const QDateTime& now);
void VelClearFixedNow();
