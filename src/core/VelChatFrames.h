#pragma once
// The frames of the chat service's lines, for peers that read as data
// arrives: a line of UTF-8 text ended by CR LF (LF alone is taken), a
// STREAM block ("STREAM", the byte count, the bytes) and a string-list
// block ("STRINGBEGIN", one line per string, "STRINGEND"; a string that
// reads as the end marker, with any number of backslashes before it,
// travels with one backslash more).
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace VelChatFrames {

constexpr int kMaxLine = 16 * 1024;

QByteArray Line(const QString& Text);
QByteArray Stream(const QByteArray& Content);
QByteArray Strings(const QStringList& Items);
// A list line as the sender meant it.
QString RestoreListString(const QString& Line);

}  // namespace VelChatFrames

// Bytes as they arrive, taken apart into lines and blocks.
class TVelChatReader {
public:
  void Append(const QByteArray& Bytes) { FBuffer += Bytes; }
  // The next whole line (without its end); false while none is complete.
  // Raises EVelError when the buffer holds more than kMaxLine bytes without
  // a line end.
  bool NextLine(QString& Line);
  // The next Size bytes; false while fewer have arrived.
  bool NextBytes(qint64 Size, QByteArray& Bytes);
  qint64 Buffered() const { return FBuffer.size(); }
  void Clear() { FBuffer.clear(); }

private:
  QByteArray FBuffer;
};
