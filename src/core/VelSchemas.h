#pragma once
// The vocabularies of data elements: how an element is aggregated in
// statistics, how it takes part in input and output, and where its value
// comes from, with the Chinese texts that definitions use for them.
#include <QString>

enum TVelStatisticsMeans { smNone, smSum, smAvg, smMax, smMin, smCount, smGroupBy, smMultiColumn };
enum TVelInteractiveMeans { imInteractive, imInput, imOutput, imHide };
enum TVelElementAttribute { eaInteractive, eaDefault, eaCalc, eaFormula, eaSnakeHead, eaSnakeTail, eaFlow };

// Exact comparisons; any other text (the empty one included) gives the
// first value of the enumeration (smNone, imInteractive, eaInteractive).
TVelStatisticsMeans StrToStatisticsMeans(const QString& text);
TVelInteractiveMeans StrToInteractiveMeans(const QString& text);
TVelElementAttribute StrToElementAttribute(const QString& text);
