#include "dorvane/objects/VelSysData.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "dorvane/objects/VelMethodTable.h"
#include "base/VelVariant.h"
#include "core/VelCrypto.h"
#include "core/VelPasswordRule.h"
#include "core/VelRecordRules.h"
#include "core/VelSysParamRule.h"
#include "core/VelVoucherStatus.h"
#include "dorvane/objects/VelDataObjectQuery.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelLogicEngine.h"
#include "dorvane/objects/VelModuleOperations.h"
#include "dorvane/objects/VelRecordLog.h"
#include "dorvane/objects/VelSysFile.h"
#include "dorvane/objects/VelSysVoucher.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelSqlTranslator.h"

#include <QRegularExpression>

namespace VelSysDataImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }


QString Quoted(QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); }

QString Operation(const TVelCallContext& c, const char* generic) {
  const QString op = c.SessionText(S("会话信息.操作名称")).trimmed();
  return op.isEmpty() ? S(generic) : op;
}


TVelParameters& RecordOf(TVelCallContext& c, TVelParameters& holder) {
  if (TVelParameters::IsParamstr(c.RecordRaw)) holder.AddParamstr(c.RecordRaw);
  return holder;
}

QString JoinConditions(const QStringList& parts) {
  QStringList kept;
  for (const QString& p : parts)
    if (!p.trimmed().isEmpty()) kept << QStringLiteral("(%1)").arg(p.trimmed());
  return kept.join(QStringLiteral(" AND "));
}

// ---- queries ---------------------------------------------------------------------

struct TQueryParts {
  TVelDataDesign Design;
  QString Where;   // checked, in the suite's dialect
  QVariantList WhereParams;  // of the server's own conditions in Where
  QString Having;  // checked
};

TQueryParts QueryParts(TVelCallContext& c) {
  TQueryParts q;
  q.Design = VelDataTables::RequireDesign(c, c.GlobalText(S("数据信息.数据名称")));
  VelDataTables::RequireReadableData(c, q.Design.Name, q.Design.TableName);
  const TVelTableCheck tables = VelDataTables::ReadableTableCheck(c);
  const bool access = !c.IsPostgreSQL();
  QStringList where{VelSqlGuard::CheckCondition(c.SessionText(S("wherestr")), S("查询条件"), tables, access),
                    VelSqlGuard::CheckCondition(c.SessionText(S("appendwherestr")), S("附加查询条件"), tables, access)};
  // The design's data slice always applies, whatever the client sends.
  if (!q.Design.Sheet.isEmpty() && !q.Design.TableName.isEmpty())
    where << QStringLiteral("%1.hSheet = %2").arg(q.Design.TableName, Quoted(q.Design.Sheet));
  // The level rule of a caller below level 3, with the records shared with
  // them; the last condition, so its values follow every other.
  if (!q.Design.TableName.isEmpty()) {
    // Attachments of records of the functions the caller may use only.
    const VelDataTables::TVelBoundCondition attached = VelFileStore::AttachmentCondition(c, q.Design.TableName);
    const VelDataTables::TVelBoundCondition level = VelDataTables::LevelCondition(c, VelDataTables::Columns(c, q.Design.TableName));
    where << attached.Where << level.Where;
    q.WhereParams = attached.Params + level.Params;
  }
  q.Where = JoinConditions(where);
  q.Having = VelSqlGuard::CheckCondition(c.SessionText(S("havingstr")), S("分组条件"), tables, access);
  return q;
}

TVelBindSources Sources(TVelCallContext& c, const TVelParameters& record, const QString& where = {}, const QString& having = {},
                        const QVariantList& whereParams = {}) {
  TVelBindSources s;
  s.Session = &c.Session;
  s.Record = &record;
  s.Global = &c.Global;
  s.Where = where;
  s.WhereParams = whereParams;
  s.Having = having;
  return s;
}

TVelBindSources Sources(TVelCallContext& c, const TVelParameters& record, const TQueryParts& q) {
  return Sources(c, record, q.Where, q.Having, q.WhereParams);
}

// The order of a table's rows: orderno and rid where the table has them
// (business tables), else the suite table's key (the parameters have
// neither).
QStringList RowOrder(const TVelTableColumns& cols) {
  QStringList order;
  for (const QString& name : {S("orderno"), S("rid")})
    if (cols.Has(name)) order << cols.Table + QLatin1Char('.') + cols.Find(name)->Name;
  if (order.isEmpty())
    if (const TVelTableDef* def = VelFindSuiteTable(cols.Table))
      for (const QString& key : def->PrimaryKey) order << cols.Table + QLatin1Char('.') + key;
  return order;
}

// The design's SQL, or a SELECT of every column of its table, with the
// conditions in place of "$wherestr" and "$havingstr".
TVelRecordsetPtr DataQuery(TVelCallContext& c, const TVelParameters& record) {
  const TQueryParts q = QueryParts(c);
  if (!q.Design.SqlString.trimmed().isEmpty()) {
    QString sql = q.Design.SqlString;
    if (!sql.contains(S("$wherestr"), Qt::CaseInsensitive)) sql += S("\r\n$wherestr");
    if (!q.Having.isEmpty() && !sql.contains(S("$havingstr"), Qt::CaseInsensitive)) sql += S("\r\n$havingstr");
    return VelLogicEngine::QueryBound(c, sql, Sources(c, record, q));
  }
  // A voucher kept in head and line tables reads as its heads with their lines.
  const QString voucher = TVelSysVoucher::RowsQuery(c, q.Design, q.Where);
  if (!voucher.isEmpty()) return c.AnswerQuery(voucher, q.WhereParams);
  const TVelTableColumns cols = VelDataTables::RequireTable(c, q.Design.TableName);
  QString sql = S("SELECT %1 FROM %2").arg(VelDataTables::PrefixedSelectList(cols), cols.Table);
  if (!q.Where.isEmpty()) sql += S(" WHERE ") + c.Db().Translate(q.Where);
  const QStringList order = RowOrder(cols);
  if (!order.isEmpty()) sql += S(" ORDER BY ") + order.join(S(", "));
  return c.AnswerQuery(sql, q.WhereParams);
}

// "统计" reads through the data object's one read path.
TVelRecordsetPtr Statistics(TVelCallContext& c, const TVelParameters& record) {
  return TVelDataObjectQuery(c, record).Statistics();
}

// The table a call reads or changes: designed, present, and reachable by
// the function of the call.
TVelTableColumns CallTableColumns(TVelCallContext& c, const QString& table) {
  TVelTableColumns cols = VelDataTables::RequireTable(c, table);
  VelDataTables::RequireFunctionTable(c, cols.Table);
  return cols;
}

// The table a call changes: as CallTableColumns, and never one the
// workflow object alone writes (its steps and their log).
TVelTableColumns ChangeTableColumns(TVelCallContext& c, const QString& table) {
  TVelTableColumns cols = CallTableColumns(c, table);
  if (VelIsWorkflowTable(cols.Table)) throw EVelError(S("表 %1 只能由业务流转修改。").arg(cols.Table));
  return cols;
}

QVector<QStringList> UniqueKeys(TVelCallContext& c, const QString& table);

// The row the session values name by a unique key of the table (the first
// key whose every column has a value); 0 when none or several rows match.
qint64 RecordIdByKeys(TVelCallContext& c, const TVelTableColumns& cols) {
  for (const QStringList& key : UniqueKeys(c, cols.Table)) {
    QStringList where;
    QVariantList args;
    for (const QString& column : key) {
      const TVelTableColumn* col = cols.Find(column);
      const QVariant value = c.Session.GetValue(column);
      if (!col || VarIsEmptyOrNull(value)) break;
      where << col->Name + S(" = ?");
      args << value;
    }
    if (key.isEmpty() || where.size() != key.size()) continue;
    TVelRecordsetPtr rs = c.Query(S("SELECT rid FROM %1 WHERE %2").arg(cols.Table, where.join(S(" AND "))), args);
    if (rs->RecordCount() != 1) return 0;
    rs->First();
    return rs->AsInteger(0);
  }
  return 0;
}

TVelRecordsetPtr LocateRecord(TVelCallContext& c, const TVelParameters& record) {
  QString table = VelDataTables::CallTable(c);
  if (table.isEmpty()) table = VelDataTables::RequireDesign(c, c.GlobalText(S("数据信息.数据名称"))).TableName;
  const TVelTableColumns cols = VelDataTables::RequireTable(c, table);
  VelDataTables::RequireReadableTable(c, cols.Table);
  qint64 rid = VelDataTables::RecordId(c.Session, cols.Table);
  if (rid == 0) rid = VelDataTables::RecordId(record, cols.Table);
  // Without a record id: the row of the unique key's values.
  if (rid == 0) rid = RecordIdByKeys(c, cols);
  // Another user's row of a per-user table is not found.
  if (!VelDataTables::IsOwnRow(c, cols.Table, rid)) rid = 0;
  return VelDataTables::PrefixedRecord(c, cols, rid);
}

