#pragma once
#include "workflow/widgets/sys_capture_frm.h"

// What the two voucher capture kinds share: each generated row is stored
// as a line of a whole voucher of the target (SaveSingle), the voucher
// found by the target's head key elements (sections 基本/表头); a voucher
// already in the target grid is not appended twice.
class TVelVoucherCaptureSaver {
public:
  // The head key fields, each followed by ";".
  static QString HeadKeyFields(const TVelFunctionSchema* Target);
  // One SaveSingle of the form's capture parameters; false when it failed
  // or (with Abort set) when the target has no head key.
  static bool Generate(Tfrm_sys_capture& Form, const QString& HeadAK, bool& Abort);
};

class Tfrm_sys_voucher_capture : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_voucher_capture, Tfrm_sys_capture)

public:
  using Tfrm_sys_capture::Tfrm_sys_capture;
  void BeforeGenerate() override;
  bool GenerateRecord(bool& Abort) override;
  QString HeadAK() const { return FHeadAK; }

private:
  QString FHeadAK;
};

