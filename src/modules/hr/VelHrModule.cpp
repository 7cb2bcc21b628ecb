#include "modules/hr/VelHrModule.h"

// The module's logic is added to this library as it is built.
