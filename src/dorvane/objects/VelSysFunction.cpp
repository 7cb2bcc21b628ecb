/*
 * Answers the calls about one business function: its design rows, parameters, user bindings,
 * reports and per-user configuration. A handler reads its input from the call context, usually
 * takes the function's name through Function, which also checks the caller's right to it, then
 * runs SQL with bound values and hands the result to c.Answer. Listing, opening and saving reports
 * share the condition of CountingReport, so they agree on which stored row a name stands for.
 * Names are compared through lower() in the SQL, so letter case does not separate them. The
 * handlers keep no state between calls and report a refusal by throwing. Methods at the end binds
 * them to their call names.
 */
#include "base/VelError.h"
#include "dorvane/objects/VelMethodTable.h"
#include "base/VelVariant.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelSysData.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "dorvane/security/VelRights.h"

#include <QRegularExpression>

namespace VelSysFunctionImpl {

// The literals hold Chinese text, so the decoding from UTF-8 is explicit.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }


// The function of the call; the user must be able to use it.
QString Function(TVelCallContext& c) {
  const QString f = VelDataTables::CallFunction(c);
  if (f.isEmpty()) throw EVelError(S("没有指定功能名称。"));
  // Callers from ulAdmin upward skip the grant check, so for them a returned name does not prove
  // that the function has a sys_function row.
  if (c.User.Level < ulAdmin) VelRights::RequireFunction(c, f);
  return f;
}

// Only params are bound; table, where and order become part of the SQL text and must come from
// fixed strings, never from the call. The default order needs an orderno column, so the callers
// for sys_data and sys_sequenceno pass "rid" instead.
QByteArray Rows(TVelCallContext& c, const QString& table, const QString& where, const QVariantList& params,
                const QString& order = S("orderno, rid")) {
  return c.Query(S("SELECT %1 FROM %2 WHERE %3 ORDER BY %4").arg(VelSelectList(table), table, where, order), params)
      ->SaveToBytes();
}

// A function's report name may have several rows: the standard one of the
// function's definition (level 5) and a customer's from a customisation
// file (level 4). The row that counts is an enabled one before a disabled
// one, the customer's before any other, then the first stored.
QString ReportRank(const QString& alias) {
  // The smaller number wins: enabled customer row 0, enabled standard row 1, disabled customer row
  // 2, disabled standard row 3. The weight 2 keeps any enabled row ahead of every disabled one. A
  // null sEnabled makes the comparison unknown and so ranks as disabled.
  return S("(CASE WHEN %1.sEnabled <> '否' THEN 0 ELSE 2 END + CASE WHEN %1.iLevel = 4 THEN 0 ELSE 1 END)").arg(alias);
}

// True for the row of table alias `alias` that counts for its name.
QString CountingReport(const QString& alias) {
  // The row counts when no other row of its function and name has a lower rank, or the same rank
  // and a smaller rid. With an enabled standard row of rid 5 (rank 1) and a customer row of rid 9,
  // the customer row counts while enabled (rank 0); once disabled (rank 2) it gives way to rid 5.
  // The inner query uses the alias p, so callers must not pass "p".
  return S("NOT EXISTS (SELECT 1 FROM sys_report p WHERE lower(p.sFunction) = lower(%1.sFunction) AND lower(p.sName) = lower(%1.sName) "
           "AND (%2 < %3 OR (%2 = %3 AND p.rid < %1.rid)))")
      .arg(alias, ReportRank(S("p")), ReportRank(alias));
}

// The design rows of a function for the schema builders, each a persisted
// recordset under its name.
void LoadSchema(TVelCallContext& c) {
  const QString function = Function(c);
  QString data = c.GlobalText(S("功能信息.数据名称")).trimmed();
  // Only a data name sent by the call is checked here. Without one, the name comes from the
  // function's own row, and Function has already dealt with the right to that function.
  if (!data.isEmpty()) VelDataTables::RequireReadableData(c, data, data);
  if (data.isEmpty()) {
    TVelRecordsetPtr f = c.Query(S("SELECT sDataName FROM sys_function WHERE lower(sFunction) = lower(?)"), {function});
    if (!f->IsEmpty()) {
      f->First();
      data = f->AsString(0).trimmed();
    }
  }
  // An unknown data name is not an error: kind and table stay empty, and the answer still carries
  // a recordset under each name.
  TVelRecordsetPtr dataRow = c.Query(S("SELECT sKind, sTableName FROM sys_data WHERE lower(sDataName) = lower(?)"), {data});
  QString kind, table;
  if (!dataRow->IsEmpty()) {
    dataRow->First();
    kind = dataRow->AsString(0);
    table = dataRow->AsString(1);
  }
  TVelParameters out;
  out.SetValue(S("Data"), Rows(c, S("sys_data"), S("lower(sDataName) = lower(?)"), {data}, S("rid")));
  out.SetValue(S("DefaultElement"), Rows(c, S("sys_element_default"), S("lower(sKind) = lower(?)"), {kind}));
  out.SetValue(S("Element"), Rows(c, S("sys_element"), S("lower(sDataName) = lower(?)"), {data}));
  // Takes the numbering rules of the data's main table and of every table its elements name, since
  // elements may belong to other tables. The parameters follow the order of the placeholders:
  // table first, then data.
  out.SetValue(S("SequenceNo"),
               Rows(c, S("sys_sequenceno"),
                    S("lower(sTableName) = lower(?) OR lower(sTableName) IN "
                      "(SELECT lower(sTableName) FROM sys_element WHERE lower(sDataName) = lower(?))"),
                    {table, data}, S("rid")));
  const QString byFunction = S("lower(sFunction) = lower(?)");
  out.SetValue(S("Session"), Rows(c, S("sys_session"), byFunction, {function}));
  out.SetValue(S("Grid"), Rows(c, S("sys_grid"), byFunction, {function}));
  // Each report name appears once, by its counting row. Unlike GetReports this does not filter on
  // sEnabled, so a name whose rows are all disabled is still listed.
  out.SetValue(S("Report"),
               c.Query(S("SELECT %1 FROM sys_report WHERE lower(sFunction) = lower(?) AND %2 ORDER BY orderno, rid")
                           .arg(VelSelectList(S("sys_report"), {S("rid"), S("sFunction"), S("sName"), S("sHint"), S("sEnabled"),
                                                                S("orderno")}),
                                CountingReport(S("sys_report"))),
                       {function})
                   ->SaveToBytes());
  out.SetValue(S("Interfere"), Rows(c, S("sys_data_interfere"), byFunction, {function}));
  out.SetValue(S("DataMining"), Rows(c, S("sys_datamining"), byFunction, {function}));
  c.Answer(out.Str());
}

// ---- function parameters ------------------------------------------------------------

// The parameters the function defines, in the order its script lists them.
void LoadParam(TVelCallContext& c) {
  // The quoted aliases keep the mixed-case field names in the answer; PostgreSQL would fold
  // unquoted ones to lower case.
  c.Answer(c.Query(S("SELECT rid AS \"rid\", sSystem AS \"sSystem\", sName AS \"sName\", sValue AS \"sValue\", "
                     "sDescr AS \"sDescr\", sType AS \"sType\", sReference AS \"sReference\" FROM sys_function_param "
                     "WHERE lower(sFunction) = lower(?) ORDER BY rid, sSystem, sName"),
                   {Function(c)}));
}

// New values of parameters the function defines (administrators only);
// a row naming another parameter is refused and nothing is saved.
void SaveParam(TVelCallContext& c) {
  const QString function = Function(c);
  TVelRecordsetPtr rows = VarToRecordset(c.SessionRaw);
  if (!rows) throw EVelError(S("参数数据格式错误，参数没有保存。"));
  for (const char* col : {"sSystem", "sName", "sValue"})
    if (!rows->HasField(S(col))) throw EVelError(S("参数数据缺少字段 %1，参数没有保存。").arg(S(col)));
  // Clears the filter so that the loop sees all rows of the recordset.
  rows->SetFilter(QString());
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const QString system = rows->AsString(S("sSystem")).trimmed(), name = rows->AsString(S("sName")).trimmed();
    if (name.isEmpty()) continue;
    const QString value = rows->IsNull(S("sValue")) ? QString() : rows->AsString(S("sValue"));
    // Zero updated rows means the function has no such parameter. The throw comes after earlier
    // rows were already written, so saving all or nothing depends on the call's transaction being
    // rolled back.
    if (c.Exec(S("UPDATE sys_function_param SET sValue = ? WHERE lower(sFunction) = lower(?) AND lower(sSystem) = lower(?) "
                 "AND lower(sName) = lower(?)"),
               {value, function, system, name}) == 0)
      throw EVelError(S("功能“%1”没有参数“%2.%3”，参数没有保存。").arg(function, system, name));
  }
  c.Answer();
}

