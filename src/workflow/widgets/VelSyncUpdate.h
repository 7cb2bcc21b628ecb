#pragma once
// Two toolbar actions that work on the records of their function's grid
// with the operation parameters of their button ("会话信息.操作参数",
// key=value lines):
//
// - TVelSyncUpdate refreshes chosen fields of every record from the one
//   row a reference query of another function finds for it (RefSystem,
//   RefFunction, RefAction, wherestr, and "u" triples: grid field; session
//   key of the new value; field of the reference row), saving each record
//   through the generic update.
// - TVelSlaveSync (统一) copies the slave rows of the current record
//   (RefAction of RefFunction, ForeignKey pairs slaveKey=masterField) to
//   every other record of the grid from its second row on, inserting them
//   into SlaveTableName.
//
// The reference calls carry the global values of a window of RefFunction
// (its name, data and grants); the action's own global set stays as it is.
#include "actions/widgets/VelRowActions.h"

class TVelSyncUpdate : public TVelRowAction {
  VEL_CLASS(TVelSyncUpdate, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The items of the "u" lines: each value after its first "=" ended by
  // ";", joined and cut at every ";" (trimmed; nothing after the last).
  static QStringList UpdateItems(const QStringList& Lines);

protected:
  QString FTableName;
};

class TVelSlaveSync : public TVelRowAction {
  VEL_CLASS(TVelSlaveSync, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;
};

// The value of the first line of that key (capitals ignored); Found says
// whether there was one.
QString VelOperationParam(const QStringList& Lines, const QString& Key, bool* Found = nullptr);
