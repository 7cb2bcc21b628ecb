#include "modules/trade/VelTradeModule.h"

// The module's logic is added to this library as it is built.
