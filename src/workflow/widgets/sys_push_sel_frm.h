#pragma once
// "数据推送": the push items of a function, one row each with a check box
// (name, hint, item id); the user ticks the items to run. "确定" needs at
// least one ticked row.
#include "core/widgets/VelForm.h"

#include <QList>

class QPushButton;
class QTreeWidget;

class Tfrm_sys_push_sel : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_push_sel, TVelForm)

public:
  explicit Tfrm_sys_push_sel(QWidget* AOwner = nullptr, bool IsMdiChild = false);

  void Add(const QString& PushName, const QString& Hint, int PushId, bool Checked);
  // Appends the id of every ticked row (0 for an id that is no number).
  void GetCheckedItems(QList<int>& CheckedItems) const;

  QTreeWidget* lvItems;
  QPushButton* btn_ok;
  QPushButton* BitBtn2;

private:
  void Confirm();
};
