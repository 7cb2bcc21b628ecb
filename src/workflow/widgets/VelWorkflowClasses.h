#pragma once
// Registers the hand-over windows and nodes by class name. The main window
// calls it after the record actions are registered.
void RegisterWorkflowClasses();
