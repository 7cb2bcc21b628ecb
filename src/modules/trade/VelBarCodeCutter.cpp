/*
 * Turns a bracket rule into an ordered list of field names and widths, then slices scanned codes
 * by it. SetRule replaces the former list; Cut reads it without changing it, so one rule serves
 * many scans.
 */
#include "modules/trade/VelBarCodeCutter.h"

#include "core/VelParameters.h"

void TVelBarCodeCutter::SetRule(const QString& Rule, const QVector<QPair<QString, QString>>& Elements) {
  FParts.Clear();
  QString part;
  bool open = false;
  for (const QChar c : Rule) {
    if (c == QLatin1Char('[')) {
      open = true;
      part.clear();
    } else if (c == QLatin1Char(']') && open) {
      open = false;
      const qsizetype colon = part.indexOf(QLatin1Char(':'));
      if (colon < 0) continue;
      QString name = part.left(colon);
      for (const auto& e : Elements)
        if (e.first.compare(name, Qt::CaseInsensitive) == 0) {
          name = e.second;
          break;
        }
      FParts.Add(name, part.mid(colon + 1));
    } else if (open) {
      part += c;
    }
  }
}

void TVelBarCodeCutter::Cut(const QString& Code, TVelParameters& Values) const {
  qsizetype pos = 0;
  for (int i = 0; i < FParts.Count(); ++i) {
    bool ok = false;
    const int width = FParts.GetValueAt(i).trimmed().toInt(&ok);
    // Widths 3 and 4 cut "1234567" into "123" and "4567", but "12345" into "123" and "45".
    if (!ok || width <= 0 || pos >= Code.size()) continue;
    Values.SetValue(FParts.GetKey(i), Code.mid(pos, width));
    pos += width;
  }
}
