/*
 * Turns the buttons of a function schema into toolbar buttons, menu items and grid menu entries,
 * and runs the actions behind them. The caption serves as the action path that ties item, control
 * and action object together. A click travels from the control through FButtonMappings to OnClick,
 * whose handler is given the path; Execute takes such a path, creates the action if none exists
 * yet and keeps it for later runs. Schema, group name and grid have to be set before Initialize,
 * since the items are built from them there.
 */
#include "runtime/widgets/VelActionButtonManager.h"

#include "base/VelError.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

TVelActionButtonManager::TVelActionButtonManager(QToolBar* AToolBar, int StartIndex)
    : FToolBar(AToolBar), FButtonIndex(StartIndex) {}

TVelActionButtonManager::~TVelActionButtonManager() = default;

void TVelActionButtonManager::SetGlobalParamstr(const QVariant& Value) {
  GlobalParam.SetStr(Value);
  // Actions made earlier are kept, so they are given the new set here instead of waiting for the
  // next Execute.
  for (TButtonObject& o : FButtonObjects) o.Action->SetGlobalParamstr(GlobalParam.Str());
}

void TVelActionButtonManager::Initialize() {
  if (!FFunctionSchema) throw EVelError(QStringLiteral("程序错误，未传递功能的定义信息"));
  const TVelButtonInfos& buttons = FFunctionSchema->Buttons();
  for (int i = 0; i < buttons.Count(); ++i) {
    const TVelButtonInfo* b = buttons.GetItem(i);
    if (!b->Visible() || b->GroupName() != FGroupName) continue;
    auto item = std::make_unique<TVelActionButtonInfo>();
    // The schema index, not the position in FButtonInfos: the two drift apart once a hidden button
    // or one of another group is skipped.
    item->FId = i;
    item->FCaption = b->Caption();
    item->FHint = b->Hint().isEmpty() ? b->Caption() : b->Hint();
    item->FButtonClassName = b->ActionClassName().isEmpty() ? TVelNullButton::StaticClassName() : b->ActionClassName();
    item->FParameter = b->Parameters().Text();
    item->FSession = b->Session();
    item->FLogic = b->Logic();
    if (FDBGrid && b->GridMenuItem()) {
      if (!FGridPopupMenu) FGridPopupMenu = std::make_unique<QMenu>();
      QAction* menuItem = FGridPopupMenu->addAction(item->FCaption);
      connect(menuItem, &QAction::triggered, this, [this, menuItem]() { GridMenuClick(menuItem); });
      item->FPopupMenuItem = menuItem;
    }
    // The item lives on the heap, so this pointer stays valid after the move and while the list
    // grows.
    TVelActionButtonInfo* raw = item.get();
    FButtonInfos.push_back(std::move(item));
    AddButton(raw);
  }
  FToolBar->updateGeometry();
}

void TVelActionButtonManager::Map(const QString& Path, QObject* Control) { FButtonMappings.emplace_back(Path, Control); }

void TVelActionButtonManager::AddButton(TVelActionButtonInfo* Item) {
  // Only the first backslash splits: "Print\All" goes to button "Print" as item "All", and "A\B\C"
  // to "A" as "B\C".
  const int slash = Item->FCaption.indexOf(QLatin1Char('\\'));
  const QString title = slash < 0 ? Item->FCaption : Item->FCaption.left(slash);
  const QString rest = slash < 0 ? QString() : Item->FCaption.mid(slash + 1);
  QToolButton* button = Button(title);
  if (!button) {
    button = new QToolButton(FToolBar);
    button->setText(title);
    button->setToolTip(Item->FHint);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFixedSize(60, 25);
    const QList<QAction*> actions = FToolBar->actions();
    // With an index of 2 and five actions the button goes before the third; past the end, null
    // makes insertWidget append. The index then moves on, so the next button lands after this one.
    QAction* before = FButtonIndex < actions.size() ? actions.at(FButtonIndex) : nullptr;
    QAction* placed = FToolBar->insertWidget(before, button);
    placed->setObjectName(title);
    FButtons.emplace_back(title, button);
    ++FButtonIndex;
  }
  if (!rest.isEmpty()) {
    QMenu* menu = button->menu();
    if (!menu) {
      menu = new QMenu(button);
      button->setMenu(menu);
      button->setPopupMode(QToolButton::InstantPopup);
    }
    QAction* menuItem = rest == QStringLiteral("-") ? menu->addSeparator() : menu->addAction(rest);
    connect(menuItem, &QAction::triggered, this, [this, menuItem]() { ButtonClick(menuItem); });
    Map(Item->FCaption, menuItem);
  } else {
    connect(button, &QToolButton::clicked, this, [this, button]() { ButtonClick(button); });
    Map(Item->FCaption, button);
  }
}

