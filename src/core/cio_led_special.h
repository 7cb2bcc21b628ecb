#pragma once
// Proxy of the issue cost of the led module.
#include "core/cio_base.h"

#define VEL_CIO_LED_SPECIAL_METHODS(M) \
  M(CalcIssCost, "CalcIssCost")

class Tcio_led_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_led_special)
  VEL_CIO_LED_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
