#pragma once
// "仪表盘": the key figures of a function as a dashboard of meters. Each
// data-mining item of the schema gets a cell of 240 × 260 with a 270-degree
// meter and its caption; "查询" asks the business server's data-mining
// query for each item between the two dates (in the progress window) and
// sets the meter's scale, sectors and limits from the value and the item's
// lower and upper key values.
#include "runtime/widgets/VelFunctionForm.h"
#include "statements/VelGaugeScale.h"

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;
class TVelDataMiningInfo;
class TVelDateTimeEdit;
class TVelGauge;
class TVelParameters;

// One cell: the host panel, the meter and the title (the controls belong to
// the form's widgets; the group is the form's).
struct TVelGaugesControlGroup {
  QWidget* Host = nullptr;
  TVelGauge* Meter = nullptr;
  QLabel* Title = nullptr;
  QString Caption;
  QString Uom;
};

// The cell positions of Count cells in a box of Width: C = Width div 240
// columns with gaps G = (Width − C × 240) div (C + 1), rows 270 apart from
// top 10. A box narrower than 240 gives one cell per row at left Width.
QList<QPoint> VelGaugeCellPositions(int Width, int Count);

// One answer of the business server's data-mining query: the figure and
// its lower and upper key values (0: none).
struct TVelDataMiningAnswer {
  double Value = 0, KpiMin = 0, KpiMax = 0;
};

// Asks the data-mining query for every item of Form's schema in the
// progress window "查询..." ("正在统计" + caption per item): Prepare fills
// the session parameters of an item (set to only "DataMining_Name" first),
// Draw takes each answer that has a row. A failed call (its message shown
// by the proxy) or 取消 ends the run; what was drawn stays.
void VelQueryDataMinings(TVelFunctionForm& Form, TVelCallResults& Results,
                         const std::function<void(const TVelDataMiningInfo&, TVelParameters&)>& Prepare,
                         const std::function<void(const TVelDataMiningInfo&, const TVelDataMiningAnswer&)>& Draw);

class Tfrm_sys_gauges : public TVelFunctionForm, public TVelCallResults {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_gauges, TVelFunctionForm)

public:
  explicit Tfrm_sys_gauges(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_gauges() override;

  bool FormInit() override;
  // "查询": every item's figure between the dates, when both are valid.
  void QueryClick();
  bool Refresh() override;
  // Sets one cell's meter from a value and its bounds (0: none).
  void UpdateMeter(TVelGaugesControlGroup& Group, double Value, double Lower, double Upper);

  TVelGaugesControlGroup* Group(const QString& Caption) const;
  int GroupCount() const { return int(FGroups.size()); }
  TVelDateTimeEdit* BeginEdit() const { return dat_begdate; }
  TVelDateTimeEdit* EndEdit() const { return dat_enddate; }
  QPushButton* QueryButton() const { return btn_query; }
  QScrollArea* ScrollBox() const { return sb_gauges; }

private:
  void LayoutGauges();

  std::vector<std::unique_ptr<TVelGaugesControlGroup>> FGroups;
  QWidget* pnl_top;
  TVelDateTimeEdit* dat_begdate;
  TVelDateTimeEdit* dat_enddate;
  QPushButton* btn_query;
  QScrollArea* sb_gauges;
  QWidget* FCells;
};
