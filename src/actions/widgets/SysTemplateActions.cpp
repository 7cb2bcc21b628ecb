/*
 * Runs the download and upload of template files from the toolbar. Each Execute first asks the
 * user for a folder or for files, then hands a loop to the progress window, which handles one
 * template per step and looks for a cancel before each. Both loops get their template manager
 * through VelActionTemplateManager, which fills the action's own pointer at the first call.
 */
#include "actions/widgets/SysTemplateActions.h"

#include "actions/widgets/VelInsertActions.h"
#include "actions/widgets/VelTemplateManager.h"
#include "core/widgets/VelInputDialogs.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString TaText(const char* utf8) { return QString::fromUtf8(utf8); }

// The selected rows of the grid; the current one when none is selected.
QVector<TVelBookmark> RowsToSave(IVelActionGrid* Grid) {
  if (!Grid) return {};
  // A grid object of another class makes the cast null, and an empty selection fails the second
  // test; both fall through to the current row.
  if (auto* grid = qobject_cast<TVelDBGridEh*>(Grid->GridObject()); grid && !grid->SelectedBookmarks().isEmpty())
    return grid->SelectedBookmarks();
  const TVelRecordsetPtr data = Grid->GridDataSet();
  const int row = Grid->GridCurrentRow();
  if (!data || row < 0 || row >= data->RecordCount()) return {};
  return {data->BookmarkAt(row)};
}

}  // namespace

// GlobalParamstr counts only at the call that makes the manager; later calls return the existing
// one and ignore it. Manager is assigned after Initialize, so an exception there leaves it empty
// and the next call starts afresh.
TVelTemplateManager& VelActionTemplateManager(std::unique_ptr<TVelTemplateManager>& Manager, const QVariant& GlobalParamstr) {
  if (!Manager) {
    auto made = std::make_unique<TVelTemplateManager>();
    made->SetGlobalParamStr(GlobalParamstr);
    made->Initialize();
    Manager = std::move(made);
  }
  return *Manager;
}

// Constructors and destructors are defined here because the header only forward-declares
// TVelTemplateManager, and unique_ptr needs the complete type to delete it.
TSysTemplateDownload::TSysTemplateDownload() = default;
TSysTemplateDownload::~TSysTemplateDownload() = default;

TVelActionResult TSysTemplateDownload::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // Must be set before DownloadTemplates runs, which builds its field names from it: table T gives
  // T_sTemplateName and T_rid.
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  // The dialog works on a copy, so a cancel keeps the folder of the last run in FDownloadPath.
  QString folder = FDownloadPath;
  if (!BrowseForFolder(TaText("请选择模板文件保存位置"), folder) || folder.isEmpty()) return result;
  FDownloadPath = QDir::fromNativeSeparators(folder);
  // DownloadTemplates appends the bare file name to this path, so the closing slash has to be
  // there.
  if (!FDownloadPath.endsWith(QLatin1Char('/'))) FDownloadPath += QLatin1Char('/');
  ExecuteWithProgress(TaText("保存..."), int(RowsToSave(DBGrid()).size()),
                      [this](TVelProgressIndicator* Indicator, QObject*) { DownloadTemplates(Indicator); });
  return result;
}

void TSysTemplateDownload::DownloadTemplates(TVelProgressIndicator* Indicator) {
  TVelTemplateManager& manager = VelActionTemplateManager(FTemplateManager, GlobalParamstr());
  const TVelRecordsetPtr data = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  if (!data) return;
  for (const TVelBookmark& bookmark : RowsToSave(DBGrid())) {
    // A selected record no longer in the view is passed over.
    if (data->ViewRowOf(bookmark) < 0) continue;
    data->GotoBookmark(bookmark);
    const QString name = data->AsString(FTableName + TaText("_sTemplateName"));
    if (Indicator) {
      Indicator->SetText(TaText("正在下载模板文件：") + name);
      if (Indicator->Abort()) break;
    }
    const QString fileName = VelTemplateFileName(name);
    if (fileName.isEmpty()) {
      VelDialogs::ShowWarning(TaText("模板名称“%1”不能作为文件名，没有下载。").arg(name));
    } else {
      const QString target = FDownloadPath + fileName;
      // The existence test comes first, so the question appears only for a file already there; any
      // answer but yes skips this template and the loop goes on.
      if (!QFileInfo::exists(target) ||
          VelDialogs::MessageBox(TaText("文件“%1”已经存在，是否替换？").arg(target), TaText("提示"), TVelMsgIcon::Question,
                                 mbYes | mbNo) == mrYes)
        manager.Download(data->AsInteger(FTableName + TaText("_rid")), target);
    }
    if (Indicator) Indicator->StepIt();
  }
}

TSysTemplateUpload::TSysTemplateUpload() = default;
TSysTemplateUpload::~TSysTemplateUpload() = default;

TVelActionResult TSysTemplateUpload::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QStringList files =
      VelFileDialogs::OpenFileNames(QApplication::activeWindow(), TaText("打开"), TaText("所有文件(*.*)|*.*"));
  if (files.isEmpty()) return result;
  ExecuteWithProgress(TaText("上传..."), int(files.size()),
                      [this, files](TVelProgressIndicator* Indicator, QObject*) { UploadTemplates(Indicator, files); });
  return result;
}

void TSysTemplateUpload::UploadTemplates(TVelProgressIndicator* Indicator, const QStringList& Files) {
  TVelTemplateManager& manager = VelActionTemplateManager(FTemplateManager, GlobalParamstr());
  for (const QString& file : Files) {
    if (Indicator) {
      Indicator->SetText(TaText("正在上传模板文件：") + QFileInfo(file).fileName());
      if (Indicator->Abort()) break;
    }
    // The row is appended only after a successful upload; a failed file does not stop the
    // remaining ones.
    if (manager.Upload(file, rstrs) && DBGrid()) DBGrid()->GridAppendRecord(rstrs);
    if (Indicator) Indicator->StepIt();
  }
}
