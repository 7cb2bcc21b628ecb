/*
 * Turns a function name into an open window, a modal dialog or a run of a function object. Invoke
 * finds the catalogue row, reuses a window already open under the row's id, or publishes the row's
 * values and lets OpenFunction create the class. FOpenedForms is the shared state: its last entry
 * is the window last seen, and the tabs and the tree selection are brought into line with it.
 * Destroyed windows come back through FormDestroyed, which removes entry and tab and shows the
 * next one. The setters for host, tree and tab container must run before Initialize, which reads
 * them.
 */
#include "runtime/widgets/VelFunctionManager.h"

#include "core/VelClassRegistry.h"
#include "base/VelError.h"
#include "core/widgets/VelForm.h"
#include "runtime/widgets/VelFunctionForm.h"
#include "editors/widgets/VelImageList.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelFunction.h"
#include "runtime/VelFunctionTargets.h"
#include "runtime/VelGlobalObjects.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Not owned: SetVelFunctionManager only stores the pointer, and callers have to expect null.
TVelFunctionManager* gFunctionManager = nullptr;

int FindFunctionRow(const TVelRecordset& rs, const QString& name) { return VelFindRow(rs, QStringLiteral("sFunction"), name); }

// What a user who may not use a function is told, wherever he asks for it.
const char* const kNoRightMessage = "您没有该功能的使用权限，请与管理员联系授权。";

// The part of a display path after its last "\".
QString CaptionOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1); }
}  // namespace

TVelFunctionManager* VelFunctionManager() { return gFunctionManager; }
void SetVelFunctionManager(TVelFunctionManager* Manager) { gFunctionManager = Manager; }

TVelFunctionManager::TVelFunctionManager(TVelGlobalObjects* Objects) : FObjects(Objects) {}

// Closing windows updates the tab bar and its container through plain pointers, so those widgets
// must still exist if windows are open at this point.
TVelFunctionManager::~TVelFunctionManager() { CloseAll(); }

void TVelFunctionManager::Initialize() {
  if (!FObjects) FObjects = VelGlobalObjects();
  if (FFormHost) FFormHost->installEventFilter(this);
  const QString iconPath = FGlobalParam.GetValue(QStringLiteral("运行信息.Icon目录")).toString();
  // Must come before BuildFunctionTree, which takes its icons from this list. The icon folder is
  // read from the global values, so these have to be set before Initialize.
  FImageList = std::make_unique<TVelImageList>(iconPath);
  BuildFunctionTree();
  if (FTabsContainer) CreateTabs();
  CreateShortcuts();
}

void TVelFunctionManager::CreateShortcuts() {
  // The shortcuts belong to the top-level window of the host, or of the tree when there is no
  // host; with neither, none are made.
  QWidget* window = FFormHost ? FFormHost->window() : FFunctionTree ? FFunctionTree->window() : nullptr;
  if (!window) return;
  const auto add = [this, window](const QKeySequence& keys, auto slot) {
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, slot);
    // The window owns the shortcut and may outlive the manager, so the shortcut is removed when
    // the manager goes.
    connect(this, &QObject::destroyed, shortcut, &QObject::deleteLater);
  };
  add(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { CloseActive(); });
  add(QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { CloseActive(); });
  add(QKeySequence(Qt::Key_F5), [this] { RefreshActive(); });
}

TVelForm* TVelFunctionManager::ActiveForm() const {
  // Searches from the window last seen backwards and skips entries whose window is already gone.
  for (auto it = FOpenedForms.rbegin(); it != FOpenedForms.rend(); ++it)
    if (it->Form) return it->Form;
  return nullptr;
}

void TVelFunctionManager::CloseActive() {
  // Only asks the window to close; its entry and tab go when its destruction reaches
  // FormDestroyed.
  if (TVelForm* f = ActiveForm()) f->close();
}

