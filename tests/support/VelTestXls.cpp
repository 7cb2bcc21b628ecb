/*
 * Builds an .xls workbook in memory and writes it out in one go. VelWriteTestXls gathers the
 * distinct strings, lays out the global records and then each sheet's records behind them in one
 * stream, and patches each sheet's position into the globals once it is known. CompoundFile then
 * wraps that stream in sectors with a header, a FAT and a directory. Sizes are not checked, so the
 * workbooks have to stay small.
 */
#include "VelTestXls.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QtEndian>
#include <cstring>

namespace {

void Put16(QByteArray& b, quint16 v) {
  char d[2];
  qToLittleEndian(v, d);
  b.append(d, 2);
}
void Put32(QByteArray& b, quint32 v) {
  char d[4];
  qToLittleEndian(v, d);
  b.append(d, 4);
}
void PutDouble(QByteArray& b, double v) {
  // The bits are copied into an integer so that their byte order can be set like that of the other
  // values.
  quint64 bits;
  std::memcpy(&bits, &v, 8);
  char d[8];
  qToLittleEndian(bits, d);
  b.append(d, 8);
}
// The size field has 16 bits, and BIFF8 allows 8224 data bytes a record. No CONTINUE records are
// written, so the shared strings together must stay within that.
void Record(QByteArray& b, quint16 type, const QByteArray& data) {
  Put16(b, type);
  Put16(b, quint16(data.size()));
  b.append(data);
}
// A string as BIFF8 writes it: UTF-16 with the high-byte flag.
QByteArray Utf16(const QString& s, bool longCount) {
  // A sheet name has a one-byte count, so at most 255 UTF-16 units; shared strings have a two-byte
  // one.
  QByteArray b;
  if (longCount) Put16(b, quint16(s.size()));
  else b.append(char(s.size()));
  b.append(char(1));
  for (const QChar c : s) Put16(b, c.unicode());
  return b;
}
// The kind tells the substreams apart: 0x0005 opens the globals, 0x0010 each sheet.
QByteArray Bof(quint16 kind) {
  QByteArray d;
  Put16(d, 0x0600);
  Put16(d, kind);
  Put16(d, 0x0DBB);
  Put16(d, 0x07CC);
  Put32(d, 0);
  Put32(d, 0x06);
  return d;
}
QByteArray Xf(quint16 format) {
  QByteArray d;
  Put16(d, 0);       // font
  Put16(d, format);  // number format
  Put16(d, 0x0001);  // locked, a cell XF of the normal style
  d.append(QByteArray(14, '\0'));
  return d;
}

// The workbook stream inside a compound file of 512-byte sectors; the
// stream is padded past the mini-stream cutoff so only the main FAT is
// needed.
QByteArray CompoundFile(QByteArray stream) {
  const int sector = 512;
  // A stream of 1000 bytes grows to 4096, and streamSize, taken afterwards, counts this padding as
  // content.
  if (stream.size() < 4096) stream.append(QByteArray(4096 - stream.size(), '\0'));
  const quint32 streamSize = quint32(stream.size());
  // Fills the last sector: 5000 bytes get 120 more, making 10 sectors, while streamSize stays
  // 5000. The outer remainder keeps an exact multiple from gaining a whole empty sector.
  stream.append(QByteArray((sector - stream.size() % sector) % sector, '\0'));
  const quint32 streamSectors = quint32(stream.size() / sector);
  // Sector 0 is the FAT, the stream follows from sector 1 and the directory comes last: 8 stream
  // sectors put it at sector 9. The return statement must join the parts in this order.
  const quint32 dirSector = 1 + streamSectors;
  QByteArray header;
  header.append(QByteArray::fromHex("D0CF11E0A1B11AE1"));
  header.append(QByteArray(16, '\0'));
  Put16(header, 0x003E);
  Put16(header, 0x0003);
  Put16(header, 0xFFFE);
  // The sector size as a power of two: 2 to the 9th is 512.
  Put16(header, 9);
  Put16(header, 6);
  header.append(QByteArray(6, '\0'));
  Put32(header, 0);           // directory sectors (version 3)
  Put32(header, 1);           // FAT sectors
  Put32(header, dirSector);   // first directory sector
  Put32(header, 0);           // transaction
  Put32(header, 4096);        // mini-stream cutoff
  Put32(header, 0xFFFFFFFE);  // no mini FAT
  Put32(header, 0);
  Put32(header, 0xFFFFFFFE);  // no DIFAT sectors
  Put32(header, 0);
  Put32(header, 0);  // the FAT is sector 0
  // The header has room for 109 FAT sector numbers; the unused 108 are marked free, which also
  // brings it to exactly 512 bytes.
  for (int i = 1; i < 109; ++i) Put32(header, 0xFFFFFFFF);
  QByteArray fat;
  Put32(fat, 0xFFFFFFFD);
  // Each entry names the sector that follows it, and the last one ends the chain: for 8 sectors,
  // entries 1 to 7 hold 2 to 8. The FAT must fit one sector of 128 entries, which leaves 126 for
  // the stream, or 64512 bytes.
  for (quint32 s = 1; s <= streamSectors; ++s) Put32(fat, s == streamSectors ? 0xFFFFFFFE : s + 1);
  Put32(fat, 0xFFFFFFFE);  // the directory
  while (fat.size() < sector) Put32(fat, 0xFFFFFFFF);
  // One directory entry of 128 bytes, so four fill a sector. The name field takes 64 bytes with
  // its terminator, and the length counts that too: 18 for "Workbook".
  auto entry = [](const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
    QByteArray e;
    for (const QChar c : name) Put16(e, c.unicode());
    e.append(QByteArray(64 - e.size(), '\0'));
    Put16(e, quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2));
    e.append(char(type));
    e.append(char(1));  // black
    Put32(e, 0xFFFFFFFF);
    Put32(e, 0xFFFFFFFF);
    Put32(e, child);
    e.append(QByteArray(16 + 4 + 16, '\0'));
    Put32(e, start);
    Put32(e, size);
    Put32(e, 0);
    return e;
  };
  // The root's child is entry 1, the workbook stream, which starts at sector 1. Two empty entries
  // fill up the sector.
  QByteArray dir = entry(QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0) + entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 1, streamSize) +
                   entry(QString(), 0, 0xFFFFFFFF, 0, 0) + entry(QString(), 0, 0xFFFFFFFF, 0, 0);
  return header + fat + stream + dir;
}

}  // namespace

