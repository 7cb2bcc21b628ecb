#include "dorvane/modules/production/VelProductionOperations.h"

void RegisterProductionOperations() {
  // The module's operations and table writers are registered here as they
  // are built.
}

QVector<TVelMethodDef> ProductionObjectMethods(const TVelProxyTable& proxy) {
  QVector<TVelMethodDef> methods;
  for (const QString& name : proxy.MethodNames) {
    TVelMethodDef method;
    method.Name = name;
    methods << method;
  }
  return methods;
}
