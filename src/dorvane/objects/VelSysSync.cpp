/*
 * Exchanges records between a function's table and an exchange table, as a row of sys_sync
 * describes. The four handlers all begin with Definition, which checks the caller and resolves the
 * tables, field pairs and keys. SyncQuery lists what is still to be exchanged, and SyncIn or
 * SyncOut, depending on the direction, then handles one listed record by its rid. Progress lives
 * in the exchange rows themselves, as a status, a time and an optional stamp. SyncIn stores
 * through the ordinary Insert and Update of TVelSysData by rewriting the session, while SyncOut
 * writes the exchange table directly.
 */
#include "dorvane/objects/VelSysSync.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/objects/VelSysData.h"

#include <QHash>
#include <QRegularExpression>

namespace VelSysSyncImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// An inward row waits at 待同步 and SyncIn moves it to 已同步; SyncOut leaves its rows at 待取.
const QString kStatus = QStringLiteral("sSyncStatus");
const QString kTime = QStringLiteral("sSyncTime");
// Optional column of an exchange table: the stamp (hSeqStamp) of the
// record as it was exchanged last.
const QString kStamp = QStringLiteral("iSyncStamp");

struct TFieldPair {
  QString Function;  // column of the function's table
  QString Exchange;  // column of the exchange table
};

// The column names kept here come from the tables' own column lists, not from the definition's
// text, because they are pasted into SQL where a name cannot be bound.
struct TSyncDefinition {
  QString Name;
  QString Function;
  bool Outward = false;
  TVelTableColumns FunctionTable;
  TVelTableColumns ExchangeTable;
  // The order matters: SyncIn and SyncOut select the columns in this order and read value f for
  // pair f.
  QVector<TFieldPair> Fields;
  // Copies of entries of Fields, at least one once Definition has returned.
  QVector<TFieldPair> Keys;
};