// One row with its content by the session's "rid", from a table the
// caller may read: "模板内容查询" (a business template) and "报表内容" (a
// report definition); their lists leave the content out.
TVelRecordsetPtr ContentByRid(TVelCallContext& c, const QString& table, const QString& columns) {
  const TVelTableColumns cols = VelDataTables::RequireTable(c, table);
  VelDataTables::RequireReadableTable(c, cols.Table);
  bool ok = false;
  const qint64 rid = c.SessionText(S("rid")).toLongLong(&ok);
  return c.Query(S("SELECT %1 FROM %2 WHERE rid = ?").arg(columns, cols.Table), {ok ? rid : qint64(-1)});
}

void Query(TVelCallContext& c) {
  // The document store's own operations come before any logic row.
  if (VelFileStore::RunDataOperation(c, TVelDataMethod::dmQuery)) return;
  VelDataTables::RequireRights(c, QString());
  TVelParameters holder;
  const TVelParameters& record = RecordOf(c, holder);
  const QString op = Operation(c, "查询");
  const QString function = VelDataTables::CallFunction(c);
  const QString table = VelDataTables::CallTable(c);
  if (VelLogicEngine::Exists(c, function, op) || VelModuleOperations::Has(TVelModuleKind::mkQuery, function, table, op)) {
    const TQueryParts q = QueryParts(c);
    TVelLogicRun run = VelLogicEngine::Run(c, function, op, Sources(c, record, q));
    if (!run.Found) run = VelModuleOperations::Run(c, TVelModuleKind::mkQuery, function, table, op, Sources(c, record, q));
    c.Answer(run.Rows ? run.Rows : TVelRecordset::Create());
    return;
  }
  if (op == S("查询")) {
    c.Answer(DataQuery(c, record));
  } else if (op == S("统计")) {
    c.Answer(Statistics(c, record));
  } else if (op == S("记录定位")) {
    c.Answer(LocateRecord(c, record));
  } else if (op == S("模板内容查询")) {
    c.Answer(ContentByRid(c, S("sys_template"),
                          S("rid AS \"rid\", sTemplateName AS \"sTemplateName\", oContent AS \"oContent\", sSystem AS \"sSystem\"")));
  } else if (op == S("报表内容")) {
    c.Answer(ContentByRid(c, S("sys_report"),
                          S("rid AS \"rid\", sFunction AS \"sFunction\", sName AS \"sName\", oContent AS \"oContent\"")));
  } else {
    throw EVelError(S("未定义名称为“%1”的查询。").arg(op));
  }
}

void QueryCount(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  TVelParameters holder;
  const TVelParameters& record = RecordOf(c, holder);
  const QString op = c.SessionText(S("会话信息.操作名称")).trimmed();
  const TQueryParts q = QueryParts(c);
  TVelLogicRun run = VelLogicEngine::Run(c, VelDataTables::CallFunction(c), op, Sources(c, record, q));
  if (!run.Found) {
    // A module's query of that name counts the rows it answers.
    run = VelModuleOperations::Run(c, TVelModuleKind::mkQuery, VelDataTables::CallFunction(c), VelDataTables::CallTable(c), op,
                                   Sources(c, record, q));
    if (!run.Found) throw EVelError(S("未定义名称为“%1”的统计。").arg(op));
    c.Answer(run.Rows ? run.Rows : TVelRecordset::Create());
    c.Result.rstno = run.Rows ? run.Rows->RecordCount() : 0;
    return;
  }
  int count = 0;
  if (run.Rows && !run.Rows->IsEmpty() && run.Rows->FieldCount() > 0) {
    run.Rows->First();
    count = int(run.Rows->AsInteger(0));
  }
  c.Answer(run.Rows ? run.Rows : TVelRecordset::Create());
  c.Result.rstno = count;
}

// ---- changing records ---------------------------------------------------------------

int LevelDepth(const QString& level) {
  static const QRegularExpression separators(S("[.\\\\/]"));
  return level.split(separators, Qt::SkipEmptyParts).size();
}

// The sheet of the table in the call's data design (empty when the data
// object is of another table).
QString DesignSheet(TVelCallContext& c, const QString& table) {
  const QString data = c.GlobalText(S("数据信息.数据名称")).trimmed();
  if (data.isEmpty()) return QString();
  return *VelDataTables::DesignFact<QString>(c, S("sheet\n") + data + QLatin1Char('\n') + table, [&] {
    TVelRecordsetPtr rs =
        c.Query(S("SELECT sSheet FROM sys_data WHERE lower(sDataName) = lower(?) AND lower(sTableName) = lower(?)"), {data, table});
    if (rs->IsEmpty()) return QString();
    rs->First();
    return rs->AsString(0);
  });
}

// True for the suite's own tables whose record id the database numbers.
bool NumberedByDatabase(const QString& table) {
  const TVelTableDef* def = VelFindSuiteTable(table);
  const TVelColumnDef* rid = def ? def->FindColumn(S("rid")) : nullptr;
  return rid && rid->Kind == TVelColumnKind::ckIdentity;
}

// The designed lengths of a table's text elements.
QVector<TVelLengthRule> LengthRules(TVelCallContext& c, const QString& table) {
  return *VelDataTables::DesignFact<QVector<TVelLengthRule>>(c, S("lengths\n") + table.toLower(), [&] {
    QVector<TVelLengthRule> rules;
    TVelRecordsetPtr rs = c.Query(S("SELECT sFieldName, sCaption, iMaxLength FROM sys_element WHERE lower(sTableName) = lower(?) "
                                    "AND sDataType = ? AND iMaxLength > 0"),
                                  {table, S("字符串")});
    for (rs->First(); !rs->Eof(); rs->Next()) rules << TVelLengthRule{rs->AsString(0), rs->AsString(1), int(rs->AsInteger(2))};
    return rules;
  });
}

// A text no longer than its element's designed length, whoever sends it:
// the same message the client's accessor gives.
void CheckLength(const TVelLengthRule& rule, const QVariant& value) {
  const QString text = value.toString();
  if (text.size() > rule.Max)
    throw EVelError(S("当前字符串的长度为 %1, 超过字段 %2(%3) 的最大长度 %4").arg(text.size()).arg(rule.Caption, rule.Field).arg(rule.Max));
}

void CheckLengths(const QVector<TVelLengthRule>& rules, const QStringList& names, const QVariantList& values) {
  for (const TVelLengthRule& rule : rules)
    for (int i = 0; i < names.size(); ++i)
      if (names[i].compare(rule.Field, Qt::CaseInsensitive) == 0) CheckLength(rule, values[i]);
}

void RequireDesignedLengths(TVelCallContext& c, const QString& table, const QStringList& names, const QVariantList& values) {
  CheckLengths(LengthRules(c, table), names, values);
}

// The unique keys of a table: the suite's own unique indexes, or the
// alternate-key elements of a designed table (one key).
QVector<QStringList> UniqueKeys(TVelCallContext& c, const QString& table) {
  QVector<QStringList> keys;
  if (const TVelTableDef* def = VelFindSuiteTable(table)) {
    for (const TVelIndexDef& index : def->Indexes)
      if (index.Unique) keys << index.Columns;
    return keys;
  }
  return *VelDataTables::DesignFact<QVector<QStringList>>(c, S("alternate keys\n") + table, [&] {
    TVelRecordsetPtr rs = c.Query(S("SELECT sFieldName FROM sys_element WHERE lower(sTableName) = lower(?) AND sIsAK = ? "
                                    "ORDER BY orderno, rid"),
                                  {table, S("是")});
    QStringList key;
    // A field marked in several designs of the table counts once.
    for (rs->First(); !rs->Eof(); rs->Next())
      if (!key.contains(rs->AsString(0), Qt::CaseInsensitive)) key << rs->AsString(0);
    return key.isEmpty() ? QVector<QStringList>() : QVector<QStringList>{key};
  });
}

// A new row that repeats a unique key is refused with the key's captions
// (the engine's own text names only its index).
void RequireUniqueKeys(TVelCallContext& c, const QString& table, const QVector<QStringList>& keys, const QStringList& names,
                       const QVariantList& values) {
  for (const QStringList& key : keys) {
    QStringList where;
    QVariantList args;
    for (const QString& column : key) {
      int at = -1;
      for (int i = 0; i < names.size() && at < 0; ++i)
        if (names[i].compare(column, Qt::CaseInsensitive) == 0) at = i;
      if (at < 0) break;
      where << column + S(" = ?");
      args << values[at];
    }
    if (where.size() != key.size()) continue;
    if (c.Query(S("SELECT 1 FROM %1 WHERE %2").arg(table, where.join(S(" AND "))), args)->IsEmpty()) continue;
    QStringList captions;
    for (const QString& column : key) {
      TVelRecordsetPtr rs = c.Query(S("SELECT sCaption FROM sys_element WHERE lower(sTableName) = lower(?) AND lower(sFieldName) = lower(?)"),
                                    {table, column});
      rs->First();
      captions << (rs->IsEmpty() || rs->AsString(0).isEmpty() ? column : rs->AsString(0));
    }
    throw EVelError(S("已经存在“%1”相同的记录。").arg(captions.join(S("、"))));
  }
}

// Another user's row of a per-user table counts as missing.
void RequireRecord(TVelCallContext& c, const TVelTableColumns& cols, qint64 rid, const char* what) {
  if (rid <= 0 || c.Query(S("SELECT rid FROM %1 WHERE rid = ?").arg(cols.Table), {rid})->IsEmpty() ||
      !VelDataTables::IsOwnRow(c, cols.Table, rid))
    throw EVelError(S("要%1的记录不存在或已被删除。").arg(S(what)));
}