QToolButton* TVelActionButtonManager::Button(const QString& Title) const {
  for (const auto& b : FButtons)
    if (b.first == Title) return b.second;
  return nullptr;
}

bool TVelActionButtonManager::ButtonShown(const QString& Title) const {
  QToolButton* button = Button(Title);
  if (!button) return false;
  // The toolbar shows or hides an inserted widget through its action, so visibility is read there.
  for (QAction* a : FToolBar->actions())
    if (FToolBar->widgetForAction(a) == button) return a->isVisible();
  return false;
}

QObject* TVelActionButtonManager::MappedControl(const QString& ActionPath) const {
  for (const auto& m : FButtonMappings)
    if (m.first == ActionPath) return m.second;
  return nullptr;
}

TVelBaseAction* TVelActionButtonManager::ActionOf(const QString& ActionPath) const {
  for (const TButtonObject& o : FButtonObjects)
    if (o.Path == ActionPath) return o.Action.get();
  return nullptr;
}

TVelActionButtonInfo* TVelActionButtonManager::FindItem(const QString& ActionPath) const {
  for (const auto& item : FButtonInfos)
    if (item->FCaption == ActionPath) return item.get();
  return nullptr;
}

// Matches the whole path regardless of case: "print\all" finds "Print\All" and gives the title
// "Print" with the item's schema index. Title and NvValue stay untouched when nothing matches.
bool TVelActionButtonManager::FindButtonItem(const QString& Caption, QString& Title, int& NvValue) const {
  for (const auto& item : FButtonInfos) {
    if (item->FCaption.compare(Caption, Qt::CaseInsensitive) != 0) continue;
    Title = item->FCaption.section(QLatin1Char('\\'), 0, 0);
    NvValue = item->FId;
    return true;
  }
  return false;
}

TVelBaseAction* TVelActionButtonManager::GetButtonAction(const TVelActionButtonInfo& Item) {
  // One action object per path, even where buttons share a class. A kept action gets only the grid
  // and the grant control here; Execute renews its parameter strings.
  if (TVelBaseAction* action = ActionOf(Item.FCaption)) {
    action->SetDBGrid(FDBGrid);
    action->SetGrantControl(FGrantControl);
    return action;
  }
  std::unique_ptr<TVelBaseAction> action;
  try {
    action = VelClassRegistry().Create<TVelBaseAction>(Item.FButtonClassName);
    action->SetGlobalParamstr(GlobalParam.Str());
    action->SetRecordParamstr(RecordParam.Str());
    action->SetSessionParamstr(SessionParam.Str());
    AssignContextTo(*action);
    if (auto* button = dynamic_cast<TVelActionButton*>(action.get())) button->SetOnGetParameter(OnGetParameter);
  } catch (const EVelError& e) {
    // The message gains the class name. The half-prepared action is freed by its unique_ptr and
    // not listed, so the next call tries again.
    throw EVelError(QStringLiteral("在创建类 ") + Item.FButtonClassName + QStringLiteral(" 时，发生错误：") + e.Message());
  }
  TVelBaseAction* raw = action.get();
  FButtonObjects.push_back({Item.FCaption, std::move(action)});
  return raw;
}

TVelActionResult TVelActionButtonManager::Execute(const QString& ActionPath) {
  QVariant rec;
  return Execute(ActionPath, rec);
}

