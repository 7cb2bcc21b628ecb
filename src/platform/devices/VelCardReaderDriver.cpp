/*
 * Converts a card block between text and its 16 bytes.
 */
#include "platform/devices/VelCardReaderDriver.h"

QByteArray VelCardBlockBytes(const QString& Data) {
  QByteArray bytes = Data.left(16).toLatin1();
  // "AB" gets 14 NULs; a full text gets none.
  bytes.append(QByteArray(16 - bytes.size(), '\0'));
  return bytes;
}

QString VelCardBlockText(const QByteArray& Bytes) {
  const qsizetype nul = Bytes.indexOf('\0');
  return QString::fromLatin1(nul < 0 ? Bytes.left(16) : Bytes.left(qMin<qsizetype>(nul, 16)));
}