// ---- stamps and record rules ----------------------------------------------------------

// The stamp of the record as the caller read it: "hSeqStamp" or
// "<table>_hSeqStamp" of the record set, when that set is the record
// changed. None (-1) when the caller sent none.
qint64 ClaimedStamp(const TVelParameters& record, const TVelTableColumns& cols, qint64 rid) {
  if (!cols.Has(S("hSeqStamp")) || VelDataTables::RecordId(record, cols.Table) != rid) return -1;
  for (const QString& name : {S("hSeqStamp"), cols.Table + S("_hSeqStamp")}) {
    const QVariant v = record.GetValue(name);
    if (VarIsEmptyOrNull(v) || v.toString().trimmed().isEmpty()) continue;
    bool ok = false;
    const qint64 stamp = v.toString().trimmed().toLongLong(&ok);
    if (ok) return stamp;
  }
  return -1;
}

// The condition a writing statement adds to "rid = ?" for the stamp.
QString StampCondition(qint64 stamp) { return stamp < 0 ? QString() : S(" AND COALESCE(hSeqStamp, 0) = ?"); }

// A write that found no row of that id and stamp: the record was changed
// (or deleted) since the caller read it.
[[noreturn]] void RefuseStale(TVelCallContext& c, const TVelTableColumns& cols, qint64 rid, const char* what) {
  const QString who = cols.Has(S("hModifier")) ? S("hModifier") : S("''");
  const QString when = cols.Has(S("hSysTime")) ? S("hSysTime") : S("''");
  TVelRecordsetPtr rs = c.Query(S("SELECT %1, %2 FROM %3 WHERE rid = ?").arg(who, when, cols.Table), {rid});
  if (rs->IsEmpty()) throw EVelError(S("要%1的记录不存在或已被删除。").arg(S(what)));
  rs->First();
  throw EVelError(VelStaleRecordMessage(rs->AsString(0), rs->AsString(1)));
}

// Raises the stamp of a record the caller read with that stamp (any stamp
// when the caller sent none); refuses a stale one.
void RaiseStamp(TVelCallContext& c, const TVelTableColumns& cols, qint64 rid, qint64 stamp, const char* what) {
  if (!cols.Has(S("hSeqStamp"))) return;
  QVariantList values{rid};
  if (stamp >= 0) values << stamp;
  if (c.Exec(S("UPDATE %1 SET hSeqStamp = COALESCE(hSeqStamp, 0) + 1 WHERE rid = ?%2").arg(cols.Table, StampCondition(stamp)), values) == 0)
    RefuseStale(c, cols, rid, what);
}

// "<system>.数据是否私有" of the call's function, from the suite.
bool IsPrivateData(TVelCallContext& c) {
  TVelRecordsetPtr rs = c.Query(S("SELECT p.sValue FROM sys_function f JOIN sys_param p ON p.sSystem = f.sSystem "
                                  "WHERE lower(f.sFunction) = lower(?) AND p.sName = ?"),
                                {VelDataTables::CallFunction(c), S("数据是否私有")});
  rs->First();
  return !rs->IsEmpty() && rs->AsString(0).trimmed() == S("是");
}

// The record check of the actions on the stored record, for callers below
// level 3 (their own values, never the call's claims). "审核" and its undo
// are what change an audit, so they pass.
void RequireRecordState(TVelCallContext& c, const TVelTableColumns& cols, qint64 rid, const QString& op) {
  if (c.User.Level >= ulAdmin || op == S("审核") || op == S("反审核")) return;
  QStringList present;
  for (const char* name : {"HCtrlID", "hStatus", "hPersonLevel", "hModifier", "hCreater", "hMDate", "hMTime"})
    if (const TVelTableColumn* col = cols.Find(S(name))) present << col->Name;
  if (present.isEmpty()) return;
  TVelRecordsetPtr stored = c.Query(S("SELECT %1 FROM %2 WHERE rid = ?").arg(present.join(S(", ")), cols.Table), {rid});
  if (stored->IsEmpty()) return;
  stored->First();
  TVelRecordStateQuery q;
  q.Global = &c.Global;
  q.ActionName = op;
  q.Value = [&](const QString& column) -> QVariant {
    for (int i = 0; i < present.size(); ++i)
      if (present[i].compare(column, Qt::CaseInsensitive) == 0) return stored->Value(i);
    return QVariant();
  };
  q.PrivateData = IsPrivateData(c);
  q.Shared = q.PrivateData && VelDataTables::IsSharedWithUser(c, cols.Table, rid, op);
  const QString refusal = VelRecordStateRefusal(q);
  if (!refusal.isEmpty()) throw EVelError(refusal);
}

// With Stored, the changed row comes back from the update itself, under
// prefixed names as VelDataTables::PrefixedRecord reads it.
void UpdateRecord(TVelCallContext& c, const TVelTableColumns& cols, qint64 rid, qint64 stamp, const TVelColumnValues& sent,
                  TVelRecordsetPtr* Stored = nullptr) {
  VelModuleOperations::BeforeWrite(c, TVelWriteKind::wkUpdate, cols.Table, rid);
  QStringList sets;
  QVariantList values;
  // The owner of a per-user row stays.
  const QString owner = VelDataTables::OwnerColumn(c, cols.Table);
  for (const TVelTableColumn& col : cols.Columns) {
    if (VelDataTables::IsServerColumn(col.Name)) continue;
    const std::optional<QVariant> value = sent(col);
    if (!value) continue;
    if (!owner.isEmpty() && col.Name.compare(owner, Qt::CaseInsensitive) == 0) continue;
    sets << col.Name + S(" = ?");
    values << VelDataTables::ColumnValue(col, *value);
    c.RequireStoredSize(values.back());
  }
  const QVariantMap server{{S("hModifier"), c.User.UserName},
                           {S("hMDate"), VelToday().toString(S("yyyy-MM-dd"))},
                           {S("hSysTime"), VelStampNow()}};
  for (auto it = server.constBegin(); it != server.constEnd(); ++it) {
    if (!cols.Has(it.key())) continue;
    sets << it.key() + S(" = ?");
    values << it.value();
  }
  QStringList changed;
  for (const QString& set : sets) changed << set.section(QLatin1Char(' '), 0, 0);
  RequireDesignedLengths(c, cols.Table, changed, values);
  if (cols.Has(S("hSeqStamp"))) sets << S("hSeqStamp = COALESCE(hSeqStamp, 0) + 1");
  values << rid;
  if (stamp >= 0) values << stamp;
  // The stamp is compared in the writing statement itself: of two callers
  // that read the same stamp, only the first finds the row.
  const QString update = S("UPDATE %1 SET %2 WHERE rid = ?%3").arg(cols.Table, sets.join(S(", ")), StampCondition(stamp));
  if (Stored) {
    *Stored = c.Query(update + S(" RETURNING ") + VelDataTables::PrefixedSelectList(cols), values);
    if ((*Stored)->IsEmpty()) RefuseStale(c, cols, rid, "修改");
  } else if (c.Exec(update, values) == 0) {
    RefuseStale(c, cols, rid, "修改");
  }
  VelModuleOperations::AfterWrite(c, TVelWriteKind::wkUpdate, cols.Table, rid);
}

// PostgreSQL answers a stored row from the write itself where nothing that
// runs after the write could change the row (no logic or module operation
// of that name, no module writer of the table): one round trip to the
// server fewer. SQLite reads it again, as its RETURNING gives whole numbers
// of REAL columns other than a read does.
bool AnswerFromWrite(TVelCallContext& c, const QString& function, const QString& table, const QString& op) {
  return c.IsPostgreSQL() && !VelModuleOperations::NamedExists(c, function, table, op) && !VelModuleOperations::HasWriter(table);
}

// The head table of the call's data design when that design is a voucher;
// empty otherwise.
QString VoucherHeadTable(TVelCallContext& c) {
  const QString data = c.GlobalText(S("数据信息.数据名称")).trimmed();
  if (data.isEmpty()) return QString();
  return *VelDataTables::DesignFact<QString>(c, S("voucher head\n") + data, [&] {
    TVelRecordsetPtr rs = c.Query(S("SELECT sTableName FROM sys_data WHERE lower(sDataName) = lower(?) AND sKind = ?"), {data, S("单据")});
    rs->First();
    if (rs->IsEmpty()) return QString();
    const QString table = rs->AsString(0).trimmed();
    return table.isEmpty() ? data : table;
  });
}

