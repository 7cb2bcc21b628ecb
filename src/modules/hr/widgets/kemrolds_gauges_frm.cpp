/*
 * Builds the KPI dashboard window, places its meters by hand and feeds them with query answers.
 * The constructor makes one gauge per entry of VelKpiMeters() and files it in MeterMappings under
 * its meter name, where DrawAnswer later finds it. FormInit attaches the schema, lays the meters
 * out and starts tm_delay, whose timeout runs the first Query; the refresh button and Refresh()
 * run further ones. Answers come back through a callback to DrawAnswer, which picks the gauge by
 * the item's caption.
 */
#include "modules/hr/widgets/kemrolds_gauges_frm.h"

#include "definitions/VelFunctionSchema.h"
#include "modules/hr/VelKpiDashboard.h"
#include "statements/VelGaugeScale.h"
#include "statements/widgets/VelGauge.h"
#include "statements/widgets/sys_gauges_frm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString S(const char* text) { return QString::fromUtf8(text); }

// The dashboard's background, 13290441 in the designer's BGR notation.
const QColor kKpiBackground(201, 203, 202);
constexpr int kKpiCaptionHeight = 22;

// The label belongs to no layout, so adjustSize fixes its size here, after font and margins are
// set; LayoutMeters reads that width to centre or right-align it.
QLabel* KpiTitle(QWidget* parent, const QString& text, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(S(name));
  label->setAutoFillBackground(true);
  QPalette pal = label->palette();
  pal.setColor(QPalette::Window, Qt::white);
  label->setPalette(pal);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  label->setAlignment(Qt::AlignCenter);
  label->setContentsMargins(8, 2, 8, 2);
  label->adjustSize();
  return label;
}
}  // namespace

Tfrm_kemrolds_gauges::Tfrm_kemrolds_gauges(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  // Closing the window also deletes it, so it has to be created with new, and a pointer to it must
  // not be used after it is closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(S("关键指标仪表盘"));
  resize(1000, 700);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnl_top = new QWidget(this);
  pnl_top->setObjectName(S("pnl_top"));
  pnl_top->setFixedHeight(34);
  layout->addWidget(pnl_top);
  btn_refresh = new QPushButton(S("刷新"), pnl_top);
  btn_refresh->setObjectName(S("btn_refresh"));
  btn_refresh->setGeometry(6, 5, 75, 24);
  btn_exit = new QPushButton(S("关闭"), pnl_top);
  btn_exit->setObjectName(S("btn_exit"));
  btn_exit->setToolTip(S("按ESC关闭"));
  btn_exit->setGeometry(86, 5, 75, 24);
  connect(btn_refresh, &QPushButton::clicked, this, [this] { Query(); });
  connect(btn_exit, &QPushButton::clicked, this, [this] { close(); });

  pnl_frm = new QWidget(this);
  pnl_frm->setObjectName(S("pnl_frm"));
  pnl_frm->setAutoFillBackground(true);
  QPalette pal = pnl_frm->palette();
  pal.setColor(QPalette::Window, kKpiBackground);
  pnl_frm->setPalette(pal);
  layout->addWidget(pnl_frm, 1);
  pnlRealtime = new QWidget(pnl_frm);
  pnlRealtime->setObjectName(S("pnlRealtime"));
  pnlSeparator = new QWidget(pnl_frm);
  pnlSeparator->setObjectName(S("pnlSeparator"));
  pnlSeparator->setAutoFillBackground(true);
  QPalette line = pnlSeparator->palette();
  line.setColor(QPalette::Window, Qt::white);
  pnlSeparator->setPalette(line);
  pnlMonth = new QWidget(pnl_frm);
  pnlMonth->setObjectName(S("pnlMonth"));
  pnlYear = new QWidget(pnl_frm);
  pnlYear->setObjectName(S("pnlYear"));

  const char* panelNames[5] = {"pnl_kpfs", "pnl_xdrwl", "pnl_htqdl", "pnl_rwzxl", "pnl_bkzs"};
  int realtime = 0;
  // The n-th real-time entry of the table gets the n-th panel name and slot, so the table's order
  // decides the placing. It must hold exactly five such entries: a sixth would run past both
  // arrays, and a missing one would leave a null panel for the raise() loop below.
  for (const TVelKpiMeterInfo& info : VelKpiMeters()) {
    QWidget* host = info.Area == TVelKpiArea::Realtime ? pnlRealtime : info.Area == TVelKpiArea::Month ? pnlMonth : pnlYear;
    if (info.Area == TVelKpiArea::Realtime) {
      // A real-time meter stands on a panel with its caption underneath.
      auto* panel = new QWidget(host);
      panel->setObjectName(S(panelNames[realtime]));
      auto* caption = new QLabel(info.Key, panel);
      caption->setObjectName(S(panelNames[realtime]) + S("_caption"));
      caption->setAlignment(Qt::AlignCenter);
      RealtimeMeterPanels[realtime++] = panel;
      host = panel;
    }
    if (info.Area != TVelKpiArea::Realtime) {
      // A month or year meter has its statistic's name underneath too.
      auto* caption = new QLabel(info.Key, host);
      caption->setObjectName(info.Meter + S("_caption"));
      caption->setAlignment(Qt::AlignCenter);
      MeterCaptions.insert(info.Meter, caption);
    }
    auto* meter = new TVelGauge(host);
    meter->setObjectName(info.Meter);
    meter->SetSweep(info.Sweep);
    meter->SetValueFormat(S("##0.0"));
    // Below the lower key value, between the two, above the upper one.
    meter->SetSectorColours(QColor(230, 124, 115), QColor(120, 190, 120), QColor(95, 150, 230));
    MeterMappings.insert(info.Meter, meter);
  }
  // A neighbour lies behind its inner neighbour.
  for (int i : {0, 4, 1, 3, 2}) RealtimeMeterPanels[i]->raise();
  lbl_realtime = KpiTitle(pnlRealtime, S("实时"), "lbl_realtime");
  lbl_month = KpiTitle(pnlMonth, S("月度 "), "lbl_month");
  lbl_year = KpiTitle(pnlYear, S(" 年度"), "lbl_year");

  tm_delay = new QTimer(this);
  tm_delay->setObjectName(S("tm_delay"));
  // One shot: the first query starts about 200 ms after FormInit, once control is back in the
  // event loop, not inside FormInit itself.
  tm_delay->setSingleShot(true);
  tm_delay->setInterval(200);
  connect(tm_delay, &QTimer::timeout, this, [this] {
    tm_delay->stop();
    Query();
  });
}

