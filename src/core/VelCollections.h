#pragma once
// Small keyed containers the function schema, action descriptions and many
// runtime classes are built from, and three folder routines.
//
// - TVelKeyValues: ordered key/value text pairs, readable and writable as
//   "key=value" lines.
// - TVelObjectList<T>: owned objects under unique keys, in insertion order.
// - TVelMRUObjectList<T>: owned objects under unique keys with a fixed
//   capacity; the entry fetched least recently is dropped first.
//
// Keys are compared ignoring capitals. A list belongs to one thread.
#include "base/VelError.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// ---- TVelKeyValues -------------------------------------------------------

class TVelKeyValues {
public:
  TVelKeyValues() = default;

  // Position of the first pair with that key / value, capitals ignored; -1
  // when missing.
  int IndexOfKey(const QString& Key) const;
  int IndexOfValue(const QString& Value) const;
  // Appends a pair (keys need not be unique). A value of several lines is
  // joined into one line with single blanks.
  void Add(const QString& Key, const QString& Value);
  // Splits S at Separator into trimmed items "name=value"; appends, for
  // each item in order, the pair (its name, the value of the first item of
  // that name). An item without "=" is a key with the empty value.
  void Add(const QString& S, QChar Separator);
  // Removes the first pair with that key; nothing when missing.
  void Delete(const QString& Key);
  void Clear();
  int Count() const { return int(FKeys.size()); }

  // Every pair as key + "=" + value, each ended by a carriage return alone.
  QString Text() const;
  // Clears the list and adds one pair per line (lines end at CR, LF or
  // both): the text before the first "=" and the text after it; a line
  // without "=" is a key with the empty value.
  void SetText(const QString& Value);

  // Positional access; EVelListError beyond the pairs.
  QString GetKey(int Index) const;
  QString GetValueAt(int Index) const;
  // Replaces the value of pair Index as it stands (no line joining).
  void SetValueAt(int Index, const QString& Value);
  // The value of the first pair with that key; empty text when missing.
  QString GetValue(const QString& Key) const;

private:
  void CheckIndex(int Index) const;

  QStringList FKeys;
  QStringList FValues;
};

// ---- TVelObjectList --------------------------------------------------------

template <class T>
class TVelObjectList {
public:
  // Compares two entries; negative, 0 or positive as for a sort.
  using TCompare = std::function<int(const QString& KeyA, const T* A, const QString& KeyB, const T* B)>;

  TVelObjectList() = default;
  ~TVelObjectList() { Clear(); }
  TVelObjectList(const TVelObjectList&) = delete;
  TVelObjectList& operator=(const TVelObjectList&) = delete;

  int Count() const { return int(FObjects.size()); }
  int IndexOfKey(const QString& Key) const {
    // Texts equal but for capitals have as many units: the length first.
    for (size_t i = 0; i < FObjects.size(); ++i)
      if (FObjects[i].Key.size() == Key.size() && FObjects[i].Key.compare(Key, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
  }
  bool ContainsKey(const QString& Key) const { return IndexOfKey(Key) >= 0; }
  // The object of that key, or nullptr.
  T* Find(const QString& Key) const {
    const int i = IndexOfKey(Key);
    return i < 0 ? nullptr : FObjects[size_t(i)].Object.get();
  }
  int IndexOf(const T* AObject) const {
    for (size_t i = 0; i < FObjects.size(); ++i)
      if (FObjects[i].Object.get() == AObject) return int(i);
    return -1;
  }

  // Takes the object under Key and returns it. A key already present raises
  // "键<Key>已经存在于当前列表中" (the object is then freed, the list unchanged).
  T* Add(const QString& Key, std::unique_ptr<T> AObject) {
    if (ContainsKey(Key)) throw EVelError(QStringLiteral("键") + Key + QStringLiteral("已经存在于当前列表中"));
    T* raw = AObject.get();
    FObjects.push_back(Entry{Key, std::move(AObject)});
    return raw;
  }
  // Adds under the current Count written in decimal.
  T* Add(std::unique_ptr<T> AObject) { return Add(QString::number(Count()), std::move(AObject)); }

  // Frees the object at Index and removes the entry; an index outside the
  // list does nothing.
  void Delete(int Index) {
    if (Index < 0 || Index >= Count()) return;
    // Take the entry out first, so the object's destructor sees a consistent list.
    std::unique_ptr<T> object = std::move(FObjects[size_t(Index)].Object);
    FObjects.erase(FObjects.begin() + Index);
  }
  void Delete(const T* AObject) { Delete(IndexOf(AObject)); }
  void Delete(const QString& Key) { Delete(IndexOfKey(Key)); }
  // Frees the entries from the last to the first.
  void Clear() {
    while (!FObjects.empty()) Delete(Count() - 1);
  }
  // Gives up the object at Index without freeing it.
  std::unique_ptr<T> Extract(int Index) {
    CheckIndex(Index);
    std::unique_ptr<T> object = std::move(FObjects[size_t(Index)].Object);
    FObjects.erase(FObjects.begin() + Index);
    return object;
  }

  // Reorders the entries by the caller's comparison (stable).
  void Sort(const TCompare& Compare) {
    std::stable_sort(FObjects.begin(), FObjects.end(), [&](const Entry& a, const Entry& b) {
      return Compare(a.Key, a.Object.get(), b.Key, b.Object.get()) < 0;
    });
  }

  // Positional access; EVelListError outside the list.
  T* GetItem(int Index) const {
    CheckIndex(Index);
    return FObjects[size_t(Index)].Object.get();
  }
  QString GetKey(int Index) const {
    CheckIndex(Index);
    return FObjects[size_t(Index)].Key;
  }

private:
  struct Entry {
    QString Key;
    std::unique_ptr<T> Object;
  };
  void CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) throw EVelListError(QStringLiteral("列表序号 %1 越界。").arg(Index));
  }