// The definition named by the call for the call's function, with its two
// tables and field pairs; the user must be able to use the function.
TSyncDefinition Definition(TVelCallContext& c) {
  TSyncDefinition d;
  d.Name = c.SessionText(S("SyncInfo_SyncName")).trimmed();
  d.Function = VelDataTables::CallFunction(c);
  const TVelRecordsetPtr row = c.Query(
      S("SELECT sFunction, sSyncDirection, sExchangeData, sKeyFields, sMappingName, sEnabled FROM sys_sync WHERE lower(sSyncName) = lower(?)"),
      {d.Name});
  row->First();
  // A definition belonging to another function is answered like a missing or disabled one, so a
  // name works only under its own function.
  if (d.Name.isEmpty() || row->IsEmpty() || row->AsString(0).compare(d.Function, Qt::CaseInsensitive) != 0 ||
      row->AsString(5).trimmed() == S("否"))
    throw EVelError(S("未找到同步定义“%1”。").arg(d.Name));
  VelDataTables::RequireRights(c, QString());
  // Any direction other than 反向, a blank one included, means inward.
  d.Outward = row->AsString(1).trimmed() == S("反向");

  const TVelRecordsetPtr function = c.Query(S("SELECT sDataName FROM sys_function WHERE lower(sFunction) = lower(?)"), {d.Function});
  function->First();
  if (function->IsEmpty()) throw EVelError(S("未找到功能 “%1” 的定义信息。").arg(d.Function));
  d.FunctionTable = VelDataTables::RequireTable(c, VelDataTables::RequireDesign(c, function->AsString(0)).TableName);
  d.ExchangeTable = VelDataTables::RequireTable(c, VelDataTables::RequireDesign(c, row->AsString(2)).TableName);
  if (!d.ExchangeTable.Has(kStatus) || !d.ExchangeTable.Has(kTime))
    throw EVelError(S("交换表 %1 缺少字段 sSyncStatus 或 sSyncTime。").arg(d.ExchangeTable.Table));

  // Gives the column, or null for one that must not be exchanged. Leaving out the status, time and
  // stamp columns keeps a mapping from overwriting the progress marks.
  auto usable = [](const TVelTableColumns& t, const QString& name) -> const TVelTableColumn* {
    const TVelTableColumn* col = t.Find(name.trimmed());
    if (!col || VelDataTables::IsServerColumn(col->Name) || col->Name.compare(kStatus, Qt::CaseInsensitive) == 0 ||
        col->Name.compare(kTime, Qt::CaseInsensitive) == 0 || col->Name.compare(kStamp, Qt::CaseInsensitive) == 0)
      return nullptr;
    return col;
  };
  const QString mapping = row->AsString(4).trimmed();
  // Without a mapping, columns found under the same name in both tables are paired; one that
  // exists on one side only is left out.
  if (mapping.isEmpty()) {
    for (const TVelTableColumn& col : d.FunctionTable.Columns)
      if (usable(d.FunctionTable, col.Name))
        if (const TVelTableColumn* other = usable(d.ExchangeTable, col.Name)) d.Fields << TFieldPair{col.Name, other->Name};
  } else {
    // sFieldName is the function's column and sSource the exchange's, whichever the direction.
    // Rows of another source type are ignored, and so is a pair with an unusable side.
    const TVelRecordsetPtr pairs =
        c.Query(S("SELECT sFieldName, sSource FROM sys_mapping WHERE lower(sName) = lower(?) AND COALESCE(sSourceType, '') IN ('', ?) "
                  "ORDER BY orderno, rid"),
                {mapping, S("字段")});
    for (int r = 0; r < pairs->RecordCount(); ++r) {
      const TVelTableColumn* mine = usable(d.FunctionTable, pairs->ValueAt(r, 0).toString());
      const TVelTableColumn* theirs = usable(d.ExchangeTable, pairs->ValueAt(r, 1).toString());
      if (mine && theirs) d.Fields << TFieldPair{mine->Name, theirs->Name};
    }
  }
  if (d.Fields.isEmpty()) throw EVelError(S("同步定义“%1”没有可以同步的字段。").arg(d.Name));
  for (const QString& key : row->AsString(3).split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
    const auto it = std::find_if(d.Fields.cbegin(), d.Fields.cend(),
                                 [&](const TFieldPair& p) { return p.Function.compare(key.trimmed(), Qt::CaseInsensitive) == 0; });
    // Dropping an unmapped key would loosen the match: with keys "A,B" and B ignored, every record
    // sharing A would be taken for the same one.
    if (it == d.Fields.cend()) throw EVelError(S("同步定义“%1”的关键字段 %2 没有对应的交换字段。").arg(d.Name, key.trimmed()));
    d.Keys << *it;
  }
  if (d.Keys.isEmpty()) throw EVelError(S("同步定义“%1”没有定义关键字段。").arg(d.Name));
  return d;
}

// The rid is that of an exchange row for SyncIn and of a function record for SyncOut. Missing or
// non-numeric text reads as 0 and is refused.
qint64 RequestedRid(const TVelCallContext& c) {
  const qint64 rid = c.Session.GetValue(QStringLiteral("rid")).toLongLong();
  if (rid <= 0) throw EVelError(S("没有指定需要同步的记录。"));
  return rid;
}

// The marks follow the order of the keys, so the caller must bind its values in that order: two
// keys give "A = ? AND B = ?".
QString KeyWhere(const QVector<TFieldPair>& keys, bool exchange) {
  QStringList terms;
  for (const TFieldPair& k : keys) terms << (exchange ? k.Exchange : k.Function) + S(" = ?");
  return terms.join(S(" AND "));
}

// The separator keeps ("ab", "c") apart from ("a", "bc"). Null and blank give the same text, and
// surrounding spaces do not count.
QString KeyText(const QVariantList& values) {
  QStringList parts;
  for (const QVariant& v : values) parts << (VarIsEmptyOrNull(v) ? QString() : v.toString().trimmed());
  return parts.join(QChar(0x1f));
}

