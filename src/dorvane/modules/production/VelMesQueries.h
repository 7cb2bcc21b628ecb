#pragma once
// The MES hand-overs' named queries on the business server, each under the
// rights of the call's function (which must be able to read the table the
// call names):
// - "子件查询" on the material draws (mes_draw): for a production notice
//   (sItemCode, nMakeQty) the workshop BOM's (mcs) direct components with
//   the quantity to draw, nDrawQty = nMakeQty × usage to 4 places;
// - "工序编号查询" on the process tasks (mes_task): the item's routings
//   (aps_routing), sProcNo and sDescr;
// - "需生成任务查询" on the process tasks: the processes of the routing
//   sProcNo as task rows (process, the notice's item, quantity and make
//   number), in process order.
#include "dorvane/VelDorvaneCall.h"

namespace VelMesQueries {

inline constexpr const char* kDrawTable = "mes_draw";
inline constexpr const char* kTaskTable = "mes_task";

void Register();

}  // namespace VelMesQueries
