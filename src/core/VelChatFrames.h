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

// Bytes as they arrive, taken apart into lines and blocks. A command is
// read whole or not at all: the reads move a cursor, Commit drops what was
// read, Rewind goes back to the start of the command when part of it has
// not arrived yet.
//
//   reader.Append(socket->readAll());
//   for (;;) {
//     reader.Rewind();
//     QString command, sender;
//     QByteArray content;
//     if (!reader.NextLine(command)) return;
//     if (command == "CHAT" && !(reader.NextLine(sender) && reader.NextStream(content, kMax))) return;
//     reader.Commit();
//     ...
//   }
class TVelChatReader {
public:
  void Append(const QByteArray& Bytes) { FBuffer += Bytes; }
  // The next whole line (without its end); false while none is complete.
  // Raises EVelError for a line over kMaxLine bytes.
  bool NextLine(QString& Line);
  // The next Size bytes; false while fewer have arrived.
  bool NextBytes(qint64 Size, QByteArray& Bytes);
  // A STREAM block; raises EVelError for a wrong marker, a size that is no
  // number or one over MaxSize.
  bool NextStream(QByteArray& Content, qint64 MaxSize);
  // A string-list block; raises EVelError for a wrong start marker or
  // more than MaxItems strings.
  bool NextStrings(QStringList& Items, int MaxItems = 100000);
  void Commit();
  void Rewind() { FPos = 0; }
  qint64 Buffered() const { return FBuffer.size(); }
  void Clear() {
    FBuffer.clear();
    FPos = 0;
  }

private:
  QByteArray FBuffer;
  qsizetype FPos = 0;
};