// The answer of a call that took a record in: the function's own answer
// (the record as stored), with the session and record as the client sent
// them put back.
struct TSessionSwap {
  TVelCallContext& C;
  QVariant Session, Record;
  explicit TSessionSwap(TVelCallContext& c) : C(c), Session(c.Session.Str()), Record(c.RecordRaw) {}
  // Runs on an exception too, so a failing Insert or Update also leaves the client's session and
  // record in place.
  ~TSessionSwap() {
    C.Session.SetStr(Session);
    C.RecordRaw = Record;
  }
};

void GetSyncInfo(TVelCallContext& c) {
  const TSyncDefinition d = Definition(c);
  c.Answer(c.Query(S("SELECT sSyncName, sFunction, sSyncDirection, sKeyFields FROM sys_sync WHERE lower(sSyncName) = lower(?)"), {d.Name}));
}

void SyncQuery(TVelCallContext& c) {
  const TSyncDefinition d = Definition(c);
  if (!d.Outward) {
    // The exchange columns are answered under the function's names, but rid stays the exchange
    // row's own, which is what SyncIn expects back.
    QStringList list{S("rid")};
    for (const TFieldPair& f : d.Fields) list << S("%1 AS %2").arg(f.Exchange, f.Function);
    c.Answer(c.AnswerQuery(S("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY rid").arg(list.join(S(", ")), d.ExchangeTable.Table, kStatus),
                           {S("待同步")}));
    return;
  }
  // Outward: the function's records the exchange table lacks by key, or
  // that changed since their row was written: a stamp above the row's
  // iSyncStamp where the exchange table keeps one, else a change date
  // after the day of its sSyncTime.
  const bool byStamp = d.ExchangeTable.Has(kStamp) && d.FunctionTable.Has(S("hSeqStamp"));
  const QString changeColumn = byStamp ? S("hSeqStamp") : S("hMDate");
  // Without a change column, a record counts as unchanged as soon as its key is in the exchange
  // table.
  const bool stamped = d.FunctionTable.Has(changeColumn);
  // Last stamp or time by key text. Rows of any status are included, and for a repeated key the
  // row read last wins.
  QHash<QString, QVariant> written;
  {
    QStringList list;
    for (const TFieldPair& k : d.Keys) list << k.Exchange;
    const TVelRecordsetPtr rows =
        c.Query(S("SELECT %1, %2 FROM %3").arg(list.join(S(", ")), byStamp ? kStamp : kTime, d.ExchangeTable.Table));
    for (int r = 0; r < rows->RecordCount(); ++r) {
      QVariantList key;
      for (int k = 0; k < d.Keys.size(); ++k) key << rows->ValueAt(r, k);
      written.insert(KeyText(key), rows->ValueAt(r, d.Keys.size()));
    }
  }
  QStringList list{S("rid")};
  for (const TFieldPair& f : d.Fields) list << f.Function;
  if (stamped) list << changeColumn;
  const VelDataTables::TVelBoundCondition level = VelDataTables::LevelCondition(c, d.FunctionTable);
  const TVelRecordsetPtr rows =
      c.Query(S("SELECT %1 FROM %2%3 ORDER BY rid").arg(list.join(S(", ")), d.FunctionTable.Table, level.IsEmpty() ? QString() : S(" WHERE ") + level.Where),
              level.Params);
  QVector<int> keyFields;
  for (const TFieldPair& k : d.Keys) keyFields << rows->FieldIndex(k.Function);
  const int changed = stamped ? rows->FieldIndex(changeColumn) : -1;
  // By stamp, 12 against 12 is unchanged and 13 is offered; an empty iSyncStamp reads as 0. By
  // date, the first ten characters are compared as text, which needs both to start with
  // yyyy-MM-dd, and a change on the day of the exchange counts as unchanged.
  auto unchanged = [&](int r, const QVariant& last) {
    if (changed < 0) return true;
    const QVariant now = rows->ValueAt(r, changed);
    if (byStamp) return now.toLongLong() <= last.toLongLong();
    return now.toString().left(10) <= last.toString().left(10);
  };
  TVelRecordsetPtr out = rows->CloneStructure();
  for (int r = 0; r < rows->RecordCount(); ++r) {
    QVariantList key;
    for (int f : keyFields) key << rows->ValueAt(r, f);
    const auto it = written.constFind(KeyText(key));
    if (it != written.constEnd() && unchanged(r, it.value())) continue;
    QVariantList values;
    for (int f = 0; f < rows->FieldCount(); ++f) values << rows->ValueAt(r, f);
    out->AppendRecord(values);
  }
  out->First();
  c.Answer(out);
}