// A new row of a voucher design belongs to a voucher. Without a vid (or
// with -1) it opens a new voucher numbered by the head table's own counter,
// so concurrent callers never share one; a vid that is given must be a
// voucher stored in the head table, else the row would land in a voucher
// nobody made.
void AssignVoucherId(TVelCallContext& c, const TVelTableColumns& cols) {
  if (!cols.Has(S("vid"))) return;
  const QString head = VoucherHeadTable(c);
  if (head.isEmpty()) return;
  QString text = c.SessionText(S("vid")).trimmed();
  if (text.isEmpty()) text = c.SessionText(cols.Table + S("_vid")).trimmed();
  bool ok = false;
  qint64 vid = text.toLongLong(&ok);
  if (!ok) {
    const double d = text.toDouble(&ok);
    ok = ok && d == double(qint64(d));
    vid = qint64(d);
  }
  if (!text.isEmpty() && !ok) throw EVelError(S("单据不存在或已被删除。"));
  TVelTableColumns headCols = head.compare(cols.Table, Qt::CaseInsensitive) == 0 ? cols : VelDataTables::RequireTable(c, head);
  if (!headCols.Has(S("vid"))) headCols = cols;
  if (text.isEmpty() || vid <= 0) {
    vid = VelDataTables::NextId(c, headCols.Table, S("vid"));
  } else if (c.Query(S("SELECT 1 FROM %1 WHERE vid = ?").arg(headCols.Table), {vid})->IsEmpty()) {
    throw EVelError(S("单据不存在或已被删除。"));
  }
  c.Session.SetValue(S("vid"), vid);
}

// ---- user rows ------------------------------------------------------------------

bool IsUserTable(const TVelTableColumns& cols) { return cols.Table.compare(S("sys_user"), Qt::CaseInsensitive) == 0; }

struct TUserKey {
  QString Code;
  QString Name;
};

TUserKey UserKey(TVelCallContext& c, qint64 rid) {
  TVelRecordsetPtr rs = c.Query(S("SELECT sUserCode, sUserName FROM sys_user WHERE rid = ?"), {rid});
  rs->First();
  return rs->IsEmpty() ? TUserKey{} : TUserKey{rs->AsString(0), rs->AsString(1)};
}

// What hangs on a user's name: grants, settings, shares (and sessions).
const char* const kUserNameTables[] = {"sys_grant",      "sys_grant_stamp",         "sys_user_config",
                                       "sys_user_param", "sys_user_default_action", "sys_grid_format",
                                       "sys_function_config", "sys_param_bind",     "sys_record_grant",
                                       "sys_logon"};

// A user renamed through the user rows keeps what hangs on the names: the
// password and sessions on the log-on name, the grants, settings and
// shares on the user name.
void FollowRename(TVelCallContext& c, const TUserKey& before, const TUserKey& after) {
  if (before.Code.compare(after.Code, Qt::CaseInsensitive) != 0) {
    for (const char* table : {"sys_credential", "sys_logon"})
      c.Exec(S("UPDATE %1 SET sUserCode = ? WHERE lower(sUserCode) = lower(?)").arg(S(table)), {after.Code, before.Code});
  }
  if (before.Name.compare(after.Name, Qt::CaseInsensitive) != 0) {
    for (const char* table : kUserNameTables)
      c.Exec(S("UPDATE %1 SET sUserName = ? WHERE lower(sUserName) = lower(?)").arg(S(table)), {after.Name, before.Name});
    c.Exec(S("UPDATE sys_user_relation SET sUserName = ? WHERE lower(sUserName) = lower(?)"), {after.Name, before.Name});
    c.Exec(S("UPDATE sys_user_relation SET sUnderling = ? WHERE lower(sUnderling) = lower(?)"), {after.Name, before.Name});
  }
}

// The suite keeps one administrator who can log on: a change that leaves
// none is refused (and rolled back).
void RequireAdministrator(TVelCallContext& c) {
  if (c.Query(S("SELECT 1 FROM sys_user u JOIN sys_credential k ON lower(k.sUserCode) = lower(u.sUserCode) "
                "WHERE u.iLevel >= ? AND u.sEnabled <> ?"),
              {int(ulAdmin), S("否")})
          ->IsEmpty())
    throw EVelError(S("帐套中必须保留至少一个可以登录的管理员（级别 3 以上），本次修改没有保存。"));
}

// The session's user level for a user row: never above the caller's own.
void RequireUserLevel(TVelCallContext& c) {
  if (!c.Session.Exists(S("iLevel"))) return;
  bool ok = false;
  const int level = c.SessionText(S("iLevel")).trimmed().toInt(&ok);
  if (ok && level > c.User.Level) throw EVelError(S("用户级别不能高于您自己的级别（%1）。").arg(c.User.Level));
}

// The first password of a new user (session "sPassword", never stored as
// typed): checked by the password rule, kept as a salted hash.
QString NewUserPasswordHash(TVelCallContext& c) {
  const QString password = c.SessionText(S("sPassword"));
  if (const QString refusal = VelCheckNewPassword(password); !refusal.isEmpty()) throw EVelError(refusal);
  return VelPasswordHash(password);
}

// A user leaves with the log-on, sessions, grants and relations; the
// operation log keeps their rows. The user of the call cannot leave.
void DropUser(TVelCallContext& c, const TUserKey& user) {
  if (user.Code.compare(c.User.UserCode, Qt::CaseInsensitive) == 0) throw EVelError(S("不能删除当前登录的用户。"));
  for (const char* table : {"sys_credential", "sys_logon"})
    c.Exec(S("DELETE FROM %1 WHERE lower(sUserCode) = lower(?)").arg(S(table)), {user.Code});
  for (const char* table : kUserNameTables)
    c.Exec(S("DELETE FROM %1 WHERE lower(sUserName) = lower(?)").arg(S(table)), {user.Name});
  c.Exec(S("DELETE FROM sys_user_relation WHERE lower(sUserName) = lower(?) OR lower(sUnderling) = lower(?)"), {user.Name, user.Name});
}

// insert and load: the generic insert followed by the logic of that name,
// or a named logic alone.
void InsertWith(TVelCallContext& c, const TVelParameters& record) {
  if (VelFileStore::RunDataOperation(c, TVelDataMethod::dmInsert)) return;
  const QString op = Operation(c, "增加");
  // "复制" is an add right too: a copy is stored as an insert.
  if (op == S("增加"))
    VelDataTables::RequireAddRights(c);
  else
    VelDataTables::RequireRights(c, op);
  const TVelTableColumns cols = ChangeTableColumns(c, VelDataTables::CallTable(c));
  const QString function = VelDataTables::CallFunction(c);
  // A record brought back from the operation log: checked here, logged
  // below whatever "会话信息.是否写日志" says.
  const qint64 logRid = VelRequireRecovery(c, function, cols);
  if (logRid != 0 && op != S("增加")) throw EVelError(S("恢复删除的记录只能以“增加”进行。"));
  qint64 rid = 0;
  TVelRecordsetPtr stored;
  if (op == S("增加")) {
    // A recovered row keeps the voucher it was logged with.
    if (logRid == 0) AssignVoucherId(c, cols);
    QString userHash;
    if (IsUserTable(cols)) {
      RequireUserLevel(c);
      userHash = NewUserPasswordHash(c);
    }
    rid = TVelRecordInserter(c, cols).Insert(VelSessionValues(c), 0, logRid == 0 && AnswerFromWrite(c, function, cols.Table, op) ? &stored : nullptr);
    if (IsUserTable(cols))
      c.Exec(S("INSERT INTO sys_credential (sUserCode, sHash, sChanged, iFailed) VALUES (?, ?, ?, 0)"),
             {UserKey(c, rid).Code, userHash, VelStampNow()});
    VelAddSessionDataDicValues(c, c.SessionText(S("会话信息.数据字典字符串")));
    c.Session.SetValue(S("rid"), rid);
    VelModuleOperations::RunNamed(c, function, cols.Table, op, Sources(c, record));
    if (logRid != 0) VelLogRecovery(c, function, cols, logRid, rid);
  } else {
    const TVelLogicRun run = VelModuleOperations::RunNamed(c, function, cols.Table, op, Sources(c, record));
    if (!run.Found) throw EVelError(S("未定义操作逻辑：%1").arg(op));
    rid = VelDataTables::RecordId(c.Session, cols.Table);
    if (rid == 0) {
      c.Answer(run.Rows ? run.Rows : TVelRecordset::Create());
      return;
    }
  }
  c.Answer(stored ? stored : VelDataTables::PrefixedRecord(c, cols, rid));
}

void Insert(TVelCallContext& c) {
  TVelParameters holder;
  InsertWith(c, RecordOf(c, holder));
}

// The rows LoadRows was sent, in their order: each row's own session
// values (a name without value leaves the row's session), and the call's
// record.
struct TLoadRows {
  QVector<int> Order;
  QHash<int, QVector<QPair<QString, QVariant>>> Values;
  TVelParameters Record;
};

void ReadLoadRows(const QVariant& sent, TLoadRows& rows) {
  const TVelRecordsetPtr rs = VarToRecordset(sent);
  const int rowField = rs ? rs->FieldIndex(S("iRow")) : -1;
  const int nameField = rs ? rs->FieldIndex(S("sName")) : -1;
  const int textField = rs ? rs->FieldIndex(S("sValue")) : -1;
  const int bytesField = rs ? rs->FieldIndex(S("bValue")) : -1;
  if (rowField < 0 || nameField < 0 || textField < 0 || bytesField < 0) throw EVelError(S("装入的数据格式错误。"));
  for (int r = 0; r < rs->RecordCount(); ++r) {
    const int row = rs->ValueAt(r, rowField).toInt();
    const QString name = rs->TextAt(r, nameField);
    const QVariant value = !rs->IsNullAt(r, bytesField) ? rs->ValueAt(r, bytesField)
                           : !rs->IsNullAt(r, textField) ? QVariant(rs->TextAt(r, textField))
                                                         : QVariant();
    if (row < 0) {
      if (!name.isEmpty() && value.isValid()) rows.Record.SetValue(name, value);
      continue;
    }
    auto it = rows.Values.find(row);
    if (it == rows.Values.end()) {
      rows.Order << row;
      it = rows.Values.insert(row, {});
    }
    // A row with nothing of its own comes as a name-less entry.
    if (!name.isEmpty()) it->append({name, value});
  }
}

