#pragma once
// The label archive's layouts moved to and from ".fr3" files: the files
// hold the report engine's definition bytes unchanged.
// - 导出 writes the layout of every selected record to a folder, named by
//   the label name made safe for a file name ("\", "/", ":" and control
//   characters become "-"); a record without a layout asks whether to go
//   on with the next.
// - 导入 adds one record per chosen file, named by the file's base name;
//   the first refused insert ends the run.
#include "runtime/widgets/VelActionButton.h"

#include <QStringList>

class TVelProgressIndicator;

class TLblLabelExport : public TVelActionButton {
  VEL_CLASS(TLblLabelExport, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  void ExportLabels(TVelProgressIndicator* Indicator);
  QString FExportPath;

private:
  QString FTableName;
};

class TLblLabelImport : public TVelActionButton {
  VEL_CLASS(TLblLabelImport, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  void ImportLabels(TVelProgressIndicator* Indicator, const QStringList& Files);

protected:
  bool GetEnabled() const override { return true; }

private:
  QString FTableName;
};
