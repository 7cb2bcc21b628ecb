#include "VelTestJetWriter.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QUuid>
#include <cmath>
#include <cstring>

namespace {

constexpr int kPage = 4096;
constexpr int kRowTable = 14;       // where a data page's row offsets begin, after its row count
constexpr int kLvalChunk = kPage - kRowTable - 2 - 4;

// The masked part of the database page (0x18, 128 bytes) is stored XORed with
// this stream; the reader takes it off again. Written here so the database
// key reads as 0 (the file is not encoded), code page 1252, sort order 1033.
const quint8 kHeaderMask[128] = {
    0xb5, 0x6f, 0x03, 0x62, 0x61, 0x08, 0xc2, 0x55, 0xeb, 0xa9, 0x67, 0x72, 0x43, 0x3f, 0x00, 0x9c, 0x7a, 0x9f, 0x90,
    0xff, 0x80, 0x9a, 0x31, 0xc5, 0x79, 0xba, 0xed, 0x30, 0xbc, 0xdf, 0xcc, 0x9d, 0x63, 0xd9, 0xe4, 0xc3, 0x7b, 0x42,
    0xfb, 0x8a, 0xbc, 0x4e, 0x86, 0xfb, 0xec, 0x37, 0x5d, 0x44, 0x9c, 0xfa, 0xc6, 0x5e, 0x28, 0xe6, 0x13, 0xb6, 0x8a,
    0x60, 0x54, 0x94, 0x7b, 0x36, 0xf5, 0x72, 0xdf, 0xb1, 0x77, 0xf4, 0x13, 0x43, 0xcf, 0xaf, 0xb1, 0x33, 0x34, 0x61,
    0x79, 0x5b, 0x92, 0xb5, 0x7c, 0x2a, 0x05, 0xf1, 0x7c, 0x99, 0x01, 0x1b, 0x98, 0xfd, 0x12, 0x4f, 0x4a, 0x94, 0x6c,
    0x3e, 0x60, 0x26, 0x5f, 0x95, 0xf8, 0xd0, 0x89, 0x24, 0x85, 0x67, 0xc6, 0x1f, 0x27, 0x44, 0xd2, 0xee, 0xcf, 0x65,
    0xed, 0xff, 0x07, 0xc7, 0x46, 0xa1, 0x78, 0x16, 0x0c, 0xed, 0xe9, 0x2d, 0x62, 0xd4};

void Put8(QByteArray& b, int at, quint32 v) { b[at] = char(v & 0xff); }
void Put16(QByteArray& b, int at, quint32 v) {
  Put8(b, at, v);
  Put8(b, at + 1, v >> 8);
}
void Put32(QByteArray& b, int at, quint32 v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}
void Append16(QByteArray& b, quint32 v) {
  b.append(2, '\0');
  Put16(b, int(b.size()) - 2, v);
}
void Append32(QByteArray& b, quint32 v) {
  b.append(4, '\0');
  Put32(b, int(b.size()) - 4, v);
}
void Append64(QByteArray& b, quint64 v) {
  Append32(b, quint32(v));
  Append32(b, quint32(v >> 32));
}
QByteArray Ucs2(const QString& s) {
  QByteArray out;
  for (QChar c : s) Append16(out, c.unicode());
  return out;
}
quint32 PageRow(int page, int row) { return quint32(page) << 8 | quint32(row); }

bool IsFixed(TVelJetType t) {
  switch (t) {
    case TVelJetType::Text:
    case TVelJetType::Memo:
    case TVelJetType::Ole:
    case TVelJetType::Binary:
      return false;
    default:
      return true;
  }
}
int FixedSize(TVelJetType t) {
  switch (t) {
    case TVelJetType::Bool: return 0;  // the value is its bit in the null mask
    case TVelJetType::Byte: return 1;
    case TVelJetType::Int: return 2;
    case TVelJetType::Long:
    case TVelJetType::Single: return 4;
    case TVelJetType::RepId: return 16;
    default: return 8;
  }
}

// Currency: a decimal text as the number of ten-thousandths, exactly.
bool MoneyUnits(const QString& text, qint64& units) {
  static const QRegularExpression re(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d{1,4}))?$"));
  const QRegularExpressionMatch m = re.match(text.trimmed());
  if (!m.hasMatch()) return false;
  bool ok = false;
  const qint64 whole = m.captured(2).toLongLong(&ok);
  if (!ok) return false;
  const qint64 frac = m.captured(3).leftJustified(4, u'0').toLongLong();
  units = whole * 10000 + frac;
  if (m.captured(1) == QLatin1String("-")) units = -units;
  return true;
}

