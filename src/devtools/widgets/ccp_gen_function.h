#pragma once
// 生成脚本: the first function design script of data objects, written from
// a template of the program's Pattern folder into a chosen folder, one
// file "功能设计-<function>.txt" per data object. Tccp_data_gen_function
// works on the selected rows of the data object list (the function is the
// object's system, "-" and caption; its elements come from the list's
// logic 数据元素查询), Tccp_element_gen_function on the element list (the
// ticked data names, each the function name of its script).
#include "runtime/widgets/VelActionButton.h"

#include <QStringList>

class TVelProgressIndicator;

class Tccp_data_gen_function : public TVelActionButton {
  VEL_CLASS(Tccp_data_gen_function, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  void GenFunctions(TVelProgressIndicator* Indicator);
  // The last chosen folder of this button.
  const QString& TargetPath() const { return FTargetPath; }

protected:
  bool GetEnabled() const override;

private:
  QString FTargetPath;
};

class Tccp_element_gen_function : public TVelActionButton {
  VEL_CLASS(Tccp_element_gen_function, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  void GenFunctions(TVelProgressIndicator* Indicator, const QStringList& Names);
  const QString& TargetPath() const { return FTargetPath; }

protected:
  bool GetEnabled() const override;

private:
  QString FTargetPath;
};

// The generator's choice among several templates or date columns, asked
// in the single-choice dialog; installed with the developer tools.
void VelInstallScriptGenChoice();
