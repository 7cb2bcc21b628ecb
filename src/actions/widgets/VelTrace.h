#pragma once
// TVelTrace (追溯): opens the trace window "追溯" of the current record,
// modally. It needs no grant; the trace tabs show only functions the user
// may use, and the business server refuses the queries of the others.
#include "runtime/widgets/VelActionButton.h"

class Tfrm_sys_trace;

class TVelTrace : public TVelActionButton {
  VEL_CLASS(TVelTrace, TVelActionButton)
public:
  // Raises "未发现追溯的定义信息。" when the schema has no trace.
  TVelActionResult Execute(QVariant& rec) override;
  // Called with the window built, before it shows (tests look at it).
  std::function<void(Tfrm_sys_trace*)> OnFormReady;

protected:
  QString GetGrantName() const override { return QString(); }
};

