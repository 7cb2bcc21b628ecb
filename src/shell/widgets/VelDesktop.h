#pragma once
// The start-up of the desktop client, from the configuration to the main
// window's message loop. Returns the program's exit code.
int VelRunDesktop();
