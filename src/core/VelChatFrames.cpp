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
  for (const QString& s : Items) out += Line(marker.match(s).hasMatch() ? QStringLiteral("\\") + s : s);
  return out + Line(QStringLiteral("STRINGEND"));
}

QString RestoreListString(const QString& Line) {
  static const QRegularExpression escaped(QStringLiteral("^\\\\+STRINGEND$"));
  return escaped.match(Line).hasMatch() ? Line.mid(1) : Line;
}

}  // namespace VelChatFrames

bool TVelChatReader::NextLine(QString& Line) {
  const qsizetype lf = FBuffer.indexOf('\n');
  if (lf < 0) {
    if (FBuffer.size() > VelChatFrames::kMaxLine) throw EVelError(QStringLiteral("聊天服务的行过长。"));
    return false;
  }
  if (lf > VelChatFrames::kMaxLine) throw EVelError(QStringLiteral("聊天服务的行过长。"));
  QByteArray raw = FBuffer.left(lf);
  FBuffer.remove(0, lf + 1);
  if (raw.endsWith('\r')) raw.chop(1);
  Line = QString::fromUtf8(raw);
  return true;
}

bool TVelChatReader::NextBytes(qint64 Size, QByteArray& Bytes) {
  if (FBuffer.size() < Size) return false;
  Bytes = FBuffer.left(Size);
  FBuffer.remove(0, Size);
  return true;
}