Tfrm_kemrolds_gauges::~Tfrm_kemrolds_gauges() = default;

// The base result is only passed on; the steps below run even when it is false. The schema is set
// before the timer starts, as Query works from its items.
bool Tfrm_kemrolds_gauges::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  pnl_frm->hide();
  SetFunctionSchema(CreateOwnFunctionSchema());
  LayoutMeters();
  for (TVelGauge* meter : std::as_const(MeterMappings)) {
    meter->SetFirstName(QString());
    meter->SetSecondName(QString());
  }
  LoadIcon(S("报表"));
  tm_delay->start();
  pnl_frm->show();
  return result;
}

void Tfrm_kemrolds_gauges::resizeEvent(QResizeEvent* e) {
  TVelFunctionForm::resizeEvent(e);
  LayoutMeters();
}

void Tfrm_kemrolds_gauges::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  TVelFunctionForm::keyPressEvent(e);
}

// Places everything from the rectangles VelKpiMeterLayout computes for pnl_frm's current size, so
// it has to run again at each resize.
void Tfrm_kemrolds_gauges::LayoutMeters() {
  const TVelKpiLayout L = VelKpiMeterLayout(pnl_frm->size());
  pnlRealtime->setGeometry(L.Realtime);
  pnlSeparator->setGeometry(L.Separator);
  pnlMonth->setGeometry(L.Month);
  pnlYear->setGeometry(L.Year);
  for (int i = 0; i < 5; ++i) {
    QWidget* panel = RealtimeMeterPanels[i];
    panel->setGeometry(L.RealtimePanels[i]);
    // A panel 150 high gives a meter of 128 with the caption at y = 128; below 22 the meter height
    // stays at 0 instead of going negative.
    const int meterHeight = std::max(0, panel->height() - kKpiCaptionHeight);
    const auto children = panel->children();
    for (QObject* child : children) {
      if (auto* meter = qobject_cast<TVelGauge*>(child)) meter->setGeometry(0, 0, panel->width(), meterHeight);
      else if (auto* caption = qobject_cast<QLabel*>(child)) caption->setGeometry(0, meterHeight, panel->width(), kKpiCaptionHeight);
    }
  }
  for (const TVelKpiMeterInfo& info : VelKpiMeters()) {
    if (info.Area == TVelKpiArea::Realtime) continue;
    const QWidget* area = info.Area == TVelKpiArea::Month ? pnlMonth : pnlYear;
    // MeterRect is in pnl_frm's coordinates, but the widgets are children of the area: with the
    // area at x = 600, a box at 620 moves to 20.
    const QRect box = L.MeterRect(info.Meter).translated(-area->pos());
    const int meterHeight = std::max(0, box.height() - kKpiCaptionHeight);
    // The constructor filed a gauge and a caption for every entry that gets this far, so neither
    // lookup gives null.
    MeterMappings.value(info.Meter)->setGeometry(box.left(), box.top(), box.width(), meterHeight);
    MeterCaptions.value(info.Meter)->setGeometry(box.left(), box.top() + meterHeight, box.width(), kKpiCaptionHeight);
  }
  // The small white title shapes: under "实时" in the middle, at the right
  // of the month area and at its left in the year area.
  lbl_realtime->move((pnlRealtime->width() - lbl_realtime->width()) / 2, 4);
  lbl_month->move(pnlMonth->width() - lbl_month->width() - 4, 4);
  lbl_year->move(4, 4);
  lbl_realtime->raise();
}

