#pragma once
// The export files of attendance terminals, read without widgets:
// - VelDecodePunchFile: a byte-order mark decides the encoding, else UTF-8
//   when the bytes are valid UTF-8, else GB18030; a file over 64 MiB, over
//   500,000 lines or with a line over 4,096 characters is refused with a
//   message naming the bound (each line held costs far more than its
//   bytes: a file of bare line ends would take gigabytes);
// - VelReadHanvonLines: the first and the last line are skipped; each other
//   line gives its first three double-quoted fields (date-time, employee
//   number, name); text outside quotes is ignored, a missing quote leaves
//   that field and the later ones empty;
// - VelReadZKLines: lines split at TABs (empty items keep their place);
//   only lines of at least 7 items are used: item 0 the employee number,
//   item 1 the date-time, item 4 the name.
// The date is characters 1–10 of the date-time, the time characters 12–19.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TVelPunchLine {
  int Line = 0;  // 1-based line of the file
  QString sEmpCode;
  QString sEmpName;
  QString dTrxDate;
  QString tTrxTime;
};

constexpr qint64 VelPunchFileMaxBytes = 64LL * 1024 * 1024;
constexpr int VelPunchLineMaxChars = 4096;
constexpr int VelPunchFileMaxLines = 500000;

// The lines of a file's bytes; raises EVelError for a file too large, with
// too many lines or a line too long.
QStringList VelDecodePunchFile(const QByteArray& Bytes);
QList<TVelPunchLine> VelReadHanvonLines(const QStringList& Lines);
QList<TVelPunchLine> VelReadZKLines(const QStringList& Lines);
