/*
 * Shows one set of points as a line chart or a bar chart in a dialog, with an optional horizontal
 * base line on the same axes. Points enter through AddXY and leave through Clear; both then call
 * UpdateAxis, which refits the base line and the value range to the points held by FChart. The two
 * radio buttons are the sole source of the style, which ApplyStyle reads back from them. Global
 * parameters must be set before FormInit, because the button pictures come from a directory named
 * there.
 */
#include "statements/widgets/sys_chart_frm.h"

#include "editors/widgets/VelChartPrint.h"
#include "editors/widgets/VelImageList.h"
#include "statements/widgets/VelAnalysisChart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QRadioButton>
#include <QValueAxis>
#include <QVBoxLayout>


Tfrm_sys_chart::Tfrm_sys_chart(QWidget* AOwner) : QDialog(AOwner), FGlobalParam(std::make_unique<TVelParameters>()) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  resize(720, 460);
  auto* layout = new QVBoxLayout(this);
  FChart = new TVelAnalysisChart(this, {TVelChartStyle::csLine, TVelChartStyle::csBar});
  FChart->Set3D(false);
  FChart->LineSeries()->setName(QStringLiteral("数值"));
  FChart->BarSet()->setLabel(QStringLiteral("数值"));
  layout->addWidget(FChart->View(), 1);
  FBaseLine = new QLineSeries(FChart->Chart());
  FBaseLine->setObjectName(QStringLiteral("CursorTool"));
  FBaseLine->setPen(QPen(Qt::red, 1));
  // The series has to belong to the chart before attachAxis, since Qt Charts binds axes only to a
  // series of the same chart.
  FChart->Chart()->addSeries(FBaseLine);
  FBaseLine->attachAxis(FChart->CategoryAxis());
  FBaseLine->attachAxis(FChart->ValueAxis());
  FBaseLine->setVisible(false);

  auto* bar = new QHBoxLayout();
  rdo_line = new QRadioButton(QStringLiteral("线条图"), this);
  rdo_bar = new QRadioButton(QStringLiteral("直方图"), this);
  rdo_line->setChecked(true);
  connect(rdo_line, &QRadioButton::toggled, this, [this] { ApplyStyle(); });
  connect(rdo_bar, &QRadioButton::toggled, this, [this] { ApplyStyle(); });
  bar->addWidget(rdo_line);
  bar->addWidget(rdo_bar);
  bar->addStretch(1);
  btn_save = new QPushButton(QStringLiteral("存档"), this);
  btn_help = new QPushButton(QStringLiteral("帮助"), this);
  btn_help->setToolTip(QStringLiteral("查看帮助(F1)"));
  btn_print = new QPushButton(QStringLiteral("打印"), this);
  btn_exit = new QPushButton(QStringLiteral("关闭"), this);
  btn_exit->setToolTip(QStringLiteral("按ESC关闭"));
  btn_save->hide();
  btn_help->hide();
  connect(btn_print, &QPushButton::clicked, this, [this] { Print(); });
  connect(btn_exit, &QPushButton::clicked, this, [this] { reject(); });
  for (QPushButton* b : {btn_save, btn_help, btn_print, btn_exit}) {
    // In a QDialog a push button is auto-default unless told otherwise, so Enter would press one
    // of these.
    b->setAutoDefault(false);
    bar->addWidget(b);
  }
  layout->addLayout(bar);
  SetTitle(QString());
  Clear();
  ApplyStyle();
}

Tfrm_sys_chart::~Tfrm_sys_chart() = default;

QString Tfrm_sys_chart::Title() const { return FChart->Title(); }

void Tfrm_sys_chart::SetTitle(const QString& Value) {
  FChart->SetTitle(Value);
  setWindowTitle(Value);
}

void Tfrm_sys_chart::FormInit() {
  VelLoadButtonGlyphs(this, FGlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString());
  ApplyStyle();
}

void Tfrm_sys_chart::Clear() {
  FChart->Clear();
  UpdateAxis();
}

void Tfrm_sys_chart::AddXY(double X, double Y, const QString& ALabel) {
  FChart->AddPoint(TVelChartPoint{X, Y, ALabel});
  UpdateAxis();
}

void Tfrm_sys_chart::SetBaseLineValue(double Value) {
  FBaseLineValue = Value;
  FHasBaseLine = true;
  FBaseLine->setName(QStringLiteral("基准线 %1").arg(Value));
  UpdateAxis();
}

bool Tfrm_sys_chart::BaseLineVisible() const { return FBaseLine->isVisible(); }
void Tfrm_sys_chart::SetBaseLineVisible(bool Value) { FBaseLine->setVisible(Value); }

void Tfrm_sys_chart::UpdateAxis() {
  // The base line spans every category: from the left edge of the first to
  // the right edge of the last.
  const int n = int(FChart->Points().size());
  // With 3 points the line runs from -0.5 to 2.5, as a category is one unit wide and centred on
  // its index. The point count decides the length, not the X values given to AddXY.
  FBaseLine->replace(n > 0 ? QList<QPointF>{QPointF(-0.5, FBaseLineValue), QPointF(n - 0.5, FBaseLineValue)} : QList<QPointF>{});
  // The range starts again from the points on each call, so moving the base line back down also
  // undoes an earlier stretch. The stretch depends on a value having been set, not on the line
  // being visible.
  TVelAxisRange range = VelValueAxisRange(FChart->Points());
  if (FHasBaseLine) range = VelStretchToBaseLine(range, FBaseLineValue);
  FChart->SetValueRange(range);
}

void Tfrm_sys_chart::ApplyStyle() {
  // Switching styles toggles both radio buttons and so runs this twice; that does no harm, because
  // the style is derived from the button state and not flipped.
  FChart->SetStyle(rdo_bar->isChecked() ? TVelChartStyle::csBar : TVelChartStyle::csLine);
  FBaseLineOwner = FChart->ActiveSeries();
}

void Tfrm_sys_chart::Print() { VelChartPrintPreview(FChart->View(), windowTitle()); }
