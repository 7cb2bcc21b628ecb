#pragma once
// Registers by name, in VelClassRegistry(), the classes of the MEK edition,
// so that the function catalogue and the function schemas can name them.
// Called once by the main window while it is created; calling it again
// changes nothing.
void RegisterMekClasses();
