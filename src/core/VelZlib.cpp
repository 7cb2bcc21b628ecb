#include "core/VelZlib.h"

#include "core/VelError.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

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
  const auto fail = [&zs](const QString& text) {
    inflateEnd(&zs);
    throw EVelStreamError(text);
  };
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  zs.avail_in = uInt(data.size());
  // Inflate straight into the result and grow it geometrically: appending
  // small chunks to a QByteArray reallocates and copies on every append.
  // One byte beyond maxSize is allowed so that an oversized result shows.
  const qsizetype limit = maxSize < std::numeric_limits<qsizetype>::max() ? maxSize + 1 : maxSize;
  QByteArray out(std::min(limit, std::max<qsizetype>(qsizetype(64) * 1024, data.size() * 4)), Qt::Uninitialized);
  qsizetype total = 0;
  int rc = Z_OK;
  do {
    if (total == out.size()) {
      if (out.size() >= limit) fail(QStringLiteral("数据解压失败：解压后的数据超过允许的大小。"));
      out.resize(std::min(limit, out.size() * 2));
    }
    const qsizetype room = std::min<qsizetype>(out.size() - total, std::numeric_limits<uInt>::max());
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + total);
    zs.avail_out = uInt(room);
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR)  // no progress possible: the input ended early
      fail(QStringLiteral("数据解压失败：压缩数据不完整。"));
    if (rc != Z_OK && rc != Z_STREAM_END) fail(QStringLiteral("数据解压失败：压缩数据无效。"));
    const qsizetype produced = room - qsizetype(zs.avail_out);
    total += produced;
    if (total > maxSize) fail(QStringLiteral("数据解压失败：解压后的数据超过允许的大小。"));
    if (rc != Z_STREAM_END && zs.avail_in == 0 && produced == 0)
      fail(QStringLiteral("数据解压失败：压缩数据不完整。"));
  } while (rc != Z_STREAM_END);
  inflateEnd(&zs);
  out.truncate(total);
  return out;
}
