#pragma once

// One more on a counter for as long as the guard lives: a thread_local
// counter tells code further down the same thread's stack that a scope of
// a kind is open (a statement running, a sale being booked).
class TVelScopedCount {
public:
  explicit TVelScopedCount(int& count) : FCount(count) { ++FCount; }
  ~TVelScopedCount() { --FCount; }
  TVelScopedCount(const TVelScopedCount&) = delete;
  TVelScopedCount& operator=(const TVelScopedCount&) = delete;

private:
  int& FCount;
};
