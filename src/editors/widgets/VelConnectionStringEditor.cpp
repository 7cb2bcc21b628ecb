/*
 * Hands the field's current text, or an empty string for a null value, to a modal dialog and
 * stores what comes back.
 */
#include "editors/widgets/VelConnectionStringEditor.h"

#include "base/VelVariant.h"
#include "definitions/VelEditUtils.h"
#include "editors/widgets/sys_connection_string_frm.h"
#include "platform/dialogs/VelDialogs.h"

void TVelConnectionStringEditor::Execute() {
  if (!Editor() || !EditInfo()) return;
  const QVariant value = Editor()->GetValue(EditInfo()->Name());
  const QString initial = VarIsEmptyOrNull(value) ? QString() : value.toString();
  Tfrm_sys_connection_string form;
  form.SetConnectionString(initial);
  const QString result =
      VelDialogs::ExecModal(&form) == mrOk ? form.ConnectionString() : VelConnectionStringWithoutPassword(initial);
  // An empty result leaves the field untouched, so this path never clears it.
  if (!result.isEmpty()) SetEditValue(result);
}
