#pragma once
// The related statement ("查询"): a plain statement with the function's
// related functions in tabs below the grid. The tabs are built 200 ms
// after the window initialises, and only then the first query runs; the
// first row after each query and the row of every cell click go to them.
#include "statements/widgets/sys_statement_frm.h"

#include <memory>

class QSplitter;
class QTimer;
class TVelRelFunctionManager;

class Tfrm_sys_related_statement : public Tfrm_sys_statement {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_related_statement, Tfrm_sys_statement)

public:
  explicit Tfrm_sys_related_statement(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_related_statement() override;

  bool FormInit() override;
  // The start timer's work: the tabs, then the initial action or a query.
  void tm_delayTimer();
  // The current row to the tabs (nothing before they exist).
  void grd_sys_statementCellClick();

  QTimer* DelayTimer() const { return tm_delay; }
  QWidget* ChildPanel() const { return pnl_childs; }
  TVelRelFunctionManager* RelFunctions() const { return FRelFunctions.get(); }
  QString TableName() const { return FTableName; }

protected:
  TVelStatementKind Kind() const override { return TVelStatementKind::skRelated; }
  // The timer starts; the first query waits for the tabs.
  void StartQuery() override;
  // The rows from the first one, which goes to the tabs.
  void ShowRows(const QVariant& Rows) override;

private:
  void FollowRow();

  std::unique_ptr<TVelRelFunctionManager> FRelFunctions;
  QSplitter* Splitter1;
  QWidget* pnl_childs;
  QTimer* tm_delay;
  QString FTableName;
};
