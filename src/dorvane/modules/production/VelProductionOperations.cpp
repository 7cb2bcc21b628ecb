#include "dorvane/modules/production/VelProductionOperations.h"

#include "core/VelProductionProxies.h"
#include "dorvane/modules/production/VelBomTables.h"
#include "dorvane/modules/production/VelMrp.h"
#include "dorvane/modules/production/VelPlanLevel.h"
#include "dorvane/modules/production/VelProcessPlan.h"
#include "dorvane/objects/VelModuleOperations.h"

namespace VelProductionOperationsImpl {

// The handler of a method the module has built, empty for the others.
TVelMethodHandler Handler(const QString& object, const QString& method) {
  const QString module = object.mid(QStringLiteral("Tcio_").size()).section(QLatin1Char('_'), 0, 0).toLower();
  if (method.compare(QLatin1String("GetBom"), Qt::CaseInsensitive) == 0 &&
      (module == QLatin1String("mcs") || module == QLatin1String("mrp") || module == QLatin1String("pdm")))
    return [module](TVelCallContext& c) { VelBomTables::GetBom(c, module); };
  if (module == QLatin1String("pdm") && method.compare(QLatin1String("GetBomByVocno"), Qt::CaseInsensitive) == 0)
    return VelBomTables::GetBomByVocno;
  if (module == QLatin1String("mps") && method.compare(QLatin1String("BomLevelCheck"), Qt::CaseInsensitive) == 0)
    return VelBomTables::BomLevelCheck;
  return {};
}

}  // namespace VelProductionOperationsImpl

void RegisterProductionOperations() {
  // The business objects of planning, scheduling and product data: every
  // method is known by name; the ones built so far have their handlers.
  for (const TVelProxyTable& proxy : ProductionProxyTables()) {
    QVector<TVelMethodDef> methods = VelUnprovidedMethods(proxy.MethodNames);
    for (TVelMethodDef& m : methods) {
      m.Handler = VelProductionOperationsImpl::Handler(proxy.ClassName, m.Name);
      m.ReadOnly = bool(m.Handler);
    }
    VelModuleOperations::RegisterObject(proxy.ClassName, methods);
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
  // Process BOMs, routings and the plans that name them.
  VelProcessPlan::Register();
  // The urgency of plans, passed down their BOM.
  VelPlanLevel::Register();
}
