#pragma once
// Tfrm_sys_notify "系统提醒": the reminder items of the functions the user
// may use, grouped by system; 刷新 counts on the business server the
// records behind each listed item, 确定 subscribes the ticked items as the
// user's daily personal memos (办公管理-个人备忘), an item already
// subscribed by the user adding nothing.
#include "core/widgets/VelForm.h"
#include "editors/widgets/VelImageList.h"
#include "platform/ado/VelRecordset.h"

#include <memory>

class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class Tfrm_sys_notify : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_notify, TVelForm)

public:
  explicit Tfrm_sys_notify(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_notify() override;

  bool FormInit() override;
  // What the start timer's first tick does: the items again (GetItems).
  void LoadItems();
  // Lists the items of one system (all for "所有").
  void ShowSystem(const QString& System);
  // 刷新: counts each listed item.
  void RefreshCounts();
  // 确定: subscribes the ticked items and closes with OK.
  void btn_okClick();
  // 全部选中 / 全部不选 / 反向选择 of the list.
  void CheckAll(bool Checked);
  void InvertChecks();

  TVelParameters& RecordParam() { return *FRecordParam; }
  TVelParameters& SessionParam() { return *FSessionParam; }
  // The items as GetItems answered them, with their last counts.
  const TVelRecordsetPtr& NotifyItems() const { return FNotifyItems; }

  QPushButton* btn_ok;
  QPushButton* btn_refresh;
  QPushButton* btn_close;
  QTreeWidget* tv_systems;
  QTreeWidget* lv_items;
  QMenu* pm_items;
  QWidget* pnl_progress;
  QProgressBar* prb_progress;
  QPushButton* btn_cancel;
  QTimer* tm_start;
  bool CancelGen = false;

protected:
  void showEvent(QShowEvent* Event) override;

private:
  void AddListItem(int Row);
  void SetBusy(bool Busy, int Max);
  // Subscribes the ticked items; false when a call failed.
  bool Subscribe(const QList<QTreeWidgetItem*>& Items);
  QList<QTreeWidgetItem*> CheckedItems() const;

  std::unique_ptr<TVelParameters> FRecordParam;
  std::unique_ptr<TVelParameters> FSessionParam;
  TVelRecordsetPtr FNotifyItems;
  TVelImageList ImageList;
};

// The memo function the subscriptions go to and the memo table.
inline constexpr const char* kVelMemoFunction = "办公管理-个人备忘";
inline constexpr const char* kVelMemoTable = "sys_memo";
