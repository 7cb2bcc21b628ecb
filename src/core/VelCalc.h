#pragma once
// The formula service for callers that must not see the expression
// engine's own types: Calc of a text with the names of a parameter set.
#include <QString>

class TVelParameters;

// The value of the expression as text, the names filled from Arguments (as
// TVelExpression::Calc); raises its errors. One engine per thread.
QString VelCalc(const QString& Expression, const TVelParameters* Arguments);
