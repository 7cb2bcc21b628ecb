/*
 * Turns the raw bytes of a terminal's export into punch records in two steps: VelDecodePunchFile
 * makes the text lines, and one of the two readers picks employee and moment out of them. The
 * readers number records by position in the list they get, so they need the decoder's complete
 * list. Dates, times and numbers are passed on unchecked.
 */
#include "modules/hr/VelPunchFiles.h"

#include "base/VelError.h"

#include <QStringDecoder>

namespace VelPunchFilesImpl {

QString FileText(const char* utf8) { return QString::fromUtf8(utf8); }

// Trims blanks and control characters at both ends.
QString Trimmed(const QString& line) {
  // QString::trimmed would leave control characters such as NUL or Ctrl-Z, hence the category
  // test.
  qsizetype b = 0, e = line.size();
  while (b < e && (line.at(b).isSpace() || line.at(b).category() == QChar::Other_Control)) ++b;
  while (e > b && (line.at(e - 1).isSpace() || line.at(e - 1).category() == QChar::Other_Control)) --e;
  return line.mid(b, e - b);
}

void SetMoment(TVelPunchLine& p, const QString& moment) {
  // "2024-03-05 08:01:30" gives "2024-03-05" and "08:01:30"; the character between them is
  // dropped, and a shorter text gives shorter or empty parts.
  p.dTrxDate = moment.left(10);
  p.tTrxTime = moment.mid(11, 8);
}

}  // namespace VelPunchFilesImpl

QStringList VelDecodePunchFile(const QByteArray& Bytes) {
  using namespace VelPunchFilesImpl;
  if (Bytes.size() > VelPunchFileMaxBytes) throw EVelError(FileText("考勤文件超过 64 MB，不能导入。"));
  QString text;
  if (const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(Bytes); bom) {
    QStringDecoder decoder(*bom);
    text = decoder(Bytes);
  } else {
    // Stateless makes a sequence cut off at the end of the bytes count as an error too.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    text = utf8(Bytes);
    if (utf8.hasError()) {
      QStringDecoder gb("GB18030");
      text = gb.isValid() ? gb(Bytes) : QString::fromLocal8Bit(Bytes);
    }
  }
  if (!text.isEmpty() && text.front() == QChar(0xFEFF)) text.remove(0, 1);
  // CR LF goes first; otherwise each would become two line ends and shift the line numbers.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Counted before any line is made.
  const qsizetype count = text.count(QLatin1Char('\n')) + (text.isEmpty() || text.endsWith(QLatin1Char('\n')) ? 0 : 1);
  // "a\nb" counts 1 + 1 and "a\nb\n" counts 2 + 0, so both are two lines.
  if (count > VelPunchFileMaxLines) throw EVelError(FileText("考勤文件超过 %1 行，不能导入。").arg(VelPunchFileMaxLines));
  QStringList lines = text.split(QLatin1Char('\n'));
  // Splitting leaves an empty item after a final line end, and one for an empty file.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines[i].size() > VelPunchLineMaxChars)
      throw EVelError(FileText("考勤文件第 %1 行超过 %2 个字符，不能导入。").arg(i + 1).arg(VelPunchLineMaxChars));
  return lines;
}

QList<TVelPunchLine> VelReadHanvonLines(const QStringList& Lines) {
  using namespace VelPunchFilesImpl;
  QList<TVelPunchLine> out;
  for (qsizetype i = 1; i + 1 < Lines.size(); ++i) {
    const QString line = Trimmed(Lines[i]);
    QStringList fields;
    qsizetype at = 0;
    bool open = true;
    for (int f = 0; f < 3; ++f) {
      const qsizetype begin = open ? line.indexOf(QLatin1Char('"'), at) : -1;
      const qsizetype end = begin < 0 ? -1 : line.indexOf(QLatin1Char('"'), begin + 1);
      // Once a quote is missing, the remaining fields stay empty, but the record is still added.
      if (end < 0) {
        open = false;
        fields << QString();
        continue;
      }
      fields << line.mid(begin + 1, end - begin - 1);
      at = end + 1;
    }
    TVelPunchLine p;
    p.Line = int(i + 1);
    SetMoment(p, fields[0]);
    p.sEmpCode = fields[1];
    p.sEmpName = fields[2];
    out << p;
  }
  return out;
}

QList<TVelPunchLine> VelReadZKLines(const QStringList& Lines) {
  QList<TVelPunchLine> out;
  for (qsizetype i = 0; i < Lines.size(); ++i) {
    QString line = Lines[i];
    // With the added TAB, "a\tb" and "a\tb\t" both split into two items once the last is removed.
    if (!line.endsWith(QLatin1Char('\t'))) line += QLatin1Char('\t');
    QStringList items = line.split(QLatin1Char('\t'));
    items.removeLast();
    for (QString& item : items) item = item.trimmed();
    if (items.size() < 7) continue;
    TVelPunchLine p;
    p.Line = int(i + 1);
    p.sEmpCode = items[0];
    VelPunchFilesImpl::SetMoment(p, items[1]);
    p.sEmpName = items[4];
    out << p;
  }
  return out;
}