bool TVelFunctionManager::RefreshActive() {
  TVelForm* f = ActiveForm();
  if (!f) return false;
  // Override cursors stack, so each way out of this method has to restore exactly once. The error
  // path does so before its message, which would otherwise appear under the wait cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool done = false;
  try {
    done = f->PerformInvokeRefresh();
    // The fallback: Refresh is tried only when PerformInvokeRefresh returned false and the window
    // is a TVelFunctionForm.
    if (auto* functionForm = qobject_cast<TVelFunctionForm*>(f); !done && functionForm) done = functionForm->Refresh();
  } catch (const EVelError& e) {
    QApplication::restoreOverrideCursor();
    VelDialogs::ShowInfo(e.Message());
    return false;
  }
  QApplication::restoreOverrideCursor();
  return done;
}

// A null Form hides all open windows and shows none.
void TVelFunctionManager::ShowOnly(const TVelForm* Form) {
  for (const Entry& e : FOpenedForms)
    if (e.Form && e.Form != Form) e.Form->hide();
  if (Form) {
    auto* f = const_cast<TVelForm*>(Form);
    f->show();
    f->raise();
  }
}

void TVelFunctionManager::SelectNode(const QString& FunctionName) {
  if (!FFunctionTree || FunctionName.isEmpty()) return;
  // Searches the map from node to function backwards. A function deployed under several nodes
  // selects whichever the hash yields first, as its order is not defined. Selecting a node opens
  // nothing; that takes a double-click or Enter.
  for (auto it = FNodeMappings.constBegin(); it != FNodeMappings.constEnd(); ++it)
    if (it.value().compare(FunctionName, Qt::CaseInsensitive) == 0) {
      if (FFunctionTree->currentItem() != it.key()) FFunctionTree->setCurrentItem(it.key());
      return;
    }
}

void TVelFunctionManager::BuildFunctionTree() {
  if (!FFunctionTree || !FObjects) return;
  FFunctionTree->clear();
  // The keys are item pointers that clear() has just deleted, so the map has to be emptied along
  // with the tree.
  FNodeMappings.clear();
  FFunctionTree->setHeaderHidden(true);
  FFunctionTree->setRootIsDecorated(true);
  FFunctionTree->setIndentation(19);
  FFunctionTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FRootNode = new QTreeWidgetItem(FFunctionTree);
  FRootNode->setText(0, FGlobalParam.GetValue(QStringLiteral("产品信息.产品名称")).toString());
  FRootNode->setIcon(0, FImageList->IconByName(QStringLiteral("功能树")));

  TVelRecordsetPtr deploys = FObjects->Deploys();
  const TVelRecordset& functions = *FObjects->Functions();
  // Holds back repainting while the nodes are added.
  FFunctionTree->setUpdatesEnabled(false);
  for (int row = 0; row < deploys->RecordCount(); ++row) {
    // A function the user's catalogue leaves out is not offered.
    const QString function = VelCellText(*deploys, row, QStringLiteral("sFunction"));
    // A row without a function name stays in, as a node that opens nothing.
    if (!function.isEmpty() && FindFunctionRow(functions, function) < 0) continue;
    QStringList parts;
    for (const QString& p : VelCellText(*deploys, row, QStringLiteral("sName")).split(QLatin1Char('\\'))) {
      const QString part = p.trimmed();
      if (!part.isEmpty()) parts << part;
    }
    if (parts.isEmpty()) continue;
    QTreeWidgetItem* node = FRootNode;
    int level = 0;
    // Walks down from the root, reusing a child with exactly the same text and creating it
    // otherwise, so "A\B" and "A\C" share one node A.
    for (const QString& part : parts) {
      ++level;
      QTreeWidgetItem* child = nullptr;
      for (int i = 0; i < node->childCount() && !child; ++i)
        if (node->child(i)->text(0) == part) child = node->child(i);
      if (!child) {
        child = new QTreeWidgetItem(node);
        child->setText(0, part);
        // The node's own icon by its caption, else the one of its kind.
        QIcon icon = FImageList->IconByName(part);
        if (icon.isNull()) icon = FImageList->IconByName(level == 1 ? QStringLiteral("系统") : QStringLiteral("功能"));
        child->setIcon(0, icon);
      }
      node = child;
    }
    // Only the node at the end of a path is mapped; nodes made on the way have no entry unless a
    // row ends there. Of two rows with the same path the later one replaces the earlier. An empty
    // name may be stored too, and Invoke turns that down.
    FNodeMappings.insert(node, function);
  }
  FFunctionTree->setUpdatesEnabled(true);
  FRootNode->setExpanded(true);

  // The root stays open; only leaves can be selected; a double-click opens.
  connect(FFunctionTree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    // Opens the root again as soon as it is collapsed.
    if (item == FRootNode) item->setExpanded(true);
  });
  connect(FFunctionTree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* now, QTreeWidgetItem* previous) {
            // A node with children hands the selection back to the previous item. Signals are
            // blocked meanwhile, or the change back would call this handler again.
            if (now && now->childCount() > 0) {
              const QSignalBlocker block(FFunctionTree);
              FFunctionTree->setCurrentItem(previous);
            }
          });
  connect(FFunctionTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (FNodeMappings.contains(item)) Invoke(FNodeMappings.value(item));
  });
  // Enter on a leaf opens it as a double-click does.
  FFunctionTree->installEventFilter(this);
}

