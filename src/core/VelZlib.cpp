#include "core/VelZlib.h"

#include "base/VelError.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace VelZlibImpl {

// One deflate and one inflate state per thread, reset for every use. A
// deflate state holds about 256 KiB; making and freeing one per call made
// the allocator give the memory back to the system and fault it in again
// on every remote call.
struct TDeflater {
  z_stream Stream{};
  bool Ready = false;
  TDeflater() { Ready = deflateInit(&Stream, Z_DEFAULT_COMPRESSION) == Z_OK; }
  // A state for small blocks: the fastest level and small tables, so a
  // reset clears 4 KiB of hash table instead of 64 KiB.
  explicit TDeflater(bool) {
    Ready = deflateInit2(&Stream, Z_BEST_SPEED, Z_DEFLATED, 15, 4, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~TDeflater() {
    if (Ready) deflateEnd(&Stream);
  }
};

struct TInflater {
  z_stream Stream{};
  bool Ready = false;
  TInflater() { Ready = inflateInit(&Stream) == Z_OK; }
  ~TInflater() {
    if (Ready) inflateEnd(&Stream);
  }
};

// The most an inflate writes: one byte beyond maxSize, so that an oversized
// result shows.
qsizetype InflateLimit(qsizetype maxSize) {
  return maxSize < std::numeric_limits<qsizetype>::max() ? maxSize + 1 : maxSize;
}

// The room an inflate starts with: eight times the stream, at least 4 KiB.
qsizetype FirstInflateSize(const QByteArray& data, qsizetype maxSize) {
  return std::min(InflateLimit(maxSize), std::max<qsizetype>(qsizetype(4) * 1024, data.size() * 8));
}

}  // namespace VelZlibImpl

using namespace VelZlibImpl;

namespace VelZlibImpl {

QByteArray Deflate(TDeflater& deflater, const QByteArray& data) {
  if (!deflater.Ready || deflateReset(&deflater.Stream) != Z_OK)
    throw EVelStreamError(QStringLiteral("数据压缩失败。"));
  z_stream& zs = deflater.Stream;
  const uLong bound = deflateBound(&zs, uLong(data.size()));
  QByteArray out(qsizetype(bound), Qt::Uninitialized);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  zs.avail_in = uInt(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = uInt(bound);
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END) throw EVelStreamError(QStringLiteral("数据压缩失败。"));
  out.resize(qsizetype(zs.total_out));
  return out;
}

}  // namespace VelZlibImpl

QByteArray VelDeflate(const QByteArray& data) {
  thread_local TDeflater deflater;
  return Deflate(deflater, data);
}

namespace VelZlibImpl {

// The latest small blocks a thread deflated, with their streams. A client
// sends the same global and session parameters with every call, and a
// server often answers the same; the same bytes give the same stream, so a
// block met again is not deflated again.
struct TRecentBlocks {
  static constexpr int kCount = 4;
  QByteArray Data[kCount];
  QByteArray Stream[kCount];
  int Next = 0;

  const QByteArray* Find(const QByteArray& data) const {
    if (data.isEmpty()) return nullptr;
    for (int i = 0; i < kCount; ++i)
      if (Data[i].size() == data.size() && !Stream[i].isNull() &&
          (Data[i].constData() == data.constData() ||
           std::memcmp(Data[i].constData(), data.constData(), size_t(data.size())) == 0))
        return &Stream[i];
    return nullptr;
  }
  void Keep(const QByteArray& data, const QByteArray& stream) {
    Data[Next] = data;
    Stream[Next] = stream;
    Next = (Next + 1) % kCount;
  }
};

}  // namespace VelZlibImpl

QByteArray VelDeflateBlock(const QByteArray& data) {
  if (data.size() > VelSmallBlockBytes) return VelDeflate(data);
  thread_local TRecentBlocks recent;
  if (const QByteArray* stream = recent.Find(data)) return *stream;
  thread_local TDeflater deflater(true);
  QByteArray stream = Deflate(deflater, data);
  recent.Keep(data, stream);
  return stream;
}

namespace VelZlibImpl {

// Inflates data into Out, which holds room for the first part of the
// result, growing it geometrically: appending small chunks would reallocate
// and copy on every append. Out ends as the result.
void InflateInto(const QByteArray& data, QByteArray& out, qsizetype maxSize) {
  thread_local TInflater inflater;
  if (!inflater.Ready || inflateReset(&inflater.Stream) != Z_OK)
    throw EVelStreamError(QStringLiteral("数据解压失败。"));
  z_stream& zs = inflater.Stream;
  const auto fail = [](const QString& text) { throw EVelStreamError(text); };
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  zs.avail_in = uInt(data.size());
  // One byte beyond maxSize is allowed so that an oversized result shows.
  const qsizetype limit = InflateLimit(maxSize);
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
  out.truncate(total);
}

}  // namespace VelZlibImpl

QByteArray VelInflate(const QByteArray& data, qsizetype maxSize) {
  QByteArray out(FirstInflateSize(data, maxSize), Qt::Uninitialized);
  InflateInto(data, out, maxSize);
  return out;
}

void VelInflateInto(const QByteArray& data, QByteArray& out, qsizetype maxSize) {
  out.resize(std::max(FirstInflateSize(data, maxSize), std::min(out.capacity(), InflateLimit(maxSize))));
  InflateInto(data, out, maxSize);
}

qsizetype VelInflatedSize(const QByteArray& data, qsizetype maxSize) {
  thread_local TInflater inflater;
  if (!inflater.Ready || inflateReset(&inflater.Stream) != Z_OK)
    throw EVelStreamError(QStringLiteral("数据解压失败。"));
  z_stream& zs = inflater.Stream;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  zs.avail_in = uInt(data.size());
  char scratch[32768];
  qsizetype total = 0;
  int rc = Z_OK;
  do {
    zs.next_out = reinterpret_cast<Bytef*>(scratch);
    zs.avail_out = uInt(sizeof scratch);
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR) throw EVelStreamError(QStringLiteral("数据解压失败：压缩数据不完整。"));
    if (rc != Z_OK && rc != Z_STREAM_END) throw EVelStreamError(QStringLiteral("数据解压失败：压缩数据无效。"));
    const qsizetype produced = qsizetype(sizeof scratch) - qsizetype(zs.avail_out);
    total += produced;
    if (total > maxSize) return -1;
    if (rc != Z_STREAM_END && zs.avail_in == 0 && produced == 0)
      throw EVelStreamError(QStringLiteral("数据解压失败：压缩数据不完整。"));
  } while (rc != Z_STREAM_END);
  return total;
}
