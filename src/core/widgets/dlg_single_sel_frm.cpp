/*
 * Lets the user pick one line, accepted by the OK button or a double click, both of which end in
 * btn_okClick. Each selection change and each showing sets the OK button's state anew from the
 * list.
 */
#include "core/widgets/dlg_single_sel_frm.h"

#include "core/utl_public.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

Tfrm_dlg_single_sel::Tfrm_dlg_single_sel(QWidget* parent) : TVelDialogForm(parent) {
  setWindowTitle(QStringLiteral("输入"));
  SetClientSize(this, 300, 330);
  lbl_prompt = MakeLabel(this, QStringLiteral("lbl_prompt"), QRect(12, 8, 276, 18));
  lst_item = new QListWidget(this);
  lst_item->setObjectName(QStringLiteral("lst_item"));
  lst_item->setGeometry(12, 30, 276, 240);
  lst_item->setSelectionMode(QAbstractItemView::SingleSelection);
  Bevel1 = MakeBevel(this, QStringLiteral("Bevel1"), QRect(12, 280, 276, 4));
  btn_ok = MakeOkButton(this, QStringLiteral("btn_ok"), 132, 294);
  BitBtn2 = MakeCancelButton(this, QStringLiteral("BitBtn2"), 213, 294);
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  connect(lst_item, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(lst_item, &QListWidget::itemDoubleClicked, this, [this] { btn_okClick(); });
}

void Tfrm_dlg_single_sel::showEvent(QShowEvent* e) {
  // Filling the list without selecting a line emits no itemSelectionChanged, so the button's state
  // is worked out here too.
  UpdateButtons();
  TVelDialogForm::showEvent(e);
}

void Tfrm_dlg_single_sel::UpdateButtons() { btn_ok->setEnabled(!lst_item->selectedItems().isEmpty()); }

void Tfrm_dlg_single_sel::btn_okClick() {
  // A double click arrives here without going through the button, so its disabled state is no
  // guard.
  if (lst_item->selectedItems().isEmpty()) {
    ShowMessageBox(QStringLiteral("请选择一个项目。"), TVelMsgIcon::Information);
    return;
  }
  SetModalResult(mrOk);
}
