#pragma once
// "环比分析": the monthly figures of one value of a grouping field in one
// year (HBAnalyse), drawn by month, by quarter or by half-year; a left
// click on a point opens "同比分析" for that month, quarter or half-year.
#include "statements/widgets/VelPeriodAnalyseForm.h"

class Tfrm_sys_analyse_hb : public TVelPeriodAnalyseForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_analyse_hb, TVelPeriodAnalyseForm)

public:
  explicit Tfrm_sys_analyse_hb(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_analyse_hb() override;

  // Caption "对于“<caption>”为“<value>”的数据进行环比分析", the monthly
  // query, "按月" selected and drawn.
  bool FormInit() override;
  // The points of the chosen view from the last result.
  void DrawView();
  TVelPeriodView View() const;
  // A point clicked: with the left button the year-on-year window of it.
  void ChartPointClicked(int Index, Qt::MouseButton Button);

  QRadioButton* MonthButton() const { return rdo_month; }
  QRadioButton* SeasonButton() const { return rdo_season; }
  QRadioButton* HalfYearButton() const { return rdo_HalfYear; }

private:
  QRadioButton* rdo_month;
  QRadioButton* rdo_season;
  QRadioButton* rdo_HalfYear;
};

