#pragma once
// The plan structure below the plan list: the current plan's supply plans
// level by level (each plan's children are the plans whose source number is
// its number), as the related function's recursive query answers them. Two
// boxes hide the branches of common and of special parts. Beside the tree,
// the selected plan's item by procedure: stock and work in process.
#include "modules/production/widgets/BomTreeSideList.h"

class QCheckBox;

class TfrmMpsPlanTraceByBom : public TVelBomTreeSideListForm {
  Q_OBJECT
  VEL_CLASS(TfrmMpsPlanTraceByBom, TVelBomTreeSideListForm)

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
  // A procedure double-clicked beside a selected plan row: "车间管理-工序安排"
  // opened on that item's procedure (the row's first five cells are the
  // item code, name, 规格 (model), type and unit). Answers the condition
  // sent, empty when nothing was opened.
  QString lvProcsDblClick();

protected:
  QStringList SideListRow(const TVelRecordset& Rows) const override;

private:
  QCheckBox* FShowCommon;
  QCheckBox* FShowSpecial;
};
