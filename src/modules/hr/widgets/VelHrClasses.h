#pragma once
// Registers the hr module's windows and actions by class name. The main
// window calls it with the other registrations.
void RegisterHrClasses();
