#pragma once
// The loop of every costing run window ("核价"): one remote call per listed
// item inside the progress window "核价...", "正在进行核价(%d / %d)...",
// the user's stop honoured before each item, unticked rows skipped (kind
// B), a failure asking "在核价过程中发生错误: " + the server's message +
// "是否继续核价？" (kind B; kind A's proxy has shown its own warning), and
// "核价完成" after the last row.
#include "platform/ado/VelRecordset.h"

#include <functional>

struct TVelCostingRun {
  // Kind B: the ticks ("selectcol") choose the rows, a failure asks.
  bool Ticked = false;
  // Prices the item of the current row of Rows; true when the server
  // answered 1, else Message holds its message.
  std::function<bool(const TVelRecordset& Rows, QString& Message)> PriceRow;
  // Runs over Rows from the first; false when stopped (no "核价完成").
  bool Run(const TVelRecordsetPtr& Rows) const;
};
