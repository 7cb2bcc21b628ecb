/*
 * Offers fields as tickable lines and returns the names of the ticked ones. AddItem fills two
 * parallel lists, captions in the widget and names in FFields, and Selected joins them by index.
 * The lines and the select-all box update each other through signals, and FPreventEvent breaks
 * that circle when the box is unticked by code.
 */
#include "statements/widgets/sys_statistics_customize_frm.h"

#include "platform/dialogs/VelDialogs.h"
#include "statements/widgets/VelOptionDialogs.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

Tfrm_sys_statistics_customize::Tfrm_sys_statistics_customize(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_statistics_customize"));
  setWindowTitle(QStringLiteral("分组字段"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(290, 330);
  FFieldList = new QListWidget(this);
  FFieldList->setObjectName(QStringLiteral("lst_fields"));
  FFieldList->setGeometry(8, 8, 274, 250);
  FSelAll = new QCheckBox(QStringLiteral("全选 "), this);
  FSelAll->setObjectName(QStringLiteral("chk_SelAll"));
  FSelAll->setGeometry(8, 266, 120, 20);
  const TVelOkCancelButtons buttons =
      VelAddOkCancelButtons(this, 126, 296, QStringLiteral("btnOK"), QStringLiteral("btnCancel"), [this] { Confirm(); });
  FOK = buttons.OK;
  FCancel = buttons.Cancel;
  connect(FSelAll, &QCheckBox::stateChanged, this, [this] { SelectAllChanged(); });
  connect(FFieldList, &QListWidget::itemChanged, this, [this] { SyncSelectAll(); });
}

Tfrm_sys_statistics_customize::~Tfrm_sys_statistics_customize() = default;

void Tfrm_sys_statistics_customize::AddItem(const QString& ACaption, const QString& AFieldName, bool Checked) {
  auto* item = new QListWidgetItem(ACaption);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
  // With the list's signals blocked, adding a line cannot reach SyncSelectAll; showEvent brings
  // the box up to date.
  const QSignalBlocker block(FFieldList);
  FFieldList->addItem(item);
  FFields << AFieldName;
}

// The result is rebuilt on each call and returned by reference, so a later call changes what an
// earlier caller still holds.
const QStringList& Tfrm_sys_statistics_customize::Selected() {
  FSelected.clear();
  for (int i = 0; i < FFieldList->count(); ++i)
    if (FFieldList->item(i)->checkState() == Qt::Checked) FSelected << FFields.at(i);
  return FSelected;
}

void Tfrm_sys_statistics_customize::showEvent(QShowEvent* e) {
  TVelForm::showEvent(e);
  SyncSelectAll();
}

void Tfrm_sys_statistics_customize::SyncSelectAll() {
  // Starts as true, so an empty list ticks the box.
  bool all = true;
  for (int i = 0; i < FFieldList->count() && all; ++i) all = FFieldList->item(i)->checkState() == Qt::Checked;
  if (all) {
    // Needs no guard: the handler ticks lines that are ticked already, which changes nothing.
    FSelAll->setChecked(true);
    return;
  }
  // Unticking the box must not untick the lines.
  FPreventEvent = true;
  FSelAll->setChecked(false);
  FPreventEvent = false;
}

void Tfrm_sys_statistics_customize::SelectAllChanged() {
  if (FPreventEvent) return;
  // Read once before the loop, because the box changes during it. With three unticked lines,
  // ticking the first makes SyncSelectAll untick the box; the loop still ticks the other two, and
  // the last one ticks the box again.
  const Qt::CheckState state = FSelAll->isChecked() ? Qt::Checked : Qt::Unchecked;
  for (int i = 0; i < FFieldList->count(); ++i) FFieldList->item(i)->setCheckState(state);
}

void Tfrm_sys_statistics_customize::Confirm() {
  if (Selected().isEmpty()) {
    VelDialogs::MessageBox(QStringLiteral("请至少选择一个分组条件。"), QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
    return;
  }
  SetModalResult(mrOk);
}
