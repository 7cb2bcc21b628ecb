/*
 * Queries the figures once in FormInit and then redraws the same rows in rstrs for whichever view
 * is chosen, so changing the view costs no further query. A click on a point passes a copy of the
 * analysis on to the year-on-year window.
 */
#include "statements/widgets/sys_analyse_hb_frm.h"

#include "statements/widgets/VelAnalysisChart.h"
#include "statements/widgets/sys_analyse_tb_frm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>


Tfrm_sys_analyse_hb::Tfrm_sys_analyse_hb(QWidget* AOwner, bool IsMdiChild) : TVelPeriodAnalyseForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("环比分析"));
  auto* panel = new QGroupBox(QStringLiteral("  环比方式:"), this);
  auto* layout = new QHBoxLayout(panel);
  rdo_month = new QRadioButton(QStringLiteral("按月"), panel);
  rdo_season = new QRadioButton(QStringLiteral("按季度"), panel);
  rdo_HalfYear = new QRadioButton(QStringLiteral("按半年"), panel);
  rdo_month->setChecked(true);
  for (QRadioButton* r : {rdo_month, rdo_season, rdo_HalfYear}) {
    layout->addWidget(r);
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      // Changing the choice toggles two buttons, one off and one on; drawing only for the one
      // switched on avoids a second pass.
      if (on) DrawView();
    });
  }
  OptionsLayout()->insertWidget(0, panel);
  Chart()->OnPointClick = [this](int Index, Qt::MouseButton Button) { ChartPointClicked(Index, Button); };
}

Tfrm_sys_analyse_hb::~Tfrm_sys_analyse_hb() = default;

bool Tfrm_sys_analyse_hb::FormInit() {
  const bool result = TVelPeriodAnalyseForm::FormInit();
  if (RunQuery(QStringLiteral("对于“%1”为“%2”的数据进行环比分析"), QStringLiteral("HBAnalyse"), false)) {
    // setChecked on a button that is already checked emits no toggled signal, so that case has to
    // draw directly; otherwise the signal does it.
    if (rdo_month->isChecked())
      DrawView();
    else
      rdo_month->setChecked(true);
  }
  LoadIcon(QString());
  return result;
}

TVelPeriodView Tfrm_sys_analyse_hb::View() const {
  if (rdo_season->isChecked()) return TVelPeriodView::pvSeason;
  if (rdo_HalfYear->isChecked()) return TVelPeriodView::pvHalfYear;
  return TVelPeriodView::pvMonth;
}

void Tfrm_sys_analyse_hb::DrawView() { Chart()->SetPoints(VelPeriodPoints(rstrs, View())); }

void Tfrm_sys_analyse_hb::ChartPointClicked(int Index, Qt::MouseButton Button) {
  if (Button != Qt::LeftButton || Index < 0) return;
  Tfrm_sys_analyse_tb tb;
  tb.SetGlobalParamstr(GlobalParamstr());
  TVelPeriodAnalysis analysis = Analysis();
  // Works on a copy, so this window's own analysis stays unchanged. All three period fields start
  // at 0 so that no earlier choice remains beside the one made from the view and index.
  analysis.Month = analysis.Season = analysis.HalfYear = 0;
  VelYearOnYearChoice(View(), Index, analysis);
  tb.Analysis() = analysis;
  tb.FormInit();
  tb.ShowModal();
}
