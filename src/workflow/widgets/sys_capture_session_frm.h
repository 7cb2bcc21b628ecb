#pragma once
// "交接": the interactive choice of the hand-over window. For one source
// row it lists the records of an interactive query logic with a check
// column; the ticked rows come back, and each becomes one target record.
// The capture function's filters stand above the grid: a ticked filter's
// client text filters the listed rows, its where and having texts run the
// logic again with them.
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelFunctionForm.h"

#include <memory>

class QAction;
class QLabel;
class QToolBar;
class TVELDBGrids;
class TVelDBGrid;
class TVelFilterManager;

class Tfrm_sys_capture_session : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_capture_session, TVelFunctionForm)

public:
  Tfrm_sys_capture_session(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_capture_session() override;

  // Borrowed: the capture schema whose default grid shows the rows.
  void SetCaptureSchema(const TVelFunctionSchema* Schema) { FCaptureSchema = Schema; }
  void SetLogicName(const QString& Value) { FLogicName = Value; }
  // Runs the logic (Tcio_sys_data.query with "会话信息.操作名称" = the
  // logic) and shows its rows: only the grid columns whose fields the
  // answer has, with a check column; the filter panel holds the capture
  // schema's filters, as they start ticked.
  bool FormInit() override;

  // "确定" needs a ticked row ("请勾选需要处理的记录。"); "取消" closes.
  void tbOKClick();
  void tbCancelClick();
  // The ticked rows as a new recordset.
  TVelRecordsetPtr CheckedRows();

  TVELDBGrids* Grid() const { return FGrid; }
  // The filter panel (null before FormInit) and its host, shown only when
  // the capture schema has filters.
  TVelFilterManager* Filters() const { return FFilters.get(); }
  QWidget* FilterPanel() const { return pnl_filter; }
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  const QVariant& Recordset() const { return FRecordset; }

private:
  // The logic's rows with the session's where and having texts joined by
  // the filter panel's; Null after a refusal (the proxy has said why).
  QVariant QueryLogic();
  void ShowRecordset();
  void FilterChanged(int Kinds);

  const TVelFunctionSchema* FCaptureSchema = nullptr;
  QString FLogicName;
  QVariant FRecordset;
  QToolBar* tbButtons;
  QAction* tbOK;
  QAction* tbCancel;
  QWidget* pnl_filter;
  std::unique_ptr<TVelFilterManager> FFilters;
  TVELDBGrids* FGrid;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  QLabel* FStatus;
};

// Shows the window for one source row; on OK Recordset holds the ticked
// rows. The window is freed afterwards.
bool ShowCaptureSession(const QVariant& GlobalParamstr, const QVariant& SessionParamstr, const QString& LogicName,
                        QVariant& Recordset, const TVelFunctionSchema* CaptureSchema);
