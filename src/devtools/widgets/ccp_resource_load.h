#pragma once
// The toolbar action of functions that keep files as records (系统设计 →
// 资源文件 → 装入): any number of chosen files, each stored as a row of
// the function's table with its kind and system taken from the file name
// and its bytes as content; the new rows appear in the grid.
#include "actions/widgets/VelRowActions.h"

class IVelProgressSink;

class Tccp_resource_load : public TVelRowAction {
  VEL_CLASS(Tccp_resource_load, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // Stores the files in order. A failing file asks whether to go on; No,
  // or the progress window's abort, ends the run.
  void LoadFiles(const QStringList& Files, IVelProgressSink* Progress);

protected:
  // Also without a current row: an empty function is filled this way.
  bool GetEnabled() const override { return true; }
  // The files to load; empty when the user cancels. Starts in the folder
  // the previous run chose and keeps the new one.
  virtual QStringList ChooseFiles();

  QString FTableName;

private:
  void LoadFile(const QString& Path);
};

// 刷新 of the resource function: the window's query runs again, so rows
// other users loaded meanwhile appear.
class Tccp_resource_refresh : public TVelRowAction {
  VEL_CLASS(Tccp_resource_refresh, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  bool GetEnabled() const override { return true; }
};