// ---- parameter bindings of a user -------------------------------------------------------

void GetParamBind(TVelCallContext& c) {
  const QString function = Function(c);
  const QString user = c.TargetUser(c.NamedUser, S("查看其他用户的参数绑定"));
  c.Answer(c.Query(S("SELECT sParamName AS \"sParamName\", sParamValue AS \"sParamValue\" FROM sys_param_bind "
                     "WHERE lower(sFunction) = lower(?) AND lower(sUserName) = lower(?) ORDER BY rid"),
                   {function, user}));
}

// A binding limits what the user sees, so only an administrator sets it.
void SetParamBind(TVelCallContext& c) {
  const QString function = Function(c);
  const QString user = c.NamedUser;
  if (user.isEmpty()) throw EVelError(S("没有指定需要绑定参数的用户。"));
  if (c.Query(S("SELECT 1 FROM sys_user WHERE lower(sUserName) = lower(?)"), {user})->IsEmpty())
    throw EVelError(S("用户“%1”不存在。").arg(user));
  // The entry lists the parameter names one per line; the value of each is a separate session
  // entry under that name.
  const QStringList fields =
      c.SessionText(S("ParamBind_FieldNames")).split(QRegularExpression(S("[\r\n]+")), Qt::SkipEmptyParts);
  // The sent list replaces the user's whole set for this function, so a name left out or sent with
  // an empty value loses its binding. With names A and B, A = "1" and B empty, one row remains: A
  // = "1". An empty list removes all bindings.
  c.Exec(S("DELETE FROM sys_param_bind WHERE lower(sFunction) = lower(?) AND lower(sUserName) = lower(?)"), {function, user});
  for (QString f : fields) {
    f = f.trimmed();
    const QString value = c.SessionText(f);
    if (f.isEmpty() || value.isEmpty()) continue;
    c.Exec(S("INSERT INTO sys_param_bind (sFunction, sUserName, sParamName, sParamValue) VALUES (?, ?, ?, ?)"),
           {function, user, f, value});
  }
  c.Answer();
}

