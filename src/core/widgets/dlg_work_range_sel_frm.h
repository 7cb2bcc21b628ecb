#pragma once
// All records or the selected ones ("范围选择"), titled after the work.
#include "core/widgets/VelDialogForm.h"

class QGroupBox;
class QRadioButton;

class Tfrm_dlg_work_range_sel : public TVelDialogForm {
  Q_OBJECT
public:
  explicit Tfrm_dlg_work_range_sel(QWidget* parent = nullptr);

  QGroupBox* GroupBox1;
  QRadioButton* rdo_all;
  QRadioButton* rdo_selected;
  QPushButton* btn_ok;
  QPushButton* btn_cancel;

  const QString& WorkName() const { return FWorkName; }
  void SetWorkName(const QString& Value) { FWorkName = Value; }
  // True for all records, false for the selected ones.
  bool WorkAll() const;

protected:
  void showEvent(QShowEvent* e) override;

private:
  QString FWorkName;
};
