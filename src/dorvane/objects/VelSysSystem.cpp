/*
 * Implements the system calls of a suite and the table that registers them: login and suite
 * checks, backup and restore, user settings, rights, the function catalogue, scripts, resources
 * and element definitions. Methods() pairs each call name with a handler, a level and flags; a
 * handler takes its input from c.Session or c.RecordRaw, works through c.Query, c.Exec or
 * c.Upsert, and replies with c.Answer or throws EVelError. Rights saving is the part with shared
 * state: GetUserGrant hands out a version stamp that SaveGrant compares and advances before it
 * replaces rows. UploadFunction likewise maintains the link rows that DownloadFunction later
 * consults to decide who may fetch a script.
 */
#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/objects/VelSysSystem.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "base/VelXmlBounds.h"
#include "core/VelTransporter.h"
#include "dorvane/objects/VelBackupStaging.h"
#include "dorvane/schema/VelSuiteBackup.h"
#include "dorvane/schema/VelFunctionLinks.h"
#include "dorvane/schema/VelFunctionParams.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "dorvane/security/VelLogon.h"
#include "dorvane/security/VelRights.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace VelSysSystemImpl {

// SQL text, session keys and messages hold Chinese literals, so they are decoded as UTF-8 here;
// the source has to stay saved in that encoding or keys and column values stop matching.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Catalogue columns a list of functions carries (the stored script and
// its XML travel only with DownloadFunction).
QStringList CatalogueColumns() {
  // Shared by GetAllFunction, GetValidFunction and the row UploadFunction returns, so the three
  // give the same columns. GetValidFunction filters its rows by sFunction, which therefore has to
  // remain in the list.
  return {S("rid"),        S("sSystem"),      S("sFunction"), S("sCaption"), S("sModel"),        S("sDir"),
          S("sDataName"),  S("sSystemDepend"), S("sParamDepend"), S("sParameter"), S("sScriptVersion"), S("sKind"),
          S("iLevel"),     S("sCatalog"),     S("sGroup"),    S("sHint"),    S("sEnabled"),      S("sGrant"),
          S("sClassName"), S("orderno")};
}

// ---- system check and suites -----------------------------------------------

void CheckSystem(TVelCallContext& c) {
  TVelParameters out;
  // Rows of the type "隐藏" are held back in the query itself, so a hidden parameter does not reach
  // the answer. A row whose sType is NULL is left out as well, since NULL <> ? is not true in SQL.
  TVelRecordsetPtr rs = c.Query(S("SELECT sSystem, sName, sValue FROM sys_param WHERE sSystem IN (?, ?, ?, ?) AND sType <> ? "
                                  "ORDER BY sSystem, sName"),
                                {S("产品信息"), S("用户单位"), S("系统管理"), S("服务商信息"), S("隐藏")});
  // Each row becomes one entry keyed "system.name": sSystem "用户单位" with sName "X" is sent as
  // "用户单位.X".
  for (rs->First(); !rs->Eof(); rs->Next())
    out.SetValue(rs->AsString(0) + QLatin1Char('.') + rs->AsString(1), rs->AsString(2));
  // The groups "运行信息" and "帐套信息" are not among the four systems queried above, so these computed
  // entries cannot collide with stored ones.
  out.SetValue(S("运行信息.服务目录"), c.Locator.ServerFolder());
  out.SetValue(S("运行信息.平台版本"), S("5.0"));
  out.SetValue(S("帐套信息.帐套类型"), c.IsPostgreSQL() ? S("SqlServer") : S("Access"));
  out.SetValue(S("帐套信息.帐套名称"), c.Suite().Name);
  c.Answer(out.Str());
}

// Builds its answer in memory from the locator's list and runs no query, which is why Methods()
// can register it with NoSuite. Connection strings pass through StripCredentials before they enter
// the recordset.
void GetAccLst(TVelCallContext& c) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(S("帐套名称"), TVelFieldType::ftWideString, 100);
  rs->AddField(S("数据库类型"), TVelFieldType::ftWideString, 20);
  rs->AddField(S("连接字符串"), TVelFieldType::ftWideMemo);
  for (const TVelSuiteInfo& s : c.Locator.List())
    rs->AppendRecord({s.Name, s.DatabaseKind, VelSuiteLocator::StripCredentials(s.ConnectionString)});
  rs->First();
  c.Answer(rs);
}

