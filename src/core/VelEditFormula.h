#pragma once
// The text of an edit's formula: the calculation kind, a colon, then the
// parameter names separated by semicolons ("*:nQty;nPrice"). The record
// editors read it this way when they work a formula out; a function's
// script and a data design are checked against it when they are uploaded,
// so a formula no editor can read is named once, when the suite is built
// or upgraded.
#include <QString>
#include <QStringList>

class QDomElement;

struct TVelFormulaParts {
  QString Kind;
  QStringList Params;
};

// The runtime's message for a text that is not of that form.
QString VelFormulaFormatMessage();
// Splits the text into kind and trimmed parameter names (a final ";" is
// optional); false when there is no colon, no kind or nothing after it.
bool VelSplitFormula(const QString& Text, TVelFormulaParts& Parts);
// The formulas that cannot be read of a function script's edits or a data
// design's elements, each as "<caption or field>：<formula>" (none: empty).
QStringList VelUnreadableFormulas(const QDomElement& Root);
