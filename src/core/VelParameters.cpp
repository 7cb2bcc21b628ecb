#include "core/VelParameters.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "platform/ado/VelRecordsetColumn.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <limits>

namespace VelParameters_cpp {

struct ParamColumnDef {
  const char* Name;
  TVelFieldType Type;
  int Size;
};

// The eight paramstr columns, in the order of TVelParamColumn.
constexpr ParamColumnDef ParamColumns[TVelParameters::ParamColumnCount] = {
    {"ParamName", TVelFieldType::ftString, 60},    {"ParamString", TVelFieldType::ftWideString, 255},
    {"ParamInteger", TVelFieldType::ftInteger, 0}, {"ParamFloat", TVelFieldType::ftFloat, 0},
    {"ParamDateTime", TVelFieldType::ftDate, 0},   {"ParamBoolean", TVelFieldType::ftBoolean, 0},
    {"ParamBlob", TVelFieldType::ftBlob, 0},       {"ParamMemo", TVelFieldType::ftMemo, 0},
};

const QString SessionParamPrefix = QStringLiteral("会话参数.");
const QString ParamBindingPrefix = QStringLiteral("参数绑定.");

// How often one placeholder may be replaced in one text: a value that brings
// its own placeholder back (directly or through other values) stops here.
constexpr int MaxRoundsPerName = 8;
// Upper bound of replacements in one text, whatever the names.
constexpr int MaxReplacements = 10000;
// A result longer than this means values keep multiplying each other.
constexpr qsizetype MaxResultLength = qsizetype(16) * 1024 * 1024;

// The row of one value, converted to its column; raises before anything
// is changed.
QVariantList MakeParamRow(const QString& name, const QVariant& value) {
  QVariantList row(TVelParameters::ParamColumnCount, VarNull());
  row[TVelParameters::pcName] = name;
  if (VarIsNull(value)) return row;
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: {
      bool inRange = false;
      if (value.metaType().id() == QMetaType::ULongLong || value.metaType().id() == QMetaType::ULong) {
        const qulonglong u = value.toULongLong();
        inRange = u <= qulonglong(std::numeric_limits<qint32>::max());
      } else {
        const qlonglong i = value.toLongLong();
        inRange = i >= std::numeric_limits<qint32>::min() && i <= std::numeric_limits<qint32>::max();
      }
      if (!inRange)
        throw EVelConvertError(
            QStringLiteral("参数 %1 的值 %2 超出整数范围。").arg(name, value.toString()));
      row[TVelParameters::pcInteger] = int(value.toLongLong());
      return row;
    }
    case QMetaType::Double:
    case QMetaType::Float:
      row[TVelParameters::pcFloat] = value.toDouble();
      return row;
    case QMetaType::QDate:
      row[TVelParameters::pcDateTime] = value.toDate();
      return row;
    case QMetaType::QDateTime:
      row[TVelParameters::pcDateTime] = value.toDateTime().date();
      return row;
    case QMetaType::Bool:
      row[TVelParameters::pcBoolean] = value.toBool();
      return row;
    case QMetaType::QTime:
      // A time of day alone has no date to keep: it is kept as its text.
      row[TVelParameters::pcString] = value.toTime().toString(QStringLiteral("hh:mm:ss"));
      return row;
    case QMetaType::QString:
    case QMetaType::QChar: {
      const QString s = value.toString();
      row[s.size() < TVelParameters::MemoThreshold ? TVelParameters::pcString : TVelParameters::pcMemo] = s;
      return row;
    }
    case QMetaType::QByteArray:
      row[TVelParameters::pcBlob] = value.toByteArray();
      return row;
    default:
      throw EVelConvertError(QStringLiteral("参数 %1 的值（%2）不是字节数组，不能保存。")
                                 .arg(name, QString::fromLatin1(value.metaType().name())));
  }
}