double OleDate(const QDateTime& when) {
  const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
  const QDateTime at(when.date(), when.time(), Qt::UTC);
  const qint64 ms = epoch.msecsTo(at);
  const double days = std::floor(double(ms) / 86400000.0);
  const double frac = double(ms - qint64(days) * 86400000) / 86400000.0;
  // Before the epoch the day counts down and the time still counts up.
  return days < 0 ? days - frac : days + frac;
}

// The bytes of a fixed-size column's value (none for Bool, whose value
// is its bit in the null mask); false with the reason for a value the
// format cannot hold.
bool FixedValue(const TVelJetColumn& c, const QVariant& v, QByteArray& f, QString& error) {
  const bool isNull = v.isNull();
  switch (c.Type) {
    case TVelJetType::Byte: f.append(char(v.toInt())); break;
    case TVelJetType::Int: Append16(f, quint32(v.toInt())); break;
    case TVelJetType::Long: Append32(f, quint32(v.toInt())); break;
    case TVelJetType::Single: {
      const float x = v.toFloat();
      quint32 bits;
      std::memcpy(&bits, &x, 4);
      Append32(f, bits);
      break;
    }
    case TVelJetType::Double:
    case TVelJetType::DateTime: {
      const double x = c.Type == TVelJetType::Double ? v.toDouble() : OleDate(v.toDateTime());
      quint64 bits;
      std::memcpy(&bits, &x, 8);
      Append64(f, bits);
      break;
    }
    case TVelJetType::Money: {
      qint64 units = 0;
      if (!isNull && !MoneyUnits(v.toString(), units)) {
        error = QStringLiteral("not a currency value: ") + v.toString();
        return false;
      }
      Append64(f, quint64(units));
      break;
    }
    case TVelJetType::RepId: f = QUuid::fromString(v.toString()).toRfc4122(); break;
    default: break;
  }
  if (isNull) f.fill('\0', FixedSize(c.Type));
  return true;
}

class Builder {
public:
  QVector<QByteArray> Pages;
  QString Error;
  // A Jet 3 file: pages of 2 KB, counts of one byte, texts in Codec's
  // code page (Jet 4: UCS-2).
  bool Jet3 = false;
  QStringEncoder Codec;
  int Page = kPage;
  int RowCountAt = 12;  // a data page's row count; its row offsets follow

  void UseJet3(int codePage) {
    Jet3 = true;
    Page = 2048;
    RowCountAt = 8;
    Codec = QStringEncoder(codePage == 1252 ? "windows-1252" : "GB18030");
  }
  int RowTable() const { return RowCountAt + 2; }
  QByteArray Text(const QString& s) {
    if (!Jet3) return Ucs2(s);
    const QByteArray out = Codec.encode(s);
    if (Codec.hasError()) Error = QStringLiteral("not in the code page: ") + s;
    return out;
  }

  int NewPage() {
    Pages.append(QByteArray(Page, '\0'));
    return int(Pages.size()) - 1;
  }
  // A fresh data page (owner = the table definition page) or LVAL page.
  int NewRowPage(quint32 owner, bool lval) {
    const int p = NewPage();
    QByteArray& b = Pages[p];
    Put8(b, 0, 0x01);
    Put8(b, 1, 0x01);
    if (lval)
      std::memcpy(b.data() + 4, "LVAL", 4);
    else
      Put32(b, 4, owner);
    Put16(b, 2, quint32(Page - RowTable()));
    return p;
  }
  int RowCount(const QByteArray& b) const { return int(quint8(b[RowCountAt]) | quint8(b[RowCountAt + 1]) << 8); }
  int LowestRow(const QByteArray& b) const {
    const int n = RowCount(b);
    return n == 0 ? Page : int((quint8(b[RowTable() + 2 * (n - 1)]) | quint8(b[RowTable() + 2 * (n - 1) + 1]) << 8) & 0x1fff);
  }
  bool Fits(const QByteArray& b, int size) const {
    const int n = RowCount(b);
    return LowestRow(b) - size >= RowTable() + 2 * (n + 1);
  }
  // Puts the row below the page's lowest one; answers its number.
  int PlaceRow(QByteArray& b, const QByteArray& row) const {
    const int n = RowCount(b);
    const int at = LowestRow(b) - int(row.size());
    std::memcpy(b.data() + at, row.constData(), size_t(row.size()));
    Put16(b, RowTable() + 2 * n, quint32(at));
    Put16(b, RowCountAt, quint32(n + 1));
    Put16(b, 2, quint32(at - (RowTable() + 2 * (n + 1))));
    return n;
  }

