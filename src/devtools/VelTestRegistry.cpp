/*
 * Keeps the test classes in one fixed array, filled from the front in order of registration, so an
 * index stays valid until the registry is cleared.
 */
#include "devtools/VelTestRegistry.h"

#include "base/VelError.h"

#include <array>

namespace {

struct TRegistry {
  std::array<TVelTestClass, VelMaxTestClasses> Classes;
  int Count = 0;
};

// Built on first call, so registration does not depend on the initialization order of other
// globals.
TRegistry& Registry() {
  static TRegistry r;
  return r;
}

}  // namespace

void RegisterTestClass(const TVelTestClass& Class) {
  TRegistry& r = Registry();
  // Tested before the write: with Count 128 the last slot is filled, with 129 it raises.
  if (r.Count >= VelMaxTestClasses) throw EVelListError(QStringLiteral("测试类的数目超出范围（最多 %1 个）。").arg(VelMaxTestClasses));
  r.Classes[size_t(r.Count++)] = Class;
}

int GetTestClassCount() { return Registry().Count; }

const TVelTestClass& GetTestClass(int Index) {
  if (Index < 0 || Index >= VelMaxTestClasses) throw EVelListError(QStringLiteral("测试类的序号 %1 超出范围。").arg(Index));
  return Registry().Classes[size_t(Index)];
}

void ClearTestClassesForTest() {
  Registry() = TRegistry();
}
