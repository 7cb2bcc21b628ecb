#pragma once
// The actions of 系统管理-报表管理, whose list shows rows of the report
// table (sys_report_rid, sys_report_sFunction, sys_report_sName):
//   TVelReportCopy    复制, asking whether the definition is copied too;
//   TVelReportDesign  设计 of the current row's report in the designer;
//   TVelReportExport  导出 of the selected rows to files
//                     "报表设计-<功能>-<报表>.fr3" in a chosen folder;
//   TVelReportImport  导入 of such files as new rows (through "增加").
#include "actions/widgets/VelInsertActions.h"
#include "runtime/widgets/VelActionButton.h"

class TVelReportCopy : public TVelCopy {
  VEL_CLASS(TVelReportCopy, TVelCopy)
protected:
  // "是否需要同时复制报表内容？": Yes reads the copied row's definition
  // ("报表内容") into the new row; a row gone meanwhile cancels the copy.
  bool BeforeInsert(bool& Cancel) override;
};

// 设计: the designer window on the current row's report.
class TVelReportDesign : public TVelActionButton {
  VEL_CLASS(TVelReportDesign, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  QString GetGrantName() const override { return QStringLiteral("设计"); }
};

class TVelReportExport : public TVelActionButton {
  VEL_CLASS(TVelReportExport, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The folder chosen last, where the next choice starts.
  QString Path() const { return FPath; }

protected:
  QString GetGrantName() const override { return QStringLiteral("导出"); }

private:
  QString FPath;
};

class TVelReportImport : public TVelActionButton {
  VEL_CLASS(TVelReportImport, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The names a file "报表设计-<系统>-<功能>-<报表>.fr3" gives its row
  // (sFunction, sName); none for three parts or fewer.
  static bool NamesOfFile(const QString& FileName, QString& Function, QString& Name);

protected:
  QString GetGrantName() const override { return QStringLiteral("导入"); }
  bool GetEnabled() const override { return true; }
};