bool VelWriteTestXls(const QString& FileName, const QVector<TVelTestXlsSheet>& Sheets) {
  // Shared strings of every sheet.
  QStringList strings;
  QHash<QString, int> index;
  int total = 0;
  for (const TVelTestXlsSheet& s : Sheets)
    for (const QVariantList& row : s.Rows)
      for (const QVariant& v : row)
        if (v.typeId() == QMetaType::QString) {
          // Counts every text cell, while strings keeps each text once: cells a, b, a give a total
          // of 3, two strings and the indexes 0, 1, 0.
          ++total;
          if (!index.contains(v.toString())) {
            index.insert(v.toString(), int(strings.size()));
            strings << v.toString();
          }
        }
  QByteArray globals;
  Record(globals, 0x0809, Bof(0x0005));
  Record(globals, 0x0042, QByteArray::fromHex("B004"));  // code page 1200
  Record(globals, 0x0022, QByteArray::fromHex("0000"));  // 1900 dates
  // These take the indexes 0 to 15, so the date format added next is 16. The cells below refer to
  // 15 and 16 by position.
  for (int i = 0; i < 16; ++i) Record(globals, 0x00E0, Xf(0));
  Record(globals, 0x00E0, Xf(14));                       // XF 16: a date
  QByteArray sst;
  Put32(sst, quint32(total));
  Put32(sst, quint32(strings.size()));
  for (const QString& s : std::as_const(strings)) sst.append(Utf16(s, true));
  Record(globals, 0x00FC, sst);
  // The sheets' directory: offsets filled in once the sheets are laid out.
  QVector<int> offsetAt;
  for (const TVelTestXlsSheet& s : Sheets) {
    QByteArray d;
    Put32(d, 0);
    d.append(char(0));
    d.append(char(0));
    d.append(Utf16(s.Name, false));
    // The position of the four zero bytes put first into d, past the record's own type and size of
    // two bytes each.
    offsetAt << int(globals.size()) + 4;
    Record(globals, 0x0085, d);
  }
  Record(globals, 0x000A, QByteArray());
  QByteArray stream = globals;
  for (int i = 0; i < Sheets.size(); ++i) {
    const quint32 at = quint32(stream.size());
    // The globals open the stream, so an offset noted in them is valid here as well.
    qToLittleEndian(at, stream.data() + offsetAt[i]);
    const TVelTestXlsSheet& s = Sheets[i];
    int columns = 0;
    for (const QVariantList& row : s.Rows) columns = std::max(columns, int(row.size()));
    Record(stream, 0x0809, Bof(0x0010));
    QByteArray dim;
    // The used area: first row, one past the last row, first column, one past the last column.
    Put32(dim, 0);
    Put32(dim, quint32(s.Rows.size()));
    Put16(dim, 0);
    Put16(dim, quint16(columns));
    Put16(dim, 0);
    Record(stream, 0x0200, dim);
    for (int r = 0; r < s.Rows.size(); ++r)
      for (int c = 0; c < s.Rows[r].size(); ++c) {
        const QVariant& v = s.Rows[r][c];
        // No record is written, but c still advances, so the cells after a gap keep their columns.
        if (!v.isValid()) continue;
        QByteArray d;
        Put16(d, quint16(r));
        Put16(d, quint16(c));
        if (v.typeId() == QMetaType::QString) {
          Put16(d, 15);
          Put32(d, quint32(index.value(v.toString())));
          Record(stream, 0x00FD, d);
        } else if (v.typeId() == QMetaType::QDate) {
          Put16(d, 16);
          // Counting from 30 December 1899 gives Excel's day numbers from 1 March 1900 (61) on,
          // since Excel also counts a 29 February 1900.
          PutDouble(d, double(QDate(1899, 12, 30).daysTo(v.toDate())));
          Record(stream, 0x0203, d);
        } else {
          Put16(d, 15);
          PutDouble(d, v.toDouble());
          Record(stream, 0x0203, d);
        }
      }
    Record(stream, 0x000A, QByteArray());
  }
  QFile f(FileName);
  if (!f.open(QIODevice::WriteOnly)) return false;
  return f.write(CompoundFile(stream)) >= 0;
}
