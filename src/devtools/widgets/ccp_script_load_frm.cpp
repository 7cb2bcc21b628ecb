/*
 * Collects systems from configuration files in a check tree and replaces the definitions of the
 * ticked ones with the files of their design folders. OpenConfig builds the nodes and keeps each
 * system's data in FInfos, which is what tells a system node from a mere heading. LoadSystems
 * works in two passes: it first gathers the files of all ticked systems, then writes the menu data
 * and, system by system, deletes the old definitions and loads the files.
 */
#include "devtools/widgets/ccp_script_load_frm.h"

#include "base/VelError.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/VelConfiguration.h"
#include "core/VelParameters.h"
#include "core/cio_sys_design.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QAction>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace CcpScriptLoadFrm {

QString SL(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kConfigFolderKey = "打包配置文件目录";

// The child of Parent (a top-level node when Parent is null) whose text
// equals Text ignoring capitals; null when there is none.
TVelTreeNode* FindSystemNode(TVelCheckBoxTreeView* tree, TVelTreeNode* parent, const QString& text) {
  // Capitals are ignored so that systems spelled differently in several configuration files meet
  // in one node, which keeps the spelling it was first given.
  TVelTreeNode* node = parent ? parent->getFirstChild() : tree->Items()->GetFirstNode();
  for (; node; node = node->getNextSibling())
    if (node->Text().compare(text, Qt::CaseInsensitive) == 0) return node;
  return nullptr;
}

// The systems to load: their info and their files.
struct TSystemFiles {
  // A copy, so the second pass of LoadSystems does not depend on pointers into FInfos.
  TVelSystemConfigInfo Info;
  QStringList Files;
};

}  // namespace CcpScriptLoadFrm

using namespace CcpScriptLoadFrm;

