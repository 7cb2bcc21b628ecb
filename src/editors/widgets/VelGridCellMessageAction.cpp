/*
 * Builds a message from the link's parameter or caption, replaces each "$name" the row knows in
 * one left-to-right pass, and shows it in an info dialog.
 */
#include "editors/widgets/VelGridCellMessageAction.h"

#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"

QString TVelGridCellMessageAction::MessageText() const {
  QString text = FHyperlinkInfo ? FHyperlinkInfo->Parameters().GetValue(QStringLiteral("Message")) : QString();
  if (text.trimmed().isEmpty() && FHyperlinkInfo) text = FHyperlinkInfo->Caption();
  // The row's values are texts for the user here, not SQL: no quoting.
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != QLatin1Char('$')) {
      out += text[i];
      continue;
    }
    qsizetype j = i + 1;
    while (j < text.size() && ((text[j].unicode() < 128 && text[j].isLetterOrNumber()) || text[j] == QLatin1Char('_') || text[j] == QLatin1Char('.'))) ++j;
    const QString name = text.mid(i + 1, j - i - 1);
    if (!name.isEmpty() && FRecordParam.Exists(name)) {
      out += FRecordParam.GetValue(name).toString();
      // The loop's ++i then lands on j: in "No $ID ok", i goes from 3 to 5, then 6. Inserted
      // values are not scanned again.
      i = j - 1;
    } else {
      // An unknown or empty name keeps its "$"; the following passes copy the name's characters as
      // plain text.
      out += text[i];
    }
  }
  return out;
}

void TVelGridCellMessageAction::Execute() { VelDialogs::ShowInfo(MessageText()); }