void TVelFunctionManager::CreateTabs() {
  FTabs = new QTabBar(FTabsContainer);
  FTabs->setDocumentMode(true);
  FTabs->setExpanding(false);
  FTabs->setTabsClosable(true);
  // A layout already on the container is reused, since a widget can have only one.
  auto* layout = FTabsContainer->layout() ? FTabsContainer->layout() : new QVBoxLayout(FTabsContainer);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FTabs);
  FTabsContainer->setVisible(false);
  connect(FTabs, &QTabBar::currentChanged, this, [this](int index) {
    // The index is -1 when the bar has no current tab. Otherwise the tab data gives the window's
    // id, which stays right when tabs move up after a removal, as an index would not.
    if (index < 0) return;
    Activate(FTabs->tabData(index).toInt());
  });
  connect(FTabs, &QTabBar::tabCloseRequested, this, [this](int index) {
    // The tab itself stays until the window is really destroyed, so a window that refuses to close
    // keeps it.
    if (TVelForm* f = FindOpenedForm(FTabs->tabData(index).toInt())) f->close();
  });
}

void TVelFunctionManager::AddTab(int Id, TVelForm* Form) {
  if (!FTabs) return;
  for (int i = 0; i < FTabs->count(); ++i)
    if (FTabs->tabData(i).toInt() == Id) return;
  const int index = FTabs->addTab(Form->windowTitle());
  FTabs->setTabData(index, Id);
  // If this changes the current tab, currentChanged runs Activate with the id, which needs the
  // window's entry to be in FOpenedForms already.
  FTabs->setCurrentIndex(index);
  FTabsContainer->setVisible(FTabs->count() > 0);
}

void TVelFunctionManager::RemoveTab(int Id) {
  if (!FTabs) return;
  for (int i = 0; i < FTabs->count(); ++i)
    if (FTabs->tabData(i).toInt() == Id) {
      // Removing the current tab makes the bar pick a neighbour; unblocked, that would run
      // Activate and reorder the list.
      const QSignalBlocker block(FTabs);
      FTabs->removeTab(i);
      break;
    }
  FTabsContainer->setVisible(FTabs->count() > 0);
  if (!FOpenedForms.empty()) {
    // The window last seen takes over, not the neighbouring tab. With tabs 1, 2, 3 and the list at
    // 3, 1, 2, closing 2 leaves 3, 1 and shows 1.
    const int last = FOpenedForms.back().Id;
    SelectTab(last);
    ShowOnly(FOpenedForms.back().Form);
  }
}

// Brings the tree selection and the current tab into line with a window, leaving the order of
// FOpenedForms alone.
void TVelFunctionManager::SelectTab(int Id) {
  for (const Entry& e : FOpenedForms)
    if (e.Id == Id) SelectNode(e.Function);
  if (!FTabs) return;
  for (int i = 0; i < FTabs->count(); ++i)
    if (FTabs->tabData(i).toInt() == Id) {
      // Without the block, currentChanged would call Activate, which itself calls this method.
      const QSignalBlocker block(FTabs);
      FTabs->setCurrentIndex(i);
    }
}

