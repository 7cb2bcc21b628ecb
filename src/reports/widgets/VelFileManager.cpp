/*
 * Fetches, stores, shares and opens documents kept on a server, with a check of the user's rights
 * and a password round where a file asks for one. The VelFileStoreClient functions deal with
 * names, local files and content, and the attachment list uses them too. TVelFileManager builds on
 * them: its methods fill FSessionParam, send it through Call and find the outcome in rstno and
 * rststr. Because that state is shared, a method that runs CheckGrant first has to set its own
 * entries afterwards. SetGlobalParamstr and then Initialize have to come before the other calls.
 */
#include "reports/widgets/VelFileManager.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "platform/ado/VelRecordset.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_file.h"
#include "core/utl_public.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"
#include "reports/widgets/sys_file_browser_frm.h"
#include "reports/widgets/sys_file_password_frm.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelTempFileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
QString FmText(const char* utf8) { return QString::fromUtf8(utf8); }

// The rstno that makes VelCallWithFilePassword open the password dialog; other failures are only
// reported.
constexpr int kPasswordNeeded = 461;

// Compared with the server's rststr to recognise a wrong password, so it has to match that message
// to the character.
QString WrongPasswordText() { return FmText("密码错误，请重新输入！"); }
}  // namespace

// ---- shared helpers ---------------------------------------------------------------

namespace VelFileStoreClient {

// The order here is the order in which RightsOf and JoinRights give their results, whatever order
// came in.
const QStringList& RightNames() {
  static const QStringList names = {FmText("阅读"), FmText("打开"), FmText("下载"), FmText("修改"), FmText("删除"), FmText("打印")};
  return names;
}

// Searches for each name as a substring, so the separators do not matter: "下载;阅读;" gives 阅读, 下载. A
// new right must not be contained in the name of another.
QStringList RightsOf(const QString& GrantText) {
  QStringList out;
  for (const QString& right : RightNames())
    if (GrantText.contains(right)) out << right;
  return out;
}

// Each right is followed by a semicolon, the last one too: 打开 and 阅读 give "阅读;打开;". Unknown names
// and duplicates fall away.
QString JoinRights(const QStringList& Rights) {
  QString text;
  for (const QString& right : RightNames())
    if (Rights.contains(right)) text += right + QLatin1Char(';');
  return text;
}

// Version 3 of "a.b.doc" becomes "a.b-Version(3).doc", which keeps the extension for the program
// that opens it.
QString VersionFileName(const QString& FileName, int Version) {
  const QString tag = FmText("-Version(%1)").arg(Version);
  const int dot = FileName.lastIndexOf(QLatin1Char('.'));
  // With no dot, or with the only dot in front as in ".cfg", there is no extension to keep and the
  // tag goes to the end.
  if (dot <= 0) return FileName + tag;
  return FileName.left(dot) + tag + FileName.mid(dot);
}

QString SafeBaseName(const QString& Name) {
  QString text = Name;
  // Both kinds of separator count on every platform, so "..\x/a.doc" is cut down to "a.doc".
  text.replace(QLatin1Char('\\'), QLatin1Char('/'));
  text = text.section(QLatin1Char('/'), -1);
  QString clean;
  for (const QChar ch : text)
    if (ch.unicode() >= 0x20 && ch.unicode() != 0x7F) clean += ch;
  // Leading dots go as well, so ".." ends up empty and gets the substitute name. The result is
  // never empty and can be appended to a folder path.
  clean = clean.trimmed();
  while (clean.startsWith(QLatin1Char('.'))) clean.remove(0, 1);
  if (clean.isEmpty()) clean = FmText("未命名");
  return clean;
}

void WriteLocalFile(const QString& FileName, const QByteArray& Bytes) {
  // QSaveFile writes to a temporary file and puts it in place only at commit, so a failed write
  // leaves an existing target as it was.
  QSaveFile file(FileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(Bytes) != Bytes.size() || !file.commit())
    throw EVelError(FmText("无法写入文件“%1”：%2").arg(FileName, file.errorString()));
}

QByteArray ReadLocalFile(const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) throw EVelError(FmText("无法读取文件“%1”：%2").arg(FileName, file.errorString()));
  return file.readAll();
}

