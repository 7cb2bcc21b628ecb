#include "shell/App_Classes_VOD.h"

#include "core/VelClassRegistry.h"

void RegisterVodClasses() {
  // The VOD edition's actions and house-map window are registered here as
  // they are built.
}
