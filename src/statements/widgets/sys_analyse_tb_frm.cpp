/*
 * Runs the year-on-year query during FormInit and charts its rows, so Analysis() must be filled
 * beforehand.
 */
#include "statements/widgets/sys_analyse_tb_frm.h"

#include "statements/widgets/VelAnalysisChart.h"


Tfrm_sys_analyse_tb::Tfrm_sys_analyse_tb(QWidget* AOwner, bool IsMdiChild) : TVelPeriodAnalyseForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("同比分析"));
}

Tfrm_sys_analyse_tb::~Tfrm_sys_analyse_tb() = default;

bool Tfrm_sys_analyse_tb::FormInit() {
  const bool result = TVelPeriodAnalyseForm::FormInit();
  // The chart is left untouched when the query reports failure.
  if (RunQuery(QStringLiteral("对于“%1”为“%2”的数据进行同比分析"), QStringLiteral("TBAnalyse"), true))
    Chart()->SetPoints(VelRecordsetPoints(rstrs, QStringLiteral("cnt"), QStringLiteral("label")));
  LoadIcon(QString());
  return result;
}
