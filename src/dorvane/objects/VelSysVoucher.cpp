#include "dorvane/objects/VelSysVoucher.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelLogicEngine.h"
#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/objects/VelModuleOperations.h"
#include "dorvane/objects/VelRecordLog.h"
#include "dorvane/objects/VelSysData.h"
#include "core/VelVoucherStatus.h"

#include <QHash>
#include <QSet>
#include <optional>

namespace VelSysVoucherImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

bool IsLineGroup(const QString& group) {
  const QString g = group.trimmed();
  return g == S("明细") || g == S("明细扩展");
}

// Where the parts of a voucher live.
struct TVoucherTables {
  TVelTableColumns Head;       // the design's table
  QString LineTable;           // the lines' own table; empty when the head table holds them
  QSet<QString> LineColumns;   // lower-case columns of lines kept in the head table
  bool OneTable() const { return LineTable.isEmpty(); }
  bool IsHeadColumn(const QString& column) const { return !LineColumns.contains(column.toLower()); }
};

TVoucherTables VoucherTables(TVelCallContext& c, const TVelDataDesign& design) {
  TVoucherTables t;
  t.Head = VelDataTables::RequireTable(c, design.TableName);
  if (!t.Head.Has(S("vid"))) throw EVelError(S("表 %1 没有单据号字段 vid，不能作为单据保存。").arg(t.Head.Table));
  TVelRecordsetPtr rs = c.Query(S("SELECT sTableName, sFieldName, sGroup, sSection FROM sys_element WHERE lower(sDataName) = lower(?) "
                                  "ORDER BY orderno, rid"),
                                {design.Name});
  for (rs->First(); !rs->Eof(); rs->Next()) {
    if (!IsLineGroup(rs->AsString(2)) && !IsLineGroup(rs->AsString(3))) continue;
    const QString table = rs->AsString(0).trimmed();
    if (table.isEmpty() || table.compare(t.Head.Table, Qt::CaseInsensitive) == 0)
      t.LineColumns.insert(rs->AsString(1).trimmed().toLower());
    else if (t.LineTable.isEmpty())
      t.LineTable = VelDataTables::RequireTable(c, table).Table;
  }
  // Lines in a table of their own leave every column of the head table to the head.
  if (!t.OneTable()) t.LineColumns.clear();
  return t;
}

QString HeadSelectList(const TVoucherTables& t) {
  TVelTableColumns head = t.Head;
  head.Columns.clear();
  for (const TVelTableColumn& col : t.Head.Columns)
    if (t.IsHeadColumn(col.Name)) head.Columns << col;
  return VelDataTables::PrefixedSelectList(head);
}

// The head rows of the vouchers that have a line (or, with the lines in
// the head table, a row) meeting the conditions: one row per vid.
QString HeadQuery(TVelCallContext& c, const TVoucherTables& t, const QString& where, const QString& having) {
  const QString head = t.Head.Table;
  QString vids = S(" FROM %1").arg(head);
  if (!t.OneTable()) vids += S(" LEFT JOIN %1 ON %1.vid = %2.vid").arg(t.LineTable, head);
  if (!where.isEmpty()) vids += S(" WHERE ") + c.Db().Translate(where);
  vids += S(" GROUP BY %1.vid").arg(head);
  if (!having.isEmpty()) vids += S(" HAVING ") + c.Db().Translate(having);
  // With the lines in the head table, the first line of each voucher
  // stands for its head.
  const QString pick = t.OneTable() ? S("%1.rid IN (SELECT MIN(%1.rid)%2)").arg(head, vids)
                                    : S("%1.vid IN (SELECT %1.vid%2)").arg(head, vids);
  QString sql = S("SELECT %1 FROM %2 WHERE %3").arg(HeadSelectList(t), head, pick);
  QStringList order;
  for (const char* name : {"orderno", "rid"})
    if (t.Head.Has(S(name))) order << head + QLatin1Char('.') + t.Head.Find(S(name))->Name;
  if (!order.isEmpty()) sql += S(" ORDER BY ") + order.join(S(", "));
  return sql;
}

void ReadRecord(const TVelCallContext& c, TVelParameters& record) {
  if (TVelParameters::IsParamstr(c.RecordRaw)) record.AddParamstr(c.RecordRaw);
}

// QueryHead: the heads of the vouchers selected by "wherestr" and
// "havingstr" (conditions may name line columns too), under the design's
// data slice. A logic of the operation's name answers instead when the
// function has one.
void QueryHead(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  const TVelDataConditions q = VelDataConditions(c);
  const QString op = c.SessionText(S("会话信息.操作名称")).trimmed();
  const QString function = VelDataTables::CallFunction(c);
  if (!op.isEmpty() && VelLogicEngine::Exists(c, function, op)) {
    TVelParameters record;
    ReadRecord(c, record);
    const TVelLogicRun run = VelLogicEngine::Run(c, function, op, VelCallSources(c, record, q.Where, q.Having));
    c.Answer(run.Rows ? run.Rows : TVelRecordset::Create());
    return;
  }
  const TVoucherTables t = VoucherTables(c, q.Design);
  c.Answer(c.AnswerQuery(HeadQuery(c, t, q.Where, q.Having), q.WhereParams));
}