// The largest whole content one answer or request carries.
qint64 BlockLimit(const TVelCallContext& c) {
  // The smallest of the three limits wins, because the content has to pass all of them: with
  // limits of 100, 80 and 120 MB the result is 80 MB.
  return std::min({c.Options.MaxAnswerBytes, VelWireSettings().MaxStreamBytes, VelWireSettings().MaxInflatedBytes});
}

void Backup(TVelCallContext& c) {
  // In the piecewise mode the staging code does the whole job, including the answer; the code
  // below is the path for a backup that fits into one answer.
  if (VelBackupStaging::InPieces(c)) {
    VelBackupStaging::Backup(c);
    return;
  }
  TVelParameters out;
  // The deflated answer stays below the limit too: the backup's chunks are
  // deflated already.
  out.SetValue(S("DBContent"), VelSuiteBackup::Backup(c.Db(), BlockLimit(c) - 64 * 1024));
  VelLogon::WriteLog(c, c.User.UserName, S("系统管理"), QString(), S("数据备份"));
  c.Answer(out.Str());
}

// Registered for all levels and as a reading method, so this handler itself raises both
// requirements: the administrator level unless the session owns a restore, and the write lock when
// the content is applied within the call.
void Restore(TVelCallContext& c) {
  // The level is checked here rather than for the method: a session that
  // started a restore still hears how it ended.
  if (!VelBackupStaging::OwnRestore(c)) c.RequireLevel(ulAdmin, S("执行“Restore”"));
  if (VelBackupStaging::InPieces(c)) {
    VelBackupStaging::Restore(c);
    return;
  }
  // The whole content is applied inside the call: it needs the write lock.
  c.NeedWriteLock();
  // The content must arrive as a non-empty byte array. Text or a missing entry is refused before
  // VelSuiteBackup::Restore touches the database.
  const QVariant content = c.Session.GetValue(S("DBContent"));
  if (content.typeId() != QMetaType::QByteArray || content.toByteArray().isEmpty())
    throw EVelError(S("没有收到备份数据，数据没有还原。"));
  VelSuiteBackup::Restore(c.Db(), content.toByteArray());
  // The restore replaces the suite's data, so the caller's session has to be carried over by token
  // hash and user code. If that fails, the client is told through "DBRelogon" to log in again, and
  // the call ends without writing the log entry.
  if (!VelBackupStaging::KeepCallerAfterRestore(c.Db(), c.User.TokenHash, c.User.UserCode)) {
    TVelParameters out;
    out.SetValue(S("DBRelogon"), S("是"));
    c.Answer(out.Str(), S("数据还原完成，请重新登录。"));
    return;
  }
  VelLogon::WriteLog(c, c.User.UserName, S("系统管理"), QString(), S("数据还原"));
  c.Answer();
}

// ---- users, parameters, configuration ---------------------------------------

void GetAllUsers(TVelCallContext& c) {
  c.Answer(c.Query(S("SELECT %1 FROM sys_user ORDER BY sUserName")
                       .arg(VelSelectList(S("sys_user"), {S("sUserName"), S("sDept"), S("iLevel"), S("sFace"), S("sPost")}))));
}

void GetUserParam(TVelCallContext& c) {
  // The name comes from the session's user and not from the request, so a caller reads their own
  // parameters here. Names are compared without regard to case, as in the other user queries of
  // this unit.
  c.Answer(c.Query(S("SELECT %1 FROM sys_user_param WHERE lower(sUserName) = lower(?) ORDER BY sName")
                       .arg(VelSelectList(S("sys_user_param"), {S("sName"), S("sValue")})),
                   {c.User.UserName}));
}

void SetUserParam(TVelCallContext& c) {
  // "sUserName" names another user (administrators only); every other
  // entry is one parameter.
  const QString user = c.TargetUser(c.SessionText(S("sUserName")), S("修改其他用户的参数"));
  // The session entries are themselves the data: an entry's name becomes sName and its text
  // sValue. Sending A=1 and B=2 gives two upserts keyed by user and name, so parameters that were
  // not sent keep their values.
  const int n = c.Session.Count();
  for (int i = 0; i < n; ++i) {
    const QString name = c.Session.GetName(i);
    if (name.compare(S("sUserName"), Qt::CaseInsensitive) == 0) continue;
    c.Upsert(S("sys_user_param"), {{S("sUserName"), user}, {S("sName"), name}},
             {{S("sValue"), c.Session.GetValueAt(i).toString()}});
  }
  c.Answer();
}

