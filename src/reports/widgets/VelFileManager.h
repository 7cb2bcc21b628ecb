#pragma once
// TVelFileManager: the documents of the suite's document store (table
// sys_file, function "系统管理-文件管理") as a window reaches them: content,
// download, upload, delete, history, rights, shares and applications for
// rights, each one or two calls of the data or the document proxy. The
// business server decides every right; the checks here only offer the
// application for a right the user lacks.
//
// Calling order: SetGlobalParamstr with the caller's global parameters,
// Initialize, then the operations. A failed call has been shown by the
// proxy and the operation answers false.
//
// Also here: the helpers every window of the store shares (the password
// question, private copies of documents, "-Version(n)" names).
#include "core/VelParameters.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class TVelFunctionSchema;
class Tcio_base;

class TVelFileManager {
public:
  TVelFileManager();
  ~TVelFileManager();

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  // Merged into the global set (names given overwrite, others stay).
  void SetGlobalParamstr(const QVariant& Value);
  // The schema of the document function; its data information joins the
  // global set.
  void Initialize();

  // Deletes a document ("删除"); FileParamStr is merged into the session.
  bool Delete(qint64 FileId, const QVariant& FileParamStr = QVariant());
  // Writes the content to FileName (replaced) under GrantName ("下载").
  bool Download(qint64 FileId, const QString& FileName, const QString& GrantName = QString());
  // The content without its header under GrantName ("阅读" when empty);
  // the password is asked when the document has one.
  bool GetContent(qint64 FileId, QString& FileName, QByteArray& FileContent, const QString& GrantName = QString());
  bool GetContent(qint64 FileId, QByteArray& FileContent, const QString& GrantName = QString());
  // One version's content as stored.
  bool GetHistoryContent(qint64 FileId, int Version, QString& FileName, QByteArray& FileContent);
  // The caller's rights text, or with AllGrant one line "user=rights" per
  // user; empty when the call failed.
  QString GetGrant(qint64 FileId, bool AllGrant);
  // The versions, newest first (needs 阅读, with the offer to apply).
  bool GetHistory(qint64 FileId, QVariant& rec);
  bool Rollback(qint64 FileId, int Version);
  bool DeleteHistory(qint64 FileId, int Version);
  // A local file stored as a new document; rec is the new record.
  bool Upload(const QString& FileName, const QVariant& FileParamStr, QVariant& rec);
  // Adds GrantText for the users.
  bool Share(qint64 FileId, const QStringList& Users, const QString& GrantText);
  // Whether the caller holds the right; otherwise the refusal with the
  // offer to apply.
  bool HasGrant(qint64 FileId, const QString& GrantName);
  // A private copy of the content opened in its program (needs 打开).
  bool Open(qint64 FileId);
  // A private copy of one version as "<name>-Version(n).<ext>" (needs
  // 打开, no offer).
  bool OpenHistory(qint64 FileId, int Version);
  // The document viewer on the current content or on one version.
  void View(qint64 FileId);
  void ViewHistory(qint64 FileId, int Version);

  // The document's fields without the "sys_file_" prefix; empty when the
  // document cannot be read.
  QVariant GetFileParamstr(qint64 FileId);
  // The document's record; "指定文件不存在，可能已经被删除" when there is none.
  bool QueryFile(qint64 FileId, QVariant& rec);
  // Asks which rights to apply for (the waiting application pre-ticked)
  // and sends the application to the document's owner.
  bool ApplyGrant(const QVariant& FileParamStr);
  // The rights to apply for on the document FileId, asked once ("权限申请"
  // with the user's waiting application pre-ticked); false when cancelled
  // or the applications cannot be read.
  bool ChooseAppliedRights(qint64 FileId, QStringList& Rights);
  // Sends the application for Rights on the document FileParamStr names to
  // its owner.
  bool ApplyFrom(const QVariant& FileParamStr, const QStringList& Rights);

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  bool CheckGrant(qint64 FileId, const QString& GrantName, bool Prompt);
  int Call(Tcio_base& proxy, const char* method, QVariant& rec);
  QString Location() const;