  // Long values: one LVAL row when it fits a page, else a chain of pages.
  int LvalPage = -1;
  QByteArray LongValue(const QByteArray& data) {
    QByteArray header;
    if (Jet3) Error = QStringLiteral("long values are not written into a Jet 3 file");
    if (data.size() <= 64) {
      Append32(header, quint32(data.size()) | 0x80000000u);
      Append32(header, 0);
      Append32(header, 0);
      return header + data;
    }
    if (data.size() <= kPage - kRowTable - 2) {
      if (LvalPage < 0 || !Fits(Pages[LvalPage], int(data.size()))) LvalPage = NewRowPage(0, true);
      const int row = PlaceRow(Pages[LvalPage], data);
      Append32(header, quint32(data.size()) | 0x40000000u);
      Append32(header, PageRow(LvalPage, row));
      Append32(header, 0);
      return header;
    }
    // Chained: each page holds the next one's pointer and a chunk; the
    // chunks are laid out first to last, so the pointers are known.
    const int chunks = int((data.size() + kLvalChunk - 1) / kLvalChunk);
    const int first = int(Pages.size());
    for (int i = 0; i < chunks; ++i) {
      const int p = NewRowPage(0, true);
      QByteArray row;
      Append32(row, i + 1 < chunks ? PageRow(p + 1, 0) : 0);
      row += data.mid(qsizetype(i) * kLvalChunk, kLvalChunk);
      PlaceRow(Pages[p], row);
    }
    Append32(header, quint32(data.size()));
    Append32(header, PageRow(first, 0));
    Append32(header, 0);
    return header;
  }

  // One row in the Jet 4 layout: column count, fixed columns, variable
  // columns, then from the end backwards the null mask, the number of
  // variable columns, their offsets and the end of the data.
  bool EncodeRow(const TVelJetTable& t, const QVariantList& values, QByteArray& row) {
    const int n = int(t.Columns.size());
    QByteArray fixed, var;
    QVector<int> varOffsets;
    QByteArray nullMask((n + 7) / 8, '\0');
    for (int i = 0; i < n; ++i) {
      const TVelJetColumn& c = t.Columns[i];
      const QVariant v = values.value(i);
      const bool isNull = v.isNull();
      if (!isNull) nullMask[i / 8] = char(nullMask[i / 8] | (1 << (i % 8)));
      if (IsFixed(c.Type)) {
        QByteArray f;
        if (c.Type == TVelJetType::Bool && !isNull && !v.toBool()) nullMask[i / 8] = char(nullMask[i / 8] & ~(1 << (i % 8)));
        if (!FixedValue(c, v, f, Error)) return false;
        fixed += f;
        continue;
      }
      varOffsets.append(int(2 + var.size()));  // relative to the row start, fixed part added below
      if (isNull) continue;
      switch (c.Type) {
        case TVelJetType::Text: var += Text(v.toString()); break;
        case TVelJetType::Binary: var += v.toByteArray(); break;
        case TVelJetType::Memo: var += LongValue(Text(v.toString())); break;
        case TVelJetType::Ole: var += LongValue(v.toByteArray()); break;
        default: break;
      }
    }
    if (!Error.isEmpty()) return false;
    // Jet 3 keeps the counts and offsets in one byte each (a row short
    // enough to need no jump table).
    const int count = Jet3 ? 1 : 2;
    const auto append = [&](quint32 v) {
      if (Jet3) row.append(char(v));
      else Append16(row, v);
    };
    row.clear();
    append(quint32(n));
    row += fixed;
    row += var;
    if (!varOffsets.isEmpty()) {
      append(quint32(count + fixed.size() + var.size()));  // end of the data
      for (int i = int(varOffsets.size()) - 1; i >= 0; --i) append(quint32(varOffsets[i] - 2 + count + fixed.size()));
      append(quint32(varOffsets.size()));
    }
    row += nullMask;
    if (row.size() > (Jet3 ? 255 : Page - RowTable() - 2)) {
      Error = QStringLiteral("a row of %1 is longer than a page").arg(t.Name);
      return false;
    }
    return true;
  }