// ---- one stored voucher ------------------------------------------------------------

// The voucher of a call: its design, where head and lines live, the
// function; the table the call names must be the head's.
struct TVoucherCall {
  TVelDataDesign Design;
  TVoucherTables T;
  TVelTableColumns Lines;  // the lines' table (the head table in the one-table design)
  QString Function;
};

TVoucherCall VoucherOf(TVelCallContext& c, const TVelDataDesign& design) {
  TVoucherCall v;
  v.Design = design;
  v.T = VoucherTables(c, design);
  VelDataTables::RequireFunctionTable(c, v.T.Head.Table);
  v.Lines = v.T.Head;
  if (!v.T.OneTable()) {
    v.Lines = VelDataTables::RequireTable(c, v.T.LineTable);
    VelDataTables::RequireFunctionTable(c, v.Lines.Table);
  }
  v.Function = VelDataTables::CallFunction(c);
  return v;
}

void RequireHeadTable(TVelCallContext& c, const TVoucherTables& t) {
  const QString table = VelDataTables::CallTable(c);
  if (!table.isEmpty() && table.compare(t.Head.Table, Qt::CaseInsensitive) != 0)
    throw EVelError(S("单据的表头在表 %1 中，不能修改表 %2。").arg(t.Head.Table, table));
}

TVoucherCall VoucherCall(TVelCallContext& c) {
  TVoucherCall v = VoucherOf(c, VelDataTables::RequireDesign(c, c.GlobalText(S("数据信息.数据名称"))));
  RequireHeadTable(c, v.T);
  return v;
}

// "vid" of the session, else "<table>_vid"; 0 when neither is a number.
qint64 SentVoucherId(TVelCallContext& c, const TVoucherTables& t) {
  for (const QString& name : {S("vid"), t.Head.Table + S("_vid")}) {
    bool ok = false;
    const qint64 vid = c.SessionText(name).trimmed().toLongLong(&ok);
    if (ok) return vid;
  }
  return 0;
}

qint64 VoucherId(TVelCallContext& c, const TVoucherTables& t) {
  const qint64 vid = SentVoucherId(c, t);
  if (vid <= 0 || c.Query(S("SELECT 1 FROM %1 WHERE vid = ?").arg(t.Head.Table), {vid})->IsEmpty())
    throw EVelError(S("要修改的单据不存在或已被删除。"));
  return vid;
}

// Who changed the voucher and when, for the columns the table has.
void AddChangeStamps(TVelCallContext& c, const TVelTableColumns& cols, QStringList& names, QVariantList& values) {
  const QList<std::pair<const char*, QVariant>> stamps{{"hModifier", c.User.UserName},
                                                        {"hMDate", VelToday().toString(S("yyyy-MM-dd"))},
                                                        {"hSysTime", VelStampNow()}};
  for (const auto& [name, value] : stamps) {
    if (!cols.Has(S(name))) continue;
    names << S(name);
    values << value;
  }
}

// The head fields the session names, written on every row of the voucher
// in the head table, with the server's stamps (hSeqStamp rises with the
// voucher's other rows). The status changes only through its operations.
void UpdateHead(TVelCallContext& c, const TVoucherTables& t, qint64 vid) {
  QStringList names;
  QVariantList values;
  for (const TVelTableColumn& col : t.Head.Columns) {
    if (VelDataTables::IsServerColumn(col.Name) || col.Name.compare(S("vid"), Qt::CaseInsensitive) == 0 ||
        col.Name.compare(S("sStatus"), Qt::CaseInsensitive) == 0 || !t.IsHeadColumn(col.Name) || !c.Session.Exists(col.Name))
      continue;
    names << col.Name;
    values << VelDataTables::ColumnValue(col, c.Session.GetValue(col.Name));
    c.RequireStoredSize(values.back());
  }
  VelRequireDesignedLengths(c, t.Head.Table, names, values);
  AddChangeStamps(c, t.Head, names, values);
  if (names.isEmpty()) return;
  QStringList sets;
  for (const QString& name : names) sets << name + S(" = ?");
  values << vid;
  // A module's writer of the head table sees each of the voucher's rows.
  QVector<qint64> rids;
  if (VelModuleOperations::HasWriter(t.Head.Table)) {
    TVelRecordsetPtr rs = c.Query(S("SELECT rid FROM %1 WHERE vid = ? ORDER BY rid").arg(t.Head.Table), {vid});
    for (rs->First(); !rs->Eof(); rs->Next()) rids << rs->AsInteger(0);
  }
  for (qint64 rid : rids) VelModuleOperations::BeforeWrite(c, TVelWriteKind::wkUpdate, t.Head.Table, rid);
  c.Exec(S("UPDATE %1 SET %2 WHERE vid = ?").arg(t.Head.Table, sets.join(S(", "))), values);
  for (qint64 rid : rids) VelModuleOperations::AfterWrite(c, TVelWriteKind::wkUpdate, t.Head.Table, rid);
}

