#pragma once
// An in-memory stream of length-prefixed values that a transporter carries
// as one STREAM block. Each item is a 10-byte decimal length field
// (left-padded with "0") followed by that many bytes.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

class TVelCommandStream {
public:
  bool IsEmpty() const { return FStream.isEmpty(); }
  const QByteArray& Bytes() const { return FStream; }

  // Empties the stream.
  void PrepareWrite();
  // Moves to the start.
  void PrepareRead() { FPosition = 0; }
  // Empties, then copies the given bytes in.
  void LoadFormStream(const QByteArray& Stream);
  // Copies the whole content to Stream (replacing what it held).
  void SaveToStream(QByteArray& Stream);

  void WriteString(const QString& Value);
  void WriteInteger(qint64 Value);
  // General format, up to 15 significant digits, decimal point ".".
  void WriteFloat(double Value);
  // Days since 1899-12-30, the fraction being the time of day.
  void WriteDateTime(const QDateTime& Value);
  // No bytes give an item of length 0.
  void WriteStream(const QByteArray& AStream);
  // The recordset persisted and deflated; Empty, Null or no recordset give
  // an item of length 0.
  void WriteRecordset(const QVariant& Value);

  QString ReadString(const QString& Default = QString());
  qint64 ReadInteger(qint64 Default);
  double ReadFloat(double Default);
  QDateTime ReadDateTime(const QDateTime& Default);
  // False when AStream is missing, at the end of the stream, or for an item
  // of length 0 (whose field is consumed); otherwise appends the item.
  bool ReadStream(QByteArray* AStream);
  // Empty for an empty item or at the end.
  QVariant ReadRecordset();

  bool AtEnd() const { return FPosition >= FStream.size(); }

private:
  void WriteItem(const QByteArray& bytes);
  // Reads a length field; -1 at the end of the stream.
  qint64 ReadLength();
  QByteArray ReadBytes(qint64 count);

  QByteArray FStream;
  qsizetype FPosition = 0;
};

// Days since 1899-12-30 and back (local time, fraction = time of day). A
// number too large to be a date (or not finite) gives an invalid QDateTime.
double VelDateTimeToDays(const QDateTime& value);
QDateTime VelDaysToDateTime(double days);
