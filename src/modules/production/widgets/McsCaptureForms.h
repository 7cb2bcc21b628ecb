#pragma once
// The workshop's hand-overs: process BOMs generated from routings
// (Tfrm_mcs_bom_capture and its twins on the MRP and product-data BOM
// tables) and plan explosions that choose each production plan's process
// or product BOM and routing (Tfrm_mcs_plan_capture,
// Tfrm_mcs_plan_require_calc and their twins on the MRP plan tables).
#include "workflow/widgets/sys_capture_frm.h"

#include <memory>

class TVelParameters;
class TVelProcessPlanExplosion;
struct TVelProcessPlanSetup;

// "生成工艺料单": for each ticked product its process BOM, one voucher per
// process of its routing (TVelProcessBomBuilder), into FTableName.
class Tfrm_mcs_bom_capture : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(Tfrm_mcs_bom_capture, Tfrm_sys_capture)

public:
  using Tfrm_sys_capture::Tfrm_sys_capture;
  bool GenerateRecord(bool& Abort) override;
  void BeforeGenerate() override;
  // The BOM table written.
  const QString& BomTable() const { return FTableName; }

protected:
  QString FTableName;
};

class Tfrm_mrp_bom_capture : public Tfrm_mcs_bom_capture {
  Q_OBJECT
  VEL_CLASS(Tfrm_mrp_bom_capture, Tfrm_mcs_bom_capture)

public:
  using Tfrm_mcs_bom_capture::Tfrm_mcs_bom_capture;
  void BeforeGenerate() override;
};

class Tfrm_pdm_bom_capture : public Tfrm_mcs_bom_capture {
  Q_OBJECT
  VEL_CLASS(Tfrm_pdm_bom_capture, Tfrm_mcs_bom_capture)

public:
  using Tfrm_mcs_bom_capture::Tfrm_mcs_bom_capture;
  void BeforeGenerate() override;
};

// "计划展开": each ticked demand exploded level by level; every production
// plan met gets its process BOM and routing, chosen when there is a choice.
// The ticked rows stay in the list.
class Tfrm_mcs_plan_capture : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(Tfrm_mcs_plan_capture, Tfrm_sys_capture)

public:
  Tfrm_mcs_plan_capture(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_mcs_plan_capture() override;
  bool GenerateRecord(bool& Abort) override;
  void BeforeGenerate() override;
  void AfterGenerate() override;

protected:
  // The tables and the kind of explosion of the family member.
  virtual TVelProcessPlanSetup Setup() const;
  // True when the explosion of one row ran to its end.
  bool ExplodeRow();
  // The plan, BOM and item tables of a module ("mcs", "mrp").
  void UseTables(const QString& Module);

  QString FPlanTable, FBOMTable, FItemTable;

private:
  std::unique_ptr<TVelProcessPlanExplosion> FExplosion;
};

// The requirement calculation: product BOMs, no routing; rows exploded to
// the end leave the list.
class Tfrm_mcs_plan_require_calc : public Tfrm_mcs_plan_capture {
  Q_OBJECT
  VEL_CLASS(Tfrm_mcs_plan_require_calc, Tfrm_mcs_plan_capture)

public:
  using Tfrm_mcs_plan_capture::Tfrm_mcs_plan_capture;
  bool GenerateRecord(bool& Abort) override;

protected:
  TVelProcessPlanSetup Setup() const override;
};

class Tfrm_mrp_plan_capture : public Tfrm_mcs_plan_capture {
  Q_OBJECT
  VEL_CLASS(Tfrm_mrp_plan_capture, Tfrm_mcs_plan_capture)

public:
  using Tfrm_mcs_plan_capture::Tfrm_mcs_plan_capture;
  void BeforeGenerate() override;
};

class Tfrm_mrp_plan_require_calc : public Tfrm_mcs_plan_require_calc {
  Q_OBJECT
  VEL_CLASS(Tfrm_mrp_plan_require_calc, Tfrm_mcs_plan_require_calc)

public:
  using Tfrm_mcs_plan_require_calc::Tfrm_mcs_plan_require_calc;
  void BeforeGenerate() override;
};