// The stored state of a voucher, read with its head rows locked, so of two
// callers that read the same stamp only the first one changes it
// (PostgreSQL: FOR UPDATE; SQLite: the call holds the write lock).
struct TStoredVoucher {
  qint64 Vid = 0;
  qint64 Stamp = 0;  // the highest hSeqStamp of its head rows
  QString Modifier, When, Status;
  QVector<qint64> HeadRids;
};

TStoredVoucher LockVoucher(TVelCallContext& c, const TVoucherTables& t, qint64 vid, const char* what) {
  const TVelTableColumns& h = t.Head;
  const auto column = [&](const char* name, const char* absent) { return h.Has(S(name)) ? h.Find(S(name))->Name : S(absent); };
  const QString sql = S("SELECT rid, %1, %2, %3, %4 FROM %5 WHERE vid = ? ORDER BY rid%6")
                          .arg(h.Has(S("hSeqStamp")) ? S("COALESCE(hSeqStamp, 0)") : S("0"), column("hModifier", "''"),
                               column("hSysTime", "''"), column("sStatus", "''"), h.Table, c.IsPostgreSQL() ? S(" FOR UPDATE") : QString());
  TVelRecordsetPtr rs = c.Query(sql, {vid});
  if (vid <= 0 || rs->IsEmpty()) throw EVelError(S("要%1的单据不存在或已被删除。").arg(S(what)));
  TStoredVoucher v;
  v.Vid = vid;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    v.HeadRids << rs->AsInteger(0);
    if (v.HeadRids.size() == 1 || rs->AsInteger(1) > v.Stamp) {
      v.Stamp = rs->AsInteger(1);
      v.Modifier = rs->AsString(2);
      v.When = rs->AsString(3);
    }
    if (v.HeadRids.size() == 1) v.Status = rs->AsString(4).trimmed();
  }
  return v;
}

// A confirmed or closed voucher is not changed any more.
void RequireOpen(const TStoredVoucher& v) {
  if (v.Status == S("2-确认")) throw EVelError(S("当前单据已经审核，不允许修改。"));
  if (v.Status == S("3-关闭")) throw EVelError(S("当前单据已经关闭，不允许修改。"));
}

// The stamp the caller read ("hSeqStamp" or "<table>_hSeqStamp" of the
// session, else of the record set); a caller that sends none is not
// compared. Another stored stamp means someone saved the voucher since.
void RequireFresh(TVelCallContext& c, const TVoucherTables& t, const TStoredVoucher& v, const TVelParameters& record) {
  if (!t.Head.Has(S("hSeqStamp"))) return;
  for (const TVelParameters* set : {static_cast<const TVelParameters*>(&c.Session), &record}) {
    for (const QString& name : {S("hSeqStamp"), t.Head.Table + S("_hSeqStamp")}) {
      const QString text = set->GetValue(name).toString().trimmed();
      bool ok = false;
      const qint64 stamp = text.toLongLong(&ok);
      if (!ok) continue;
      if (stamp != v.Stamp) throw EVelError(S("单据已被%1于%2修改，请重新打开后再保存。").arg(v.Modifier, v.When));
      return;
    }
  }
}

QVector<qint64> LineRids(TVelCallContext& c, const TVelTableColumns& lines, qint64 vid) {
  QVector<qint64> rids;
  TVelRecordsetPtr rs = c.Query(S("SELECT rid FROM %1 WHERE vid = ? ORDER BY rid").arg(lines.Table), {vid});
  for (rs->First(); !rs->Eof(); rs->Next()) rids << rs->AsInteger(0);
  return rids;
}

// The record check of the operation on every row of the voucher.
void RequireRowStates(TVelCallContext& c, const TVoucherCall& v, const TStoredVoucher& stored, const QString& op) {
  if (c.User.Level >= ulAdmin) return;
  for (qint64 rid : stored.HeadRids) VelRequireRecordState(c, v.T.Head, rid, op);
  if (!v.T.OneTable())
    for (qint64 rid : LineRids(c, v.Lines, stored.Vid)) VelRequireRecordState(c, v.Lines, rid, op);
}

