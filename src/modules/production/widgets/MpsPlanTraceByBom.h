#pragma once
// The plan structure below the plan list: the current plan's supply plans
// level by level (each plan's children are the plans whose source number is
// its number), as the related function's recursive query answers them. Two
// boxes hide the branches of common and of special parts.
#include "statements/widgets/sys_child_bom_query_frm.h"

class QCheckBox;

class TfrmMpsPlanTraceByBom : public Tfrm_sys_child_bom_query {
  Q_OBJECT
  VEL_CLASS(TfrmMpsPlanTraceByBom, Tfrm_sys_child_bom_query)

public:
  explicit TfrmMpsPlanTraceByBom(QWidget* AOwner = nullptr, bool IsMdiChild = false);

  bool FormInit() override;
  void RefreshByWhere(const QString& Where) override;

  QCheckBox* ShowCommonBox() const { return FShowCommon; }
  QCheckBox* ShowSpecialBox() const { return FShowSpecial; }
  // Hides every row (with its branch) whose part kind is unticked; rows of
  // another or no kind stay. Answers how many rows are hidden, branches
  // below a hidden row included.
  int FilterByPartKind();

private:
  QCheckBox* FShowCommon;
  QCheckBox* FShowSpecial;
};