Tfrm_ccp_script_load::Tfrm_ccp_script_load(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(SL("系统构建"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tb_button = new QToolBar(this);
  btn_open = new QToolButton(tb_button);
  btn_open->setText(SL("打开"));
  btn_load = new QToolButton(tb_button);
  btn_load->setText(SL("装入"));
  btn_exit = new QToolButton(tb_button);
  btn_exit->setText(SL("关闭"));
  btn_exit->setToolTip(SL("关闭本操作画面"));
  btn_exit->setShortcut(QKeySequence(Qt::Key_Escape));
  for (QToolButton* b : {btn_open, btn_load, btn_exit}) tb_button->addWidget(b);
  layout->addWidget(tb_button);
  Splitter1 = new QSplitter(this);
  tvDirectories = new TVelCheckBoxTreeView(Splitter1);
  tvDirectories->setHeaderHidden(true);
  tvDirectories->setStyleSheet(SL("QTreeView::item { height: 16px; }"));
  tvDirectories->setContextMenuPolicy(Qt::CustomContextMenu);
  lvFiles = new QListWidget(Splitter1);
  Splitter1->addWidget(tvDirectories);
  Splitter1->addWidget(lvFiles);
  layout->addWidget(Splitter1);
  PopupMenu1 = new QMenu(this);
  pmi_SelectAll = PopupMenu1->addAction(SL("全部选中"));
  pmi_SelectNone = PopupMenu1->addAction(SL("全部不选"));
  connect(tvDirectories, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu1->popup(tvDirectories->viewport()->mapToGlobal(p)); });
  // Follows the current item rather than clicks, so moving through the tree by keyboard also
  // renews the file list.
  connect(tvDirectories, &QTreeWidget::currentItemChanged, this, [this] { tvDirectoriesChange(); });
  connect(pmi_SelectAll, &QAction::triggered, this, [this] { pmi_SelectAllClick(); });
  connect(pmi_SelectNone, &QAction::triggered, this, [this] { pmi_SelectNoneClick(); });
  connect(btn_open, &QToolButton::clicked, this, [this] { btn_openClick(); });
  connect(btn_load, &QToolButton::clicked, this, [this] { btn_loadClick(); });
  connect(btn_exit, &QToolButton::clicked, this, &QWidget::close);
  resize(720, 480);
}

Tfrm_ccp_script_load::~Tfrm_ccp_script_load() = default;

bool Tfrm_ccp_script_load::FormInit() { return TVelForm::FormInit(); }

void Tfrm_ccp_script_load::btn_openClick() {
  TVelConfigurationManager* config = VelConfiguration();
  const QString start = config ? config->AppSettings().GetSetting(SL(kConfigFolderKey)) : QString();
  const QString file = VelFileDialogs::OpenFileName(this, SL("打开"), SL("打包配置文件(*.txt)"), start);
  if (file.isEmpty()) return;
  // Kept before the file is read, so the folder is remembered even when OpenConfig fails.
  if (config) {
    config->AppSettings().SetSetting(SL(kConfigFolderKey), QFileInfo(file).absolutePath());
    config->Save();
  }
  try {
    OpenConfig(file);
  } catch (const EVelError& e) {
    VelDialogs::ShowError(e.Message());
  }
}

void Tfrm_ccp_script_load::OpenConfig(const QString& FileName) {
  // The whole file is read before the first node is made; an error raised in reading leaves the
  // tree as it was.
  for (const TVelSystemConfig& system : VelReadSystemConfigs(FileName)) {
    TVelTreeNode* node = nullptr;
    // "A\B" finds or makes A, then B below it. The info goes to B alone, and A stays a heading
    // unless a system of that name is configured too.
    for (const QString& part : system.Name.split(QLatin1Char('\\'))) {
      TVelTreeNode* child = FindSystemNode(tvDirectories, node, part);
      if (!child) {
        child = tvDirectories->Items()->AddChild(node, part);
        tvDirectories->SetCheckState(child, csUnchecked);
      }
      node = child;
    }
    if (!node) continue;
    // Opening a system that is already in the tree replaces its info, so the file opened last
    // decides target, path and kind.
    FInfos.insert(node, TVelSystemConfigInfo{system.Target, system.Name, system.Path, system.Kind});
    tvDirectories->SetCheckState(node, csChecked);
  }
  tvDirectories->expandAll();
}

const TVelSystemConfigInfo* Tfrm_ccp_script_load::InfoOf(TVelTreeNode* Node) const {
  // The pointer leads into the hash and must not be kept across an insert, which may move the
  // entries.
  auto it = FInfos.constFind(Node);
  return it == FInfos.constEnd() ? nullptr : &it.value();
}

void Tfrm_ccp_script_load::tvDirectoriesChange() {
  lvFiles->clear();
  TVelTreeNode* node = tvDirectories->Selected();
  const TVelSystemConfigInfo* info = node ? InfoOf(node) : nullptr;
  // A heading has no folder of its own, so its file list stays empty.
  if (!info) return;
  // The node's own design folder: the files of its kind folders.
  for (const QString& file : VelDesignFolderFiles(info->FPath)) lvFiles->addItem(file);
}

void Tfrm_ccp_script_load::btn_loadClick() {
  int nodes = 0;
  // Ticked or not, each node is counted, because the first pass of LoadSystems takes one step per
  // node.
  for (TVelTreeNode* n = tvDirectories->Items()->GetFirstNode(); n; n = n->GetNext()) ++nodes;
  ExecuteWithProgressSecondary(SL("装入..."), nodes, true,
                               [this](TVelProgressIndicator* Indicator, QObject*) { LoadSystems(Indicator); });
}

void Tfrm_ccp_script_load::LoadSystems(TVelProgressIndicator* Indicator) {
  // Every ticked system's files are found first: stopping here has
  // changed nothing.
  QVector<TSystemFiles> systems;
  int found = 0;
  for (TVelTreeNode* n = tvDirectories->Items()->GetFirstNode(); n; n = n->GetNext()) {
    Indicator->SetText(SL("正在准备需要装入的文件，已找到 %1 个").arg(found));
    if (Indicator->Abort()) return;
    const TVelSystemConfigInfo* info = InfoOf(n);
    // The check state of a heading is not looked at; only nodes with info can add files.
    if (info && TVelCheckBoxTreeView::StateOf(n) == csChecked) {
      systems << TSystemFiles{*info, VelDesignFolderFiles(info->FPath)};
      found += int(systems.last().Files.size());
    }
    Indicator->StepIt();
  }
  // The bar starts again with files as its unit. With 5 nodes and two ticked systems of 4 and 6
  // files it first runs to 5, then from 0 to 10.
  Indicator->SetPosition(0);
  Indicator->SetMax(found);
  TVelScriptLoader loader(Indicator);
  loader.SetGlobalParamstr(GlobalParamstr());
  Indicator->SetText(SL("正在装载产品配置信息"));
  // Written for all ticked systems before the first deletion, including those without files that
  // the loop below passes over.
  for (const TSystemFiles& s : systems) loader.WriteMenuInfo(s.Info.FName, s.Info.FTarget, s.Info.FKind);
  Tcio_sys_design design(GlobalParam->GetValue(SL("帐套信息.帐套位置")).toString());
  for (const TSystemFiles& s : systems) {
    // A system without files keeps its definitions; one the server will not
    // delete (its message shown) is not loaded over.
    if (s.Files.isEmpty()) continue;
    TVelParameters session;
    session.SetValue(SL("sSystem"), s.Info.FTarget);
    session.SetValue(SL("sMenuCaption"), s.Info.FName);
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    // The old definitions must go before the first file is loaded, or the deletion would take the
    // new ones with it. Deleting system by system means that a stopped run has not yet touched the
    // definitions of later systems, while the current one holds just the files loaded so far.
    if (design.DeleteSystem(GlobalParamstr(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) != 1) continue;
    for (const QString& file : s.Files) {
      Indicator->SetSecondaryPosition(0);
      Indicator->SetText(SL("正在装入 ") + file);
      if (Indicator->Abort()) return;
      // A skipped file still takes its step below, because it was counted in the maximum.
      if (!VelIsSkippedDesignFile(file)) {
        try {
          loader.Load(file);
        } catch (const EVelError& e) {
          // Yes goes on with the next file of the same system; any other answer ends the whole
          // run, not just this system.
          if (VelDialogs::MessageBox(SL("在装载文件 ") + file + SL(" 时发生错误：") + e.Message() + SL("\r是否继续？"), SL("警告"),
                                     TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
            return;
        }
      }
      // Fills the second bar also for a file that was skipped or failed, where the loader did not
      // bring it to its end.
      Indicator->SetSecondaryPosition(Indicator->SecondaryMax());
      Indicator->StepIt();
    }
  }
}

void Tfrm_ccp_script_load::SetAllChecked(bool Checked) {
  // Headings are set as well, which has no effect on loading since they carry no info.
  for (TVelTreeNode* n = tvDirectories->Items()->GetFirstNode(); n; n = n->GetNext())
    tvDirectories->SetCheckState(n, Checked ? csChecked : csUnchecked);
}

void Tfrm_ccp_script_load::pmi_SelectAllClick() { SetAllChecked(true); }

void Tfrm_ccp_script_load::pmi_SelectNoneClick() { SetAllChecked(false); }
