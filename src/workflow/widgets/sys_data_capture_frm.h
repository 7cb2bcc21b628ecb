#pragma once
// Hand-over along a data relation. The capture function's data is the
// source, the function that opened the window (功能信息.来源功能) the
// target. The relation, named by the function parameter "关系名称" or
// "<所属系统>-数据对数据-<target data>-<source data>", pairs target fields
// with source columns: every pair whose target field the target's data has
// becomes a field mapping, a 平衡 pair from the column "<source>__Owed"
// (what is still owed). The source rows come from CaptureQuery along the
// relation, with the 平衡 columns beside their source column: what was
// handed over already, under the target's caption, and "需" + caption.
#include "workflow/widgets/sys_capture_frm.h"

#include <memory>

class TVelGridInfo;
class TVelRelationInfo;

class Tfrm_sys_data_capture : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_data_capture, Tfrm_sys_capture)

public:
  Tfrm_sys_data_capture(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_data_capture() override;

  // The relation's name worked out, the server's CaptureCheck passed and
  // the relation loaded; raises the refusal otherwise.
  void InitCapture() override;
  void CreateTargetSchema() override;
  void LoadFieldMappings() override;
  void CreateDataGrid() override;
  void QuerySourceData() override;

  const TVelGridInfo* GridInfo() const { return FGridInfo.get(); }
  const TVelRelationInfo* RelationInfo() const { return FRelationInfo.get(); }
  QString TargetDataName() const { return FTargetDataName; }
  QString SourceDataName() const { return FSourceDataName; }

protected:
  std::unique_ptr<TVelGridInfo> FGridInfo;
  QString FTargetDataName;
  QString FSourceDataName;
  std::unique_ptr<TVelRelationInfo> FRelationInfo;
};
