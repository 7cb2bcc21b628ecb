/*
 * Evaluates formulas with an engine that each thread builds once and reuses.
 */
#include "core/VelCalc.h"

#include "core/VelExpression.h"

QString VelCalc(const QString& Expression, const TVelParameters* Arguments) {
  thread_local TVelExpression engine;
  return engine.Calc(Expression, Arguments);
}
