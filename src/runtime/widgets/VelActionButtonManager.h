#pragma once
// Turns the buttons of a function schema into toolbar buttons, drop-down
// menu items and grid popup-menu items, creates each button's action by
// its registered class name on first use, runs it with the window's
// parameters, logs the use, and keeps the buttons' enabled state in step
// with the actions.
//
// An action path is a schema button's caption: the button title, or the
// title, "\" and the item of the drop-down menu of the button with that
// title.
#include "core/VelParameters.h"
#include "runtime/widgets/VelActionButton.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QToolBar;
class QToolButton;

using TVelActionButtonClickEvent = std::function<void(QObject* Sender, const QString& ActionPath)>;

class TVelActionButtonManager : public QObject, public TVelActionContext, public TVelActionParameterSets {
  Q_OBJECT

public:
  // New buttons go into the toolbar from StartIndex on (before the
  // toolbar's own buttons at that place).
  TVelActionButtonManager(QToolBar* AToolBar, int StartIndex);
  ~TVelActionButtonManager() override;

  // Builds the buttons; raises "程序错误，未传递功能的定义信息" without a schema.
  void Initialize();
  // Runs the action of the button item with exactly that path and answers
  // its result; arFalse (and nothing shown) for an unknown path. Errors of
  // the action, grant refusals included, are shown in a box "信息" and
  // answer arFalse.
  TVelActionResult Execute(const QString& ActionPath);
  TVelActionResult Execute(const QString& ActionPath, QVariant& rec);
  // Fires OnClick for the control mapped to the path, as a click would.
  bool ExecuteAction(const QString& ActionPath);
  // The first item whose path equals Caption ignoring capitals: Title is
  // its part before the first "\", NvValue its index among the schema's
  // buttons.
  bool FindButtonItem(const QString& Caption, QString& Title, int& NvValue) const;
  void AfterExecute(const QString& ActionPath);
  // Recomputes the enabled state of the buttons (errors swallowed).
  void SetButtonState();

  // Number of toolbar buttons made.
  int Count() const { return int(FButtons.size()); }
  QToolButton* Button(const QString& Title) const;
  // Whether the toolbar shows the button of that title.
  bool ButtonShown(const QString& Title) const;
  // The toolbar button or menu item that fires the path (null when none).
  QObject* MappedControl(const QString& ActionPath) const;
  // The action of a path made so far (null before its first use).
  TVelBaseAction* ActionOf(const QString& ActionPath) const;
  int ActionCount() const { return int(FButtonObjects.size()); }
  QMenu* GridPopupMenu() const { return FGridPopupMenu.get(); }
  const std::vector<std::unique_ptr<TVelActionButtonInfo>>& ButtonInfos() const { return FButtonInfos; }

  // Also gives it to every action made so far.
  void SetGlobalParamstr(const QVariant& Value) override;

  QString GroupName() const { return FGroupName; }
  void SetGroupName(const QString& Value) { FGroupName = Value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }

  TVelActionButtonClickEvent OnClick;
  TVelGetParameterEvent OnGetParameter;

private:
  struct TButtonObject {
    QString Path;
    std::unique_ptr<TVelBaseAction> Action;
  };
  TVelActionButtonInfo* FindItem(const QString& ActionPath) const;
  TVelBaseAction* GetButtonAction(const TVelActionButtonInfo& Item);
  void AddButton(TVelActionButtonInfo* Item);
  void ButtonClick(QObject* Sender);
  void GridMenuClick(QObject* Sender);
  void Map(const QString& Path, QObject* Control);

  std::vector<TButtonObject> FButtonObjects;
  std::vector<std::unique_ptr<TVelActionButtonInfo>> FButtonInfos;
  std::vector<std::pair<QString, QPointer<QToolButton>>> FButtons;
  std::vector<std::pair<QString, QPointer<QObject>>> FButtonMappings;
  std::unique_ptr<QMenu> FGridPopupMenu;
  bool FEnabled = true;
  QToolBar* FToolBar;
  int FButtonIndex;
  QString FGroupName;
};