void GetUserConfig(TVelCallContext& c) {
  // The left join keeps the user's row when no sys_user_config row exists: the contact fields
  // still arrive, and COALESCE replaces the NULL sConfig.
  c.Answer(c.Query(S("SELECT COALESCE(c.sConfig, '') AS \"sConfig\", u.sEmail AS \"sEmail\", u.sTel AS \"sTel\", "
                     "u.sFax AS \"sFax\", u.sMobile AS \"sMobile\", u.sFace AS \"sFace\", u.sTrends AS \"sTrends\" "
                     "FROM sys_user u LEFT JOIN sys_user_config c ON lower(c.sUserName) = lower(u.sUserName) "
                     "WHERE lower(u.sUserName) = lower(?)"),
                   {c.User.UserName}));
}

// ---- grants -------------------------------------------------------------------

struct TGrantStamp {
  // Counts the saves of one user's rights; 0 also stands for a user whose rights have no stamp row
  // yet.
  qint64 Stamp = 0;
  QString Modifier;
};

TGrantStamp GrantStamp(TVelCallContext& c, const QString& user) {
  TVelRecordsetPtr rs =
      c.Query(S("SELECT iStamp, sModifier FROM sys_grant_stamp WHERE lower(sUserName) = lower(?)"), {user});
  // No row yields stamp 0 and no modifier. AdvanceGrantStamp inserts its first row with the same
  // 0, so a client that read before the first save still matches.
  if (rs->IsEmpty()) return {};
  rs->First();
  return {rs->AsInteger(0), rs->AsString(1)};
}

// The operation rights of each grant-controlled deploy entry, by the
// entry's lower-case path.
QHash<QString, QSet<QString>> DeployRights(TVelCallContext& c) {
  // Starts from sys_deploy with a left join, so an entry whose function is missing from
  // sys_function is still listed, with no operations to grant.
  QHash<QString, QSet<QString>> out;
  TVelRecordsetPtr rs = c.Query(S("SELECT d.sName, COALESCE(f.sGrant, '') FROM sys_deploy d "
                                  "LEFT JOIN sys_function f ON lower(f.sFunction) = lower(d.sFunction)"));
  for (rs->First(); !rs->Eof(); rs->Next()) {
    // The index operator creates the entry even when no right follows. RequireGrantRows depends on
    // this to tell a deployed entry without operations from a path that is not deployed. Paths
    // differing only in case share one set.
    QSet<QString>& rights = out[rs->AsString(0).toLower()];
    // A grant text holds one right per line. Each line is reduced by GrantName and lower-cased,
    // the same form RequireGrantRows looks up; changing one side alone would make valid rights
    // fail.
    for (const QString& line : rs->AsString(1).split(QRegularExpression(S("[\r\n]+")), Qt::SkipEmptyParts))
      if (!line.trimmed().isEmpty()) rights.insert(VelRights::GrantName(line.trimmed()).toLower());
  }
  return out;
}

// Each row names a deploy entry and only operations its function has.
void RequireGrantRows(TVelCallContext& c, const TVelRecordsetPtr& rows) {
  // Loaded once for the whole save, so the number of rows does not multiply the queries.
  const QHash<QString, QSet<QString>> rights = DeployRights(c);
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const QString path = rows->AsString(S("sFunction"));
    const auto it = rights.constFind(path.toLower());
    // The first bad row throws. SaveGrant calls this before it advances the stamp or deletes
    // anything, so a refused set leaves the stored rights as they were.
    if (it == rights.constEnd()) throw EVelError(S("“%1”不是已部署的功能，权限没有保存。").arg(path));
    for (const QString& line : rows->AsString(S("sGrant")).split(QRegularExpression(S("[\r\n]+")), Qt::SkipEmptyParts)) {
      // Blank lines give an empty name and are passed over; the lower-case form is used for the
      // lookup, while the message shows the operation as it was sent.
      const QString op = VelRights::GrantName(line.trimmed());
      if (!op.isEmpty() && !it->contains(op.toLower()))
        throw EVelError(S("功能“%1”没有“%2”操作，权限没有保存。").arg(path, op));
    }
  }
}

