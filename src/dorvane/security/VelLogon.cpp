#include "dorvane/security/VelLogon.h"

#include "base/VelClock.h"
#include "core/VelCrypto.h"
#include "base/VelError.h"
#include "core/VelPasswordRule.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "dorvane/schema/VelSuiteSchema.h"

#include <QCryptographicHash>
#include <QThread>
#include <algorithm>
#include <array>

namespace VelLogonImpl {

const QString kBadLogon = QStringLiteral("用户名或密码错误。");
const QString kNoSession = QStringLiteral("您尚未登录或登录已失效，请重新登录。");

// Consecutive failed log-ons per log-on name, kept in the suite so that
// every server of it counts the attempts made through any of them. A
// count whose last failure is a day old no longer counts, and such rows
// go with the next failure, so made-up names cannot pile up.
QString FailureKey(const QString& code) { return code.toLower().left(100); }
QString Stamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }
// Reads back a stamp Stamp wrote ("yyyy-MM-dd hh:mm:ss"); invalid for
// anything else. Read on every call, so by hand rather than through the
// general date parser, which costs more than the rest of the check.
QDateTime ParseStamp(const QString& text) {
  const QStringView t(text);
  if (t.size() < 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' || t[16] != u':') return {};
  bool ok[6];
  const int y = t.mid(0, 4).toInt(&ok[0]), mo = t.mid(5, 2).toInt(&ok[1]), d = t.mid(8, 2).toInt(&ok[2]);
  const int h = t.mid(11, 2).toInt(&ok[3]), mi = t.mid(14, 2).toInt(&ok[4]), sec = t.mid(17, 2).toInt(&ok[5]);
  for (bool b : ok)
    if (!b) return {};
  const QDate date(y, mo, d);
  const QTime time(h, mi, sec);
  if (!date.isValid() || !time.isValid()) return {};
  return QDateTime(date, time);
}
QString FailureWindowStart() { return Stamp(VelNow().addDays(-1)); }
int FailureCount(TVelCallContext& c, const QString& key) {
  const TVelRecordsetPtr rs =
      c.Query(QStringLiteral("SELECT iCount FROM sys_logon_failure WHERE sKey = ? AND sLast >= ?"), {key, FailureWindowStart()});
  if (rs->IsEmpty()) return 0;
  rs->First();
  return int(rs->AsInteger(0));
}
void NoteFailure(TVelCallContext& c, const QString& key) {
  c.Exec(QStringLiteral("DELETE FROM sys_logon_failure WHERE sLast < ?"), {FailureWindowStart()});
  c.Exec(QStringLiteral("INSERT INTO sys_logon_failure (sKey, iCount, sLast) VALUES (?, 0, ?) ON CONFLICT (sKey) DO NOTHING"),
         {key, VelStampNow()});
  c.Exec(QStringLiteral("UPDATE sys_logon_failure SET iCount = iCount + 1, sLast = ? WHERE sKey = ?"), {VelStampNow(), key});
}
void ClearFailure(TVelCallContext& c, const QString& key) {
  c.Exec(QStringLiteral("DELETE FROM sys_logon_failure WHERE sKey = ?"), {key});
}

// A hash of a password nobody has, verified for an unknown log-on name so
// that the answer takes as long as for a known one.
const QString& DummyHash() {
  static const QString h = VelPasswordHash(VelRandomToken());
  return h;
}

// The user row of a log-on name, or nullptr.
TVelRecordsetPtr UserByCode(TVelCallContext& c, const QString& code) {
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT %1 FROM sys_user WHERE lower(sUserCode) = lower(?)")
                                    .arg(VelSelectList(QStringLiteral("sys_user"))),
                                {code});
  if (rs->IsEmpty()) return nullptr;
  rs->First();
  return rs;
}

