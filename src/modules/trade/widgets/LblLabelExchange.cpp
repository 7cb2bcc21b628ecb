/*
 * Copies label layouts from records to files and from files to new records. In both directions
 * Execute settles the table name and the folder or files, then runs the loop under a progress
 * indicator. Each turn of a loop refills SessionParam for one label, makes one server call and
 * takes the answer from rstrs. A file error throws, while an abort or a refused call just ends the
 * loop; files written and records added before that stay.
 */
#include "modules/trade/widgets/LblLabelExchange.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelProgress.h"
#include "modules/trade/VelStkExchange.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace LblLabelExchangeImpl {
QString LB(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace LblLabelExchangeImpl

using LblLabelExchangeImpl::LB;

TVelActionResult TLblLabelExport::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  // The dialog works on a copy of the last folder, so cancelling leaves FExportPath as it was for
  // the next export.
  QString folder = FExportPath;
  if (!BrowseForFolder(LB("请选择标签导出的目录"), folder) || folder.trimmed().isEmpty()) return result;
  FExportPath = folder;
  ExecuteWithProgress(LB("导出..."), int(VelActionSelectedRows(*this).size()),
                      [this](TVelProgressIndicator* Indicator, QObject*) { ExportLabels(Indicator); });
  return result;
}

void TLblLabelExport::ExportLabels(TVelProgressIndicator* Indicator) {
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  if (!rows) return;
  Tcio_sys_data proxy(GlobalParam.GetValue(LB("帐套信息.帐套位置")).toString());
  const QDir folder(FExportPath);
  const QString root = QFileInfo(folder.absolutePath()).canonicalFilePath();
  const QVector<TVelBookmark> selected = VelActionSelectedRows(*this);
  for (const TVelBookmark bm : selected) {
    // Bookmarks are turned into view rows one at a time; one without a row in the current view is
    // skipped.
    const int row = rows->ViewRowOf(bm);
    if (row < 0) continue;
    if (Indicator) {
      Indicator->SetText(QString::asprintf("正在导出(%d / %d)", Indicator->Position(), Indicator->Max()));
      if (Indicator->Abort()) return;
    }
    // Cleared for each row, so that no field of the label before it goes out with this query.
    SessionParam.Clear();
    SessionParam.AddParamstr(GetRecordsetRowParamStr(*rows, row, FTableName));
    SessionParam.SetValue(LB("会话信息.操作表名"), FTableName);
    SessionParam.SetValue(LB("会话信息.操作名称"), LB("标签信息"));
    if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return;
    const QString name = VelCellText(*rows, row, FTableName + LB("_sLabelName"));
    const TVelRecordsetPtr layout = VarToRecordset(rstrs);
    const QByteArray bytes = layout && !layout->IsEmpty() && layout->HasField(LB("oContent"))
                                 ? layout->BytesAt(0, layout->FieldIndex(LB("oContent")))
                                 : QByteArray();
    // Yes goes on without a file for this record, No ends the export.
    if (bytes.isEmpty()) {
      if (VelDialogs::MessageBox(LB("未定义标签 ") + name + LB(" 的格式，是否继续导出下一个标签？"), LB("警告"), TVelMsgIcon::Warning,
                                 mbYes | mbNo) != mrYes)
        return;
      continue;
    }
    const QString path = folder.absoluteFilePath(VelSafeFileName(name, LB("标签名称")) + LB(".fr3"));
    // The file's directory must be the chosen folder itself, so a name that still led elsewhere
    // ends the export with an error. Both sides are canonical paths, as a folder reached through a
    // link would otherwise not compare equal.
    if (QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() != root)
      throw EVelError(LB("标签“%1”的文件不在所选的目录中。").arg(name));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file of that name intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
      throw EVelError(LB("无法写入文件 %1：%2").arg(path, file.errorString()));
    if (Indicator) Indicator->StepIt();
  }
}

TVelActionResult TLblLabelImport::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  const QStringList files = VelFileDialogs::OpenFileNames(nullptr, LB("导入"), LB("标签格式文件(*.fr3)|*.fr3"));
  if (files.isEmpty()) return result;
  ExecuteWithProgress(LB("导入..."), int(files.size()),
                      [this, files](TVelProgressIndicator* Indicator, QObject*) { ImportLabels(Indicator, files); });
  return result;
}

void TLblLabelImport::ImportLabels(TVelProgressIndicator* Indicator, const QStringList& Files) {
  Tcio_sys_data proxy(GlobalParam.GetValue(LB("帐套信息.帐套位置")).toString());
  for (const QString& file : Files) {
    if (Indicator) {
      Indicator->SetText(LB("正在导入 ") + file);
      if (Indicator->Abort()) return;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) throw EVelError(LB("无法打开文件 %1：%2").arg(file, in.errorString()));
    SessionParam.Clear();
    // Only the last suffix is cut: "A4.box.fr3" becomes the label "A4.box".
    SessionParam.SetValue(LB("sLabelName"), QFileInfo(file).completeBaseName());
    SessionParam.SetValue(LB("oContent"), in.readAll());
    SessionParam.SetValue(LB("会话信息.操作表名"), FTableName);
    SessionParam.SetValue(LB("会话信息.操作名称"), LB("增加"));
    if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return;
    // The answer to the insert is appended directly, which shows the new record without querying
    // the list again.
    if (DBGrid()) DBGrid()->GridAppendRecord(rstrs);
    if (Indicator) Indicator->StepIt();
  }
}
