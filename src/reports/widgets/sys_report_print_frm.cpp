/*
 * Lets the user pick one report from a list and choose between printing everything or only the
 * selected part. The caller fills the list through AddReport, runs the window and then reads
 * SelectedIndex and PrintAll. A selection is required to confirm: both the button and a double
 * click end in Accept, which checks it. While the list is empty, it shows a hint that names the
 * function.
 */
#include "reports/widgets/sys_report_print_frm.h"

#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelEmptyListHint.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace VelReportPrintFrm {
QString PT(const char* utf8) { return QString::fromUtf8(utf8); }
using TReportList = TVelEmptyHintView<QTreeWidget>;
}  // namespace VelReportPrintFrm

using namespace VelReportPrintFrm;

Tfrm_sys_report_print::Tfrm_sys_report_print(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(PT("打印"));
  auto* prompt = new QLabel(PT("请选择一个需要打印的报表"), this);
  auto* list = new TReportList(this);
  list->EmptyColor = Qt::red;
  lvItems = list;
  lvItems->setObjectName(PT("lvItems"));
  lvItems->setColumnCount(2);
  lvItems->setHeaderLabels({PT("报表名称"), PT("报表说明")});
  lvItems->setColumnWidth(0, 300);
  lvItems->setColumnWidth(1, 300);
  lvItems->setRootIsDecorated(false);
  lvItems->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvItems->setSelectionMode(QAbstractItemView::SingleSelection);
  lvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* range = new QGroupBox(PT("打印范围"), this);
  rdoAll = new QRadioButton(PT("全部打印"), range);
  rdoSelected = new QRadioButton(PT("打印选中部分"), range);
  rdoSelected->setChecked(true);
  auto* rangeLayout = new QHBoxLayout(range);
  rangeLayout->addWidget(rdoAll);
  rangeLayout->addWidget(rdoSelected);
  rangeLayout->addStretch();
  btnOK = new QPushButton(PT("确定"), this);
  btnOK->setObjectName(PT("btnOK"));
  btnOK->setDefault(true);
  // Nothing is selected yet; the selection handler below enables the button once a row is chosen
  // and disables it when the selection is cleared.
  btnOK->setEnabled(false);
  btnCancel = new QPushButton(PT("取消"), this);
  connect(lvItems, &QTreeWidget::itemSelectionChanged, this, [this] { btnOK->setEnabled(SelectedIndex() >= 0); });
  connect(btnOK, &QPushButton::clicked, this, [this] { Accept(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(lvItems, &QTreeWidget::itemDoubleClicked, this, [this] { Accept(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(lvItems, 1);
  layout->addWidget(range);
  layout->addLayout(buttons);
  resize(640, 360);
  // Gives the list its hint text even if the caller never sets a function name.
  SetFunctionName(QString());
}

void Tfrm_sys_report_print::AddReport(const QString& Caption, const QString& Hint) {
  // The item adds itself to the tree, which then owns it. Rows are appended, so SelectedIndex
  // counts in the order of the AddReport calls, from 0.
  new QTreeWidgetItem(lvItems, {Caption, Hint});
}

int Tfrm_sys_report_print::SelectedIndex() const {
  const QList<QTreeWidgetItem*> items = lvItems->selectedItems();
  return items.isEmpty() ? -1 : lvItems->indexOfTopLevelItem(items.first());
}

bool Tfrm_sys_report_print::PrintAll() const { return rdoAll->isChecked(); }

void Tfrm_sys_report_print::SetFunctionName(const QString& Value) {
  FFunctionName = Value;
  // The cast holds because the constructor always creates lvItems as a TReportList.
  static_cast<TReportList*>(lvItems)->EmptyText = EmptyText();
  // Repaints so that a hint already on screen shows the new name.
  lvItems->viewport()->update();
}

QString Tfrm_sys_report_print::EmptyText() const { return PT("当前功能无报表定义, 功能名: ") + FFunctionName; }

void Tfrm_sys_report_print::Accept() {
  // The disabled button alone is not enough, since a double click arrives here without it.
  if (SelectedIndex() >= 0) SetModalResult(mrOk);
}
