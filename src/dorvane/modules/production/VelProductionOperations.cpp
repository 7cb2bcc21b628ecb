#include "dorvane/modules/production/VelProductionOperations.h"

#include "core/VelProductionProxies.h"
#include "dorvane/modules/pdm/VelProductNodes.h"
#include "dorvane/modules/production/VelBomTables.h"
#include "dorvane/modules/production/VelFiniteScheduler.h"
#include "dorvane/modules/production/VelMrp.h"
#include "dorvane/modules/production/VelShopFloor.h"
#include "dorvane/modules/production/VelMesQueries.h"
#include "dorvane/modules/production/VelPlanLevel.h"
#include "dorvane/modules/production/VelProcessPlan.h"
#include "dorvane/objects/VelModuleOperations.h"

namespace VelProductionOperationsImpl {

// The measurement methods that store a confirmation.
bool IsWriting(const QString& object, const QString& method) {
  return object.compare(QLatin1String("Tcio_mea_special"), Qt::CaseInsensitive) == 0 &&
         method.compare(QLatin1String("Confirm"), Qt::CaseInsensitive) == 0;
}

// The handler of a method the module has built, empty for the others.
TVelMethodHandler Handler(const QString& object, const QString& method) {
  const QString module = object.mid(QStringLiteral("Tcio_").size()).section(QLatin1Char('_'), 0, 0).toLower();
  if (method.compare(QLatin1String("GetBom"), Qt::CaseInsensitive) == 0 &&
      (module == QLatin1String("mcs") || module == QLatin1String("mrp") || module == QLatin1String("pdm")))
    return [module](TVelCallContext& c) { VelBomTables::GetBom(c, module); };
  if (module == QLatin1String("pdm") && method.compare(QLatin1String("GetBomByVocno"), Qt::CaseInsensitive) == 0)
    return VelBomTables::GetBomByVocno;
  if (module == QLatin1String("pdm") && method.compare(QLatin1String("UpdateProductNode"), Qt::CaseInsensitive) == 0)
    return VelProductNodes::UpdateProductNode;
  if (module == QLatin1String("mps") && method.compare(QLatin1String("BomLevelCheck"), Qt::CaseInsensitive) == 0)
    return VelBomTables::BomLevelCheck;
  if (module == QLatin1String("aps") && method.compare(QLatin1String("ScheduleCalc"), Qt::CaseInsensitive) == 0)
    return VelFiniteScheduler::ApsScheduleCalc;
  if (module == QLatin1String("mps") && method.compare(QLatin1String("ScheduleCalc"), Qt::CaseInsensitive) == 0)
    return VelFiniteScheduler::MpsScheduleCalc;
  if (module == QLatin1String("aps") && method.compare(QLatin1String("ChooseDevice"), Qt::CaseInsensitive) == 0)
    return VelFiniteScheduler::ChooseDevice;
  if (module == QLatin1String("aps") && method.compare(QLatin1String("Delay"), Qt::CaseInsensitive) == 0)
    return VelFiniteScheduler::Delay;
  if (IsWriting(object, method)) return VelShopFloor::ConfirmMeasurement;
  return {};
}

// The tables a built method reads or writes (the call's function must hold them).
QStringList Tables(const QString& object, const QString& method) {
  const QString module = object.mid(QStringLiteral("Tcio_").size()).section(QLatin1Char('_'), 0, 0).toLower();
  const auto is = [&](const char* name) { return method.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
  if (is("GetBom") || is("GetBomByVocno") || is("BomLevelCheck")) return {module + QStringLiteral("_bom")};
  if (is("UpdateProductNode")) return {QStringLiteral("pdm_node")};
  if (is("ScheduleCalc") || is("ChooseDevice") || is("Delay")) return {module + QStringLiteral("_schedule")};
  if (IsWriting(object, method)) return {QString::fromLatin1(VelShopFloor::kMeasureTable)};
  return {};
}

// The methods that store what they compute.
bool Writes(const QString& object, const QString& method) {
  return IsWriting(object, method) || method.compare(QLatin1String("ScheduleCalc"), Qt::CaseInsensitive) == 0 ||
         method.compare(QLatin1String("UpdateProductNode"), Qt::CaseInsensitive) == 0 ||
         (object == QLatin1String("Tcio_aps_special") &&
          (method.compare(QLatin1String("ChooseDevice"), Qt::CaseInsensitive) == 0 ||
           method.compare(QLatin1String("Delay"), Qt::CaseInsensitive) == 0));
}

}  // namespace VelProductionOperationsImpl

void RegisterProductionOperations() {
  // The business objects of planning, scheduling, product data and
  // measurement: every
  // method is known by name; the ones built so far have their handlers.
  for (const TVelProxyTable& proxy : ProductionProxyTables()) {
    QVector<TVelMethodDef> methods = VelUnprovidedMethods(proxy.MethodNames);
    for (TVelMethodDef& m : methods) {
      m.Handler = VelProductionOperationsImpl::Handler(proxy.ClassName, m.Name);
      m.ReadOnly = bool(m.Handler) && !VelProductionOperationsImpl::Writes(proxy.ClassName, m.Name);
    }
    QHash<QString, TVelMethodTables> tables;
    for (const TVelMethodDef& m : methods)
      if (m.Handler) tables.insert(m.Name, {VelProductionOperationsImpl::Tables(proxy.ClassName, m.Name)});
    VelModuleOperations::RegisterObject(proxy.ClassName, methods, tables);
  }
  // The BOM tables' writers and the one-level query of their components.
  for (const QString& module : VelBomTables::Modules()) {
    VelModuleOperations::RegisterWriter(VelBomTables::Writer(module));
    TVelModuleOperation children;
    children.Kind = TVelModuleKind::mkQuery;
    children.Name = QString::fromUtf8("子件查询");
    children.Table = module + QStringLiteral("_bom");
    children.Handler = VelBomTables::Children;
    VelModuleOperations::Register(children);
  }
  // Netting, dependent demand and the requirement summary of the plan tables.
  VelMrp::RegisterQueries();
  // The factory calendar's "装入".
  VelFiniteScheduler::RegisterOperations();
  // The shop floor's queries.
  VelShopFloor::RegisterQueries();
  // Process BOMs, routings and the plans that name them.
  VelProcessPlan::Register();
  // The urgency of plans, passed down their BOM.
  VelPlanLevel::Register();
  // The MES hand-overs' queries: draws of a notice, routings, process tasks.
  VelMesQueries::Register();
}
