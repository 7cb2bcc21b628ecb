#include "base/VelClock.h"
#include "base/VelError.h"
#include "dorvane/objects/VelMethodTable.h"
#include "base/VelVariant.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelSysData.h"
#include "dorvane/security/VelRights.h"

#include <QRegularExpression>
#include <QVector>
#include <string_view>

namespace VelSysDataDicImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }



// ---- sequence numbers ---------------------------------------------------------------------

// A rule's format: text in braces is a date pattern of today (YYYY, YY,
// MM, DD), a run of "#" is the running number with at least that many
// digits; any other text stands as written. A format without "#" gets the
// number at its end, with the rule's length (4 when none) as its width.
struct TNumberFormat {
  QString Before, After;  // the text around the number, dates filled
  int Width = 4;
};

TNumberFormat ParseFormat(const QString& format, int length) {
  const QDate today = VelToday();
  QString filled;
  for (int i = 0; i < format.size(); ++i) {
    if (format.at(i) != QLatin1Char('{')) {
      filled += format.at(i);
      continue;
    }
    const int close = format.indexOf(QLatin1Char('}'), i);
    if (close < 0) throw EVelError(S("编号格式“%1”中的“{”没有结束。").arg(format));
    QString part = format.mid(i + 1, close - i - 1);
    part.replace(S("YYYY"), today.toString(S("yyyy")));
    part.replace(S("YY"), today.toString(S("yy")));
    part.replace(S("MM"), today.toString(S("MM")));
    part.replace(S("DD"), today.toString(S("dd")));
    filled += part;
    i = close;
  }
  TNumberFormat f;
  const QRegularExpressionMatch m = QRegularExpression(S("#+")).match(filled);
  if (m.hasMatch()) {
    f.Before = filled.left(m.capturedStart());
    f.After = filled.mid(m.capturedEnd());
    f.Width = m.capturedLength();
  } else {
    f.Before = filled;
    f.Width = length > 0 ? length : 4;
  }
  return f;
}

qint64 NextCounter(TVelCallContext& c, const QString& rule, const QString& prefix) {
  c.Exec(S("INSERT INTO sys_sequenceno_value (sName, sPrefix, iValue) VALUES (?, ?, 0) ON CONFLICT (sName, sPrefix) DO NOTHING"),
         {rule, prefix});
  TVelRecordsetPtr rs = c.Query(S("UPDATE sys_sequenceno_value SET iValue = iValue + 1 WHERE sName = ? AND sPrefix = ? "
                                  "RETURNING iValue"),
                                {rule, prefix});
  rs->First();
  return rs->AsInteger(0);
}

// The highest running number stored in the column under the format's
// text (0 when none): numbers typed, imported or seeded count as given.
qint64 HighestStored(TVelCallContext& c, const TNumberFormat& f, const QString& table, const QString& column) {
  auto escaped = [](const QString& text) {
    QString out;
    for (const QChar ch : text) {
      if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_')) out += QLatin1Char('\\');
      out += ch;
    }
    return out;
  };
  const QString pattern = escaped(f.Before) + QLatin1Char('%') + escaped(f.After);
  TVelRecordsetPtr rs = c.Query(S("SELECT %2 FROM %1 WHERE %2 LIKE ? ESCAPE '\\'").arg(table, column), {pattern});
  qint64 highest = 0;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QString stored = rs->AsString(0);
    if (!stored.startsWith(f.Before) || !stored.endsWith(f.After) || stored.size() < f.Before.size() + f.After.size() + 1) continue;
    const QString digits = stored.mid(f.Before.size(), stored.size() - f.Before.size() - f.After.size());
    bool ok = digits.size() <= 18;
    for (const QChar ch : digits) ok = ok && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    if (ok) highest = std::max(highest, digits.toLongLong());
  }
  return highest;
}

