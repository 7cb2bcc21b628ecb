/*
 * Books files from the terminal as records of the function's table. Execute asks which files to
 * take and runs UploadFiles over them under a progress display; UploadFile passes each one to
 * VelUploadFile with a callback that inserts a single line. FFileFilter and FDownloadPath are set
 * by Execute and read by UploadFile, so Execute has to come first.
 */
#include "modules/trade/widgets/smlt_stk_upload.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelProgress.h"
#include "modules/trade/VelStkExchange.h"
#include "platform/dialogs/VelDialogs.h"

TVelActionResult Tsmlt_stk_upload::Execute(QVariant& rec) {
  const TVelActionResult result = Tsmlt_stk_exchange::Execute(rec);
  const QString kind = VelUploadKind(Kind()).Kind;
  QString folder;
  // Both calls write FFileFilter, so their order matters: the rule left by the upload call is the
  // one used for the candidates, the paths and the booking.
  GetDownloadInfo(kind, FFileFilter, FDownloadPath);
  GetUploadInfo(kind, FFileFilter, folder);
  QStringList chosen;
  if (!SelectMultipleItems(QStringLiteral("上传"), QStringLiteral("请选择需要上传的文件"), VelUploadCandidates(folder, FFileFilter),
                           chosen))
    return arNone;
  FUploadFiles.clear();
  for (const QString& name : chosen) FUploadFiles << VelUploadFilePath(folder, FFileFilter, name);
  if (FUploadFiles.isEmpty()) return arNone;
  ExecuteWithProgress(QStringLiteral("上传"), int(FUploadFiles.size()),
                      [this](TVelProgressIndicator* Indicator, QObject*) { UploadFiles(Indicator); });
  return result;
}

void Tsmlt_stk_upload::UploadFiles(TVelProgressIndicator* Indicator) {
  for (const QString& file : FUploadFiles) {
    if (Indicator) {
      Indicator->SetText(QStringLiteral("正在上传文件 ") + file);
      // Abort is looked at between files only; a file once begun runs through UploadFile.
      if (Indicator->Abort()) return;
    }
    try {
      UploadFile(file);
    } catch (const EVelError& e) {
      if (VelDialogs::MessageBox(e.Message() + QStringLiteral("\n是否继续？"), QStringLiteral("警告"), TVelMsgIcon::Warning,
                                 mbYes | mbNo) != mrYes)
        return;
    }
    if (Indicator) Indicator->StepIt();
  }
}

void Tsmlt_stk_upload::UploadFile(const QString& FileName) {
  Tcio_sys_data proxy(GlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  VelUploadFile(VelUploadKind(Kind()), FileName, FFileFilter, FDownloadPath, SessionParam, [&](TVelParameters& Session) {
    // The names are set through Session, but insert reads SessionParamstr(), so this relies on
    // Session being the SessionParam passed in above.
    Session.SetValue(QStringLiteral("会话信息.操作表名"), FTableName);
    Session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("增加"));
    if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
    if (DBGrid()) DBGrid()->GridAppendRecord(rstrs);
    return true;
  });
}