// Every change of a voucher raises the stamp of all its rows to one value.
void RaiseStamps(TVelCallContext& c, const TVoucherCall& v, const TStoredVoucher& stored) {
  for (const TVelTableColumns* cols : {&v.T.Head, &v.Lines}) {
    if (!cols->Has(S("hSeqStamp"))) continue;
    c.Exec(S("UPDATE %1 SET hSeqStamp = ? WHERE vid = ?").arg(cols->Table), {stored.Stamp + 1, stored.Vid});
    if (v.T.OneTable()) break;
  }
}

void DeleteRows(TVelCallContext& c, const TVelTableColumns& cols, const QVector<qint64>& rids) {
  for (qint64 rid : rids) {
    VelModuleOperations::BeforeWrite(c, TVelWriteKind::wkDelete, cols.Table, rid);
    c.Exec(S("DELETE FROM %1 WHERE rid = ?").arg(cols.Table), {rid});
    c.Exec(S("DELETE FROM sys_record_grant WHERE lower(sTableName) = lower(?) AND iRid = ?"), {cols.Table, rid});
    VelModuleOperations::AfterWrite(c, TVelWriteKind::wkDelete, cols.Table, rid);
  }
}

TVelRecordsetPtr HeadRecord(TVelCallContext& c, const TVoucherTables& t, qint64 vid) {
  return c.Query(S("SELECT %1 FROM %2 WHERE %2.rid = (SELECT MIN(rid) FROM %2 WHERE vid = ?)").arg(HeadSelectList(t), t.Head.Table), {vid});
}

bool Is(const QString& column, const char* name) { return column.compare(S(name), Qt::CaseInsensitive) == 0; }

// The head's values: the session's, under the voucher's vid. A stored
// voucher keeps its status (it changes through its own operations); a new
// one starts "1-编制".
TVelColumnValues HeadValues(TVelCallContext& c, qint64 vid, bool isNew) {
  const TVelColumnValues session = VelSessionValues(c);
  return [&c, vid, isNew, session](const TVelTableColumn& col) -> std::optional<QVariant> {
    if (Is(col.Name, "vid")) return vid;
    if (Is(col.Name, "sStatus")) return isNew ? std::optional<QVariant>(S("1-编制")) : std::nullopt;
    return session(col);
  };
}

// Where each column of the lines' table is in the rows the caller sent:
// under "<table>_<column>" or the column's own name.
class TLineRows {
public:
  TLineRows(const TVelRecordsetPtr& rows, const TVelTableColumns& cols) : FRows(rows) {
    for (const TVelTableColumn& col : cols.Columns) {
      int at = rows->FieldIndex(cols.Table + QLatin1Char('_') + col.Name);
      if (at < 0) at = rows->FieldIndex(col.Name);
      FFields.insert(col.Name.toLower(), at);
    }
  }
  int Field(const QString& column) const { return FFields.value(column.toLower(), -1); }
  std::optional<QVariant> Value(int row, const QString& column) const {
    const int at = Field(column);
    if (at < 0) return std::nullopt;
    return FRows->ValueAt(row, at);
  }
  qint64 Rid(int row) const {
    const int at = Field(S("rid"));
    return at < 0 || FRows->IsNullAt(row, at) ? 0 : FRows->IntegerAt(row, at);
  }
  int Count() const { return FRows->RecordCount(); }

private:
  TVelRecordsetPtr FRows;
  QHash<QString, int> FFields;
};

// The values of line `row`: its own columns from the row (the line
// columns in the one-table design, with the head's values on the rest).
TVelColumnValues LineValues(const TVoucherCall& v, const TLineRows& rows, int row, const TVelColumnValues& head) {
  return [&v, &rows, row, head](const TVelTableColumn& col) -> std::optional<QVariant> {
    if (Is(col.Name, "vid")) return head(col);
    if (v.T.OneTable() && v.T.IsHeadColumn(col.Name)) return head(col);
    return rows.Value(row, col.Name);
  };
}

// Needs "增加" or "复制" for a new voucher, "修改" for a stored one.
void RequireSaveRights(TVelCallContext& c, bool isNew) {
  if (!isNew) {
    VelDataTables::RequireRights(c, S("修改"));
    return;
  }
  VelDataTables::RequireAddRights(c);
}

