#pragma once
// The record picker "数据选择" and the free routine that shows it.
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelSelectionForm.h"

#include <functional>

class QAction;

// "数据选择": the records of another function (named by "功能信息.功能名称")
// in a modal function window: its tree nodes and quick filter, its grid
// "Default" with a tick column and sums, and only "确定" and "关闭" of
// its own. Showing it runs the current node's action (or the query); "确定"
// needs a ticked row ("请至少勾选一条记录。").
class Tfrm_sys_multi_select : public TVelSelectionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_multi_select, TVelSelectionForm)

public:
  Tfrm_sys_multi_select(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_multi_select() override;

  // The function's own schema, its grid "Default" (the schema's error
  // without one), the tree nodes and the quick filter.
  bool FormInit() override;
  void tbOKClick() override;

  // The function's query (operation "查询"); false after the proxy's warning.
  bool Query() { return QueryData(); }
  // Shows these rows instead of a query's (a node's recordset).
  void ShowRows(const TVelRecordsetPtr& Rows);
  // Ticks or unticks a shown row (from 0).
  void SetTicked(int Row, bool Ticked);
  // The ticked rows as a new recordset of the grid's fields.
  TVelRecordsetPtr TickedRecords() { return SelectedRows(); }
  // Run on "确定" with the ticked rows; the window closes with OK only when
  // it answers true (none set: it always closes).
  std::function<bool(const TVelRecordsetPtr& Rows)> OnConfirm;

  QAction* btn_ok() const { return tbOK; }
  QAction* btn_exit() const { return tbClose; }
};

// Shows the picker over the function; on "确定" Records holds the ticked
// rows and the answer is true.
bool SelectFunctionRecords(const QVariant& GlobalParamstr, const QString& FunctionName, TVelRecordsetPtr& Records);
