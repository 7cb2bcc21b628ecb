/*
 * Reads the cell values of an .xlsx workbook, a zip package of XML parts. The constructor collects
 * the sheet names and their parts, the shared strings and the table of date styles; OpenSheet then
 * inflates one sheet, and NextRow walks it forward a row at a time. CellValue turns a cell's raw
 * text into a variant with the help of those tables, so they have to be complete before the first
 * row. Package entries come in through Part, which enforces the size limits, and XML tokens
 * through Next, which stops at broken markup.
 */
#include "platform/office/VelXlsxReader.h"

#include "base/VelError.h"
#include "base/VelXmlBounds.h"
#include "platform/office/VelZipReader.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

namespace VelXlsxReaderImpl {

[[noreturn]] void XlsxFail(const QString& what) { throw EVelStreamError(QStringLiteral("无法读取Excel文件：") + what); }

// Every token of a part passes here: a document type declaration (the
// door to entity tricks) and broken markup end the reading.
QXmlStreamReader::TokenType Next(QXmlStreamReader& x, const QString& part) {
  const QXmlStreamReader::TokenType t = x.readNext();
  if (t == QXmlStreamReader::DTD) XlsxFail(part + QStringLiteral(" 含有文档类型声明"));
  if (t == QXmlStreamReader::Invalid) XlsxFail(part + QStringLiteral("：") + x.errorString());
  return t;
}

// The part a relationship target names, seen from the folder of the part
// holding the relationship.
QString ResolveTarget(const QString& folder, const QString& target) {
  if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
  // Splitting an empty folder would give one empty piece and a path starting with a slash. From
  // folder xl, worksheets/sheet1.xml becomes xl/worksheets/sheet1.xml and ../docs/a.xml becomes
  // docs/a.xml.
  QStringList parts = folder.isEmpty() ? QStringList() : folder.split(QLatin1Char('/'));
  for (const QString& piece : target.split(QLatin1Char('/'))) {
    if (piece == QLatin1String("..")) {
      if (!parts.isEmpty()) parts.removeLast();
    } else if (piece != QLatin1String(".") && !piece.isEmpty()) {
      parts << piece;
    }
  }
  return parts.join(QLatin1Char('/'));
}

// Number formats that show dates or times: the built-in ones by number,
// own ones by the letters of their code outside quotes, brackets and
// escapes.
bool IsDateFormat(int id, const QString& code) {
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58)) return true;
  if (code.isEmpty()) return false;
  bool quoted = false;
  int bracket = 0;
  // In [Red]0.00 the letters sit in brackets, so the format is a number; in yyyy-mm the first y
  // already makes it a date.
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar ch = code[i];
    if (ch == QLatin1Char('"')) { quoted = !quoted; continue; }
    if (quoted) continue;
    // These three use up the character after them, so both are skipped.
    if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) { ++i; continue; }
    if (ch == QLatin1Char('[')) { ++bracket; continue; }
    if (ch == QLatin1Char(']')) { if (bracket > 0) --bracket; continue; }
    if (bracket > 0) continue;
    if (ch == QLatin1Char(';')) break;  // the positive section decides
    switch (ch.toLower().unicode()) {
      case 'd': case 'm': case 'y': case 'h': case 's': return true;
      default: break;
    }
  }
  return false;
}

}  // namespace VelXlsxReaderImpl

using namespace VelXlsxReaderImpl;

TVelXlsxReader::TVelXlsxReader(const QString& FileName, qint64 MaxPartSize) : FMaxPartSize(MaxPartSize) {
  try {
    FZip = std::make_unique<TVelZipReader>(FileName);
  } catch (const EVelError& e) {
    XlsxFail(e.Message());
  }
  ReadWorkbook();
  ReadSharedStrings();
  ReadStyles();
}

TVelXlsxReader::~TVelXlsxReader() = default;

QByteArray TVelXlsxReader::Part(const QString& Name) {
  const qint64 size = FZip->EntrySize(Name);
  if (size > FMaxPartSize) XlsxFail(Name + QStringLiteral(" 过大"));
  // A part read again (a sheet opened once more) is held only once.
  const qint64 counted = FInflated - FPartSizes.value(Name);
  // Comparing with the remaining room instead of adding the sizes keeps a huge declared size from
  // overflowing the sum.
  if (size > VelXlsxMaxInflatedBytes - counted)
    XlsxFail(QStringLiteral("解压后的内容合计超过 %1 MB").arg(VelXlsxMaxInflatedBytes / (1024 * 1024)));
  QByteArray bytes;
  try {
    // The declared size may be wrong, so the smaller of the two limits goes along with the read as
    // well, and the total below counts the bytes really obtained.
    bytes = FZip->Read(Name, std::min(FMaxPartSize, VelXlsxMaxInflatedBytes - counted));
  } catch (const EVelError& e) {
    XlsxFail(e.Message());
  }
  FInflated = counted + bytes.size();
  FPartSizes.insert(Name, bytes.size());
  // The bounds check comes before an XML reader gets the bytes; a null string means no objection.
  if (const QString beyond = VelXmlBoundsError(bytes, Name); !beyond.isNull()) XlsxFail(beyond);
  return bytes;
}

