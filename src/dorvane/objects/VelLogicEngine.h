#pragma once
// Business logics: the named operations of a function (sys_logic rows of
// one sFunction and sAction, run in sOrder). Each step is skipped unless
// enabled and its condition (sIf) holds; its SQL (sParameter, or
// sMSSQLParameter on a PostgreSQL suite when it has one) runs with the
// "$name" placeholders bound from the three parameter sets. A failing
// check step raises its message, and the dispatcher rolls the whole call
// back. The step types are described in docs/business-logic.md.
#include "dorvane/VelDorvaneCall.h"
#include "dorvane/security/VelSqlGuard.h"

struct TVelLogicRun {
  bool Found = false;        // the function has a logic of that name
  TVelRecordsetPtr Rows;     // the rows of the last query step
  int Steps = 0;             // steps run
};

namespace VelLogicEngine {

// Step types.
extern const char* const StepQuery;    // "查询"
extern const char* const StepExecute;  // "执行"
extern const char* const StepCheck;    // "检查"
extern const char* const StepRefuse;   // "禁止"

bool Exists(TVelCallContext& c, const QString& function, const QString& action);
// Runs the logic; Found is false (and nothing runs) when there is none.
TVelLogicRun Run(TVelCallContext& c, const QString& function, const QString& action, const TVelBindSources& sources);

// The bound SQL run on the suite with the dialect translated.
TVelRecordsetPtr QueryBound(TVelCallContext& c, const QString& designSql, const TVelBindSources& sources);
// True when a value counts as "yes" for a condition or check: not Null,
// not 0, not empty, not "否" / "false".
bool IsTrue(const QVariant& v);

}  // namespace VelLogicEngine
