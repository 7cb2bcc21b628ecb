#pragma once
// Several items of a list ("选择"): one check line per item and "全选",
// which is checked exactly while every line is.
#include "core/widgets/VelDialogForm.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QFrame;

class Tfrm_dlg_multi_sel : public TVelDialogForm {
  Q_OBJECT
public:
  explicit Tfrm_dlg_multi_sel(QWidget* parent = nullptr);

  QLabel* lbl_prompt;
  QListWidget* lst_items;
  QCheckBox* chk_SelectAll;
  QPushButton* btn_ok;
  QPushButton* BitBtn2;
  QFrame* Bevel1;
  // True while "全选" is set from the list, so that setting it does not
  // set every line in turn.
  bool PreventCheckBoxEvent = false;

  void UpdateSelectAll();

protected:
  void showEvent(QShowEvent* e) override;

private:
  void chk_SelectAllClick();
  void btn_okClick();
};
