/*
 * Runs a modal memo over a text and gives the edited text back only when the dialog ends with
 * mrOk. EditMemoText sets the parameter string and the text, then calls FormInit, which reads that
 * string, and last runs the form. The child widgets have no layout object, so resizeEvent places
 * them.
 */
#include "editors/widgets/sys_memo_editor_frm.h"

#include "core/VelParameters.h"
#include "editors/widgets/VelImageList.h"
#include "platform/dialogs/VelDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

Tfrm_sys_memo_editor::Tfrm_sys_memo_editor(QWidget* Parent)
    : QDialog(Parent ? Parent : QApplication::activeWindow(), Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("编辑"));
  Memo1 = new QPlainTextEdit(this);
  BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
  BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  resize(468, 357);
}

Tfrm_sys_memo_editor::~Tfrm_sys_memo_editor() = default;

void Tfrm_sys_memo_editor::resizeEvent(QResizeEvent* E) {
  QDialog::resizeEvent(E);
  // The memo grows with the window; the buttons keep to its bottom right.
  const int w = width(), h = height();
  // At the starting 468 x 357 the memo is 441 x 270 and ends at y 278. The buttons start at y 288,
  // at x 294 and 374, with 5 pixels between them.
  Memo1->setGeometry(8, 8, w - 27, h - 87);
  BitBtn1->setGeometry(w - 174, h - 69, 75, 25);
  BitBtn2->setGeometry(w - 94, h - 69, 75, 25);
}

void Tfrm_sys_memo_editor::FormInit() {
  const TVelParameters global(FGlobalParamStr);
  VelLoadButtonGlyphs(this, global.GetValue(QStringLiteral("运行信息.Icon目录")).toString());
}

bool EditMemoText(const QVariant& GlobalParamstr, QString& Text) {
  Tfrm_sys_memo_editor form;
  form.SetGlobalParamStr(GlobalParamstr);
  form.Memo1->setPlainText(Text);
  form.FormInit();
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  Text = form.Memo1->toPlainText();
  return true;
}