// Users who may use the function: administrators, and the others when the
// function is not grant-controlled or they hold a grant for it.
void GetGrantUsers(TVelCallContext& c) {
  const QString function = VelDataTables::CallFunction(c);
  // A grant names a sys_deploy row (sName), not the function, hence the join. Deploy rows of level
  // 0 do not count: a function with only such rows is open without a grant. The last condition
  // applies to administrators too: the function must exist with a level no higher than the user's,
  // so an unknown function gives an empty list.
  c.Answer(c.Query(
      S("SELECT u.sUserName AS \"sUserName\", u.sDept AS \"sDept\", u.sPost AS \"sPost\", u.iLevel AS \"iLevel\" "
        "FROM sys_user u WHERE u.sEnabled <> ? AND (u.iLevel >= ? "
        "OR NOT EXISTS (SELECT 1 FROM sys_deploy d WHERE lower(d.sFunction) = lower(?) AND d.iLevel <> 0) "
        "OR EXISTS (SELECT 1 FROM sys_deploy d JOIN sys_grant g ON lower(g.sFunction) = lower(d.sName) "
        "WHERE lower(d.sFunction) = lower(?) AND d.iLevel <> 0 AND lower(g.sUserName) = lower(u.sUserName))) "
        "AND EXISTS (SELECT 1 FROM sys_function f WHERE lower(f.sFunction) = lower(?) AND f.iLevel <= u.iLevel) "
        "ORDER BY u.sUserName"),
      {S("否"), int(ulAdmin), function, function, function}));
}

// ---- reports ------------------------------------------------------------------------------

void GetReports(TVelCallContext& c) {
  // Enabled rows rank first, so the counting row is disabled only when no row of that name is
  // enabled; only then does the name drop out of the list.
  c.Answer(c.Query(S("SELECT r.sName AS \"sName\", r.sHint AS \"sHint\" FROM sys_report r WHERE lower(r.sFunction) = lower(?) "
                     "AND r.sEnabled <> ? AND %1 ORDER BY r.orderno, r.rid")
                       .arg(CountingReport(S("r"))),
                   {Function(c), S("否")}));
}

// Does not look at sEnabled, so a report missing from GetReports can still be opened by name. An
// unknown name gives an empty recordset, not an error.
void LoadReport(TVelCallContext& c) {
  c.Answer(c.Query(S("SELECT r.oContent AS \"oContent\", r.sName AS \"sName\" FROM sys_report r "
                     "WHERE lower(r.sFunction) = lower(?) AND lower(r.sName) = lower(?) AND %1")
                       .arg(CountingReport(S("r"))),
                   {Function(c), c.SessionText(S("ReportName")).trimmed()}));
}