// Save: a whole voucher. The lines are the record argument (a recordset);
// vid -1 makes a new voucher, a stored vid has its lines matched by rid:
// kept ones changed, others added (also the rids of another voucher, as a
// copy sends them), missing ones deleted. The logic "增加" or "修改" runs
// after and may refuse. Answers the head.
void Save(TVelCallContext& c) {
  const TVoucherCall v = VoucherCall(c);
  const TVelRecordsetPtr sent = VarToRecordset(c.RecordRaw);
  qint64 vid = SentVoucherId(c, v.T);
  const bool isNew = vid <= 0;
  RequireSaveRights(c, isNew);
  if (!sent || sent->RecordCount() == 0) throw EVelError(S("当前单据没有明细信息，无法保存。"));
  TVelParameters record;
  TStoredVoucher stored;
  QVector<qint64> existing;
  if (isNew) {
    vid = VelDataTables::NextId(c, v.T.Head.Table, S("vid"));
    stored.Vid = vid;
  } else {
    stored = LockVoucher(c, v.T, vid, "修改");
    RequireOpen(stored);
    RequireRowStates(c, v, stored, S("修改"));
    RequireFresh(c, v.T, stored, record);
    existing = v.T.OneTable() ? stored.HeadRids : LineRids(c, v.Lines, vid);
  }
  c.Session.SetValue(S("vid"), vid);
  if (isNew) VelNumberEmptyColumns(c, v.T.Head, c.Session);
  const TVelColumnValues head = HeadValues(c, vid, isNew);
  if (!v.T.OneTable()) {
    if (isNew)
      TVelRecordInserter(c, v.T.Head).Insert(head);
    else
      for (qint64 rid : stored.HeadRids) VelUpdateRecord(c, v.T.Head, rid, -1, head);
  }
  const TLineRows rows(sent, v.Lines);
  QSet<qint64> kept;
  QVector<int> added;
  for (int i = 0; i < rows.Count(); ++i) {
    const qint64 rid = rows.Rid(i);
    if (rid > 0 && existing.contains(rid) && !kept.contains(rid))
      kept.insert(rid);
    else
      added << i;
  }
  TVelRecordInserter inserter(c, v.Lines);
  inserter.Reserve(added.size());
  for (int i = 0, next = 0; i < rows.Count(); ++i) {
    const TVelColumnValues values = LineValues(v, rows, i, head);
    if (next < added.size() && added[next] == i) {
      ++next;
      inserter.Insert(values, i + 1);
    } else {
      const qint64 rid = rows.Rid(i);
      VelUpdateRecord(c, v.Lines, rid, -1, values);
      if (v.Lines.Has(S("orderno"))) c.Exec(S("UPDATE %1 SET orderno = ? WHERE rid = ?").arg(v.Lines.Table), {i + 1, rid});
    }
  }
  QVector<qint64> missing;
  for (qint64 rid : existing)
    if (!kept.contains(rid)) missing << rid;
  DeleteRows(c, v.Lines, missing);
  if (!isNew) RaiseStamps(c, v, stored);
  VelAddSessionDataDicValues(c, c.SessionText(S("会话信息.数据字典字符串")));
  VelModuleOperations::RunNamed(c, v.Function, v.T.Head.Table, isNew ? S("增加") : S("修改"), VelCallSources(c, record));
  c.Answer(HeadRecord(c, v.T, vid));
}

// SaveSingle: one generated line into the voucher whose head has the key
// values ("单据信息.单据头AK字段": head columns, each followed by ";"), or
// into a new voucher when none has them. "修改" with a "rid" of a line of
// that voucher changes that line instead.
void SaveSingle(TVelCallContext& c) {
  const TVoucherCall v = VoucherCall(c);
  QStringList where;
  QVariantList keys;
  for (const QString& name : c.GlobalText(S("单据信息.单据头AK字段")).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const TVelTableColumn* col = v.T.Head.Find(name.trimmed());
    if (!col || !v.T.IsHeadColumn(col->Name)) throw EVelError(S("单据头关键字段“%1”不是表 %2 的字段。").arg(name.trimmed(), v.T.Head.Table));
    where << col->Name + S(" = ?");
    keys << VelDataTables::ColumnValue(*col, c.Session.GetValue(col->Name));
  }
  if (where.isEmpty()) throw EVelError(S("没有指定单据头关键字段（单据信息.单据头AK字段）。"));
  TVelRecordsetPtr found = c.Query(S("SELECT MIN(vid) FROM %1 WHERE %2").arg(v.T.Head.Table, where.join(S(" AND "))), keys);
  found->First();
  const qint64 vid = found->IsEmpty() || found->IsNull(0) ? 0 : found->AsInteger(0);
  const bool isNew = vid <= 0;
  const QString op = c.SessionText(S("会话信息.操作名称")).trimmed();
  const qint64 lineRid = VelDataTables::RecordId(c.Session, v.Lines.Table);
  const bool change = !isNew && op == S("修改") && lineRid > 0;
  RequireSaveRights(c, isNew || !change);
  TStoredVoucher stored;
  if (isNew) {
    stored.Vid = VelDataTables::NextId(c, v.T.Head.Table, S("vid"));
  } else {
    stored = LockVoucher(c, v.T, vid, "修改");
    RequireOpen(stored);
  }
  c.Session.SetValue(S("vid"), stored.Vid);
  const TVelColumnValues head = HeadValues(c, stored.Vid, isNew);
  const TVelColumnValues session = VelSessionValues(c);
  // A line added to a stored voucher kept in one table repeats its stored
  // head where the session names no value.
  const TVelRecordsetPtr storedHead = !isNew && v.T.OneTable() ? HeadRecord(c, v.T, stored.Vid) : nullptr;
  if (storedHead) storedHead->First();
  const TVelColumnValues line = [&](const TVelTableColumn& col) -> std::optional<QVariant> {
    if (!Is(col.Name, "vid") && !(v.T.OneTable() && v.T.IsHeadColumn(col.Name))) return session(col);
    std::optional<QVariant> value = head(col);
    const QString field = v.T.Head.Table + QLatin1Char('_') + col.Name;
    if (!value && storedHead && !storedHead->IsEmpty() && storedHead->HasField(field)) value = storedHead->Value(field);
    return value;
  };
  if (isNew && !v.T.OneTable()) TVelRecordInserter(c, v.T.Head).Insert(head);
  if (change) {
    if (!LineRids(c, v.Lines, stored.Vid).contains(lineRid)) throw EVelError(S("要修改的记录不存在或已被删除。"));
    VelUpdateRecord(c, v.Lines, lineRid, -1, line);
  } else {
    TVelRecordInserter(c, v.Lines).Insert(line);
  }
  if (!isNew) RaiseStamps(c, v, stored);
  VelAddSessionDataDicValues(c, c.SessionText(S("会话信息.数据字典字符串")));
  TVelParameters record;
  ReadRecord(c, record);
  VelModuleOperations::RunNamed(c, v.Function, v.T.Head.Table, isNew ? S("增加") : S("修改"), VelCallSources(c, record));
  c.Answer(HeadRecord(c, v.T, stored.Vid));
}

