/*
 * Shows the data-mining items of a function schema as a grid of meters and fills them for a date
 * range. FormInit builds one cell per item, disabled until its first answer, and presets the dates
 * from the global parameters. QueryClick hands the form to VelQueryDataMinings, which runs the
 * items one after another and calls back with each answer; the item's caption leads through Group
 * to the cell that UpdateMeter sets. The cells are laid out again whenever the scroll box's
 * viewport is resized. VelQueryDataMinings itself works on any TVelFunctionForm, not just this
 * one.
 */
#include "statements/widgets/sys_gauges_frm.h"

#include "base/VelError.h"
#include "core/cio_sys_query.h"
#include "core/utl_public.h"
#include "controls/VelEdit.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "statements/widgets/VelBaseStatementForm.h"
#include "statements/widgets/VelGauge.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kGaugeCellWidth = 240;
constexpr int kGaugeCellHeight = 260;
// One cell height plus a gap of 10, so a change of kGaugeCellHeight has to be carried over here.
constexpr int kGaugeRowStep = 270;

// Keeps the cells laid out when the scroll box changes its width.
class TVelGaugeBoxWatcher : public QObject {
public:
  TVelGaugeBoxWatcher(QObject* parent, std::function<void()> onResize) : QObject(parent), FOnResize(std::move(onResize)) {}
  // The viewport already has its new size when the resize event arrives, so the callback can read
  // it. The base's result lets the event go on to the viewport.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Resize) FOnResize();
    return QObject::eventFilter(watched, e);
  }

private:
  std::function<void()> FOnResize;
};
}  // namespace

// Walks the cells row by row. Width 800 gives 3 columns and a gap of 80 / 4 = 20, so the lefts are
// 20, 280 and 540 and the fourth cell starts the next row at 20, 280. With no full column the
// divisor is still 1, and the column test fails after each cell, which puts every cell on its own
// row.
QList<QPoint> VelGaugeCellPositions(int Width, int Count) {
  QList<QPoint> out;
  const int columns = Width / kGaugeCellWidth;
  const int gap = (Width - columns * kGaugeCellWidth) / (columns + 1);
  int left = gap, top = 10, column = 0;
  for (int i = 0; i < Count; ++i) {
    out.append(QPoint(left, top));
    ++column;
    if (column < columns) {
      left += kGaugeCellWidth + gap;
    } else {
      column = 0;
      left = gap;
      top += kGaugeRowStep;
    }
  }
  return out;
}

Tfrm_sys_gauges::Tfrm_sys_gauges(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  FParametersOnF8 = true;
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("仪表盘"));
  resize(800, 600);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnl_top = new QWidget(this);
  pnl_top->setObjectName(QStringLiteral("pnl_top"));
  pnl_top->setFixedHeight(34);
  layout->addWidget(pnl_top);
  dat_begdate = VelStatementDateEdit(pnl_top, 70, 6, QStringLiteral("dat_begdate"), QStringLiteral("开始日期"));
  dat_enddate = VelStatementDateEdit(pnl_top, 240, 6, QStringLiteral("dat_enddate"), QStringLiteral("截止日期"));
  btn_query = new QPushButton(QStringLiteral("查询"), pnl_top);
  btn_query->setObjectName(QStringLiteral("btn_query"));
  btn_query->setGeometry(356, 5, 75, 24);
  connect(btn_query, &QPushButton::clicked, this, [this] { QueryClick(); });

  sb_gauges = new QScrollArea(this);
  sb_gauges->setObjectName(QStringLiteral("sb_gauges"));
  sb_gauges->setBackgroundRole(QPalette::Base);
  // LayoutGauges sizes FCells itself; a resizable scroll area would override that size.
  sb_gauges->setWidgetResizable(false);
  FCells = new QWidget();
  FCells->setBackgroundRole(QPalette::Base);
  FCells->setAutoFillBackground(true);
  // The scroll area takes ownership of FCells, which was created without a parent.
  sb_gauges->setWidget(FCells);
  layout->addWidget(sb_gauges, 1);
  // Watches the viewport rather than the scroll area, because its width is what the layout uses
  // and it also changes when a scroll bar appears.
  sb_gauges->viewport()->installEventFilter(new TVelGaugeBoxWatcher(this, [this] { LayoutGauges(); }));
}

