#pragma once
// What the scheduling actions read of their window: the grid and the
// operation table.
#include "core/VelParameters.h"
#include "editors/widgets/VelDBGrids.h"
#include "runtime/widgets/VelActionButton.h"

inline TVelDBGridEh* VelApsGrid(const TVelActionButton& Action) {
  return Action.DBGrid() ? qobject_cast<TVelDBGridEh*>(Action.DBGrid()->GridObject()) : nullptr;
}

// The session's "会话信息.操作表名", else the function's data table.
inline QString VelApsOperationTable(const TVelActionButton& Action) {
  return VelRecordActionTable(Action.FunctionSchema(), TVelParameters(Action.GlobalParamstr()), TVelParameters(Action.SessionParamstr()));
}
