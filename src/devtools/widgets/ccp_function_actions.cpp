/*
 * Moves function scripts between TVelScriptManager and files on disk, and opens a function's
 * window for preview, as three toolbar buttons on a grid. Export and import share one shape:
 * Execute runs the inherited action, asks for a folder or for files, and hands ExecuteWithProgress
 * a lambda whose loop does the work. Both loops look at Abort before they touch an item and step
 * the bar after it, so a cancel keeps what is already done. Import also queries the catalogue row
 * of each uploaded script and appends it to the grid, while run creates a form from the class name
 * in the current row.
 */
#include "devtools/widgets/ccp_function_actions.h"

#include "base/VelError.h"
#include "core/VelConfiguration.h"
#include "core/cio_sys_data.h"
#include "core/widgets/VelForm.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelScript.h"
#include "devtools/VelScriptFiles.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace CcpFunctionActions {

QString FA(const char* utf8) { return QString::fromUtf8(utf8); }

// The highlighted rows of the action's grid.
QVector<TVelBookmark> SelectedRows(IVelActionGrid* Grid) {
  // The cast gives null for a missing grid or one of another class; the selection then counts as
  // empty and the export ends without asking for a folder.
  auto* grid = Grid ? qobject_cast<TVelDBGridEh*>(Grid->GridObject()) : nullptr;
  return grid ? grid->SelectedBookmarks() : QVector<TVelBookmark>();
}

}  // namespace CcpFunctionActions

TVelActionResult Tccp_function_export::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // This count only decides whether to go on and how long the bar is; ExportScripts reads the
  // selection again for itself.
  const int rows = int(CcpFunctionActions::SelectedRows(DBGrid()).size());
  if (rows == 0) return result;
  QString folder;
  if (!BrowseForFolder(CcpFunctionActions::FA("保存位置"), folder) || folder.isEmpty()) return result;
  folder = QDir::fromNativeSeparators(folder);
  ExecuteWithProgress(CcpFunctionActions::FA("导出..."), rows,
                      [this, folder](TVelProgressIndicator* Indicator, QObject*) { ExportScripts(Indicator, folder); });
  return result;
}

void Tccp_function_export::ExportScripts(TVelProgressIndicator* Indicator, const QString& Folder) {
  using CcpFunctionActions::FA;
  const TVelRecordsetPtr data = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  if (!data) return;
  for (const TVelBookmark& bookmark : CcpFunctionActions::SelectedRows(DBGrid())) {
    // A bookmark that cannot be reached is skipped, because AsString below reads whichever row is
    // current.
    if (!data->GotoBookmark(bookmark)) continue;
    const QString function = data->AsString(FA("sys_function_sFunction"));
    Indicator->SetText(FA("正在导出：") + function);
    if (Indicator->Abort()) return;
    TVelScriptManager scripts;
    scripts.SetGlobalParamstr(GlobalParamstr());
    const QString xml = scripts.Download(function);
    // Each script in the encoding its own declaration names, so the file
    // reads back as the same text; the name stays one file in the folder.
    const QByteArray bytes = VelEncodeScriptFile(xml, VelDeclaredEncoding(xml));
    const QString file = Folder + FA("/功能设计-") + VelRequireFileName(function) + FA(".txt");
    QSaveFile out(file);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed open,
    // a short write or a failed commit leaves an earlier file of that name as it was. The error
    // ends the whole export; files written for earlier rows stay.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
      throw EVelError(FA("无法写入文件 %1：%2").arg(file, out.errorString()));
    Indicator->StepIt();
  }
}

