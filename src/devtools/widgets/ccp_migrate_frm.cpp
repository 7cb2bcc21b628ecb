/*
 * Turns the caption paths of the function catalogue into a check tree and writes a design script
 * for each ticked function. FormInit runs LoadFunctions, which fills the tree, DataSet and
 * NodeValues. A click on the migrate button reduces NodeValues to the ticked codes in
 * MigratingFunctions and asks for a folder, and MigrateScripts then finds each code in DataSet
 * again to build its file name. DataSet must therefore stay loaded after the tree is built, and
 * the node pointers in NodeValues are good only while the tree keeps those nodes.
 */
#include "devtools/widgets/ccp_migrate_frm.h"

#include "base/VelError.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/cio_sys_query.h"
#include "core/utl_public.h"
#include "core/widgets/VelInputDialogs.h"
#include "devtools/VelScriptConverter.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"

#include <QDir>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace CcpMigrateFrm {

QString MS(const char* utf8) { return QString::fromUtf8(utf8); }

// Counted on the full path, system included: a plain system with a plain caption already uses two
// parts.
const int kMaxDepth = 10;

// The child of Parent (a top-level node when Parent is null) with exactly
// that text; null when there is none.
TVelTreeNode* FindChild(TVelCheckBoxTreeView* tree, TVelTreeNode* parent, const QString& text) {
  // Only direct children are compared and capitals count, so the same text under two parents, or
  // "Sales" beside "sales", gives separate nodes.
  TVelTreeNode* node = parent ? parent->getFirstChild() : tree->Items()->GetFirstNode();
  for (; node; node = node->getNextSibling())
    if (node->Text() == text) return node;
  return nullptr;
}

}  // namespace CcpMigrateFrm

using namespace CcpMigrateFrm;

Tfrm_ccp_migrate::Tfrm_ccp_migrate(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(MS("脚本迁移"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tb_button = new QToolBar(this);
  btn_migrate = new QToolButton(tb_button);
  btn_migrate->setText(MS("迁移"));
  btn_exit = new QToolButton(tb_button);
  btn_exit->setText(MS("关闭"));
  btn_exit->setToolTip(MS("关闭本操作画面"));
  tb_button->addWidget(btn_migrate);
  tb_button->addWidget(btn_exit);
  layout->addWidget(tb_button);
  tvItems = new TVelCheckBoxTreeView(this);
  tvItems->setHeaderHidden(true);
  tvItems->setStyleSheet(MS("QTreeView::item { height: 16px; }"));
  layout->addWidget(tvItems);
  connect(btn_migrate, &QToolButton::clicked, this, [this] { btn_migrateClick(); });
  connect(btn_exit, &QToolButton::clicked, this, &QWidget::close);
  // Set before the window is used, so a caller can put in another factory after construction; each
  // run asks it for one new converter.
  ConverterFactory = [] { return std::make_unique<TVelScriptConverter>(); };
  resize(420, 520);
}

Tfrm_ccp_migrate::~Tfrm_ccp_migrate() = default;

bool Tfrm_ccp_migrate::FormInit() {
  if (!TVelForm::FormInit()) return false;
  SavedPath.clear();
  ExecuteWithProgress(MS("初始化"), 0, [this](TVelProgressIndicator* Indicator, QObject*) { LoadFunctions(Indicator); });
  return true;
}

void Tfrm_ccp_migrate::LoadFunctions(TVelProgressIndicator* Indicator) {
  Indicator->SetText(MS("正在读取功能定义"));
  Tcio_sys_query proxy(GlobalParam->GetValue(MS("帐套信息.帐套位置")).toString());
  TVelParameters session;
  session.SetValue(MS("SqlStr"),
                   MS(" SELECT  orderno, sSystem, sFunction, sCaption  FROM    sys_function   ORDER BY orderno     "));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.QueryBySQL(GlobalParamstr(), session.Str(), session.Str(), rstno, rststr, rstrs) == 0) return;
  DataSet = VarToRecordset(rstrs);
  if (!DataSet) return;
  // The sort decides the look of the tree: a node is made by the first function that needs it, so
  // siblings stand in the order of their lowest orderno.
  DataSet->SetSort(MS("orderno"));
  Indicator->SetMax(DataSet->RecordCount());
  for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
    Indicator->SetText(MS("正在读取功能定义 (%1 / %2)").arg(Indicator->Position()).arg(Indicator->Max()));
    if (Indicator->Abort()) return;
    // A catalogue caption is the function's own: it stands under its system.
    QString caption = DataSet->AsString(MS("sCaption"));
    // System "A" with caption "B" becomes "A\B", while a caption "A\B" is taken as it is.
    if (!caption.contains(QLatin1Char('\\'))) caption = DataSet->AsString(MS("sSystem")) + QLatin1Char('\\') + caption;
    QStringList parts;
    SplitText(caption, QLatin1Char('\\'), parts);
    // Ten parts pass and eleven raise, before a node of this caption is made.
    if (parts.size() > kMaxDepth) throw EVelError(MS("目录层次过深。"));
    TVelTreeNode* parent = nullptr;
    for (int i = 0; i < parts.size(); ++i) {
      // An empty part adds no level; the next part goes under the same parent.
      if (parts.at(i).isEmpty()) continue;
      TVelTreeNode* node = FindChild(tvItems, parent, parts.at(i));
      if (!node) {
        node = tvItems->Items()->AddChild(parent, parts.at(i));
        tvItems->SetCheckState(node, csUnchecked);
      }
      parent = node;
      // Functions with the same path share one node, so a single tick chooses them all. A
      // function's node may also be the parent of others.
      if (i == parts.size() - 1) NodeValues << qMakePair(DataSet->AsString(MS("sFunction")), node);
    }
    Indicator->StepIt();
  }
}

