/*
 * Converts values to and from fixed text formats that do not depend on the user's locale.
 */
#include "editors/VelEditValues.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

QString VelValueText(const QVariant& Value) {
  switch (Value.metaType().id()) {
    case QMetaType::QDate: return Value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return Value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: return Value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Double:
    // Gives the fewest digits that still read back as the same double, and 'f' keeps exponents
    // out.
    case QMetaType::Float: return QLocale::c().toString(Value.toDouble(), 'f', QLocale::FloatingPointShortest);
    default: return Value.toString();
  }
}

double VelFixedNumber(const QString& Text, bool* Ok) { return QLocale::c().toDouble(Text.trimmed(), Ok); }

QVariant VelFixedDateTime(const QString& Text) {
  const QString t = Text.trimmed();
  // Each format must match the whole text, so "2024-05-01" fails all three here and comes back
  // below as a QDate, while "2024-05-01 08:30" gives a QDateTime.
  for (const char* f : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-ddThh:mm:ss"}) {
    const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
    if (dt.isValid()) return dt;
  }
  const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
  if (d.isValid()) return d;
  for (const char* f : {"hh:mm:ss", "hh:mm"}) {
    const QTime tm = QTime::fromString(t, QString::fromLatin1(f));
    if (tm.isValid()) return tm;
  }
  return QVariant();
}
