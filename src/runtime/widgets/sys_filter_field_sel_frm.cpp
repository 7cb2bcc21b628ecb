/*
 * Lets the user tick fields by caption and gives back their names. SetFields fills the list and
 * FNames side by side, and the other methods match item i to FNames.at(i), so the list must not be
 * sorted or changed elsewhere. The caller runs SetFields, then SetSelected if some fields start
 * ticked, and reads Selected after the dialog is accepted.
 */
#include "runtime/widgets/sys_filter_field_sel_frm.h"

#include "platform/dialogs/VelDialogs.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_sys_filter_field_sel::Tfrm_sys_filter_field_sel(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("请选择需要进行过滤的字段"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  lst_fields = new QListWidget(this);
  lst_fields->setObjectName(QStringLiteral("lst_fields"));
  layout->addWidget(lst_fields, 1);
  auto* row = new QHBoxLayout;
  btn_selectall = new QPushButton(QStringLiteral("全选"), this);
  btn_selectnone = new QPushButton(QStringLiteral("全部不选"), this);
  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
  row->addWidget(btn_selectall);
  row->addWidget(btn_selectnone);
  row->addStretch(1);
  row->addWidget(btn_ok);
  row->addWidget(BitBtn2);
  layout->addLayout(row);
  connect(btn_selectall, &QPushButton::clicked, this, [this]() { SetAll(true); });
  connect(btn_selectnone, &QPushButton::clicked, this, [this]() { SetAll(false); });
  connect(btn_ok, &QPushButton::clicked, this, [this]() { btn_okClick(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  resize(300, 360);
}

void Tfrm_sys_filter_field_sel::SetFields(const QStringList& Fields) {
  lst_fields->clear();
  FNames.clear();
  for (const QString& line : Fields) {
    // Only the first "=" splits: "a=b=c" gives the name "a" and the caption "b=c". A line without
    // "=" serves as both name and caption.
    const int eq = line.indexOf(QLatin1Char('='));
    FNames << (eq < 0 ? line : line.left(eq));
    auto* item = new QListWidgetItem(eq < 0 ? line : line.mid(eq + 1), lst_fields);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Qt draws a check box only for an item that has a check state, so even an unticked one needs
    // it set.
    item->setCheckState(Qt::Unchecked);
  }
}

QStringList Tfrm_sys_filter_field_sel::Selected() const {
  QStringList names;
  for (int i = 0; i < lst_fields->count(); ++i)
    if (lst_fields->item(i)->checkState() == Qt::Checked) names << FNames.at(i);
  return names;
}

// Replaces the ticks and does not add to them: an item whose name is missing from Names is
// unticked.
void Tfrm_sys_filter_field_sel::SetSelected(const QStringList& Names) {
  for (int i = 0; i < lst_fields->count(); ++i)
    lst_fields->item(i)->setCheckState(Names.contains(FNames.at(i)) ? Qt::Checked : Qt::Unchecked);
}

void Tfrm_sys_filter_field_sel::SetAll(bool Ticked) {
  for (int i = 0; i < lst_fields->count(); ++i) lst_fields->item(i)->setCheckState(Ticked ? Qt::Checked : Qt::Unchecked);
}

void Tfrm_sys_filter_field_sel::btn_okClick() {
  // "确定" is the default button, so Enter comes through this check too.
  if (Selected().isEmpty()) {
    VelDialogs::MessageBox(QStringLiteral("请至少选择一个过滤条件。"), QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
    return;
  }
  accept();
}
