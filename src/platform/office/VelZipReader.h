#pragma once
// Reads the entries of a zip file (an .xlsx workbook is one).
//
// Our own small reader on zlib: QuaZip cannot be used in a program that also
// writes workbooks, because it and libxlsxwriter's minizip export the same
// zip/unz symbols with different layouts and one of them crashes.
//
// Stored and deflated entries of a plain (non-ZIP64, unencrypted) archive;
// every size and offset is checked against the file, and the CRC of what is
// read.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class TVelZipReader {
public:
  // Reads the directory of the archive; raises EVelStreamError when the file
  // cannot be read or is no zip archive this reader handles.
  explicit TVelZipReader(const QString& fileName);

  QStringList EntryNames() const;
  bool Contains(const QString& name) const { return FindEntry(name) >= 0; }
  // The uncompressed content of an entry; raises EVelStreamError when the
  // entry is missing, damaged or larger than maxSize.
  QByteArray Read(const QString& name, qint64 maxSize = qint64(256) * 1024 * 1024) const;

private:
  struct TEntry {
    QString Name;
    quint16 Method = 0;
    quint16 Flags = 0;
    quint32 Crc = 0;
    quint32 CompressedSize = 0;
    quint32 Size = 0;
    quint32 LocalOffset = 0;
  };
  int FindEntry(const QString& name) const;

  QByteArray FData;
  std::vector<TEntry> FEntries;
};