// Designing reports is a right of 系统管理-报表管理 ("设计"), whatever
// the function the report belongs to; the function must exist.
void SaveReport(TVelCallContext& c) {
  const QString function = Function(c);
  VelDataTables::RequireRightsOn(c, S("系统管理-报表管理"), S("设计"));
  // Function lets administrators through without a lookup here, and the INSERT below would
  // otherwise store a report for a function that does not exist.
  if (c.Query(S("SELECT 1 FROM sys_function WHERE lower(sFunction) = lower(?)"), {function})->IsEmpty())
    throw EVelError(S("功能“%1”不存在，报表没有保存。").arg(function));
  const QString name = c.SessionText(S("ReportName")).trimmed();
  if (name.isEmpty()) throw EVelError(S("没有指定报表名称。"));
  const QVariant v = c.Session.GetValue(S("Content"));
  // Bytes are stored as they came; any other type is stored as the UTF-8 of its text.
  const QByteArray content = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
  c.RequireStoredSize(content);
  // The row LoadReport answers takes the design; the other rows of the
  // name stay as they are.
  if (c.Exec(S("UPDATE sys_report SET oContent = ? WHERE rid IN (SELECT r.rid FROM sys_report r WHERE lower(r.sFunction) = lower(?) "
               "AND lower(r.sName) = lower(?) AND %1)")
                 .arg(CountingReport(S("r"))),
             {content, function, name}) == 0)
    c.Exec(S("INSERT INTO sys_report (sFunction, sName, oContent, sEnabled) VALUES (?, ?, ?, ?)"),
           {function, name, content, S("是")});
  c.Answer();
}

// ---- per-function configuration of the user ----------------------------------------------

void LoadConfig(TVelCallContext& c) {
  // The user is always the caller, so nobody reads another user's configuration through this
  // method.
  c.Answer(c.Query(S("SELECT sName AS \"sName\", sValue AS \"sValue\" FROM sys_function_config "
                     "WHERE lower(sUserName) = lower(?) AND lower(sFunction) = lower(?) ORDER BY sName"),
                   {c.User.UserName, Function(c)}));
}

// Replaces the caller's whole configuration for the function. The format is checked before the
// DELETE; a valid recordset without rows clears the configuration.
void SaveConfig(TVelCallContext& c) {
  const QString function = Function(c);
  TVelRecordsetPtr rows = VarToRecordset(c.RecordRaw);
  if (!rows || !rows->HasField(S("ConfigName")) || !rows->HasField(S("ConfigValue")))
    throw EVelError(S("配置数据格式错误，配置没有保存。"));
  c.Exec(S("DELETE FROM sys_function_config WHERE lower(sUserName) = lower(?) AND lower(sFunction) = lower(?)"),
         {c.User.UserName, function});
  // Names are compared without regard to case and the first row wins: "Width" = 1 followed by
  // "width" = 2 stores only "Width" = 1.
  QSet<QString> seen;
  rows->SetFilter(QString());
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const QString name = rows->AsString(S("ConfigName")).trimmed();
    if (name.isEmpty() || seen.contains(name.toLower())) continue;
    seen.insert(name.toLower());
    c.Exec(S("INSERT INTO sys_function_config (sUserName, sFunction, sName, sValue) VALUES (?, ?, ?, ?)"),
           {c.User.UserName, function, name, rows->IsNull(S("ConfigValue")) ? QString() : rows->AsString(S("ConfigValue"))});
  }
  c.Answer();
}

}  // namespace VelSysFunctionImpl

// VelReading wraps the handlers that only query, so one that starts to write must lose the
// wrapper. SaveParam and SetParamBind carry ulAdmin here and make no level check of their own, so
// their restriction to administrators rests on this table. GetPreviewData has no handler above; it
// is answered by the data object's own Query.
QVector<TVelMethodDef> TVelSysFunction::Methods() {
  using namespace VelSysFunctionImpl;
  QVector<TVelMethodDef> m{VelReading(VelMethod("GetReports", GetReports)),     VelReading(VelMethod("LoadReport", LoadReport)),   VelMethod("SaveReport", SaveReport),
                           VelReading(VelMethod("GetPreviewData", TVelSysData::Query)), VelReading(VelMethod("LoadParam", LoadParam)),     VelMethod("SaveParam", SaveParam, ulAdmin),
                           VelReading(VelMethod("LoadSchema", LoadSchema)),     VelReading(VelMethod("GetParamBind", GetParamBind)),
                           VelMethod("SetParamBind", SetParamBind, ulAdmin),
                           VelReading(VelMethod("GetGrantUsers", GetGrantUsers)), VelReading(VelMethod("LoadConfig", LoadConfig)), VelMethod("SaveConfig", SaveConfig)};
  return VelWithUncalled(m, {"Insert", "Update", "Delete", "Query", "QueryBlurBy", "QueryMatchBy", "ExchgOrdno", "LoadExcel"});
}
