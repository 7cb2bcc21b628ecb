/*
 * Lets the user tick group-by fields in a fixed-size dialog and returns them as one string. The
 * caller adds the candidates first, then sets the ticks, since names are looked up among the
 * candidates already present. List rows and drop-down rows are tied to their full names by
 * position in two string lists. The select-all box and the list update each other through signals.
 */
#include "statements/widgets/sys_query_option_frm.h"

#include "platform/dialogs/VelDialogs.h"
#include "statements/widgets/VelOptionDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

Tfrm_sys_query_option::Tfrm_sys_query_option(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_query_option"));
  setWindowTitle(QStringLiteral("选项"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(330, 330);
  FLabel = new QLabel(QStringLiteral("分组条件设置"), this);
  FLabel->setGeometry(8, 8, 200, 16);
  FGroupByFields = new QListWidget(this);
  FGroupByFields->setObjectName(QStringLiteral("lstGroupByFields"));
  FGroupByFields->setGeometry(8, 28, 314, 210);
  FSelAll = new QCheckBox(QStringLiteral("全选"), this);
  FSelAll->setObjectName(QStringLiteral("chkSelAll"));
  FSelAll->setGeometry(8, 244, 120, 20);
  // The gap in the caption leaves room for the drop-down list, which is placed over it from x 70
  // to 190. It is created later and so lies on top.
  FMultiColumn = new QCheckBox(QStringLiteral("按照                        进行多栏展开"), this);
  FMultiColumn->setObjectName(QStringLiteral("chkMultiColumn"));
  FMultiColumn->setGeometry(8, 268, 314, 20);
  FMultiColumn->hide();
  FMultiColumnFields = new QComboBox(this);
  FMultiColumnFields->setObjectName(QStringLiteral("cboMultiColumn"));
  FMultiColumnFields->setMaxVisibleItems(20);
  FMultiColumnFields->setGeometry(70, 266, 120, 22);
  FMultiColumnFields->hide();
  const TVelOkCancelButtons buttons =
      VelAddOkCancelButtons(this, 166, 296, QStringLiteral("btnOK"), QStringLiteral("btnCancel"), [this] { Confirm(); });
  FOK = buttons.OK;
  FCancel = buttons.Cancel;
  // The box's own click, not its state change: a resync from the list must
  // not tick or untick the list.
  connect(FSelAll, &QCheckBox::clicked, this, [this] { SelectAllClick(); });
  // itemChanged also fires for ticks set by code, so SetGroupByFields and SelectAllClick pass
  // through here for each row they change.
  connect(FGroupByFields, &QListWidget::itemChanged, this, [this] { SyncSelectAll(); });
}

Tfrm_sys_query_option::~Tfrm_sys_query_option() = default;

void Tfrm_sys_query_option::AddCandidate(const QString& Caption, const QString& FullName, bool MultiColumn) {
  auto* item = new QListWidgetItem(Caption);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  // The state is set before the item joins the list, so adding a candidate does not fire
  // itemChanged.
  item->setCheckState(Qt::Unchecked);
  FGroupByFields->addItem(item);
  // Must grow in step with the list: row i is read back as FFullNames.at(i).
  FFullNames << FullName;
  if (!MultiColumn) return;
  FMultiColumnFields->addItem(Caption);
  FMultiColumnNames << FullName;
}

void Tfrm_sys_query_option::SetGroupByFields(const QString& Names) {
  // "a; b;;c" ticks a, b and c: empty parts are dropped and blanks trimmed. Existing ticks stay,
  // and for a full name added twice only the first row is ticked.
  for (const QString& name : Names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const int i = int(FFullNames.indexOf(name.trimmed()));
    if (i >= 0) FGroupByFields->item(i)->setCheckState(Qt::Checked);
  }
}

QString Tfrm_sys_query_option::GroupByFields() const {
  QStringList ticked;
  for (int i = 0; i < FGroupByFields->count(); ++i)
    if (FGroupByFields->item(i)->checkState() == Qt::Checked) ticked << FFullNames.at(i);
  return ticked.join(QLatin1Char(';'));
}

void Tfrm_sys_query_option::SetMultiColumnField(const QString& Name) {
  // Unlike the group-by names, Name is compared untrimmed. When it is unknown the drop-down keeps
  // its selection, and the unticked box makes MultiColumnField return an empty string.
  const int i = int(FMultiColumnNames.indexOf(Name));
  FMultiColumn->setChecked(i >= 0);
  if (i >= 0) FMultiColumnFields->setCurrentIndex(i);
}

QString Tfrm_sys_query_option::MultiColumnField() const {
  // The index is -1 while the drop-down is empty; the check keeps at() within range.
  const int i = FMultiColumnFields->currentIndex();
  return FMultiColumn->isChecked() && i >= 0 ? FMultiColumnNames.at(i) : QString();
}

bool Tfrm_sys_query_option::FormInit() {
  const bool result = TVelForm::FormInit();
  SyncSelectAll();
  return result;
}

bool Tfrm_sys_query_option::AllTicked() const {
  for (int i = 0; i < FGroupByFields->count(); ++i)
    if (FGroupByFields->item(i)->checkState() != Qt::Checked) return false;
  // An empty list counts as not all ticked, so select-all stays off without candidates.
  return FGroupByFields->count() > 0;
}

void Tfrm_sys_query_option::SyncSelectAll() { FSelAll->setChecked(AllTicked()); }

void Tfrm_sys_query_option::SelectAllClick() {
  // The state is read once before the loop because the box changes during it. With three unticked
  // rows, ticking the first makes SyncSelectAll untick the box, and only the third ticks it again.
  const Qt::CheckState state = FSelAll->isChecked() ? Qt::Checked : Qt::Unchecked;
  for (int i = 0; i < FGroupByFields->count(); ++i) FGroupByFields->item(i)->setCheckState(state);
}

void Tfrm_sys_query_option::Confirm() {
  bool any = false;
  for (int i = 0; i < FGroupByFields->count() && !any; ++i) any = FGroupByFields->item(i)->checkState() == Qt::Checked;
  if (!any) {
    VelDialogs::MessageBox(QStringLiteral("至少需要选择一个分组条件."), QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
    // No modal result is set here, so the dialog stays open for another choice.
    return;
  }
  SetModalResult(mrOk);
}
