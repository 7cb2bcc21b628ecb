/*
 * Asks whether some work covers everything or just the selection, with two radio buttons that
 * exclude each other because they share GroupBox1 as parent. The caller sets the work name before
 * showing the form and reads WorkAll after mrOk.
 */
#include "core/widgets/dlg_work_range_sel_frm.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

Tfrm_dlg_work_range_sel::Tfrm_dlg_work_range_sel(QWidget* parent) : TVelDialogForm(parent) {
  setWindowTitle(QStringLiteral("范围选择"));
  SetClientSize(this, 260, 140);
  GroupBox1 = new QGroupBox(QStringLiteral("范围选择"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(12, 8, 236, 82);
  rdo_all = new QRadioButton(QStringLiteral("全部"), GroupBox1);
  rdo_all->setObjectName(QStringLiteral("rdo_all"));
  rdo_all->setGeometry(16, 22, 200, 22);
  rdo_all->setChecked(true);
  rdo_selected = new QRadioButton(QStringLiteral("选中项"), GroupBox1);
  rdo_selected->setObjectName(QStringLiteral("rdo_selected"));
  rdo_selected->setGeometry(16, 48, 200, 22);
  btn_ok = MakeOkButton(this, QStringLiteral("btn_ok"), 92, 104);
  btn_cancel = MakeCancelButton(this, QStringLiteral("btn_cancel"), 173, 104);
  connect(btn_ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
}

bool Tfrm_dlg_work_range_sel::WorkAll() const { return rdo_all->isChecked(); }

void Tfrm_dlg_work_range_sel::showEvent(QShowEvent* e) {
  // SetWorkName just stores the name, so the captions are built at each showing: "导出" gives
  // "导出范围选择" and "导出全部". An empty name leaves the constructor's texts.
  setWindowTitle(FWorkName + QStringLiteral("范围选择"));
  GroupBox1->setTitle(FWorkName + QStringLiteral("范围选择"));
  rdo_all->setText(FWorkName + QStringLiteral("全部"));
  rdo_selected->setText(FWorkName + QStringLiteral("选中项"));
  TVelDialogForm::showEvent(e);
}