// What a merge makes of a row of a paramstr: the row itself (a lower-case
// name and exactly one value, a text in the column its length chooses, or
// bytes), the same value in the column SetValue chooses for its text
// (Convert), no row (Drop: no value), or something to leave to the merge
// proper (Unknown: a name to lower-case or none).
enum class TMergedRow { Same, Convert, Drop, Unknown };

TMergedRow MergedRow(const TVelRecordset& rs, int row) {
  QStringView name;
  if (!rs.TextViewAt(row, TVelParameters::pcName, name)) return TMergedRow::Unknown;
  for (const QChar c : name) {
    // ASCII and the common ideographs are told at once; the rest by Qt.
    const char16_t u = c.unicode();
    if (u < 0x80 ? (u >= u'A' && u <= u'Z') : !(u >= 0x4E00 && u <= 0x9FFF) && (c.isSurrogate() || c.toLower() != c))
      return TMergedRow::Unknown;
  }
  int valueColumn = -1;
  int values = 0;
  for (int c = TVelParameters::pcString; c < TVelParameters::ParamColumnCount; ++c) {
    if (rs.IsNullAt(row, c)) continue;
    if (++values == 1) valueColumn = c;
  }
  if (values == 0) return TMergedRow::Drop;
  if (values > 1) return TMergedRow::Convert;
  QStringView text;
  switch (valueColumn) {
    case TVelParameters::pcString:
      return rs.TextViewAt(row, valueColumn, text) && text.size() < TVelParameters::MemoThreshold ? TMergedRow::Same
                                                                                                    : TMergedRow::Convert;
    case TVelParameters::pcMemo:
      return rs.TextViewAt(row, valueColumn, text) && text.size() >= TVelParameters::MemoThreshold ? TMergedRow::Same
                                                                                                     : TMergedRow::Convert;
    case TVelParameters::pcBlob:
      return rs.BytesAt(row, valueColumn).isEmpty() ? TMergedRow::Convert : TMergedRow::Same;
    default: return TMergedRow::Convert;
  }
}

// One empty set made once; every new one shares its fields until it
// changes (a recordset copies on its first change), so a set costs one
// allocation until it is written.
const TVelRecordsetPtr& EmptyParamRecordset() {
  static const TVelRecordsetPtr empty = [] {
    auto rs = TVelRecordset::Create();
    for (const auto& c : ParamColumns) rs->AddField(QString::fromLatin1(c.Name), c.Type, c.Size);
    return rs;
  }();
  return empty;
}

// True when a recordset has exactly the eight paramstr columns, none of
// them required.
bool HasParamColumns(const TVelRecordset& rs) {
  // Copies of a recordset share its list of fields: the list found right
  // last is kept (which keeps it alive, so no other list can take its
  // place) and known again at once.
  thread_local QVector<TVelFieldDef> known = TVelParameters::CreateParamRecordset()->FieldDefs();
  if (rs.FieldDefs().constData() == known.constData()) return true;
  if (rs.FieldCount() != TVelParameters::ParamColumnCount) return false;
  for (int c = 0; c < TVelParameters::ParamColumnCount; ++c) {
    const TVelFieldDef& f = rs.FieldDef(c);
    if (f.DataType != ParamColumns[c].Type || f.Size != ParamColumns[c].Size || f.Required ||
        f.Name != QLatin1StringView(ParamColumns[c].Name))
      return false;
  }
  known = rs.FieldDefs();
  return true;
}

bool SameFields(const TVelRecordset& a, const TVelRecordset& b) {
  // Copies of one recordset share its list of fields.
  if (a.FieldDefs().constData() == b.FieldDefs().constData()) return a.FieldCount() == TVelParameters::ParamColumnCount;
  if (a.FieldCount() != TVelParameters::ParamColumnCount || b.FieldCount() != a.FieldCount()) return false;
  for (int c = 0; c < a.FieldCount(); ++c) {
    const TVelFieldDef& x = a.FieldDef(c);
    const TVelFieldDef& y = b.FieldDef(c);
    if (x.Name != y.Name || x.DataType != y.DataType || x.Size != y.Size || x.Required != y.Required) return false;
  }
  return true;
}

