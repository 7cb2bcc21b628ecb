/*
 * Holds a bill of materials as a directed graph whose items are known by integer index. AddItem
 * and AddEdge build it in either order, and Intern keeps the item, child and parent lists in step
 * with the code index. ComputeLowLevels works over the whole graph, while Explode, Children and
 * Depth start from one code. The walks use their own stacks instead of recursion, so a deep
 * structure does not use up the call stack. A loop makes ComputeLowLevels return false, Explode
 * throw and Depth return -1.
 */
#include "dorvane/modules/production/VelBomGraph.h"

#include "base/VelError.h"

#include <QStringList>
#include <algorithm>

// An index below the item count is a known code. A new one must equal that count, so the three
// lists have to grow together here.
int TVelBomGraph::Intern(QStringView code) {
  const int index = FIndex.Add(code);
  if (size_t(index) < FItems.size()) return index;
  TVelBomItem item;
  item.Code = FIndex.At(index);
  FItems.push_back(std::move(item));
  FChildren.emplace_back();
  FParents.emplace_back();
  return index;
}

int TVelBomGraph::AddItem(TVelBomItem item) {
  // Copied first because item is moved away in the same call that needs its code.
  const QString code = item.Code;
  return AddItem(code, std::move(item));
}

// A code first met in an edge keeps its index and edges and gets its data here; adding a code
// again replaces the earlier data. HasRow separates such items from codes known from edges alone.
int TVelBomGraph::AddItem(QStringView code, TVelBomItem item) {
  const int index = Intern(code);
  item.Code = FIndex.At(index);
  item.HasRow = true;
  FItems[size_t(index)] = std::move(item);
  return index;
}

void TVelBomGraph::Reserve(int Count) {
  // A negative count would turn into a huge size when cast.
  if (Count <= 0) return;
  FItems.reserve(size_t(Count));
  FChildren.reserve(size_t(Count));
  FParents.reserve(size_t(Count));
  FIndex.Reserve(Count);
}

// Repeated edges are kept in both lists, so the parent counts in ComputeLowLevels still come out
// even.
void TVelBomGraph::AddEdge(QStringView parentCode, QStringView childCode, double qty) {
  const int parent = Intern(parentCode);
  const int child = Intern(childCode);
  FChildren[size_t(parent)].push_back({child, qty});
  FParents[size_t(child)].push_back(parent);
}

QString TVelBomGraph::LoopMessage(const std::vector<int>& loop) const {
  QStringList names;
  for (int i : loop) {
    const TVelBomItem& it = FItems[size_t(i)];
    names << (it.Name.isEmpty() ? it.Code : it.Name);
  }
  // The first name is repeated to close the ring, as in A → B → A.
  if (!loop.empty()) names << names.first();
  return QStringLiteral("料单存在循环引用：%1。").arg(names.join(QStringLiteral(" → ")));
}

// Takes an item once all its parents are done, so its level is final: the longest way down from a
// top item. With A→B, B→C and A→C, C ends at 2, not 1.
bool TVelBomGraph::ComputeLowLevels(QString* loopMessage) {
  const size_t n = FItems.size();
  std::vector<int> inDegree(n, 0);
  for (size_t i = 0; i < n; ++i) inDegree[i] = int(FParents[i].size());
  FLowLevel.assign(n, 0);
  std::vector<int> ready;
  for (size_t i = 0; i < n; ++i)
    if (inDegree[i] == 0) ready.push_back(int(i));
  size_t done = 0;
  while (!ready.empty()) {
    const int p = ready.back();
    ready.pop_back();
    ++done;
    for (const TEdge& e : FChildren[size_t(p)]) {
      FLowLevel[size_t(e.Child)] = std::max(FLowLevel[size_t(e.Child)], FLowLevel[size_t(p)] + 1);
      if (--inDegree[size_t(e.Child)] == 0) ready.push_back(e.Child);
    }
  }
  if (done == n) return true;
  // Every item the pass left still has a parent it left, so walking up from
  // one of them through such parents must come back to an item already seen.
  int start = -1;
  for (size_t i = 0; i < n && start < 0; ++i)
    if (inDegree[i] > 0) start = int(i);
  std::vector<int> seenAt(n, -1);
  std::vector<int> path;
  int at = start;
  while (seenAt[size_t(at)] < 0) {
    seenAt[size_t(at)] = int(path.size());
    path.push_back(at);
    for (int p : FParents[size_t(at)])
      if (inDegree[size_t(p)] > 0) {
        at = p;
        break;
      }
  }
  // path[seenAt[at]..] runs child→parent; turn it round and start the loop
  // at its earliest item so the message does not depend on where the walk began.
  std::vector<int> loop(path.begin() + seenAt[size_t(at)], path.end());
  std::reverse(loop.begin(), loop.end());
  // If the walk visits 1, 3, 2, 7 and returns to 3, the loop is 3, 2, 7; reversed it is 7, 2, 3
  // and rotated 2, 3, 7.
  std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end()), loop.end());
  if (loopMessage) *loopMessage = LoopMessage(loop);
  return false;
}

