/*
 * Supplies the button row shared by the suite dialogs, and two dialogs for taking over suites from
 * a server. The first dialog insists on a server location; the second shows suite names with tick
 * boxes and reports the ticked ones. Neither contacts a server itself: the names come in through
 * AddName.
 */
#include "shell/widgets/Acc_Server_frm.h"

#include "platform/dialogs/VelDialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Creates both buttons as children of dialog and returns them through the reference arguments, so
// the caller's pointers are valid only after this call. Cancel is already connected to reject,
// while OK is left unconnected for the caller to attach its own check. The caller must add the
// returned row to a layout, which then owns it.
QHBoxLayout* VelAccOkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  ok = new QPushButton(QStringLiteral("确定"), dialog);
  ok->setDefault(true);
  cancel = new QPushButton(QStringLiteral("取消"), dialog);
  row->addWidget(ok);
  row->addWidget(cancel);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return row;
}

Tfrm_Acc_SelectAccServer::Tfrm_Acc_SelectAccServer(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("搜索远程服务器帐套"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  lbl_Server = new QLabel(QStringLiteral("帐套位置"), this);
  edt_Server = new QLineEdit(this);
  edt_Server->setPlaceholderText(QStringLiteral("主机名或 主机:端口"));
  lbl_Server->setBuddy(edt_Server);
  row->addWidget(lbl_Server);
  row->addWidget(edt_Server, 1);
  layout->addLayout(row);
  layout->addLayout(VelAccOkCancelRow(this, btn_Ok, btn_Cancel));
  connect(btn_Ok, &QPushButton::clicked, this, &Tfrm_Acc_SelectAccServer::btn_OkClick);
}

// Trimmed, so a location of blanks is refused by btn_OkClick like an empty one.
QString Tfrm_Acc_SelectAccServer::ServerName() const { return edt_Server->text().trimmed(); }

void Tfrm_Acc_SelectAccServer::btn_OkClick() {
  if (ServerName().isEmpty()) {
    VelDialogs::ShowInfo(lbl_Server->text() + QStringLiteral("不允许为空"));
    edt_Server->setFocus();
    return;
  }
  accept();
}

Tfrm_Acc_Download::Tfrm_Acc_Download(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("请选择需要引入的帐套"));
  auto* layout = new QVBoxLayout(this);
  lstAccounts = new QListWidget(this);
  layout->addWidget(lstAccounts, 1);
  layout->addLayout(VelAccOkCancelRow(this, btn_Ok, btn_Cancel));
  connect(btn_Ok, &QPushButton::clicked, this, &QDialog::accept);
}

void Tfrm_Acc_Download::AddName(const QString& Name) {
  // Passing the list to the constructor appends the item and gives the list ownership.
  auto* item = new QListWidgetItem(Name, lstAccounts);
  // The flag lets the user change the tick; the check state set next is what makes the box appear.
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Checked);
}

// Reads the ticks at the time of the call and gives an empty list when none is set, which OK does
// not prevent.
QStringList Tfrm_Acc_Download::CheckedNames() const {
  QStringList names;
  for (int i = 0; i < lstAccounts->count(); ++i)
    if (lstAccounts->item(i)->checkState() == Qt::Checked) names << lstAccounts->item(i)->text();
  return names;
}