  std::vector<Entry> FObjects;
};

// ---- TVelMRUObjectList ------------------------------------------------------

template <class T>
class TVelMRUObjectList {
public:
  // A capacity below 1 keeps one entry.
  explicit TVelMRUObjectList(int ACapacity) : FCapacity(std::max(1, ACapacity)) {}
  ~TVelMRUObjectList() { Clear(); }
  TVelMRUObjectList(const TVelMRUObjectList&) = delete;
  TVelMRUObjectList& operator=(const TVelMRUObjectList&) = delete;

  int Capacity() const { return FCapacity; }
  int Count() const { return int(FItems.size()); }
  bool ContainsKey(const QString& Key) const { return IndexOfKey(Key) >= 0; }

  // Takes the object under Key, appended at the end; when the list is full
  // the last entry is freed first. A key already present leaves the list
  // as it is and hands the object back to the caller; otherwise nullptr.
  std::unique_ptr<T> Add(const QString& Key, std::unique_ptr<T> AObject) {
    if (ContainsKey(Key)) return AObject;
    if (Count() >= FCapacity) FItems.pop_back();
    FItems.push_back(Entry{Key, std::move(AObject)});
    return nullptr;
  }
  // Moves the entry to the front and returns its object (still owned by the
  // list). A missing key raises "键 <Key> 不存在于当前列表中。".
  T* Get(const QString& Key) {
    const int i = IndexOfKey(Key);
    if (i < 0) throw EVelError(QStringLiteral("键 ") + Key + QStringLiteral(" 不存在于当前列表中。"));
    std::rotate(FItems.begin(), FItems.begin() + i, FItems.begin() + i + 1);
    return FItems.front().Object.get();
  }
  // The keys in use order, most recent first.
  QStringList Keys() const {
    QStringList out;
    for (const auto& e : FItems) out << e.Key;
    return out;
  }
  // Frees every object, from the last entry to the first.
  void Clear() {
    while (!FItems.empty()) FItems.pop_back();
  }

private:
  struct Entry {
    QString Key;
    std::unique_ptr<T> Object;
  };
  int IndexOfKey(const QString& Key) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].Key.compare(Key, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
  }

  int FCapacity;
  std::vector<Entry> FItems;
};

// ---- folder routines ---------------------------------------------------------

// Path with "/" appended, unless it is empty or already ends in "/" or "\".
QString IncludeTrailingBackslash(const QString& Path);
// The file-name part of a path ("/" or "\" separated), without its
// extension (from the last point on) unless KeepExtension.
QString ExtractFileTitle(const QString& FileName, bool KeepExtension);
// Appends to List the files of Folder matching Mask (capitals ignored, "*.*"
// is every file), in name order; with Recursive also those of every
// subfolder. A link to a folder is listed like a file, not entered.
void ListFiles(const QString& Folder, const QString& Mask, bool Recursive, QStringList& List);
