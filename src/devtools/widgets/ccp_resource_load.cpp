/*
 * Stores chosen files as rows of a table through the data service and lets the function window be
 * refreshed. Execute settles the table name, asks for the files and opens the progress window;
 * LoadFiles then hands them one at a time to LoadFile, which refills the shared SessionParam,
 * inserts the row and adds the returned data to the repository.
 */
#include "devtools/widgets/ccp_resource_load.h"

#include "base/VelError.h"
#include "core/VelConfiguration.h"
#include "core/cio_sys_data.h"
#include "editors/widgets/VelProgress.h"
#include "runtime/widgets/VelFunctionForm.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QFile>
#include <QFileInfo>

namespace {
QString RText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TVelActionResult Tccp_resource_load::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  // Read here because LoadFile clears SessionParam; FTableName carries the name across and is put
  // back for each file.
  FTableName = SessionParam.GetValue(RText("会话信息.操作表名")).toString().trimmed();
  if (FTableName.isEmpty()) FTableName = ActionTable();
  const QStringList files = ChooseFiles();
  if (files.isEmpty()) return result;
  ExecuteWithProgress(RText("装入..."), int(files.size()),
                      [&](TVelProgressIndicator* indicator, QObject*) { LoadFiles(files, indicator); });
  return result;
}

QStringList Tccp_resource_load::ChooseFiles() {
  TVelConfigurationManager* config = VelConfiguration();
  const QString key = ClassName();
  const QString start = config ? config->AppSettings().GetSetting(key) : QString();
  const QStringList files = VelFileDialogs::OpenFileNames(nullptr, RText("打开"), RText("所有文件(*.*)|*.*"), start);
  // The folder of the first file stands for the whole choice; a cancelled dialog leaves the
  // setting alone.
  if (!files.isEmpty() && config) config->AppSettings().SetSetting(key, QFileInfo(files.front()).absolutePath());
  return files;
}

void Tccp_resource_load::LoadFile(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) throw EVelError(RText("不能读取文件 %1：%2").arg(Path, file.errorString()));
  const QByteArray content = file.readAll();
  const QFileInfo info(Path);
  // Only the last suffix is cut: "icon-SYS-a.b.png" gives kind "icon" and system "SYS". For
  // "logo.png" the kind is "logo" and the system is empty, since value(1) past the end returns an
  // empty string.
  const QStringList parts = info.completeBaseName().split(QLatin1Char('-'));
  // Kind and system of this file only: a name with fewer parts never
  // keeps the system of the file before it.
  SessionParam.Clear();
  SessionParam.SetValue(RText("sKind"), parts.value(0).trimmed());
  SessionParam.SetValue(RText("sSystem"), parts.value(1).trimmed());
  SessionParam.SetValue(RText("sName"), info.fileName());
  SessionParam.SetValue(RText("oContent"), content);
  SessionParam.SetValue(RText("会话信息.操作表名"), FTableName);
  SessionParam.SetValue(RText("会话信息.操作名称"), RText("增加"));
  Tcio_sys_data proxy(Location());
  proxy.SetSilenceMode(true);
  // Any result but 1 is a failure, raised with the service's own text so that LoadFiles can show
  // it.
  if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) throw EVelError(rststr);
  if (TVelDBGridEh* grid = VelActionRecordGrid(*this)) VelRequireGridColumns(*grid, rstrs);
  AddToRepository(rstrs);
}

void Tccp_resource_load::LoadFiles(const QStringList& Files, IVelProgressSink* Progress) {
  int done = 0;
  for (const QString& path : Files) {
    Progress->SetText(RText("正在装入 ") + path);
    if (Progress->Abort()) return;
    // Caught per file, so the rows stored before a failure stay and the user may go on. A failed
    // file still moves the progress.
    try {
      LoadFile(path);
    } catch (const EVelError& e) {
      if (VelDialogs::MessageBox(e.Message() + QLatin1Char('\r') + RText("是否继续？"), RText("提示"), TVelMsgIcon::Warning,
                                 mbYes | mbNo) != mrYes)
        return;
    }
    Progress->SetPosition(++done);
  }
}

TVelActionResult Tccp_resource_refresh::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  // The form is looked for among the grid's parents. Without a grid or such a parent the search
  // ends at null and nothing is refreshed.
  QObject* o = DBGrid() ? DBGrid()->GridObject() : nullptr;
  while (o && !qobject_cast<TVelFunctionForm*>(o)) o = o->parent();
  if (auto* form = qobject_cast<TVelFunctionForm*>(o)) form->Refresh();
  return result;
}
