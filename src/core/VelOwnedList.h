#pragma once
// A list by position that owns its items: items are appended and reached by
// position, in the order they were added.
#include "base/VelError.h"

#include <QString>
#include <memory>
#include <vector>

template <typename T>
class TVelOwnedList {
public:
  T* Add(std::unique_ptr<T> item) {
    FItems.push_back(std::move(item));
    return FItems.back().get();
  }
  int Count() const { return int(FItems.size()); }
  // Raises EVelListError outside the list.
  T* GetItem(int Index) const {
    if (Index < 0 || Index >= Count())
      throw EVelListError(QStringLiteral("列表索引越界（%1）").arg(Index));
    return FItems[size_t(Index)].get();
  }
  // Frees the item; an index outside the list does nothing.
  void Delete(int Index) {
    if (Index >= 0 && Index < Count()) FItems.erase(FItems.begin() + Index);
  }
  void Clear() { FItems.clear(); }

private:
  std::vector<std::unique_ptr<T>> FItems;
};
