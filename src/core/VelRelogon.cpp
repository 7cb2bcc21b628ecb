/*
 * Keeps one handler for the whole process in a function-local static.
 */
#include "core/VelRelogon.h"

namespace VelRelogonImpl {
std::function<void()>& Handler() {
  static std::function<void()> handler;
  return handler;
}
}  // namespace VelRelogonImpl

void VelSetRelogonHandler(std::function<void()> Handler) { VelRelogonImpl::Handler() = std::move(Handler); }

bool VelRelogon() {
  // A copy is called, so the handler may replace or remove itself while it runs.
  const std::function<void()> handler = VelRelogonImpl::Handler();
  if (!handler) return false;
  handler();
  return true;
}
