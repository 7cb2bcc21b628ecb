#pragma once
// One item of a list ("输入"): the OK button is enabled only while a line is
// selected.
#include "core/widgets/VelDialogForm.h"

class QLabel;
class QListWidget;
class QFrame;

class Tfrm_dlg_single_sel : public TVelDialogForm {
  Q_OBJECT
public:
  explicit Tfrm_dlg_single_sel(QWidget* parent = nullptr);

  QLabel* lbl_prompt;
  QListWidget* lst_item;
  QPushButton* btn_ok;
  QPushButton* BitBtn2;
  QFrame* Bevel1;

protected:
  void showEvent(QShowEvent* e) override;

private:
  void UpdateButtons();
  void btn_okClick();
};
