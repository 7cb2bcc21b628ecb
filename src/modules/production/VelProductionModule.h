#pragma once
// The production module, production planning: the requirement explosion of
// demand plans through the bill of materials, scheduling, BOM capture and
// trees, shop-floor actions and measurement, progress traces.
//
// Where its parts go: logic without widgets in this folder (library
// velmor_modules_production); windows and actions in widgets/
// (velmor_modules_production_widgets, registered by
// RegisterProductionClasses); operations, queries and table writers of the
// business server in src/dorvane/modules/production/ (registered by
// RegisterProductionOperations, see dorvane/objects/VelModuleOperations.h);
// tests in tests/modules_production/ and tests/dorvane/.
