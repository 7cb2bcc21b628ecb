/*
 * Builds the common frame of a small dialog in two calls: the first returns the column layout, the
 * second appends the button row to it, so a caller adds its own content in between.
 */
#include "modules/trade/widgets/VelTradeDialogs.h"

#include "platform/dialogs/VelDialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

QVBoxLayout* VelFixedDialogLayout(QDialog* Dialog, const QString& Name, const QString& Title) {
  Dialog->setObjectName(Name);
  Dialog->setWindowTitle(Title);
  Dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  return new QVBoxLayout(Dialog);
}

void VelAddOkCancelRow(QDialog* Dialog, QVBoxLayout* Layout, QPushButton*& Ok, QPushButton*& Cancel) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  Ok = new QPushButton(QString::fromUtf8("确定"), Dialog);
  Ok->setObjectName(QStringLiteral("btn_ok"));
  Cancel = new QPushButton(QString::fromUtf8("取消"), Dialog);
  Cancel->setObjectName(QStringLiteral("BitBtn2"));
  buttons->addWidget(Ok);
  buttons->addWidget(Cancel);
  Layout->addLayout(buttons);
  // Only Cancel is connected here; the caller has to connect Ok itself, through the pointer handed
  // back.
  QObject::connect(Cancel, &QPushButton::clicked, Dialog, [Dialog] { Dialog->done(mrCancel); });
}
