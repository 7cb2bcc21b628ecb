#include "runtime/widgets/VelActionButton.h"

void TVelActionButton::SetButtonInfo(const TVelActionButtonInfo* Value) {
  FButtonInfo = Value;
  if (!Value) return;
  TVelActionInfo& info = ActionInfo();
  info.SetCaption(Value->FCaption);
  info.SetHint(Value->FHint);
  info.SetActionClassName(Value->FButtonClassName);
  info.Parameters().SetText(Value->FParameter);
  info.SetSession(Value->FSession);
  info.SetLogic(Value->FLogic);
}
