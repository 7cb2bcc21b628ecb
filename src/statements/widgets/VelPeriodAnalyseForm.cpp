/*
 * Shows a period analysis as a pie, bar or line chart, with controls for its look and buttons to
 * export and print it. The constructor connects the controls to FChart. RunQuery needs FAnalysis
 * filled beforehand; it sets the titles and leaves the rows in rstrs, from which Save exports. It
 * does not plot the rows itself, so that is left to its caller.
 */
#include "statements/widgets/VelPeriodAnalyseForm.h"

#include "core/cio_sys_query.h"
#include "core/utl_public.h"
#include "editors/widgets/VelChartPrint.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "platform/office/VelExcel.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "statements/widgets/VelAnalysisChart.h"
#include "statements/widgets/VelChildPane.h"

#include <QChartView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>


TVelPeriodAnalyseForm::TVelPeriodAnalyseForm(QWidget* AOwner, bool IsMdiChild)
    : TVelForm(AOwner, IsMdiChild), FRecordParam(std::make_unique<TVelParameters>()), FSessionParam(std::make_unique<TVelParameters>()) {
  resize(760, 520);
  auto* frame = new QVBoxLayout(this);
  FChart = new TVelAnalysisChart(this, {TVelChartStyle::csPie, TVelChartStyle::csBar, TVelChartStyle::csLine});
  FChart->Chart()->setBackgroundRoundness(0);
  frame->addWidget(FChart->View(), 1);
  FOptions = new QHBoxLayout();
  rdo_bar = new QRadioButton(QStringLiteral("直方图"), this);
  rdo_pie = new QRadioButton(QStringLiteral("圆饼图"), this);
  rdo_fastline = new QRadioButton(QStringLiteral("折线图"), this);
  // Checked before the signals are connected, so this does not reach ApplyStyle; the call at the
  // end of the constructor sets the first style.
  rdo_pie->setChecked(true);
  chk_3d = new QCheckBox(QStringLiteral("立体效果"), this);
  chk_3d->setChecked(true);
  chk_ShowLegend = new QCheckBox(QStringLiteral("显示图例"), this);
  chk_ShowLegend->setChecked(true);
  for (QWidget* w : std::initializer_list<QWidget*>{rdo_bar, rdo_pie, rdo_fastline, chk_3d, chk_ShowLegend}) FOptions->addWidget(w);
  FOptions->addStretch(1);
  btn_save = new QPushButton(QStringLiteral("存档"), this);
  btn_print = new QPushButton(QStringLiteral("打印"), this);
  btn_exit = new QPushButton(QStringLiteral("关闭"), this);
  btn_exit->setToolTip(QStringLiteral("按ESC关闭"));
  for (QPushButton* b : {btn_save, btn_print, btn_exit}) {
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one of these.
    b->setAutoDefault(false);
    FOptions->addWidget(b);
  }
  frame->addLayout(FOptions);
  // A change of choice toggles two buttons, so ApplyStyle runs twice; it reads the buttons' states
  // instead of the signal's argument, and the last run sees the new choice.
  for (QRadioButton* r : {rdo_bar, rdo_pie, rdo_fastline}) connect(r, &QRadioButton::toggled, this, [this] { ApplyStyle(); });
  connect(chk_3d, &QCheckBox::toggled, this, [this](bool on) { FChart->Set3D(on); });
  connect(chk_ShowLegend, &QCheckBox::toggled, this, [this](bool on) { FChart->SetLegendVisible(on); });
  connect(btn_save, &QPushButton::clicked, this, [this] { Save(); });
  connect(btn_print, &QPushButton::clicked, this, [this] { Print(); });
  connect(btn_exit, &QPushButton::clicked, this, [this] { reject(); });
  ApplyStyle();
}

TVelPeriodAnalyseForm::~TVelPeriodAnalyseForm() = default;

void TVelPeriodAnalyseForm::ApplyStyle() {
  // Line is the fallback when neither pie nor bar is checked.
  FChart->SetStyle(rdo_pie->isChecked() ? TVelChartStyle::csPie
                   : rdo_bar->isChecked() ? TVelChartStyle::csBar
                                          : TVelChartStyle::csLine);
}

bool TVelPeriodAnalyseForm::RunQuery(const QString& Format, const QString& Method, bool YearOnYear) {
  // The two-argument arg fills both places in one pass, so a "%2" inside the caption is not
  // replaced. Format "%1: %2" with "Region" and "North" gives "Region: North".
  setWindowTitle(Format.arg(FAnalysis.HBCaption, FAnalysis.HBValue));
  FChart->SetTitle(windowTitle());
  VelPeriodAnalysisSession(FAnalysis, YearOnYear, *FSessionParam);
  // The old result is dropped first; otherwise Save could export the rows of an earlier query
  // after a failed one.
  rststr.clear();
  rstrs = QVariant();
  // The lambda captures by reference and writes the outcome into rstno, rststr and rstrs; a result
  // of 0 counts as failure.
  const int result = VelRunQuery(QStringLiteral("查询..."), QString(), [&]() {
    Tcio_sys_query proxy(VelSuiteLocation(*GlobalParam));
    return proxy.InvokeMethodByName(Method, GlobalParamstr(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs);
  });
  return result != 0;
}

void TVelPeriodAnalyseForm::Save() {
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  // Without a recordset, as before the first query, it ends before asking for a file name.
  if (!rows) return;
  QString file = VelFileDialogs::SaveFileName(this, QStringLiteral("存档"), QStringLiteral("Excel文件(*.xlsx)|*.xlsx"));
  if (file.isEmpty()) return;
  // "sales" becomes "sales.xlsx", while "SALES.XLSX" is kept as typed.
  if (!file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) file += QStringLiteral(".xlsx");
  if (ExportToExcel(*rows, file)) ShowMessageBox(QStringLiteral("数据导出完毕!"), TVelMsgIcon::Information);
}

void TVelPeriodAnalyseForm::Print() { VelChartPrintPreview(FChart->View(), windowTitle()); }
