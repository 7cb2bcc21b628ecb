#pragma once
// The item, BOM and stock tables a plan calculation of a module reads. A
// plan function may name them in its parameters "物料表", "料单表" and
// "库存表" (so one module can plan from another's item master, BOM and
// stock); without them the module's own <m>_item, <m>_bom and <m>_stock
// are read. A hand-over function ("<plan function>-交接-<name>") that names
// none reads the parameters of the plan function before "-交接-".
#include "dorvane/VelDorvaneCall.h"

#include <QString>

struct TVelPlanTables {
  QString ItemTable;   // empty when the table does not exist
  QString BomTable;    // always named; its existence is checked where it is read
  QString StockTable;  // empty when the table does not exist
};

namespace VelPlanTables {

// The function whose parameters a call reads for the parameter name: the
// call's own function when it holds the parameter, else the function before
// "-交接-" of a hand-over. Empty when neither holds it.
QString ParameterValue(TVelCallContext& c, const QString& name);
// The tables of the module for the call. A parameter may only name one of
// the production modules' tables of that kind; anything else is refused
// with "功能参数“<name>”指定的表“<value>”不是生产模块的<name>。".
TVelPlanTables Of(TVelCallContext& c, const QString& module);

}  // namespace VelPlanTables