  TVelParameters FGlobalParam;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  std::unique_ptr<TVelFunctionSchema> FFunctionSchema;
};

namespace VelFileStoreClient {
// The six rights of a document, in their order.
const QStringList& RightNames();
// The right texts of a rights text (split at ";"), in their order.
QStringList RightsOf(const QString& GrantText);
// Rights as a rights text: each name followed by ";", in their order.
QString JoinRights(const QStringList& Rights);
// "报价单.xlsx", 3 -> "报价单-Version(3).xlsx"; a name without extension
// gets nothing after the bracket.
QString VersionFileName(const QString& FileName, int Version);
// A name from the server as a base name only: folders, "..", and control
// characters dropped; "未命名" when nothing is left.
QString SafeBaseName(const QString& Name);
// Writes Bytes (0600) as SubFolder/Name below the session's private
// temporary folder (0700), replacing a file of that name; answers the full
// path. Raises EVelError "无法写入文件“%1”：%2" when it cannot be written.
QString WritePrivateCopy(const QString& SubFolder, const QString& Name, const QByteArray& Bytes);
// The path WritePrivateCopy writes to (nothing is made or read).
QString PrivateCopyPath(const QString& SubFolder, const QString& Name);
// Writes Bytes to FileName (replaced); raises "无法写入文件“%1”：%2".
void WriteLocalFile(const QString& FileName, const QByteArray& Bytes);
// The bytes of a local file; raises "无法读取文件“%1”：%2".
QByteArray ReadLocalFile(const QString& FileName);
// "1023 字节", "1.00 KB", "1.00 MB", "3.00 GB".
QString FormatFileSize(qint64 Size);
// True when Path is free or the user lets it be replaced ("文件 %1 已经
// 存在，是否覆盖？").
bool MayReplace(const QString& Path);
// The folder index of an uploaded file: Target, then the file's folder
// below the chosen one, then its name without extension, joined with a
// backslash where both sides have text.
QString IndexValue(const QString& Target, const QString& Folder, const QString& Title);
// The refusal of a right the user lacks.
QString GrantRefusal(const QString& GrantName, const QString& Owner);

// The parameter sets and answers of one window's calls.
struct TVelStoreCallState {
  QVariant Global;
  TVelParameters& Session;
  int& rstno;
  QString& rststr;
};
// The current content ("获取文件内容" under GrantName) without its header,
// the password asked when the server wants it; the session set is cleared
// first. MissingText (by default "指定的文件不存在，可能已经被删除。") when no
// row comes back.
bool FetchCurrentContent(const TVelStoreCallState& State, qint64 FileId, const QString& GrantName, QString& FileName,
                         QByteArray& Content, const QString& MissingText = QString());
// One version's content as stored (ViewHistory), the password asked when
// the server wants it; the session set is cleared first.
bool FetchVersionContent(const TVelStoreCallState& State, qint64 FileId, int Version, const QString& TableName,
                         QByteArray& Content);
}  // namespace VelFileStoreClient

// Asks for the password of a protected document ("密码"). Check gets each
// entry and answers 1 when the server took it, 0 when it was wrong (its
// message is shown and the question comes again) or -1 on any other
// failure (shown; the question ends). False on cancel or failure.
bool ValidateFilePassword(const std::function<int(const QString& Password, QString& Message)>& Check);

// Runs a content call of a protected document: Call is made once; when the
// server asks for the password (rstno 461) the question comes and Call is
// made again with each entry as "FilePassword" of Session. Answers the
// last call's result (1 success); a failure other than the password has
// been shown.
// A document the server no longer has is reported with MissingText, when
// given, instead of the server's own message.
int VelCallWithFilePassword(TVelParameters& Session, const std::function<int()>& Call, int& rstno, QString& rststr,
                            const QString& MissingText = QString());