TVelActionResult Tccp_function_import::Execute(QVariant& rec) {
  using CcpFunctionActions::FA;
  const TVelActionResult result = TVelActionButton::Execute(rec);
  TVelConfigurationManager* config = VelConfiguration();
  const QString key = FA("Tccp_function_import");
  // The folder of the last import is kept in the application settings under this key; without a
  // configuration the dialog gets an empty start folder.
  const QString start = config ? config->AppSettings().GetSetting(key) : QString();
  const QStringList files = VelFileDialogs::OpenFileNames(QApplication::activeWindow(), FA("导入"), QString(), start);
  if (files.isEmpty()) return result;
  if (config) config->AppSettings().SetSetting(key, QFileInfo(files.first()).absolutePath());
  ExecuteWithProgress(FA("装入..."), int(files.size()),
                      [this, files](TVelProgressIndicator* Indicator, QObject*) { ImportScripts(Indicator, files); });
  return result;
}

void Tccp_function_import::ImportScripts(TVelProgressIndicator* Indicator, QStringList Files) {
  using CcpFunctionActions::FA;
  // The list is taken by value so it can be sorted here. With capitals ignored, "b.txt" comes
  // after "A.txt" but before "C.txt", and names that differ only in capitals keep the order in
  // which they were chosen.
  std::stable_sort(Files.begin(), Files.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  TVelScriptManager scripts;
  scripts.SetGlobalParamstr(GlobalParamstr());
  Tcio_sys_data proxy(GlobalParam.GetValue(FA("帐套信息.帐套位置")).toString());
  for (const QString& file : Files) {
    Indicator->SetText(FA("正在装入 ") + file);
    if (Indicator->Abort()) return;
    try {
      const TVelRecordsetPtr row = VarToRecordset(scripts.UploadFile(file));
      if (row && !row->IsEmpty()) {
        row->First();
        TVelParameters session;
        // The id is the stored row's number, never text from the file.
        session.SetValue(FA("wherestr"), FA("where sys_function.rid = %1").arg(row->AsInteger(FA("rid"))));
        session.SetValue(FA("会话信息.操作名称"), FA("查询"));
        int rstno = 0;
        QString rststr;
        QVariant rows;
        // The script is already uploaded at this point. Any result other than 1, or a missing
        // grid, only means that its row is not shown in the list.
        if (proxy.query(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rows) == 1 && DBGrid())
          DBGrid()->GridAppendRecord(rows);
      }
    } catch (const EVelError& e) {
      // Any answer but Yes ends the import, and files loaded before stay loaded. After Yes the
      // failed file still steps the bar, so the count matches the number of files.
      if (VelDialogs::MessageBox(e.Message() + FA("\r是否继续？"), FA("警告"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
        return;
    }
    Indicator->StepIt();
  }
}

TVelActionResult Tccp_function_run::Execute(QVariant& rec) {
  using CcpFunctionActions::FA;
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  // A separate parameter set built from the global string: the two values added below reach the
  // previewed window but not the button's own global parameters.
  TVelParameters params(GlobalParamstr());
  params.SetValue(FA("功能信息.所属系统"), DBGrid()->GridFieldValue(FA("sys_function_sSystem")).toString());
  params.SetValue(FA("功能信息.功能名称"), DBGrid()->GridFieldValue(FA("sys_function_sFunction")).toString());
  const QString className = DBGrid()->GridFieldValue(FA("sys_function_sClassName")).toString();
  TVelProgressInfo progress;
  progress.Show(FA("准备..."), 0, TVelProgressStyle::psMessage, false, false);
  progress.SetText(FA("正在准备进行功能的预览"));
  try {
    // Only registered windows: any other class gets the registry's refusal.
    std::unique_ptr<TVelForm> form = VelClassRegistry().Create<TVelForm>(className, static_cast<QWidget*>(nullptr), false);
    // The parameters go in before FormInit, so that they are there when the form sets itself up. A
    // form whose FormInit returns false is not shown.
    form->SetGlobalParamstr(params.Str());
    if (form->FormInit()) {
      progress.Hide();
      VelDialogs::ExecModal(form.get());
    }
  } catch (const EVelError& e) {
    // The form is owned inside the try block, so it is already destroyed when the message appears.
    progress.Hide();
    VelDialogs::ShowInfo(e.Message());
  }
  return result;
}