Tfrm_sys_gauges::~Tfrm_sys_gauges() = default;

bool Tfrm_sys_gauges::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  // A schema set beforehand is kept; one is loaded only when there is none.
  SetFunctionSchema(FFunctionSchema ? FFunctionSchema : LoadFunctionSchema());
  dat_begdate->Set_Value(GlobalParam->GetValue(QStringLiteral("时间信息.本月开始")).toString());
  dat_enddate->Set_Value(GlobalParam->GetValue(QStringLiteral("时间信息.本月结束")).toString());
  FGroups.clear();
  const auto& items = FFunctionSchema->DataMinings();
  for (int i = 0; i < items.Count(); ++i) {
    const TVelDataMiningInfo* item = items.GetItem(i);
    auto group = std::make_unique<TVelGaugesControlGroup>();
    group->Caption = item->Caption();
    group->Uom = item->Uom();
    // The host belongs to FCells; the group only points to it, so freeing a group deletes no
    // widget.
    group->Host = new QWidget(FCells);
    group->Host->setObjectName(QStringLiteral("pnl_gauge_%1").arg(FGroups.size()));
    group->Host->resize(kGaugeCellWidth, kGaugeCellHeight);
    // Stays disabled until UpdateMeter enables it, so an item without an answer remains
    // recognisable.
    group->Host->setEnabled(false);
    group->Meter = new TVelGauge(group->Host);
    group->Meter->setGeometry(0, 0, kGaugeCellWidth, 210);
    group->Title = new QLabel(item->Caption(), group->Host);
    QFont bold = group->Title->font();
    bold.setBold(true);
    group->Title->setFont(bold);
    // Gives the label the width of its bold text, which the centring below needs: a title 100 wide
    // goes to left 70.
    group->Title->adjustSize();
    group->Title->move((kGaugeCellWidth - group->Title->width()) / 2, 220);
    group->Host->show();
    FGroups.push_back(std::move(group));
  }
  LayoutGauges();
  LoadIcon(QStringLiteral("报表"));
  return result;
}

void Tfrm_sys_gauges::LayoutGauges() {
  const QList<QPoint> positions = VelGaugeCellPositions(sb_gauges->viewport()->width(), int(FGroups.size()));
  int right = 0, bottom = 0;
  for (size_t i = 0; i < FGroups.size(); ++i) {
    FGroups[i]->Host->move(positions[int(i)]);
    right = std::max(right, positions[int(i)].x() + kGaugeCellWidth);
    bottom = std::max(bottom, positions[int(i)].y() + kGaugeCellHeight);
  }
  // The canvas is never smaller than the viewport, so its background fills the box. Four cells in
  // a viewport 800 wide end at 280 + 260 = 540, which asks for a height of 550.
  FCells->resize(std::max(right, sb_gauges->viewport()->width()), std::max(bottom + 10, sb_gauges->viewport()->height()));
}

// The caption is the key between items and cells: the first match wins, and an unknown caption
// gives null.
TVelGaugesControlGroup* Tfrm_sys_gauges::Group(const QString& Caption) const {
  for (const auto& g : FGroups)
    if (g->Caption == Caption) return g.get();
  return nullptr;
}

bool Tfrm_sys_gauges::Refresh() {
  QueryClick();
  return true;
}

void Tfrm_sys_gauges::QueryClick() {
  if (!FFunctionSchema || !dat_begdate->_Validity() || !dat_enddate->_Validity()) return;
  // The form is passed twice, as the source of the parameters and as the holder of the call's
  // results. The dates are written for each item because the session is cleared before every one.
  VelQueryDataMinings(
      *this, *this,
      [this](const TVelDataMiningInfo&, TVelParameters& session) {
        session.SetValue(QStringLiteral("begdate"), VelStatementDateText(dat_begdate->_Value()));
        session.SetValue(QStringLiteral("enddate"), VelStatementDateText(dat_enddate->_Value()));
      },
      [this](const TVelDataMiningInfo& item, const TVelDataMiningAnswer& answer) {
        if (TVelGaugesControlGroup* group = Group(item.Caption())) UpdateMeter(*group, answer.Value, answer.KpiMin, answer.KpiMax);
      });
}

