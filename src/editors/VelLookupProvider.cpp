/*
 * Holds one factory for the whole program and creates lookup providers from it.
 */
#include "editors/VelLookupProvider.h"

#include <mutex>

namespace VelLookupProvider_cpp {
std::mutex FactoryLock;
TVelLookupProviderFactory& Factory() {
  static TVelLookupProviderFactory f;
  return f;
}
}  // namespace VelLookupProvider_cpp

using namespace VelLookupProvider_cpp;

void VelSetLookupProviderFactory(TVelLookupProviderFactory F) {
  std::lock_guard lock(FactoryLock);
  Factory() = std::move(F);
}

std::unique_ptr<IVelLookupProvider> VelCreateLookupProvider() {
  std::lock_guard lock(FactoryLock);
  // The factory runs under the non-recursive lock, so it must not call either function here.
  return Factory() ? Factory()() : nullptr;
}