// The stored password hash of the user's row; empty when there is none.
QString StoredHash(TVelCallContext& c, const TVelRecordset& user) {
  TVelRecordsetPtr cred = c.Query(QStringLiteral("SELECT sHash FROM sys_credential WHERE lower(sUserCode) = lower(?)"),
                                  {user.AsString(QStringLiteral("sUserCode"))});
  if (cred->IsEmpty()) return {};
  cred->First();
  return cred->AsString(0);
}

// The password check of PrepareLogin: the hash it was checked against.
struct TPasswordCheck {
  QString Hash;
  bool Ok = false;
};

bool Enabled(const TVelRecordset& user) { return user.AsString(QStringLiteral("sEnabled")) != QStringLiteral("否"); }

void FillUser(TVelSessionUser& u, const TVelRecordset& row) {
  u.UserCode = row.AsString(QStringLiteral("sUserCode"));
  u.UserName = row.AsString(QStringLiteral("sUserName"));
  u.Dept = row.AsString(QStringLiteral("sDept"));
  u.Post = row.AsString(QStringLiteral("sPost"));
  u.PersonLevel = row.AsString(QStringLiteral("sPersonLevel"));
  u.OrgLevel = row.AsString(QStringLiteral("sOrgLevel"));
  u.Level = int(row.AsInteger(QStringLiteral("iLevel")));
}

}  // namespace VelLogonImpl

