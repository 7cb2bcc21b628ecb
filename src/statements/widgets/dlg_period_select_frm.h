#pragma once
// "业务期间": the user picks a period year and a period number and sees the
// period's begin and end dates (read-only). OK needs both lists filled.
#include "core/widgets/VelForm.h"

class QPushButton;
class TVelComboBox;
class TVelDateTimeEdit;
class TVelPeriodManager;

class Tfrm_dlg_period_select : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_dlg_period_select, TVelForm)

public:
  explicit Tfrm_dlg_period_select(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_dlg_period_select() override;

  void SetPeriodManager(TVelPeriodManager* Manager) { PeriodManager = Manager; }
  // Fills the year list; loads the button pictures by caption.
  bool FormInit() override;

  // What the lists and "确定" do (public so that tests drive them).
  void YearChange();
  void NoChange();
  void OkClick();

  TVelComboBox* YearList() const { return prp_sPeriodYear; }
  TVelComboBox* NoList() const { return prp_sPeriodNo; }
  TVelDateTimeEdit* BeginEdit() const { return dat_begin; }
  TVelDateTimeEdit* EndEdit() const { return dat_end; }
  QPushButton* OkButton() const { return btn_ok; }
  QPushButton* CancelButton() const { return BitBtn2; }

private:
  TVelPeriodManager* PeriodManager = nullptr;
  TVelComboBox* prp_sPeriodYear;
  TVelComboBox* prp_sPeriodNo;
  TVelDateTimeEdit* dat_begin;
  TVelDateTimeEdit* dat_end;
  QPushButton* btn_ok;
  QPushButton* BitBtn2;
};

// The dialog for a manager (TVelPeriodManager::ShowPeriodSelectDialog).
bool VelRunPeriodSelectDialog(TVelPeriodManager& Manager, const QString& Caption, QString& PeriodYear, QString& PeriodNo,
                              QVariant& BeginDate, QVariant& EndDate);
