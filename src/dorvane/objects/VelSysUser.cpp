/*
 * Answers and stores per-user settings: who reports to whom, the default action per function, and
 * saved grid layouts. Each handler reads its arguments from the session of the call context, runs
 * its SQL through that context and hands back rows or an empty answer. The handlers share no state
 * in memory; what a Set or Save call writes to a table is what the matching Get or Load call later
 * reads. User names are matched without regard to case in the queries. The two method tables at
 * the end bind call names to handlers.
 */
#include "base/VelError.h"
#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/objects/VelSysSystem.h"
#include "dorvane/schema/VelSuiteSchema.h"

#include <QRegularExpression>

namespace VelSysUserImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The level defaults to ulAll, so a method that must be restricted has to pass its level
// explicitly, as SetUnderling does with ulAdmin.
TVelMethodDef M(const char* name, TVelMethodHandler h, int level = ulAll) {
  TVelMethodDef d;
  d.Name = S(name);
  d.Handler = std::move(h);
  d.Level = level;
  return d;
}

// ---- subordinates and superiors ---------------------------------------------

void GetUnderling(TVelCallContext& c) {
  const QString user = c.TargetUser(c.SessionText(S("sUserName")), S("查看其他用户的下级"));
  c.Answer(c.Query(S("SELECT sUnderling AS \"sUserName\" FROM sys_user_relation WHERE lower(sUserName) = lower(?) "
                     "ORDER BY sUnderling"),
                   {user}));
}

// Replaces the user's whole list instead of merging into it, so an empty "Underlings" leaves the
// user with no subordinates. For user "bob", the lines "Amy", " amy " and "Bob" store one row,
// "Amy": the second is a duplicate after trimming and lower-casing, the third is the user himself.
void SetUnderling(TVelCallContext& c) {
  const QString user = c.SessionText(S("sUserName")).trimmed();
  if (user.isEmpty()) throw EVelError(S("没有指定用户。"));
  const QStringList names = c.SessionText(S("Underlings")).split(QRegularExpression(S("[\r\n]+")), Qt::SkipEmptyParts);
  c.Exec(S("DELETE FROM sys_user_relation WHERE lower(sUserName) = lower(?)"), {user});
  QSet<QString> seen;
  for (QString n : names) {
    n = n.trimmed();
    if (n.isEmpty() || seen.contains(n.toLower()) || n.compare(user, Qt::CaseInsensitive) == 0) continue;
    // The check ignores case, but the insert below keeps the spelling the caller sent, so queries
    // on sUnderling have to compare with lower() as GetBoss does.
    if (c.Query(S("SELECT sUserName FROM sys_user WHERE lower(sUserName) = lower(?)"), {n})->IsEmpty())
      throw EVelError(S("用户“%1”不存在。").arg(n));
    seen.insert(n.toLower());
    c.Exec(S("INSERT INTO sys_user_relation (sUserName, sUnderling) VALUES (?, ?)"), {user, n});
  }
  c.Answer();
}

// Reads the relation backwards: the caller is matched as sUnderling and the rows' sUserName are
// the superiors. The parameters follow the order of the placeholders, so the two status texts come
// before the user name.
void GetBoss(TVelCallContext& c) {
  // A superior is online while one of its log-on sessions is alive.
  c.Answer(c.Query(S("SELECT u.sUserName AS \"sUserName\", u.sDept AS \"sDept\", "
                     "CASE WHEN EXISTS (SELECT 1 FROM sys_logon l WHERE lower(l.sUserName) = lower(u.sUserName)) "
                     "THEN ? ELSE ? END AS \"sLoginStatus\", u.iLevel AS \"iLevel\" "
                     "FROM sys_user u JOIN sys_user_relation r ON lower(r.sUserName) = lower(u.sUserName) "
                     "WHERE lower(r.sUnderling) = lower(?) ORDER BY u.sUserName"),
                   {S("在线"), S("离线"), c.User.UserName}));
}

// ---- default tree actions ---------------------------------------------------------

void GetDefAction(TVelCallContext& c) {
  c.Answer(c.Query(S("SELECT sAction AS \"sAction\" FROM sys_user_default_action "
                     "WHERE lower(sUserName) = lower(?) AND lower(sFunction) = lower(?)"),
                   {c.User.UserName, c.SessionText(S("sFunction")).trimmed()}));
}

void SetDefAction(TVelCallContext& c) {
  const QString function = c.SessionText(S("sFunction")).trimmed();
  if (function.isEmpty()) throw EVelError(S("没有指定功能。"));
  const QString action = c.SessionText(S("sAction"));
  // User and function form the key. The function is trimmed here and in GetDefAction, so stray
  // spaces don't separate a saved action from its lookup.
  c.Upsert(S("sys_user_default_action"), {{S("sUserName"), c.User.UserName}, {S("sFunction"), function}},
           {{S("sAction"), action}});
  c.Answer();
}

// ---- grid formats, per user and key (function + "-" + grid) ---------------------

void LoadGridFormat(TVelCallContext& c) {
  c.Answer(c.Query(S("SELECT sName AS \"sName\", sConfig AS \"sConfig\" FROM sys_grid_format "
                     "WHERE lower(sUserName) = lower(?) AND lower(sName) = lower(?)"),
                   {c.User.UserName, c.SessionText(S("sName"))}));
}

// What one saved format may hold: the key fits its column, the text 256 KB.
constexpr int kGridFormatNameLength = 200;
constexpr qsizetype kGridFormatMaxBytes = 256 * 1024;

void SaveGridFormat(TVelCallContext& c) {
  // The name is taken untrimmed, as in LoadGridFormat, so both calls must send exactly the same
  // spaces.
  const QString name = c.SessionText(S("sName"));
  if (name.isEmpty()) throw EVelError(S("没有指定表格格式的名称。"));
  if (name.size() > kGridFormatNameLength)
    throw EVelError(S("表格格式的名称超过 %1 个字符，不能保存。").arg(kGridFormatNameLength));
  const QString xml = c.SessionText(S("GridXml"));
  // Measured in UTF-8 bytes, unlike the name's limit in QString units: at three bytes per Chinese
  // character, 262144 bytes hold at most 87381 of them.
  if (xml.toUtf8().size() > kGridFormatMaxBytes)
    throw EVelError(S("表格格式超过 256 KB，不能保存。"));
  c.Upsert(S("sys_grid_format"), {{S("sUserName"), c.User.UserName}, {S("sName"), name}}, {{S("sConfig"), xml}});
  c.Answer();
}

}  // namespace VelSysUserImpl

QVector<TVelMethodDef> TVelSysUser::Methods() {
  using namespace VelSysUserImpl;
  QVector<TVelMethodDef> m{VelReading(M("GetUnderling", GetUnderling)), M("SetUnderling", SetUnderling, ulAdmin),
                           VelReading(M("GetDefAction", GetDefAction)), M("SetDefAction", SetDefAction), VelReading(M("GetBoss", GetBoss))};
  // These names are registered with an empty handler and the default level.
  for (const char* n : {"GetUserInfo", "Insert", "Update", "Delete", "Query", "QueryBlurBy", "QueryMatchBy", "ExchgOrdno",
                        "LoadExcel"})
    m << M(n, {});
  return m;
}

QVector<TVelMethodDef> TVelSysFormat::Methods() {
  using namespace VelSysUserImpl;
  return {VelReading(M("LoadGridFormat", LoadGridFormat)), M("SaveGridFormat", SaveGridFormat)};
}
