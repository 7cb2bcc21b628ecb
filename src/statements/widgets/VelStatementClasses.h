#pragma once
// Registers the statement windows by class name and installs the period
// dialog; the main window calls it after the runtime's classes.
void RegisterStatementClasses();
