#pragma once
// The urgency of production plans: "设置优先级" marks every open plan of an
// item (sPlanLevel "是" with hBackColor "红色", or "否" with no colour) in
// one call, and "子件查询" on a plan table answers the item's BOM children,
// so that a plan's urgency can be passed down its BOM from the plans' own
// function.
namespace VelPlanLevel {

void Register();

}  // namespace VelPlanLevel