namespace {
QString PrivateFolder() {
  // Used while there is no global objects instance; being static, it serves all such calls of the
  // process.
  static TVelTempFileManager fallback;
  TVelGlobalObjects* objects = VelGlobalObjects();
  return objects ? objects->TempFiles().TempPath() : fallback.TempPath();
}
}  // namespace

// Builds the path without creating anything. It has to follow the same steps as WritePrivateCopy:
// "attach/12" and "a.doc" give attach/12/a.doc below the private folder.
QString PrivateCopyPath(const QString& SubFolder, const QString& Name) {
  QString folder = PrivateFolder();
  for (const QString& part : SubFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) folder += QLatin1Char('/') + SafeBaseName(part);
  return folder + QLatin1Char('/') + SafeBaseName(Name);
}

QString WritePrivateCopy(const QString& SubFolder, const QString& Name, const QByteArray& Bytes) {
  QString folder = PrivateFolder();
  const QDir base(folder);
  if (!base.exists() && !QDir().mkpath(folder))
    throw EVelError(FmText("无法写入文件“%1”：%2").arg(folder, FmText("无法创建目录")));
  // Only the owner may enter the folder; on Unix a directory needs the execute bit for that. The
  // loop below treats each subfolder alike.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  for (const QString& part : SubFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    folder += QLatin1Char('/') + SafeBaseName(part);
    if (!QDir().mkpath(folder)) throw EVelError(FmText("无法写入文件“%1”：%2").arg(folder, FmText("无法创建目录")));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  const QString path = folder + QLatin1Char('/') + SafeBaseName(Name);
  // The earlier copy goes first, so that a failed write does not leave old content under the path.
  QFile::remove(path);
  WriteLocalFile(path, Bytes);
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return path;
}

// The limits are strict: 1023 stays in bytes, 1024 gives "1.00 KB" and 1536 gives "1.50 KB".
// Rounding can show a full 1024, as 1048575 bytes give "1024.00 KB".
QString FormatFileSize(qint64 Size) {
  if (Size < 1024) return FmText("%1 字节").arg(Size);
  if (Size < 1024LL * 1024) return FmText("%1 KB").arg(Size / 1024.0, 0, 'f', 2);
  if (Size < 1024LL * 1024 * 1024) return FmText("%1 MB").arg(Size / (1024.0 * 1024.0), 0, 'f', 2);
  return FmText("%1 GB").arg(Size / (1024.0 * 1024.0 * 1024.0), 0, 'f', 2);
}

