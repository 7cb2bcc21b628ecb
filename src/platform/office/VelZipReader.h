#pragma once
// Reads the entries of a zip file (an .xlsx workbook is one), on the
// packaged zip library (libzip). It links beside libxlsxwriter, whose
// minizip exports only its own zip/unz names (QuaZip cannot: it exports the
// same names with other layouts and one of the two crashes).
//
// Entry names are UTF-8 where the archive says so, else GB18030 (the old
// code page); every entry's CRC is checked as it is read.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class TVelZipReader {
public:
  // Opens the archive and reads its directory; raises EVelStreamError when
  // the file cannot be read or is no zip archive.
  explicit TVelZipReader(const QString& fileName);
  ~TVelZipReader();
  TVelZipReader(const TVelZipReader&) = delete;
  TVelZipReader& operator=(const TVelZipReader&) = delete;

  QStringList EntryNames() const { return FNames; }
  bool Contains(const QString& name) const { return FNames.contains(name); }
  // The uncompressed size the archive's directory gives for an entry (the
  // content read never passes it); -1 when the entry is missing or has no
  // size.
  qint64 EntrySize(const QString& name) const;
  // The uncompressed content of an entry; raises EVelStreamError when the
  // entry is missing, encrypted, damaged or larger than maxSize.
  QByteArray Read(const QString& name, qint64 maxSize = qint64(256) * 1024 * 1024) const;

private:
  struct TArchive;
  std::unique_ptr<TArchive> FArchive;
  QStringList FNames;  // by entry index
};
