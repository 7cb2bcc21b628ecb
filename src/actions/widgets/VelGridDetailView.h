#pragma once
// The link-cell action that shows the detail behind a clicked cell: the
// records of a data object in the viewer "明细" (link parameter
// "DataName"), or another function opened modally (the link's Session
// text, else its parameter "TargetFunction"). Every link parameter goes
// into the session first, so the viewer's query or the opened function
// sees it beside the clicked row's values. A function opens only when the
// catalogue holds it and the user has its grant; it knows the calling
// function as "功能信息.来源系统"/"功能信息.来源功能".
#include "editors/widgets/VelGridCellAction.h"
#include "runtime/VelFunctionTargets.h"

class TVelForm;

class TVelGridDetailView : public TVelGridCellAction {
  VEL_CLASS(TVelGridDetailView, TVelGridCellAction)

public:
  void Execute() override;

  // The global values the target function is opened with: the caller's,
  // then the target's catalogue values and grants, then the system and
  // name and the source entries.
  QVariant TargetGlobalParamstr(const QString& TargetFunction) const;
};
