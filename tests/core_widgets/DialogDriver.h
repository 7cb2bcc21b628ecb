#pragma once
// DriveDialog now lives with the shared test support.
#include "VelTestDialogDriver.h"
