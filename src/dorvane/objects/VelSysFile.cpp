/*
 * Keeps documents in sys_file, with their versions, per-user grants, applications for rights and
 * password failures in side tables keyed by iFileId. Calls come in two ways: by method name
 * through the table in Methods, or as operations of the data object through RunDataOperation,
 * which picks a handler by table, method and operation name. A handler checks the rights on the
 * file function, loads a TVelDocument snapshot, tests rights, check-out or password against it,
 * then writes and answers. The current content stands both in sys_file and in its newest version
 * row, so the two must be written together.
 */
#include "dorvane/objects/VelSysFile.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelCrypto.h"
#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/objects/VelSysData.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "dorvane/security/VelSqlGuard.h"
#include "platform/ado/VelSqlTranslator.h"

#include <QRegularExpression>

namespace VelSysFileImpl {

using namespace VelFileStore;

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Bytes in front of the content in a packed upload or answer; UnpackedUpload cuts them off and
// Packed puts them on, so both depend on this one value.
constexpr int kHeaderSize = 20;
constexpr int kPasswordTries = 5;
constexpr int kPasswordLockMinutes = 10;
// Result number PasswordPasses answers when a protected document is asked for without a password;
// a wrong password is answered with a text and without this number.
constexpr int kPasswordNeeded = 461;

const QString kFileTable = QStringLiteral("sys_file");

// The columns of the document table (without the withheld ones) for answers.
TVelTableColumns FileColumns(TVelCallContext& c) { return VelDataTables::Columns(c, kFileTable); }

// Reads the row again after the write, so the client gets the stored state and not the values it
// sent.
void AnswerDocument(TVelCallContext& c, qint64 rid) { c.Answer(VelDataTables::PrefixedRecord(c, FileColumns(c), rid)); }

// A plain substring test is enough because no right name is part of another, and the rights texts
// passed in come from NormalRights, which writes known names only.
bool Holds(const QString& rights, const QString& right) { return rights.contains(right); }

// A blank owner or approver matches nobody; without the trim tests an empty column would be
// compared with the caller's name.
bool IsOwnerOrApprover(const TVelCallContext& c, const TVelDocument& doc) {
  return (!doc.Owner.trimmed().isEmpty() && c.IsSelf(doc.Owner)) || (!doc.Approver.trimmed().isEmpty() && c.IsSelf(doc.Approver));
}

// The machine of the call: the client's "运行信息.运行机器", else the one
// the entries name.
QString Machine(const TVelCallContext& c) {
  const QString machine = c.GlobalText(S("运行信息.运行机器")).trimmed();
  return machine.isEmpty() ? c.SessionText(S("sMachine")).trimmed() : machine;
}

qint64 FileId(const TVelCallContext& c) {
  // The first of these entries that has text decides. IdEntry gives 0 for missing or unreadable
  // text, so one test covers both cases.
  const qint64 rid = IdEntry(c, {S("FileId"), S("rid"), S("sys_file_rid")});
  if (rid <= 0) throw EVelError(S("没有指定文件。"));
  return rid;
}

int VersionEntry(const TVelCallContext& c) {
  bool ok = false;
  const int version = c.SessionText(S("Version")).trimmed().toInt(&ok);
  if (!ok || version <= 0) throw EVelError(S("没有指定文件的版本。"));
  return version;
}

void RequireUser(TVelCallContext& c, const QString& user) {
  // User names are compared without case here and in the grant, application and failure tables, so
  // "Abc" and "abc" are one user throughout.
  if (c.Query(S("SELECT 1 FROM sys_user WHERE lower(sUserName) = lower(?)"), {user})->IsEmpty())
    throw EVelError(S("用户“%1”不存在。").arg(user));
}

void RequireOwnerOrApprover(TVelCallContext& c, const TVelDocument& doc, const char* refusal) {
  // Tests the two roles on the document and not the caller's level: an administrator gets all
  // rights from RightsOf but is refused here unless named as owner or approver.
  if (!IsOwnerOrApprover(c, doc)) throw EVelError(S(refusal));
}

int LastVersion(TVelCallContext& c, qint64 rid) {
  TVelRecordsetPtr rs = c.Query(S("SELECT MAX(iVersion) FROM sys_file_version WHERE iFileId = ?"), {rid});
  rs->First();
  // MAX over no rows still returns one row, holding NULL, so the null test is what turns "no
  // versions" into 0 and makes the next version 1.
  return rs->IsEmpty() || rs->IsNull(0) ? 0 : int(rs->AsInteger(0));
}

// A new current content: a version row and the document's own columns.
int AddVersion(TVelCallContext& c, qint64 rid, const QByteArray& raw, const QString& descr, bool releaseCheckOut) {
  // Numbers go on from the highest stored version, not from the one being restored: with versions
  // 1 to 3, restoring 1 writes version 4. As DeleteHistory refuses the current version, which is
  // the highest, a number is not given out twice.
  const int version = LastVersion(c, rid) + 1;
  c.Exec(S("INSERT INTO sys_file_version (iFileId, iVersion, oContent, iSize, sPerson, dTrxDate, tTrxTime, sDescr) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
         {rid, version, raw, qint64(raw.size()), c.User.UserName, Today(), TimeNow(), descr.left(255)});
  // The check-out is cleared in the same UPDATE that stores the content, so a check-in leaves no
  // moment with new content and an old holder. The fragment has no placeholders, so the parameter
  // list is the same either way.
  QString release;
  if (releaseCheckOut) release = S(", sUser = '', sMachine = '', sWorkingPath = ''");
  c.Exec(S("UPDATE sys_file SET oContent = ?, iSize = ?, iVersion = ?, hModifier = ?, hMDate = ?, hSysTime = ?, "
           "hSeqStamp = COALESCE(hSeqStamp, 0) + 1%1 WHERE rid = ?")
             .arg(release),
         {raw, qint64(raw.size()), version, c.User.UserName, Today(), VelStampNow(), rid});
  return version;
}

// The wrong tries of the caller on the document within the lock time.
int RecentFailures(TVelCallContext& c, qint64 rid) {
  // A sliding window of 600 seconds. With failures at 10:00, 10:01, 10:02, 10:03 and 10:04, a try
  // at 10:05 counts five and is refused; just after 10:10 the first drops out, the count is four
  // and one more try is open.
  const QString since = VelNow().addSecs(-60 * kPasswordLockMinutes).toString(S("yyyy-MM-dd hh:mm:ss"));
  TVelRecordsetPtr rs = c.Query(S("SELECT COUNT(*) FROM sys_file_password_failure WHERE iFileId = ? AND lower(sUserName) = lower(?) "
                                  "AND sTime >= ?"),
                                {rid, c.User.UserName, since});
  rs->First();
  return int(rs->AsInteger(0));
}

// The hash is read here on its own and not kept in TVelDocument, which carries only the Protected
// flag.
QString StoredHash(TVelCallContext& c, qint64 rid) {
  TVelRecordsetPtr rs = c.Query(S("SELECT sPasswordHash FROM sys_file WHERE rid = ?"), {rid});
  rs->First();
  return rs->IsEmpty() ? QString() : rs->AsString(0);
}

// Checks a password against the document's hash under the try limit; a
// wrong one is recorded and answered (false) without raising.
bool VerifyPassword(TVelCallContext& c, qint64 rid, const QString& password) {
  // The limit is tested before the password, so even the right one is refused while the lock
  // lasts. A refused try adds no failure row and so does not lengthen the lock.
  if (RecentFailures(c, rid) >= kPasswordTries)
    throw EVelError(S("密码错误次数过多，请 %1 分钟后再试。").arg(kPasswordLockMinutes));
  if (VelPasswordVerify(password, StoredHash(c, rid))) {
    // A right password clears the caller's count on this document; failures of other users and on
    // other documents stay.
    c.Exec(S("DELETE FROM sys_file_password_failure WHERE iFileId = ? AND lower(sUserName) = lower(?)"), {rid, c.User.UserName});
    return true;
  }
  c.Exec(S("INSERT INTO sys_file_password_failure (iFileId, sUserName, sTime) VALUES (?, ?, ?)"), {rid, c.User.UserName, VelStampNow()});
  // The answer is complete at this point. A caller that gets false must return at once and not
  // answer again, as SetPassword does here and Content and ViewHistory do through PasswordPasses.
  c.Result = TVelCallResult();
  c.Result.rststr = S("密码错误，请重新输入！");
  return false;
}

// ---- the document object's methods ----------------------------------------------

void RequireStore(TVelCallContext& c) { VelDataTables::RequireRightsOn(c, FileFunction(), QString()); }

void Add(TVelCallContext& c) {
  RequireStore(c);
  const QString name = c.SessionText(S("sName")).trimmed();
  if (name.isEmpty()) throw EVelError(S("文件名不能为空。"));
  if (name.size() > 255) throw EVelError(S("文件名超过 255 个字符。"));
  // An upload comes with the header, which is removed here; the size test, iSize and both content
  // columns work on the bare bytes.
  const QByteArray raw = UnpackedUpload(c.Session.GetValue(S("oContent")));
  c.RequireStoredSize(raw);
  const QString approver = c.SessionText(S("sApprover")).trimmed();
  // An approver is optional, but a name given must exist: Audit lets only that user approve, so an
  // unknown name would leave the document without anyone to do it.
  if (!approver.isEmpty()) RequireUser(c, approver);
  VelRequireDesignedLengths(c, kFileTable, {S("sPath"), S("sGroup"), S("sRemark")},
                            {c.SessionText(S("sPath")), c.SessionText(S("sGroup")), c.SessionText(S("sRemark"))});
  const QString today = Today();
  TVelRecordsetPtr rs = c.Query(
      S("INSERT INTO sys_file (hSysTime, hOwner, hCreater, hCDate, hModifier, hMDate, sName, iSize, oContent, sPerson, sApprover, "
        "sGroup, sPath, sDept, sRole, iVersion, sRemark, dTrxDate, tTrxTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?) "
        "RETURNING rid"),
      {VelStampNow(), c.User.UserName, c.User.UserName, today, c.User.UserName, today, name, qint64(raw.size()), raw, c.User.UserName,
       approver, c.SessionText(S("sGroup")).trimmed(), c.SessionText(S("sPath")).trimmed(), c.User.Dept, c.User.Post,
       c.SessionText(S("sRemark")).trimmed(), today, TimeNow()});
  rs->First();
  const qint64 rid = rs->AsInteger(0);
  // The row's id is known only after the insert, so the order number takes a second statement; new
  // documents thus sort behind older ones.
  c.Exec(S("UPDATE sys_file SET orderno = rid WHERE rid = ?"), {rid});
  // Version 1 is written at once, matching the literal 1 in sys_file. The history then holds the
  // first content too, and Rollback can return to it after later check-ins.
  c.Exec(S("INSERT INTO sys_file_version (iFileId, iVersion, oContent, iSize, sPerson, dTrxDate, tTrxTime, sDescr) "
           "VALUES (?, 1, ?, ?, ?, ?, ?, ?)"),
         {rid, raw, qint64(raw.size()), c.User.UserName, today, TimeNow(), S("上传")});
  VelAddSessionDataDicValues(c, c.SessionText(S("会话信息.数据字典字符串")));
  AnswerDocument(c, rid);
}

// Check-in: only by the user holding the check-out, on its machine; the
// bytes come raw and become the next version.
void CheckIn(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  if (doc.User.trimmed().isEmpty()) throw EVelError(S("当前文件没有签出，不能签入。"));
  if (!c.IsSelf(doc.User)) throw EVelError(S("当前文件由 %1 签出，不允许进行签入。").arg(doc.User));
  // Holding the check-out is not enough: it belongs to a user on one machine, and the same user on
  // another machine is refused. Machine names compare without case.
  if (doc.Machine.compare(Machine(c), Qt::CaseInsensitive) != 0)
    throw EVelError(S("当前文件在 %1 上签出，不允许在该机器上进行签入。").arg(doc.Machine));
  RequireRight(c, doc, S("修改"));
  const QVariant sent = c.Session.GetValue(S("oContent"));
  // A missing value passes this test and becomes an empty byte array; a value of another type,
  // such as text, is refused instead of being converted.
  if (!VarIsEmptyOrNull(sent) && sent.typeId() != QMetaType::QByteArray) throw EVelError(S("文件内容格式错误。"));
  const QByteArray raw = sent.toByteArray();
  c.RequireStoredSize(raw);
  // The last argument ends the check-out together with storing the version, so the next change
  // needs a new one.
  AddVersion(c, doc.Rid, raw, c.SessionText(S("sCheckinDescr")).trimmed(), true);
  AnswerDocument(c, doc.Rid);
}

void GetHistory(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  RequireRight(c, doc, S("阅读"));
  // The quoted aliases keep the mixed case of the field names, since PostgreSQL folds unquoted
  // names to lower case. The content is left out; ViewHistory fetches it for one version.
  c.Answer(c.Query(S("SELECT iVersion AS \"iVersion\", sPerson AS \"sPerson\", dTrxDate AS \"dTrxDate\", tTrxTime AS \"tTrxTime\", "
                     "sDescr AS \"sDescr\", iSize AS \"iSize\" FROM sys_file_version WHERE iFileId = ? ORDER BY iVersion DESC"),
                   {doc.Rid}));
}

void ViewHistory(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  const int version = VersionEntry(c);
  RequireRight(c, doc, S("阅读"));
  // The right is tested first, so a caller without it is refused before any password is asked for
  // or counted. On false the result is already filled.
  if (!PasswordPasses(c, doc)) return;
  TVelRecordsetPtr rs = c.Query(S("SELECT oContent AS \"oContent\", iVersion AS \"iVersion\", iSize AS \"iSize\" "
                                  "FROM sys_file_version WHERE iFileId = ? AND iVersion = ?"),
                                {doc.Rid, version});
  if (rs->IsEmpty()) throw EVelError(S("指定的版本不存在。"));
  // The content goes out as stored, without the header that Content adds for the current version.
  c.Answer(rs);
}

// "否": the caller's rights; "是": one line "user=rights" per granted user,
// for callers holding a right.
void GetGrant(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  const QString own = RightsOf(c, doc);
  if (c.SessionText(S("AllGrant")).trimmed() != S("是")) {
    // Any value but "是" ends here, a missing one included. An empty text means the caller has no
    // rights and is not an error.
    c.Answer(QVariant(), own);
    return;
  }
  if (own.isEmpty()) throw EVelError(S("您没有文件“%1”的任何权限，不能查看其授权。").arg(doc.Name));
  TVelRecordsetPtr rs = c.Query(S("SELECT sUserName, sGrant FROM sys_file_grant WHERE iFileId = ? ORDER BY sUserName"), {doc.Rid});
  QStringList lines;
  // The lines have the form SetGrant reads, for example "user1=阅读;修改;", so a client can change
  // this text and send it back.
  for (rs->First(); !rs->Eof(); rs->Next()) lines << rs->AsString(0) + QLatin1Char('=') + rs->AsString(1);
  c.Answer(QVariant(), lines.join(S("\r\n")));
}

QStringList Lines(const QString& text) {
  QStringList lines;
  for (QString line : text.split(QLatin1Char('\n'))) {
    // Splitting at the line feed leaves the carriage return of a "\r\n" text at the line's end;
    // trimming removes it, and blank lines are dropped.
    line = line.trimmed();
    if (!line.isEmpty()) lines << line;
  }
  return lines;
}

void StoreGrant(TVelCallContext& c, qint64 rid, const QString& user, const QString& rights) {
  // Deleting first keeps at most one row per user and document, whatever the case of the stored
  // name. Empty rights leave just the delete, so "no rights" is stored as no row.
  c.Exec(S("DELETE FROM sys_file_grant WHERE iFileId = ? AND lower(sUserName) = lower(?)"), {rid, user});
  if (!rights.isEmpty()) c.Exec(S("INSERT INTO sys_file_grant (iFileId, sUserName, sGrant) VALUES (?, ?, ?)"), {rid, user, rights});
}

// Sets the rights of exactly the users the text names (an empty rights
// text takes them away); their waiting applications are answered.
void SetGrant(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  RequireOwnerOrApprover(c, doc, "只有文件的所有者或审批人可以分配文件的权限。");
  for (const QString& line : Lines(c.SessionText(S("GrantText")))) {
    // The first equals sign divides the line. One without it, or with nothing before it, is
    // refused; "user1=" is valid and takes the rights away. If a user is named twice, the later
    // line wins.
    const int eq = line.indexOf(QLatin1Char('='));
    const QString user = eq < 0 ? QString() : line.left(eq).trimmed();
    if (user.isEmpty()) throw EVelError(S("授权内容格式错误：%1").arg(line));
    RequireUser(c, user);
    StoreGrant(c, doc.Rid, user, NormalRights(line.mid(eq + 1)));
    // Each waiting application of the user is closed, whichever rights were given, even none; ones
    // already handled keep their row unchanged.
    c.Exec(S("UPDATE sys_file_apply SET sStatus = ? WHERE iFileId = ? AND lower(sApplicant) = lower(?) AND sStatus = ?"),
           {S("已处理"), doc.Rid, user, S("未处理")});
  }
  c.Answer();
}

// Adds the rights to each user named (one per line).
void ShareTo(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  RequireOwnerOrApprover(c, doc, "只有文件的所有者或审批人可以分发文件。");
  const QString rights = NormalRights(c.SessionText(S("sGrant")));
  if (rights.isEmpty()) throw EVelError(S("没有选择分发的权限。"));
  for (const QString& user : Lines(c.SessionText(S("Users")))) {
    RequireUser(c, user);
    TVelRecordsetPtr rs = c.Query(S("SELECT sGrant FROM sys_file_grant WHERE iFileId = ? AND lower(sUserName) = lower(?)"), {doc.Rid, user});
    rs->First();
    // Joining the old and new texts and normalising the result gives their union: "阅读;修改;" with
    // "阅读;打印;" added becomes "阅读;修改;打印;". SetGrant, by contrast, replaces the rights.
    StoreGrant(c, doc.Rid, user, NormalRights((rs->IsEmpty() ? QString() : rs->AsString(0)) + rights));
  }
  c.Answer();
}

// An application of the caller, to the document's owner.
void ApplyFrom(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  if (IsOwnerOrApprover(c, doc)) throw EVelError(S("您已经拥有该文件的全部权限，不需要申请。"));
  const QString rights = NormalRights(c.SessionText(S("sGrant")));
  if (rights.isEmpty()) throw EVelError(S("没有选择需要申请的权限。"));
  // The rights are only noted as wanted. The grant table is not touched, so the applicant gains
  // nothing until the owner or approver grants them.
  c.Exec(S("INSERT INTO sys_file_apply (iFileId, sApplicant, sApprover, sGrant, sStatus, sTime) VALUES (?, ?, ?, ?, ?, ?)"),
         {doc.Rid, c.User.UserName, doc.Owner, rights, S("未处理"), VelStampNow()});
  c.Answer();
}

void RequireNotHeldByOther(const TVelCallContext& c, const TVelDocument& doc, const char* what) {
  // A free document passes, and so does one held by the caller, on whichever machine.
  if (!doc.User.trimmed().isEmpty() && !c.IsSelf(doc.User))
    throw EVelError(S("当前文件已经由 %1 签出，不允许%2。").arg(doc.User, S(what)));
}

// A version becomes the current content again as a new version; the
// history stays.
void Rollback(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  const int version = VersionEntry(c);
  RequireRight(c, doc, S("修改"));
  RequireNotHeldByOther(c, doc, "恢复版本");
  TVelRecordsetPtr rs = c.Query(S("SELECT oContent FROM sys_file_version WHERE iFileId = ? AND iVersion = ?"), {doc.Rid, version});
  if (rs->IsEmpty()) throw EVelError(S("指定的版本不存在。"));
  rs->First();
  // False keeps a check-out the caller may hold, so work in progress can still be checked in
  // afterwards, as the version following the restored one.
  AddVersion(c, doc.Rid, rs->IsNull(0) ? QByteArray() : rs->Value(0).toByteArray(), S("恢复到版本 %1").arg(version), false);
  AnswerDocument(c, doc.Rid);
}

void DeleteHistory(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  const int version = VersionEntry(c);
  RequireRight(c, doc, S("删除"));
  // The current version's row mirrors the content in sys_file and carries the highest number;
  // removing it would break both the history and the numbering in AddVersion.
  if (version == doc.Version) throw EVelError(S("不能删除文件的当前版本。"));
  // The count of deleted rows tells whether the version existed, which saves a query beforehand.
  if (c.Exec(S("DELETE FROM sys_file_version WHERE iFileId = ? AND iVersion = ?"), {doc.Rid, version}) == 0)
    throw EVelError(S("指定的版本不存在。"));
  c.Answer();
}

// ---- the data object's operations on sys_file -------------------------------------

// "获取文件内容": the current content, packed, under the right "GrantName".
void Content(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  QString right = c.SessionText(S("GrantName")).trimmed();
  if (right.isEmpty()) right = S("阅读");
  // The name is held against the fixed list first, so a misspelt right gives its own message and
  // not one about a missing permission.
  if (!RightNames().contains(right)) throw EVelError(S("未知的文件权限“%1”。").arg(right));
  RequireRight(c, doc, right);
  if (!PasswordPasses(c, doc)) return;
  TVelRecordsetPtr stored = c.Query(S("SELECT oContent FROM sys_file WHERE rid = ?"), {doc.Rid});
  stored->First();
  // A record set is built by hand because the content must be packed before it is sent, which the
  // query cannot do.
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(S("sName"), TVelFieldType::ftWideString, 255);
  rs->AddField(S("oContent"), TVelFieldType::ftBlob, 0);
  rs->AppendRecord({doc.Name, Packed(stored->IsNull(0) ? QByteArray() : stored->Value(0).toByteArray())});
  rs->First();
  c.Answer(rs);
}

// "申请信息": the owner and the approver see every application, others
// their own; newest first.
void Applications(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  const bool all = IsOwnerOrApprover(c, doc) || c.User.Level >= ulAdmin;
  QVariantList params{doc.Rid};
  // The second parameter goes with the extra condition below; both depend on the same flag, so
  // placeholders and values stay equal in number.
  if (!all) params << c.User.UserName;
  c.Answer(c.Query(S("SELECT sApplicant AS \"sApplicant\", sApprover AS \"sApprover\", sGrant AS \"sGrant\", sStatus AS \"sStatus\", "
                     "sTime AS \"sTime\" FROM sys_file_apply WHERE iFileId = ?%1 ORDER BY rid DESC")
                       .arg(all ? QString() : S(" AND lower(sApplicant) = lower(?)")),
                   params));
}

// "设置签出状态": set only when free or already the caller's on that
// machine, released only by them; the test and the write are one statement.
void CheckOut(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  const QString machine = Machine(c);
  if (machine.isEmpty()) throw EVelError(S("没有指定签出的机器。"));
  // The entry "sUser" only tells taking from releasing. The name stored is the caller's own,
  // whatever name was sent.
  const bool take = !c.SessionText(S("sUser")).trimmed().isEmpty();
  if (take) RequireRight(c, doc, S("修改"));
  // Two placeholders, filled by the user and machine at the end of both parameter lists; user and
  // machine must match together.
  const QString holder = S("(lower(sUser) = lower(?) AND lower(sMachine) = lower(?))");
  const int changed =
      take ? c.Exec(S("UPDATE sys_file SET sUser = ?, sMachine = ?, sWorkingPath = ? WHERE rid = ? AND (sUser = '' OR %1)").arg(holder),
                    {c.User.UserName, machine, c.SessionText(S("sWorkingPath")).trimmed(), doc.Rid, c.User.UserName, machine})
           : c.Exec(S("UPDATE sys_file SET sUser = '', sMachine = '', sWorkingPath = '' WHERE rid = ? AND (sUser = '' OR %1)").arg(holder),
                    {doc.Rid, c.User.UserName, machine});
  // No row changed means someone else holds the document, or the caller does on another machine.
  // It is loaded again because the holder may have changed since the first load, and the message
  // should name the present one.
  if (changed == 0) {
    const TVelDocument now = LoadDocument(c, doc.Rid);
    if (!c.IsSelf(now.User))
      throw EVelError(take ? S("当前文件已经由 %1 签出，不允许再次签出。").arg(now.User) : S("当前文件由 %1 签出，不允许撤销签出。").arg(now.User));
    throw EVelError(take ? S("您已经在 %1 上签出过该文档，不允许再次签出。").arg(now.Machine)
                         : S("当前文件在 %1 上签出，不允许在该机器上撤销签出。").arg(now.Machine));
  }
  AnswerDocument(c, doc.Rid);
}

void CountRead(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  const QString rights = RightsOf(c, doc);
  // Either "打开" or "阅读" is enough. RequireRight runs only without the first, so a refusal names
  // "阅读".
  if (!Holds(rights, S("打开"))) RequireRight(c, doc, S("阅读"));
  // The addition is done by the database, so two readers at once both count; the hSeqStamp and
  // modifier columns stay as they are.
  c.Exec(S("UPDATE sys_file SET iReadTimes = iReadTimes + 1 WHERE rid = ?"), {doc.Rid});
  AnswerDocument(c, doc.Rid);
}

// "修改": the design fields only (name, folder, group, remark).
void ChangeProperties(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  RequireRight(c, doc, S("修改"));
  QStringList sets, names;
  QVariantList values;
  for (const char* field : {"sName", "sPath", "sGroup", "sRemark"}) {
    // An entry that was not sent leaves its column alone, while one sent empty clears it, except
    // the name, which may not be empty.
    if (!c.Session.Exists(S(field))) continue;
    const QString value = c.SessionText(S(field)).trimmed();
    if (QLatin1String(field) == QLatin1String("sName") && value.isEmpty()) throw EVelError(S("文件名不能为空。"));
    names << S(field);
    sets << S(field) + S(" = ?");
    values << value;
  }
  // Must run before the housekeeping columns are added, while names and values still match one to
  // one.
  VelRequireDesignedLengths(c, kFileTable, names, values);
  sets << S("hModifier = ?") << S("hMDate = ?") << S("hSysTime = ?") << S("hSeqStamp = COALESCE(hSeqStamp, 0) + 1");
  // Three values for the three placeholders just added, as the hSeqStamp part has none, then the
  // id for the WHERE. The order must follow that of the sets.
  values << c.User.UserName << Today() << VelStampNow() << doc.Rid;
  c.Exec(S("UPDATE sys_file SET %1 WHERE rid = ?").arg(sets.join(S(", "))), values);
  VelAddSessionDataDicValues(c, c.SessionText(S("会话信息.数据字典字符串")));
  AnswerDocument(c, doc.Rid);
}

// "审核": by the approver only; the approver becomes the owner.
void Audit(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  if (doc.Approver.trimmed().isEmpty()) throw EVelError(S("当前文件没有指定审批人，不能审核。"));
  if (!c.IsSelf(doc.Approver)) throw EVelError(S("当前记录需要 %1 进行审核。").arg(doc.Approver));
  if (doc.ApproveStatus == S("已审核")) throw EVelError(S("当前文件已经审核。"));
  // Status and owner change in one statement. The former owner keeps full rights only as an
  // administrator; otherwise a row in the grant table decides.
  c.Exec(S("UPDATE sys_file SET sApproveStatus = ?, hOwner = ?, hModifier = ?, hMDate = ?, hSysTime = ?, "
           "hSeqStamp = COALESCE(hSeqStamp, 0) + 1 WHERE rid = ?"),
         {S("已审核"), c.User.UserName, c.User.UserName, Today(), VelStampNow(), doc.Rid});
  AnswerDocument(c, doc.Rid);
}

// "设置密码": the owner only, after the old password; an empty new one
// takes the password away.
void SetPassword(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  if (doc.Owner.trimmed().isEmpty() || !c.IsSelf(doc.Owner)) throw EVelError(S("只允许对于自己的文档进行加密。"));
  // The old password goes through the same try limit as reading does. A document without a
  // password skips this step.
  if (doc.Protected && !VerifyPassword(c, doc.Rid, c.SessionText(S("OldPassword")))) return;
  const QString password = c.SessionText(S("NewPassword"));
  // An empty hash is the sign for "no password": LoadDocument derives Protected from it.
  c.Exec(S("UPDATE sys_file SET sPasswordHash = ?, hModifier = ?, hMDate = ?, hSysTime = ?, hSeqStamp = COALESCE(hSeqStamp, 0) + 1 "
           "WHERE rid = ?"),
         {password.isEmpty() ? QString() : VelPasswordHash(password), c.User.UserName, Today(), VelStampNow(), doc.Rid});
  AnswerDocument(c, doc.Rid);
}

void DeleteDocument(TVelCallContext& c) {
  RequireStore(c);
  const TVelDocument doc = LoadDocument(c, FileId(c));
  RequireRight(c, doc, S("删除"));
  RequireNotHeldByOther(c, doc, "删除");
  // The side rows go before the document row they refer to; a new side table keyed by iFileId has
  // to be added to this list.
  for (const char* table : {"sys_file_version", "sys_file_grant", "sys_file_apply", "sys_file_password_failure"})
    c.Exec(S("DELETE FROM %1 WHERE iFileId = ?").arg(S(table)), {doc.Rid});
  c.Exec(S("DELETE FROM sys_file WHERE rid = ?"), {doc.Rid});
  c.Answer();
}

bool RunFileOperation(TVelCallContext& c, TVelDataMethod method, const QString& op) {
  if (method == TVelDataMethod::dmQuery) {
    if (op == S("获取文件内容")) Content(c);
    else if (op == S("申请信息")) Applications(c);
    else {
      // An ordinary list query is not handled here, but its conditions are tested before false
      // hands it back to the caller.
      RefuseWithheldConditions(c, kFileTable);
      return false;
    }
    return true;
  }
  if (method == TVelDataMethod::dmUpdate) {
    if (op == S("设置签出状态")) CheckOut(c);
    else if (op == S("设置阅读次数")) CountRead(c);
    else if (op == S("修改")) ChangeProperties(c);
    else if (op == S("审核")) Audit(c);
    else if (op == S("设置密码")) SetPassword(c);
    else throw EVelError(S("文件不支持“%1”操作。").arg(op));
    return true;
  }
  if (method == TVelDataMethod::dmDelete && op == S("删除")) {
    DeleteDocument(c);
    return true;
  }
  if (method == TVelDataMethod::dmInsert) throw EVelError(S("文件只能通过上传增加。"));
  throw EVelError(S("文件不支持“%1”操作。").arg(op));
}

}  // namespace VelSysFileImpl

namespace VelFileStore {

using VelSysFileImpl::S;

QString FileFunction() { return S("系统管理-文件管理"); }

const QStringList& RightNames() {
  // The order here is the order of the rights in stored and answered texts. A new name must not
  // contain another or be contained in one, since rights are found by substring.
  static const QStringList names{S("阅读"), S("打开"), S("下载"), S("修改"), S("删除"), S("打印")};
  return names;
}

QString NormalRights(const QString& text) {
  QString rights;
  // Walks the known names and not the text, so order, separators, repeats and unknown words in the
  // input do not matter: "修改,阅读,修改" gives "阅读;修改;".
  for (const QString& right : RightNames())
    if (text.contains(right)) rights += right + QLatin1Char(';');
  return rights;
}

qint64 IdEntry(const TVelCallContext& c, const QStringList& names) {
  for (const QString& name : names) {
    const QString text = c.SessionText(name).trimmed();
    if (text.isEmpty()) continue;
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (ok) return id;
    // A number may arrive in floating form: "12.0" gives 12, while "12.5" has a fraction and gives
    // 0.
    const double d = text.toDouble(&ok);
    if (ok && d == double(qint64(d))) return qint64(d);
    // Text that is no whole number ends the search; later names are not tried, so a bad id is not
    // covered up by another entry.
    return 0;
  }
  return 0;
}

QString Today() { return VelToday().toString(S("yyyy-MM-dd")); }
QString TimeNow() { return VelNow().toString(S("hh:mm:ss")); }

TVelDocument LoadDocument(TVelCallContext& c, qint64 rid) {
  TVelRecordsetPtr rs = c.Query(S("SELECT rid, sName, hOwner, sApprover, sUser, sMachine, sApproveStatus, iVersion, sPasswordHash "
                                  "FROM sys_file WHERE rid = ?"),
                                {rid});
  if (rs->IsEmpty()) throw EVelError(S("指定的文件不存在，可能已经被删除。"));
  rs->First();
  TVelDocument d;
  d.Rid = rs->AsInteger(0);
  d.Name = rs->AsString(1);
  d.Owner = rs->AsString(2);
  d.Approver = rs->AsString(3);
  d.User = rs->AsString(4);
  d.Machine = rs->AsString(5);
  d.ApproveStatus = rs->AsString(6);
  d.Version = int(rs->AsInteger(7));
  d.Protected = !rs->AsString(8).isEmpty();
  return d;
}

QString RightsOf(TVelCallContext& c, const TVelDocument& doc) {
  // Joining the names and normalising them gives the full set in the same form as a stored grant.
  // This branch does not look at the grant table.
  if (c.User.Level >= ulAdmin || VelSysFileImpl::IsOwnerOrApprover(c, doc)) return NormalRights(RightNames().join(QString()));
  TVelRecordsetPtr rs = c.Query(S("SELECT sGrant FROM sys_file_grant WHERE iFileId = ? AND lower(sUserName) = lower(?)"),
                                {doc.Rid, c.User.UserName});
  rs->First();
  return rs->IsEmpty() ? QString() : NormalRights(rs->AsString(0));
}

void RequireRight(TVelCallContext& c, const TVelDocument& doc, const QString& right) {
  if (!VelSysFileImpl::Holds(RightsOf(c, doc), right))
    throw EVelError(S("当前操作需要 %1 权限，请联系 %2 予以授权。").arg(right, doc.Owner));
}

bool PasswordPasses(TVelCallContext& c, const TVelDocument& doc) {
  if (!doc.Protected) return true;
  const QString password = c.SessionText(S("FilePassword"));
  // A missing password is a question to the client and not a failed try, so no failure row is
  // written. During the lock the limit is raised here already, before the client asks its user for
  // a password.
  if (password.isEmpty()) {
    if (VelSysFileImpl::RecentFailures(c, doc.Rid) >= VelSysFileImpl::kPasswordTries)
      throw EVelError(S("密码错误次数过多，请 %1 分钟后再试。").arg(VelSysFileImpl::kPasswordLockMinutes));
    c.Result = TVelCallResult();
    c.Result.rstno = VelSysFileImpl::kPasswordNeeded;
    c.Result.rststr = S("该文件已设置密码，请输入密码。");
    return false;
  }
  return VelSysFileImpl::VerifyPassword(c, doc.Rid, password);
}

QByteArray UnpackedUpload(const QVariant& value) {
  if (!VarIsEmptyOrNull(value) && value.typeId() != QMetaType::QByteArray) throw EVelError(S("文件内容格式错误。"));
  const QByteArray packed = value.toByteArray();
  if (packed.size() < VelSysFileImpl::kHeaderSize) throw EVelError(S("文件内容格式错误。"));
  // Two decimal digits as UTF-16LE code units: the length of a password.
  const QString digits = QString::fromUtf16(reinterpret_cast<const char16_t*>(packed.constData()), 2);
  bool ok = false;
  // The digits "00" mean no password and pass; "06" would announce one of six characters and is
  // refused, because passwords are kept as a hash through SetPassword.
  if (digits.toInt(&ok) > 0 && ok) throw EVelError(S("文件的密码请通过“设置密码”设置，不随文件内容上传。"));
  return packed.mid(VelSysFileImpl::kHeaderSize);
}

QByteArray Packed(const QByteArray& raw) {
  // The first four bytes become '0', 0, '0', 0, which is "00" in UTF-16LE: the no-password mark
  // UnpackedUpload accepts. Unpacking a packed content therefore gives the same bytes back.
  QByteArray header(VelSysFileImpl::kHeaderSize, '\0');
  header[0] = '0';
  header[2] = '0';
  return header + raw;
}

// The client's conditions of a list may not name a withheld column (a
// LIKE on the content would read it piece by piece).
void RefuseWithheldConditions(TVelCallContext& c, const QString& table) {
  for (const char* entry : {"wherestr", "appendwherestr", "havingstr"}) {
    for (const TVelSqlToken& t : VelSqlTokenize(c.SessionText(S(entry)), !c.IsPostgreSQL())) {
      // Only words and quoted names can name a column; a string literal that happens to contain
      // such a name is no reason to refuse.
      if (t.kind != TVelSqlToken::Word && t.kind != TVelSqlToken::QuotedName) continue;
      const QString name = VelSqlGuard::TokenName(t);
      const QString column = name.section(QLatin1Char('.'), -1);
      // Two spellings are tested: the part after the last dot, so "f.oContent" gives "oContent",
      // and the part after the last underscore, so "sys_file_oContent" gives it too.
      if (VelIsWithheldColumn(table, column) || VelIsWithheldColumn(table, name.section(QLatin1Char('_'), -1)))
        throw EVelError(S("查询条件中不允许使用字段 %1。").arg(name));
    }
  }
}

bool RunDataOperation(TVelCallContext& c, TVelDataMethod method) {
  const QString table = VelDataTables::CallTable(c).trimmed();
  const QString op = [&] {
    const QString named = c.SessionText(S("会话信息.操作名称")).trimmed();
    // A name sent by the client wins; otherwise the method supplies the usual one, so an unnamed
    // update of sys_file runs as "修改".
    if (!named.isEmpty()) return named;
    switch (method) {
      case TVelDataMethod::dmQuery: return S("查询");
      case TVelDataMethod::dmInsert: return S("增加");
      case TVelDataMethod::dmUpdate: return S("修改");
      case TVelDataMethod::dmDelete: return S("删除");
    }
    return QString();
  }();
  if (table.compare(VelSysFileImpl::kFileTable, Qt::CaseInsensitive) == 0) return VelSysFileImpl::RunFileOperation(c, method, op);
  if (table.compare(S("sys_attach_file"), Qt::CaseInsensitive) == 0) return RunAttachmentOperation(c, method, op);
  // False means that this store has no part in the table and the caller has to carry on with the
  // operation.
  return false;
}

}  // namespace VelFileStore

QVector<TVelMethodDef> TVelSysFile::Methods() {
  using namespace VelSysFileImpl;
  // GetHistory and GetGrant only query and are wrapped in VelReading. ViewHistory is not, because
  // its password test can add or delete failure rows.
  return {VelMethod("Open", {}),
          VelMethod("Save", {}),
          VelMethod("AddAttach", VelFileStore::AddAttach),
          VelMethod("UpdateAttach", VelFileStore::UpdateAttach),
          VelMethod("Add", Add),
          VelMethod("CheckIn", CheckIn),
          VelReading(VelMethod("GetHistory", GetHistory)),
          VelMethod("ViewHistory", ViewHistory),
          VelReading(VelMethod("GetGrant", GetGrant)),
          VelMethod("SetGrant", SetGrant),
          VelMethod("ShareTo", ShareTo),
          VelMethod("ApplyFrom", ApplyFrom),
          VelMethod("Approve", {}),
          VelMethod("Rollback", Rollback),
          VelMethod("DeleteHistory", DeleteHistory)};
}
