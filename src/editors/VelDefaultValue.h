#pragma once
// Default values of edits: a text with placeholders and date macros.
#include <QString>

class TVelParameters;

// The default an edit shows for Text. Placeholders ("[name]", "[会话参数.x]",
// "[$N]") are filled from Global (and Session, may be null) first; then a
// whole result equal, ignoring capitals, to a macro gives the program
// clock's value: "$d" today "yyyy-MM-dd", "$t" the time "hh:mm:ss", "$dt"
// both, "$yyyy" the year, "$mm" and "$dd" the month and day in two digits.
// Any other result beginning with "$" is an unresolved variable and gives
// the empty text; everything else is returned unchanged.
QString VelExpandDefaultValue(const TVelParameters& Global, const TVelParameters* Session, const QString& Text);