// Delete: a whole voucher ("vid"), head and lines; the logic "删除" runs
// first (its checks still see the voucher).
void Delete(TVelCallContext& c) {
  QString op = c.SessionText(S("会话信息.操作名称")).trimmed();
  if (op.isEmpty()) op = S("删除");
  VelDataTables::RequireRights(c, op);
  const TVoucherCall v = VoucherCall(c);
  TVelParameters record;
  ReadRecord(c, record);
  const TStoredVoucher stored = LockVoucher(c, v.T, SentVoucherId(c, v.T), "删除");
  RequireOpen(stored);
  RequireRowStates(c, v, stored, op);
  RequireFresh(c, v.T, stored, record);
  c.Session.SetValue(S("vid"), stored.Vid);
  const TVelLogicRun run = VelModuleOperations::RunNamed(c, v.Function, v.T.Head.Table, op, VelCallSources(c, record));
  if (op != S("删除")) {
    if (!run.Found) throw EVelError(S("未定义操作逻辑：%1").arg(op));
    RaiseStamps(c, v, stored);
  } else {
    // Each stored row goes to the operation log first, as the data
    // object's deletes do.
    if (!v.T.OneTable()) {
      const QVector<qint64> lines = LineRids(c, v.Lines, stored.Vid);
      for (qint64 rid : lines) VelLogDeletedRecord(c, v.Function, v.Lines, rid);
      DeleteRows(c, v.Lines, lines);
    }
    for (qint64 rid : stored.HeadRids) VelLogDeletedRecord(c, v.Function, v.T.Head, rid);
    DeleteRows(c, v.T.Head, stored.HeadRids);
  }
  c.Answer();
}

// Update: head fields of one voucher ("vid"), and with "rid" naming one of
// its lines the line fields the session names on that line; the generic
// change followed by the logic "修改", or a named operation logic alone.
// The generic change refuses a confirmed or closed voucher and a stale
// stamp. Answers the head as QueryHead lists it.
void Update(TVelCallContext& c) {
  QString op = c.SessionText(S("会话信息.操作名称")).trimmed();
  if (op.isEmpty()) op = S("修改");
  VelDataTables::RequireRights(c, op);
  const TVoucherCall v = VoucherCall(c);
  const qint64 vid = VoucherId(c, v.T);
  TVelParameters record;
  ReadRecord(c, record);
  const TStoredVoucher stored = LockVoucher(c, v.T, vid, "修改");
  RequireFresh(c, v.T, stored, record);
  if (op == S("修改")) {
    RequireOpen(stored);
    RequireRowStates(c, v, stored, op);
    UpdateHead(c, v.T, vid);
    const qint64 lineRid = VelDataTables::RecordId(c.Session, v.Lines.Table);
    if (lineRid > 0) {
      const QVector<qint64> lines = v.T.OneTable() ? stored.HeadRids : LineRids(c, v.Lines, vid);
      if (!lines.contains(lineRid)) throw EVelError(S("要修改的记录不存在或已被删除。"));
      const TVelColumnValues session = VelSessionValues(c);
      VelUpdateRecord(c, v.Lines, lineRid, -1, [&](const TVelTableColumn& col) -> std::optional<QVariant> {
        if (Is(col.Name, "vid") || (v.T.OneTable() && v.T.IsHeadColumn(col.Name))) return std::nullopt;
        return session(col);
      });
    }
    VelAddSessionDataDicValues(c, c.SessionText(S("会话信息.数据字典字符串")));
  }
  RaiseStamps(c, v, stored);
  const TVelLogicRun run = VelModuleOperations::RunNamed(c, v.Function, v.T.Head.Table, op, VelCallSources(c, record));
  if (op != S("修改") && !run.Found) throw EVelError(S("未定义操作逻辑：%1").arg(op));
  c.Answer(HeadRecord(c, v.T, vid));
}


