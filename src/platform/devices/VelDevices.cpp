#include "platform/devices/VelDevices.h"