void TVelXlsxReader::ReadWorkbook() {
  // The workbook part: named by the package's relationships, else the
  // usual place.
  QString workbook = QStringLiteral("xl/workbook.xml");
  const QString rootRels = QStringLiteral("_rels/.rels");
  if (FZip->Contains(rootRels)) {
    QXmlStreamReader x(Part(rootRels));
    // Only the end of the type is compared, because its leading part differs between variants of
    // the format. If several match, the last one wins.
    while (Next(x, rootRels) != QXmlStreamReader::EndDocument)
      if (x.isStartElement() && x.name() == QLatin1String("Relationship") &&
          x.attributes().value(QLatin1String("Type")).endsWith(QLatin1String("/officeDocument")))
        workbook = ResolveTarget(QString(), x.attributes().value(QLatin1String("Target")).toString());
  }
  if (!FZip->Contains(workbook)) XlsxFail(QStringLiteral("缺少工作簿"));
  // For xl/workbook.xml the folder is xl and the relationships are in xl/_rels/workbook.xml.rels;
  // a workbook at the package root has an empty folder and gets no leading slash.
  const QString folder = workbook.section(QLatin1Char('/'), 0, -2);
  const QString relsName = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") +
                           workbook.section(QLatin1Char('/'), -1) + QStringLiteral(".rels");
  QHash<QString, QString> targets;
  if (FZip->Contains(relsName)) {
    QXmlStreamReader x(Part(relsName));
    while (Next(x, relsName) != QXmlStreamReader::EndDocument)
      if (x.isStartElement() && x.name() == QLatin1String("Relationship"))
        targets.insert(x.attributes().value(QLatin1String("Id")).toString(),
                       ResolveTarget(folder, x.attributes().value(QLatin1String("Target")).toString()));
  }
  // The targets have to be known by now, since each sheet element is resolved as it is met.
  QXmlStreamReader x(Part(workbook));
  while (Next(x, workbook) != QXmlStreamReader::EndDocument) {
    if (!x.isStartElement()) continue;
    if (x.name() == QLatin1String("workbookPr")) {
      const QStringView v = x.attributes().value(QLatin1String("date1904"));
      FDate1904 = v == QLatin1String("1") || v == QLatin1String("true");
    } else if (x.name() == QLatin1String("sheet")) {
      QString id;
      // The relationship id has a namespace prefix the file may choose, so the local name is
      // compared; sheetId does not match.
      for (const QXmlStreamAttribute& a : x.attributes())
        if (a.name() == QLatin1String("id")) id = a.value().toString();
      // Names and parts grow together and share an index. An unresolved id leaves an empty part,
      // which only OpenSheet rejects, so the other sheets stay usable.
      FSheetNames << x.attributes().value(QLatin1String("name")).toString();
      FSheetParts << targets.value(id);
    }
  }
}

void TVelXlsxReader::ReadSharedStrings() {
  QString part = QStringLiteral("xl/sharedStrings.xml");
  // A workbook may do without this part; a cell that still refers to a shared string then fails in
  // CellValue.
  if (!FZip->Contains(part)) return;
  QXmlStreamReader x(Part(part));
  QString text;
  int phonetic = 0;
  bool inText = false;
  // Cells refer to entries by position, so each si adds exactly one, even an empty one. Its runs
  // of rich text are joined, and the phonetic text inside rPh is left out.
  while (Next(x, part) != QXmlStreamReader::EndDocument) {
    if (x.isStartElement()) {
      if (x.name() == QLatin1String("si")) text.clear();
      else if (x.name() == QLatin1String("rPh")) ++phonetic;
      else if (x.name() == QLatin1String("t")) inText = phonetic == 0;
    } else if (x.isEndElement()) {
      if (x.name() == QLatin1String("si")) {
        if (FSharedStrings.size() >= VelXlsxMaxSharedStrings) XlsxFail(QStringLiteral("共享字符串超过 %1 个").arg(VelXlsxMaxSharedStrings));
        FSharedStrings << text;
      }
      else if (x.name() == QLatin1String("rPh")) --phonetic;
      else if (x.name() == QLatin1String("t")) inText = false;
    } else if (x.isCharacters() && inText) {
      text += x.text();
    }
  }
}

