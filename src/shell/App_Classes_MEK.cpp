#include "shell/App_Classes_MEK.h"

#include "core/VelClassRegistry.h"

void RegisterMekClasses() {
  // The MEK edition's actions and capture windows are registered here as
  // they are built.
}
