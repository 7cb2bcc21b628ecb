#pragma once
// Proxy of the membership cards: replacing a card.
#include "core/cio_base.h"

#define VEL_CIO_VIP_SPECIAL_METHODS(M) \
  M(ExchangeVipCard, "ExchangeVipCard")

class Tcio_vip_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_vip_special)
  VEL_CIO_VIP_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