// ---- status changes and the line audit ---------------------------------------------------

// All four status operations are granted by "审核"; the operation's own
// grant serves as well.
void RequireStatusRights(TVelCallContext& c, const QString& op) {
  try {
    VelDataTables::RequireRights(c, S("审核"));
  } catch (const EVelError& refusal) {
    if (op == S("审核")) throw;
    try {
      VelDataTables::RequireRights(c, op);
    } catch (const EVelError&) {
      throw refusal;
    }
  }
}

// The voucher a status change names: "vid" (or "<head>_vid"), else the
// voucher of the head row "rid" names; 0 when neither names one.
qint64 StatusVoucherId(TVelCallContext& c, const TVoucherTables& t) {
  const qint64 vid = SentVoucherId(c, t);
  if (vid > 0) return vid;
  const qint64 rid = VelDataTables::RecordId(c.Session, t.Head.Table);
  if (rid <= 0) return 0;
  TVelRecordsetPtr rs = c.Query(S("SELECT vid FROM %1 WHERE rid = ?").arg(t.Head.Table), {rid});
  rs->First();
  return rs->IsEmpty() || rs->IsNull(0) ? 0 : rs->AsInteger(0);
}

// The status the caller listed the voucher in ("<head>_sStatus"), when sent.
std::optional<QString> ListedStatus(TVelCallContext& c, const TVoucherTables& t) {
  const QString name = t.Head.Table + S("_sStatus");
  if (!c.Session.Exists(name)) return std::nullopt;
  return c.SessionText(name).trimmed();
}

// A "审核" call asks for a new status when its "sStatus" differs from the
// status it listed; the line audit sends the line's values as they are.
bool AsksNewStatus(TVelCallContext& c, const TVoucherTables& t) {
  const std::optional<QString> listed = ListedStatus(c, t);
  return listed && c.Session.Exists(S("sStatus")) && c.SessionText(S("sStatus")).trimmed() != *listed;
}

// One voucher from the transition's old status to its new one: every row
// of its vid, with the voucher locked, so of several callers only the first
// finds the old status. Refused unless the voucher is in the old status and
// in the one the caller listed.
void MoveStatus(TVelCallContext& c, const TVoucherCall& v, const TVelVoucherTransition& move) {
  const TVoucherTables& t = v.T;
  if (!t.Head.Has(S("sStatus"))) throw EVelError(S("表 %1 没有单据状态字段 sStatus，不能%2。").arg(t.Head.Table, move.Action));
  const QByteArray what = move.Action.toUtf8();
  const TStoredVoucher stored = LockVoucher(c, t, StatusVoucherId(c, t), what.constData());
  QString status = stored.Status;
  TVelRecordsetPtr other =
      c.Query(S("SELECT sStatus FROM %1 WHERE vid = ? AND COALESCE(sStatus, '') <> ?").arg(t.Head.Table), {stored.Vid, move.OldStatus});
  if (!other->IsEmpty()) {
    other->First();
    status = other->AsString(0).trimmed();
  }
  const std::optional<QString> listed = ListedStatus(c, t);
  if (status != move.OldStatus || (listed && *listed != status))
    throw EVelError(S("单据的状态已经是“%1”，不能进行“%2”。").arg(status, move.Action));
  RequireRowStates(c, v, stored, move.Action);
  QStringList names{S("sStatus")};
  QVariantList values{move.NewStatus};
  AddChangeStamps(c, t.Head, names, values);
  QStringList sets;
  for (const QString& name : names) sets << name + S(" = ?");
  values << stored.Vid;
  c.Exec(S("UPDATE %1 SET %2 WHERE vid = ?").arg(t.Head.Table, sets.join(S(", "))), values);
  if (!t.OneTable() && v.Lines.Has(S("sStatus")))
    c.Exec(S("UPDATE %1 SET sStatus = ? WHERE vid = ?").arg(v.Lines.Table), {move.NewStatus, stored.Vid});
  RaiseStamps(c, v, stored);
  c.Session.SetValue(S("vid"), stored.Vid);
  c.Answer(HeadRecord(c, t, stored.Vid));
}