// Brings an open window to the front and makes it the last seen.
void TVelFunctionManager::Activate(int Id) {
  for (size_t i = 0; i < FOpenedForms.size(); ++i) {
    if (FOpenedForms[i].Id != Id) continue;
    // Copied before the erase, which moves the later entries down. An id that is not in the list
    // changes nothing.
    Entry e = FOpenedForms[i];
    FOpenedForms.erase(FOpenedForms.begin() + long(i));
    FOpenedForms.push_back(e);
    ShowOnly(e.Form);
    SelectTab(Id);
    return;
  }
}

bool TVelFunctionManager::Exists(const QString& FunctionName) const {
  // Shows no message, unlike CatalogueRow, and does not fetch the process-wide objects: it is
  // false as long as FObjects is null.
  return FObjects && FindFunctionRow(*FObjects->Functions(), FunctionName) >= 0;
}

TVelForm* TVelFunctionManager::FindOpenedForm(int FunctionId) const {
  // The id is the catalogue's "rid" value, the same one the tabs carry.
  for (const Entry& e : FOpenedForms)
    if (e.Id == FunctionId) return e.Form;
  return nullptr;
}

std::vector<TVelForm*> TVelFunctionManager::OpenedForms() const {
  std::vector<TVelForm*> out;
  for (const Entry& e : FOpenedForms)
    if (e.Form) out.push_back(e.Form);
  return out;
}

void TVelFunctionManager::PublishFunctionInfo(int Row) {
  const TVelRecordset& rs = *FObjects->Functions();
  // Copies the row's columns into the global values, where they remain until the next call
  // overwrites them. It has to run before FunctionParams, which starts from those values.
  for (const auto& [param, column] : TVelFunctionProvider::FieldMappings())
    FGlobalParam.SetValue(param, VelCellText(rs, Row, column));
}

int TVelFunctionManager::CatalogueRow(const QString& FunctionName) {
  // Fetches the process-wide objects if none were given, so a function can be opened before
  // Initialize has run.
  if (!FObjects) FObjects = VelGlobalObjects();
  const int row = FObjects ? FindFunctionRow(*FObjects->Functions(), FunctionName) : -1;
  if (row < 0) {
    // Deployed but left out of the user's catalogue: a matter of rights.
    bool deployed = false;
    if (FObjects) {
      TVelRecordsetPtr deploys = FObjects->Deploys();
      deployed = deploys && VelFindRow(*deploys, QStringLiteral("sFunction"), FunctionName) >= 0;
    }
    // Two reasons for a missing row: a name that is in the deploy list is a matter of rights, one
    // that is in neither list does not exist.
    VelDialogs::ShowInfo(deployed ? QString::fromUtf8(kNoRightMessage)
                                  : QStringLiteral("系统中不存在功能“") + FunctionName + QStringLiteral("”"));
  }
  return row;
}

QString TVelFunctionManager::DisplayPathOf(const QString& FunctionName) const {
  QString displayPath;
  TVelRecordsetPtr deploys = FObjects->Deploys();
  // Stops at the first deploy row of the function with a non-empty path; the name must match
  // exactly, capitals included.
  for (int i = 0; i < deploys->RecordCount() && displayPath.isEmpty(); ++i)
    if (VelCellText(*deploys, i, QStringLiteral("sFunction")) == FunctionName)
      displayPath = VelCellText(*deploys, i, QStringLiteral("sName"));
  // Without a deployed path the name itself serves, its dashes taken as levels: "A-B" becomes
  // "A\B", which gives the window the caption "B".
  if (displayPath.isEmpty()) displayPath = QString(FunctionName).replace(QLatin1Char('-'), QLatin1Char('\\'));
  return displayPath;
}

QVariant TVelFunctionManager::FunctionParams(const QString& DisplayPath) const {
  TVelParameters params;
  params.AddParamstr(FGlobalParam.Str());
  // The catalogue says what the function offers; the user's grants of it
  // say what he may do there.
  params.AddParamstr(VelFunctionGrantParamstr(FOpeningFunction));
  if (TVelParameters::IsParamstr(FGrantParamStr)) params.AddParamstr(FGrantParamStr);
  params.SetValue(QStringLiteral("功能信息.显示名称"), DisplayPath);
  return params.Str();
}

