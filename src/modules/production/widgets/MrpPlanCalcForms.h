#pragma once
// "MRP计算" of the MRP module and the MES plan calculation (each level of
// planned supply confirmed in "物料计划生成预览" before it is stored and
// exploded, TVelMrpPlanCalc), the preview dialog, and the
// related-requirement hand-overs that store a captured demand as it is.
#include "core/widgets/VelForm.h"
#include "workflow/widgets/sys_capture_frm.h"

#include <memory>

class QPushButton;
class TVELDBGrids;
class TVelDBGrid;
class TVelGridInfo;
class TVelRecordset;
struct TVelMrpPlanCalcSetup;

// "物料计划生成预览": the planned rows of one level, read only; 确定
// confirms the level, 取消 (Esc) drops it.
class Tfrm_mrp_calc_preview : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_mrp_calc_preview, TVelForm)

public:
  explicit Tfrm_mrp_calc_preview(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_mrp_calc_preview() override;
  bool FormInit() override;
  void reject() override { SetModalResult(mrCancel); }
  void btn_OkClick() { SetModalResult(mrOk); }

  void SetGridInfo(const TVelGridInfo* Info) { FGridInfo = Info; }
  void SetRecordset(const QVariant& Rows) { FRecordset = Rows; }

  QWidget* pnl_button;
  QPushButton* btn_Ok;
  QPushButton* btn_cancel;
  TVELDBGrids* grd_data;
  std::unique_ptr<TVelDBGrid> DBGrid;

private:
  QVariant FRecordset;
  const TVelGridInfo* FGridInfo = nullptr;
};

// Shows the rows in the preview with the grid definition; true on 确定.
bool ShowMrpCalcPreview(const QVariant& GlobalParamstr, const TVelGridInfo* GridInfo, const QVariant& Rows);

// "MRP计算": each ticked plan of mrp_plan planned level by level with a
// preview of each level. The ticked rows stay in the list.
class TfrmMrpPlanMRPCalc : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmMrpPlanMRPCalc, Tfrm_sys_capture)

public:
  using Tfrm_sys_capture::Tfrm_sys_capture;
  bool GenerateRecord(bool& Abort) override;
  void BeforeGenerate() override;

protected:
  virtual TVelMrpPlanCalcSetup Setup() const;
  // The globals the capture function was opened with, before the run merged the target's in.
  QVariant FOwnGlobal;
};

// The MES plan calculation on mes_plan (kind in hSheet); nothing is added
// to the target grid.
class TfrmMesPlanCalc : public TfrmMrpPlanMRPCalc {
  Q_OBJECT
  VEL_CLASS(TfrmMesPlanCalc, TfrmMrpPlanMRPCalc)

public:
  using TfrmMrpPlanMRPCalc::TfrmMrpPlanMRPCalc;

protected:
  TVelMrpPlanCalcSetup Setup() const override;
};

// "相关需求": the captured values stored as one record, nothing more.
class TfrmMpsRelRequireCalc : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmMpsRelRequireCalc, Tfrm_sys_capture)

public:
  using Tfrm_sys_capture::Tfrm_sys_capture;
  bool GenerateRecord(bool& Abort) override;
};

class TfrmMrpRelRequireCalc : public TfrmMpsRelRequireCalc {
  Q_OBJECT
  VEL_CLASS(TfrmMrpRelRequireCalc, TfrmMpsRelRequireCalc)

public:
  using TfrmMpsRelRequireCalc::TfrmMpsRelRequireCalc;
};
