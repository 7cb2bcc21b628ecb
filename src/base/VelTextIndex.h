#pragma once
// TVelTextIndex: texts numbered 0, 1, 2 … in the order they were added,
// found again by their characters. Made for the many look-ups of a large
// read (item codes, chart labels): a short hash of its own in an open table
// instead of the general string hash, which is made to resist chosen keys
// and costs more than these look-ups can afford. Look-ups take a view, so a
// caller reading cells in place copies nothing.
#include <QString>
#include <QStringView>
#include <vector>

class TVelTextIndex {
public:
  // The number of the text, or -1.
  int Find(QStringView text) const;
  // The number of the text, added as the next one when it is new.
  int Add(QStringView text);
  // Room for Count texts without growing.
  void Reserve(int Count);
  int Count() const { return int(FTexts.size()); }
  const QString& At(int index) const { return FTexts[size_t(index)]; }

private:
  static size_t Hash(QStringView text);
  int Find(QStringView text, size_t hash) const;
  void Place(size_t hash, int index);
  void Grow(size_t size);

  std::vector<QString> FTexts;
  std::vector<size_t> FHashes;  // of each text
  std::vector<int> FSlots;      // text numbers by hash, -1 free; a power of two in size
};