// A save names the version it read ("GrantStamp"); a save over a newer one
// is refused. The version then moves on, under the saving administrator.
void AdvanceGrantStamp(TVelCallContext& c, const QString& user) {
  // Read once and used twice: for the comparison with the client's stamp and as the expected value
  // in the UPDATE below.
  const TGrantStamp stored = GrantStamp(c, user);
  const QString sent = c.SessionText(S("GrantStamp")).trimmed();
  // A client that sends no stamp skips this comparison, but its save still goes through the
  // guarded UPDATE. Text that is not a number is refused like an outdated stamp.
  if (!sent.isEmpty()) {
    bool ok = false;
    const qint64 read = sent.toLongLong(&ok);
    if (!ok || read != stored.Stamp)
      throw EVelError(S("用户“%1”的权限已被%2修改，请重新打开后再保存。").arg(user, stored.Modifier));
  }
  // The stamp is compared again in the writing statement, so of two saves
  // over the same version only the first one finds its row.
  c.Exec(S("INSERT INTO sys_grant_stamp (sUserName, iStamp, sModifier) VALUES (?, 0, ?) ON CONFLICT (sUserName) DO NOTHING"),
         {user, QString()});
  // Example: two saves both read stamp 4. The first UPDATE matches and sets 5; the second still
  // asks for iStamp = 4, changes 0 rows and is refused. The message reads the stamp row afresh to
  // name whoever saved in between.
  if (c.Exec(S("UPDATE sys_grant_stamp SET iStamp = iStamp + 1, sModifier = ? WHERE lower(sUserName) = lower(?) AND iStamp = ?"),
             {c.User.UserName, user, stored.Stamp}) == 0)
    throw EVelError(S("用户“%1”的权限已被%2修改，请重新打开后再保存。").arg(user, GrantStamp(c, user).Modifier));
}

void GetAllGrant(TVelCallContext& c) {
  c.Answer(c.Query(S("SELECT %1 FROM sys_grant ORDER BY sUserName, sFunction")
                       .arg(VelSelectList(S("sys_grant"), {S("sUserName"), S("sFunction"), S("sGrant"), S("sPersonLevel"),
                                                           S("sOrgLevel"), S("sHasGrant")}))));
}

void GetUserGrant(TVelCallContext& c) {
  const QString user = c.TargetUser(c.SessionText(S("用户信息.用户姓名")), S("查看其他用户的权限"));
  TVelRecordsetPtr u = c.Query(S("SELECT iLevel FROM sys_user WHERE lower(sUserName) = lower(?)"), {user});
  if (u->IsEmpty()) throw EVelError(S("用户“%1”不存在。").arg(user));
  u->First();
  // This is the level of the user being looked at, not of the caller.
  const bool all = u->AsInteger(0) >= ulAdmin;
  // Lists every deploy entry, granted or not. An entry without a grant row shows "否" in sHasGrant
  // for an ordinary user and "是" for an administrator; with a grant row it is "是" for both. The
  // parameters follow the order of the question marks, so the two CASE values come before the user
  // name.
  TVelRecordsetPtr rs = c.Query(
      S("SELECT d.sName AS \"sName\", d.iLevel AS \"iLevel\", d.orderno AS \"orderno\", "
        "CASE WHEN g.sUserName IS NULL THEN ? ELSE ? END AS \"sHasGrant\", d.sFunction AS \"sFunction\", "
        "COALESCE(f.sGrant, '') AS \"sAllGrant\", COALESCE(g.sGrant, '') AS \"sGrant\", "
        "COALESCE(g.sPersonLevel, '') AS \"sPersonLevel\", COALESCE(g.sOrgLevel, '') AS \"sOrgLevel\" "
        "FROM sys_deploy d LEFT JOIN sys_function f ON lower(f.sFunction) = lower(d.sFunction) "
        "LEFT JOIN sys_grant g ON lower(g.sFunction) = lower(d.sName) AND lower(g.sUserName) = lower(?) "
        "ORDER BY d.orderno, d.sName"),
      {all ? S("是") : S("否"), S("是"), user});
  // The rights by their one name, as the client's checks compare them.
  for (rs->First(); !rs->Eof(); rs->Next()) {
    rs->Edit();
    rs->SetValue(S("sAllGrant"), VelRights::GrantText(rs->AsString(S("sAllGrant"))));
    rs->SetValue(S("sGrant"), VelRights::GrantText(rs->AsString(S("sGrant"))));
    rs->Post();
  }
  rs->First();
  c.Answer(rs);
  // The version of the user's rights travels in rstno; the rights window
  // sends it back with its save ("GrantStamp").
  c.Result.rstno = int(GrantStamp(c, user).Stamp);
}

