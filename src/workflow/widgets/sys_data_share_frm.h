#pragma once
// "数据分发": every user of the suite (name and department) with a tick, and
// the rights they get on the records ("权限": 删除, 修改, 查看). 确定 needs a
// ticked user and a ticked right.
#include "core/widgets/VelForm.h"

#include <QStringList>

class QCheckBox;
class QPushButton;
class QTreeWidget;

class Tfrm_sys_data_share : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_data_share, TVelForm)

public:
  explicit Tfrm_sys_data_share(QWidget* AOwner = nullptr, bool IsMdiChild = false);

  // The users, from the business server.
  bool FormInit() override;
  QStringList CheckedUsers() const;
  // The ticked rights, one a line (查看, 修改, 删除).
  QString Rights() const;
  void SetChecked(const QString& UserName, bool Checked);

  QTreeWidget* lvUsers;
  QCheckBox* chkDelete;
  QCheckBox* chkUpdate;
  QCheckBox* chkView;
  QPushButton* btn_ok;
  QPushButton* BitBtn2;

private:
  void Confirm();
};
