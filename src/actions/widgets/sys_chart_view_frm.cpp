/*
 * Draws a two-column recordset as a pie or as bars in one chart window. Both series live in the
 * same chart and are filled together by FormInit; the radio buttons merely switch which one is
 * visible, without reading the data again. The parameters and the recordset must be set before
 * FormInit, the order ShowChartView follows.
 */
#include "actions/widgets/sys_chart_view_frm.h"

#include "base/VelVariant.h"
#include "editors/widgets/VelChartPrint.h"
#include "editors/widgets/VelImageList.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

Tfrm_sys_chart_view::Tfrm_sys_chart_view(QWidget* AOwner) : QDialog(AOwner) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  resize(560, 420);
  auto* layout = new QVBoxLayout(this);
  auto* chart = new QChart();
  chart->setTitle(QString());
  chart->legend()->setAlignment(Qt::AlignRight);
  // The view takes ownership of the chart, and the chart in turn owns the series and axes added to
  // it below.
  FChartView = new QChartView(chart, this);
  FChartView->setObjectName(QStringLiteral("Chart1"));
  FChartView->setRenderHint(QPainter::Antialiasing);
  FChartView->setRubberBand(QChartView::NoRubberBand);
  FChartView->setInteractive(false);
  layout->addWidget(FChartView, 1);
  FPieSeries = new QPieSeries(chart);
  FPieSeries->setName(QStringLiteral("PieSeries"));
  chart->addSeries(FPieSeries);
  FBarSeries = new QBarSeries(chart);
  FBarSeries->setName(QStringLiteral("BarSeries"));
  chart->addSeries(FBarSeries);
  FBarLabels = new QBarCategoryAxis(chart);
  FBarValues = new QValueAxis(chart);
  FBarValues->setLabelFormat(QStringLiteral("%g"));
  chart->addAxis(FBarLabels, Qt::AlignBottom);
  chart->addAxis(FBarValues, Qt::AlignLeft);
  // An axis can be attached only after both it and the series belong to the chart, so this follows
  // addSeries and addAxis.
  FBarSeries->attachAxis(FBarLabels);
  FBarSeries->attachAxis(FBarValues);

  auto* bar = new QHBoxLayout();
  rdo_pie = new QRadioButton(QStringLiteral("圆饼图"), this);
  rdo_bar = new QRadioButton(QStringLiteral("直方图"), this);
  // Checked before the signals are connected, so ApplyChartKind does not run during construction;
  // FormInit makes the first call.
  rdo_pie->setChecked(true);
  // One click toggles both buttons and so calls ApplyChartKind twice; it only sets visibility from
  // the current choice, so the repeat changes nothing.
  connect(rdo_pie, &QRadioButton::toggled, this, [this] { ApplyChartKind(); });
  connect(rdo_bar, &QRadioButton::toggled, this, [this] { ApplyChartKind(); });
  bar->addWidget(rdo_pie);
  bar->addWidget(rdo_bar);
  bar->addStretch(1);
  btn_print = new QPushButton(QStringLiteral("打印"), this);
  btn_save = new QPushButton(QStringLiteral("存档"), this);
  btn_help = new QPushButton(QStringLiteral("帮助"), this);
  btn_exit = new QPushButton(QStringLiteral("关闭"), this);
  btn_save->hide();
  btn_help->hide();
  connect(btn_print, &QPushButton::clicked, this, [this] { Print(); });
  connect(btn_exit, &QPushButton::clicked, this, [this] { reject(); });
  for (QPushButton* b : {btn_print, btn_save, btn_help, btn_exit}) {
    // Otherwise a push button in a dialog becomes an auto-default one, and Enter could start
    // printing.
    b->setAutoDefault(false);
    bar->addWidget(b);
  }
  layout->addLayout(bar);
}

Tfrm_sys_chart_view::~Tfrm_sys_chart_view() = default;

void Tfrm_sys_chart_view::FormInit() {
  FGlobalParam = std::make_unique<TVelParameters>(FGlobalParamstr);
  VelLoadButtonGlyphs(this, FGlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString());
  // Old slices, bars and categories are removed first, so a repeated FormInit replaces the picture
  // instead of adding to it.
  FPieSeries->clear();
  FBarSeries->clear();
  FBarLabels->clear();
  // A value that is no recordset, or one with fewer than two columns, leaves the chart empty; the
  // chart kind is still applied below.
  if (const TVelRecordsetPtr rows = VarToRecordset(FRec); rows && rows->FieldCount() >= 2) {
    // All rows go into this single set, one bar per row; it has no name, as there are no groups to
    // tell apart.
    auto* set = new QBarSet(QString());
    QStringList labels;
    double top = 0;
    for (int r = 0; r < rows->RecordCount(); ++r) {
      const QString label = rows->IsNullAt(r, 0) ? QString() : rows->ValueAt(r, 0).toString();
      const double value = rows->IsNullAt(r, 1) ? 0.0 : rows->ValueAt(r, 1).toDouble();
      QPieSlice* slice = FPieSeries->append(label, value);
      // Replaces the plain label given to append, so the slice shows its amount too: label "A"
      // with 12.5 reads "A 12.5". The bar axis keeps the plain label.
      slice->setLabel(QStringLiteral("%1 %2").arg(label).arg(value));
      slice->setLabelVisible(true);
      *set << value;
      labels << label;
      top = std::max(top, value);
    }
    FBarSeries->append(set);
    FBarLabels->append(labels);
    // The axis starts at 0 and ends at the largest value: 3, 8 and 5 give 0 to 8. When no value is
    // above zero it ends at 1, which keeps the range from collapsing to nothing.
    FBarValues->setRange(0, top > 0 ? top : 1);
  }
  ApplyChartKind();
}

// Reading one button is enough, since radio buttons with the same parent exclude each other. The
// axes are switched along with the bars, or they would remain around the pie; the legend goes with
// the pie, as the bar set has no name to list.
void Tfrm_sys_chart_view::ApplyChartKind() {
  const bool bars = rdo_bar->isChecked();
  FPieSeries->setVisible(!bars);
  FBarSeries->setVisible(bars);
  FBarLabels->setVisible(bars);
  FBarValues->setVisible(bars);
  FChartView->chart()->legend()->setVisible(!bars);
}

// Passes on the live view, so the series chosen at that moment is the visible one, with the window
// title as heading text.
void Tfrm_sys_chart_view::Print() { VelChartPrintPreview(FChartView, windowTitle()); }

// The window is local to this call, and its recordset and parameters are released when the modal
// run ends.
int ShowChartView(const QVariant& GlobalParamstr, const QString& Caption, const QVariant& Rec) {
  Tfrm_sys_chart_view view;
  view.SetGlobalParamstr(GlobalParamstr);
  view.setWindowTitle(Caption);
  view.SetRec(Rec);
  view.FormInit();
  return VelDialogs::ExecModal(&view);
}
