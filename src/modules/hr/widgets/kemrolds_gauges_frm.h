#pragma once
// "关键指标仪表盘": a fixed dashboard of fifteen meters showing five key
// figures in real time, for the month and for the year. Each data-mining
// item of the function is asked from the business server's query service
// one after the other; an answer draws on the meter whose key is the item's
// caption (items without a meter are passed over).
#include "runtime/widgets/VelFunctionForm.h"

#include <QHash>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class TVelGauge;
struct TVelKpiMeterInfo;

class Tfrm_kemrolds_gauges : public TVelFunctionForm, public TVelCallResults {
  Q_OBJECT
  VEL_CLASS(Tfrm_kemrolds_gauges, TVelFunctionForm)

public:
  explicit Tfrm_kemrolds_gauges(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_kemrolds_gauges() override;

  bool FormInit() override;
  bool Refresh() override;
  // Asks every item of the schema in the progress window "查询...".
  void Query();
  // Draws one answer on the meter of Caption (nothing when it has none).
  void DrawAnswer(const QString& Caption, const QString& Uom, double Value, double KpiMin, double KpiMax);

  TVelGauge* Meter(const QString& Name) const { return MeterMappings.value(Name); }
  TVelGauge* MeterOfKey(const QString& Key) const;
  QWidget* MainPanel() const { return pnl_frm; }
  QWidget* RealtimePanel(int Index) const { return RealtimeMeterPanels[Index]; }
  QLabel* MeterCaption(const QString& Name) const { return MeterCaptions.value(Name); }
  QPushButton* RefreshButton() const { return btn_refresh; }
  QPushButton* ExitButton() const { return btn_exit; }
  QTimer* DelayTimer() const { return tm_delay; }

protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  void LayoutMeters();

  // Meters by object name; the window's widgets own them.
  QHash<QString, TVelGauge*> MeterMappings;
  // The caption under each month and year meter, by meter name.
  QHash<QString, QLabel*> MeterCaptions;
  QWidget* RealtimeMeterPanels[5] = {};
  QWidget* pnl_top;
  QWidget* pnl_frm;
  QWidget* pnlRealtime;
  QWidget* pnlSeparator;
  QWidget* pnlMonth;
  QWidget* pnlYear;
  QLabel* lbl_realtime;
  QLabel* lbl_month;
  QLabel* lbl_year;
  QPushButton* btn_refresh;
  QPushButton* btn_exit;
  QTimer* tm_delay;
};
