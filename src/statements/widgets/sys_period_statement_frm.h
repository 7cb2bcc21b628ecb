#pragma once
// "期间查询": a grid statement between a begin and an end date. It starts
// with this month's dates and the default query options and waits for
// "查询" or "刷新"; "日期选择" drops down the date-range menu, which sets the
// dates without querying. Both dates go to the server as "begdate" and
// "enddate" (the design's SQL reads them as $begdate and $enddate).
#include "statements/widgets/VelGridStatementForm.h"

class QMenu;
class QPushButton;
class QToolButton;
class TVelDateTimeEdit;

class Tfrm_sys_period_statement : public TVelGridStatementForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_period_statement, TVelGridStatementForm)

public:
  explicit Tfrm_sys_period_statement(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_period_statement() override;

  bool FormInit() override;
  QVariant GetQueryParams() override;
  void SetDateRange(const QDateTime& BeginDate, const QDateTime& EndDate) override;

  // "查询": the query when both dates are valid.
  void QueryClick();

  QToolButton* DateRangeButton() const { return RzMenuButton1; }
  QMenu* DateRangeMenu() const { return pmDateRange; }
  TVelDateTimeEdit* BeginEdit() const { return dat_begdate; }
  TVelDateTimeEdit* EndEdit() const { return dat_enddate; }
  QPushButton* QueryButton() const { return btn_query; }

private:
  QToolButton* RzMenuButton1;
  QMenu* pmDateRange;
  TVelDateTimeEdit* dat_begdate;
  TVelDateTimeEdit* dat_enddate;
  QPushButton* btn_query;
  QAction* tbRefresh;
  QAction* tbClose;
};