bool MayReplace(const QString& Path) {
  return !QFileInfo::exists(Path) || VelDialogs::MessageBox(FmText("文件 %1 已经存在，是否覆盖？").arg(QDir::toNativeSeparators(Path)),
                                                            FmText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrNo;
}

// Target "A\", folder "b/c/" and title "T" give "A\b\c\T". Empty parts and a folder of "." are
// left out, so no doubled separators arise at the joints.
QString IndexValue(const QString& Target, const QString& Folder, const QString& Title) {
  QStringList parts;
  for (const QString& part : {Target, QString(Folder).replace(QLatin1Char('/'), QLatin1Char('\\')), Title}) {
    QString p = part;
    while (p.endsWith(QLatin1Char('\\'))) p.chop(1);
    if (!p.isEmpty() && p != QLatin1String(".")) parts << p;
  }
  return parts.join(QLatin1Char('\\'));
}

QString GrantRefusal(const QString& GrantName, const QString& Owner) {
  return FmText("当前操作需要 %1 权限，请联系 %2 予以授权。").arg(GrantName, Owner);
}

bool FetchCurrentContent(const TVelStoreCallState& State, qint64 FileId, const QString& GrantName, QString& FileName,
                         QByteArray& Content, const QString& MissingText) {
  const QString location = TVelParameters(State.Global).GetValue(FmText("帐套信息.帐套位置")).toString();
  // State is const, yet the session, rstno and rststr behind it are the caller's own: what the
  // caller had in the session is lost, and the result codes can be read there afterwards.
  State.Session.Clear();
  State.Session.SetValue(FmText("rid"), FileId);
  State.Session.SetValue(FmText("GrantName"), GrantName.isEmpty() ? FmText("阅读") : GrantName);
  State.Session.SetValue(FmText("会话信息.操作表名"), FmText("sys_file"));
  State.Session.SetValue(FmText("会话信息.操作名称"), FmText("获取文件内容"));
  QVariant rec;
  const int result = VelCallWithFilePassword(
      State.Session,
      [&] {
        Tcio_sys_data proxy(location);
        proxy.SetSilenceMode(true);
        return proxy.query(State.Global, TVelParameters().Str(), State.Session.Str(), State.rstno, State.rststr, rec);
      },
      State.rstno, State.rststr, MissingText);
  // No message here, as VelCallWithFilePassword has already dealt with it. A call that succeeds
  // without a row is reported below.
  if (result != 1) return false;
  const TVelRecordsetPtr rs = VarToRecordset(rec);
  if (!rs || rs->IsEmpty()) {
    VelDialogs::ShowInfo(MissingText.isEmpty() ? FmText("指定的文件不存在，可能已经被删除。") : MissingText);
    return false;
  }
  rs->First();
  FileName = rs->AsString(FmText("sName"));
  QString password;
  Content.clear();
  const QByteArray packed = rs->Value(rs->FieldIndex(FmText("oContent"))).toByteArray();
  // Content shorter than 20 bytes is not unpacked: Content stays empty and the result is still
  // true.
  if (packed.size() >= 20) UnpackNamedStream(packed, password, Content);
  return true;
}

bool FetchVersionContent(const TVelStoreCallState& State, qint64 FileId, int Version, const QString& TableName,
                         QByteArray& Content) {
  const QString location = TVelParameters(State.Global).GetValue(FmText("帐套信息.帐套位置")).toString();
  State.Session.Clear();
  State.Session.SetValue(FmText("FileId"), FileId);
  State.Session.SetValue(FmText("Version"), Version);
  State.Session.SetValue(FmText("会话信息.操作表名"), TableName);
  QVariant rows;
  const int result = VelCallWithFilePassword(
      State.Session,
      [&] {
        Tcio_sys_file proxy(location);
        proxy.SetSilenceMode(true);
        return proxy.ViewHistory(State.Global, TVelParameters().Str(), State.Session.Str(), State.rstno, State.rststr, rows);
      },
      State.rstno, State.rststr);
  const TVelRecordsetPtr rs = VarToRecordset(rows);
  // Only 0 counts as failure of the call; with other codes the presence of a row decides.
  if (result == 0 || !rs || rs->IsEmpty()) return false;
  rs->First();
  // The bytes are handed on as they come, without the unpacking that FetchCurrentContent does.
  Content = rs->Value(rs->FieldIndex(FmText("oContent"))).toByteArray();
  return true;
}

}  // namespace VelFileStoreClient

// Asks until the password is accepted or the user cancels. Check answers 1 for accepted, 0 for
// wrong (ask again) and a negative value for an error that another password would not cure.
bool ValidateFilePassword(const std::function<int(const QString& Password, QString& Message)>& Check) {
  for (;;) {
    // Built anew in each round, so a rejected password is not offered again.
    Tfrm_sys_file_password_validate form;
    if (VelDialogs::ExecModal(&form) != mrOk) return false;
    QString message;
    const int answer = Check(form.Password(), message);
    if (answer == 1) return true;
    if (answer < 0) {
      if (!message.isEmpty()) VelDialogs::ShowWarning(message);
      return false;
    }
    VelDialogs::ShowWarning(message.isEmpty() ? WrongPasswordText() : message);
  }
}

