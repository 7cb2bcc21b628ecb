/*
 * Lets the user tick push items and returns their ids. The caller fills the rows with Add, and
 * Confirm refuses to close with mrOk until GetCheckedItems finds a ticked row. The ids live only
 * as text in the third column, so the visible list is also the data store.
 */
#include "workflow/widgets/sys_push_sel_frm.h"

#include "platform/dialogs/VelDialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

Tfrm_sys_push_sel::Tfrm_sys_push_sel(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("数据推送"));
  auto* label = new QLabel(QStringLiteral("请在需要进行推送项目前打勾："), this);
  lvItems = new QTreeWidget(this);
  lvItems->setObjectName(QStringLiteral("lvItems"));
  lvItems->setColumnCount(3);
  lvItems->setHeaderLabels({QStringLiteral("推送项目"), QStringLiteral("说明"), QStringLiteral("编号")});
  lvItems->setRootIsDecorated(false);
  lvItems->header()->resizeSection(0, 160);
  lvItems->header()->resizeSection(1, 260);
  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  connect(btn_ok, &QPushButton::clicked, this, &Tfrm_sys_push_sel::Confirm);
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(BitBtn2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(lvItems, 1);
  layout->addLayout(buttons);
  resize(520, 320);
}

// Checked sets the initial tick, so the dialog can open with items already chosen. The id is
// written as text into column 2, where GetCheckedItems reads it back: 17 becomes "17" and then 17
// again. Moving that column means changing both methods.
void Tfrm_sys_push_sel::Add(const QString& PushName, const QString& Hint, int PushId, bool Checked) {
  auto* item = new QTreeWidgetItem(lvItems, {PushName, Hint, QString::number(PushId)});
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

// The list passed in is not cleared first, so ids already in it are kept; pass an empty list to
// get just the ticked rows.
void Tfrm_sys_push_sel::GetCheckedItems(QList<int>& CheckedItems) const {
  for (int i = 0; i < lvItems->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = lvItems->topLevelItem(i);
    if (item->checkState(0) == Qt::Checked) CheckedItems << item->text(2).trimmed().toInt();
  }
}

// The button is always enabled, so the check for a ticked row happens here, on the click; after
// the message the dialog stays open with its ticks unchanged.
void Tfrm_sys_push_sel::Confirm() {
  QList<int> checked;
  GetCheckedItems(checked);
  if (checked.isEmpty()) {
    VelDialogs::ShowInfo(QStringLiteral("请选择需要进行数据推送的项目。"));
    return;
  }
  SetModalResult(mrOk);
}
