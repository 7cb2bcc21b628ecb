#include "dorvane/modules/hr/VelHrOperations.h"

#include "core/cio_base.h"
#include "dorvane/modules/hr/VelAtmPunch.h"
#include "dorvane/modules/hr/VelAtmSchedule.h"
#include "dorvane/objects/VelModuleOperations.h"

void RegisterHrOperations() {
  // The business objects of attendance, salary, exams, office mail and
  // property charges: every method is known by name; none is provided yet.
  for (const TVelProxyTable& proxy : HrProxyTables())
    VelModuleOperations::RegisterObject(proxy.ClassName, VelUnprovidedMethods(proxy.MethodNames));
  // The module's operations and table writers are registered here as they
  // are built.
  VelModuleOperations::RegisterWriter(VelAtmSchedule::CalendarWriter());
  VelModuleOperations::RegisterWriter(VelAtmSchedule::ScheduleWriter());
  for (const TVelModuleOperation& op : VelAtmSchedule::Operations()) VelModuleOperations::Register(op);
  VelModuleOperations::RegisterWriter(VelAtmPunch::PunchWriter());
}