bool IsPlain(const TVelRecordset& rs) {
  return rs.Filter().isEmpty() && rs.Sort().isEmpty() && rs.State() == TVelDataSetState::dsBrowse;
}

// Loads a row MakeParamRow made into a recordset with the eight paramstr
// columns (Null as the invalid variant the columns keep for it).
void LoadParamRow(TVelRecordset& rs, QVariantList&& row) {
  for (QVariant& v : row)
    if (VarIsNull(v)) v = QVariant();
  rs.LoadRow(std::move(row));
}

// Appends a row MakeParamRow made, as AppendRecord does (the cursor on the
// new row). A recordset with the eight paramstr columns and no filter or
// sort takes the values as they are (they have their columns' types
// already) straight into its columns.
void AppendParamRow(TVelRecordset& rs, QVariantList&& row) {
  if (!IsPlain(rs) || !HasParamColumns(rs)) {
    rs.AppendRecord(row);
    return;
  }
  LoadParamRow(rs, std::move(row));
  rs.EndLoad();
  rs.SetRecNo(rs.RecordCount());
}

}  // namespace VelParameters_cpp

using namespace VelParameters_cpp;

QString VelFloatToStr(double Value) {
  QString s = QString::number(Value, 'g', 15);
  const qsizetype e = s.indexOf(QLatin1Char('e'));
  if (e < 0) return s;
  // "1e+20" -> "1E20", "1.5e-07" -> "1.5E-7"
  QString mantissa = s.left(e);
  QString exponent = s.mid(e + 1);
  bool negative = exponent.startsWith(QLatin1Char('-'));
  if (exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+'))) exponent.remove(0, 1);
  while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0'))) exponent.remove(0, 1);
  return mantissa + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
}

namespace VelParameters_cpp {

// Names are mostly ASCII and the common CJK ideographs: those have no small
// letters or fold other than A-Z to a-z, the same for lower case and case
// folding. Anything else is left to Qt's tables (false).
bool FoldPlainName(const QString& name, QString& out) {
  const char16_t* p = reinterpret_cast<const char16_t*>(name.constData());
  const qsizetype n = name.size();
  bool capitals = false;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i];
    if (c < 0x80) {
      capitals = capitals || (c >= u'A' && c <= u'Z');
      continue;
    }
    if (c >= 0x4E00 && c <= 0x9FFF) continue;
    return false;
  }
  out = name;
  if (!capitals) return true;
  char16_t* q = reinterpret_cast<char16_t*>(out.data());
  for (qsizetype i = 0; i < n; ++i)
    if (q[i] >= u'A' && q[i] <= u'Z') q[i] = char16_t(q[i] + (u'a' - u'A'));
  return true;
}

}  // namespace VelParameters_cpp

QString TVelParameters::NameKey(const QString& Name) {
  QString key;
  return FoldPlainName(Name, key) ? key : Name.toCaseFolded();
}

QString TVelParameters::LowerName(const QString& Name) {
  QString lower;
  return FoldPlainName(Name, lower) ? lower : Name.toLower();
}

TVelRecordsetPtr TVelParameters::CreateParamRecordset() { return EmptyParamRecordset()->Clone(); }

bool TVelParameters::IsParamstr(const QVariant& Value) {
  const TVelRecordsetPtr rs = VarToRecordset(Value);
  if (!rs || rs->FieldCount() < ParamColumnCount) return false;
  // Sets made here share one list of fields: known without comparing names.
  if (HasParamColumns(*rs)) return true;
  for (int i = 0; i < ParamColumnCount; ++i)
    if (rs->FieldDef(i).Name.compare(QLatin1String(ParamColumns[i].Name), Qt::CaseInsensitive) != 0) return false;
  return true;
}

TVelParameters::TVelParameters() : AdoDataSet(CreateParamRecordset()) {}

TVelParameters::TVelParameters(const QVariant& paramstr) : TVelParameters() { SetStr(paramstr); }

TVelParameters::~TVelParameters() = default;

