/*
 * Lets the user tick functions in a tree built from the deployed paths. FormInit fetches the
 * deploy rows and passes them to BuildTree, which leaves out what Granted refuses and merges paths
 * with common beginnings into shared nodes. NodeValues links function names to their nodes:
 * BuildTree fills it, and CheckedItems turns it round to translate ticks back into names. Names to
 * be ticked at the start must be set before FormInit, since they are applied while the nodes are
 * made.
 */
#include "runtime/widgets/sys_function_sel_frm.h"

#include "base/VelError.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/cio_sys_system.h"
#include "editors/widgets/VelImageList.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

namespace {
// Limits the parts of a path and also sizes the per-level array in BuildTree, so the check on the
// path length keeps that array's index in range.
constexpr int kFunctionSelMaxLevels = 10;
}  // namespace

Tfrm_sys_function_sel::Tfrm_sys_function_sel(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_function_sel"));
  setWindowTitle(QStringLiteral("功能选择"));
  resize(432, 430);
  auto* layout = new QVBoxLayout(this);
  tvItems = new TVelCheckBoxTreeView(this);
  tvItems->setObjectName(QStringLiteral("tvItems"));
  tvItems->setHeaderHidden(true);
  tvItems->SetShowCount(false);
  layout->addWidget(tvItems, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_ok->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  buttons->addWidget(btn_ok);
  buttons->addWidget(BitBtn2);
  layout->addLayout(buttons);
  // The buttons only set the modal result. CheckedItems does not look at it, so a caller has to
  // test for mrOk before taking the ticks.
  connect(btn_ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

Tfrm_sys_function_sel::~Tfrm_sys_function_sel() = default;

bool Tfrm_sys_function_sel::FormInit() {
  const bool result = TVelForm::FormInit();
  Tcio_sys_system proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // A zero result, or an answer that is no recordset, leaves the tree empty; FormInit returns the
  // base form's result either way.
  if (proxy.GetDeploys(GlobalParamstr(), QVariant(), QVariant(), rstno, rststr, rstrs) != 0) {
    if (TVelRecordsetPtr deploys = VarToRecordset(rstrs)) {
      ExecuteWithProgress(QStringLiteral("初始化"), deploys->RecordCount(),
                          [&](TVelProgressIndicator* progress, QObject*) { BuildTree(*deploys, progress); });
    }
  }
  for (QPushButton* b : {btn_ok, BitBtn2}) b->setToolTip(b->text());
  VelLoadButtonGlyphs(this, GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString());
  return result;
}

// Two separate tests: the deploy path against the grant manager, then the function name against
// the session's catalogue. Each applies when its source is present, and one refusal is enough.
bool Tfrm_sys_function_sel::Granted(const QString& Path, const QString& Function) const {
  if (TVelGrantManager* grants = VelGrantManager())
    if (!grants->HasGrant(Path, false)) return false;
  // The session's catalogue holds only the functions the user may use.
  if (TVelGlobalObjects* objects = VelGlobalObjects()) {
    TVelRecordsetPtr functions = objects->Functions();
    if (functions && VelFindRow(*functions, QStringLiteral("sFunction"), Function) < 0) return false;
  }
  return true;
}

// Walks each path from the root, reusing a node with the same text under the same parent and
// making the rest. For "A\B" followed by "A\C", A is made once and gets the children B and C.
void Tfrm_sys_function_sel::BuildTree(TVelRecordset& Deploys, TVelProgressIndicator* Progress) {
  TVelTreeNodes* nodes = tvItems->Items();
  // The node last made at each level is tried first.
  std::array<TVelTreeNode*, kFunctionSelMaxLevels + 1> last{};
  const int count = Deploys.RecordCount();
  int row = 0;
  for (Deploys.First(); !Deploys.Eof(); Deploys.Next(), ++row) {
    if (Progress) {
      Progress->SetText(QStringLiteral("正在读取功能定义 (%1 / %2)").arg(row + 1).arg(count));
      // Stopping here keeps the nodes made so far.
      if (Progress->Abort()) break;
    }
    const QString path = Deploys.AsString(QStringLiteral("sName"));
    // A prefix test, so the desktop's entry and the paths below it are both skipped.
    if (path.trimmed().startsWith(QStringLiteral("个人桌面"), Qt::CaseInsensitive)) continue;
    const QString function = Deploys.AsString(QStringLiteral("sFunction"));
    if (!Granted(path, function)) {
      if (Progress) Progress->StepIt();
      continue;
    }
    QStringList parts = path.split(QLatin1Char('\\'));
    for (QString& part : parts) part = part.trimmed();
    // Ten parts pass, eleven raise, before any node of this row is made. Empty parts count too:
    // "A\\B" has three.
    if (parts.size() > kFunctionSelMaxLevels) throw EVelError(QStringLiteral("目录层次过深。"));
    TVelTreeNode* parent = nullptr;
    for (int level = 0; level < parts.size(); ++level) {
      const QString& part = parts[level];
      // An empty part makes no node and leaves the parent as it was, so "\A" puts A at the top.
      // From there on, level is the index of the part, not the depth in the tree.
      if (part.isEmpty()) continue;
      TVelTreeNode* node = nullptr;
      if (TVelTreeNode* tried = last[level]; tried && tried->Parent() == parent && tried->Text() == part) node = tried;
      if (!node) {
        // Rows of one folder need not follow each other: the siblings are searched before a new
        // node is made, which keeps a folder from appearing twice.
        const int siblings = parent ? parent->Count() : tvItems->topLevelItemCount();
        for (int i = 0; i < siblings && !node; ++i) {
          auto* item = static_cast<TVelTreeNode*>(parent ? parent->child(i) : tvItems->topLevelItem(i));
          if (item->Text() == part) node = item;
        }
      }
      if (!node) {
        node = nodes->AddChild(parent, part);
        tvItems->SetCheckState(node, csUnchecked);
        // Only the last part of a path stands for a function; nodes made for earlier parts are
        // folders and get no entry in NodeValues.
        if (level == parts.size() - 1) {
          NodeValues.insert(function, node);
          if (FCheckedItems.contains(function)) tvItems->SetCheckState(node, csChecked);
        }
        last[level] = node;
      }
      parent = node;
    }
    if (Progress) Progress->StepIt();
  }
}

// Replaces the preset names with the current ticks. The walk over the nodes gives the result the
// order of the tree, which going through the hash would not.
QStringList Tfrm_sys_function_sel::CheckedItems() {
  QHash<TVelTreeNode*, QString> functions;
  for (auto it = NodeValues.constBegin(); it != NodeValues.constEnd(); ++it) functions.insert(it.value(), it.key());
  FCheckedItems.clear();
  for (TVelTreeNode* node = tvItems->Items()->GetFirstNode(); node; node = node->GetNext())
    if (node->Count() == 0 && TVelCheckBoxTreeView::StateOf(node) == csChecked && functions.contains(node))
      FCheckedItems << functions.value(node);
  return FCheckedItems;
}
