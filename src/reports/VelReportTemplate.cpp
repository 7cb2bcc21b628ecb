/*
 * Turns template text into the lines of a report definition. SplitLines cuts the text into bare
 * lines; Expand walks them once, copies ordinary lines and, at a loop header, writes the block's
 * body again for the elements that Matches picks. Nothing is kept between calls.
 */
#include "reports/VelReportTemplate.h"

namespace VelReportTemplateImpl {
QString RT(const char* utf8) { return QString::fromUtf8(utf8); }

// The group a block's header expands; Any for "loop".
bool Matches(const QString& Header, const TVelTemplateElement& e) {
  if (Header == QLatin1String("loop")) return true;
  const QString group = Header == QLatin1String("loop by detail") ? RT("明细信息") : RT("基本信息");
  return e.Group.compare(group, Qt::CaseInsensitive) == 0;
}
}  // namespace VelReportTemplateImpl

using namespace VelReportTemplateImpl;

// "a\r\nb\r\n" gives "a" and "b": only the one empty piece after the last line break goes. Expand
// compares whole lines, so a leftover CR would hide a header.
QStringList TVelReportTemplate::SplitLines(const QString& Text) {
  QStringList lines = Text.split(QLatin1Char('\n'));
  for (QString& l : lines)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QStringList TVelReportTemplate::Expand(const QStringList& Lines, const std::vector<TVelTemplateElement>& Elements) {
  static const QStringList headers = {QStringLiteral("loop"), QStringLiteral("loop by detail"),
                                      QStringLiteral("loop by head")};
  QStringList out;
  // Runs on across blocks to keep the names distinct: after a block of three elements (Memo10 to
  // Memo12) the next starts at Memo13.
  int counter = 10;
  for (int i = 0; i < Lines.size(); ++i) {
    const QString& line = Lines[i];
    if (!headers.contains(line)) {
      out.append(line);
      continue;
    }
    const QString end = QStringLiteral("end ") + line;
    const int close = int(Lines.indexOf(end, i + 1));
    if (close < 0) break;  // no end line: the block and the rest are dropped
    const QStringList body = Lines.mid(i + 1, close - i - 1);
    std::vector<const TVelTemplateElement*> chosen;
    for (const TVelTemplateElement& e : Elements)
      if (Matches(line, e)) chosen.push_back(&e);
    const int n = int(chosen.size());
    // Three columns get 718 / 3 = 239 each, at 0, 239 and 478. With nothing chosen the block
    // leaves no lines.
    const int width = n > 0 ? 718 / n : 0;
    const bool head = line == QLatin1String("loop by head");
    int left = head ? 15 : 0, top = head ? 35 : 0;
    for (int k = 0; k < n; ++k) {
      for (QString l : body) {
        l.replace(QStringLiteral("$name"), QStringLiteral("Memo%1").arg(counter));
        l.replace(QStringLiteral("$left"), QString::number(left));
        l.replace(QStringLiteral("$width"), QString::number(width));
        l.replace(QStringLiteral("$top"), QString::number(top));
        // Our definitions are XML: names and captions go in as escaped text.
        l.replace(QStringLiteral("$fieldname"), chosen[size_t(k)]->FullName.toHtmlEscaped());
        l.replace(QStringLiteral("$caption"), chosen[size_t(k)]->Caption.toHtmlEscaped());
        out.append(l);
      }
      // Sets the place of the next element: k = 0 stands at (15, 35), k = 1 at (15, 55), k = 2 at
      // (500, 55), k = 3 at (15, 75).
      if (head) {
        if (k % 2 == 0) {
          left = 15;
          top += 20;
        } else {
          left = 500;
        }
      } else {
        left += width;
      }
      ++counter;
    }
    // Goes on behind the end line; a header inside the body was copied as plain text.
    i = close;
  }
  return out;
}
