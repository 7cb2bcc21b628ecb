#pragma once
// Registers the production module's windows and actions by class name. The main
// window calls it with the other registrations.
void RegisterProductionClasses();