// The rule's next number; with a table and column it continues after the
// highest number stored there for the same text (the period a dated format
// names), and numbers already present are passed over.
QString NextNumber(TVelCallContext& c, const QString& ruleName, const TNumberFormat& f, const QString& table, const QString& column) {
  const QString key = f.Before + QString(f.Width, QLatin1Char('#')) + f.After;
  if (!column.isEmpty()) {
    if (const qint64 highest = HighestStored(c, f, table, column); highest > 0) {
      c.Exec(S("INSERT INTO sys_sequenceno_value (sName, sPrefix, iValue) VALUES (?, ?, 0) ON CONFLICT (sName, sPrefix) DO NOTHING"),
             {ruleName, key});
      c.Exec(S("UPDATE sys_sequenceno_value SET iValue = ? WHERE sName = ? AND sPrefix = ? AND iValue < ?"),
             {highest, ruleName, key, highest});
    }
  }
  QString number;
  for (int attempt = 0; attempt < 10000; ++attempt) {
    const qint64 n = NextCounter(c, ruleName, key);
    number = f.Before + QStringLiteral("%1").arg(n, f.Width, 10, QLatin1Char('0')) + f.After;
    if (column.isEmpty() || c.Query(S("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, column), {number})->IsEmpty()) break;
  }
  return number;
}

// What the user's usable functions read: their data names and those data's
// tables (everything for an administrator).
struct TUsableData {
  bool All = false;
  QSet<QString> DataNames;
  QSet<QString> Tables;
};

TUsableData UsableData(TVelCallContext& c) {
  TUsableData u;
  u.All = c.User.Level >= ulAdmin;
  if (u.All) return u;
  u.DataNames = VelDataTables::ReadableDataNames(c, VelRights::UsableFunctions(c));
  u.Tables = VelDataTables::TablesOfData(c, u.DataNames);
  return u;
}

void GetVocno(TVelCallContext& c) {
  const QString name = c.SessionText(S("SequenceName")).trimmed();
  if (name.isEmpty()) throw EVelError(S("没有指定编号规则。"));
  TVelRecordsetPtr rule = c.Query(S("SELECT sName, sTableName, sFieldName, sFormat, iLength FROM sys_sequenceno "
                                    "WHERE lower(sName) = lower(?)"),
                                  {name});
  if (rule->IsEmpty()) throw EVelError(S("编号规则“%1”不存在。").arg(name));
  rule->First();
  const QString ruleName = rule->AsString(0).toLower();
  QString table = rule->AsString(1).trimmed(), field = rule->AsString(2).trimmed();
  // Below the administrator level a rule numbers only for the user's
  // usable functions: its table is theirs, or one of their fields names it
  // (a rule without a table: for a table of theirs).
  const TUsableData usable = UsableData(c);
  if (!usable.All) {
    const QString forTable = (table.isEmpty() ? c.SessionText(S("SequenceNo_TableName")).trimmed() : table).toLower();
    const bool used = usable.Tables.contains(forTable) ||
                      VelDataTables::ElementValuesOfData(c, usable.DataNames, S("sSequenceNo")).contains(ruleName);
    if (!used) throw EVelError(S("您没有使用编号规则“%1”的权限，请与管理员联系授权。").arg(rule->AsString(0)));
  }
  const TNumberFormat f = ParseFormat(rule->AsString(3), int(rule->AsInteger(4)));
  // A number already present in the numbered column (typed by hand, or
  // imported) is passed over.
  if (table.isEmpty()) table = c.SessionText(S("SequenceNo_TableName")).trimmed();
  if (field.isEmpty()) field = c.SessionText(S("SequenceNo_FieldName")).trimmed();
  const TVelTableColumn* column = nullptr;
  TVelTableColumns cols;
  // Only a table the call's function may read is looked into.
  const bool readable = !table.isEmpty() && (VelDataTables::CallFunction(c).isEmpty()
                                                 ? c.User.Level >= ulAdmin
                                                 : VelDataTables::ReadableTableCheck(c)(table));
  if (!table.isEmpty() && !field.isEmpty() && readable && VelDataTables::IsDesignedTable(c, table)) {
    cols = VelDataTables::Columns(c, table);
    column = cols.Find(field);
  }
  TVelParameters out;
  out.SetValue(S("Seqno"), NextNumber(c, ruleName, f, column ? cols.Table : QString(), column ? column->Name : QString()));
  c.Answer(out.Str());
}

// ---- data dictionaries ----------------------------------------------------------------------

const char* const kTreeSeparator = "\\";

struct TDictionary {
  QString Name;
  bool Exists = false;  // a header row in sys_datadic
  bool CanNew = true;
  bool Tree = false;
  QString AutoCreate;
  QString Reference;
};

TDictionary Dictionary(TVelCallContext& c, const QString& name) {
  TDictionary d;
  d.Name = name.trimmed();
  TVelRecordsetPtr rs = c.Query(S("SELECT sName, sNew, sTree, sAutoCreateFlag, sReference FROM sys_datadic "
                                  "WHERE lower(sName) = lower(?)"),
                                {d.Name});
  if (rs->IsEmpty()) return d;
  rs->First();
  d.Name = rs->AsString(0);
  d.Exists = true;
  d.CanNew = rs->AsString(1).trimmed() != S("否");
  d.Tree = rs->AsString(2).trimmed() == S("是");
  d.AutoCreate = rs->AsString(3);
  d.Reference = rs->AsString(4);
  return d;
}

void GetItems(TVelCallContext& c) {
  const QStringList names = c.SessionText(S("DataDicNames")).split(QRegularExpression(S("[\r\n]+")), Qt::SkipEmptyParts);
  TVelRecordsetPtr out = TVelRecordset::Create();
  for (const char* f : {"sName", "sValue", "sNew", "sTree", "sAutoCreateFlag", "sReference"})
    out->AddField(S(f), TVelFieldType::ftWideString, f == std::string_view("sValue") ? 255 : 60);
  // Below the administrator level only the dictionaries the fields of the
  // user's usable functions use (all of them for a function that keeps the
  // dictionaries themselves); any other name is answered like an unknown one.
  const TUsableData usable = UsableData(c);
  const bool every = usable.All || usable.Tables.contains(S("sys_datadic_desc"));
  const QSet<QString> used = every ? QSet<QString>() : VelDataTables::ElementValuesOfData(c, usable.DataNames, S("sDataDicName"));
  QSet<QString> done;
  for (const QString& raw : names) {
    const QString name = raw.trimmed();
    if (name.isEmpty() || done.contains(name.toLower())) continue;
    done.insert(name.toLower());
    if (!every && !used.contains(name.toLower())) continue;
    const TDictionary d = Dictionary(c, name);
    TVelRecordsetPtr values = c.Query(S("SELECT sValue FROM sys_datadic_desc WHERE lower(sDataDicName) = lower(?) "
                                        "ORDER BY orderno, rid"),
                                      {name});
    if (!d.Exists && values->IsEmpty()) continue;
    const QVariantList head{d.Exists ? d.Name : name, QString(), d.CanNew ? S("是") : S("否"), d.Tree ? S("是") : S("否"),
                            d.AutoCreate, d.Reference};
    if (values->IsEmpty()) out->AppendRecord(head);
    for (values->First(); !values->Eof(); values->Next()) {
      QVariantList row = head;
      row[1] = values->AsString(0);
      out->AppendRecord(row);
    }
  }
  out->First();
  c.Answer(out);
}

// The value and, in a tree, each of its ancestors, in order.
QStringList ValueWithAncestors(const QString& value, bool tree) {
  if (!tree) return {value};
  QStringList out;
  const QStringList parts = value.split(QString::fromUtf8(kTreeSeparator));
  for (int i = 1; i <= parts.size(); ++i) out << QStringList(parts.mid(0, i)).join(QString::fromUtf8(kTreeSeparator));
  return out;
}

// Adds a value when the dictionary does not hold it; true when added.
bool AddValue(TVelCallContext& c, const TDictionary& d, const QString& value, const QString& system, const QString& status) {
  if (!c.Query(S("SELECT 1 FROM sys_datadic_desc WHERE lower(sDataDicName) = lower(?) AND sValue = ?"), {d.Name, value})
           ->IsEmpty())
    return false;
  c.Exec(S("INSERT INTO sys_datadic_desc (sDataDicName, sValue, sSystem, sStatus, bReserve, orderno) "
           "SELECT ?, ?, ?, ?, 0, COALESCE(MAX(orderno), 0) + 1 FROM sys_datadic_desc WHERE lower(sDataDicName) = lower(?)"),
         {d.Name, value, system, status, d.Name});
  return true;
}

QString CheckedValue(const TDictionary& d, const QString& raw) {
  QString value = raw.trimmed();
  if (value.isEmpty()) throw EVelError(S("字典值不能为空。"));
  if (!d.Tree && value.contains(QString::fromUtf8(kTreeSeparator)))
    throw EVelError(S("当前数据字典不允许多层，字典值中不允许出现 \\"));
  if (d.Tree) {
    QStringList parts = value.split(QString::fromUtf8(kTreeSeparator));
    for (QString& p : parts) {
      p = p.trimmed();
      if (p.isEmpty()) throw EVelError(S("字典值“%1”中有空的层次。").arg(value));
    }
    value = parts.join(QString::fromUtf8(kTreeSeparator));
  }
  if (value.size() > 255) throw EVelError(S("字典值不能超过 255 个字符。"));
  return value;
}

// The maintenance calls bind to the call's function: one the user may use
// (administrators pass).
void RequireUsableFunction(TVelCallContext& c) { VelDataTables::RequireRights(c, QString()); }

void Insert(TVelCallContext& c) {
  RequireUsableFunction(c);
  TDictionary d = Dictionary(c, c.SessionText(S("sDataDicName")));
  if (d.Name.isEmpty()) throw EVelError(S("没有指定数据字典名称。"));
  if (!d.CanNew) throw EVelError(S("当前字典为系统字典，不允许进行编辑。"));
  const QString value = CheckedValue(d, c.SessionText(S("sValue")));
  QString status = c.SessionText(S("sStatus")).trimmed();
  if (status.isEmpty()) status = S("新增");
  for (const QString& v : ValueWithAncestors(value, d.Tree)) AddValue(c, d, v, c.SessionText(S("sSystem")), status);
  c.Answer(c.Query(S("SELECT rid AS \"rid\", sDataDicName AS \"sDataDicName\", sValue AS \"sValue\" FROM sys_datadic_desc "
                     "WHERE lower(sDataDicName) = lower(?) AND sValue = ?"),
                   {d.Name, value}));
}

// The column of the classified table that holds the classes, named by the
// session values "会话信息.操作表名" and "FieldName" (false when either is
// blank): only a table the call's function may read.
struct TClassColumn {
  QString Table;
  QString Column;
};

bool SessionClassColumn(TVelCallContext& c, TClassColumn& out) {
  const QString table = c.SessionText(S("会话信息.操作表名")).trimmed();
  const QString field = c.SessionText(S("FieldName")).trimmed();
  if (table.isEmpty() || field.isEmpty()) return false;
  const TVelTableColumns cols = VelDataTables::RequireTable(c, table);
  VelDataTables::RequireReadableTable(c, cols.Table);
  const TVelTableColumn* column = cols.Find(field);
  if (!column) throw EVelError(S("表 %1 没有字段 %2。").arg(table, field));
  out = {cols.Table, column->Name};
  return true;
}

// The columns that hold values of the dictionary: every data element bound
// to it (its table, or its data object's, and its field), and the column
// the call names. Each once; a binding to a table or field the suite does
// not have counts for nothing.
QVector<TClassColumn> ClassColumns(TVelCallContext& c, const QString& dictionary) {
  QVector<TClassColumn> out;
  const auto add = [&out](const QString& table, const QString& column) {
    for (const TClassColumn& known : std::as_const(out))
      if (known.Table.compare(table, Qt::CaseInsensitive) == 0 && known.Column.compare(column, Qt::CaseInsensitive) == 0) return;
    out.push_back({table, column});
  };
  TVelRecordsetPtr bound = c.Query(
      S("SELECT DISTINCT COALESCE(NULLIF(e.sTableName, ''), d.sTableName), e.sFieldName FROM sys_element e "
        "LEFT JOIN sys_data d ON lower(d.sDataName) = lower(e.sDataName) WHERE lower(e.sDataDicName) = lower(?)"),
      {dictionary});
  for (bound->First(); !bound->Eof(); bound->Next()) {
    const QString table = bound->AsString(0).trimmed(), field = bound->AsString(1).trimmed();
    if (table.isEmpty() || field.isEmpty() || !VelDataTables::IsDesignedTable(c, table)) continue;
    const TVelTableColumns cols = VelDataTables::Columns(c, table);
    if (const TVelTableColumn* column = cols.Find(field)) add(cols.Table, column->Name);
  }
  if (TClassColumn named; SessionClassColumn(c, named)) add(named.Table, named.Column);
  return out;
}

void DelItem(TVelCallContext& c) {
  RequireUsableFunction(c);
  const TDictionary d = Dictionary(c, c.SessionText(S("DataDicName")));
  if (!d.CanNew) throw EVelError(S("当前字典为系统字典，不允许进行编辑。"));
  const QString value = c.SessionText(S("DataDicValue")).trimmed();
  if (d.Name.isEmpty() || value.isEmpty()) throw EVelError(S("没有指定需要删除的字典值。"));
  const QString childPrefix = value + QString::fromUtf8(kTreeSeparator);
  if (!c.Query(S("SELECT 1 FROM sys_datadic_desc WHERE lower(sDataDicName) = lower(?) AND substr(sValue, 1, ?) = ?"),
               {d.Name, int(childPrefix.size()), childPrefix})
           ->IsEmpty())
    throw EVelError(S("要删除的分类有子项,请先删除子项后再删除该分类!"));
  // A class records still carry stays: they would hang under a class no
  // tree shows. The records are those of every column bound to the
  // dictionary, whatever table and field the call names.
  qint64 used = 0;
  for (const TClassColumn& col : ClassColumns(c, d.Name)) {
    TVelRecordsetPtr rs = c.Query(S("SELECT COUNT(*) FROM %1 WHERE %2 = ? OR substr(%2, 1, ?) = ?").arg(col.Table, col.Column),
                                  {value, int(childPrefix.size()), childPrefix});
    rs->First();
    used += rs->AsInteger(0);
  }
  if (used > 0) throw EVelError(S("分类“%1”还有 %2 条记录在使用，不能删除。").arg(value).arg(used));
  if (c.Exec(S("DELETE FROM sys_datadic_desc WHERE lower(sDataDicName) = lower(?) AND sValue = ?"), {d.Name, value}) == 0)
    throw EVelError(S("字典值“%1”不存在。").arg(value));
  c.Answer();
}

// Adds the values the records of the table already use, then answers
// every value of the dictionary. Only a table the call's function's data
// names is read.
void Rebuild(TVelCallContext& c) {
  RequireUsableFunction(c);
  const TDictionary d = Dictionary(c, c.SessionText(S("dicttype")));
  if (d.Name.isEmpty()) throw EVelError(S("未定义当前节点对应的数据字典名称"));
  if (!d.CanNew) throw EVelError(S("当前字典为系统字典，不允许进行编辑。"));
  if (TClassColumn col; SessionClassColumn(c, col)) {
    TVelRecordsetPtr used =
        c.Query(S("SELECT DISTINCT %2 FROM %1 WHERE %2 IS NOT NULL ORDER BY %2").arg(col.Table, col.Column));
    for (used->First(); !used->Eof(); used->Next()) {
      const QString raw = used->AsString(0).trimmed();
      if (raw.isEmpty() || raw.size() > 255 || (!d.Tree && raw.contains(QString::fromUtf8(kTreeSeparator)))) continue;
      for (const QString& v : ValueWithAncestors(raw, d.Tree)) AddValue(c, d, v, QString(), S("重建"));
    }
  }
  c.Answer(c.Query(S("SELECT sValue AS \"sValue\" FROM sys_datadic_desc WHERE lower(sDataDicName) = lower(?) "
                     "ORDER BY orderno, rid"),
                   {d.Name}));
}

void ExchangeOrder(TVelCallContext& c) {
  RequireUsableFunction(c);
  const QString name = c.SessionText(S("DataDicName")).trimmed();
  const QString v1 = c.SessionText(S("DataDicValue1")).trimmed(), v2 = c.SessionText(S("DataDicValue2")).trimmed();
  TVelRecordsetPtr rs = c.Query(S("SELECT rid, orderno FROM sys_datadic_desc WHERE lower(sDataDicName) = lower(?) "
                                  "AND sValue IN (?, ?)"),
                                {name, v1, v2});
  if (v1.isEmpty() || v2.isEmpty() || v1 == v2 || rs->RecordCount() != 2)
    throw EVelError(S("要交换顺序的字典值不存在。"));
  rs->First();
  const qint64 rid1 = rs->AsInteger(0), order1 = rs->AsInteger(1);
  rs->Next();
  const qint64 rid2 = rs->AsInteger(0), order2 = rs->AsInteger(1);
  // Two values that share an order number still change places.
  const qint64 a = order1 == order2 ? order1 + 1 : order2;
  c.Exec(S("UPDATE sys_datadic_desc SET orderno = ? WHERE rid = ?"), {a, rid1});
  c.Exec(S("UPDATE sys_datadic_desc SET orderno = ? WHERE rid = ?"), {order1, rid2});
  c.Answer();
}

}  // namespace VelSysDataDicImpl

void VelAddSessionDataDicValues(TVelCallContext& c, const QString& Lines) {
  using namespace VelSysDataDicImpl;
  static const QRegularExpression breaks(S("[\r\n]+"));
  for (const QString& line : Lines.split(breaks, Qt::SkipEmptyParts)) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const TDictionary d = Dictionary(c, line.left(eq));
    // Only a dictionary that takes new values grows, as its own
    // Insert checks; a value it would refuse is dropped, not the record.
    if (d.Name.isEmpty() || !d.CanNew) continue;
    QString value;
    try {
      value = CheckedValue(d, line.mid(eq + 1));
    } catch (const EVelError&) {
      continue;
    }
    for (const QString& v : ValueWithAncestors(value, d.Tree)) AddValue(c, d, v, QString(), S("新增"));
  }
}

void VelNumberEmptyColumns(TVelCallContext& c, const TVelTableColumns& cols, TVelParameters& values) {
  using namespace VelSysDataDicImpl;
  TVelRecordsetPtr rules = c.Query(S("SELECT sName, sFieldName, sFormat, iLength FROM sys_sequenceno WHERE lower(sTableName) = lower(?)"),
                                   {cols.Table});
  for (rules->First(); !rules->Eof(); rules->Next()) {
    const TVelTableColumn* column = cols.Find(rules->AsString(1).trimmed());
    if (!column || !values.GetValue(column->Name).toString().trimmed().isEmpty()) continue;
    const TNumberFormat f = ParseFormat(rules->AsString(2), int(rules->AsInteger(3)));
    values.SetValue(column->Name, NextNumber(c, rules->AsString(0).toLower(), f, cols.Table, column->Name));
  }
}

QVector<TVelMethodDef> TVelSysSequenceNo::Methods() {
  using namespace VelSysDataDicImpl;
  return VelWithUncalled({VelMethod("GetVocno", GetVocno)},
                      {"Insert", "Update", "Delete", "Query", "QueryBlurBy", "QueryMatchBy", "ExchgOrdno", "LoadExcel"});
}

QVector<TVelMethodDef> TVelSysDataDic::Methods() {
  using namespace VelSysDataDicImpl;
  return VelWithUncalled({VelReading(VelMethod("GetItems", GetItems))},
                      {"Insert", "Update", "Delete", "Query", "QueryBlurBy", "QueryMatchBy", "ExchgOrdno", "LoadExcel"});
}

QVector<TVelMethodDef> TVelSysDataDicDesc::Methods() {
  using namespace VelSysDataDicImpl;
  return VelWithUncalled({VelMethod("GetMaxOrdno", {}), VelMethod("New", {}), VelMethod("Rebuild", Rebuild), VelMethod("DelItem", DelItem),
                       VelMethod("ExchangeOrder", ExchangeOrder), VelMethod("Insert", Insert)},
                      {"Update", "Delete", "Query", "QueryBlurBy", "QueryMatchBy", "ExchgOrdno", "LoadExcel"});
}