void TVelParameters::CheckIndex() const {
  const TVelRecordset& rs = *AdoDataSet;
  if (FIndexed == &rs && FIndexStamp == rs.ChangeStamp()) return;
  FIndex.clear();
  FIndexHasDuplicates = false;
  const int n = rs.RecordCount();
  FIndex.reserve(n);
  for (int i = 0; i < n; ++i) {
    if (rs.IsNullAt(i, pcName)) continue;
    const QString key = NameKey(rs.TextAt(i, pcName));
    if (FIndex.contains(key))
      FIndexHasDuplicates = true;  // the first row of a name is the one found
    else
      FIndex.insert(key, rs.BookmarkAt(i));
  }
  FIndexed = &rs;
  FIndexStamp = rs.ChangeStamp();
}

void TVelParameters::Assign(const TVelParameters& Source) {
  if (&Source == this) return;
  Source.CheckIndex();
  AdoDataSet = Source.AdoDataSet->Clone();
  FList.clear();
  // The copy shares the rows, so the bookmarks of the index hold for it.
  FIndex = Source.FIndex;
  FIndexHasDuplicates = Source.FIndexHasDuplicates;
  FIndexed = AdoDataSet.get();
  FIndexStamp = AdoDataSet->ChangeStamp();
}

int TVelParameters::FindKey(const QString& Key) const {
  CheckIndex();
  const TVelBookmark bm = FIndex.value(Key, 0);
  return bm ? AdoDataSet->ViewRowOf(bm) : -1;
}

namespace VelParameters_cpp {

// The value columns in the order a value is looked for.
constexpr int ValueOrder[] = {TVelParameters::pcString, TVelParameters::pcInteger, TVelParameters::pcFloat,
                              TVelParameters::pcDateTime, TVelParameters::pcBoolean, TVelParameters::pcMemo,
                              TVelParameters::pcBlob};

// A value cell read back: text, or bytes from the blob column.
QVariant CellValue(int Column, const QVariant& v) {
  switch (Column) {
    case TVelParameters::pcInteger: return QString::number(v.toLongLong());
    case TVelParameters::pcFloat: return VelFloatToStr(v.toDouble());
    case TVelParameters::pcDateTime: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case TVelParameters::pcBoolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TVelParameters::pcBlob: return v.toByteArray();
    default: return v.toString();
  }
}

}  // namespace VelParameters_cpp

QVariant TVelParameters::RowValue(const TVelRecordset& Rs, int ViewRow) {
  for (int col : ValueOrder)
    if (!Rs.IsNullAt(ViewRow, col)) return CellValue(col, Rs.ValueAt(ViewRow, col));
  return QVariant();
}

QVariant TVelParameters::StoredValue(const QString& Name, const QVariant& Value) {
  if (VarIsEmpty(Value)) return QVariant();
  const QVariantList row = MakeParamRow(LowerName(Name), Value);
  for (int col : ValueOrder)
    if (!VarIsNull(row[col])) return CellValue(col, row[col]);
  return QVariant();
}

void TVelParameters::SetValue(const QString& Name, const QVariant& Value) {
  const QString name = LowerName(Name);
  // Convert first: a value that cannot be stored leaves the old entry alone.
  QVariantList row;
  if (!VarIsEmpty(Value)) row = MakeParamRow(name, Value);
  const QString key = NameKey(name);
  const int old = FindKey(key);  // the index is in step from here
  if (!row.isEmpty()) AppendParamRow(*AdoDataSet, std::move(row));
  if (old >= 0) {
    AdoDataSet->SetRecNo(old + 1);
    AdoDataSet->Delete();
  }
  // A filter or sort may place the new row anywhere; with two rows of one
  // name a later one comes forward.
  const TVelRecordset& rs = *AdoDataSet;
  if (FIndexHasDuplicates || !rs.Filter().isEmpty() || !rs.Sort().isEmpty()) {
    DropIndex();
    return;
  }
  if (VarIsEmpty(Value))
    FIndex.remove(key);
  else
    FIndex.insert(key, rs.BookmarkAt(rs.RecordCount() - 1));
  FIndexStamp = rs.ChangeStamp();
}

QVariant TVelParameters::GetValue(const QString& Name) const {
  const int row = FindRow(Name);
  if (row < 0) return QVariant();
  return RowValue(*AdoDataSet, row);
}

bool TVelParameters::Exists(const QString& ParamName) const { return FindRow(ParamName) >= 0; }

void TVelParameters::Clear() {
  // A set of the eight columns without filter or sort takes the rows of the
  // one empty set: emptying rows it shares with a paramstr handed out would
  // copy them all first.
  TVelRecordset& rs = *AdoDataSet;
  if (IsPlain(rs) && HasParamColumns(rs))
    rs.CopyFrom(*EmptyParamRecordset());
  else
    rs.EmptyDataSet();
  FList.clear();
}

int TVelParameters::Count() const {
  FList.clear();
  const int n = AdoDataSet->RecordCount();
  for (int i = 0; i < n; ++i) FList << AdoDataSet->ValueAt(i, pcName).toString();
  return int(FList.size());
}

QString TVelParameters::GetName(int Index) const {
  if (Index < 0) throw EVelListError(QStringLiteral("参数序号 %1 越界。").arg(Index));
  return Index < FList.size() ? FList[Index] : QString();
}

QVariant TVelParameters::GetValueAt(int Index) const {
  if (Index < 0) throw EVelListError(QStringLiteral("参数序号 %1 越界。").arg(Index));
  return Index < FList.size() ? GetValue(FList[Index]) : QVariant();
}

QVariant TVelParameters::EntriesStr(const QStringList& Names, const QVariantList& Values) {
  const qsizetype n = std::min(Names.size(), Values.size());
  QStringList names;
  names.reserve(n);
  // A row's set holds a few names: they are compared with each other
  // without a hash set.
  constexpr qsizetype fewNames = 16;
  QVarLengthArray<QString, fewNames> few;
  QSet<QString> keys;
  if (n > fewNames) keys.reserve(n);
  bool once = true;
  for (qsizetype i = 0; i < n && once; ++i) {
    names.append(LowerName(Names[i]));
    QString key = NameKey(names.back());
    if (n > fewNames) {
      once = !keys.contains(key);
      keys.insert(key);
      continue;
    }
    for (const QString& k : few) once = once && k != key;
    few.append(std::move(key));
  }
  if (!once) {
    TVelParameters params;
    for (qsizetype i = 0; i < n; ++i) params.SetValue(Names[i], Values[i]);
    return params.Str();
  }
  const TVelRecordsetPtr rs = CreateParamRecordset();
  rs->ReserveRows(n);
  // A row of a window holds texts: each goes straight into the cells
  // MakeParamRow gives it (the name, the text in the column its length
  // chooses, the other six Null), without a row of variants.
  bool texts = true;
  for (qsizetype i = 0; i < n && texts; ++i) {
    const QVariant& v = Values[i];
    texts = VarIsEmpty(v) || (v.metaType().id() == QMetaType::QString && !names[i].isNull() &&
                              !static_cast<const QString*>(v.constData())->isNull());
  }
  if (texts) {
    // Straight into the columns (the recordset is this call's own), the
    // rows' bookmarks given at the end.
    TVelRecordset::Column* cells[ParamColumnCount];
    for (int c = 0; c < ParamColumnCount; ++c) cells[c] = &rs->LoadTarget(c);
    size_t rows = 0;
    for (qsizetype i = 0; i < n; ++i) {
      if (VarIsEmpty(Values[i])) continue;
      const QString& text = *static_cast<const QString*>(Values[i].constData());
      const int column = text.size() < MemoThreshold ? pcString : pcMemo;
      cells[pcName]->PushTextCell(names[i]);
      for (int c = pcString; c < ParamColumnCount; ++c)
        if (c == column)
          cells[c]->PushTextCell(text);
        else
          cells[c]->PushNull();
      ++rows;
    }
    rs->LoadEndDirectRows(rows);
    rs->EndLoad();
    return VarFromRecordset(rs->Clone());
  }
  // Every entry converted first, as SetValue does: a value that cannot be
  // stored raises before any row goes in.
  std::vector<QVariantList> rows;
  rows.reserve(size_t(n));
  // An Empty value of a name met once removes nothing.
  for (qsizetype i = 0; i < n; ++i)
    if (!VarIsEmpty(Values[i])) rows.push_back(MakeParamRow(names[i], Values[i]));
  for (QVariantList& row : rows) LoadParamRow(*rs, std::move(row));
  rs->EndLoad();
  // A copy stands where Str leaves it.
  return VarFromRecordset(rs->Clone());
}

namespace VelParameters_cpp {

// Exactly the eight paramstr columns, without filter or sort: Str copies
// such a recordset as it stands.
bool IsPlainParamSet(const TVelRecordset& rs) {
  return rs.Filter().isEmpty() && rs.Sort().isEmpty() && HasParamColumns(rs);
}

}  // namespace VelParameters_cpp

QVariant TVelParameters::Str() const {
  const TVelRecordset& rs = *AdoDataSet;
  // The eight columns and every row in row order: a copy that shares the
  // rows until the set or the copy changes.
  if (IsPlainParamSet(rs)) return VarFromRecordset(rs.Clone());
  auto copy = CreateParamRecordset();
  const int n = AdoDataSet->RecordCount();
  QVariantList row(ParamColumnCount);
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < ParamColumnCount; ++c) row[c] = AdoDataSet->ValueAt(i, c);
    copy->AppendRecord(row);
  }
  copy->First();
  return VarFromRecordset(copy);
}

void TVelParameters::SetStrOf(const TVelParameters& Source) {
  // A copy as it stands shares the rows, so the source's name index holds
  // for it and is not built again.
  if (&Source != this && IsPlainParamSet(*Source.AdoDataSet))
    Assign(Source);
  else
    SetStr(Source.Str());
}

void TVelParameters::SetStr(const QVariant& Value) {
  if (VarIsEmpty(Value) || (Value.metaType().id() == QMetaType::QString && Value.toString().isEmpty())) {
    // A new recordset, so other holders of the old paramstr keep theirs.
    AdoDataSet = CreateParamRecordset();
    FList.clear();
    DropIndex();
    return;
  }
  if (IsParamstr(Value)) {
    AdoDataSet = VarToRecordset(Value);
    DropIndex();
  }
}