  // The table's usage maps as rows of mapPage: the used pages (a type 0
  // map from page 0, as long as it must be) and the free ones (none).
  void WriteUsageMaps(int mapPage, const QVector<int>& dataPages, int& usedRow, int& freeRow) {
    QByteArray used(1, '\0');
    Append32(used, 0);
    const int last = dataPages.isEmpty() ? 0 : dataPages.last();
    used.append(last / 8 + 1, '\0');
    for (int p : dataPages) used[5 + p / 8] = char(used[5 + p / 8] | (1 << (p % 8)));
    QByteArray free(1, '\0');
    Append32(free, 0);
    free.append(1, '\0');
    usedRow = PlaceRow(Pages[mapPage], used);
    freeRow = PlaceRow(Pages[mapPage], free);
  }

  // A Jet 3 table definition page: no indexes; column entries of 18 bytes
  // and names with a length byte, in the file's code page.
  void WriteDefinition3(int tdef, const TVelJetTable& t, int mapPage, const QVector<int>& dataPages) {
    int usedRow = 0, freeRow = 0;
    WriteUsageMaps(mapPage, dataPages, usedRow, freeRow);
    const int n = int(t.Columns.size());
    int varCount = 0;
    for (const TVelJetColumn& c : t.Columns) varCount += IsFixed(c.Type) ? 0 : 1;
    QByteArray d(43, '\0');
    Put8(d, 0, 0x02);
    Put8(d, 1, 0x01);
    Put32(d, 12, quint32(t.Rows.size()));
    Put16(d, 23, quint32(varCount));
    Put16(d, 25, quint32(n));
    Put32(d, 35, PageRow(mapPage, usedRow));
    Put32(d, 39, PageRow(mapPage, freeRow));
    int fixedAt = 0, varAt = 0;
    for (int i = 0; i < n; ++i) {
      const TVelJetColumn& c = t.Columns[i];
      QByteArray e(18, '\0');
      Put8(e, 0, quint8(c.Type));
      Put8(e, 1, quint32(i));
      Put16(e, 5, quint32(i));
      if (IsFixed(c.Type)) {
        Put8(e, 13, 0x01 | 0x02);
        Put16(e, 14, quint32(fixedAt));
        Put16(e, 16, quint32(FixedSize(c.Type)));
        fixedAt += FixedSize(c.Type);
      } else {
        Put8(e, 13, 0x02);
        Put16(e, 3, quint32(varAt++));
        Put16(e, 16, quint32(c.Type == TVelJetType::Text || c.Type == TVelJetType::Binary ? c.Size : 0));
      }
      d += e;
    }
    for (const TVelJetColumn& c : t.Columns) {
      const QByteArray name = Text(c.Name);
      d.append(char(name.size()));
      d += name;
    }
    Put32(d, 8, quint32(d.size() - 8));
    Put16(d, 2, quint32(Page - d.size() - 8));
    std::memcpy(Pages[tdef].data(), d.constData(), size_t(d.size()));
  }

