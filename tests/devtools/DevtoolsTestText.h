#pragma once
// The text helper the developer-tools tests share (one definition, so the
// unity build can join the test files).
#include <QString>

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }
