#pragma once
// "数据结转": the carry-forward date of the suite (system parameter
// 系统管理 / 结转日期), mirrored in the session's global parameters.
#include "core/widgets/VelForm.h"

#include <memory>

class QLabel;
class QPushButton;
class TVelDateTimeEdit;

class Tfrm_sys_data_carry : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_data_carry, TVelForm)

public:
  explicit Tfrm_sys_data_carry(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_data_carry() override;
  bool FormInit() override;

  // "设置": stores the date on the server; true when it was stored.
  bool SetCarryDate();

  QLabel* lbl_Explain;
  TVelDateTimeEdit* dat_date;
  QPushButton* btn_Set;
  QPushButton* btn_Cancel;

private:
  // Writes the date into the window's and the session's global sets.
  void PublishDate(const QString& Date);

  std::unique_ptr<TVelParameters> FRecordParam, FSessionParam;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
};
