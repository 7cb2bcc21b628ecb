#pragma once
// Shared by the statement tests.
#include <QString>

inline QString SU(const char* s) { return QString::fromUtf8(s); }
