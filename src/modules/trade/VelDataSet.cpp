/*
 * Keeps a table in memory and moves it to and from text. The base class handles files, encodings
 * and line ends, and leaves the meaning of the lines to the virtual LoadFromStrings and
 * SaveToStrings, which the CSV class overrides. A table to be exported is set up with AddField,
 * then CreateDataSet, then SetRecordset; a loaded one takes its columns from the title line
 * instead and ignores the mappings.
 */
#include "modules/trade/VelDataSet.h"

#include "base/VelError.h"
#include "core/VelCollections.h"
#include "core/VelParameters.h"
#include "core/utl_public.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace VelDataSetImpl {

QString DS(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kColumnSize = 255;

bool IsBlank(QChar c) { return c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7f; }

QString Trimmed(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.mid(b, e - b);
}

QStringList SplitLines(const QString& text) {
  QString t = text;
  // CR LF is folded first; replacing CR alone before it would turn each Windows line end into two.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = t.split(QLatin1Char('\n'));
  // The final line end leaves one empty piece, which is no line. Just one is dropped, so "a\n\n"
  // still yields "a" and a blank line. Empty text yields no lines at all, which the CSV loader
  // refuses.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace VelDataSetImpl

using VelDataSetImpl::DS;

QStringList VelCsvSplitLine(const QString& Line) {
  QString line = VelDataSetImpl::Trimmed(Line);
  // Runs after trimming, so a comma followed by blanks is dropped as well. "a,b," gives two
  // values, and "a,," gives "a" and an empty one.
  if (line.endsWith(QLatin1Char(','))) line.chop(1);
  if (line.isEmpty()) return {};
  QStringList values = line.split(QLatin1Char(','));
  for (QString& v : values) v = VelDataSetImpl::Trimmed(v);
  return values;
}

QString VelDecodeTextFile(const QByteArray& Bytes) {
  if (Bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(Bytes.mid(3));
  // FF FE marks little-endian and FE FF big-endian UTF-16; the mark itself is cut off before
  // decoding.
  if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
    QStringDecoder decoder(Bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    return decoder.decode(Bytes.mid(2));
  }
  return AnsiDecode(Bytes);
}

// ---- TVelDataSet ---------------------------------------------------------

TVelDataSet::TVelDataSet() : FDataSet(TVelRecordset::Create()) {}
TVelDataSet::~TVelDataSet() = default;

void TVelDataSet::Clear() { FDataSet->EmptyDataSet(); }

// The base class has no text form of its own: it loads nothing and adds no lines, so its Text() is
// empty.
void TVelDataSet::LoadFromStrings(const QStringList&) {}
void TVelDataSet::SaveToStrings(QStringList&) const {}

void TVelDataSet::LoadFromFile(const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) throw EVelError(DS("无法打开文件 %1：%2").arg(FileName, file.errorString()));
  LoadFromStrings(VelDataSetImpl::SplitLines(VelDecodeTextFile(file.readAll())));
}

void TVelDataSet::SaveToFile(const QString& FileName) const {
  QStringList lines;
  // Built completely before the file is opened, so a value that SaveToStrings refuses raises its
  // error with the existing file untouched.
  SaveToStrings(lines);
  QByteArray bytes;
  for (const QString& line : lines) bytes += AnsiEncode(line) + "\r\n";
  // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
  // keeps the former content.
  QSaveFile file(FileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw EVelError(DS("无法写入文件 %1：%2").arg(FileName, file.errorString()));
}

QString TVelDataSet::Text() const {
  QStringList lines;
  SaveToStrings(lines);
  return lines.join(QStringLiteral("\r\n"));
}

void TVelDataSet::SetText(const QString& Value) { LoadFromStrings(VelDataSetImpl::SplitLines(Value)); }

// ---- TVelCSVDataSet ------------------------------------------------------

TVelCSVDataSet::TVelCSVDataSet() : FMappings(std::make_unique<TVelKeyValues>()) {}
TVelCSVDataSet::~TVelCSVDataSet() = default;

void TVelCSVDataSet::AddField(const QString& Caption, const QString& FieldName) {
  FMappings->Add(Caption, FieldName);
}

// Call it after the last AddField: SetRecordset builds its rows in mapping order, so column i must
// belong to mapping i.
void TVelCSVDataSet::CreateDataSet() {
  FDataSet = TVelRecordset::Create();
  for (int i = 0; i < FMappings->Count(); ++i)
    FDataSet->AddField(FMappings->GetKey(i), TVelFieldType::ftWideString, VelDataSetImpl::kColumnSize);
}

void TVelCSVDataSet::LoadFromStrings(const QStringList& Strings) {
  const QString noTitle = DS("错误的CSV文件格式，未发现CSV文件格式定义信息。");
  if (Strings.isEmpty()) throw EVelError(noTitle);
  const QStringList names = VelCsvSplitLine(Strings.first());
  if (names.isEmpty()) throw EVelError(noTitle);
  // The former table is given up here, before the rows are checked; a line refused later leaves
  // the lines above it loaded.
  FDataSet = TVelRecordset::Create();
  for (const QString& name : names) FDataSet->AddField(name, TVelFieldType::ftWideString, VelDataSetImpl::kColumnSize);
  for (int i = 1; i < Strings.size(); ++i) {
    const QStringList values = VelCsvSplitLine(Strings[i]);
    // Index 0 is the title, so i + 1 is the line number as an editor shows it.
    if (values.size() > names.size())
      throw EVelError(DS("CSV文件第 %1 行的值有 %2 个，多于标题行的 %3 列。").arg(i + 1).arg(values.size()).arg(names.size()));
    QVariantList row;
    for (const QString& v : values) row << QVariant(v.left(VelDataSetImpl::kColumnSize));
    FDataSet->AppendRecord(row);
  }
  // Appending moves the current record, so go back to the start for the reader.
  FDataSet->First();
}

QString TVelCSVDataSet::ValueText(const QVariant& Value) {
  if (!Value.isValid() || Value.isNull()) return QString();
  switch (Value.typeId()) {
    case QMetaType::QDate:
      return Value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
      // Midnight stands for a date without time: 2024-03-05 00:00:00 is written "2024-03-05",
      // while 08:30 the same day gives "2024-03-05 08:30:00".
      const QDateTime dt = Value.toDateTime();
      return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                      : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
      // QVariant's own conversion may switch to an exponent, as in "1e+20".
      return VelFloatToStr(Value.toDouble());
    default:
      return Value.toString();
  }
}

void TVelCSVDataSet::SaveToStrings(QStringList& Strings) const {
  const TVelRecordset& rs = *FDataSet;
  if (FIncludeTitle) Strings << rs.FieldNames().join(QLatin1Char(','));
  for (int r = 0; r < rs.RecordCount(); ++r) {
    QStringList values;
    for (int f = 0; f < rs.FieldCount(); ++f) {
      const QString text = ValueText(rs.ValueAt(r, f));
      // Without quoting, such a value would be read back as extra columns or lines. The row in the
      // message counts records from 1, without the title.
      if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
        throw EVelError(DS("第 %1 行“%2”列的值含有逗号或换行，不能写入CSV文件：%3")
                            .arg(r + 1)
                            .arg(rs.FieldDef(f).Name, text));
      values << text;
    }
    Strings << values.join(QLatin1Char(','));
  }
}

void TVelCSVDataSet::SetRecordset(const TVelRecordset& Source) {
  QVector<int> from;
  // Source fields are looked up once, not per row; a negative index marks a missing field.
  for (int i = 0; i < FMappings->Count(); ++i) from << Source.FieldIndex(FMappings->GetValueAt(i));
  for (int r = 0; r < Source.RecordCount(); ++r) {
    QVariantList row;
    for (int i = 0; i < from.size(); ++i) row << (from[i] >= 0 ? QVariant(ValueText(Source.ValueAt(r, from[i]))) : QVariant());
    FDataSet->AppendRecord(row);
  }
}
