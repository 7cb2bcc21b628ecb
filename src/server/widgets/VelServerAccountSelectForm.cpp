/*
 * Asks the user which of several suites to serve and returns the name. ChooseSuiteInDialog calls
 * Choose, which fills the list, runs the dialog and reads the selected row. An empty string stands
 * for no choice along the way and becomes kStartCancelled at the end.
 */
#include "server/widgets/VelServerAccountSelectForm.h"

#include "platform/dialogs/VelDialogs.h"
#include "server/startup/VelServerStartup.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmAccountSelect::TfrmAccountSelect(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("帐套选择"));
  Label1 = new QLabel(QStringLiteral("请选择当前服务器监控的帐套"), this);
  lvAccounts = new QTreeWidget(this);
  lvAccounts->setColumnCount(1);
  lvAccounts->setHeaderHidden(true);
  lvAccounts->setRootIsDecorated(false);
  lvAccounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvAccounts->setSelectionMode(QAbstractItemView::SingleSelection);
  lvAccounts->setSelectionBehavior(QAbstractItemView::SelectRows);
  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(BitBtn2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(lvAccounts);
  layout->addLayout(buttons);
  resize(320, 260);

  connect(lvAccounts, &QTreeWidget::itemSelectionChanged, this, &TfrmAccountSelect::UpdateOk);
  // Goes through the OK button, so a double-click obeys the same enabled state and ends in the
  // same accept().
  connect(lvAccounts, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (btn_ok->isEnabled()) btn_ok->click();
  });
  connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  UpdateOk();
}

void TfrmAccountSelect::Add(const QString& AccountName) {
  // The tree given as parent takes the new row in and owns it.
  new QTreeWidgetItem(lvAccounts, QStringList{AccountName});
}

QString TfrmAccountSelect::SelectedName() const {
  const QList<QTreeWidgetItem*> items = lvAccounts->selectedItems();
  return items.isEmpty() ? QString() : items.first()->text(0);
}

void TfrmAccountSelect::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Brings the OK button in line with the selection each time the dialog is shown, as rows are
  // added after the constructor's own call.
  UpdateOk();
}

void TfrmAccountSelect::UpdateOk() { btn_ok->setEnabled(!lvAccounts->selectedItems().isEmpty()); }

QString TfrmAccountSelect::Choose(const QStringList& Names) {
  TfrmAccountSelect dialog;
  for (const QString& n : Names) dialog.Add(n);
  // Under the stderr handler ExecModal answers mrCancel, so a headless run gets an empty name
  // here.
  if (VelDialogs::ExecModal(&dialog) != mrOk) return QString();
  return dialog.SelectedName();
}

std::optional<QString> ChooseSuiteInDialog(const QStringList& Names, int& ExitStatus) {
  const QString chosen = TfrmAccountSelect::Choose(Names);
  if (chosen.isEmpty()) {
    // Prepare passes this status on unchanged, which lets the program end without a message.
    ExitStatus = VelServer::kStartCancelled;
    return std::nullopt;
  }
  return chosen;
}
