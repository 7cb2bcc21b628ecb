#include "core/VelZlib.h"

#include "core/VelError.h"

#include <zlib.h>

QByteArray VelDeflate(const QByteArray& data) {
  uLongf bound = compressBound(uLong(data.size()));
  QByteArray out(qsizetype(bound), Qt::Uninitialized);
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &bound,
                           reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK) throw EVelStreamError(QStringLiteral("数据压缩失败。"));
  out.resize(qsizetype(bound));
  return out;
}

QByteArray VelInflate(const QByteArray& data, qsizetype maxSize) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw EVelStreamError(QStringLiteral("数据解压失败。"));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  zs.avail_in = uInt(data.size());
  QByteArray out;
  char chunk[64 * 1024];
  int rc = Z_OK;
  do {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR) {  // no progress possible: the input ended early
      inflateEnd(&zs);
      throw EVelStreamError(QStringLiteral("数据解压失败：压缩数据不完整。"));
    }
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&zs);
      throw EVelStreamError(QStringLiteral("数据解压失败：压缩数据无效。"));
    }
    const qsizetype produced = qsizetype(sizeof chunk - zs.avail_out);
    if (out.size() + produced > maxSize) {
      inflateEnd(&zs);
      throw EVelStreamError(QStringLiteral("数据解压失败：解压后的数据超过允许的大小。"));
    }
    out.append(chunk, produced);
    if (rc != Z_STREAM_END && zs.avail_in == 0 && produced == 0) {
      inflateEnd(&zs);
      throw EVelStreamError(QStringLiteral("数据解压失败：压缩数据不完整。"));
    }
  } while (rc != Z_STREAM_END);
  inflateEnd(&zs);
  return out;
}
