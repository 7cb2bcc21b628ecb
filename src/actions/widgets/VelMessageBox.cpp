/*
 * Shows a yes/no message box whose answer can be remembered, so that a question ticked as not to
 * be repeated is answered without a window. GetMessageId turns a text into a number, and Show
 * looks that number up before building the dialog. The dialog reports 1 for yes and 2 for no, and
 * Show passes on the same codes.
 */
#include "actions/widgets/VelMessageBox.h"

#include "platform/dialogs/VelDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

Tfrm_sys_message_box::Tfrm_sys_message_box(QWidget* AOwner) : QDialog(AOwner) {
  setWindowTitle(QStringLiteral("信息"));
  setObjectName(QStringLiteral("frm_sys_message_box"));
  IconImage = new QLabel(this);
  MessageLabel = new QLabel(this);
  MessageLabel->setWordWrap(true);
  MessageLabel->setMinimumWidth(260);
  NoMoreCheck = new QCheckBox(QStringLiteral("不再提示"), this);
  YesButton = new QPushButton(QStringLiteral("是"), this);
  YesButton->setDefault(true);
  NoButton = new QPushButton(QStringLiteral("否"), this);
  connect(YesButton, &QPushButton::clicked, this, [this] { done(1); });
  connect(NoButton, &QPushButton::clicked, this, [this] { done(2); });
  auto* text = new QHBoxLayout;
  text->addWidget(IconImage, 0, Qt::AlignTop);
  text->addWidget(MessageLabel, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(NoMoreCheck);
  buttons->addStretch();
  buttons->addWidget(YesButton);
  buttons->addWidget(NoButton);
  auto* all = new QVBoxLayout(this);
  all->addLayout(text);
  all->addLayout(buttons);
  SetMessageBoxIcon(mbiInformation);
}

void Tfrm_sys_message_box::SetMessageBoxIcon(TVelMessageBoxIcon Icon) {
  // Indexed by the enum's value, so the order of the entries must match TVelMessageBoxIcon.
  static const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning,
                                                   QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxInformation};
  IconImage->setPixmap(style()->standardIcon(pixmaps[int(Icon)]).pixmap(32, 32));
}

void Tfrm_sys_message_box::SetMessageText(const QString& Text) { MessageLabel->setText(Text); }

// The id is the text's place in FMessages: the first text gets 0, the next new one 1, and a known
// text in other capitals gets its old number.
int TVelMessageBox::GetMessageId(const QString& Text) {
  for (int i = 0; i < FMessages.size(); ++i)
    if (FMessages[i].compare(Text, Qt::CaseInsensitive) == 0) return i;
  FMessages << Text;
  return int(FMessages.size()) - 1;
}

int TVelMessageBox::Show(int MessageId, const QString& Text, TVelMessageBoxIcon Icon) {
  const QString key = QString::number(MessageId);
  // A remembered answer is returned whatever Text and Icon are now, since only the id is looked
  // up.
  if (FResults.contains(key)) return FResults.value(key).toInt();
  Tfrm_sys_message_box box(QApplication::activeWindow());
  box.SetMessageText(Text);
  box.SetMessageBoxIcon(Icon);
  int answer = VelDialogs::ExecModal(&box);
  // Esc or a closed window answers "否".
  if (answer != 1) answer = 2;
  // Runs after the answer is settled, so closing the window with the box ticked stores 2 for later
  // calls.
  if (box.NoMoreCheck->isChecked()) FResults.insert(key, QString::number(answer));
  return answer;
}