// The rows of an import in one call ("LoadRows"). The session holds what
// the rows share; the record slot a recordset (iRow, sName, sValue,
// bValue) of each row's values that differ from those, and under iRow -1
// the call's record. Every row is the insert "insert" makes of it, inside
// a savepoint of its own: a refused row leaves nothing behind and the next
// one goes on. The answer has one row for every row sent, in their order:
// iRow, LoadStatus (why the row was refused; empty when stored) and the
// stored record's columns.
void LoadRows(TVelCallContext& c) {
  TLoadRows rows;
  ReadLoadRows(c.RecordRaw, rows);
  const QVariant shared = c.Session.Str();
  struct TOutcome {
    int Row;
    QString Refusal;
    TVelRecordsetPtr Stored;
  };
  QVector<TOutcome> outcomes;
  outcomes.reserve(rows.Order.size());
  for (const int row : rows.Order) {
    c.Session.Clear();
    c.Session.AddParamstr(shared);
    for (const auto& [name, value] : rows.Values.value(row)) c.Session.SetValue(name, value);
    c.Result = TVelCallResult();
    c.Exec(S("SAVEPOINT vel_load_row"));
    try {
      InsertWith(c, rows.Record);
      c.Exec(S("RELEASE SAVEPOINT vel_load_row"));
      outcomes.push_back({row, QString(), VarToRecordset(c.Result.rstrs)});
    } catch (const EVelWriteLockNeeded&) {
      throw;
    } catch (const EVelStalePlan&) {
      throw;
    } catch (const EVelError& e) {
      c.Exec(S("ROLLBACK TO SAVEPOINT vel_load_row"));
      c.Exec(S("RELEASE SAVEPOINT vel_load_row"));
      outcomes.push_back({row, c.Scrubbed(e.Message()), nullptr});
    }
  }
  c.Session.Clear();
  c.Session.AddParamstr(shared);
  // The stored records' columns, as the first stored row's answer has them.
  TVelRecordsetPtr answer = TVelRecordset::Create();
  answer->AddField(S("iRow"), TVelFieldType::ftInteger);
  answer->AddField(S("LoadStatus"), TVelFieldType::ftWideMemo);
  for (const TOutcome& o : outcomes) {
    if (!o.Stored) continue;
    for (int f = 0; f < o.Stored->FieldCount(); ++f) {
      const TVelFieldDef& def = o.Stored->FieldDef(f);
      answer->AddField(def.Name, def.DataType, def.Size);
    }
    break;
  }
  const int width = answer->FieldCount();
  for (const TOutcome& o : outcomes) {
    QVariantList values(width);
    values[0] = o.Row;
    values[1] = o.Refusal;
    if (o.Stored && !o.Stored->IsEmpty())
      for (int f = 0; f < o.Stored->FieldCount(); ++f)
        if (const int at = answer->FieldIndex(o.Stored->FieldDef(f).Name); at >= 2) values[at] = o.Stored->ValueAt(0, f);
    answer->AppendRecord(values);
  }
  answer->First();
  c.Answer(VarFromRecordset(answer));
}

// A change of one stored record: the operation, its rights, the table,
// the record set of the call and the record id.
struct TRecordChange {
  // Checked: the call's table as ChangeTableColumns gave it after this
  // call's rights for Op were required (both already done in this call).
  TRecordChange(TVelCallContext& c, const char* generic, const char* what, const TVelTableColumns* Checked = nullptr)
      : Op(Operation(c, generic)), Function(VelDataTables::CallFunction(c)) {
    if (Checked) {
      Cols = *Checked;
    } else {
      VelDataTables::RequireRights(c, Op);
      Cols = ChangeTableColumns(c, VelDataTables::CallTable(c));
    }
    RecordOf(c, Record);
    Rid = VelDataTables::RecordId(c.Session, Cols.Table);
    RequireRecord(c, Cols, Rid, what);
    RequireRecordState(c, Cols, Rid, Op);
    Stamp = ClaimedStamp(Record, Cols, Rid);
  }
  QString Op;
  QString Function;
  TVelTableColumns Cols;
  TVelParameters Record;
  qint64 Rid = 0;
  qint64 Stamp = -1;  // as the caller read it; -1 when not sent
};

// "分类" of a function without a logic of that name: the class column
// named by the session value "FieldName" of one record, under the grant and
// the record rules of "修改". Nothing else of the record is written, so a
// row the caller listed earlier cannot undo what others changed since.
void Classify(TVelCallContext& c) {
  VelDataTables::RequireRights(c, S("修改"));
  const TVelTableColumns cols = ChangeTableColumns(c, VelDataTables::CallTable(c));
  const qint64 rid = VelDataTables::RecordId(c.Session, cols.Table);
  RequireRecord(c, cols, rid, "修改");
  RequireRecordState(c, cols, rid, S("修改"));
  const QString field = c.SessionText(S("FieldName")).trimmed();
  const TVelTableColumn* col = cols.Find(field);
  if (field.isEmpty() || !col || VelDataTables::IsServerColumn(col->Name))
    throw EVelError(S("表 %1 没有可以分类的字段“%2”。").arg(cols.Table, field));
  if (!c.Session.Exists(col->Name)) throw EVelError(S("没有指定字段“%1”的分类。").arg(field));
  const QString only = col->Name;
  UpdateRecord(c, cols, rid, -1, [&](const TVelTableColumn& column) -> std::optional<QVariant> {
    if (column.Name.compare(only, Qt::CaseInsensitive) != 0) return std::nullopt;
    return c.Session.GetValue(only);
  });
  c.Answer(VelDataTables::PrefixedRecord(c, cols, rid));
}

// ---- system parameters ------------------------------------------------------------

// sys_param has no record id: a row is found by its key (sSystem, sName),
// and only the value of a row of type "参数" changes, checked against the
// row's value rule and written only over the value the caller was shown
// (the record set's sValue).
void UpdateParam(TVelCallContext& c, const TVelTableColumns& cols) {
  if (cols.Table.compare(S("sys_param"), Qt::CaseInsensitive) != 0)
    throw EVelError(S("表 %1 的记录没有标识，不能修改。").arg(cols.Table));
  TVelParameters record;
  RecordOf(c, record);
  const QString system = c.SessionText(S("sSystem"));
  const QString name = c.SessionText(S("sName"));
  for (const char* key : {"sSystem", "sName"}) {
    const QString full = S("sys_param_") + S(key);
    const QString shown = record.Exists(full) ? record.GetValue(full).toString() : record.GetValue(S(key)).toString();
    if ((record.Exists(full) || record.Exists(S(key))) && shown != c.SessionText(S(key)))
      throw EVelError(S("参数的所属系统和名称不能修改。"));
  }
  TVelRecordsetPtr rs = c.Query(S("SELECT sValue, sType, sReference FROM sys_param WHERE sSystem = ? AND sName = ?"), {system, name});
  rs->First();
  if (rs->IsEmpty() || rs->AsString(1) != S("参数")) throw EVelError(S("参数“%1.%2”不存在或不允许修改。").arg(system, name));
  const QString stored = rs->AsString(0);
  const QString shownFull = S("sys_param_sValue");
  if (record.Exists(shownFull) || record.Exists(S("sValue"))) {
    const QString shown = (record.Exists(shownFull) ? record.GetValue(shownFull) : record.GetValue(S("sValue"))).toString();
    if (shown != stored) throw EVelError(S("参数已被其他用户修改为“%1”，请刷新后再修改。").arg(stored));
  }
  const QString value = c.SessionText(S("sValue"));
  const QString refusal = VelSysParamRefusal(name, rs->AsString(2), value, stored);
  if (!refusal.isEmpty()) throw EVelError(refusal);
  // The stored value is compared in the writing statement itself.
  if (c.Exec(S("UPDATE sys_param SET sValue = ? WHERE sSystem = ? AND sName = ? AND COALESCE(sValue, '') = ?"),
             {value, system, name, stored}) == 0)
    throw EVelError(S("参数已被其他用户修改，请刷新后再修改。"));
  c.Answer(c.Query(S("SELECT %1 FROM sys_param WHERE sSystem = ? AND sName = ?").arg(VelDataTables::PrefixedSelectList(cols)),
                   {system, name}));
}

// True when the call's data design is a voucher.
bool IsVoucherDesign(TVelCallContext& c) {
  const QString data = c.GlobalText(S("数据信息.数据名称")).trimmed();
  return !data.isEmpty() && *VelDataTables::DesignFact<bool>(c, S("voucher design\n") + data, [&] {
    return !c.Query(S("SELECT 1 FROM sys_data WHERE lower(sDataName) = lower(?) AND sKind = ?"), {data, S("单据")})->IsEmpty();
  });
}

