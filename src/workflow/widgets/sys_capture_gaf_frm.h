#pragma once
// "输入" of the hand-over window: the target function's record form in an
// input editor before each generated record, with "直接进行处理，不再显示
// 该画面" beside the buttons (ticked: the rest of the run goes on without
// the dialog). OK only when the editor's values pass its checks; Escape
// cancels.
#include "editors/widgets/VelSessionDialog.h"

class QCheckBox;

class Tfrm_sys_capture_gaf : public Tfrm_sys_session {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_capture_gaf, Tfrm_sys_session)

public:
  explicit Tfrm_sys_capture_gaf(QWidget* AOwner = nullptr);
  ~Tfrm_sys_capture_gaf() override;

  bool NotRemind() const;
  void SetNotRemind(bool Value);
  QCheckBox* NotRemindBox() const { return FNotRemind; }

protected:
  void AfterCreateControls() override;
  // An empty or Null value resets the editor to its defaults.
  void DoSetSessionParamstr(const QVariant& Value) override;

private:
  QCheckBox* FNotRemind = nullptr;
};
