#pragma once
// "关联维护": one record above the tabs of its function's related
// functions. The record is the one "功能调用.RefId" names (else the
// session's where text); "刷新" queries it again, and the start timer hands
// it to the tabs.
#include "runtime/widgets/VelFunctionForm.h"

#include <memory>

class QAction;
class QLabel;
class QTimer;
class QToolBar;
class TVelInfoViewer;
class TVelRelFunctionManager;

class Tfrm_sys_related_mtn : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_related_mtn, TVelFunctionForm)

public:
  explicit Tfrm_sys_related_mtn(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_related_mtn() override;

  // Own schema, the schema's buttons between "刷新" and "关闭", the tabs,
  // the info viewer of the "GAF" form sizing the header.
  bool FormInit() override;
  void SetEmbededForm(bool Value) override;
  void DoButtonClick(QObject* Sender, const QString& ActionPath) override;

  // Queries the record: none or several give a box "信息" and change
  // nothing; one fills the session and the info viewer. True with one.
  bool tbRefreshClick();
  // What the start timer does: the refresh, then the row to the tabs.
  void tm_delayTimer();
  // Replaces the session and passes it to the info viewer.
  void ShowSession(const QVariant& Value);

  TVelRelFunctionManager* RelFunctions() const { return FRelFunctions.get(); }
  TVelInfoViewer* InfoViewer() const { return FInfoViewer.get(); }
  QToolBar* ToolBar() const { return tbButtons; }
  QTimer* DelayTimer() const { return tm_delay; }
  QWidget* HeaderPanel() const { return pnl_header; }

protected:
  void showEvent(QShowEvent* e) override;

private:
  QToolBar* tbButtons;
  QAction* tbRefresh;
  QAction* tbClose;
  QWidget* pnl_header;
  QWidget* pnl_childs;
  QLabel* stb_Bottom[3];
  QTimer* tm_delay;
  std::unique_ptr<TVelInfoViewer> FInfoViewer;
  std::unique_ptr<TVelRelFunctionManager> FRelFunctions;
  QString FTableName;
};
