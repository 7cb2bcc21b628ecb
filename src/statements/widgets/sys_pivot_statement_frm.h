#pragma once
// "多栏报表": the multi-column statement's window. The columns are laid out
// once while the window opens; opened directly it waits for "刷新" or a
// where/having change of the filter panel, opened from another function
// it queries 200 ms after it shows, with that function's navigation values
// in its session. It makes no toolbar actions and no node tree.
#include "statements/widgets/VelPivotStatementForm.h"

class QAction;
class QTimer;

class Tfrm_sys_pivot_statement : public TVelPivotStatementForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_pivot_statement, TVelPivotStatementForm)

public:
  explicit Tfrm_sys_pivot_statement(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_pivot_statement() override;

  bool FormInit() override;
  TVELDBGrids* CreateGridControl() override;
  // The query, then "刷新" enabled.
  bool RunPivotQuery() override;
  // The start timer's work: navigation values into the session, query.
  void tmDelayTimer();

  QToolBar* ToolBar() const { return FLayout.tbButtons; }
  QAction* RefreshButton() const { return btn_refresh; }
  QAction* OptionButton() const { return btn_option; }
  QAction* ExitButton() const { return btn_exit; }
  QTimer* DelayTimer() const { return tmDelay; }
  QLabel* CountLabel() const { return FLayout.Status; }

protected:
  void ShowCount() override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  TVelStatementLayout FLayout;
  QWidget* pnl_grid;
  QAction* btn_refresh;
  QAction* btn_option;
  QAction* btn_exit;
  QTimer* tmDelay;
  bool FShown = false;
};
