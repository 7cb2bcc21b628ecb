#include "platform/office/VelZipReader.h"

#include "base/VelError.h"

#include <QFile>
#include <zlib.h>

namespace VelZipReader {

constexpr quint32 EndOfDirectorySig = 0x06054b50;
constexpr quint32 DirectoryEntrySig = 0x02014b50;
constexpr quint32 LocalHeaderSig = 0x04034b50;
constexpr qint64 MaxArchiveSize = qint64(1024) * 1024 * 1024;

[[noreturn]] void Fail(const QString& what) { throw EVelStreamError(QStringLiteral("无法读取压缩文件：") + what); }

quint16 U16(const QByteArray& d, qint64 at) {
  if (at < 0 || at + 2 > d.size()) Fail(QStringLiteral("文件不完整"));
  const auto* p = reinterpret_cast<const uchar*>(d.constData()) + at;
  return quint16(p[0] | (p[1] << 8));
}
quint32 U32(const QByteArray& d, qint64 at) { return quint32(U16(d, at)) | (quint32(U16(d, at + 2)) << 16); }

}  // namespace VelZipReader

using namespace VelZipReader;

TVelZipReader::TVelZipReader(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) Fail(fileName);
  if (f.size() > MaxArchiveSize) Fail(QStringLiteral("文件过大"));
  FData = f.readAll();
  // The end record sits in the last 22 bytes plus a comment of at most 64 KB.
  qint64 end = -1;
  for (qint64 at = FData.size() - 22; at >= 0 && at >= FData.size() - 22 - 65535; --at)
    if (U32(FData, at) == EndOfDirectorySig) {
      end = at;
      break;
    }
  if (end < 0) Fail(QStringLiteral("不是压缩文件"));
  const int count = U16(FData, end + 10);
  const quint32 dirSize = U32(FData, end + 12);
  const quint32 dirOffset = U32(FData, end + 16);
  if (qint64(dirOffset) + dirSize > end) Fail(QStringLiteral("目录损坏"));
  qint64 at = dirOffset;
  for (int i = 0; i < count; ++i) {
    if (U32(FData, at) != DirectoryEntrySig) Fail(QStringLiteral("目录损坏"));
    TEntry e;
    e.Flags = U16(FData, at + 8);
    e.Method = U16(FData, at + 10);
    e.Crc = U32(FData, at + 16);
    e.CompressedSize = U32(FData, at + 20);
    e.Size = U32(FData, at + 24);
    const int nameLen = U16(FData, at + 28);
    const int extraLen = U16(FData, at + 30);
    const int commentLen = U16(FData, at + 32);
    e.LocalOffset = U32(FData, at + 42);
    if (at + 46 + nameLen > FData.size()) Fail(QStringLiteral("目录损坏"));
    const QByteArray rawName = FData.mid(at + 46, nameLen);
    // Bit 11: the name is UTF-8; otherwise the old code page (GB18030 here).
    e.Name = (e.Flags & 0x800) ? QString::fromUtf8(rawName) : QString::fromLocal8Bit(rawName);
    FEntries.push_back(e);
    at += 46 + nameLen + extraLen + commentLen;
  }
}

QStringList TVelZipReader::EntryNames() const {
  QStringList names;
  for (const TEntry& e : FEntries) names << e.Name;
  return names;
}

int TVelZipReader::FindEntry(const QString& name) const {
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (FEntries[i].Name == name) return int(i);
  return -1;
}

QByteArray TVelZipReader::Read(const QString& name, qint64 maxSize) const {
  const int i = FindEntry(name);
  if (i < 0) Fail(QStringLiteral("缺少 ") + name);
  const TEntry& e = FEntries[size_t(i)];
  if (e.Flags & 0x1) Fail(name + QStringLiteral(" 已加密"));
  if (e.Size > maxSize) Fail(name + QStringLiteral(" 过大"));
  if (U32(FData, e.LocalOffset) != LocalHeaderSig) Fail(name);
  const qint64 dataAt = qint64(e.LocalOffset) + 30 + U16(FData, e.LocalOffset + 26) + U16(FData, e.LocalOffset + 28);
  if (dataAt + e.CompressedSize > FData.size()) Fail(name + QStringLiteral(" 不完整"));
  const auto* src = reinterpret_cast<const Bytef*>(FData.constData() + dataAt);
  QByteArray out;
  if (e.Method == 0) {
    if (e.CompressedSize != e.Size) Fail(name);
    out = QByteArray(reinterpret_cast<const char*>(src), e.Size);
  } else if (e.Method == 8) {
    out.resize(e.Size);
    char none = 0;  // a valid output pointer for an empty entry
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) Fail(name);
    z.next_in = const_cast<Bytef*>(src);
    z.avail_in = e.CompressedSize;
    z.next_out = reinterpret_cast<Bytef*>(e.Size ? out.data() : &none);
    z.avail_out = e.Size;
    const int rc = inflate(&z, Z_FINISH);
    const uLong produced = z.total_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END || produced != e.Size) Fail(name + QStringLiteral(" 已损坏"));
  } else {
    Fail(name + QStringLiteral(" 的压缩方式不受支持"));
  }
  if (crc32(0L, reinterpret_cast<const Bytef*>(out.constData()), uInt(out.size())) != e.Crc)
    Fail(name + QStringLiteral(" 校验失败"));
  return out;
}