bool TVelFunctionManager::Invoke(const QString& FunctionName, const QVariant& InvokeParamStr) {
  if (FunctionName.isEmpty()) return false;
  const int row = CatalogueRow(FunctionName);
  if (row < 0) return false;
  const TVelRecordset& functions = *FObjects->Functions();
  const int id = VelCellText(functions, row, QStringLiteral("rid")).toInt();
  // One window per catalogue id. An open one gets the new invoke values first and is then
  // refreshed, so that the refresh can use them; its global values are not set again.
  if (TVelForm* open = FindOpenedForm(id)) {
    Activate(id);
    open->SetNavParamStr(InvokeParamStr);
    open->PerformInvokeRefresh();
    return true;
  }
  PublishFunctionInfo(row);
  const QString displayPath = DisplayPathOf(FunctionName);
  // Takes the name as the catalogue spells it, not as the caller wrote it, for the grants, the
  // entry and the tree selection.
  FOpeningFunction = VelCellText(functions, row, QStringLiteral("sFunction"));
  return OpenFunction(displayPath, VelCellText(functions, row, QStringLiteral("sClassName")), InvokeParamStr, id);
}

bool TVelFunctionManager::InvokeModal(const QString& FunctionName, const QVariant& InvokeParamStr) {
  const int row = CatalogueRow(FunctionName);
  if (row < 0) return false;
  const TVelRecordset& functions = *FObjects->Functions();
  const QString className = VelCellText(functions, row, QStringLiteral("sClassName"));
  TVelClassRegistry& registry = VelClassRegistry();
  // Only window classes can be shown modally; a TVelFunction class ends here with the message. The
  // check comes before PublishFunctionInfo, so a refused call leaves the global values untouched.
  if (!registry.IsRegistered(className) || !registry.InheritsFrom(className, TVelForm::StaticClassName())) {
    VelDialogs::ShowInfo(QStringLiteral("无法找到指定的类：") + className);
    return false;
  }
  PublishFunctionInfo(row);
  // Set only while the parameters are built and then put back, so a modal call made while another
  // function is opening does not change that function's name.
  const QString previous = FOpeningFunction;
  FOpeningFunction = VelCellText(functions, row, QStringLiteral("sFunction"));
  const QString displayPath = DisplayPathOf(FunctionName);
  const TVelParameters params(FunctionParams(displayPath));
  FOpeningFunction = previous;
  try {
    // A new window each time, even if the function is open in a tab; it gets no entry and no tab.
    // The unique_ptr frees it, so WA_DeleteOnClose is not set here: both together would delete it
    // twice.
    std::unique_ptr<TVelForm> form(registry.CreateObject<TVelForm>(className, static_cast<QWidget*>(nullptr), false));
    form->setWindowTitle(CaptionOf(displayPath));
    form->SetGlobalParamstr(params.Str());
    form->SetNavParamStr(InvokeParamStr);
    form->FormInit();
    // At least 900 by 600, and larger sizes are kept: 700 by 650 becomes 900 by 650.
    form->resize(std::max(form->width(), 900), std::max(form->height(), 600));
    form->ShowModal();
    return true;
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
    return false;
  }
}

