#pragma once
// A growable array of plain values (integers, doubles, small structs) for
// the recordset's columns. Unlike std::vector it grows without copying and
// without touching memory twice: a large array lives in its own mapping,
// which grows by remapping pages and asks for huge pages, so that filling it
// costs one page fault per 2 MiB; released mappings (up to 64 MiB) are kept
// for the next arrays, whose pages then need no fault at all. Small arrays
// use malloc.
#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace VelPodMemory {
// Raw blocks; Allocate and Resize never return null (they throw
// std::bad_alloc) and may round the size up. A block of at least MapBytes is
// a mapping of whole huge pages (2 MiB), thread-safe to release anywhere.
constexpr size_t MapBytes = size_t(256) << 10;
void* Allocate(size_t& bytes);
void* Resize(void* p, size_t oldBytes, size_t usedBytes, size_t& newBytes);
void Release(void* p, size_t bytes);
}  // namespace VelPodMemory

template <typename T>
class TVelPodArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  // A mapping's whole size must be whole elements (see VelPodMemory).
  static_assert(4096 % sizeof(T) == 0);

public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  TVelPodArray() = default;
  TVelPodArray(const TVelPodArray& other) { Append(other.FData, other.FSize); }
  TVelPodArray(TVelPodArray&& other) noexcept { swap(other); }
  TVelPodArray& operator=(const TVelPodArray& other) {
    if (this != &other) {
      TVelPodArray copy(other);
      swap(copy);
    }
    return *this;
  }
  TVelPodArray& operator=(TVelPodArray&& other) noexcept {
    TVelPodArray moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~TVelPodArray() {
    if (FData) VelPodMemory::Release(FData, FCapacity * sizeof(T));
  }

  void swap(TVelPodArray& other) noexcept {
    std::swap(FData, other.FData);
    std::swap(FSize, other.FSize);
    std::swap(FCapacity, other.FCapacity);
  }

  size_t size() const { return FSize; }
  size_t capacity() const { return FCapacity; }
  bool empty() const { return FSize == 0; }
  T* data() { return FData; }
  const T* data() const { return FData; }
  T* begin() { return FData; }
  T* end() { return FData + FSize; }
  const T* begin() const { return FData; }
  const T* end() const { return FData + FSize; }
  T& operator[](size_t i) { return FData[i]; }
  const T& operator[](size_t i) const { return FData[i]; }
  T& back() { return FData[FSize - 1]; }
  const T& back() const { return FData[FSize - 1]; }

  void reserve(size_t n) {
    if (n > FCapacity) Grow(n);
  }
  // By value: v may be an element of this array, which growing moves.
  Q_ALWAYS_INLINE void push_back(T v) {
    if (Q_UNLIKELY(FSize == FCapacity)) Grow(FSize + 1);
    FData[FSize++] = v;
  }
  void emplace_back() { push_back(T{}); }
  // New elements are zero.
  void resize(size_t n) {
    const size_t old = FSize;
    ResizeUninitialized(n);
    if (n > old) std::memset(static_cast<void*>(FData + old), 0, (n - old) * sizeof(T));
  }
  // New elements are left for the caller to write.
  void ResizeUninitialized(size_t n) {
    reserve(n);
    FSize = n;
  }
  void assign(size_t n, T v) {
    ResizeUninitialized(n);
    std::fill(FData, FData + n, v);
  }
  void Append(const T* p, size_t n) {
    if (n == 0) return;
    reserve(FSize + n);
    std::memcpy(static_cast<void*>(FData + FSize), p, n * sizeof(T));
    FSize += n;
  }
  T* erase(T* at) {
    std::memmove(static_cast<void*>(at), at + 1, size_t(end() - at - 1) * sizeof(T));
    --FSize;
    return at;
  }
  void clear() { FSize = 0; }

private:
  Q_NEVER_INLINE void Grow(size_t need) {
    size_t bytes = std::max({need, FCapacity * 2, size_t(16)}) * sizeof(T);
    FData = static_cast<T*>(FData ? VelPodMemory::Resize(FData, FCapacity * sizeof(T), FSize * sizeof(T), bytes)
                                  : VelPodMemory::Allocate(bytes));
    FCapacity = bytes / sizeof(T);
  }

  T* FData = nullptr;
  size_t FSize = 0;
  size_t FCapacity = 0;
};