void TVelParameters::AddParamstr(const QVariant& ParamStr) {
  if (VarIsEmptyOrNull(ParamStr) ||
      (ParamStr.metaType().id() == QMetaType::QString && ParamStr.toString().isEmpty()))
    return;
  if (!IsParamstr(ParamStr)) throw EVelConvertError(QStringLiteral("参数串不是有效的参数记录集。"));
  // A set taking back a copy of itself that was changed only through SetValue
  // (a schema builder's global parameters) is the common merge. When no
  // name comes twice and every name of this set is among the paramstr's,
  // the merge's outcome is the paramstr's rows in their order, each as
  // GetValue reads it and SetValue stores that: this set then shares the
  // rows (and takes their name index), and only rows not yet stored that way
  // are written again.
  const auto shareRows = [this](const TVelRecordset& Rows) {
    TVelRecordset& rs = *AdoDataSet;
    if (&Rows == &rs || !IsPlain(rs) || !IsPlain(Rows) || !SameFields(rs, Rows)) return false;
    CheckIndex();
    // Rows without a name are no entry of the index, but the merge keeps them.
    if (FIndexHasDuplicates || FIndex.size() != rs.RecordCount()) return false;
    QHash<QString, TVelBookmark> index;
    QSet<QString> dropped;
    std::vector<int> convert, drop;
    const int n = Rows.RecordCount();
    index.reserve(n);
    for (int i = 0; i < n; ++i) {
      const TMergedRow kind = MergedRow(Rows, i);
      if (kind == TMergedRow::Unknown) return false;
      const QString key = NameKey(Rows.TextAt(i, pcName));
      if (index.contains(key) || dropped.contains(key)) return false;
      if (kind == TMergedRow::Drop) {
        drop.push_back(i);
        dropped.insert(key);
        continue;
      }
      index.insert(key, Rows.BookmarkAt(i));
      if (kind == TMergedRow::Convert) convert.push_back(i);
    }
    if (index.isEmpty()) return false;
    // (An empty index may still hold its table: not walked.)
    if (!FIndex.isEmpty())
      for (auto it = FIndex.cbegin(); it != FIndex.cend(); ++it)
        if (!index.contains(it.key()) && !dropped.contains(it.key())) return false;
    rs.CopyFrom(Rows);
    // Only the cells that change are written: a converted row moves its
    // value to the text column, the others stay Null.
    for (const int i : convert) {
      const QVariantList row = MakeParamRow(rs.TextAt(i, pcName), RowValue(rs, i));
      for (int c = pcString; c < ParamColumnCount; ++c)
        if (!VarIsNull(row[c]) || !rs.IsNullAt(i, c)) rs.SetCellValue(i, c, row[c]);
    }
    if (!drop.empty()) rs.DeleteRows(drop);
    rs.SetRecNo(rs.RecordCount());  // where the last appended row leaves the cursor
    FIndex = std::move(index);
    FIndexed = &rs;
    FIndexStamp = rs.ChangeStamp();
    FIndexHasDuplicates = false;
    return true;
  };
  const TVelRecordsetPtr rs = VarToRecordset(ParamStr);
  if (shareRows(*rs)) return;
  // Read every row first: the paramstr may be this set's own recordset.
  QList<QPair<QString, QVariant>> entries;
  const int n = rs->RecordCount();
  entries.reserve(n);
  for (int i = 0; i < n; ++i) entries.append({rs->ValueAt(i, pcName).toString(), RowValue(*rs, i)});
  SetValues(entries);
}

// The outcome of SetValue for every entry in turn, in one pass: the rows of
// the names merged go, and each name's last entry with a value comes at the
// end, in the order of those last entries.
void TVelParameters::SetValues(const QList<QPair<QString, QVariant>>& Entries) {
  TVelRecordset& rs = *AdoDataSet;
  CheckIndex();
  if (FIndexHasDuplicates || !rs.Filter().isEmpty() || !rs.Sort().isEmpty() ||
      rs.State() != TVelDataSetState::dsBrowse) {
    for (const auto& e : Entries) SetValue(e.first, e.second);
    return;
  }
  // Each name lowered once: the rows below take it as it is.
  QList<QString> names, keys;
  names.reserve(Entries.size());
  keys.reserve(Entries.size());
  QHash<QString, qsizetype> last;
  last.reserve(Entries.size());
  for (qsizetype i = 0; i < Entries.size(); ++i) {
    names.append(LowerName(Entries[i].first));
    keys.append(NameKey(names[i]));
    last.insert(keys[i], i);
  }
  // Converted before anything changes.
  std::vector<QVariantList> rows;
  std::vector<qsizetype> rowEntries;
  rows.reserve(size_t(last.size()));
  rowEntries.reserve(size_t(last.size()));
  for (qsizetype i = 0; i < Entries.size(); ++i)
    if (last.value(keys[i]) == i && !VarIsEmpty(Entries[i].second)) {
      rows.push_back(MakeParamRow(names[i], Entries[i].second));
      rowEntries.push_back(i);
    }
  std::vector<int> gone;
  for (auto it = last.cbegin(); it != last.cend(); ++it) {
    const auto found = FIndex.constFind(it.key());
    if (found == FIndex.cend()) continue;
    gone.push_back(rs.ViewRowOf(*found));
    FIndex.erase(found);
  }
  rs.DeleteRows(gone);
  if (!rows.empty()) {
    if (!HasParamColumns(rs)) {
      for (const QVariantList& row : rows) rs.AppendRecord(row);
    } else {
      // The rows go in as SetValue stores them, the view made once; the
      // cursor ends on the last one, as after AppendRecord.
      for (QVariantList& row : rows) LoadParamRow(rs, std::move(row));
      rs.EndLoad();
      rs.SetRecNo(rs.RecordCount());
    }
  }
  // The index follows: the new rows stand at the end, in the order of rows.
  const int first = rs.RecordCount() - int(rows.size());
  for (size_t r = 0; r < rowEntries.size(); ++r) FIndex.insert(keys[rowEntries[r]], rs.BookmarkAt(first + int(r)));
  FIndexStamp = rs.ChangeStamp();
}