void TVelXlsxReader::ReadStyles() {
  const QString part = QStringLiteral("xl/styles.xml");
  if (!FZip->Contains(part)) return;
  QXmlStreamReader x(Part(part));
  QHash<int, QString> codes;
  bool inCellXfs = false;
  while (Next(x, part) != QXmlStreamReader::EndDocument) {
    if (x.isStartElement()) {
      // Format codes stand before cellXfs in this part, so they are known when the cell formats
      // are judged.
      if (x.name() == QLatin1String("numFmt"))
        codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                     x.attributes().value(QLatin1String("formatCode")).toString());
      else if (x.name() == QLatin1String("cellXfs")) inCellXfs = true;
      else if (inCellXfs && x.name() == QLatin1String("xf")) {
        // A cell's style number is an index into cellXfs alone; adding xf elements of other lists
        // would shift the numbers.
        const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
        FDateStyles << IsDateFormat(id, codes.value(id));
      }
    } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
      inCellXfs = false;
    }
  }
}

void TVelXlsxReader::OpenSheet(const QString& Name) {
  qsizetype index = -1;
  for (qsizetype i = 0; i < FSheetNames.size() && index < 0; ++i)
    if (FSheetNames[i].compare(Name, Qt::CaseInsensitive) == 0) index = i;
  if (index < 0) XlsxFail(QStringLiteral("无法连接指定的工作表：") + Name);
  const QString part = FSheetParts[index];
  if (part.isEmpty() || !FZip->Contains(part)) XlsxFail(QStringLiteral("缺少工作表 ") + Name);
  // The XML reader shares the sheet's bytes, so both are released before Part inflates the next
  // sheet; otherwise two would be in memory at once. If Part raises, no sheet is open and NextRow
  // returns false.
  FSheet.reset();
  FSheetData.clear();
  FSheetData = Part(part);
  FSheet = std::make_unique<QXmlStreamReader>(FSheetData);
  FLastRow = 0;
  FCells = 0;
}

// Turns the letters of a cell reference into a column from 0, stopping at the first other
// character: AB12 gives 1 * 26 + 2 = 28, so 27. Without letters the result is -1.
int TVelXlsxReader::ColumnOfReference(const QString& Reference) {
  int column = 0;
  bool any = false;
  for (const QChar ch : Reference) {
    const char16_t c = ch.toUpper().unicode();
    if (c < u'A' || c > u'Z') break;
    column = column * 26 + (c - u'A' + 1);
    any = true;
    // Tested within the loop so that a long run of letters cannot overflow. XFD is 16384 and still
    // passes.
    if (column > 16384) return -1;
  }
  return any ? column - 1 : -1;
}

// The reverse of ColumnOfReference. The letters have no zero, hence the n - 1: for column 27, n is
// 28 and gives B, then 1 gives A, so AB.
QString TVelXlsxReader::ColumnName(int Column) {
  QString name;
  for (int n = Column + 1; n > 0; n = (n - 1) / 26) name.prepend(QChar(u'A' + (n - 1) % 26));
  return name;
}