TVelGauge* Tfrm_kemrolds_gauges::MeterOfKey(const QString& Key) const {
  const TVelKpiMeterInfo* info = VelKpiMeterByKey(Key);
  return info ? MeterMappings.value(info->Meter) : nullptr;
}

bool Tfrm_kemrolds_gauges::Refresh() {
  Query();
  return true;
}

void Tfrm_kemrolds_gauges::Query() {
  // The first callback adds no parameters of its own to an item's query; the second hands each
  // answer to DrawAnswer.
  VelQueryDataMinings(
      *this, *this, [](const TVelDataMiningInfo&, TVelParameters&) {},
      [this](const TVelDataMiningInfo& item, const TVelDataMiningAnswer& answer) {
        DrawAnswer(item.Caption(), item.Uom(), answer.Value, answer.KpiMin, answer.KpiMax);
      });
}

void Tfrm_kemrolds_gauges::DrawAnswer(const QString& Caption, const QString& Uom, double Value, double KpiMin, double KpiMax) {
  const TVelKpiMeterInfo* info = VelKpiMeterByKey(Caption);
  if (!info) return;
  TVelGauge* meter = MeterMappings.value(info->Meter);
  // Groups the setters below into one update; a return added before EndUpdate would leave it open.
  meter->BeginUpdate();
  // The tooltip keeps the raw value, in up to six significant digits: 12.345678 reads 12.3457.
  meter->setToolTip(Caption + S(": ") + QString::number(Value));
  // From here on the gauge works with the computed scale: it gets g.Value, not Value, and
  // g.ValueUnit goes into the first name, while the second name carries the item's own Uom.
  const TVelGaugeScale g = VelComputeKpiMeterScale(Value, KpiMin, KpiMax, TVelGauge::DigitalMin, TVelGauge::DigitalMax);
  meter->SetRange(g.Min, g.Max);
  meter->SetSector(1, g.Sector1Begin, g.Sector1End);
  meter->SetSector(2, g.Sector2Begin, g.Sector2End);
  meter->SetSector(3, g.Sector3Begin, g.Sector3End);
  meter->SetLimits(g.LowerLimit, g.UpperLimit);
  meter->SetShowLimits(g.ShowLimits);
  meter->SetValue(g.Value);
  meter->SetFirstName(VelKpiPaddedName(*info, g.ValueUnit));
  meter->SetSecondName(VelKpiPaddedName(*info, Uom));
  meter->EndUpdate();
}