QString TVelParameters::ReplacePlaceholders(const TVelParameters* SessionParams, const QString& Text) const {
  QString result = Text;
  QHash<QString, int> rounds;
  int replacements = 0;
  qsizetype from = 0;  // where the search starts; moves past placeholders left as written
  while (replacements < MaxReplacements) {
    const qsizetype l = result.indexOf(QLatin1Char('['), from);
    const qsizetype r = result.indexOf(QLatin1Char(']'), from);
    // A "]" before the first "[" ends the substitution, whatever follows.
    if (l < 0 || r < 0 || l > r) break;
    const QString name = result.mid(l + 1, r - l - 1);
    int& round = rounds[name];
    if (name.isEmpty() || round >= MaxRoundsPerName) {
      from = r + 1;
      continue;
    }
    ++round;
    ++replacements;
    QString value;
    if (name.startsWith(SessionParamPrefix)) {
      if (SessionParams) value = SessionParams->GetValue(name.mid(SessionParamPrefix.size())).toString();
    } else if (name.startsWith(QLatin1Char('$'))) {
      bool ok = false;
      int days = name.mid(1).trimmed().toInt(&ok);
      if (!ok) days = 0;
      value = VelNow().addDays(days).date().toString(QStringLiteral("yyyy-MM-dd"));
    } else {
      value = GetValue(name).toString();
    }
    result.replace(QLatin1Char('[') + name + QLatin1Char(']'), value, Qt::CaseSensitive);
    if (result.size() > MaxResultLength)
      throw EVelError(QStringLiteral("替换占位符 [%1] 后文本过长，参数值可能互相引用。").arg(name));
    from = 0;
  }
  return result;
}

void TVelParameters::AssignDataInfo(const QVariant& Paramstr, const QString& FunctionName, const QString& Suffix) {
  const TVelParameters source(Paramstr);
  const QString s = QLatin1Char('_') + Suffix;
  SetValue(QStringLiteral("数据信息.数据名称") + s, source.GetValue(QStringLiteral("数据信息.数据名称")));
  SetValue(QStringLiteral("数据信息.表名") + s, source.GetValue(QStringLiteral("数据信息.表名")));
  SetValue(QStringLiteral("数据信息.数据分片") + s, source.GetValue(QStringLiteral("数据信息.数据分片")));
  SetValue(QStringLiteral("数据信息.唯一字符串") + s, source.GetValue(QStringLiteral("数据信息.唯一字符串")));
  SetValue(QStringLiteral("数据信息.Sql字符串") + s, source.GetValue(QStringLiteral("数据信息.Sql字符串")));
  SetValue(QStringLiteral("功能信息.功能名称") + s, FunctionName);
  SetValue(QStringLiteral("功能信息.逻辑Xml") + s, source.GetValue(QStringLiteral("功能信息.逻辑Xml")));
  SetValue(QStringLiteral("会话信息.操作表名") + s, source.GetValue(QStringLiteral("数据信息.表名")));
}

void TVelParameters::ExtractParamBindings(TVelParameters& Target) const {
  const int n = Count();
  const QStringList names = FList;  // Target may be this set
  for (int i = 0; i < n; ++i) {
    const QString& name = names[i];
    if (name.startsWith(ParamBindingPrefix, Qt::CaseInsensitive))
      Target.SetValue(name.mid(ParamBindingPrefix.size()), GetValue(name));
  }
}