void Tfrm_ccp_migrate::btn_migrateClick() {
  MigratingFunctions.clear();
  // Any state other than csChecked leaves the function out. The codes keep the orderno order of
  // loading.
  for (const auto& [function, node] : NodeValues)
    if (TVelCheckBoxTreeView::StateOf(node) == csChecked) MigratingFunctions << function;
  if (MigratingFunctions.isEmpty()) {
    VelDialogs::ShowInfo(MS("没有需要进行脚本迁移的功能。"));
    return;
  }
  QString folder = SavedPath;
  if (!BrowseForFolder(MS("请选择脚本的保存位置"), folder) || folder.isEmpty()) return;
  // Changed only after a folder is chosen, so a cancelled dialog keeps the earlier one.
  // MigrateScripts appends "/" and the file name, hence the forward slashes.
  SavedPath = QDir::fromNativeSeparators(folder);
  ExecuteWithProgress(MS("脚本迁移"), int(MigratingFunctions.size()),
                      [this](TVelProgressIndicator* Indicator, QObject*) { MigrateScripts(Indicator); });
}

void Tfrm_ccp_migrate::MigrateScripts(TVelProgressIndicator* Indicator) {
  std::unique_ptr<TVelScriptConverter> converter = ConverterFactory();
  converter->SetGlobalParamstr(GlobalParamstr());
  for (const QString& code : MigratingFunctions) {
    Indicator->SetText(MS("正在进行脚本的迁移 (%1 / %2)").arg(Indicator->Position()).arg(Indicator->Max()));
    if (Indicator->Abort()) return;
    // Locate also moves DataSet to the row that the name below is built from. A code that is not
    // found is passed over but still counts in the progress.
    if (DataSet && DataSet->Locate(MS("sFunction"), code, false)) {
      // With orderno 7 and function "F1" the file is "功能设计-0007-F1.txt", provided
      // VelRequireFileName returns the code unchanged. Four digits are a minimum: 12345 is written
      // in full.
      const QString function = DataSet->AsString(MS("sFunction"));
      // The code is made one file name, so no name writes outside the folder.
      const QString file = SavedPath + MS("/功能设计-") +
                           QStringLiteral("%1").arg(DataSet->AsInteger(MS("orderno")), 4, 10, QLatin1Char('0')) +
                           QLatin1Char('-') + VelRequireFileName(function) + MS(".txt");
      converter->Convert(function, file);
    }
    Indicator->StepIt();
  }
}
