/*
 * Numbers texts through an open hash table with linear probing. FTexts and FHashes run in parallel
 * by text number, while FSlots holds only those numbers, so growing the table never changes a
 * number already given out.
 */
#include "base/VelTextIndex.h"

#include <algorithm>

size_t TVelTextIndex::Hash(QStringView text) {
  // FNV-1a over the UTF-16 units, its high bits folded in for the table's mask.
  quint64 h = 1469598103934665603ULL;
  for (const QChar c : text) h = (h ^ c.unicode()) * 1099511628211ULL;
  return size_t(h ^ (h >> 29));
}

int TVelTextIndex::Find(QStringView text) const { return FSlots.empty() ? -1 : Find(text, Hash(text)); }

// Needs a table that is not empty. The loop ends because at least half the slots are free, and a
// free slot means the text is absent.
int TVelTextIndex::Find(QStringView text, size_t hash) const {
  const size_t mask = FSlots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const int at = FSlots[i];
    if (at < 0) return -1;
    if (FHashes[size_t(at)] == hash && QStringView(FTexts[size_t(at)]) == text) return at;
  }
}

int TVelTextIndex::Add(QStringView text) {
  const size_t hash = Hash(text);
  if (!FSlots.empty()) {
    const int found = Find(text, hash);
    if (found >= 0) return found;
  }
  const int index = int(FTexts.size());
  FTexts.push_back(text.toString());
  FHashes.push_back(hash);
  // At most half the size taken.
  if (FTexts.size() * 2 > FSlots.size()) Grow(std::max<size_t>(64, FSlots.size() * 2));
  else Place(hash, index);
  return index;
}

void TVelTextIndex::Reserve(int Count) {
  if (Count <= 0) return;
  FTexts.reserve(size_t(Count));
  FHashes.reserve(size_t(Count));
  size_t size = 64;
  while (size < size_t(Count) * 2) size *= 2;
  if (size > FSlots.size()) Grow(size);
}

void TVelTextIndex::Place(size_t hash, int index) {
  const size_t mask = FSlots.size() - 1;
  size_t i = hash & mask;
  while (FSlots[i] >= 0) i = (i + 1) & mask;
  FSlots[i] = index;
}

// Re-places the texts by their kept hashes, since a new mask changes each home slot.
void TVelTextIndex::Grow(size_t size) {
  FSlots.assign(size, -1);
  for (size_t k = 0; k < FTexts.size(); ++k) Place(FHashes[k], int(k));
}
