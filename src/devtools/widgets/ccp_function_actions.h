#pragma once
// The toolbar actions of 系统设计 → 功能目录 (the catalogue of functions):
// Tccp_function_export (导出) writes the stored scripts of the selected
// functions into a folder, Tccp_function_import (导入) files script files
// and lists their catalogue rows, Tccp_function_run (预览) opens the
// current function's window modally, without the function tree.
#include "runtime/widgets/VelActionButton.h"

#include <QStringList>

class TVelProgressIndicator;

class Tccp_function_export : public TVelActionButton {
  VEL_CLASS(Tccp_function_export, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The export of the selected rows into Folder, inside the progress window.
  void ExportScripts(TVelProgressIndicator* Indicator, const QString& Folder);
};

class Tccp_function_import : public TVelActionButton {
  VEL_CLASS(Tccp_function_import, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // Files Files (sorted ignoring capitals), inside the progress window.
  void ImportScripts(TVelProgressIndicator* Indicator, QStringList Files);

protected:
  bool GetEnabled() const override { return true; }
};

class Tccp_function_run : public TVelActionButton {
  VEL_CLASS(Tccp_function_run, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};
