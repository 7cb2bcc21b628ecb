/*
 * Turns comma text into a list of phrases and back, and compares phrases without regard to
 * capitals.
 */
#include "controls/VelCommaText.h"

QStringList VelCommaSplit(const QString& text) {
  QStringList items;
  const qsizetype n = text.size();
  qsizetype i = 0;
  // Each pass steps past its comma, and an item without one sets i to n + 1, which ends the loop.
  // Empty text gives one empty item, which is dropped.
  while (i <= n) {
    while (i < n && text[i].isSpace()) ++i;
    QString item;
    if (i < n && text[i] == u'"') {
      // A quoted item: up to the closing quote, "" stands for one quote.
      ++i;
      while (i < n) {
        // Without a closing quote the item runs to the end of the text, commas included.
        if (text[i] == u'"') {
          if (i + 1 < n && text[i + 1] == u'"') {
            item += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      // Anything between the closing quote and the next comma belongs to it.
      const qsizetype comma = text.indexOf(u',', i);
      const qsizetype end = comma < 0 ? n : comma;
      // For example "a,b" c,d in comma text gives the two items a,b c and d.
      item += text.mid(i, end - i);
      i = end + 1;
    } else {
      const qsizetype comma = text.indexOf(u',', i);
      const qsizetype end = comma < 0 ? n : comma;
      item = text.mid(i, end - i);
      i = end + 1;
    }
    item = item.trimmed();
    if (!item.isEmpty()) items << item;
  }
  return items;
}

QString VelCommaJoin(const QStringList& items) {
  QStringList out;
  out.reserve(items.size());
  for (const QString& item : items) {
    if (item.contains(u',') || item.startsWith(u'"')) {
      QString quoted = item;
      // Inner quotes are doubled before the outer ones are added, so that VelCommaSplit can tell
      // them from the closing quote.
      quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
      out << u'"' + quoted + u'"';
    } else {
      out << item;
    }
  }
  return out.join(u',');
}

bool VelCommaSame(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

int VelCommaIndexOf(const QStringList& items, const QString& item) {
  for (int i = 0; i < items.size(); ++i)
    if (VelCommaSame(items[i], item)) return i;
  return -1;
}
