/*
 * Converts between the semicolon-separated receiver text and name/address pairs, and prepares fax
 * numbers and CSV lines for the fax program. VelParseReceivers builds on VelReceiverItems, and
 * VelReceiverItem writes one item in the form both can read back.
 */
#include "modules/hr/VelReceiverList.h"

#include <QStringConverter>

QStringList VelReceiverItems(const QString& Text) {
  QStringList items;
  for (const QString& part : Text.split(QLatin1Char(';'))) {
    const QString item = part.trimmed();
    if (!item.isEmpty()) items << item;
  }
  return items;
}

QList<TVelReceiver> VelParseReceivers(const QString& Text) {
  QList<TVelReceiver> list;
  for (const QString& item : VelReceiverItems(Text)) {
    const qsizetype open = item.indexOf(QLatin1Char('<'));
    const qsizetype close = item.indexOf(QLatin1Char('>'));
    TVelReceiver r;
    r.Name = open >= 0 ? item.left(open).trimmed() : QString();
    // "Li<123>" has "<" at 2 and ">" at 6, so mid(3, 3) gives "123". Without a ">" after the "<",
    // the whole item becomes the address, though the name is still cut off before "<".
    r.Address = (open >= 0 && close > open) ? item.mid(open + 1, close - open - 1).trimmed() : item;
    if (!r.Address.isEmpty()) list << r;
  }
  return list;
}

QString VelReceiverItem(const QString& Name, const QString& Address) {
  return QStringLiteral("%1<%2>;").arg(Name.trimmed(), Address.trimmed());
}

void VelSplitFax(const QString& Fax, QString& AreaCode, QString& Number) {
  const QString text = Fax.trimmed();
  const qsizetype dash = text.indexOf(QLatin1Char('-'));
  // Only the first dash splits: "010-555-01" gives "010" and "555-01".
  AreaCode = dash >= 0 ? text.left(dash).trimmed() : QString();
  Number = dash >= 0 ? text.mid(dash + 1).trimmed() : text;
}

int VelAreaCodeValue(const QString& AreaCode) {
  bool ok = false;
  // Leading zeros are lost: "010" becomes 10. Negative and overflowing values give 0.
  const int value = AreaCode.trimmed().toInt(&ok);
  return ok && value >= 0 ? value : 0;
}

const QStringList& VelFaxContactColumns() {
  static const QStringList columns{QStringLiteral("name"),     QStringLiteral("ic"),        QStringLiteral("ldc"),
                                   QStringLiteral("fax"),      QStringLiteral("account"),   QStringLiteral("extension"),
                                   QStringLiteral("phone"),    QStringLiteral("email"),     QStringLiteral("address"),
                                   QStringLiteral("postcode"), QStringLiteral("company"),   QStringLiteral("dev_type"),
                                   QStringLiteral("flag")};
  return columns;
}

QByteArray VelCsvLine(const QStringList& Values) {
  QStringList cells;
  for (QString v : Values) {
    // Blanks at either end also call for quotes, so that a reader does not drop them.
    if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n')) || v.contains(QLatin1Char('\r')) ||
        v != v.trimmed()) {
      // Inner quotes are doubled before the outer pair is added, or that pair would be doubled
      // too: a"b becomes "a""b".
      v.replace(QLatin1Char('"'), QLatin1String("\"\""));
      v = QLatin1Char('"') + v + QLatin1Char('"');
    }
    cells << v;
  }
  QStringEncoder gb18030("GB18030");
  return QByteArray(gb18030.encode(cells.join(QLatin1Char(',')) + QStringLiteral("\r\n")));
}
