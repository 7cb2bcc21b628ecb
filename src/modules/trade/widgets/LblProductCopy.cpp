/*
 * Adjusts the copy dialog through its input editor after the base class has prepared it; without a
 * dialog or editor nothing is changed.
 */
#include "modules/trade/widgets/LblProductCopy.h"

#include "actions/widgets/sys_gaf_frm.h"
#include "base/VelClock.h"
#include "controls/VelDateTimeEdit.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelInputEditor.h"

void TLblProductCopy::BeforeShowDialog() {
  TVelCopy::BeforeShowDialog();
  Tfrm_sys_gaf* dialog = Dialog();
  TVelInputEditor* editor = dialog ? dialog->InputEditor() : nullptr;
  if (!editor) return;
  // The cast also covers a form without this field or with another kind of control for it, which
  // is then left alone.
  if (auto* date = qobject_cast<TVelCustomDBDateTimeEdit*>(editor->Control(QStringLiteral("dTrxDate"))))
    date->setText(VelToday().toString(QStringLiteral("yyyy-MM-dd")));
  const TVelFormInfo* form = FunctionSchema() ? FunctionSchema()->Forms().GAF() : nullptr;
  for (int i = 0; form && i < form->EditCount(); ++i)
    if (form->Edit(i)->Group() == QStringLiteral("基本信息"))
      if (QWidget* control = editor->Control(form->Edit(i)->Name())) control->setEnabled(false);
}
