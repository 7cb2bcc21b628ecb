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

QString VelActionFunctionName(const QString& FunctionName, const QString& Caption) {
  QString caption = Caption;
  caption.replace(QLatin1Char('\\'), QLatin1Char('-'));
  return FunctionName + QLatin1Char('-') + caption;
}
