/*
 * Asks for one of two report types with a pair of radio buttons and translates the choice to and
 * from a number, which the caller sets before and reads after running the dialog.
 */
#include "reports/widgets/sys_report_gen_kind_frm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

Tfrm_sys_report_gen_kind::Tfrm_sys_report_gen_kind(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("报表类型"));
  auto* group = new QGroupBox(QStringLiteral("需要生成的报表类型"));
  auto* gl = new QHBoxLayout(group);
  rbList = new QRadioButton(QStringLiteral("清单"));
  rbList->setObjectName(QStringLiteral("rbList"));
  rbVoucher = new QRadioButton(QStringLiteral("单据"));
  rbVoucher->setObjectName(QStringLiteral("rbVoucher"));
  // A choice exists from the start. Both buttons share the group box as parent, so Qt keeps them
  // exclusive and checking one clears the other.
  rbList->setChecked(true);
  gl->addWidget(rbList);
  gl->addWidget(rbVoucher);
  btnOK = new QPushButton(QStringLiteral("确定"));
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("取消"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
}

int Tfrm_sys_report_gen_kind::Kind() const { return rbVoucher->isChecked() ? 1 : 0; }

// Any number but 1 selects the list, so SetKind(2) makes Kind answer 0.
void Tfrm_sys_report_gen_kind::SetKind(int kind) { (kind == 1 ? rbVoucher : rbList)->setChecked(true); }
