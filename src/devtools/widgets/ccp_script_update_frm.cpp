/*
 * Brings chosen script files up to date and writes the results under the same names into a folder
 * the user picks. The list widget is the only store of the choice: SetFiles puts the full paths
 * and ticks into its items, and UpdateScripts reads both back from there. The button handler makes
 * sure that something is ticked and that SavedPath is set before the run starts.
 */
#include "devtools/widgets/ccp_script_update_frm.h"

#include "base/VelError.h"
#include "core/VelConfiguration.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelScript.h"
#include "devtools/VelScriptFiles.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSaveFile>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace CcpScriptUpdateFrm {

QString US(const char* utf8) { return QString::fromUtf8(utf8); }

// The folder files were last opened from is kept under the window's class name.
const char* const kSettingKey = "Tfrm_ccp_script_update";

}  // namespace CcpScriptUpdateFrm

using namespace CcpScriptUpdateFrm;

Tfrm_ccp_script_update::Tfrm_ccp_script_update(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(US("脚本升级"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tb_button = new QToolBar(this);
  btn_open = new QToolButton(tb_button);
  btn_open->setText(US("打开"));
  btn_migrate = new QToolButton(tb_button);
  btn_migrate->setText(US("升级"));
  btn_exit = new QToolButton(tb_button);
  btn_exit->setText(US("关闭"));
  btn_exit->setToolTip(US("关闭本操作画面"));
  for (QToolButton* b : {btn_open, btn_migrate, btn_exit}) tb_button->addWidget(b);
  layout->addWidget(tb_button);
  lvItems = new QListWidget(this);
  layout->addWidget(lvItems);
  chkSelectAll = new QCheckBox(US("全选"), this);
  // Matches SetFiles, which ticks each new item.
  chkSelectAll->setChecked(true);
  layout->addWidget(chkSelectAll);
  connect(btn_open, &QToolButton::clicked, this, [this] { btn_openClick(); });
  connect(btn_migrate, &QToolButton::clicked, this, [this] { btn_migrateClick(); });
  connect(btn_exit, &QToolButton::clicked, this, &QWidget::close);
  // The clicked signal comes from the user's action and not from setChecked, so code can set the
  // box without changing the items.
  connect(chkSelectAll, &QCheckBox::clicked, this, [this] { chkSelectAllClick(); });
  resize(560, 420);
}

Tfrm_ccp_script_update::~Tfrm_ccp_script_update() = default;

bool Tfrm_ccp_script_update::FormInit() {
  if (!TVelForm::FormInit()) return false;
  // The target folder is remembered between runs of the window but not across a new FormInit.
  SavedPath.clear();
  return true;
}

void Tfrm_ccp_script_update::btn_openClick() {
  TVelConfigurationManager* config = VelConfiguration();
  const QString start = config ? config->AppSettings().GetSetting(US(kSettingKey)) : QString();
  const QStringList files = VelFileDialogs::OpenFileNames(this, US("打开"), QString(), start);
  if (files.isEmpty()) return;
  SetFiles(files);
  if (config) {
    // Only the folder of the first file is kept, as the start of the next dialog.
    config->AppSettings().SetSetting(US(kSettingKey), QFileInfo(files.first()).absolutePath());
    config->Save();
  }
}

void Tfrm_ccp_script_update::SetFiles(const QStringList& Files) {
  // A new choice replaces the list; it is not added to it.
  lvItems->clear();
  for (const QString& f : Files) {
    // The text shown is also the path that UpdateScripts opens, so shortening it for display would
    // break the run.
    auto* item = new QListWidgetItem(QDir::toNativeSeparators(QFileInfo(f).absoluteFilePath()), lvItems);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // The flag alone shows no box; Qt draws one only when the item has a check state.
    item->setCheckState(Qt::Checked);
  }
}

void Tfrm_ccp_script_update::chkSelectAllClick() {
  const Qt::CheckState state = chkSelectAll->isChecked() ? Qt::Checked : Qt::Unchecked;
  for (int i = 0; i < lvItems->count(); ++i) lvItems->item(i)->setCheckState(state);
}

void Tfrm_ccp_script_update::btn_migrateClick() {
  bool any = false;
  for (int i = 0; i < lvItems->count(); ++i) any = any || lvItems->item(i)->checkState() == Qt::Checked;
  if (!any) {
    VelDialogs::ShowInfo(US("请选中需要进行升级的脚本。"));
    return;
  }
  QString folder = SavedPath;
  if (!BrowseForFolder(US("请选择脚本的保存位置"), folder) || folder.isEmpty()) return;
  SavedPath = QDir::fromNativeSeparators(folder);
  // The maximum is the number of all items, since UpdateScripts takes a step for unticked ones
  // too.
  ExecuteWithProgress(US("脚本升级"), lvItems->count(),
                      [this](TVelProgressIndicator* Indicator, QObject*) { UpdateScripts(Indicator); });
}

void Tfrm_ccp_script_update::UpdateScripts(TVelProgressIndicator* Indicator) {
  TVelScriptManager scripts;
  scripts.SetGlobalParamstr(GlobalParamstr());
  // Ends with a slash because the file name is appended directly; the same text goes to
  // scripts.Update as its folder.
  const QString folder = SavedPath + QLatin1Char('/');
  for (int i = 0; i < lvItems->count(); ++i) {
    Indicator->SetText(US("正在进行脚本的迁移 (%1 / %2)").arg(Indicator->Position()).arg(Indicator->Max()));
    if (Indicator->Abort()) return;
    const QListWidgetItem* item = lvItems->item(i);
    if (item->checkState() == Qt::Checked) {
      const QString source = QDir::fromNativeSeparators(item->text());
      QFile in(source);
      // There is no question per file here: an error leaves the loop and ends the run, and the
      // files written before it stay.
      if (!in.open(QIODevice::ReadOnly)) throw EVelError(US("无法读取文件 %1：%2").arg(source, in.errorString()));
      TVelTextEncoding encoding;
      // The encoding found in reading is used again for writing, so the new file keeps that of its
      // source.
      const QString text = VelDecodeScriptFile(in.readAll(), &encoding);
      // Closed before writing, because the chosen folder may be the source's own. The commit then
      // replaces this very file, which Windows can refuse while it is open.
      in.close();
      const QString target = folder + QFileInfo(source).fileName();
      const QByteArray bytes = VelEncodeScriptFile(scripts.Update(text, folder), encoding);
      // QSaveFile writes to a temporary file and puts it in place only on commit. When opening,
      // writing or committing fails, an existing target keeps its old content, and a short write
      // counts as a failure.
      QSaveFile out(target);
      if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw EVelError(US("无法写入文件 %1：%2").arg(target, out.errorString()));
    }
    Indicator->StepIt();
  }
}
