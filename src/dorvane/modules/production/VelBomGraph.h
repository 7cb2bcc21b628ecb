#pragma once
// A module's bills of materials held as arrays: items interned by code,
// parent→child edges in the order they were added, low-level codes found by
// one topological pass, and the multi-level explosion of one item. Loops are
// found, never followed: both the pass and the explosion name the loop.
#include "base/VelTextIndex.h"

#include <QString>
#include <vector>

struct TVelBomItem {
  QString Code, Name, Spec, Type, Uom, Store;
  bool HasRow = false;  // false: only met as a code on a BOM line
};

// One row of an explosion: the component, its depth below the exploded item
// (1 for a direct component) and its quantity per unit of its parent.
struct TVelBomRow {
  int Level = 0;
  int Item = -1;
  double Qty = 0;
};

class TVelBomGraph {
public:
  // Adds the item row for a code (or fills in the row of a code met first on
  // a BOM line) and answers its index.
  int AddItem(TVelBomItem item);
  // The same for the item of that code (item.Code is not read): the item
  // keeps the graph's own copy of the code, so a reader of cells in place
  // makes none.
  int AddItem(QStringView code, TVelBomItem item);
  // Room for Count items, made ahead of a read of that many rows.
  void Reserve(int Count);
  // Adds a BOM line; children of one parent come out in the order added.
  void AddEdge(QStringView parentCode, QStringView childCode, double qty);

  int Count() const { return int(FItems.size()); }
  int IndexOf(QStringView code) const { return FIndex.Find(code); }
  const TVelBomItem& Item(int index) const { return FItems[size_t(index)]; }

  // One pass over in-degrees (O(V+E)): the low-level code of every item, the
  // longest path to it from an item nothing uses. On a loop it answers false
  // and names the loop in loopMessage; the codes are then incomplete.
  bool ComputeLowLevels(QString* loopMessage);
  // Valid after a successful ComputeLowLevels.
  int LowLevel(int index) const { return FLowLevel[size_t(index)]; }

  // The components of the item, depth first, each after its parent and after
  // the whole branch of the sibling before it. An unknown code has none.
  // Throws EVelError naming the loop when the walk meets one, and when the
  // answer would have more than maxRows rows.
  std::vector<TVelBomRow> Explode(const QString& rootCode, qint64 maxRows) const;
  // The direct components of the item (Level 1), in order.
  std::vector<TVelBomRow> Children(const QString& code) const;
  // A parent→child line: the child's index and its quantity per parent unit.
  struct TEdge {
    int Child;
    double Qty;
  };
  // The lines below the item of that index, in order (no lookup, no copy).
  const std::vector<TEdge>& Edges(int index) const { return FChildren[size_t(index)]; }

  // The number of levels below the item on its longest path (0 for an item
  // without components, and for an unknown code), or -1 when a loop lies
  // below it. Each item is walked once however often it is shared.
  int Depth(const QString& code) const;

  // "料单存在循环引用：A → B → A。" for the items of a loop in parent→child order.
  QString LoopMessage(const std::vector<int>& loop) const;

private:
  int Intern(QStringView code);

  std::vector<TVelBomItem> FItems;
  TVelTextIndex FIndex;  // item codes, numbered as FItems
  std::vector<std::vector<TEdge>> FChildren;
  std::vector<std::vector<int>> FParents;
  std::vector<int> FLowLevel;
};
