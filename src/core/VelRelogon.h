#pragma once
// The way back to the log-on dialog when the business server ended the
// caller's session (after a restore, say): the desktop installs a handler
// that closes its main window and logs on again.
#include <functional>

// Installs the handler (an empty one removes it).
void VelSetRelogonHandler(std::function<void()> Handler);
// Calls the installed handler; false when there is none.
bool VelRelogon();