void SaveGrant(TVelCallContext& c) {
  // Unlike GetUserGrant, this requires an explicit user and does not fall back on the caller,
  // since the save replaces that user's whole set of rights.
  const QString user = c.SessionText(S("sUserName")).trimmed();
  if (user.isEmpty()) throw EVelError(S("没有指定需要保存权限的用户。"));
  if (c.Query(S("SELECT sUserName FROM sys_user WHERE lower(sUserName) = lower(?)"), {user})->IsEmpty())
    throw EVelError(S("用户“%1”不存在。").arg(user));
  // Empty or null record data is a valid request and means no rights: the old rows are deleted and
  // none inserted. Data that is present but not a recordset is refused, so a malformed request
  // cannot be taken for such a clearing.
  TVelRecordsetPtr rows = VarToRecordset(c.RecordRaw);
  if (!rows && !VarIsEmptyOrNull(c.RecordRaw)) throw EVelError(S("权限数据格式错误，权限没有保存。"));
  // Checks the columns read below before anything is written. sHasGrant and iLevel are not
  // expected from the client; the INSERT fills them itself.
  for (const char* col : {"sFunction", "sGrant", "sPersonLevel", "sOrgLevel"})
    if (rows && !rows->HasField(S(col))) throw EVelError(S("权限数据缺少字段 %1，权限没有保存。").arg(S(col)));
  if (rows) {
    // Clears a filter the recordset may carry, so the check walks all rows; the insert loop clears
    // it again to cover the same ones.
    rows->SetFilter(QString());
    RequireGrantRows(c, rows);
  }
  // Must come before the DELETE: a save based on an outdated stamp throws here, while the user's
  // rights are still untouched.
  AdvanceGrantStamp(c, user);
  // The sent rows are the complete new set, not a change to the old one: an entry absent from them
  // loses its grant.
  c.Exec(S("DELETE FROM sys_grant WHERE lower(sUserName) = lower(?)"), {user});
  if (rows) {
    rows->SetFilter(QString());
    for (rows->First(); !rows->Eof(); rows->Next()) {
      c.Exec(S("INSERT INTO sys_grant (sUserName, sFunction, sGrant, sPersonLevel, sOrgLevel, iLevel, sHasGrant) "
               "VALUES (?, ?, ?, ?, ?, 1, ?)"),
             {user, rows->AsString(S("sFunction")), rows->AsString(S("sGrant")), rows->AsString(S("sPersonLevel")),
              rows->AsString(S("sOrgLevel")), S("是")});
    }
  }
  VelLogon::WriteLog(c, c.User.UserName, S("系统管理"), QString(), S("保存权限"), S("用户：%1").arg(user));
  c.Answer();
}

// ---- catalogue, menus, deployment, periods -----------------------------------

void GetAllFunction(TVelCallContext& c) {
  c.Answer(c.Query(S("SELECT %1 FROM sys_function ORDER BY orderno, sFunction")
                       .arg(VelSelectList(S("sys_function"), CatalogueColumns()))));
}

void GetValidFunction(TVelCallContext& c) {
  // The query narrows by enabled state and user level; the rights themselves are applied
  // afterwards in the loop, because UsableFunctions returns them as a set of lower-case names.
  TVelRecordsetPtr rs = c.Query(S("SELECT %1 FROM sys_function WHERE sEnabled <> ? AND iLevel <= ? ORDER BY orderno, sFunction")
                                    .arg(VelSelectList(S("sys_function"), CatalogueColumns())),
                                {S("否"), c.User.Level});
  const QSet<QString> usable = VelRights::UsableFunctions(c);
  rs->First();
  // The loop relies on Delete leaving the cursor on the following row, so it steps forward only
  // after a kept row. Calling Next after a Delete would pass over a row unchecked.
  while (!rs->Eof()) {
    if (usable.contains(rs->AsString(S("sFunction")).toLower()))
      rs->Next();
    else
      rs->Delete();
  }
  rs->First();
  c.Answer(rs);
}

void GetMenus(TVelCallContext& c) {
  c.Answer(c.Query(S("SELECT %1 FROM sys_menu WHERE sVisible <> ? ORDER BY orderno, sName").arg(VelSelectList(S("sys_menu"))),
                   {S("否")}));
}

void GetAllMenus(TVelCallContext& c) {
  c.Answer(c.Query(S("SELECT %1 FROM sys_menu ORDER BY orderno, sName").arg(VelSelectList(S("sys_menu")))));
}

