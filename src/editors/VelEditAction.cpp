/*
 * Creates edit actions by class name and carries their result back to the editor.
 */
#include "editors/VelEditAction.h"

#include "definitions/VelEditUtils.h"

void TVelEditAction::SetEditValue(const QVariant& Value) {
  // Without an editor or edit info the value is dropped silently.
  if (FEditor && FEditInfo) FEditor->SetValue(FEditInfo->Name(), Value);
}

std::unique_ptr<TVelEditAction> VelCreateEditAction(const QString& ClassName) {
  const TVelClassInfo& info = VelClassRegistry().FindClass(ClassName);
  if (!VelClassRegistry().InheritsFrom(info.ClassName, TVelEditAction::StaticClassName()))
    throw EVelError(QStringLiteral("类 %1 不是编辑按钮动作，不能执行。").arg(ClassName));
  return VelClassRegistry().Create<TVelEditAction>(info.ClassName);
}