// The record's stamp written into its exchange row, so that what was just
// exchanged is not offered again until the record changes.
void RememberStamp(TVelCallContext& c, const TSyncDefinition& d, qint64 recordRid, qint64 exchangeRid) {
  // The stamp is read back from the table, so this must run after the record is stored. SyncIn
  // calls it too, which keeps an outward definition over the same tables from offering the record
  // straight back.
  if (!d.ExchangeTable.Has(kStamp) || !d.FunctionTable.Has(S("hSeqStamp"))) return;
  const QVariant stamp = c.Query(S("SELECT hSeqStamp FROM %1 WHERE rid = ?").arg(d.FunctionTable.Table), {recordRid})->ValueAt(0, 0);
  c.Exec(S("UPDATE %1 SET %2 = ? WHERE rid = ?").arg(d.ExchangeTable.Table, kStamp), {stamp.toLongLong(), exchangeRid});
}

void SyncIn(TVelCallContext& c) {
  const TSyncDefinition d = Definition(c);
  if (d.Outward) throw EVelError(S("同步定义“%1”是反向同步，不能引入记录。").arg(d.Name));
  const qint64 rid = RequestedRid(c);
  // The row is claimed first: a second call on it finds nothing to claim,
  // also when both run at once.
  if (c.Exec(S("UPDATE %1 SET %2 = ?, %3 = ? WHERE rid = ? AND %2 = ?").arg(d.ExchangeTable.Table, kStatus, kTime),
             {S("已同步"), VelStampNow(), rid, S("待同步")}) == 0)
    throw EVelError(S("该记录已经同步。"));
  QStringList list;
  for (const TFieldPair& f : d.Fields) list << f.Exchange;
  const TVelRecordsetPtr row = c.Query(S("SELECT %1 FROM %2 WHERE rid = ?").arg(list.join(S(", ")), d.ExchangeTable.Table), {rid});
  row->First();
  QVariantList key;
  for (const TFieldPair& k : d.Keys) key << row->ValueAt(0, row->FieldIndex(k.Exchange));
  // NULL equals nothing in SQL, so a row with an empty key would match no record and be inserted
  // as a new one. The claim is already written here; a raise from now on frees the row only if the
  // call's work is rolled back.
  for (const QVariant& v : key)
    if (VarIsEmptyOrNull(v) || v.toString().trimmed().isEmpty()) throw EVelError(S("交换记录的关键字段为空，不能同步。"));
  const TVelRecordsetPtr found =
      c.Query(S("SELECT rid FROM %1 WHERE %2").arg(d.FunctionTable.Table, KeyWhere(d.Keys, false)), key);
  found->First();
  if (found->RecordCount() > 1) throw EVelError(S("找到多个与交换记录对应的记录，不能同步。"));

  // Must be taken before the next two lines empty what it saves.
  TSessionSwap swap(c);
  c.RecordRaw = QVariant();
  c.Session.Clear();
  // Only paired fields enter the session, so nothing the client sent along reaches the stored
  // record.
  for (int f = 0; f < d.Fields.size(); ++f) c.Session.SetValue(d.Fields[f].Function, row->ValueAt(0, f));
  c.Session.SetValue(S("会话信息.操作表名"), d.FunctionTable.Table);
  if (found->IsEmpty()) {
    c.Session.SetValue(S("会话信息.操作名称"), S("增加"));
    TVelSysData::Insert(c);
  } else {
    c.Session.SetValue(S("会话信息.操作名称"), S("修改"));
    c.Session.SetValue(S("rid"), found->ValueAt(0, 0).toLongLong());
    TVelSysData::Update(c);
  }
  // RecordId has to read the session while it still describes the stored record; the swap puts the
  // client's back when the function ends.
  RememberStamp(c, d, VelDataTables::RecordId(c.Session, d.FunctionTable.Table), rid);
}

