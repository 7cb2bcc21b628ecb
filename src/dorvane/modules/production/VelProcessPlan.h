#pragma once
// Process BOMs and routings of the production modules, and the plans that
// name them.
//
// A routing is a list of processes of one item in aps_routing (sVocno the
// routing's name, the item in sItemCode else sCode, sOrderNo, sProcName,
// sPhase, sStore, nPrepareTime and nUnitTime in hours); an item may have
// several. A process BOM is a set of vouchers of kind "工艺料单" in a
// module's BOM table: the first holds the product BOM's inputs and the
// product's output at the first process, each later one the output at its
// process and the product's own input from the process before. The first
// voucher names the process BOM. Product BOMs are the other vouchers.
//
// Plans of the workshop's vocabulary (sCode, sName, dTrxDate, sBOMCode,
// sProcCode) name their process or product BOM and their routing; their
// dependent demand is the inputs of that voucher.
#include "dorvane/VelDorvaneCall.h"
#include "dorvane/objects/VelModuleOperations.h"

namespace VelProcessPlan {

// The named queries and operations on the BOM and plan tables of mcs, mrp
// and pdm: "生产工艺查询", "产品料单查询", "工艺料单查询", "工艺编号查询",
// "设置工艺料单", "设置工艺编号", "设置工序信息".
void Register();
// "相关需求运算" (the process BOM's inputs) and "产品相关需求运算" (the
// product BOM's inputs) of a stored made supply of a plan that names its
// voucher in sBOMCode.
TVelRecordsetPtr DependentDemand(TVelCallContext& c, const TVelModuleCall& call);
// What a row written to a module's BOM voucher table asks before the BOM
// is checked: a process BOM row without a voucher number starts a voucher
// and is numbered by the table's numbering rule; one naming a voucher
// that does not exist is refused.
void AfterVoucherWrite(TVelCallContext& c, const TVelTableWrite& write, const QString& module);
// Registers a module operation or query of that name for every function
// whose call names the table.
void RegisterOnTable(TVelModuleKind kind, const char* name, const QString& table, TVelModuleHandler handler);

}  // namespace VelProcessPlan
