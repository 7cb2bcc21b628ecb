#pragma once
// Registers the trade module's windows and actions by class name. The main
// window calls it with the other registrations.
void RegisterTradeClasses();