  // The table definition page, with its usage maps as rows of mapPage.
  void WriteDefinition(int tdef, const TVelJetTable& t, bool system, int mapPage, const QVector<int>& dataPages) {
    if (Jet3) {
      WriteDefinition3(tdef, t, mapPage, dataPages);
      return;
    }
    int usedRow = 0, freeRow = 0;
    WriteUsageMaps(mapPage, dataPages, usedRow, freeRow);

    const int n = int(t.Columns.size());
    int varCount = 0;
    for (const TVelJetColumn& c : t.Columns) varCount += IsFixed(c.Type) ? 0 : 1;
    const int indexes = t.UniqueIndex.isEmpty() ? 0 : 1;
    QByteArray d(63, '\0');
    Put8(d, 0, 0x02);
    Put8(d, 1, 0x01);
    Put32(d, 16, quint32(t.Rows.size()));
    Put8(d, 40, system ? 0x53 : 0x4e);
    Put16(d, 41, quint32(n));
    Put16(d, 43, quint32(varCount));
    Put16(d, 45, quint32(n));
    Put32(d, 47, quint32(indexes));
    Put32(d, 51, quint32(indexes));
    Put32(d, 55, PageRow(mapPage, usedRow));
    Put32(d, 59, PageRow(mapPage, freeRow));
    for (int i = 0; i < indexes; ++i) {
      Append32(d, 0);
      Append32(d, quint32(t.Rows.size()));
      Append32(d, 0);
    }
    int fixedAt = 0, varAt = 0;
    for (int i = 0; i < n; ++i) {
      const TVelJetColumn& c = t.Columns[i];
      QByteArray e(25, '\0');
      Put8(e, 0, quint8(c.Type));
      Put16(e, 5, quint32(i));
      Put16(e, 9, quint32(i));
      if (c.Type == TVelJetType::Text || c.Type == TVelJetType::Memo) Put16(e, 11, 0x0409);
      if (IsFixed(c.Type)) {
        Put8(e, 15, 0x01 | 0x02);
        Put16(e, 21, quint32(fixedAt));
        Put16(e, 23, quint32(FixedSize(c.Type)));
        fixedAt += FixedSize(c.Type);
      } else {
        Put8(e, 15, 0x02);
        Put16(e, 7, quint32(varAt++));
        const int size = c.Type == TVelJetType::Text ? 2 * c.Size : c.Type == TVelJetType::Binary ? c.Size : 0;
        Put16(e, 23, quint32(size));
      }
      d += e;
    }
    for (const TVelJetColumn& c : t.Columns) {
      Append16(d, quint32(2 * c.Name.size()));
      d += Ucs2(c.Name);
    }
    if (indexes) {
      // The physical index: up to ten key columns, ascending.
      Append32(d, 0);
      for (int k = 0; k < 10; ++k) {
        int col = -1;
        if (k < t.UniqueIndex.size())
          for (int i = 0; i < n; ++i)
            if (t.Columns[i].Name == t.UniqueIndex[k]) col = i;
        Append16(d, col < 0 ? 0xffff : quint32(col));
        d.append(char(col < 0 ? 0 : 1));
      }
      Append32(d, 0);        // its usage map: none, the index pages are not written
      Append32(d, 0);        // its first page
      Append32(d, 0);
      d.append(char(0x01));  // unique
      d.append(5, '\0');
      // The logical index over it.
      Append32(d, 0);
      Append32(d, 0);  // index number
      Append32(d, 0);  // the physical index it uses
      d.append(char(0));
      Append32(d, 0xffffffffu);
      Append32(d, 0);
      d.append(char(0));
      d.append(char(0));
      d.append(char(0));  // a plain (unique) index, not the primary key
      Append32(d, 0);
      const QString name = QStringLiteral("uq_") + t.Name;
      Append16(d, quint32(2 * name.size()));
      d += Ucs2(name);
    }
    Append16(d, 0xffff);
    Put32(d, 8, quint32(d.size() - 8));
    Put16(d, 2, quint32(kPage - d.size() - 8));
    std::memcpy(Pages[tdef].data(), d.constData(), size_t(d.size()));
  }

  // Rows onto fresh data pages of the table; answers the pages used.
  bool WriteRows(int tdef, const TVelJetTable& t, QVector<int>& dataPages) {
    int page = -1;
    for (const QVariantList& values : t.Rows) {
      QByteArray row;
      if (!EncodeRow(t, values, row)) return false;
      if (page < 0 || !Fits(Pages[page], int(row.size()))) {
        page = NewRowPage(quint32(tdef), false);
        dataPages.append(page);
      }
      PlaceRow(Pages[page], row);
    }
    return true;
  }
};

}  // namespace