namespace VelLogon {

QString TokenHash(const QString& token) {
  // A client sends the same token call after call: the last hash of the
  // thread is kept with its token.
  thread_local QString lastToken;
  thread_local QString lastHash;
  if (!lastHash.isEmpty() && token == lastToken) return lastHash;
  QString hash = QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
  lastToken = token;
  lastHash = hash;
  return hash;
}

void WriteLog(TVelCallContext& c, const QString& userName, const QString& system, const QString& function,
              const QString& action, const QString& parameter) {
  const QString now = VelStampNow();
  // A name longer than its column (a made-up log-on name) is cut to fit:
  // the line is written whatever the caller typed. The sizes come from the
  // suite's table definition, which never changes while the program runs.
  enum { kUser, kSystem, kFunction, kAction, kHost, kCreater, kSized };
  static const std::array<int, kSized> sizes = [] {
    std::array<int, kSized> s{};
    const TVelTableDef* log = VelFindSuiteTable(QStringLiteral("sys_log"));
    const char* const columns[kSized] = {"sUserName", "sSystem", "sFunction", "sAction", "sHost", "hCreater"};
    for (int i = 0; i < kSized; ++i) {
      const TVelColumnDef* col = log ? log->FindColumn(QString::fromLatin1(columns[i])) : nullptr;
      s[size_t(i)] = col ? col->Size : 0;
    }
    return s;
  }();
  auto fit = [](int column, const QString& text) {
    const int size = sizes[size_t(column)];
    return size > 0 ? text.left(size) : text;
  };
  // On SQLite the line's id is given here: above the newest line and every
  // deleted one (VelLogIdSql); PostgreSQL's identity numbers it.
  static const QString sqliteInsert = QStringLiteral("INSERT INTO sys_log (rid, sUserName, sSystem, sFunction, sAction, sParameter, "
                                                     "sHost, sTime, hSysTime, hCreater, hCDate) VALUES (%1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                          .arg(VelLogIdSql());
  static const QString pgInsert = QStringLiteral("INSERT INTO sys_log (sUserName, sSystem, sFunction, sAction, sParameter, sHost, sTime, "
                                                 "hSysTime, hCreater, hCDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  c.Exec(c.IsPostgreSQL() ? pgInsert : sqliteInsert,
         {fit(kUser, userName), fit(kSystem, c.Scrubbed(system)), fit(kFunction, c.Scrubbed(function)),
          fit(kAction, c.Scrubbed(action)), c.Scrubbed(parameter), fit(kHost, c.GlobalText(QStringLiteral("运行信息.运行机器"))),
          now, now, fit(kCreater, userName), now.left(10)});
}

void PrepareLogin(TVelCallContext& c) {
  using namespace VelLogonImpl;
  const QString code = c.SessionText(QStringLiteral("UserCode")).trimmed();
  const int failures = FailureCount(c, FailureKey(code));
  if (failures >= c.Options.FailureThreshold) {
    // Longer with every further failure, up to the maximum.
    const int steps = std::min(failures - c.Options.FailureThreshold, 8);
    QThread::msleep(ulong(std::min(c.Options.FailureDelayMs << steps, c.Options.FailureDelayMaxMs)));
  }
  if (code.isEmpty()) return;
  TPasswordCheck check;
  if (TVelRecordsetPtr user = UserByCode(c, code)) check.Hash = StoredHash(c, *user);
  check.Ok = VelPasswordVerify(c.SessionText(QStringLiteral("Password")), check.Hash.isEmpty() ? DummyHash() : check.Hash) &&
             !check.Hash.isEmpty();
  c.Prepared = check;
}

void Login(TVelCallContext& c) {
  using namespace VelLogonImpl;
  const QString code = c.SessionText(QStringLiteral("UserCode")).trimmed();
  const QString password = c.SessionText(QStringLiteral("Password"));
  if (code.isEmpty()) throw EVelError(QStringLiteral("请输入登录名称。"));

  const QString key = FailureKey(code);
  TVelRecordsetPtr user = UserByCode(c, code);
  const QString hash = user ? StoredHash(c, *user) : QString();
  // The check made before the transaction holds while the hash is the
  // one it checked against; a password changed meanwhile is checked again.
  const auto* prepared = std::any_cast<TPasswordCheck>(&c.Prepared);
  const bool passwordOk =
      prepared && prepared->Hash == hash
          ? prepared->Ok
          : VelPasswordVerify(password, hash.isEmpty() ? DummyHash() : hash) && !hash.isEmpty();
  if (!user || !passwordOk || !Enabled(*user)) {
    NoteFailure(c, key);
    if (user)
      c.Exec(QStringLiteral("UPDATE sys_credential SET iFailed = iFailed + 1, sLastFailed = ? "
                            "WHERE lower(sUserCode) = lower(?)"),
             {VelStampNow(), code});
    WriteLog(c, code, QStringLiteral("系统管理"), QString(), QStringLiteral("登录失败"),
             QStringLiteral("登录名称：%1").arg(code));
    // Answered, not raised: the failure and its log line are kept.
    c.Result.result = 0;
    c.Result.rststr = kBadLogon;
    return;
  }
  ClearFailure(c, key);

  TVelSessionUser u;
  FillUser(u, *user);
  const QString token = VelRandomToken();
  const QDateTime now = VelNow();
  // Sessions idle for longer than allowed are dropped here.
  c.Exec(QStringLiteral("DELETE FROM sys_logon WHERE sLastSeen < ?"),
         {Stamp(now.addSecs(-qint64(c.Options.SessionIdleMinutes) * 60))});
  c.Exec(QStringLiteral("INSERT INTO sys_logon (sTokenHash, sUserCode, sUserName, sCreated, sLastSeen, sClient) "
                        "VALUES (?, ?, ?, ?, ?, ?)"),
         {TokenHash(token), u.UserCode, u.UserName, Stamp(now), Stamp(now),
          c.GlobalText(QStringLiteral("运行信息.运行机器")).left(100)});
  c.Exec(QStringLiteral("UPDATE sys_credential SET iFailed = 0 WHERE lower(sUserCode) = lower(?)"), {u.UserCode});
  WriteLog(c, u.UserName, QStringLiteral("系统管理"), QString(), QStringLiteral("登录"));

  TVelParameters out;
  out.SetValue(QStringLiteral("用户信息.用户姓名"), u.UserName);
  out.SetValue(QStringLiteral("用户信息.用户级别"), QString::number(u.Level));
  out.SetValue(QStringLiteral("用户信息.部门"), u.Dept);
  out.SetValue(QStringLiteral("用户信息.登录名称"), u.UserCode);
  out.SetValue(QStringLiteral("用户信息.岗位"), u.Post);
  out.SetValue(QStringLiteral("用户信息.用户层级"), u.PersonLevel);
  out.SetValue(QStringLiteral("用户信息.机构层级"), u.OrgLevel);
  out.SetValue(QStringLiteral("用户信息.会话令牌"), token);
  // The suite's identity, the support number the About box shows.
  TVelRecordsetPtr identity = c.Query(QStringLiteral("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"),
                                      {QStringLiteral("运行信息"), QStringLiteral("帐套标识")});
  if (!identity->IsEmpty()) {
    identity->First();
    out.SetValue(QStringLiteral("运行信息.帐套标识"), identity->AsString(0));
  }
  c.User = u;
  c.LoggedOn = true;
  c.Answer(out.Str());
}

TVelSessionRead ReadSession(TVelCallContext& c) {
  TVelSessionRead read;
  const QString token = c.GlobalText(QStringLiteral("用户信息.会话令牌"));
  if (token.isEmpty()) {
    read.Stamps = VelSuiteBuilder::ChangeStamps(c.Db());
    return read;
  }
  // The stamps, the session and its user in one statement: every call
  // pays for this. The stamps' row is there whether the session is or not;
  // it is read as plain values, without a recordset.
  QVariantList row = c.Db().QueryRowNative(
      QStringLiteral("SELECT (SELECT iValue FROM sys_stamp WHERE sName = ?) AS \"vel_schema\", "
                     "(SELECT iValue FROM sys_stamp WHERE sName = ?) AS \"vel_design\", l.sTokenHash AS \"vel_token\", "
                     "l.sLastSeen AS \"sLastSeen\", u.sUserCode AS \"sUserCode\", "
                     "u.sUserName AS \"sUserName\", u.sDept AS \"sDept\", u.sPost AS \"sPost\", "
                     "u.sPersonLevel AS \"sPersonLevel\", u.sOrgLevel AS \"sOrgLevel\", "
                     "u.iLevel AS \"iLevel\", u.sEnabled AS \"sEnabled\" "
                     "FROM (SELECT 1 AS vel_one) vel_call LEFT JOIN sys_logon l ON l.sTokenHash = ? "
                     "LEFT JOIN sys_user u ON lower(u.sUserCode) = lower(l.sUserCode)"),
      {QStringLiteral("schema"), QStringLiteral("design"), read.TokenHash = TokenHash(token)});
  if (row.size() < 12) throw EVelError(QStringLiteral("读取登录会话失败。"));
  if (row[0].isValid()) read.Stamps.Schema = row[0].toLongLong();
  if (row[1].isValid()) read.Stamps.Design = row[1].toLongLong();
  read.Session = std::move(row);
  read.Read = true;
  return read;
}

void CheckSession(TVelCallContext& c, const TVelSessionRead* read) {
  using namespace VelLogonImpl;
  // A session read with the stamps was read for a token the call brought.
  if (!read || !read->Read) {
    const QString token = c.GlobalText(QStringLiteral("用户信息.会话令牌"));
    if (token.isEmpty()) throw EVelError(kNoSession);
  }
  const TVelSessionRead own = read && read->Read ? TVelSessionRead() : ReadSession(c);
  if (!read || !read->Read) read = &own;
  const QString hash = read->TokenHash;
  const QVariantList& s = read->Session;
  // The columns of ReadSession's statement, in its order.
  enum { cToken = 2, cLastSeen, cUserCode, cUserName, cDept, cPost, cPersonLevel, cOrgLevel, cLevel, cEnabled };
  if (s.size() <= cEnabled || !s[cToken].isValid()) throw EVelError(kNoSession);
  // Seconds since the epoch: the idle time needs no local time of now.
  const qint64 nowSecs = VelNowSecs();
  // The seconds since the last-seen stamp, which changes once a minute at
  // most: the stamp read back is kept with its text.
  thread_local QString seenText;
  thread_local qint64 seenSecs = 0;
  thread_local bool seenValid = false;
  const QString seen = s[cLastSeen].toString();
  if (seenText.isNull() || seen != seenText) {
    const QDateTime lastSeen = ParseStamp(seen);
    seenValid = lastSeen.isValid();
    seenSecs = seenValid ? lastSeen.toSecsSinceEpoch() : 0;
    seenText = seen.isNull() ? QStringLiteral("") : seen;
  }
  const qint64 idle = nowSecs - seenSecs;
  // An idle session is refused here and cleared out by the next log-on.
  if (!seenValid || idle > qint64(c.Options.SessionIdleMinutes) * 60) throw EVelError(QStringLiteral("登录已超时，请重新登录。"));
  // A user removed since the log-on has no row left to join.
  const auto text = [&s](int column) { return s[column].isValid() ? s[column].toString() : QString(); };
  if (text(cUserCode).isEmpty() || text(cEnabled) == QStringLiteral("否")) throw EVelError(kNoSession);
  TVelSessionUser& u = c.User;
  u.UserCode = text(cUserCode);
  u.UserName = text(cUserName);
  u.Dept = text(cDept);
  u.Post = text(cPost);
  u.PersonLevel = text(cPersonLevel);
  u.OrgLevel = text(cOrgLevel);
  u.Level = int(s[cLevel].toLongLong());
  u.TokenHash = hash;
  c.LoggedOn = true;
  // The last-seen stamp is written at most once a minute.
  if (idle >= 60) c.Exec(QStringLiteral("UPDATE sys_logon SET sLastSeen = ? WHERE sTokenHash = ?"), {VelStampNow(), hash});
}

void Logout(TVelCallContext& c) {
  const QString name = c.User.UserName;
  if (c.Session.Exists(QStringLiteral("sFace")) || c.Session.Exists(QStringLiteral("sTrends")))
    c.Exec(QStringLiteral("UPDATE sys_user SET sFace = ?, sTrends = ? WHERE lower(sUserName) = lower(?)"),
           {c.SessionText(QStringLiteral("sFace")), c.SessionText(QStringLiteral("sTrends")), name});
  if (c.Session.Exists(QStringLiteral("sConfig"))) {
    c.Upsert(QStringLiteral("sys_user_config"), {{QStringLiteral("sUserName"), name}},
             {{QStringLiteral("sConfig"), c.SessionText(QStringLiteral("sConfig"))}});
  }
  c.Exec(QStringLiteral("DELETE FROM sys_logon WHERE sTokenHash = ?"), {c.User.TokenHash});
  WriteLog(c, name, QStringLiteral("系统管理"), QString(), QStringLiteral("退出"));
  c.Answer();
}

void ChangePassword(TVelCallContext& c) {
  const QString oldPassword = c.SessionText(QStringLiteral("OldPassword"));
  const QString newPassword = c.SessionText(QStringLiteral("NewPassword"));
  TVelRecordsetPtr cred = c.Query(QStringLiteral("SELECT sHash FROM sys_credential WHERE lower(sUserCode) = lower(?)"),
                                  {c.User.UserCode});
  QString hash;
  if (!cred->IsEmpty()) {
    cred->First();
    hash = cred->AsString(0);
  }
  if (hash.isEmpty() || !VelPasswordVerify(oldPassword, hash)) throw EVelError(QStringLiteral("原密码错误。"));
  if (const QString refusal = VelCheckNewPassword(newPassword); !refusal.isEmpty()) throw EVelError(refusal);
  c.Exec(QStringLiteral("UPDATE sys_credential SET sHash = ?, sChanged = ? WHERE lower(sUserCode) = lower(?)"),
         {VelPasswordHash(newPassword), VelStampNow(), c.User.UserCode});
  WriteLog(c, c.User.UserName, QStringLiteral("系统管理"), QString(), QStringLiteral("修改密码"));
  c.Answer();
}

}  // namespace VelLogon
