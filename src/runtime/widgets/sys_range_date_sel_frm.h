#pragma once
// "自定义": the session dialog that asks for a date range ("统计日期从" …
// "至") and answers it as the session values "begdate" and "enddate". Query
// nodes name it as their condition dialog (ClickSessionClassName), so a
// node line can read "[会话参数.begdate]".
#include "editors/widgets/VelSessionDialog.h"

class QGroupBox;
class QPushButton;
class TVelDateTimeEdit;

class Tfrm_sys_range_date_sel : public TVelSessionDialog {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_range_date_sel, TVelSessionDialog)

public:
  explicit Tfrm_sys_range_date_sel(QWidget* AOwner = nullptr);
  ~Tfrm_sys_range_date_sel() override;

  void FormInit() override;
  // OK only when both dates pass their check (the edit says what is wrong).
  void btn_OkClick();

  QGroupBox* GroupBox1 = nullptr;
  TVelDateTimeEdit* dat_begindate = nullptr;
  TVelDateTimeEdit* dat_enddate = nullptr;
  QPushButton* btn_Ok = nullptr;
  QPushButton* btn_Cancel = nullptr;

protected:
  // The set cleared, then "begdate" and "enddate" from the two edits.
  QVariant GetSessionParamstr() override;
};
