/*
 * Builds chat frames as bytes and takes them apart again from a buffer that fills as data arrives.
 * The block readers are made of NextLine and NextBytes, which share the FPos cursor. A false
 * answer means more data is needed and may leave the cursor inside a block, so the caller rewinds
 * before trying again and commits only after a whole command.
 */
#include "core/VelChatFrames.h"

#include "base/VelError.h"

#include <QRegularExpression>

namespace VelChatFrames {

QByteArray Line(const QString& Text) { return Text.toUtf8() + "\r\n"; }

QByteArray Stream(const QByteArray& Content) {
  return Line(QStringLiteral("STREAM")) + Line(QString::number(Content.size())) + Content;
}

QByteArray Strings(const QStringList& Items) {
  static const QRegularExpression marker(QStringLiteral("^\\\\*STRINGEND$"));
  QByteArray out = Line(QStringLiteral("STRINGBEGIN"));
  // STRINGEND travels as \STRINGEND, and \STRINGEND as \\STRINGEND, so no item can be taken for
  // the end; RestoreListString removes one backslash.
  for (const QString& s : Items) out += Line(marker.match(s).hasMatch() ? QStringLiteral("\\") + s : s);
  return out + Line(QStringLiteral("STRINGEND"));
}

QString RestoreListString(const QString& Line) {
  static const QRegularExpression escaped(QStringLiteral("^\\\\+STRINGEND$"));
  return escaped.match(Line).hasMatch() ? Line.mid(1) : Line;
}

}  // namespace VelChatFrames

bool TVelChatReader::NextLine(QString& Line) {
  const qsizetype lf = FBuffer.indexOf('\n', FPos);
  if (lf < 0) {
    // Checked without a line end too, or a sender that leaves it out would grow the buffer without
    // limit.
    if (FBuffer.size() - FPos > VelChatFrames::kMaxLine) throw EVelError(QStringLiteral("聊天服务的行过长。"));
    return false;
  }
  if (lf - FPos > VelChatFrames::kMaxLine) throw EVelError(QStringLiteral("聊天服务的行过长。"));
  QByteArray raw = FBuffer.mid(FPos, lf - FPos);
  FPos = lf + 1;
  if (raw.endsWith('\r')) raw.chop(1);
  Line = QString::fromUtf8(raw);
  return true;
}

bool TVelChatReader::NextBytes(qint64 Size, QByteArray& Bytes) {
  if (FBuffer.size() - FPos < Size) return false;
  Bytes = FBuffer.mid(FPos, Size);
  FPos += Size;
  return true;
}

bool TVelChatReader::NextStream(QByteArray& Content, qint64 MaxSize) {
  QString marker, size;
  if (!NextLine(marker)) return false;
  if (marker != QLatin1String("STREAM")) throw EVelError(QStringLiteral("错误的文件流标志"));
  if (!NextLine(size)) return false;
  bool ok = false;
  const qint64 n = size.trimmed().toLongLong(&ok);
  if (!ok || n < 0 || n > MaxSize) throw EVelError(QStringLiteral("错误的文件流长度"));
  return NextBytes(n, Content);
}

bool TVelChatReader::NextStrings(QStringList& Items, int MaxItems) {
  QString line;
  if (!NextLine(line)) return false;
  if (line != QLatin1String("STRINGBEGIN")) throw EVelError(QStringLiteral("错误的字符串开始标记"));
  Items.clear();
  for (;;) {
    if (!NextLine(line)) return false;
    if (line == QLatin1String("STRINGEND")) return true;
    // Tested after the end marker, so a list of exactly MaxItems strings still passes.
    if (Items.size() >= MaxItems) throw EVelError(QStringLiteral("用户列表过长。"));
    Items << VelChatFrames::RestoreListString(line);
  }
}

void TVelChatReader::Commit() {
  FBuffer.remove(0, FPos);
  FPos = 0;
}
