/*
 * Shows the sub-folders of a chosen customisation folder as ticked nodes, previews the files of
 * the current node and hands the files of the ticked nodes to TVelCustomization. FRootPath is the
 * shared state: OpenFolder sets it, and until then FolderFiles returns an empty list. Preview and
 * load both go through FolderFiles and IsSkipped, so the list greys out exactly the names the load
 * leaves out. The load runs inside a progress window in two passes, first collecting paths and
 * then loading them one by one.
 */
#include "workflow/widgets/sys_customization_frm.h"

#include "base/VelError.h"
#include "core/VelProgressSink.h"
#include "core/widgets/VelInputDialogs.h"
#include "devtools/VelCustomization.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QResizeEvent>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QString CText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

Tfrm_sys_customization::Tfrm_sys_customization(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(CText("客户定制"));
  auto* layout = new QVBoxLayout(this);
  tlb_main = new QToolBar(this);
  tlb_main->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btn_open = tlb_main->addAction(CText("打开"));
  btn_load = tlb_main->addAction(CText("装入"));
  btn_exit = tlb_main->addAction(CText("关闭"));
  btn_exit->setToolTip(CText("关闭本操作画面"));
  btn_exit->setShortcut(QKeySequence(Qt::Key_Escape));
  layout->addWidget(tlb_main);
  spl_main = new QSplitter(Qt::Horizontal, this);
  tvDirectories = new QTreeWidget(spl_main);
  tvDirectories->setObjectName(QStringLiteral("tvDirectories"));
  tvDirectories->setHeaderHidden(true);
  tvDirectories->setUniformRowHeights(true);
  // With this policy Qt builds the context menu from the actions added to the widget itself, so
  // the two tick actions below need no menu object.
  tvDirectories->setContextMenuPolicy(Qt::ActionsContextMenu);
  pmi_SelectAll = new QAction(CText("全部选中"), tvDirectories);
  pmi_SelectNone = new QAction(CText("全部不选"), tvDirectories);
  tvDirectories->addAction(pmi_SelectAll);
  tvDirectories->addAction(pmi_SelectNone);
  lvFiles = new QTreeWidget(spl_main);
  lvFiles->setObjectName(QStringLiteral("lvFiles"));
  lvFiles->setHeaderHidden(true);
  lvFiles->setRootIsDecorated(false);
  lvFiles->setColumnCount(1);
  lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Index 1 is the file list: it takes the extra width when the window grows, while the folder
  // tree has stretch 0.
  spl_main->setStretchFactor(1, 1);
  layout->addWidget(spl_main, 1);
  connect(btn_open, &QAction::triggered, this, [this] { btn_openClick(); });
  connect(btn_load, &QAction::triggered, this, [this] { btn_loadClick(); });
  connect(btn_exit, &QAction::triggered, this, [this] { close(); });
  connect(pmi_SelectAll, &QAction::triggered, this, [this] { SetAllChecked(true); });
  connect(pmi_SelectNone, &QAction::triggered, this, [this] { SetAllChecked(false); });
  // The current item is null when the tree has none, for instance after a clear;
  // tvDirectoriesChange accepts that.
  connect(tvDirectories, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { tvDirectoriesChange(current); });
  resize(640, 420);
}

Tfrm_sys_customization::~Tfrm_sys_customization() = default;

bool Tfrm_sys_customization::FormInit() {
  if (!TVelForm::FormInit()) return false;
  tvDirectories->setStyleSheet(QStringLiteral("QTreeView::item { height: 16px; }"));
  return true;
}

// Expects a bare file name, not a path, because only the first character is tested. "Xa.txt" and
// "xa.txt" are skipped, "ax.txt" is not, and an empty name counts as skipped.
bool Tfrm_sys_customization::IsSkipped(const QString& FileName) {
  return FileName.isEmpty() || FileName.startsWith(QLatin1Char('!')) || FileName.startsWith(QLatin1Char('X')) ||
         FileName.startsWith(QLatin1Char('x'));
}

void Tfrm_sys_customization::OpenFolder(const QString& Folder) {
  // FolderFiles joins root and node name by plain concatenation, so the root must use "/" and end
  // with one: "D:/cust" becomes "D:/cust/".
  FRootPath = QDir::fromNativeSeparators(Folder);
  if (!FRootPath.endsWith(QLatin1Char('/'))) FRootPath += QLatin1Char('/');
  tvDirectories->clear();
  lvFiles->clear();
  const QFileInfoList entries = QDir(FRootPath).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& e : entries) {
    // A link may lead anywhere: only real folders below the chosen one.
    if (e.isSymLink() || !e.isDir()) continue;
    auto* node = new QTreeWidgetItem(tvDirectories, {e.fileName()});
    node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
    // Qt draws a check box only for an item that has a check state, so the flag alone would not
    // show one. Starting ticked means that a load takes in every listed folder unless the user
    // unticks some.
    node->setCheckState(0, Qt::Checked);
  }
}