void GetDeploys(TVelCallContext& c) {
  // The left join keeps deploy entries that have no catalogue function, such as an entry with no
  // matching sFunction. The text ends with a space because both callers below append their clause
  // directly.
  const QString select = S("SELECT %1, COALESCE(f.sClassName, '') AS \"sClassName\", COALESCE(f.sCaption, '') AS \"sCaption\" "
                           "FROM sys_deploy d LEFT JOIN sys_function f ON lower(f.sFunction) = lower(d.sFunction) ")
                             .arg(VelSelectList(S("sys_deploy"), {}, S("d.")));
  QString parent = c.SessionText(S("ParentName")).trimmed();
  if (parent.isEmpty()) {
    c.Answer(c.Query(select + S("ORDER BY d.orderno, d.sName")));
    return;
  }
  // The closing backslash limits the match to whole path parts. For "A" the prefix is "A\" with
  // size 2: "A\B" and "A\B\C" match, "AB" does not. Entries at any depth below the parent are
  // returned, and the length condition excludes an entry equal to the prefix itself.
  if (!parent.endsWith(QLatin1Char('\\'))) parent += QLatin1Char('\\');
  // A prefix compare, so that "%" or "_" in a name mean nothing special.
  c.Answer(c.Query(select + S("WHERE lower(substr(d.sName, 1, ?)) = lower(?) AND length(d.sName) > ? ORDER BY d.orderno, d.sName"),
                   {int(parent.size()), parent, int(parent.size())}));
}

void GetPeriods(TVelCallContext& c) {
  c.Answer(c.Query(S("SELECT %1 FROM sys_period ORDER BY sPeriodYear, sPeriodNo")
                       .arg(VelSelectList(S("sys_period"), {S("rid"), S("sPeriodYear"), S("sPeriodNo"), S("sPeriodName"),
                                                            S("sPeriodDescr"), S("dBeginDate"), S("dEndDate")}))));
}

// ---- definition scripts ----------------------------------------------------------

// Below the administrator level a definition goes only to a user who may
// use the function, or a function whose definition names it (its sub,
// related, lookup and sheet functions).
void RequireDownloadable(TVelCallContext& c, const QString& name) {
  if (c.User.Level >= ulAdmin) return;
  const QSet<QString> usable = VelRights::UsableFunctions(c);
  if (usable.contains(name.toLower())) return;
  // Finds the functions whose definitions name this one; a single usable one among them is enough.
  // The search goes one step only: if A links to B and B to C, a right to A opens B but not C.
  TVelRecordsetPtr rs = c.Query(S("SELECT sFunction FROM sys_function_link WHERE sKind = ? AND lower(sName) = lower(?)"),
                                {S(VelFunctionLinks::KindFunction), name});
  for (rs->First(); !rs->Eof(); rs->Next())
    if (usable.contains(rs->AsString(0).trimmed().toLower())) return;
  throw EVelError(S("您没有功能“%1”的使用权限，请与管理员联系授权。").arg(name));
}

void DownloadFunction(TVelCallContext& c) {
  const QString name = c.SessionText(S("功能信息.功能名称")).trimmed();
  if (name.isEmpty()) throw EVelError(S("没有指定需要下载的功能。"));
  TVelRecordsetPtr rs = c.Query(S("SELECT %1 FROM sys_function WHERE lower(sFunction) = lower(?)")
                                    .arg(VelSelectList(S("sys_function"), {S("oContent"), S("sFunction"), S("sScriptVersion"), S("sXml")})),
                                {name});
  if (rs->IsEmpty()) throw EVelError(S("功能“%1”不存在。").arg(name));
  // Runs after the existence check, so an unknown name is reported as missing and not as a lack of
  // rights.
  RequireDownloadable(c, name);
  rs->First();
  // Index 0 is oContent, so that column has to stay first in the select list above.
  if (rs->IsNull(0)) throw EVelError(S("功能“%1”没有定义脚本。").arg(name));
  c.Answer(rs);
}

