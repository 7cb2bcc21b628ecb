#pragma once
// The outsourced-make progress table: the plans of the function grouped by
// contract, one row per plan with its product, due date and quantity, and
// one cell per procedure (at most 20): the procedure, its required date and
// the good / actually made quantities, blue for a confirmed plan, green
// when everything made was good. The frame (nodes, status boxes, refresh)
// is the plan progress window's.
#include "modules/production/widgets/PlanProgress.h"

class TVelRecordset;

class Tfrm_oom_make_progress : public TVelPlanProgressForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_oom_make_progress, TVelPlanProgressForm)

public:
  explicit Tfrm_oom_make_progress(QWidget* AOwner = nullptr, bool IsMdiChild = false);

  // The plans of the node's condition and the ticked statuses.
  bool QueryDemands() override;
  // The table from the procedure rows (grouped by contract, then by plan,
  // in procedure order). False when it stopped: cancelled, or a plan with
  // more procedures than there are columns (with the message).
  bool BuildProgressTable(const TVelRecordset& Rows);
  // "oom_make_plan.sStatus IN (…)" of the ticked boxes, empty with none.
  QString PlanStatusCondition() const;

  static constexpr int MaxProcedures = 20;

protected:
  void AddColumns() override;

private:
  QString FNodeCondition;  // the node's own "appendwherestr"
  QString FSentCondition;  // the "appendwherestr" the last query sent
};
