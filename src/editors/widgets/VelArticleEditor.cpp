/*
 * Lets the user choose a clause code in a dialog, starting from the field's current value. It
 * needs a clause kind from the button's parameters, and both an editor and an edit description.
 */
#include "editors/widgets/VelArticleEditor.h"

#include "base/VelVariant.h"
#include "definitions/VelEditUtils.h"
#include "editors/widgets/sys_article_editor_frm.h"
#include "platform/dialogs/VelDialogs.h"

void TVelArticleEditor::Execute() {
  const QString kind =
      EditButtonInfo() ? EditButtonInfo()->Parameters().GetValue(QStringLiteral("ArticleName")).trimmed() : QString();
  if (kind.isEmpty()) {
    VelDialogs::ShowInfo(QStringLiteral("未指定引用的业务条款名称"));
    return;
  }
  if (!Editor() || !EditInfo()) return;
  const QVariant value = Editor()->GetValue(EditInfo()->Name());
  QString code = VarIsEmptyOrNull(value) ? QString() : value.toString();
  // The server finds the referring field by its full name in the designs.
  const QString refField = EditInfo()->FullName().isEmpty() ? EditInfo()->Name() : EditInfo()->FullName();
  // The dialog returns its choice in code; unless it reports success the field stays untouched.
  if (ShowArticleEditor(GlobalParamstr(), kind, refField, code)) SetEditValue(code);
}
