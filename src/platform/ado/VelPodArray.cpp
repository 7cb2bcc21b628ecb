#include "platform/ado/VelPodArray.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace VelPodMemory {

namespace {

constexpr size_t HugePageBytes = size_t(2) << 20;
// Released mappings kept for the next arrays (a recordset read after another
// one), so that their pages need not be faulted in and zeroed again.
constexpr size_t CacheBytes = size_t(64) << 20;

size_t MappedSize(size_t bytes) { return (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes; }

// Asks for huge pages, so that filling a large array costs one page fault
// per 2 MiB instead of one per 4 KiB. Only a hint: where huge pages are off,
// the mapping keeps small ones.
void AdviseHuge(void* p, size_t bytes) { madvise(p, bytes, MADV_HUGEPAGE); }

struct Block {
  void* p;
  size_t bytes;
};

struct Cache {
  std::mutex lock;
  std::vector<Block> blocks;
  size_t total = 0;

  // The smallest kept mapping of at least bytes (and not wastefully larger).
  void* Take(size_t& bytes) {
    std::lock_guard<std::mutex> g(lock);
    size_t best = blocks.size();
    for (size_t i = 0; i < blocks.size(); ++i)
      if (blocks[i].bytes >= bytes && blocks[i].bytes <= bytes * 4 && (best == blocks.size() || blocks[i].bytes < blocks[best].bytes))
        best = i;
    if (best == blocks.size()) return nullptr;
    const Block b = blocks[best];
    blocks.erase(blocks.begin() + qptrdiff(best));
    total -= b.bytes;
    bytes = b.bytes;
    return b.p;
  }

  bool Keep(void* p, size_t bytes) {
    std::lock_guard<std::mutex> g(lock);
    if (total + bytes > CacheBytes) return false;
    blocks.push_back(Block{p, bytes});
    total += bytes;
    return true;
  }
};

Cache& TheCache() {
  static Cache* c = new Cache;  // never destroyed: arrays may be freed during exit
  return *c;
}

void* Map(size_t& bytes) {
  bytes = MappedSize(bytes);
  if (void* p = TheCache().Take(bytes)) return p;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  AdviseHuge(p, bytes);
  return p;
}

void Unmap(void* p, size_t bytes) {
  if (!TheCache().Keep(p, bytes)) munmap(p, bytes);
}

}  // namespace

void* Allocate(size_t& bytes) {
  if (bytes >= MapBytes) return Map(bytes);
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
  if (oldBytes < MapBytes) {
    void* q = Map(newBytes);
    std::memcpy(q, p, usedBytes);
    std::free(p);
    return q;
  }
  newBytes = MappedSize(newBytes);
  size_t kept = newBytes;
  if (void* q = TheCache().Take(kept)) {
    std::memcpy(q, p, usedBytes);
    Unmap(p, oldBytes);
    newBytes = kept;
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
    Unmap(p, bytes);
  else
    std::free(p);
}

}  // namespace VelPodMemory
