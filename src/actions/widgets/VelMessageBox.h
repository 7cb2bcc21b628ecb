#pragma once
// TVelMessageBox: a yes/no question with "不再提示", asked once per message
// until the box is ticked; from then on the remembered answer comes back
// without a dialog. One object per run (an import, say).
// Tfrm_sys_message_box "信息": the dialog, run through the dialogs seam.
#include <QDialog>
#include <QHash>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;

enum TVelMessageBoxIcon { mbiError, mbiExclamation, mbiQuestion, mbiInformation };

class Tfrm_sys_message_box : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_message_box(QWidget* AOwner = nullptr);
  void SetMessageBoxIcon(TVelMessageBoxIcon Icon);
  void SetMessageText(const QString& Text);

  QLabel* IconImage = nullptr;
  QLabel* MessageLabel = nullptr;
  QCheckBox* NoMoreCheck = nullptr;
  QPushButton* YesButton = nullptr;
  QPushButton* NoButton = nullptr;
};

class TVelMessageBox {
public:
  // The position of the text among the texts met so far (capitals
  // ignored), added at the end when new.
  int GetMessageId(const QString& Text);
  // 1 for "是", 2 for "否" or a closed dialog; a remembered answer without
  // a dialog.
  int Show(int MessageId, const QString& Text, TVelMessageBoxIcon Icon = mbiInformation);

private:
  QStringList FMessages;
  QHash<QString, QString> FResults;
};