// Lists the structure depth first, each row with its level and the quantity of its own edge, not
// multiplied down. The root gets no row, and an unknown code gives an empty list. An item used in
// several places is listed again with its whole branch, which is why maxRows is needed.
std::vector<TVelBomRow> TVelBomGraph::Explode(const QString& rootCode, qint64 maxRows) const {
  std::vector<TVelBomRow> rows;
  const int root = IndexOf(rootCode);
  if (root < 0) return rows;
  struct TFrame {
    int Item;
    size_t Next;
  };
  std::vector<TFrame> stack{{root, 0}};
  std::vector<char> onPath(FItems.size(), 0);
  onPath[size_t(root)] = 1;
  while (!stack.empty()) {
    TFrame& top = stack.back();
    const std::vector<TEdge>& children = FChildren[size_t(top.Item)];
    if (top.Next == children.size()) {
      onPath[size_t(top.Item)] = 0;
      stack.pop_back();
      continue;
    }
    // Copied, and top is not used after the push below, because growing the stack can move its
    // frames.
    const TEdge e = children[top.Next++];
    if (onPath[size_t(e.Child)]) {
      std::vector<int> loop;
      auto from = std::find_if(stack.begin(), stack.end(), [&](const TFrame& f) { return f.Item == e.Child; });
      for (auto f = from; f != stack.end(); ++f) loop.push_back(f->Item);
      throw EVelError(LoopMessage(loop));
    }
    // Exactly maxRows rows are allowed; one more raises an error instead of cutting the list
    // short.
    if (qint64(rows.size()) >= maxRows) throw EVelError(QStringLiteral("查询结果超过 %1 行，请缩小查询范围。").arg(maxRows));
    rows.push_back({int(stack.size()), e.Child, e.Qty});
    onPath[size_t(e.Child)] = 1;
    stack.push_back({e.Child, 0});
  }
  return rows;
}

std::vector<TVelBomRow> TVelBomGraph::Children(const QString& code) const {
  std::vector<TVelBomRow> rows;
  const int parent = IndexOf(code);
  if (parent < 0) return rows;
  for (const TEdge& e : FChildren[size_t(parent)]) rows.push_back({1, e.Child, e.Qty});
  return rows;
}

// Counts the levels below a code: 0 for an unknown code or one without children. Finished items
// keep their depth, so a shared branch is walked once.
int TVelBomGraph::Depth(const QString& code) const {
  const int root = IndexOf(code);
  if (root < 0) return 0;
  enum : char { Unseen, OnPath, Done };
  std::vector<char> state(FItems.size(), Unseen);
  std::vector<int> depth(FItems.size(), 0);
  struct TFrame {
    int Item;
    size_t Next;
  };
  std::vector<TFrame> stack{{root, 0}};
  state[size_t(root)] = OnPath;
  while (!stack.empty()) {
    TFrame& top = stack.back();
    const std::vector<TEdge>& children = FChildren[size_t(top.Item)];
    if (top.Next == children.size()) {
      const int item = top.Item;
      state[size_t(item)] = Done;
      stack.pop_back();
      // A finished child passes its depth plus one up to the parent now on top of the stack.
      if (!stack.empty()) depth[size_t(stack.back().Item)] = std::max(depth[size_t(stack.back().Item)], depth[size_t(item)] + 1);
      continue;
    }
    const int child = children[top.Next++].Child;
    if (state[size_t(child)] == OnPath) return -1;
    if (state[size_t(child)] == Done) {
      depth[size_t(top.Item)] = std::max(depth[size_t(top.Item)], depth[size_t(child)] + 1);
      continue;
    }
    state[size_t(child)] = OnPath;
    stack.push_back({child, 0});
  }
  return depth[size_t(root)];
}