// The audit flag of one line ("rid" of the call's table: the lines' own
// table or the head table) set to "是" or "否"; the voucher's stamp rises.
void AuditLine(TVelCallContext& c, const TVoucherCall& v) {
  const QString flag = c.SessionText(S("hChecked")).trimmed();
  if (flag != S(kVelAudited) && flag != S(kVelNotAudited)) throw EVelError(S("审核标志只能是“是”或“否”。"));
  const QString table = VelDataTables::CallTable(c);
  const TVelTableColumns& cols = table.compare(v.Lines.Table, Qt::CaseInsensitive) == 0 ? v.Lines : v.T.Head;
  if (!table.isEmpty() && table.compare(cols.Table, Qt::CaseInsensitive) != 0)
    throw EVelError(S("表 %1 不是单据的表，不能审核。").arg(table));
  if (!cols.Has(S("hChecked"))) throw EVelError(S("表 %1 没有审核标志字段 hChecked。").arg(cols.Table));
  const qint64 rid = VelDataTables::RecordId(c.Session, cols.Table);
  TVelRecordsetPtr rs = c.Query(S("SELECT vid FROM %1 WHERE rid = ?").arg(cols.Table), {rid});
  rs->First();
  if (rid <= 0 || rs->IsEmpty() || rs->IsNull(0) || rs->AsInteger(0) <= 0) throw EVelError(S("要审核的记录不存在或已被删除。"));
  const TStoredVoucher stored = LockVoucher(c, v.T, rs->AsInteger(0), "审核");
  c.Exec(S("UPDATE %1 SET hChecked = ? WHERE rid = ?").arg(cols.Table), {flag, rid});
  RaiseStamps(c, v, stored);
  c.Answer(VelDataTables::PrefixedRecord(c, cols, rid));
}

bool ChangeStatus(TVelCallContext& c, const QString& op) {
  const TVelVoucherTransition move = VelVoucherTransition(op);
  const QString data = c.GlobalText(S("数据信息.数据名称")).trimmed();
  if (!move.IsValid() || data.isEmpty()) return false;
  const TVelDataDesign design = VelDataTables::RequireDesign(c, data);
  if (design.Kind.trimmed() != S("单据") || !VelDataTables::Columns(c, design.TableName).Has(S("vid"))) return false;
  RequireStatusRights(c, move.Action);
  // The lines' own table may be named: the line audit.
  const TVoucherCall v = VoucherOf(c, design);
  if (move.Action == S("审核") && c.Session.Exists(S("hChecked")) && !AsksNewStatus(c, v.T)) {
    AuditLine(c, v);
    return true;
  }
  RequireHeadTable(c, v.T);
  MoveStatus(c, v, move);
  return true;
}

}  // namespace VelSysVoucherImpl

bool TVelSysVoucher::ChangeStatus(TVelCallContext& c, const QString& op) { return VelSysVoucherImpl::ChangeStatus(c, op); }

QString TVelSysVoucher::RowsQuery(TVelCallContext& c, const TVelDataDesign& design, const QString& where) {
  using namespace VelSysVoucherImpl;
  if (design.Kind.trimmed() != S("单据") || !VelDataTables::Columns(c, design.TableName).Has(S("vid"))) return QString();
  const TVoucherTables t = VoucherTables(c, design);
  if (t.OneTable()) return QString();
  const TVelTableColumns lines = VelDataTables::RequireTable(c, t.LineTable);
  QString sql = S("SELECT %1, %2 FROM %3 LEFT JOIN %4 ON %4.vid = %3.vid")
                    .arg(VelDataTables::PrefixedSelectList(t.Head), VelDataTables::PrefixedSelectList(lines), t.Head.Table, lines.Table);
  if (!where.isEmpty()) sql += S(" WHERE ") + c.Db().Translate(where);
  QStringList order;
  for (const TVelTableColumns* cols : {&t.Head, &lines})
    for (const char* name : {"orderno", "rid"})
      if (cols->Has(S(name))) order << cols->Table + QLatin1Char('.') + cols->Find(S(name))->Name;
  if (!order.isEmpty()) sql += S(" ORDER BY ") + order.join(S(", "));
  return sql;
}

QVector<TVelMethodDef> TVelSysVoucher::Methods() {
  using namespace VelSysVoucherImpl;
  return {VelMethod("Save", Save), VelMethod("SaveSingle", SaveSingle), VelMethod("Delete", Delete), VelMethod("Update", Update),
          VelReading(VelMethod("QueryHead", QueryHead))};
}
