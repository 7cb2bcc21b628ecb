#include "dorvane/objects/VelSysVoucher.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelLogicEngine.h"
#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/objects/VelSysData.h"

#include <QSet>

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

qint64 VoucherId(TVelCallContext& c, const TVoucherTables& t) {
  bool ok = false;
  qint64 vid = c.SessionText(S("vid")).trimmed().toLongLong(&ok);
  if (!ok) vid = c.SessionText(t.Head.Table + S("_vid")).trimmed().toLongLong(&ok);
  if (!ok || vid <= 0 || c.Query(S("SELECT 1 FROM %1 WHERE vid = ?").arg(t.Head.Table), {vid})->IsEmpty())
    throw EVelError(S("要修改的单据不存在或已被删除。"));
  return vid;
}

// The head fields the session names, written on every row of the voucher
// in the head table, with the server's stamps.
void UpdateHead(TVelCallContext& c, const TVoucherTables& t, qint64 vid) {
  QStringList names;
  QVariantList values;
  for (const TVelTableColumn& col : t.Head.Columns) {
    if (VelDataTables::IsServerColumn(col.Name) || col.Name.compare(S("vid"), Qt::CaseInsensitive) == 0 ||
        !t.IsHeadColumn(col.Name) || !c.Session.Exists(col.Name))
      continue;
    names << col.Name;
    values << VelDataTables::ColumnValue(col, c.Session.GetValue(col.Name));
    c.RequireStoredSize(values.back());
  }
  VelRequireDesignedLengths(c, t.Head.Table, names, values);
  const QList<std::pair<const char*, QVariant>> stamps{{"hModifier", c.User.UserName},
                                                        {"hMDate", VelToday().toString(S("yyyy-MM-dd"))},
                                                        {"hSysTime", VelStampNow()}};
  for (const auto& [name, value] : stamps) {
    if (!t.Head.Has(S(name))) continue;
    names << S(name);
    values << value;
  }
  QStringList sets;
  for (const QString& name : names) sets << name + S(" = ?");
  if (t.Head.Has(S("hSeqStamp"))) sets << S("hSeqStamp = hSeqStamp + 1");
  values << vid;
  c.Exec(S("UPDATE %1 SET %2 WHERE vid = ?").arg(t.Head.Table, sets.join(S(", "))), values);
}

// Update: head fields of one voucher ("vid"); the generic change followed
// by the logic "修改", or a named operation logic alone. Answers the head
// as QueryHead lists it.
void Update(TVelCallContext& c) {
  QString op = c.SessionText(S("会话信息.操作名称")).trimmed();
  if (op.isEmpty()) op = S("修改");
  VelDataTables::RequireRights(c, op);
  const TVelDataDesign design = VelDataTables::RequireDesign(c, c.GlobalText(S("数据信息.数据名称")));
  const TVoucherTables t = VoucherTables(c, design);
  const QString table = VelDataTables::CallTable(c);
  if (!table.isEmpty() && table.compare(t.Head.Table, Qt::CaseInsensitive) != 0)
    throw EVelError(S("单据的表头在表 %1 中，不能修改表 %2。").arg(t.Head.Table, table));
  VelDataTables::RequireFunctionTable(c, t.Head.Table);
  const qint64 vid = VoucherId(c, t);
  const QString function = VelDataTables::CallFunction(c);
  TVelParameters record;
  ReadRecord(c, record);
  if (op == S("修改")) {
    UpdateHead(c, t, vid);
    VelAddSessionDataDicValues(c, c.SessionText(S("会话信息.数据字典字符串")));
  }
  const TVelLogicRun run = VelLogicEngine::Run(c, function, op, VelCallSources(c, record));
  if (op != S("修改") && !run.Found) throw EVelError(S("未定义操作逻辑：%1").arg(op));
  const QString head = t.Head.Table;
  c.Answer(c.Query(S("SELECT %1 FROM %2 WHERE %2.rid = (SELECT MIN(rid) FROM %2 WHERE vid = ?)").arg(HeadSelectList(t), head),
                   {vid}));
}

}  // namespace VelSysVoucherImpl

QVector<TVelMethodDef> TVelSysVoucher::Methods() {
  using namespace VelSysVoucherImpl;
  // Storing and deleting whole vouchers come with the voucher entry.
  return {VelMethod("Save", {}), VelMethod("SaveSingle", {}), VelMethod("Delete", {}), VelMethod("Update", Update),
          VelReading(VelMethod("QueryHead", QueryHead))};
}
