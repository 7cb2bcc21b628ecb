/*
 * Keeps the lines and the select-all box in step in both directions: a changed line runs
 * UpdateSelectAll, and a toggled box runs chk_SelectAllClick. Each direction mutes the other, one
 * with PreventCheckBoxEvent, the other with a signal blocker, so a change does not echo back.
 */
#include "core/widgets/dlg_multi_sel_frm.h"

#include "core/utl_public.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

Tfrm_dlg_multi_sel::Tfrm_dlg_multi_sel(QWidget* parent) : TVelDialogForm(parent) {
  setWindowTitle(QStringLiteral("选择"));
  SetClientSize(this, 300, 330);
  lbl_prompt = MakeLabel(this, QStringLiteral("lbl_prompt"), QRect(12, 8, 276, 18));
  lst_items = new QListWidget(this);
  lst_items->setObjectName(QStringLiteral("lst_items"));
  lst_items->setGeometry(12, 30, 276, 240);
  Bevel1 = MakeBevel(this, QStringLiteral("Bevel1"), QRect(12, 280, 276, 4));
  chk_SelectAll = new QCheckBox(QStringLiteral("全选"), this);
  chk_SelectAll->setObjectName(QStringLiteral("chk_SelectAll"));
  chk_SelectAll->setGeometry(12, 297, 100, 20);
  btn_ok = MakeOkButton(this, QStringLiteral("btn_ok"), 132, 294);
  BitBtn2 = MakeCancelButton(this, QStringLiteral("BitBtn2"), 213, 294);
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  connect(chk_SelectAll, &QCheckBox::toggled, this, [this] { chk_SelectAllClick(); });
  connect(lst_items, &QListWidget::itemChanged, this, [this] { UpdateSelectAll(); });
}

void Tfrm_dlg_multi_sel::showEvent(QShowEvent* e) {
  UpdateSelectAll();
  TVelDialogForm::showEvent(e);
}

void Tfrm_dlg_multi_sel::UpdateSelectAll() {
  bool all = true;
  for (int i = 0; i < lst_items->count() && all; ++i) all = lst_items->item(i)->checkState() == Qt::Checked;
  // setChecked raises toggled when the state changes. Without the flag, unticking one of three
  // checked lines would clear the box and then, through chk_SelectAllClick, the other two lines.
  PreventCheckBoxEvent = true;
  chk_SelectAll->setChecked(all);
  PreventCheckBoxEvent = false;
}

void Tfrm_dlg_multi_sel::chk_SelectAllClick() {
  if (PreventCheckBoxEvent) return;
  const Qt::CheckState state = chk_SelectAll->isChecked() ? Qt::Checked : Qt::Unchecked;
  // Otherwise the first line set would run UpdateSelectAll while the rest still have their old
  // state.
  const QSignalBlocker block(lst_items);
  for (int i = 0; i < lst_items->count(); ++i) lst_items->item(i)->setCheckState(state);
  lst_items->viewport()->update();
}

void Tfrm_dlg_multi_sel::btn_okClick() {
  // The first checked line is enough to close; with none the message appears and the dialog stays
  // open.
  for (int i = 0; i < lst_items->count(); ++i)
    if (lst_items->item(i)->checkState() == Qt::Checked) return SetModalResult(mrOk);
  ShowMessageBox(QStringLiteral("请至少选择一个项目。"), TVelMsgIcon::Information);
}