void UploadFunction(TVelCallContext& c) {
  const QString name = c.SessionText(S("sFunction")).trimmed();
  if (name.isEmpty()) throw EVelError(S("功能名称不能为空。"));
  static const char* const kText[] = {"sSystem",  "sCaption", "sModel",   "sDir",   "sDataName", "sSystemDepend", "sParamDepend",
                                      "sParameter", "sScriptVersion", "sKind", "sCatalog", "sGroup", "sHint", "sEnabled",
                                      "sGrant",   "sClassName", "sXml"};
  // Collects just the columns the request contains, so the upsert is not given values for absent
  // ones; a client may send a new caption without resending the script.
  QVariantMap values;
  for (const char* col : kText)
    if (c.Session.Exists(S(col))) values.insert(S(col), c.SessionText(S(col)));
  if (c.Session.Exists(S("iLevel"))) {
    // The conversion is checked because toInt returns 0 for unreadable text, which would otherwise
    // be filed as a level.
    bool ok = false;
    const int level = c.SessionText(S("iLevel")).toInt(&ok);
    if (!ok) throw EVelError(S("功能级别“%1”不是整数。").arg(c.SessionText(S("iLevel"))));
    values.insert(S("iLevel"), level);
  }
  if (c.Session.Exists(S("oContent"))) {
    // Binary content is kept as received; content sent as text is stored as its UTF-8 bytes, so
    // the column gets a byte array either way.
    const QVariant content = c.Session.GetValue(S("oContent"));
    values.insert(S("oContent"), content.typeId() == QMetaType::QByteArray ? content : QVariant(content.toString().toUtf8()));
  }
  // Both size checks and the XML check below stand before the upsert, so a refused upload changes
  // neither the catalogue row nor the data derived from it.
  c.RequireStoredSize(values.value(S("oContent")));
  c.RequireStoredSize(values.value(S("sXml")));
  // A script no reader of the suite would read is never stored.
  if (values.contains(S("sXml"))) VelRequireXmlBounds(values.value(S("sXml")).toString(), S("功能“%1”的脚本").arg(name));
  c.Upsert(S("sys_function"), {{S("sFunction"), name}}, values);
  // Links and parameters are derived from the script, so they are rebuilt only when a script was
  // sent. RequireDownloadable reads these link rows; without this step it would decide by the
  // previous definition.
  if (values.contains(S("sXml"))) {
    const QString xml = values.value(S("sXml")).toString();
    VelFunctionLinks::Store(c.Db(), name, xml);
    // sSystem is read back from the stored row because the request may not have contained it; the
    // upsert above guarantees that the row exists.
    TVelRecordsetPtr f = c.Query(S("SELECT sSystem FROM sys_function WHERE lower(sFunction) = lower(?)"), {name});
    f->First();
    VelFunctionParams::Store(c.Db(), name, f->AsString(0).trimmed(), xml);
  }
  VelLogon::WriteLog(c, c.User.UserName, S("系统设计"), name, S("上传功能"));
  // The catalogue row as filed.
  c.Answer(c.Query(S("SELECT %1 FROM sys_function WHERE lower(sFunction) = lower(?)").arg(VelSelectList(S("sys_function"), CatalogueColumns())),
                   {name}));
}

// ---- log, resources, elements, relations ------------------------------------

void WriteLog(TVelCallContext& c) {
  // System, function, action and parameter are the client's words, but the entry is filed under
  // the session's own user name.
  VelLogon::WriteLog(c, c.User.UserName, c.SessionText(S("sSystem")), c.SessionText(S("sFunction")),
                     c.SessionText(S("sAction")), c.SessionText(S("sParameter")));
  c.Answer();
}

// One file by "sName", or every file of the system and kind when the name
// is empty (the navigation pages a test downloads).
void GetResource(TVelCallContext& c) {
  const QString name = c.SessionText(S("sName"));
  const QString select = S("SELECT %1 FROM sys_resource WHERE lower(sSystem) = lower(?) AND lower(sKind) = lower(?) AND sEnabled <> ?")
                             .arg(VelSelectList(S("sys_resource"), {S("oContent"), S("sName"), S("sSystem"), S("sKind")}));
  // Both branches apply the same system, kind and sEnabled conditions, so a disabled file cannot
  // be fetched by naming it either.
  if (name.isEmpty()) {
    c.Answer(c.Query(select + S(" ORDER BY sName"), {c.SessionText(S("sSystem")), c.SessionText(S("sKind")), S("否")}));
    return;
  }
  c.Answer(c.Query(select + S(" AND lower(sName) = lower(?)"), {c.SessionText(S("sSystem")), c.SessionText(S("sKind")), S("否"), name}));
}