QByteArray TVelTestJetWriter::Build(QString* error) const {
  Builder b;
  if (FJet3) b.UseJet3(FJet3TextCodePage);
  // Page 0: the database page of a Jet 4 file (Jet 3: version 0, a masked
  // part of 126 bytes and the code page the texts are in).
  b.NewPage();
  QByteArray& head = b.Pages[0];
  Put8(head, 1, 0x01);
  std::memcpy(head.data() + 4, "Standard Jet DB", 15);
  Put32(head, 0x14, FJet3 ? 0 : 1);
  const int masked = FJet3 ? 126 : 128;
  QByteArray plain(masked, '\0');
  Put16(plain, 0x3c - 0x18, FJet3 ? quint32(FJet3CodePage) : 1252);
  Put16(plain, (FJet3 ? 0x3a : 0x6e) - 0x18, 0x0409);
  for (int i = 0; i < masked; ++i) head[0x18 + i] = char(quint8(plain[i]) ^ kHeaderMask[i]);
  b.NewPage();  // page 1: the file's own usage map, not needed to read
  const int catalogue = b.NewPage();  // page 2: MSysObjects
  QVector<int> tdefs;
  for (int i = 0; i < FTables.size(); ++i) tdefs.append(b.NewPage());

  TVelJetTable objects;
  objects.Name = QStringLiteral("MSysObjects");
  objects.Columns = {{QStringLiteral("Id"), TVelJetType::Long},       {QStringLiteral("ParentId"), TVelJetType::Long},
                     {QStringLiteral("Name"), TVelJetType::Text, 128}, {QStringLiteral("Type"), TVelJetType::Int},
                     {QStringLiteral("Flags"), TVelJetType::Long},     {QStringLiteral("LvProp"), TVelJetType::Ole}};
  objects.Rows.append({catalogue, 0, objects.Name, 1, int(0x80000002u), QVariant()});
  for (int i = 0; i < FTables.size(); ++i) objects.Rows.append({tdefs[i], 0, FTables[i].Name, 1, 0, QVariant()});

  auto writeTable = [&](int tdef, const TVelJetTable& t, bool system) {
    const int mapPage = b.NewRowPage(0, false);
    QVector<int> dataPages;
    if (!b.WriteRows(tdef, t, dataPages)) return false;
    b.WriteDefinition(tdef, t, system, mapPage, dataPages);
    return true;
  };
  bool ok = writeTable(catalogue, objects, true);
  for (int i = 0; ok && i < FTables.size(); ++i) ok = writeTable(tdefs[i], FTables[i], false);
  if (!ok) {
    if (error) *error = b.Error;
    return {};
  }
  QByteArray file;
  file.reserve(qsizetype(b.Pages.size()) * b.Page);
  for (const QByteArray& p : std::as_const(b.Pages)) file += p;
  return file;
}

bool TVelTestJetWriter::Write(const QString& fileName, QString* error) const {
  const QByteArray data = Build(error);
  if (data.isEmpty()) return false;
  QFile f(fileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

bool VelWriteLegacyProductsFile(const QString& fileName, QString* error) {
  const auto u = [](const char* utf8) { return QString::fromUtf8(utf8); };
  TVelJetTable t;
  t.Name = u("商品 \"旧款\"");
  t.Columns = {{u("商品编号"), TVelJetType::Text, 20}, {u("商品名称"), TVelJetType::Text, 60}, {u("规格型号"), TVelJetType::Text, 40},
               {u("单位"), TVelJetType::Text, 10},     {u("商品分类"), TVelJetType::Text, 20}, {u("标准售价"), TVelJetType::Money},
               {u("安全库存"), TVelJetType::Double},   {u("说 明"), TVelJetType::Memo}};
  t.Rows = {{u("JK0001"), u("旧款文件柜"), u("四层 灰色"), u("个"), u("办公用品"), u("268.5"), 2.0, u("库存旧款，按原价出清")},
            {u("JK0002"), u("旧款打孔机"), u("双孔"), u("台"), u("办公用品"), u("19.9"), 10.0, QVariant()}};
  t.UniqueIndex = {u("商品编号")};
  TVelTestJetWriter w;
  w.AddTable(t);
  return w.Write(fileName, error);
}