// update: the generic update followed by the logic "修改", or a named
// operation logic on the record; answers the record as stored.
void Update(TVelCallContext& c) {
  if (VelFileStore::RunDataOperation(c, TVelDataMethod::dmUpdate)) return;
  if (Operation(c, "修改") == S("分类") &&
      !VelModuleOperations::NamedExists(c, VelDataTables::CallFunction(c), VelDataTables::CallTable(c), S("分类"))) {
    Classify(c);
    return;
  }
  // The status operations of a voucher, unless the function has its own logic.
  {
    const QString op = Operation(c, "修改");
    if (VelVoucherTransition(op).IsValid() &&
        !VelModuleOperations::NamedExists(c, VelDataTables::CallFunction(c), VelDataTables::CallTable(c), op) &&
        TVelSysVoucher::ChangeStatus(c, op))
      return;
  }
  // The rights and the table of a plain "修改", required once for the call.
  std::optional<TVelTableColumns> checked;
  {
    const QString op = Operation(c, "修改");
    const QString table = VelDataTables::CallTable(c);
    if (op == S("修改") && !table.trimmed().isEmpty()) {
      VelDataTables::RequireRights(c, op);
      checked = ChangeTableColumns(c, table);
      if (!checked->Has(S("rid"))) {
        UpdateParam(c, *checked);
        return;
      }
    }
  }
  // A module's operation that names no record works on its table as a whole.
  {
    const QString op = Operation(c, "修改");
    const QString function = VelDataTables::CallFunction(c);
    const QString table = VelDataTables::CallTable(c);
    if (op != S("修改") && VelDataTables::RecordId(c.Session, table) <= 0 &&
        VelModuleOperations::Has(TVelModuleKind::mkOperation, function, table, op) && !VelLogicEngine::Exists(c, function, op)) {
      VelDataTables::RequireRights(c, op);
      TVelParameters holder;
      const TVelLogicRun run = VelModuleOperations::RunNamed(c, function, table, op, Sources(c, RecordOf(c, holder)));
      c.Answer(run.Rows ? run.Rows : TVelRecordset::Create());
      return;
    }
  }
  const TRecordChange ch(c, "修改", "修改", checked ? &*checked : nullptr);
  const TUserKey before = IsUserTable(ch.Cols) ? UserKey(c, ch.Rid) : TUserKey{};
  if (IsUserTable(ch.Cols)) RequireUserLevel(c);
  TVelRecordsetPtr stored;
  if (ch.Op == S("修改")) {
    // A voucher's status changes only through its status operations.
    const bool voucher = ch.Cols.Has(S("vid")) && IsVoucherDesign(c);
    const TVelColumnValues sent = VelSessionValues(c);
    const bool answer = !IsUserTable(ch.Cols) && AnswerFromWrite(c, ch.Function, ch.Cols.Table, ch.Op);
    UpdateRecord(
        c, ch.Cols, ch.Rid, ch.Stamp,
        [&](const TVelTableColumn& col) -> std::optional<QVariant> {
          // Nor does a row move to another voucher.
          if (voucher && (col.Name.compare(S("sStatus"), Qt::CaseInsensitive) == 0 || col.Name.compare(S("vid"), Qt::CaseInsensitive) == 0))
            return std::nullopt;
          return sent(col);
        },
        answer ? &stored : nullptr);
    VelAddSessionDataDicValues(c, c.SessionText(S("会话信息.数据字典字符串")));
  } else {
    // A named logic changes the record too: its stamp rises first.
    RaiseStamp(c, ch.Cols, ch.Rid, ch.Stamp, "修改");
  }
  const TVelLogicRun run = VelModuleOperations::RunNamed(c, ch.Function, ch.Cols.Table, ch.Op, Sources(c, ch.Record));
  if (ch.Op != S("修改") && !run.Found) throw EVelError(S("未定义操作逻辑：%1").arg(ch.Op));
  if (IsUserTable(ch.Cols)) {
    const TUserKey after = UserKey(c, ch.Rid);
    FollowRename(c, before, after);
    // A password typed by the administrator replaces the user's.
    if (ch.Op == S("修改") && !c.SessionText(S("sPassword")).isEmpty())
      c.Exec(S("UPDATE sys_credential SET sHash = ?, sChanged = ?, iFailed = 0 WHERE lower(sUserCode) = lower(?)"),
             {NewUserPasswordHash(c), VelStampNow(), after.Code});
    RequireAdministrator(c);
  }
  c.Answer(stored ? stored : VelDataTables::PrefixedRecord(c, ch.Cols, ch.Rid));
}

// delete: the logic "删除" first (its checks see the record), then the row.
void Delete(TVelCallContext& c) {
  if (VelFileStore::RunDataOperation(c, TVelDataMethod::dmDelete)) return;
  const TRecordChange ch(c, "删除", "删除");
  const TUserKey user = IsUserTable(ch.Cols) ? UserKey(c, ch.Rid) : TUserKey{};
  if (ch.Op != S("删除")) RaiseStamp(c, ch.Cols, ch.Rid, ch.Stamp, "删除");
  const TVelLogicRun run = VelModuleOperations::RunNamed(c, ch.Function, ch.Cols.Table, ch.Op, Sources(c, ch.Record));
  if (ch.Op == S("删除")) {
    VelLogDeletedRecord(c, ch.Function, ch.Cols, ch.Rid);
    VelModuleOperations::BeforeWrite(c, TVelWriteKind::wkDelete, ch.Cols.Table, ch.Rid);
    // A record changed since the caller listed it is not deleted.
    QVariantList key{ch.Rid};
    if (ch.Stamp >= 0) key << ch.Stamp;
    if (c.Exec(S("DELETE FROM %1 WHERE rid = ?%2").arg(ch.Cols.Table, StampCondition(ch.Stamp)), key) == 0)
      RefuseStale(c, ch.Cols, ch.Rid, "删除");
    VelModuleOperations::AfterWrite(c, TVelWriteKind::wkDelete, ch.Cols.Table, ch.Rid);
    c.Exec(S("DELETE FROM sys_record_grant WHERE lower(sTableName) = lower(?) AND iRid = ?"), {ch.Cols.Table, ch.Rid});
  } else if (!run.Found) {
    throw EVelError(S("未定义操作逻辑：%1").arg(ch.Op));
  }
  if (IsUserTable(ch.Cols)) {
    if (ch.Op == S("删除")) DropUser(c, user);
    RequireAdministrator(c);
  }
  c.Answer();
}

// Two records of the call's table change places in the function's order:
// granted as "修改", "上移" or "下移"; both records must be the caller's to
// change, as for a change of the record itself.
void ExchangeOrderNo(TVelCallContext& c) {
  QString lastRefusal;
  bool granted = false;
  for (const char* grant : {"修改", "上移", "下移"}) {
    try {
      VelDataTables::RequireRights(c, S(grant));
      granted = true;
      break;
    } catch (const EVelError& e) {
      if (lastRefusal.isEmpty()) lastRefusal = e.Message();
    }
  }
  if (!granted) throw EVelError(lastRefusal);
  const TVelTableColumns cols = ChangeTableColumns(c, VelDataTables::CallTable(c));
  if (!cols.Has(S("orderno"))) throw EVelError(S("表 %1 没有记录顺序，不能调整顺序。").arg(cols.Table));
  bool ok0 = false, ok1 = false;
  const qint64 rid0 = c.SessionText(S("rid0")).toLongLong(&ok0);
  const qint64 rid1 = c.SessionText(S("rid1")).toLongLong(&ok1);
  if (!ok0 || !ok1 || rid0 == rid1) throw EVelError(S("没有指定需要交换顺序的两条记录。"));
  // The level rule of the caller applies as to a query of the records.
  const VelDataTables::TVelBoundCondition level = VelDataTables::LevelCondition(c, cols);
  QVariantList params{rid0, rid1};
  params += level.Params;
  const QString where = level.IsEmpty() ? QString() : S(" AND ") + level.Where;
  TVelRecordsetPtr rs = c.Query(S("SELECT rid, orderno FROM %1 WHERE rid IN (?, ?)%2").arg(cols.Table, where), params);
  if (rs->RecordCount() != 2 || !VelDataTables::IsOwnRow(c, cols.Table, rid0) || !VelDataTables::IsOwnRow(c, cols.Table, rid1))
    throw EVelError(S("要交换顺序的记录不存在或已被删除。"));
  for (const qint64 rid : {rid0, rid1}) RequireRecordState(c, cols, rid, S("修改"));
  rs->First();
  if (rs->IsNull(1)) throw EVelError(S("记录没有顺序号，不能调整顺序。"));
  const qint64 firstRid = rs->AsInteger(0), firstOrder = rs->AsInteger(1);
  rs->Next();
  if (rs->IsNull(1)) throw EVelError(S("记录没有顺序号，不能调整顺序。"));
  const qint64 secondRid = rs->AsInteger(0), secondOrder = rs->AsInteger(1);
  // Equal numbers would be exchanged without the records moving.
  if (firstOrder == secondOrder) throw EVelError(S("两条记录的顺序号相同，不能调整顺序。"));
  c.Exec(S("UPDATE %1 SET orderno = ? WHERE rid = ?").arg(cols.Table), {secondOrder, firstRid});
  c.Exec(S("UPDATE %1 SET orderno = ? WHERE rid = ?").arg(cols.Table), {firstOrder, secondRid});
  c.Answer();
}

