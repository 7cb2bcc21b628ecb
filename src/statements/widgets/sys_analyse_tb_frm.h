#pragma once
// "同比分析": one month, quarter or half-year of one value of a grouping
// field compared over the years (TBAnalyse), one point per year.
#include "statements/widgets/VelPeriodAnalyseForm.h"

class Tfrm_sys_analyse_tb : public TVelPeriodAnalyseForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_analyse_tb, TVelPeriodAnalyseForm)

public:
  explicit Tfrm_sys_analyse_tb(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_analyse_tb() override;

  // Caption "对于“<caption>”为“<value>”的数据进行同比分析", the query over
  // the years, one point per row.
  bool FormInit() override;
};