void SyncOut(TVelCallContext& c) {
  const TSyncDefinition d = Definition(c);
  if (!d.Outward) throw EVelError(S("同步定义“%1”不是反向同步，不能导出记录。").arg(d.Name));
  const qint64 rid = RequestedRid(c);
  QStringList list;
  for (const TFieldPair& f : d.Fields) list << f.Function;
  // The same condition as in SyncQuery, so a rid outside the caller's list is not found. Its
  // brackets below keep an OR inside it from bypassing the rid test.
  const VelDataTables::TVelBoundCondition level = VelDataTables::LevelCondition(c, d.FunctionTable);
  QVariantList params{rid};
  params += level.Params;
  const TVelRecordsetPtr row = c.Query(S("SELECT %1 FROM %2 WHERE rid = ?%3")
                                           .arg(list.join(S(", ")), d.FunctionTable.Table, level.IsEmpty() ? QString() : S(" AND (") + level.Where + S(")")),
                                       params);
  row->First();
  if (row->IsEmpty()) throw EVelError(S("未找到需要同步的记录。"));
  QVariantList key;
  for (const TFieldPair& k : d.Keys) key << row->ValueAt(0, row->FieldIndex(k.Function));
  const TVelRecordsetPtr found = c.Query(S("SELECT rid FROM %1 WHERE %2").arg(d.ExchangeTable.Table, KeyWhere(d.Keys, true)), key);
  found->First();
  const QString now = VelStampNow();
  qint64 exchangeRid = 0;
  if (found->IsEmpty()) {
    // Asked column by column; a column that is neither a progress mark nor paired gets no value
    // from here.
    exchangeRid = TVelRecordInserter(c, d.ExchangeTable).Insert([&](const TVelTableColumn& col) -> std::optional<QVariant> {
      if (col.Name.compare(kStatus, Qt::CaseInsensitive) == 0) return S("待取");
      if (col.Name.compare(kTime, Qt::CaseInsensitive) == 0) return now;
      for (int f = 0; f < d.Fields.size(); ++f)
        if (d.Fields[f].Exchange.compare(col.Name, Qt::CaseInsensitive) == 0) return row->ValueAt(0, f);
      return std::nullopt;
    });
  } else {
    // Sets and values grow in step, with the rid last for the WHERE: two fields make four
    // assignments and five values. Find cannot fail here, as the names came from this table. A row
    // exported before goes back to 待取.
    QStringList sets;
    QVariantList values;
    for (int f = 0; f < d.Fields.size(); ++f) {
      sets << d.Fields[f].Exchange + S(" = ?");
      values << VelDataTables::ColumnValue(*d.ExchangeTable.Find(d.Fields[f].Exchange), row->ValueAt(0, f));
    }
    sets << kStatus + S(" = ?") << kTime + S(" = ?");
    values << S("待取") << now << found->ValueAt(0, 0);
    exchangeRid = found->ValueAt(0, 0).toLongLong();
    c.Exec(S("UPDATE %1 SET %2 WHERE rid = ?").arg(d.ExchangeTable.Table, sets.join(S(", "))), values);
  }
  RememberStamp(c, d, rid, exchangeRid);
  c.Answer();
}

}  // namespace VelSysSyncImpl

QVector<TVelMethodDef> TVelSysSync::Methods() {
  using namespace VelSysSyncImpl;
  return {VelReading(VelMethod("GetSyncInfo", GetSyncInfo)), VelReading(VelMethod("SyncQuery", SyncQuery)),
          VelMethod("SyncIn", SyncIn), VelMethod("SyncOut", SyncOut)};
}
