#pragma once
// zlib streams (RFC 1950, as the wire and stored scripts carry them).
#include <QByteArray>

// Deflates at the default level.
QByteArray VelDeflate(const QByteArray& data);
// A block for the wire: up to VelSmallBlockBytes at the fastest level with
// small tables (a parameter string costs little to deflate that way), larger
// ones as VelDeflate. Either is an ordinary zlib stream.
inline constexpr qsizetype VelSmallBlockBytes = 16384;
QByteArray VelDeflateBlock(const QByteArray& data);
// Inflates; raises EVelStreamError on invalid or truncated data and when the
// result would exceed maxSize bytes.
QByteArray VelInflate(const QByteArray& data, qsizetype maxSize = qsizetype(512) * 1024 * 1024);
// VelInflate into out, whose room is used again (a buffer kept for repeated
// inflates allocates nothing once large enough); out holds the result, or
// anything when it raises.
void VelInflateInto(const QByteArray& data, QByteArray& out, qsizetype maxSize = qsizetype(512) * 1024 * 1024);
// The size the data inflates to, counted without keeping the result; -1
// when it would exceed maxSize. Raises EVelStreamError on invalid or
// truncated data.
qsizetype VelInflatedSize(const QByteArray& data, qsizetype maxSize);
