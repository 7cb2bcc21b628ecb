#pragma once
// "输入": asks for one dictionary value at a time. An accepted value is
// handed to OnNewDataDic; when the handler takes it, the edit is emptied
// and keeps the focus for the next one, so several values are entered in
// one run; "取消" closes the dialog.
#include "core/widgets/VelDialogForm.h"

#include <functional>

class QPushButton;
class TVelEdit;

// Answers true when the value was taken.
using TVelNewDataDicEvent = std::function<bool(QObject* Sender, const QString& DataDicValue)>;

class Tfrm_sys_datadic_gaf : public TVelDialogForm {
  Q_OBJECT

public:
  explicit Tfrm_sys_datadic_gaf(QWidget* parent = nullptr);

  // The longest value the edit takes; 0 means no limit.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);
  const TVelNewDataDicEvent& OnNewDataDic() const { return FOnNewDataDic; }
  void SetOnNewDataDic(TVelNewDataDicEvent Value) { FOnNewDataDic = std::move(Value); }

  // What "确定" does: checks the edit, hands its text to the handler and,
  // when taken, empties the edit for the next value.
  void btn_okClick();

  TVelEdit* edt_sValue = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* BitBtn2 = nullptr;

private:
  int FMaxLength = 0;
  TVelNewDataDicEvent FOnNewDataDic;
};
