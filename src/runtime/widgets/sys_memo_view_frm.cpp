/*
 * Builds a fixed-size dialog that shows one memo's subject and text read-only. ShowMemoView runs
 * the whole sequence: it creates the dialog, passes the global parameters, fills both fields,
 * calls FormInit for the button pictures and then runs the dialog modally.
 */
#include "runtime/widgets/sys_memo_view_frm.h"

#include "editors/widgets/VelImageList.h"
#include "platform/dialogs/VelDialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

Tfrm_sys_memo_view::Tfrm_sys_memo_view(QWidget* AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("frm_sys_memo_view"));
  setWindowTitle(QStringLiteral("备忘"));
  setFixedSize(534, 331);
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("备忘主题"), this), 0, 0);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setReadOnly(true);
  layout->addWidget(Edit1, 0, 1);
  auto* contentLabel = new QLabel(QStringLiteral("备忘内容"), this);
  contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(contentLabel, 1, 0);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(Memo1, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BitBtn1 = new QPushButton(QStringLiteral("关闭"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  // Closing goes through reject, the same path QDialog takes for Esc, so both ways of leaving end
  // with the same result.
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(BitBtn1);
  layout->addLayout(buttons, 2, 0, 1, 2);
}

Tfrm_sys_memo_view::~Tfrm_sys_memo_view() = default;

// Reads the icon folder from FGlobalParam, so SetGlobalParamstr has to come first, as ShowMemoView
// does it.
void Tfrm_sys_memo_view::FormInit() {
  VelLoadButtonGlyphs(this, FGlobalParam.GetValue(QStringLiteral("运行信息.Icon目录")).toString());
}

void ShowMemoView(const QVariant& GlobalParamstr, const QString& Subject, const QString& Content) {
  Tfrm_sys_memo_view form;
  form.SetGlobalParamstr(GlobalParamstr);
  form.Edit1->setText(Subject);
  form.Memo1->setPlainText(Content);
  form.FormInit();
  VelDialogs::ExecModal(&form);
}