// ---- mappings and record shares ---------------------------------------------------------

void GetMappings(TVelCallContext& c) {
  c.Answer(c.Query(S("SELECT sFieldName AS \"sFieldName\", sSource AS \"sSource\", sSourceType AS \"sSourceType\" "
                     "FROM sys_mapping WHERE lower(sName) = lower(?) ORDER BY orderno, rid"),
                   {c.SessionText(S("sName")).trimmed()}));
}

struct TSharedRecord {
  QString Table;
  qint64 Rid = 0;
};

TSharedRecord SharedRecord(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  const TVelTableColumns cols = ChangeTableColumns(c, VelDataTables::CallTable(c));
  TVelParameters holder;
  const TVelParameters& record = RecordOf(c, holder);
  TSharedRecord r{cols.Table, VelDataTables::RecordId(record, cols.Table)};
  if (r.Rid == 0) r.Rid = VelDataTables::RecordId(c.Session, cols.Table);
  if (r.Rid <= 0 || c.Query(S("SELECT rid FROM %1 WHERE rid = ?").arg(cols.Table), {r.Rid})->IsEmpty() ||
      !VelDataTables::IsOwnRow(c, cols.Table, r.Rid))
    throw EVelError(S("要共享的记录不存在或已被删除。"));
  return r;
}

void Share(TVelCallContext& c) {
  const TSharedRecord r = SharedRecord(c);
  const TVelTableColumns cols = VelDataTables::Columns(c, r.Table);
  if (c.User.Level < ulAdmin && cols.Has(S("hOwner"))) {
    TVelRecordsetPtr owner = c.Query(S("SELECT hOwner FROM %1 WHERE rid = ?").arg(r.Table), {r.Rid});
    owner->First();
    if (!c.IsSelf(owner->AsString(0)) || owner->AsString(0).trimmed().isEmpty())
      throw EVelError(S("只允许共享自己的记录。"));
  }
  bool ok = false;
  const int count = c.SessionText(S("Share_Count")).toInt(&ok);
  if (!ok || count < 0) throw EVelError(S("共享人员的数目不正确。"));
  c.Exec(S("DELETE FROM sys_record_grant WHERE lower(sTableName) = lower(?) AND iRid = ?"), {r.Table, r.Rid});
  for (int i = 0; i < count; ++i) {
    const QString user = c.SessionText(S("UserName%1").arg(i)).trimmed();
    if (user.isEmpty()) continue;
    if (c.Query(S("SELECT 1 FROM sys_user WHERE lower(sUserName) = lower(?)"), {user})->IsEmpty())
      throw EVelError(S("用户“%1”不存在。").arg(user));
    c.Exec(S("DELETE FROM sys_record_grant WHERE lower(sTableName) = lower(?) AND iRid = ? AND lower(sUserName) = lower(?)"),
           {r.Table, r.Rid, user});
    c.Exec(S("INSERT INTO sys_record_grant (sTableName, iRid, sUserName, sGrant, sGrantor, sTime) VALUES (?, ?, ?, ?, ?, ?)"),
           {r.Table.toLower(), r.Rid, user, c.SessionText(S("Grant%1").arg(i)), c.User.UserName, VelStampNow()});
  }
  c.Answer();
}

void GetRecordGrant(TVelCallContext& c) {
  const TSharedRecord r = SharedRecord(c);
  c.Answer(c.Query(S("SELECT sUserName AS \"sUserName\", sGrant AS \"sGrant\" FROM sys_record_grant "
                     "WHERE lower(sTableName) = lower(?) AND iRid = ? ORDER BY sUserName"),
                   {r.Table, r.Rid}));
}

}  // namespace VelSysDataImpl

TVelDataConditions VelDataConditions(TVelCallContext& c) {
  const VelSysDataImpl::TQueryParts q = VelSysDataImpl::QueryParts(c);
  return {q.Design, q.Where, q.Having, q.WhereParams};
}

TVelBindSources VelCallSources(TVelCallContext& c, const TVelParameters& record, const QString& where, const QString& having) {
  return VelSysDataImpl::Sources(c, record, where, having);
}

void VelRequireDesignedLengths(TVelCallContext& c, const QString& table, const QStringList& names, const QVariantList& values) {
  VelSysDataImpl::RequireDesignedLengths(c, table, names, values);
}

TVelColumnValues VelSessionValues(TVelCallContext& c) {
  return [&c](const TVelTableColumn& col) -> std::optional<QVariant> {
    if (!c.Session.Exists(col.Name)) return std::nullopt;
    return c.Session.GetValue(col.Name);
  };
}

namespace VelSysDataImpl {

// The value the server writes into one of its columns, by the column.
enum TServerValue { svNone, svSysTime, svUser, svDate, svSheet, svEmpty, svAttach, svPersonLevel, svPersonDepth, svOrgLevel, svOrgDepth, svStamp };

// What an inserter works out of a table's columns and its design alone:
// the statement, which value goes where, the length rules against the
// values they govern and the unique keys. The values of the server's
// columns (the user, the day, the time) are the call's own.
struct TInsertPlan {
  TVelTableColumns Cols;  // the columns it was made for
  QString Owner;          // the owner column it was made with
  bool ByDatabase = false;
  struct TPlanSlot {
    int Column = 0;
    int Kind = 0;  // TVelRecordInserter's slot kind
    TServerValue Server = svNone;
  };
  QVector<TPlanSlot> Slots;
  QStringList Names;
  QString Insert, InsertOrdered;
  QVector<TVelLengthRule> Rules;
  QVector<std::pair<int, int>> RuleSlots;
  QVector<QStringList> Keys;
};

// True when two column lists are the same names of the same classes.
bool SameColumns(const TVelTableColumns& a, const TVelTableColumns& b) {
  if (a.Table != b.Table || a.Columns.size() != b.Columns.size()) return false;
  if (a.Columns.constData() == b.Columns.constData()) return true;
  for (qsizetype i = 0; i < a.Columns.size(); ++i)
    if (a.Columns[i].Class != b.Columns[i].Class || a.Columns[i].Name != b.Columns[i].Name) return false;
  return true;
}

// Decided: the server columns whose value the caller of the inserter
// decides (by lower-case name); they take no value kind of their own.
std::shared_ptr<const TInsertPlan> MakeInsertPlan(TVelCallContext& c, const TVelTableColumns& cols, const QString& owner,
                                                  const QHash<QString, QVariant>& decided, int rid, int orderNo, int server) {
  static const QHash<QString, TServerValue> serverValues{
      {S("hSysTime").toCaseFolded(), svSysTime},   {S("hOwner").toCaseFolded(), svUser},
      {S("hCreater").toCaseFolded(), svUser},      {S("hCDate").toCaseFolded(), svDate},
      {S("hModifier").toCaseFolded(), svUser},     {S("hMDate").toCaseFolded(), svDate},
      {S("hSheet").toCaseFolded(), svSheet},       {S("hChecked").toCaseFolded(), svEmpty},
      {S("hAttach").toCaseFolded(), svAttach},     {S("hPersonLevel").toCaseFolded(), svPersonLevel},
      {S("hPersonDepth").toCaseFolded(), svPersonDepth}, {S("hOrgLevel").toCaseFolded(), svOrgLevel},
      {S("hOrgDepth").toCaseFolded(), svOrgDepth}, {S("hSeqStamp").toCaseFolded(), svStamp},
      {S("hStatus").toCaseFolded(), svEmpty},      {S("HCtrlID").toCaseFolded(), svEmpty}};
  auto plan = std::make_shared<TInsertPlan>();
  plan->Cols = cols;
  plan->Owner = owner;
  // The suite's own tables number their rows themselves (other code adds
  // rows to them without an id); designed business tables get the next id
  // of the server's counter.
  plan->ByDatabase = NumberedByDatabase(cols.Table);
  QStringList marks;
  for (int i = 0; i < cols.Columns.size(); ++i) {
    const QString& name = cols.Columns[i].Name;
    TInsertPlan::TPlanSlot slot;
    slot.Column = i;
    const bool isRid = name.compare(QLatin1String("rid"), Qt::CaseInsensitive) == 0;
    if (isRid || name.compare(QLatin1String("orderno"), Qt::CaseInsensitive) == 0) {
      if (plan->ByDatabase) continue;
      slot.Kind = isRid ? rid : orderNo;
    } else if (!owner.isEmpty() && name.compare(owner, Qt::CaseInsensitive) == 0) {
      // A row of a per-user table belongs to the caller, whatever the call says.
      slot.Kind = server;
      slot.Server = svUser;
    } else if (const QString folded = name.toCaseFolded(); VelDataTables::IsFoldedServerColumn(folded)) {
      if (const auto kind = serverValues.constFind(folded); kind != serverValues.constEnd()) slot.Server = kind.value();
      if (const auto it = decided.constFind(name.toLower()); it != decided.constEnd()) {
        if (VarIsEmpty(it.value())) continue;
        slot.Server = svNone;
      } else if (slot.Server == svNone) {
        continue;
      }
      slot.Kind = server;
    }
    plan->Slots << slot;
    plan->Names << name;
    marks << S("?");
  }
  plan->Insert = S("INSERT INTO %1 (%2) VALUES (%3)").arg(cols.Table, plan->Names.join(S(", ")), marks.join(S(", ")));
  // A row the database numbers takes an order number given in its insert.
  if (plan->ByDatabase && cols.Has(S("orderno")))
    plan->InsertOrdered = S("INSERT INTO %1 (%2, orderno) VALUES (%3, ?)").arg(cols.Table, plan->Names.join(S(", ")), marks.join(S(", ")));
  plan->Rules = LengthRules(c, cols.Table);
  // Each rule against the values it governs, found once for every row.
  // (A table has a few rules and some tens of columns: compared in place.)
  for (int r = 0; r < plan->Rules.size(); ++r)
    for (int i = 0; i < plan->Names.size(); ++i)
      if (plan->Names[i].compare(plan->Rules[r].Field, Qt::CaseInsensitive) == 0) plan->RuleSlots.push_back({r, i});
  plan->Keys = UniqueKeys(c, cols.Table);
  return plan;
}

}  // namespace VelSysDataImpl

