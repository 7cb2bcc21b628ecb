#pragma once
// Registers the common runtime classes (form kinds, non-visual functions,
// actions) by name. Called first by the main window; running it again
// changes nothing.
void RegisterRuntimeClasses();
