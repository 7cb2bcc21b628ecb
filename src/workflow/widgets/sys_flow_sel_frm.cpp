/*
 * Shows a modal list of named choices and hands back the caption of the row picked. The two Show
 * functions fill a dialog through Add, run it and read Chosen only after mrOk. The derived forms
 * differ only in their texts, which they pass to SetPrompt.
 */
#include "workflow/widgets/sys_flow_sel_frm.h"

#include "platform/dialogs/VelDialogs.h"
#include "workflow/VelWorkflowUtils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TVelWorkflowChoiceForm::TVelWorkflowChoiceForm(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  FPrompt = new QLabel(this);
  lvItems = new QTreeWidget(this);
  lvItems->setObjectName(QStringLiteral("lvItems"));
  lvItems->setColumnCount(2);
  lvItems->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("说明")});
  lvItems->setRootIsDecorated(false);
  lvItems->header()->resizeSection(0, 160);
  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  // The list starts empty with nothing selected, so the button starts disabled; the selection
  // handler below keeps it in step from then on.
  btnOK->setEnabled(false);
  BitBtn1 = new QPushButton(QStringLiteral("取消"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  connect(btnOK, &QPushButton::clicked, this, &TVelWorkflowChoiceForm::Confirm);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(lvItems, &QTreeWidget::itemSelectionChanged, this, [this] { btnOK->setEnabled(!lvItems->selectedItems().isEmpty()); });
  // The double click goes through the button, so it takes the same path through Confirm as a
  // normal press and does nothing while the button is disabled.
  connect(lvItems, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (btnOK->isEnabled()) btnOK->click();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(BitBtn1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FPrompt);
  layout->addWidget(lvItems, 1);
  layout->addLayout(buttons);
  resize(460, 300);
}

void TVelWorkflowChoiceForm::SetPrompt(const QString& Caption, const QString& Prompt, const QString& NoChoice) {
  setWindowTitle(Caption);
  FPrompt->setText(Prompt);
  FNoChoice = NoChoice;
}

// The item is appended to the list by its constructor and belongs to it from then on, so nothing
// here has to delete it.
void TVelWorkflowChoiceForm::Add(const QString& Caption, const QString& Description) {
  new QTreeWidgetItem(lvItems, {Caption, Description});
}

QString TVelWorkflowChoiceForm::Chosen() const {
  const QList<QTreeWidgetItem*> selected = lvItems->selectedItems();
  return selected.isEmpty() ? QString() : selected.first()->text(0);
}

// Closes with mrOk only while a row is selected. Otherwise the dialog stays open, with FNoChoice
// as the message, or silently when that text is empty.
void TVelWorkflowChoiceForm::Confirm() {
  if (lvItems->selectedItems().isEmpty()) {
    if (!FNoChoice.isEmpty()) VelDialogs::ShowInfo(FNoChoice);
    return;
  }
  SetModalResult(mrOk);
}

Tfrm_sys_flow_sel::Tfrm_sys_flow_sel(QWidget* AOwner, bool IsMdiChild) : TVelWorkflowChoiceForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_flow_sel"));
  SetPrompt(QStringLiteral("业务流程选择"), QStringLiteral("请选择一个业务流程进行操作："), QString());
}

Tfrm_sys_transfer_sel::Tfrm_sys_transfer_sel(QWidget* AOwner, bool IsMdiChild) : TVelWorkflowChoiceForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_transfer_sel"));
  SetPrompt(QStringLiteral("传递规则选择"), QStringLiteral("请选择一个传递流程进行操作："), QStringLiteral("请选择一个传递规则进行操作。"));
}

// FlowName is left alone on cancel. After OK it takes the caption of the row, and an empty caption
// still counts as no choice, so the result is false.
bool ShowFlowChoice(const std::vector<std::unique_ptr<TVelWorkflowInfo>>& Flows, QString& FlowName) {
  Tfrm_sys_flow_sel dialog;
  for (const auto& flow : Flows) dialog.Add(flow->FlowName(), flow->Description());
  if (dialog.ShowModal() != mrOk) return false;
  FlowName = dialog.Chosen();
  return !FlowName.isEmpty();
}

bool ShowTransferChoice(TVelRecordset& Transfers, QString& TransferName) {
  Tfrm_sys_transfer_sel dialog;
  // Walks the caller's own recordset, so its cursor stands at the end when the dialog opens and is
  // not put back.
  for (Transfers.First(); !Transfers.Eof(); Transfers.Next())
    dialog.Add(Transfers.AsString(QStringLiteral("sTransferName")), Transfers.AsString(QStringLiteral("sDescr")));
  if (dialog.ShowModal() != mrOk) return false;
  TransferName = dialog.Chosen();
  return !TransferName.isEmpty();
}
