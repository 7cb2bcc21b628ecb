#pragma once
// Issue by bill of materials in a hand-over window: each ticked source
// line issues the components the query "子件查询" lists for its product
// (each record from the line's values plus that component), or the
// product itself in the line's process ("sPhase") when the line names a
// previous process ("sPrevProc"). A product without components may be
// issued by hand after a question.
#include "workflow/widgets/sys_capture_frm.h"

#include <memory>

class Tcio_sys_data;

class TfrmStkTrxDetailDrawCapture : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmStkTrxDetailDrawCapture, Tfrm_sys_capture)

public:
  explicit TfrmStkTrxDetailDrawCapture(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmStkTrxDetailDrawCapture() override;
  void BeforeGenerate() override;
  // True only when every record of the line was stored.
  bool GenerateRecord(bool& Abort) override;
  void AfterGenerate() override;

private:
  std::unique_ptr<Tcio_sys_data> cio_sys_data;
};
