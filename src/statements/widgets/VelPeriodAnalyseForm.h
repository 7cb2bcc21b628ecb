#pragma once
// The base of the two windows that follow one value of a grouping field
// through time (Tfrm_sys_analyse_hb, Tfrm_sys_analyse_tb): a pie, bars or
// a line over the rows the query object answers, "立体效果", "显示图例",
// "存档" (the rows to a workbook), "打印" (print preview) and "关闭".
#include "core/widgets/VelForm.h"
#include "statements/VelAnalysis.h"

#include <memory>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class TVelAnalysisChart;

// What both windows share; the opener sets Analysis() before FormInit.
class TVelPeriodAnalyseForm : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TVelPeriodAnalyseForm, TVelForm)

public:
  explicit TVelPeriodAnalyseForm(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TVelPeriodAnalyseForm() override;

  TVelPeriodAnalysis& Analysis() { return FAnalysis; }
  const TVelPeriodAnalysis& Analysis() const { return FAnalysis; }
  TVelParameters& RecordParam() { return *FRecordParam; }
  TVelParameters& SessionParam() { return *FSessionParam; }

  // "存档" and "打印".
  void Save();
  void Print();

  TVelAnalysisChart* Chart() const { return FChart; }
  QRadioButton* BarButton() const { return rdo_bar; }
  QRadioButton* PieButton() const { return rdo_pie; }
  QRadioButton* LineButton() const { return rdo_fastline; }
  QCheckBox* ThreeDBox() const { return chk_3d; }
  QCheckBox* LegendBox() const { return chk_ShowLegend; }
  QPushButton* SaveButton() const { return btn_save; }
  QPushButton* PrintButton() const { return btn_print; }
  QPushButton* ExitButton() const { return btn_exit; }

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

protected:
  // The caption and chart title from Format (two "%1", "%2" for the
  // grouping field's caption and value), then the query through Method of
  // the query object; true when it succeeded.
  bool RunQuery(const QString& Format, const QString& Method, bool YearOnYear);
  // Options strip of the window (the period-on-period window adds its
  // period choice to it).
  QHBoxLayout* OptionsLayout() const { return FOptions; }

private:
  void ApplyStyle();

  TVelPeriodAnalysis FAnalysis;
  std::unique_ptr<TVelParameters> FRecordParam;
  std::unique_ptr<TVelParameters> FSessionParam;
  TVelAnalysisChart* FChart;
  QHBoxLayout* FOptions;
  QRadioButton* rdo_bar;
  QRadioButton* rdo_pie;
  QRadioButton* rdo_fastline;
  QCheckBox* chk_3d;
  QCheckBox* chk_ShowLegend;
  QPushButton* btn_save;
  QPushButton* btn_print;
  QPushButton* btn_exit;
};

