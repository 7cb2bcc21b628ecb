#pragma once
// Tfrm_sys_memo_view "备忘": one memo (subject and text) shown read-only,
// opened by the message centre for a memo message.
#include "core/VelParameters.h"

#include <QDialog>
#include <QVariant>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class Tfrm_sys_memo_view : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_memo_view(QWidget* AOwner = nullptr);
  ~Tfrm_sys_memo_view() override;

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  // The buttons take their glyphs from the icon folder ("关闭.bmp").
  void FormInit();

  QLineEdit* Edit1;
  QPlainTextEdit* Memo1;
  QPushButton* BitBtn1;

private:
  TVelParameters FGlobalParam;
};

// Shows the memo modally (through the dialogs seam) and frees the dialog.
void ShowMemoView(const QVariant& GlobalParamstr, const QString& Subject, const QString& Content);
