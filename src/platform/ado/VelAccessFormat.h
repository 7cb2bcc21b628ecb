#pragma once
// Access Format(value, pattern) for the SQL of file suites: named formats
// ("Fixed", "Standard", "Percent", "Short Date", ...), date patterns (yyyy mm
// dd hh nn ss, mmm, dddd, q, ww, AM/PM, quoted and escaped literals) and
// number patterns (0 # . , % and up to four sections positive;negative;
// zero;null). Dates come as the suites store them ("yyyy-MM-dd" or
// "yyyy-MM-dd hh:mm:ss"); the date forms of the named formats are the
// program's fixed ones (yyyy-MM-dd, hh:mm:ss).
#include <QDateTime>
#include <QString>
#include <optional>

// The formatted text; nullopt when the pattern has no counterpart here.
// number is set when the value is numeric, date when it reads as a date.
std::optional<QString> VelAccessFormat(const QString& text, const std::optional<double>& number,
                                       const std::optional<QDateTime>& date, const QString& pattern);