TVelRecordInserter::TVelRecordInserter(TVelCallContext& c, const TVelTableColumns& cols, const QHash<QString, QVariant>& ServerValues)
    : FC(c), FCols(cols) {
  using namespace VelSysDataImpl;
  const QString owner = VelDataTables::OwnerColumn(c, cols.Table);
  // The plan is kept with the design facts of the connection (dropped once
  // the design changes or the call writes it), under the table and the
  // owner column, and used only for the very columns it was made for: a
  // table changed since (by this connection or another) is planned again.
  // An inserter whose caller decides server values plans for itself.
  std::shared_ptr<const TInsertPlan> plan;
  TVelDesignFacts* facts = ServerValues.isEmpty() ? VelDataTables::DesignFacts(c) : nullptr;
  const QString key = facts ? S("insert plan\n") + cols.Table.toLower() + QLatin1Char('\n') + owner.toLower() : QString();
  if (facts) {
    if (auto it = facts->Items.constFind(key); it != facts->Items.constEnd()) {
      auto kept = std::static_pointer_cast<const TInsertPlan>(it.value());
      if (SameColumns(kept->Cols, cols) && kept->Owner == owner) plan = std::move(kept);
    }
  }
  if (!plan) {
    plan = MakeInsertPlan(c, cols, owner, ServerValues, TSlot::skRid, TSlot::skOrderNo, TSlot::skServer);
    if (facts) facts->Items.insert(key, plan);
  }
  FByDatabase = plan->ByDatabase;
  FNames = plan->Names;
  FInsert = plan->Insert;
  FInsertOrdered = plan->InsertOrdered;
  FRules = plan->Rules;
  FRuleSlots = plan->RuleSlots;
  FKeys = plan->Keys;
  // The server's values of this call, worked out only for the columns the
  // table has.
  QString today, now;
  const auto serverValue = [&](TServerValue kind) -> QVariant {
    switch (kind) {
      case svNone: return QVariant();
      case svSysTime:
        if (now.isEmpty()) now = VelStampNow();
        return now;
      case svUser: return c.User.UserName;
      case svDate:
        if (today.isEmpty()) today = VelToday().toString(S("yyyy-MM-dd"));
        return today;
      case svSheet: return DesignSheet(c, cols.Table);
      case svEmpty: return QString();
      case svAttach: return 0;
      case svPersonLevel: return c.User.PersonLevel;
      case svPersonDepth: return LevelDepth(c.User.PersonLevel);
      case svOrgLevel: return c.User.OrgLevel;
      case svOrgDepth: return LevelDepth(c.User.OrgLevel);
      case svStamp: return 0;
    }
    return QVariant();
  };
  FSlots.reserve(plan->Slots.size());
  for (const TInsertPlan::TPlanSlot& p : plan->Slots) {
    TSlot slot;
    slot.Column = p.Column;
    slot.Kind = decltype(slot.Kind)(p.Kind);
    if (p.Kind == TSlot::skServer)
      slot.Value = p.Server == svNone ? ServerValues.value(cols.Columns[p.Column].Name.toLower()) : serverValue(p.Server);
    FSlots << slot;
  }
  FWriter = VelModuleOperations::Writer(cols.Table);
}

void TVelRecordInserter::Reserve(int rows) {
  if (FByDatabase || rows <= FEnd - FNext) return;
  FNext = VelDataTables::NextId(FC, FCols.Table, QStringLiteral("rid"), rows);
  FEnd = FNext + rows;
}

qint64 TVelRecordInserter::Insert(const TVelColumnValues& sent, qint64 orderno, TVelRecordsetPtr* Stored) {
  using namespace VelSysDataImpl;
  qint64 rid = 0;
  if (!FByDatabase) {
    Reserve(1);
    rid = FNext++;
  }
  QVariantList values;
  values.reserve(FSlots.size());
  for (const TSlot& slot : FSlots) {
    switch (slot.Kind) {
      case TSlot::skRid: values << rid; break;
      case TSlot::skOrderNo: values << (orderno > 0 ? orderno : rid); break;
      case TSlot::skServer: values << slot.Value; break;
      case TSlot::skClient: {
        // Every column gets a value: the tables the system generates have
        // no defaults for their NOT NULL columns.
        const TVelTableColumn& col = FCols.Columns[slot.Column];
        const std::optional<QVariant> v = sent(col);
        values << VelDataTables::ColumnValue(col, v ? *v : QVariant());
        FC.RequireStoredSize(values.back());
        break;
      }
    }
  }
  for (const auto& [r, i] : std::as_const(FRuleSlots)) CheckLength(FRules[r], values[i]);
  // The table's writer first: it may name a repeat in its own words or
  // replace the row the new one repeats.
  if (FWriter.Before) FWriter.Before(FC, TVelTableWrite{TVelWriteKind::wkInsert, FCols.Table, 0});
  if (!FKeys.isEmpty()) RequireUniqueKeys(FC, FCols.Table, FKeys, FNames, values);
  if (Stored) *Stored = nullptr;
  if (!FByDatabase) {
    if (Stored)
      *Stored = FC.Query(FInsert + S(" RETURNING ") + VelDataTables::PrefixedSelectList(FCols), values);
    else
      FC.Exec(FInsert, values);
  } else if (orderno > 0 && !FInsertOrdered.isEmpty()) {
    TVelRecordsetPtr stored = FC.Query(FInsertOrdered + S(" RETURNING rid"), values << orderno);
    stored->First();
    rid = stored->AsInteger(0);
  } else {
    TVelRecordsetPtr stored = FC.Query(FInsert + S(" RETURNING rid"), values);
    stored->First();
    rid = stored->AsInteger(0);
    if (FCols.Has(S("orderno"))) FC.Exec(S("UPDATE %1 SET orderno = ? WHERE rid = ?").arg(FCols.Table), {rid, rid});
  }
  if (FWriter.After) FWriter.After(FC, TVelTableWrite{TVelWriteKind::wkInsert, FCols.Table, rid});
  return rid;
}

void VelUpdateRecord(TVelCallContext& c, const TVelTableColumns& cols, qint64 rid, qint64 stamp, const TVelColumnValues& values) {
  VelSysDataImpl::UpdateRecord(c, cols, rid, stamp, values);
}

void VelRequireRecordState(TVelCallContext& c, const TVelTableColumns& cols, qint64 rid, const QString& op) {
  VelSysDataImpl::RequireRecordState(c, cols, rid, op);
}

QVector<TVelMethodDef> TVelSysData::Methods() {
  using namespace VelSysDataImpl;
  QVector<TVelMethodDef> m{VelMethod("define", {}),       VelMethod("load", Insert),   VelMethod("insert", Insert),
                           VelMethod("update", Update),   VelMethod("delete", Delete), VelMethod("view", {}),
                           VelMethod("exchgorderno", ExchangeOrderNo),         VelMethod("clear", {}),
                           VelReading(VelMethod("query", TVelSysData::Query)),     VelMethod("capture", {}),    VelMethod("remind", {})};
  for (const char* n : {"Trace", "Audit"}) m << VelMethod(n, {});
  m += VelPostingMethods();
  for (const char* n : {"GetData", "GetCheckInfo", "UpdateVoucherHead", "DeleteVoucher"}) m << VelMethod(n, {});
  m << VelMethod("Share", Share) << VelReading(VelMethod("GetRecordGrant", GetRecordGrant)) << VelReading(VelMethod("QueryCount", QueryCount))
    << VelReading(VelMethod("InvokeFormula", VelInvokeFormula)) << VelReading(VelMethod("GetMappings", GetMappings));
  for (const char* n : {"GetAllTables", "GetTableInfo", "GetTableData"}) m << VelMethod(n, {});
  m << VelMethod("LoadRows", LoadRows);
  return m;
}

void TVelSysData::Query(TVelCallContext& c) { VelSysDataImpl::Query(c); }
TVelRecordsetPtr VelDataQueryRows(TVelCallContext& c, const TVelParameters& record) { return VelSysDataImpl::DataQuery(c, record); }
void TVelSysData::Insert(TVelCallContext& c) { VelSysDataImpl::Insert(c); }
void TVelSysData::Update(TVelCallContext& c) { VelSysDataImpl::Update(c); }
