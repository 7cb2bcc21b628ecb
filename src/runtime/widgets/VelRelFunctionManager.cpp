/*
 * Builds the windows of related functions on demand inside a tab widget and keeps the showing one
 * in step with the parent's row. Add collects descriptions, Initialize turns them into empty
 * pages, and a page change or SetActiveIndex leads to ShowTab, which creates the child if needed,
 * passes it the row and refreshes it. Descriptions, pages and FOpenedForms share one index. Later
 * row changes arrive through VelRelFunctionsFollowRow, which stores the row before it calls
 * Refresh.
 */
#include "runtime/widgets/VelRelFunctionManager.h"

#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelFunctionTargets.h"
#include "runtime/widgets/VelRelChildForm.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

// The manager gets no QObject parent, so Parent does not delete it; whoever holds the manager
// does. Parent may go first, which is why it is kept in a QPointer.
TVelRelFunctionManager::TVelRelFunctionManager(QWidget* Parent) : QObject(nullptr), FParent(Parent) {
  FPageControl = new QTabWidget(Parent);
  FPageControl->setObjectName(QStringLiteral("pgc_rel_functions"));
  if (!Parent->layout()) {
    auto* layout = new QVBoxLayout(Parent);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  Parent->layout()->addWidget(FPageControl);
  connect(FPageControl, &QTabWidget::currentChanged, this, [this](int index) {
    // Qt also emits this while Initialize removes and adds pages; FShowing keeps that from
    // creating children for half-built tabs. The index is -1 once the last page is gone.
    if (index < 0 || FShowing) return;
    FActiveIndex = index;
    ShowTab(index);
  });
  Parent->installEventFilter(this);
}

TVelRelFunctionManager::~TVelRelFunctionManager() {
  if (FParent) FParent->removeEventFilter(this);
  // Children that Qt has already deleted together with their page read as null here, and deleting
  // null does nothing.
  for (auto& form : FOpenedForms) delete form.data();
  delete FPageControl.data();
}

void TVelRelFunctionManager::Add(TVelRelFunctionInfo* Info) { FInfos.push_back(Info); }

void TVelRelFunctionManager::Initialize() {
  FShowing = true;
  // One empty slot per description, so CreateChild can store by index. Children from an earlier
  // run are deleted with their pages just below.
  FOpenedForms.assign(FInfos.size(), nullptr);
  while (FPageControl->count() > 0) delete FPageControl->widget(0);
  for (TVelRelFunctionInfo* info : FInfos) {
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    FPageControl->addTab(page, info->Caption());
  }
  FShowing = false;
}

void TVelRelFunctionManager::Refresh() {
  if (FActiveIndex >= 0 && FActiveIndex < Count()) ShowTab(FActiveIndex);
}

void TVelRelFunctionManager::SetActiveIndex(int Value) {
  // Stored even when out of range: after SetActiveIndex(-1), Refresh does nothing until a tab is
  // chosen again.
  FActiveIndex = Value;
  if (Value < 0 || Value >= Count()) return;
  // setCurrentIndex emits nothing for the page that is already current. Qt makes the first added
  // tab current, so SetActiveIndex(0) right after Initialize takes this direct path.
  if (FPageControl->currentIndex() == Value)
    ShowTab(Value);
  else
    FPageControl->setCurrentIndex(Value);  // the page change shows it
}

// The downcast holds because only CreateChild fills the slots. A child deleted elsewhere reads as
// null, and the next ShowTab makes a new one.
TVelRelChildForm* TVelRelFunctionManager::OpenedForm(int Index) const {
  return Index >= 0 && Index < int(FOpenedForms.size()) ? static_cast<TVelRelChildForm*>(FOpenedForms[size_t(Index)].data()) : nullptr;
}

// One value per relation, in the order in which CreateChild adds the keys, so the count check in
// the child's Refresh is met. Master table "ord" with field "id" is looked up as "ord_id", or as
// "id" for a side panel. A missing value becomes empty text.
QStringList TVelRelFunctionManager::KeyValues(int Index) const {
  QStringList values;
  const TVelRelFunctionInfo* info = FInfos[size_t(Index)];
  for (int i = 0; i < info->RelationCount(); ++i) {
    const TVelRelFunctionRelationInfo* rel = info->Relation(i);
    const QVariant value = FSessionParam.GetValue(
        FSidePanel ? rel->MasterField() : rel->MasterTable() + QStringLiteral("_") + rel->MasterField());
    values << (value.isNull() ? QString() : value.toString());
  }
  return values;
}

void TVelRelFunctionManager::ShowTab(int Index) {
  if (Index < 0 || Index >= Count()) return;
  TVelRelChildForm* child = OpenedForm(Index);
  if (!child) {
    child = CreateChild(Index, FPageControl->widget(Index));
    if (!child) return;
  }
  // The row is handed over before Refresh, so the child can already read it while loading. A
  // disabled manager still creates and fits the child but leaves its rows as they are.
  child->SetParentParamStr(FSessionParam.Str());
  FitChild(Index);
  child->SetCanUse(FEnabled);
  if (FEnabled) child->Refresh(KeyValues(Index));
}

TVelRelChildForm* TVelRelFunctionManager::CreateChild(int Index, QWidget* Page) {
  const TVelRelFunctionInfo* info = FInfos[size_t(Index)];
  const QString className = info->FunctionClassName();
  for (QLabel* old : Page->findChildren<QLabel*>(QStringLiteral("lbl_rel_error"), Qt::FindDirectChildrenOnly)) delete old;
  // The loading text stays on the page until the child is made, also after
  // an error.
  auto loading = std::make_unique<QLabel>(QStringLiteral("正在进行功能的初始化，请稍候"), Page);
  loading->setAlignment(Qt::AlignCenter);
  loading->resize(Page->size());
  auto fail = [&](const QString& Message) -> TVelRelChildForm* {
    // A child that cannot be made (a function without its script, a class
    // this program does not have) leaves its parent working: the tab says
    // why, and the next showing tries again.
    loading->setText(Message);
    loading->show();
    // The name is what the clean-up at the top looks for on the next attempt; set only on failure,
    // it marks labels that were left behind.
    loading->setObjectName(QStringLiteral("lbl_rel_error"));
    loading.release()->setWordWrap(true);
    return nullptr;
  };
  if (!FSidePanel) {
    try {
      VelClassRegistry().FindClass(className);  // an unknown class raises its error
    } catch (const EVelError& e) {
      return fail(e.Message());
    }
  }
  if (!VelClassRegistry().InheritsFrom(className, TVelRelChildForm::StaticClassName())) {
    loading.reset();
    VelDialogs::MessageBox(QStringLiteral("子功能需要从 ") + TVelRelChildForm::StaticClassName() + QStringLiteral(" 派生"),
                           QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
    return nullptr;
  }
  loading->show();
  // Lets the loading text paint before the creation below blocks the event loop. User input is
  // held back so that a click cannot switch tabs in the middle.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  TVelParameters global;
  // A copy, because the function name and grants are set for the child alone; the parent's own
  // parameters go to it unchanged through SetParentGlobalParamStr.
  global.SetStr(FGlobalParam.Str());
  global.SetValue(QStringLiteral("功能信息.功能名称"), info->FunctionName());
  VelHandOverFunctionGrants(global, info->FunctionName());
  TVelRelChildForm* child = nullptr;
  try {
    child = VelClassRegistry().CreateObject<TVelRelChildForm>(className, static_cast<QWidget*>(nullptr), false);
    child->SetGlobalParamstr(global.Str());
    child->SetParentGlobalParamStr(FGlobalParam.Str());
    child->setWindowFlags(Qt::Widget);
    child->setParent(Page);
    Page->layout()->addWidget(child);
    for (int i = 0; i < info->RelationCount(); ++i) {
      const TVelRelFunctionRelationInfo* rel = info->Relation(i);
      child->AddForeignKey(rel->SlaveTable(), rel->SlaveField(), rel->RelationProperty() == rpAK,
                           rel->IsNumeric() && !FSidePanel);
    }
    // Runs last, when parameters, page and keys are in place, so initialization that hides key
    // fields finds them. The key values are still empty at this point.
    child->FormInit();
  } catch (const EVelError& e) {
    delete child;
    return fail(e.Message());
  }
  // Filled only after FormInit succeeded; a failed child leaves the slot empty, which is what
  // makes the next showing try again.
  FOpenedForms[size_t(Index)] = child;
  child->show();
  return child;
}

void TVelRelFunctionManager::FitChild(int Index) {
  TVelRelChildForm* child = OpenedForm(Index);
  QWidget* page = FPageControl->widget(Index);
  if (child && page) child->setGeometry(0, 0, page->width(), page->height());
}

bool TVelRelFunctionManager::eventFilter(QObject* watched, QEvent* e) {
  // Only the current tab is fitted on a resize; the others are fitted by ShowTab when they are
  // next shown.
  if (watched == FParent && e->type() == QEvent::Resize && FPageControl) FitChild(FPageControl->currentIndex());
  return QObject::eventFilter(watched, e);
}

std::unique_ptr<TVelRelFunctionManager> VelCreateRelFunctions(const TVelFunctionSchema& Schema, QWidget* Panel,
                                                              const QVariant& GlobalParamstr, bool Enabled,
                                                              const QStringList& SideCaptions) {
  const TVelRelFunctionInfos& infos = Schema.RelFunctions();
  // The pointers are borrowed from Schema, which therefore has to outlive the manager.
  std::vector<TVelRelFunctionInfo*> below;
  for (int i = 0; i < infos.Count(); ++i)
    if (!SideCaptions.contains(infos.GetItem(i)->Caption(), Qt::CaseInsensitive)) below.push_back(infos.GetItem(i));
  if (below.empty()) return nullptr;
  Panel->show();
  auto manager = std::make_unique<TVelRelFunctionManager>(Panel);
  manager->SetGlobalParamstr(GlobalParamstr);
  for (TVelRelFunctionInfo* info : below) manager->Add(info);
  manager->Initialize();
  // The first tab's child is made now; disabled, without a refresh (no
  // row yet).
  manager->SetEnabled(Enabled);
  // Comes after the parameters and Enabled, because this call already creates the first child from
  // them.
  manager->SetActiveIndex(0);
  return manager;
}

void VelRelFunctionsFollowRow(TVelRelFunctionManager* Manager, const IVelActionGrid& Grid, const QString& TableName,
                              bool FollowEnabled) {
  if (!Manager) return;
  TVelParameters row;
  // Both spellings are needed because KeyValues reads "table_field" below a list and the bare
  // field name in a side panel.
  row.AddParamstr(GetGridRowParamStr(&Grid, QString()));
  row.AddParamstr(GetGridRowParamStr(&Grid, TableName));
  if (FollowEnabled) Manager->SetEnabled(!Grid.GridRowIsEmpty());
  Manager->SetSessionParamstr(row.Str());
  try {
    Manager->Refresh();
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
  }
}

// Blank parts are dropped and the rest trimmed: "A, ,B；C" gives A, B and C.
QStringList VelSidebarCaptions(const QVariant& FunctionParam) {
  static const QRegularExpression separators(QStringLiteral("[,;，；、]"));
  QStringList captions;
  for (const QString& part : FunctionParam.toString().split(separators, Qt::SkipEmptyParts))
    if (!part.trimmed().isEmpty()) captions << part.trimmed();
  return captions;
}