// The node name must be a single path component. An empty name, ".", ".." or a name containing "/"
// gives an empty list, so the path stays directly below the root.
QStringList Tfrm_sys_customization::FolderFiles(const QString& NodeName) const {
  QStringList files;
  if (FRootPath.isEmpty() || NodeName.isEmpty() || NodeName.contains(QLatin1Char('/')) || NodeName == QLatin1String("..") ||
      NodeName == QLatin1String("."))
    return files;
  // The folder is looked up again here because the disk may have changed since OpenFolder listed
  // it; a folder gone or replaced by a link yields no files.
  const QFileInfo folder(FRootPath + NodeName);
  if (folder.isSymLink() || !folder.isDir()) return files;
  // Hidden and system files are asked for as well, so they are previewed and loaded like others.
  // The System filter can also bring in entries that are not regular files, which the test in the
  // loop drops.
  const QFileInfoList entries = QDir(folder.filePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& e : entries)
    if (!e.isSymLink() && e.isFile()) files << FRootPath + NodeName + QLatin1Char('/') + e.fileName();
  return files;
}

void Tfrm_sys_customization::btn_openClick() {
  QString folder = FRootPath;
  // When the dialog returns false, the root, the tree and the ticks stay as they were.
  if (!BrowseForFolder(CText("请选择客户定制目录"), folder)) return;
  OpenFolder(folder);
}

void Tfrm_sys_customization::btn_loadClick() {
  // The maximum starts as the number of folders, which fits the first pass; LoadCustomizationFiles
  // changes it to the number of files for the second.
  ExecuteWithProgressSecondary(CText("装入..."), tvDirectories->topLevelItemCount(), true,
                               [this](TVelProgressIndicator* indicator, QObject*) { LoadCustomizationFiles(indicator); });
}

void Tfrm_sys_customization::LoadCustomizationFiles(IVelProgressSink* Progress) {
  TVelCustomization loader(Progress);
  loader.SetGlobalParamStr(GlobalParamstr());
  QStringList queue;
  // First pass: ticks and folder contents are read now, so a file added after the preview is
  // loaded too. The position moves for unticked folders as well, since the maximum counts them.
  for (int i = 0; i < tvDirectories->topLevelItemCount(); ++i) {
    Progress->SetText(CText("正在准备需要装入的文件，已找到 %1 个").arg(queue.size()));
    // Cancelling during this pass leaves before any script has been loaded.
    if (Progress->Abort()) return;
    const QTreeWidgetItem* node = tvDirectories->topLevelItem(i);
    if (node->checkState(0) == Qt::Checked)
      for (const QString& file : FolderFiles(node->text(0)))
        if (!IsSkipped(QFileInfo(file).fileName())) queue << file;
    Progress->SetPosition(i + 1);
  }
  // The bar starts again on a new scale: with 3 folders holding 40 files it goes from 3 of 3 back
  // to 0 of 40.
  Progress->SetPosition(0);
  Progress->SetMax(int(queue.size()));
  for (int i = 0; i < queue.size(); ++i) {
    const QString& path = queue[i];
    Progress->SetSecondaryPosition(0);
    Progress->SetText(CText("正在装入 ") + path);
    // Cancelling takes effect between two files. Those already loaded are not undone here.
    if (Progress->Abort()) return;
    try {
      loader.LoadScript(path);
    } catch (const EVelError& e) {
      // Any answer but Yes ends the run; Yes falls through to the progress lines, so the failed
      // file counts as done and the next one follows. The two-argument arg() fills both places at
      // once, so a "%2" inside a path is not replaced by the message.
      if (VelDialogs::MessageBox(CText("在装载文件 %1 时发生错误：%2\r是否继续？").arg(path, e.Message()), CText("提示"),
                                 TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
        return;
    }
    Progress->SetSecondaryPosition(100);
    Progress->SetPosition(i + 1);
  }
}

void Tfrm_sys_customization::tvDirectoriesChange(QTreeWidgetItem* Node) {
  lvFiles->clear();
  if (!Node) return;
  for (const QString& file : FolderFiles(Node->text(0))) {
    const QString name = QFileInfo(file).fileName();
    auto* item = new QTreeWidgetItem(lvFiles, {name});
    // Skipped files stay visible but grey and marked, so the user can see why a file will not be
    // loaded. The mark is only in the item's text; the load reads names from the disk.
    if (IsSkipped(name)) {
      item->setText(0, name + CText("（跳过）"));
      item->setForeground(0, QBrush(Qt::gray));
    }
  }
  lvFilesResize();
}

void Tfrm_sys_customization::SetAllChecked(bool Checked) {
  for (int i = 0; i < tvDirectories->topLevelItemCount(); ++i)
    tvDirectories->topLevelItem(i)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

// Keeps the column 30 pixels narrower than the list and never negative: a width of 400 gives 370,
// a width of 20 gives 0.
void Tfrm_sys_customization::lvFilesResize() { lvFiles->setColumnWidth(0, std::max(0, lvFiles->width() - 30)); }

void Tfrm_sys_customization::resizeEvent(QResizeEvent* e) {
  TVelForm::resizeEvent(e);
  lvFilesResize();
}