bool TVelFunctionManager::OpenFunction(const QString& DisplayPath, const QString& ClassName,
                                       const QVariant& InvokeParamStr, int FunctionId) {
  TVelClassRegistry& registry = VelClassRegistry();
  if (!registry.IsRegistered(ClassName)) {
    VelDialogs::ShowInfo(QStringLiteral("无法找到指定的类：") + ClassName);
    return false;
  }
  TVelParameters params(FunctionParams(DisplayPath));
  if (registry.InheritsFrom(ClassName, TVelForm::StaticClassName())) {
    // Guarded, because processEvents below may let the window be closed and deleted before
    // FormInit.
    QPointer<TVelForm> form;
    try {
      form = registry.CreateObject<TVelForm>(ClassName, static_cast<QWidget*>(nullptr), false);
      form->setAttribute(Qt::WA_DeleteOnClose);
      form->setWindowTitle(CaptionOf(DisplayPath));
      // The id has to be set before the signals are connected, as the handlers find the window's
      // tab by it.
      form->SetFormId(FunctionId);
      connect(form, &TVelForm::OnFormActivate, this, [this](TVelForm* f) { SelectTab(f->FormId()); });
      connect(form, &TVelForm::OnFormDestroyed, this, &TVelFunctionManager::FormDestroyed);
      // Passes later title changes on to the tab; the first title is read by AddTab.
      connect(form, &TVelForm::OnCaptionChanged, this, [this](TVelForm* f) {
        if (!FTabs) return;
        for (int i = 0; i < FTabs->count(); ++i)
          if (FTabs->tabData(i).toInt() == f->FormId()) FTabs->setTabText(i, f->windowTitle());
      });
      form->SetGlobalParamstr(params.Str());
      form->SetNavParamStr(InvokeParamStr);
      if (FFormHost) form->EmbedInto(FFormHost);
      TVelTextLoadingIndicator loading(form, QStringLiteral("正在加载功能，请稍后..."));
      QApplication::setOverrideCursor(Qt::WaitCursor);
      // Recorded before AddTab, whose tab change looks the entry up through Activate.
      FOpenedForms.push_back({FunctionId, form, FOpeningFunction});
      AddTab(FunctionId, form);
      ShowOnly(form);
      SelectNode(FOpeningFunction);
      loading.Show();
      // Lets the window and the loading text be painted before FormInit, which may keep the event
      // loop waiting.
      QApplication::processEvents();
      if (form) form->FormInit();
      QApplication::restoreOverrideCursor();
      return true;
    } catch (const EVelError& e) {
      QApplication::restoreOverrideCursor();
      VelDialogs::ShowInfo(e.Message());
      return false;
    }
  }
  if (registry.InheritsFrom(ClassName, TVelFunction::StaticClassName())) {
    try {
      // The object lives only for this block: Execute runs to its end, then it is freed. No entry
      // or tab is made, and the result is true.
      std::unique_ptr<TVelFunction> function = registry.Create<TVelFunction>(ClassName);
      function->SetGlobalParamstr(params.Str());
      function->Execute();
      return true;
    } catch (const EVelError& e) {
      VelDialogs::ShowInfo(e.Message());
      return false;
    }
  }
  VelDialogs::ShowInfo(QStringLiteral("功能类必须派生自 TVelFunction 或 TVelForm"));
  return false;
}

void TVelFunctionManager::FormDestroyed(TVelForm* Form) {
  int id = -1;
  for (size_t i = 0; i < FOpenedForms.size(); ++i)
    if (FOpenedForms[i].Form == Form || FOpenedForms[i].Form.isNull()) {
      id = FOpenedForms[i].Id;
      FOpenedForms.erase(FOpenedForms.begin() + long(i));
      break;
    }
  // Comes after the erase, because RemoveTab shows whatever window is then last in the list.
  if (id >= 0) RemoveTab(id);
}

void TVelFunctionManager::CloseAll() {
  while (!FOpenedForms.empty()) {
    // A copy, since FormDestroyed erases the entry during the delete below. If close() has already
    // deleted the window, the guarded pointer is null and the delete does nothing; a window that
    // refuses to close is deleted all the same.
    const Entry e = FOpenedForms.back();
    if (e.Form) {
      e.Form->close();
      // close() only schedules the deletion; free it now. Its destruction
      // takes its entry and tab away.
      delete e.Form.data();
    }
    // Removes the entry only if it is still last, which is the case when its window was gone
    // before; otherwise the next window's entry would be lost.
    if (!FOpenedForms.empty() && FOpenedForms.back().Id == e.Id) FOpenedForms.pop_back();
  }
}

bool TVelFunctionManager::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FFunctionTree && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    QTreeWidgetItem* item = FFunctionTree->currentItem();
    // Return is the main key, Enter the one on the keypad. The key is swallowed only on a mapped
    // node; elsewhere the tree handles it as usual.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && item && FNodeMappings.contains(item)) {
      Invoke(FNodeMappings.value(item));
      return true;
    }
  }
  if (Watched == FFormHost && Event->type() == QEvent::Resize) {
    // Hidden windows are resized too, so they already fit the host when they are brought forward.
    for (const Entry& e : FOpenedForms)
      if (e.Form) e.Form->setGeometry(0, 0, FFormHost->width(), FFormHost->height());
  }
  return QObject::eventFilter(Watched, Event);
}
