#pragma once
// Toolbar-button actions: the description of one toolbar button item and
// the base of the actions the button manager runs for them.
#include "definitions/VelBaseAction.h"

#include <QStringList>
#include <QVector>
#include <functional>

class QAction;

// One toolbar button item (owned by the button manager).
class TVelActionButtonInfo {
public:
  int FId = -1;             // index of the button in the schema
  QString FCaption;         // the action path: title, or title "\" menu item
  QString FParameter;       // key=value lines
  QString FHint;
  QString FButtonClassName;
  QAction* FPopupMenuItem = nullptr;  // the grid menu item, or none
  QString FSession;
  QString FLogic;
};

// Asks the window for parameters (a parameter string) on an action's behalf.
using TVelGetParameterEvent = std::function<void(QObject* Sender, QVariant& ParamStr)>;

class TVelActionButton : public TVelBaseAction {
  VEL_CLASS(TVelActionButton, TVelBaseAction)
public:
  const TVelActionButtonInfo* ButtonInfo() const { return FButtonInfo; }
  // Also copies caption, hint, class name, parameters, session and logic
  // into the action's description.
  void SetButtonInfo(const TVelActionButtonInfo* Value);
  QStringList& ButtonParams() { return FButtonParams; }
  const TVelGetParameterEvent& OnGetParameter() const { return FOnGetParameter; }
  void SetOnGetParameter(TVelGetParameterEvent Value) { FOnGetParameter = std::move(Value); }

private:
  const TVelActionButtonInfo* FButtonInfo = nullptr;
  QStringList FButtonParams;
  TVelGetParameterEvent FOnGetParameter;
};

// The action of a schema button that names no class: always enabled, runs
// the grant check only.
class TVelNullButton : public TVelActionButton {
  VEL_CLASS(TVelNullButton, TVelActionButton)
protected:
  bool GetEnabled() const override { return true; }
};

// The table a record action works on: the session value
// "会话信息.操作表名", else the table of the schema's default data object,
// else the global "数据信息.数据名称".
QString VelRecordActionTable(const TVelFunctionSchema* Schema, const TVelParameters& Global, const TVelParameters& Session);

// The bookmarks of the selected rows of an action's grid, in the order
// they were picked; none without a record grid.
QVector<TVelBookmark> VelActionSelectedRows(const TVelBaseAction& Action);

// The function of an action that opens a function of its own (a trace's
// print function, a bill of materials): the function name, "-" and the
// caption with every "\" replaced by "-".
QString VelActionFunctionName(const QString& FunctionName, const QString& Caption);
