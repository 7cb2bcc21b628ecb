#pragma once
// TVelPush (数据流转): turns each selected record of the grid into records
// of other functions. The business server keeps a function's push items
// (GetPushItems); the user ticks the items to run, then, record by record
// and item by item, the server is asked whether the push may run
// (PushCheck), the target's values are built from the item's field mapping
// (optionally edited in the target's input form) and the server pushes
// (Push). The server checks the item, its condition and the user's right
// to add in the target function again on every push.
#include "core/VelCollections.h"
#include "runtime/widgets/VelActionButton.h"

#include <QHash>
#include <QList>
#include <memory>

class Tcio_sys_data;
class TVelFunctionSchema;
class TVelProgressIndicator;

// One push item as the server lists it.
class TVelPushInfo {
public:
  int PushId = 0;
  QString PushName;
  QString PushFunction;
  QString Hint;
  QString Condition;  // kept for descendants; the server evaluates it
  QString PushLogic;
  // Takes part in the current run: true when loaded, then the user's tick.
  bool Requried = true;
};

class TVelPush : public TVelActionButton {
  VEL_CLASS(TVelPush, TVelActionButton)
public:
  TVelPush();
  ~TVelPush() override;

  TVelActionResult Execute(QVariant& rec) override;

  // Loads the enabled items whose dependencies hold, once per action (a
  // failed request leaves the list empty for the action's life).
  void LoadPushItems();
  // The loaded items; null before the first load.
  const QList<TVelPushInfo>* PushInfos() const { return FPushInfos.get(); }
  // The schema of a target function, built on first use; every call also
  // copies its data description into the action's global values under the
  // suffix "_" + the function name.
  TVelFunctionSchema* GetTargetSchema(const QString& FunctionName);
  // The table of a target met by GetTargetSchema; empty otherwise.
  QString GetTargetTableName(const QString& FunctionName) const;

protected:
  // Called after each push call of a run; true in the base.
  virtual bool AfterPush() { return true; }
  // Loads a target function's definition into its schema (whose global
  // values name it); the base downloads its script.
  virtual void InitializeSchema(TVelFunctionSchema& Schema);

  QString FActionName;
  QString FTableName;
  std::unique_ptr<QList<TVelPushInfo>> FPushInfos;
  TVelObjectList<TVelFunctionSchema> FSchemas;
  QHash<QString, QString> FTableNameMappings;  // target function (lower case) → table
  bool FShowSessionForm = false;
  int FPushed = 0;  // records pushed by the current run

private:
  bool SelectPushItems();
  void RunPush(TVelProgressIndicator* Progress);
  // One item for the current row; false when the user ends the run.
  bool PushItem(Tcio_sys_data& Proxy, const TVelPushInfo& Item, const QVariant& Row, const QVariant& ShortRow);
};
