/*
 * Lets the user tick the people who are to receive records and the rights they get. FormInit fills
 * the list from the server, and Confirm closes the dialog with mrOk once there is at least one
 * user and one right. The form itself sends nothing back: its opener reads the choice through
 * CheckedUsers and Rights.
 */
#include "workflow/widgets/sys_data_share_frm.h"

#include "base/VelVariant.h"
#include "core/cio_sys_system.h"
#include "platform/dialogs/VelDialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QString DS(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

Tfrm_sys_data_share::Tfrm_sys_data_share(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_data_share"));
  setWindowTitle(DS("数据分发"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(DS("请选择需要分发到的用户"), this));
  lvUsers = new QTreeWidget(this);
  lvUsers->setObjectName(QStringLiteral("lvUsers"));
  lvUsers->setRootIsDecorated(false);
  lvUsers->setHeaderLabels({DS("用户名称"), DS("部门")});
  lvUsers->header()->resizeSection(0, 160);
  layout->addWidget(lvUsers, 1);
  auto* rights = new QGroupBox(DS("权限"), this);
  auto* rightsLayout = new QHBoxLayout(rights);
  chkDelete = new QCheckBox(DS("删除"), rights);
  chkDelete->setObjectName(QStringLiteral("chkDelete"));
  chkUpdate = new QCheckBox(DS("修改"), rights);
  chkUpdate->setObjectName(QStringLiteral("chkUpdate"));
  chkView = new QCheckBox(DS("查看"), rights);
  chkView->setObjectName(QStringLiteral("chkView"));
  // Viewing is ticked from the start, so ticking a user is enough to confirm.
  chkView->setChecked(true);
  for (QCheckBox* c : {chkDelete, chkUpdate, chkView}) rightsLayout->addWidget(c);
  layout->addWidget(rights);
  btn_ok = new QPushButton(DS("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  BitBtn2 = new QPushButton(DS("取消"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  connect(btn_ok, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(BitBtn2);
  layout->addLayout(buttons);
  resize(400, 420);
}

// The result is that of the base class, whether or not the users could be read. If GetAllUsers
// returns 0 the list stays empty, and Confirm then cannot succeed.
bool Tfrm_sys_data_share::FormInit() {
  const bool result = TVelForm::FormInit();
  // Emptied first, so a repeated call does not list the users twice.
  lvUsers->clear();
  Tcio_sys_system proxy(GlobalParam->GetValue(DS("帐套信息.帐套位置")).toString());
  int no = 0;
  QString text;
  QVariant rows;
  if (proxy.GetAllUsers(GlobalParamstr(), QVariant(), QVariant(), no, text, rows) == 0) return result;
  if (const TVelRecordsetPtr users = VarToRecordset(rows))
    for (users->First(); !users->Eof(); users->Next()) {
      // The department is optional: an answer without the field "sDept" gives an empty second
      // column. The user name has no such fallback.
      auto* item = new QTreeWidgetItem(lvUsers, {users->AsString(QStringLiteral("sUserName")),
                                                 users->FieldIndex(QStringLiteral("sDept")) >= 0 ? users->AsString(QStringLiteral("sDept")) : QString()});
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // The item needs a check state for Qt to draw its box.
      item->setCheckState(0, Qt::Unchecked);
    }
  return result;
}

// Users are identified by the text of the first column, so that column must keep the plain name.
QStringList Tfrm_sys_data_share::CheckedUsers() const {
  QStringList names;
  for (int i = 0; i < lvUsers->topLevelItemCount(); ++i)
    if (lvUsers->topLevelItem(i)->checkState(0) == Qt::Checked) names << lvUsers->topLevelItem(i)->text(0);
  return names;
}

// Compares the name exactly, including case. Rows sharing a name all change, and an unknown name
// changes nothing.
void Tfrm_sys_data_share::SetChecked(const QString& UserName, bool Checked) {
  for (int i = 0; i < lvUsers->topLevelItemCount(); ++i)
    if (lvUsers->topLevelItem(i)->text(0) == UserName) lvUsers->topLevelItem(i)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

QString Tfrm_sys_data_share::Rights() const {
  QStringList rights;
  // The order is fixed here and differs from that on screen. The captions themselves are the
  // values returned, so rewording a check box changes the result: view and delete ticked give
  // "查看\r\n删除", and no tick gives an empty string.
  for (QCheckBox* c : {chkView, chkUpdate, chkDelete})
    if (c->isChecked()) rights << c->text();
  return rights.join(QStringLiteral("\r\n"));
}

// Checks users before rights and shows one message at a time; after either message the dialog
// stays open with its ticks unchanged.
void Tfrm_sys_data_share::Confirm() {
  // An empty right would be the whole record: the user says what he gives.
  if (CheckedUsers().isEmpty()) {
    VelDialogs::ShowInfo(DS("请勾选需要分发到的用户。"));
    return;
  }
  if (Rights().isEmpty()) {
    VelDialogs::ShowInfo(DS("请勾选分发的权限。"));
    return;
  }
  SetModalResult(mrOk);
}