// Calls once without a password and opens the dialog only if the server asks. Example: rstno 461
// opens it, a wrong entry gives a warning and a new dialog, the right one makes the result 1. Call
// must read Session when it runs and must set rstno and rststr.
int VelCallWithFilePassword(TVelParameters& Session, const std::function<int()>& Call, int& rstno, QString& rststr,
                            const QString& MissingText) {
  Session.SetValue(FmText("FilePassword"), QVariant());
  int result = Call();
  if (result == 1) return result;
  if (rstno != kPasswordNeeded) {
    // MissingText replaces just this one server message, which is recognised by its exact wording;
    // other messages are shown unchanged.
    if (!MissingText.isEmpty() && rststr == FmText("指定的文件不存在，可能已经被删除。"))
      VelDialogs::ShowInfo(MissingText);
    else if (!rststr.isEmpty())
      VelDialogs::ShowWarning(rststr);
    return result;
  }
  const bool passed = ValidateFilePassword([&](const QString& password, QString& message) {
    Session.SetValue(FmText("FilePassword"), password);
    result = Call();
    message = rststr;
    if (result == 1) return 1;
    // Only the wrong password message leads to another try; any other refusal ends the loop, and
    // ValidateFilePassword shows it.
    return rststr == WrongPasswordText() ? 0 : -1;
  });
  // Session is the caller's and may serve the next call, so the password is taken out whatever the
  // outcome.
  Session.SetValue(FmText("FilePassword"), QVariant());
  // After a password round the result is only 1 or 0, the latter for a cancelled dialog too; the
  // last server code is still in rstno.
  return passed ? 1 : 0;
}

// ---- the manager ------------------------------------------------------------------

TVelFileManager::TVelFileManager() = default;
TVelFileManager::~TVelFileManager() = default;

// Adds to the set already held. It has to run before Initialize, which hands the set to the
// schema.
void TVelFileManager::SetGlobalParamstr(const QVariant& Value) { FGlobalParam.AddParamstr(Value); }

void TVelFileManager::Initialize() {
  // Set before the schema is built, so that the schema loads the file management function and not
  // the caller's.
  FGlobalParam.SetValue(FmText("功能信息.功能名称"), FmText("系统管理-文件管理"));
  FFunctionSchema = std::make_unique<TVelFunctionSchema>();
  FFunctionSchema->SetGlobalParamstr(FGlobalParam.Str());
  FFunctionSchema->Initialize();
  FGlobalParam.AddParamstr(FFunctionSchema->GlobalParamstr());
}

QString TVelFileManager::Location() const { return FGlobalParam.GetValue(FmText("帐套信息.帐套位置")).toString(); }

// The common way to the server. The method is chosen by its name as text, so a misspelling shows
// only at run time. FSessionParam has to be filled before, and rstno and rststr are overwritten by
// each call.
int TVelFileManager::Call(Tcio_base& proxy, const char* method, QVariant& rec) {
  return proxy.InvokeMethodByName(FmText(method), FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr,
                                  rec);
}

// On true the recordset in rec stands on its first row; GetFileParamstr and GetHistoryContent read
// from there without moving it.
bool TVelFileManager::QueryFile(qint64 FileId, QVariant& rec) {
  Tcio_sys_data proxy(Location());
  FSessionParam.SetValue(FmText("wherestr"), FmText(" WHERE sys_file.rid = %1").arg(FileId));
  FSessionParam.SetValue(FmText("会话信息.操作名称"), FmText("查询"));
  const int result = Call(proxy, "query", rec);
  const TVelRecordsetPtr rs = VarToRecordset(rec);
  if (!rs || rs->IsEmpty()) {
    // Says so only when the query itself succeeded and found nothing.
    if (result == 1) VelDialogs::ShowInfo(FmText("指定文件不存在，可能已经被删除"));
    return false;
  }
  rs->First();
  return result == 1;
}

QVariant TVelFileManager::GetFileParamstr(qint64 FileId) {
  TVelParameters params;
  QVariant rec;
  if (QueryFile(FileId, rec)) {
    const TVelRecordsetPtr rs = VarToRecordset(rec);
    const QString prefix = FmText("sys_file_");
    for (int i = 0; i < rs->FieldCount(); ++i) {
      QString name = rs->FieldDef(i).Name;
      // "sys_file_sName" is stored as "sName", the form in which the other methods look entries
      // up; names without the prefix stay as they are.
      if (name.startsWith(prefix, Qt::CaseInsensitive)) name = name.mid(prefix.size());
      params.SetValue(name, rs->Value(i));
    }
  }
  // An empty set when the file could not be read.
  return params.Str();
}