TVelActionResult TVelActionButtonManager::Execute(const QString& ActionPath, QVariant& rec) {
  TVelActionButtonInfo* item = FindItem(ActionPath);
  if (!item) return arFalse;
  try {
    // Both values must be in the session set before its string is handed to the action below.
    SessionParam.SetValue(QStringLiteral("会话信息.操作标题"), ActionPath);
    SessionParam.SetValue(QStringLiteral("会话信息.操作参数"), item->FParameter);
    TVelBaseAction* action = GetButtonAction(*item);
    // Written before the action runs, so a run that fails is logged as well; an exception from the
    // logging keeps the action from running.
    if (!action->LogsItsOwnRun()) {
      TVelSystemLog log;
      log.SetGlobalParamstr(GlobalParam.Str());
      log.WriteLog(GlobalParam.GetValue(QStringLiteral("功能信息.所属系统")).toString(),
                   GlobalParam.GetValue(QStringLiteral("功能信息.功能名称")).toString(), ActionPath);
    }
    // A kept action may still hold the sets of an earlier run, so all of them are passed again
    // before Initialize and Execute.
    action->SetGlobalParamstr(GlobalParam.Str());
    action->SetRecordParamstr(RecordParam.Str());
    action->SetSessionParamstr(SessionParam.Str());
    action->SetDBGrid(FDBGrid);
    if (auto* button = dynamic_cast<TVelActionButton*>(action)) button->SetButtonInfo(item);
    action->SetGrantControl(FGrantControl);
    action->Initialize();
    return action->Execute(rec);
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
  } catch (const std::exception& e) {
    VelDialogs::ShowInfo(QString::fromLocal8Bit(e.what()));
  }
  return arFalse;
}

// Takes the same way as a click. True says that a control is mapped to the path, not that an
// action ran or succeeded.
bool TVelActionButtonManager::ExecuteAction(const QString& ActionPath) {
  QObject* control = MappedControl(ActionPath);
  if (!control) return false;
  ButtonClick(control);
  return true;
}

void TVelActionButtonManager::AfterExecute(const QString& ActionPath) {
  try {
    TVelActionButtonInfo* item = FindItem(ActionPath);
    if (!item) throw EVelError(QStringLiteral("未找到该功能的描述"));
    GetButtonAction(*item)->AfterExecute();
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
  }
}

void TVelActionButtonManager::SetButtonState() {
  try {
    QString lastClass;
    bool state = true;
    bool asked = false;
    bool known = false;
    for (const auto& item : FButtonInfos) {
      if (item->FCaption == QStringLiteral("-")) continue;
      // Neighbouring items of one class share a single Enabled answer, so classes A, A, B, A ask
      // three times. A failure is shared the same way, without a retry for the neighbours.
      if (!asked || item->FButtonClassName != lastClass) {
        lastClass = item->FButtonClassName;
        asked = true;
        try {
          state = GetButtonAction(*item)->Enabled();
          known = true;
        } catch (const EVelError&) {
          known = false;
        }
      }
      // An action that cannot be made leaves its buttons as they are.
      if (!known) continue;
      QObject* control = MappedControl(item->FCaption);
      if (auto* button = qobject_cast<QToolButton*>(control)) button->setEnabled(state);
      if (auto* menuItem = qobject_cast<QAction*>(control)) menuItem->setEnabled(state);
      if (item->FPopupMenuItem) item->FPopupMenuItem->setEnabled(state);
    }
    // Has to follow the loop above, whose item states it reads: a button with a menu is enabled
    // while at least one real entry is.
    for (const auto& b : FButtons) {
      if (!b.second || !b.second->menu()) continue;
      bool any = false;
      for (QAction* a : b.second->menu()->actions()) any = any || (a->isEnabled() && !a->isSeparator() && a->text() != QStringLiteral("-"));
      b.second->setEnabled(any);
    }
  } catch (const EVelError&) {
    // The state follows again on the next change.
  }
}

void TVelActionButtonManager::ButtonClick(QObject* Sender) {
  if (!OnClick) return;
  for (const auto& m : FButtonMappings)
    if (m.second == Sender) {
      OnClick(Sender, m.first);
      return;
    }
}

void TVelActionButtonManager::GridMenuClick(QObject* Sender) {
  for (const auto& item : FButtonInfos)
    if (item->FPopupMenuItem == Sender) {
      // Passes the toolbar control on as the sender, so both entries reach OnClick alike.
      if (QObject* control = MappedControl(item->FCaption)) ButtonClick(control);
      return;
    }
}
