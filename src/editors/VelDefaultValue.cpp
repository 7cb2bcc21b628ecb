/*
 * Turns the default text of an edit into the value shown, in two steps: placeholders first, then
 * date macros.
 */
#include "editors/VelDefaultValue.h"

#include "base/VelClock.h"
#include "core/VelParameters.h"

QString VelExpandDefaultValue(const TVelParameters& Global, const TVelParameters* Session, const QString& Text) {
  const QString s = Global.ReplacePlaceholders(Session, Text);
  // This test runs on the filled text, so a parameter whose value is "$d" is expanded as well.
  if (!s.startsWith(u'$')) return s;
  const QString macro = s.toLower();
  // The clock is read once, so both halves of "$dt" belong to the same moment.
  const QDateTime now = VelNow();
  if (macro == QLatin1String("$d")) return now.date().toString(QStringLiteral("yyyy-MM-dd"));
  if (macro == QLatin1String("$t")) return now.time().toString(QStringLiteral("hh:mm:ss"));
  if (macro == QLatin1String("$dt")) return now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  if (macro == QLatin1String("$yyyy")) return QString::number(now.date().year());
  if (macro == QLatin1String("$mm")) return QStringLiteral("%1").arg(now.date().month(), 2, 10, QLatin1Char('0'));
  if (macro == QLatin1String("$dd")) return QStringLiteral("%1").arg(now.date().day(), 2, 10, QLatin1Char('0'));
  return QString();
}
