/*
 * Packs values one after another into a byte buffer and reads them back in the same order. Writing
 * funnels through WriteItem, which puts the length in front of the bytes; numbers and dates travel
 * as text, recordsets as deflated bytes. Items carry no type tag, so a reader must call the Read
 * methods in the order the writer used, and call PrepareRead first, because writing and loading
 * both leave FPosition at the end.
 */
#include "core/VelCommandStream.h"

#include "base/VelError.h"
#include "core/VelZlib.h"
#include "platform/ado/VelRecordset.h"

#include <cmath>
#include <limits>

namespace VelCommandStreamImpl {
constexpr int kLengthField = 10;
const QDate kDayZero(1899, 12, 30);
}  // namespace VelCommandStreamImpl

using namespace VelCommandStreamImpl;

double VelDateTimeToDays(const QDateTime& value) {
  const double days = double(kDayZero.daysTo(value.date()));
  const double frac = double(value.time().msecsSinceStartOfDay()) / 86400000.0;
  // Before the day zero the fraction still counts forward from midnight,
  // and the whole number carries the sign (-1.25 is 1899-12-29 06:00).
  return days < 0 ? days - frac : days + frac;
}

QDateTime VelDaysToDateTime(double days) {
  // Written as a negated comparison so that NaN, which fails the comparison, is turned away along
  // with infinities and huge numbers.
  if (!(std::fabs(days) <= 1e8)) return QDateTime();
  const double whole = std::trunc(days);
  const double frac = std::fabs(days - whole);
  // Rounding can give a full 86400000 ms, which is no valid QTime; adding it to midnight rolls
  // over to the next day instead. For example 2.5 gives whole 2 and 43200000 ms, so 1900-01-01
  // 12:00.
  const int ms = int(std::llround(frac * 86400000.0));
  return QDateTime(kDayZero.addDays(qint64(whole)), QTime(0, 0)).addMSecs(ms);
}

void TVelCommandStream::PrepareWrite() {
  FStream.clear();
  FPosition = 0;
}

void TVelCommandStream::LoadFormStream(const QByteArray& Stream) {
  FStream = Stream;
  FPosition = FStream.size();
}

void TVelCommandStream::SaveToStream(QByteArray& Stream) {
  FPosition = 0;
  Stream = FStream;
  FPosition = FStream.size();
}

void TVelCommandStream::WriteItem(const QByteArray& bytes) {
  // The largest size let through, 2147483647, has ten digits and so just fills the length field.
  // The bytes "abc" are stored as 0000000003abc.
  if (bytes.size() > std::numeric_limits<qint32>::max())
    throw EVelConvertError(QStringLiteral("数据项过大，超出范围。"));
  FStream += QByteArray::number(bytes.size()).rightJustified(kLengthField, '0');
  FStream += bytes;
  FPosition = FStream.size();
}

void TVelCommandStream::WriteString(const QString& Value) { WriteItem(Value.toUtf8()); }
void TVelCommandStream::WriteInteger(qint64 Value) { WriteItem(QByteArray::number(Value)); }
void TVelCommandStream::WriteFloat(double Value) { WriteItem(QByteArray::number(Value, 'g', 15)); }
void TVelCommandStream::WriteDateTime(const QDateTime& Value) { WriteFloat(VelDateTimeToDays(Value)); }
void TVelCommandStream::WriteStream(const QByteArray& AStream) { WriteItem(AStream); }

void TVelCommandStream::WriteRecordset(const QVariant& Value) {
  const TVelRecordsetPtr rs = VarToRecordset(Value);
  WriteItem(rs ? VelDeflate(rs->SaveToBytes()) : QByteArray());
}

qint64 TVelCommandStream::ReadLength() {
  if (AtEnd()) return -1;
  const QByteArray field = ReadBytes(kLengthField);
  bool ok = false;
  const qint64 n = field.trimmed().toLongLong(&ok, 10);
  if (!ok) throw EVelStreamError(QStringLiteral("命令流的长度字段无效。"));
  return n;
}

QByteArray TVelCommandStream::ReadBytes(qint64 count) {
  if (count > FStream.size() - FPosition) throw EVelStreamError(QStringLiteral("命令流不完整。"));
  const QByteArray out = FStream.mid(FPosition, count);
  FPosition += count;
  return out;
}

QString TVelCommandStream::ReadString(const QString& Default) {
  if (AtEnd()) return Default;
  const qint64 n = ReadLength();
  // An item of length 0 gives an empty string, not Default, which is kept for the end of the
  // stream.
  return n <= 0 ? QString() : QString::fromUtf8(ReadBytes(n));
}

qint64 TVelCommandStream::ReadInteger(qint64 Default) {
  bool ok = false;
  // At the end of the stream ReadString gives an empty text, which fails to convert and so yields
  // Default; an item that is not a number is consumed and yields Default too.
  const qint64 v = ReadString().trimmed().toLongLong(&ok, 10);
  return ok ? v : Default;
}

double TVelCommandStream::ReadFloat(double Default) {
  bool ok = false;
  const double v = ReadString().trimmed().toDouble(&ok);
  return ok ? v : Default;
}

QDateTime TVelCommandStream::ReadDateTime(const QDateTime& Default) {
  bool ok = false;
  const double v = ReadString().trimmed().toDouble(&ok);
  const QDateTime value = ok ? VelDaysToDateTime(v) : QDateTime();
  return value.isValid() ? value : Default;
}

bool TVelCommandStream::ReadStream(QByteArray* AStream) {
  if (!AStream || AtEnd()) return false;
  const qint64 n = ReadLength();
  if (n < 1) return false;
  AStream->append(ReadBytes(n));
  return true;
}

QVariant TVelCommandStream::ReadRecordset() {
  QByteArray bytes;
  if (!ReadStream(&bytes)) return QVariant();
  return VarFromRecordset(TVelRecordset::LoadFromBytes(VelInflate(bytes)));
}
