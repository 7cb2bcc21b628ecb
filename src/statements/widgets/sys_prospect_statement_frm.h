#pragma once
// The look-ahead statement ("查询"): the business server's incremental
// query from today over the number of days entered in "展望期" (7 at
// first), sent as "IncreaseQuery_BeginDate" and "IncreaseQuery_Interval";
// the server spreads the rows over one column per day. It queries at once
// unless an initial action takes over. No toolbar actions; the node tree's
// actions and the filter panel work as in every statement.
#include "statements/widgets/sys_statement_frm.h"

class QSpinBox;

class Tfrm_sys_prospect_statement : public Tfrm_sys_statement {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_prospect_statement, Tfrm_sys_statement)

public:
  // The longest look-ahead queried without asking first.
  static constexpr int LongInterval = 15;

  explicit Tfrm_sys_prospect_statement(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_prospect_statement() override;

  bool FormInit() override;
  // "关闭" shows only while the window stands on its own.
  void SetEmbededForm(bool Value) override;
  // The look-ahead must be above 0 ("查询展望期必须大于零。"); above
  // LongInterval the user is asked first. Then the query from today, with
  // the filter panel's conditions merged for the call only. False when
  // nothing was shown.
  bool RunQuery() override;

  QSpinBox* IntervalEdit() const { return int_interval; }

protected:
  TVelStatementKind Kind() const override { return TVelStatementKind::skLookAhead; }
  int CallQuery(const QVariant& Session) override;
  // The node tree, the quick filter and the filter panel; no toolbar actions.
  void CreateManagers() override;
  // The initial action, else a query.
  void StartQuery() override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  QSpinBox* int_interval;
};