void VelQueryDataMinings(TVelFunctionForm& Form, TVelCallResults& Results,
                         const std::function<void(const TVelDataMiningInfo&, TVelParameters&)>& Prepare,
                         const std::function<void(const TVelDataMiningInfo&, const TVelDataMiningAnswer&)>& Draw) {
  const std::shared_ptr<TVelFunctionSchema> schema = Form.FunctionSchema();
  if (!schema) return;
  ExecuteWithProgress(QStringLiteral("查询..."), schema->DataMinings().Count(), [&](TVelProgressIndicator* indicator, QObject*) {
    Tcio_sys_query proxy(VelSuiteLocation(Form.Globals()));
    const auto& items = schema->DataMinings();
    for (int i = 0; i < items.Count(); ++i) {
      const TVelDataMiningInfo& item = *items.GetItem(i);
      indicator->SetText(QStringLiteral("正在统计") + item.Caption());
      // Cancelling is noticed only between items; a call already under way is completed and its
      // answer drawn.
      if (indicator->Abort()) break;
      TVelParameters& session = Form.SessionParam();
      // Cleared so that nothing carries over from the previous item. The name is set after
      // Prepare, which therefore cannot replace it.
      session.Clear();
      Prepare(item, session);
      session.SetValue(QStringLiteral("DataMining_Name"), item.Caption());
      // Emptied so that an earlier item's message or rows cannot be taken for this one's.
      Results.rststr.clear();
      Results.rstrs = QVariant();
      if (proxy.DataMining(Form.GlobalParamstr(), Form.RecordParamstr(), Form.SessionParamstr(), Results.rstno, Results.rststr,
                           Results.rstrs) == 0)
        break;
      const TVelRecordsetPtr rows = VarToRecordset(Results.rstrs);
      // An answer without rows is no failure: the meter keeps its state and the run goes on to the
      // next item.
      if (rows && !rows->IsEmpty()) {
        rows->First();
        auto number = [&](const char* field) {
          const int f = rows->FieldIndex(QLatin1StringView(field));
          // A field missing from the answer counts as 0, which for the two key values means no
          // bound.
          return f < 0 ? 0.0 : VarToFloatDef(rows->Value(f));
        };
        Draw(item, {number("DataMining_Value"), number("DataMining_KpiMing"), number("DataMining_KpiMax")});
      }
      indicator->StepIt();
    }
  });
}

void Tfrm_sys_gauges::UpdateMeter(TVelGaugesControlGroup& Group, double Value, double Lower, double Upper) {
  TVelGauge* meter = Group.Meter;
  // Each BeginUpdate needs its EndUpdate, so the catch block ends the update before passing the
  // exception on.
  meter->BeginUpdate();
  try {
    Group.Host->setEnabled(true);
    const TVelGaugeScale g = VelComputeGaugeScale(Value, Lower, Upper, TVelGauge::DigitalMin, TVelGauge::DigitalMax);
    meter->SetRange(g.Min, g.Max);
    meter->SetSector(1, g.Sector1Begin, g.Sector1End);
    meter->SetSector(2, g.Sector2Begin, g.Sector2End);
    meter->SetSector(3, g.Sector3Begin, g.Sector3End);
    meter->SetLimits(g.LowerLimit, g.UpperLimit);
    meter->SetShowLimits(g.ShowLimits);
    // The meter and its hint show the value returned by VelComputeGaugeScale, not the argument, so
    // it agrees with the range and unit set here.
    meter->SetValue(g.Value);
    meter->SetValueUnit(g.ValueUnit);
    meter->setToolTip(VelGaugeHint(Group.Caption, g.Value, Group.Uom));
  } catch (...) {
    meter->EndUpdate();
    throw;
  }
  meter->EndUpdate();
}
