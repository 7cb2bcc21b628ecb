#include "platform/ado/VelPodArray.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace VelPodMemory {

namespace {

constexpr size_t HugePageBytes = size_t(2) << 20;

size_t MappedSize(size_t bytes) { return (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes; }

// Asks for huge pages, so that filling a large array costs one page fault
// per 2 MiB instead of one per 4 KiB. Only a hint: where huge pages are off,
// the mapping keeps small ones.
void AdviseHuge(void* p, size_t bytes) { madvise(p, bytes, MADV_HUGEPAGE); }

void* Map(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  AdviseHuge(p, bytes);
  return p;
}

}  // namespace

void* Allocate(size_t& bytes) {
  if (bytes >= MapBytes) {
    bytes = MappedSize(bytes);
    return Map(bytes);
  }
  void* p = std::malloc(bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

void* Resize(void* p, size_t oldBytes, size_t usedBytes, size_t& newBytes) {
  if (newBytes < MapBytes) {
    void* q = std::realloc(p, newBytes);
    if (!q) throw std::bad_alloc();
    return q;
  }
  newBytes = MappedSize(newBytes);
  if (oldBytes < MapBytes) {
    void* q = Map(newBytes);
    std::memcpy(q, p, usedBytes);
    std::free(p);
    return q;
  }
  // The kernel moves the pages; nothing is copied.
  void* q = mremap(p, oldBytes, newBytes, MREMAP_MAYMOVE);
  if (q == MAP_FAILED) throw std::bad_alloc();
  AdviseHuge(q, newBytes);
  return q;
}

void Release(void* p, size_t bytes) {
  if (bytes >= MapBytes)
    munmap(p, bytes);
  else
    std::free(p);
}

}  // namespace VelPodMemory