void GetElements(TVelCallContext& c) {
  // Without a data name the query compares with an empty string; no matching rows gives an empty
  // recordset and not an error. GetRelItems behaves the same way.
  const QString data = c.SessionText(S("数据信息.数据名称")).trimmed();
  c.Answer(c.Query(S("SELECT %1 FROM sys_element WHERE lower(sDataName) = lower(?) ORDER BY orderno, rid")
                       .arg(VelSelectList(S("sys_element"))),
                   {data}));
}

void GetDefElements(TVelCallContext& c) {
  c.Answer(c.Query(S("SELECT %1 FROM sys_element_default ORDER BY orderno, rid").arg(VelSelectList(S("sys_element_default")))));
}

void GetRelItems(TVelCallContext& c) {
  c.Answer(c.Query(S("SELECT %1 FROM sys_relation WHERE lower(sRelName) = lower(?) ORDER BY orderno, rid")
                       .arg(VelSelectList(S("sys_relation"))),
                   {c.SessionText(S("sRelName")).trimmed()}));
}

// The level defaults to ulAll, so a handler that needs more must be given it here or check it
// itself, as Restore does.
TVelMethodDef M(const char* name, TVelMethodHandler h, int level = ulAll) {
  TVelMethodDef d;
  d.Name = S(name);
  d.Handler = std::move(h);
  d.Level = level;
  return d;
}
// Registers the name with an empty handler, so the call is listed in the table although there is
// no code behind it.
TVelMethodDef Unprovided(const char* name) { return M(name, {}); }

}  // namespace VelSysSystemImpl

QVector<TVelMethodDef> TVelSysSystem::Methods() {
  using namespace VelSysSystemImpl;
  // Login is the one entry here with a Prepare step besides its handler.
  TVelMethodDef login = M("Login", VelLogon::Login);
  login.Prepare = VelLogon::PrepareLogin;
  login.Public = true;
  TVelMethodDef check = VelReading(M("CheckSystem", CheckSystem));
  check.Public = true;
  TVelMethodDef accounts = M("GetAccLst", GetAccLst);
  accounts.Public = true;
  accounts.NoSuite = true;
  // Snapshot belongs to Backup alone: it reads many tables, and they have to agree with each
  // other.
  TVelMethodDef backup = M("Backup", Backup, ulAdmin);
  backup.Snapshot = true;
  // The pieces, the start of the apply and the polls only read the suite:
  // they are answered while another writer holds it; the restore's task
  // applies with its own connection.
  TVelMethodDef restore = VelReading(M("Restore", Restore, ulAll));
  restore.Poll = VelBackupStaging::AnswerRestorePoll;
  // Calls that write, such as SaveGrant, SetUserParam, UploadFunction and WriteLog, are listed
  // without VelReading. A handler that gains a write has to lose the wrapper or request the lock
  // as Restore does.
  return {login,
          M("Logout",
            [](TVelCallContext& c) {
              // The session is closed first, then the staging data tied to its token hash is
              // released.
              VelLogon::Logout(c);
              VelBackupStaging::EndSession(c.User.TokenHash);
            }),
          check,
          Unprovided("InitSystem"),
          M("SaveGrant", SaveGrant, ulAdmin),
          M("ChgPasswd", VelLogon::ChangePassword),
          accounts,
          backup,
          restore,
          VelReading(M("GetAllUsers", GetAllUsers)),
          VelReading(M("GetUserParam", GetUserParam)),
          M("SetUserParam", SetUserParam),
          VelReading(M("GetAllFunction", GetAllFunction)),
          VelReading(M("GetValidFunction", GetValidFunction)),
          VelReading(M("GetMenus", GetMenus)),
          VelReading(M("GetAllMenus", GetAllMenus)),
          VelReading(M("GetDeploys", GetDeploys)),
          VelReading(M("GetPeriods", GetPeriods)),
          Unprovided("GetFunctionSchema"),
          Unprovided("GetSystemParam"),
          Unprovided("SetSystemParam"),
          VelReading(M("DownloadFunction", DownloadFunction)),
          M("UploadFunction", UploadFunction, ulDesign),
          VelReading(M("GetUserConfig", GetUserConfig)),
          VelReading(M("GetAllGrant", GetAllGrant, ulAdmin)),
          Unprovided("GetSubFunctions"),
          M("WriteLog", WriteLog),
          VelReading(M("GetUserGrant", GetUserGrant)),
          VelReading(M("GetResource", GetResource)),
          VelReading(M("GetElements", GetElements)),
          VelReading(M("GetDefElements", GetDefElements)),
          VelReading(M("GetRelItems", GetRelItems))};
}