// The owner and the approver may do everything; for other users the server's grant text decides,
// and it is fetched only then. The queries made here change FSessionParam, so callers set their
// own entries after this check.
bool TVelFileManager::CheckGrant(qint64 FileId, const QString& GrantName, bool Prompt) {
  const TVelParameters file(GetFileParamstr(FileId));
  const QString user = FGlobalParam.GetValue(FmText("用户信息.用户姓名")).toString();
  const QString owner = file.GetValue(FmText("hOwner")).toString();
  if (owner.compare(user, Qt::CaseInsensitive) == 0) return true;
  if (file.GetValue(FmText("sApprover")).toString().compare(user, Qt::CaseInsensitive) == 0) return true;
  // A substring test on text such as "阅读;下载;"; when GetGrant fails the text is empty and the right
  // counts as missing.
  if (GetGrant(FileId, false).contains(GrantName)) return true;
  if (Prompt) {
    const QString text = VelFileStoreClient::GrantRefusal(GrantName, owner) + FmText("\r\n是否需要申请该文件的权限？");
    // Applying grants nothing yet, so the answer stays false even after an application was sent.
    if (VelDialogs::MessageBox(text, FmText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes) ApplyGrant(file.Str());
  }
  return false;
}

bool TVelFileManager::HasGrant(qint64 FileId, const QString& GrantName) { return CheckGrant(FileId, GrantName, true); }

bool TVelFileManager::ApplyGrant(const QVariant& FileParamStr) {
  QStringList rights;
  // A failed query or a cancelled choice stops here, and no application is sent.
  return ChooseAppliedRights(TVelParameters(FileParamStr).GetValue(FmText("rid")).toLongLong(), rights) && ApplyFrom(FileParamStr, rights);
}

bool TVelFileManager::ChooseAppliedRights(qint64 FileId, QStringList& Rights) {
  const QString user = FGlobalParam.GetValue(FmText("用户信息.用户姓名")).toString();
  FSessionParam.SetValue(FmText("rid"), FileId);
  FSessionParam.SetValue(FmText("FileId"), FileId);
  FSessionParam.SetValue(FmText("会话信息.操作表名"), FmText("sys_file"));
  FSessionParam.SetValue(FmText("会话信息.操作名称"), FmText("申请信息"));
  Tcio_sys_data data(Location());
  QVariant rec;
  if (Call(data, "query", rec) != 1) return false;
  // Cleared only after a successful query, so a failure leaves the caller's list alone.
  Rights.clear();
  if (const TVelRecordsetPtr rs = VarToRecordset(rec)) {
    for (rs->First(); !rs->Eof(); rs->Next()) {
      // The user's first open application supplies the starting choice, so a repeated application
      // begins with the rights asked for before.
      if (rs->AsString(FmText("sApplicant")).compare(user, Qt::CaseInsensitive) == 0 && rs->AsString(FmText("sStatus")) == FmText("未处理")) {
        Rights = VelFileStoreClient::RightsOf(rs->AsString(FmText("sGrant")));
        break;
      }
    }
  }
  return SelectMultipleItems(FmText("权限申请"), FmText("请选择需要申请的权限"), VelFileStoreClient::RightNames(), Rights);
}

bool TVelFileManager::ApplyFrom(const QVariant& FileParamStr, const QStringList& Rights) {
  const TVelParameters file(FileParamStr);
  const qint64 rid = file.GetValue(FmText("rid")).toLongLong();
  FSessionParam.Clear();
  // The file's whole set goes in first and the entries of the application after it, so that these
  // count where a name occurs twice.
  FSessionParam.AddParamstr(file.Str());
  FSessionParam.SetValue(FmText("rid"), rid);
  FSessionParam.SetValue(FmText("FileId"), rid);
  FSessionParam.SetValue(FmText("sGrant"), VelFileStoreClient::JoinRights(Rights));
  // The application is addressed to the file's owner.
  FSessionParam.SetValue(FmText("sApprover"), file.GetValue(FmText("hOwner")));
  FSessionParam.SetValue(FmText("会话信息.操作表名"), FmText("sys_file"));
  Tcio_sys_file proxy(Location());
  return Call(proxy, "ApplyFrom", rstrs) == 1;
}

// The rights come back as text in rststr, not as a recordset. After a failed call the answer is
// empty, which CheckGrant reads as no rights.
QString TVelFileManager::GetGrant(qint64 FileId, bool AllGrant) {
  FSessionParam.SetValue(FmText("FileId"), FileId);
  FSessionParam.SetValue(FmText("会话信息.操作表名"), FmText("sys_file"));
  FSessionParam.SetValue(FmText("AllGrant"), AllGrant ? FmText("是") : FmText("否"));
  Tcio_sys_file proxy(Location());
  return Call(proxy, "GetGrant", rstrs) == 1 ? rststr : QString();
}

bool TVelFileManager::GetContent(qint64 FileId, QString& FileName, QByteArray& FileContent, const QString& GrantName) {
  const QString right = GrantName.isEmpty() ? FmText("阅读") : GrantName;
  // Has to precede the fetch: the check overwrites session entries, whereas FetchCurrentContent
  // clears the session and fills it itself.
  if (!CheckGrant(FileId, right, true)) return false;
  return VelFileStoreClient::FetchCurrentContent({FGlobalParam.Str(), FSessionParam, rstno, rststr}, FileId, right, FileName,
                                                 FileContent);
}

bool TVelFileManager::GetContent(qint64 FileId, QByteArray& FileContent, const QString& GrantName) {
  QString name;
  return GetContent(FileId, name, FileContent, GrantName);
}

bool TVelFileManager::Download(qint64 FileId, const QString& FileName, const QString& GrantName) {
  QByteArray content;
  // Here an empty GrantName means 下载, whereas GetContent would take 阅读.
  if (!GetContent(FileId, content, GrantName.isEmpty() ? FmText("下载") : GrantName)) return false;
  // A write error leaves as EVelError, not as false, so the caller has to catch it.
  VelFileStoreClient::WriteLocalFile(FileName, content);
  return true;
}

bool TVelFileManager::GetHistoryContent(qint64 FileId, int Version, QString& FileName, QByteArray& FileContent) {
  QVariant rec;
  if (!QueryFile(FileId, rec)) return false;
  // QueryFile gives the field names with their prefix, unlike the set from GetFileParamstr.
  // OpenHistory checks the right before it comes here.
  FileName = VarToRecordset(rec)->AsString(FmText("sys_file_sName"));
  return VelFileStoreClient::FetchVersionContent({FGlobalParam.Str(), FSessionParam, rstno, rststr}, FileId, Version,
                                                 FmText("sys_file"), FileContent);
}

bool TVelFileManager::GetHistory(qint64 FileId, QVariant& rec) {
  if (!CheckGrant(FileId, FmText("阅读"), true)) return false;
  // Set after CheckGrant, which works on the same session.
  FSessionParam.SetValue(FmText("FileId"), FileId);
  FSessionParam.SetValue(FmText("会话信息.操作表名"), FmText("sys_file"));
  Tcio_sys_file proxy(Location());
  return Call(proxy, "GetHistory", rec) == 1;
}

bool TVelFileManager::Rollback(qint64 FileId, int Version) {
  // Cleared so that only the file, the version and the table name go along, with nothing left from
  // earlier calls.
  FSessionParam.Clear();
  FSessionParam.SetValue(FmText("FileId"), FileId);
  FSessionParam.SetValue(FmText("Version"), Version);
  FSessionParam.SetValue(FmText("会话信息.操作表名"), FmText("sys_file"));
  Tcio_sys_file proxy(Location());
  return Call(proxy, "Rollback", rstrs) == 1;
}

bool TVelFileManager::DeleteHistory(qint64 FileId, int Version) {
  FSessionParam.Clear();
  FSessionParam.SetValue(FmText("FileId"), FileId);
  FSessionParam.SetValue(FmText("Version"), Version);
  FSessionParam.SetValue(FmText("会话信息.操作表名"), FmText("sys_file"));
  Tcio_sys_file proxy(Location());
  return Call(proxy, "DeleteHistory", rstrs) == 1;
}

bool TVelFileManager::Delete(qint64 FileId, const QVariant& FileParamStr) {
  // The file's own entries come first; rid and FileId are set after them, so the FileId argument
  // decides which file is deleted.
  FSessionParam.AddParamstr(FileParamStr);
  FSessionParam.SetValue(FmText("rid"), FileId);
  FSessionParam.SetValue(FmText("FileId"), FileId);
  FSessionParam.SetValue(FmText("会话信息.操作表名"), FmText("sys_file"));
  FSessionParam.SetValue(FmText("会话信息.操作名称"), FmText("删除"));
  Tcio_sys_data proxy(Location());
  return Call(proxy, "delete", rstrs) == 1;
}

bool TVelFileManager::Upload(const QString& FileName, const QVariant& FileParamStr, QVariant& rec) {
  // Read before the session is touched: an unreadable file throws here, and nothing is sent.
  const QByteArray bytes = VelFileStoreClient::ReadLocalFile(FileName);
  FSessionParam.Clear();
  FSessionParam.AddParamstr(FileParamStr);
  FSessionParam.SetValue(FmText("oContent"), PackNamedStream(bytes, QString()));
  // Name and size are taken from the local file and set after FileParamStr, so they win over
  // entries of the same name there.
  FSessionParam.SetValue(FmText("sName"), QFileInfo(FileName).fileName());
  FSessionParam.SetValue(FmText("iSize"), QString::number(bytes.size()));
  FSessionParam.SetValue(FmText("会话信息.操作表名"), FmText("sys_file"));
  FSessionParam.SetValue(FmText("会话信息.操作名称"), FmText("增加"));
  Tcio_sys_file proxy(Location());
  return Call(proxy, "Add", rec) == 1;
}

bool TVelFileManager::Share(qint64 FileId, const QStringList& Users, const QString& GrantText) {
  FSessionParam.Clear();
  QString users;
  // Every name ends with CR LF, the last one too: two users give "a\r\nb\r\n".
  for (const QString& user : Users) users += user + FmText("\r\n");
  FSessionParam.SetValue(FmText("rid"), FileId);
  FSessionParam.SetValue(FmText("Users"), users);
  FSessionParam.SetValue(FmText("sGrant"), GrantText);
  FSessionParam.SetValue(FmText("会话信息.操作表名"), FmText("sys_file"));
  Tcio_sys_file proxy(Location());
  return Call(proxy, "ShareTo", rstrs) == 1;
}

bool TVelFileManager::Open(qint64 FileId) {
  QString name;
  QByteArray content;
  if (!GetContent(FileId, name, content, FmText("打开"))) return false;
  // Each document has its own folder, so files of the same name do not collide; opening one again
  // replaces its copy.
  const QString path = VelFileStoreClient::WritePrivateCopy(FmText("file/%1").arg(FileId), name, content);
  return VelDialogs::OpenLocalFile(path);
}

bool TVelFileManager::OpenHistory(qint64 FileId, int Version) {
  // Prompt is false here: a missing right ends the call without offering an application.
  if (!CheckGrant(FileId, FmText("打开"), false)) return false;
  QString name;
  QByteArray content;
  if (!GetHistoryContent(FileId, Version, name, content)) return false;
  const QString path = VelFileStoreClient::WritePrivateCopy(
      FmText("file/%1").arg(FileId), VelFileStoreClient::VersionFileName(VelFileStoreClient::SafeBaseName(name), Version), content);
  return VelDialogs::OpenLocalFile(path);
}

// Passes -1 in place of a version number, so both views share one path.
void TVelFileManager::View(qint64 FileId) { ViewHistory(FileId, -1); }

void TVelFileManager::ViewHistory(qint64 FileId, int Version) {
  if (!CheckGrant(FileId, FmText("阅读"), true)) return;
  const TVelParameters file(GetFileParamstr(FileId));
  // The browser receives the user's rights as text, fetched after the check.
  ShowFileBrowser(FGlobalParam.Str(), file.Str(), FmText("sys_file"), file.GetValue(FmText("sName")).toString(),
                  GetGrant(FileId, false), FileId, Version);
}