QVariant TVelXlsxReader::SerialToDate(double Serial, bool Date1904) {
  if (!std::isfinite(Serial) || Serial < 0 || Serial > 2958466) return Serial;
  double days = std::floor(Serial);
  qint64 ms = std::llround((Serial - days) * 86400000.0);
  // Rounding can fill up the whole day, as with a fraction of 0.999999999999; the day is carried
  // on, since 86400000 is no valid time.
  if (ms >= 86400000) { days += 1; ms -= 86400000; }
  // In the 1900 system serial 1 is 1900-01-01 and 61 is 1900-03-01, while 59 and 60 both give
  // 1900-02-28.
  QDate base;
  if (Date1904) base = QDate(1904, 1, 1);
  // The 1900 system counts a 29 February 1900 that never was.
  else base = days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
  const QDate date = base.addDays(qint64(days));
  // Midnight yields a plain date, even for a cell whose format shows a time.
  if (ms == 0) return date;
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QVariant TVelXlsxReader::CellValue(const QString& Type, int Style, const QString& Value, const QString& Inline) const {
  if (Type == QLatin1String("inlineStr")) return Inline;
  if (Type == QLatin1String("s")) {
    bool ok = false;
    const int index = Value.trimmed().toInt(&ok);
    if (!ok || index < 0 || index >= FSharedStrings.size()) XlsxFail(QStringLiteral("共享字符串 %1 不存在").arg(Value));
    return FSharedStrings[index];
  }
  // A null Value means the cell had no v element, as with a cell that carries only a style.
  if (Value.isNull()) return Inline.isNull() ? QVariant() : QVariant(Inline);
  if (Type == QLatin1String("str") || Type == QLatin1String("e")) return Value;
  if (Type == QLatin1String("b")) return Value.trimmed() == QLatin1String("1") || Value.trimmed() == QLatin1String("true");
  if (Type == QLatin1String("d")) {
    const QDateTime when = QDateTime::fromString(Value.trimmed(), Qt::ISODateWithMs);
    if (!when.isValid()) return Value;
    return when.time() == QTime(0, 0) ? QVariant(when.date()) : QVariant(when);
  }
  bool ok = false;
  const double number = Value.trimmed().toDouble(&ok);
  if (!ok) return Value;
  // The style number comes from the sheet and may lie outside the table; the value then stays a
  // number.
  if (Style >= 0 && Style < FDateStyles.size() && FDateStyles[Style]) return SerialToDate(number, FDate1904);
  return number;
}

bool TVelXlsxReader::NextRow(int& RowNumber, QVector<QVariant>& Cells) {
  if (!FSheet) return false;
  QXmlStreamReader& x = *FSheet;
  const QString part = QStringLiteral("sheet");
  Cells.clear();
  // Inside one row: the cell being read.
  bool inRow = false;
  int column = -1;
  QString type, value, inlineText;
  int style = 0;
  enum { None, InValue, InInline } where = None;
  int phonetic = 0;
  while (!x.atEnd()) {
    const QXmlStreamReader::TokenType t = Next(x, part);
    if (t == QXmlStreamReader::EndDocument) break;
    if (t == QXmlStreamReader::StartElement) {
      const QStringView name = x.name();
      if (name == QLatin1String("row")) {
        bool ok = false;
        const int r = x.attributes().value(QLatin1String("r")).toInt(&ok);
        // A row without a usable number follows the previous one, blank rows included: after row 3
        // it is row 4.
        RowNumber = ok && r > 0 ? r : FLastRow + 1;
        FLastRow = RowNumber;
        inRow = true;
        column = -1;
      } else if (inRow && name == QLatin1String("c")) {
        const QString ref = x.attributes().value(QLatin1String("r")).toString();
        // A cell without a reference stands next to the previous one; column starts at -1, so the
        // first is column A.
        const int c = ref.isEmpty() ? column + 1 : ColumnOfReference(ref);
        if (c < 0) XlsxFail(QStringLiteral("单元格引用 %1 无效").arg(ref));
        column = c;
        type = x.attributes().value(QLatin1String("t")).toString();
        style = x.attributes().value(QLatin1String("s")).toInt();
        // Both are null until a v or is element sets them to empty but not null, which is how
        // CellValue tells a missing element from an empty one.
        value = QString();
        inlineText = QString();
      } else if (inRow && name == QLatin1String("v")) {
        where = InValue;
        value = QLatin1String("");
      } else if (inRow && name == QLatin1String("is")) {
        where = InInline;
        inlineText = QLatin1String("");
      } else if (name == QLatin1String("rPh")) {
        ++phonetic;
      }
    } else if (t == QXmlStreamReader::EndElement) {
      const QStringView name = x.name();
      if (name == QLatin1String("v") || name == QLatin1String("is")) where = None;
      else if (name == QLatin1String("rPh")) --phonetic;
      else if (inRow && name == QLatin1String("c")) {
        const QVariant v = CellValue(type, style, value, inlineText);
        // Empty texts count as blank, so a row of nothing else is passed over.
        if (v.isValid() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty())) {
          if (Cells.size() <= column) Cells.resize(column + 1);
          Cells[column] = v;
        }
      } else if (name == QLatin1String("row")) {
        inRow = false;
        if (!Cells.isEmpty()) {
          // Counts the width of the row, gaps included, since Cells holds an entry for those too:
          // one value in XFD counts 16384.
          FCells += Cells.size();
          if (FCells > VelXlsxMaxCells) XlsxFail(QStringLiteral("单元格超过 %1 个").arg(VelXlsxMaxCells));
          return true;
        }
      }
    } else if (t == QXmlStreamReader::Characters) {
      // Text may arrive in several pieces, so it is appended.
      if (where == InValue) value += x.text();
      else if (where == InInline && phonetic == 0) inlineText += x.text();
    }
  }
  // The sheet's memory is freed at its end; further calls return false until OpenSheet is called
  // again.
  FSheet.reset();
  FSheetData.clear();
  return false;
}
