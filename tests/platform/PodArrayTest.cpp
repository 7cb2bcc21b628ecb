// The plain arrays under the recordset's columns hand blocks on between
// arrays: a large array lives in a mapping, and released mappings are kept
// and given to the next arrays. These tests grow, copy and release many
// arrays side by side, so that blocks pass from one array to another, and
// check that every array still holds exactly what was put in.
#include "platform/ado/VelPodArray.h"

#include <gtest/gtest.h>

#include <QDate>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Pair {
  quint32 a;
  qint32 b;
};

// The value array number `tag` holds at index i, for each element type.
template <typename T>
T ValueAt(int tag, size_t i);
template <>
char ValueAt<char>(int tag, size_t i) { return char((i * 7 + size_t(tag) * 13) & 0x7F); }
template <>
qint32 ValueAt<qint32>(int tag, size_t i) { return qint32(i) * 3 - tag; }
template <>
double ValueAt<double>(int tag, size_t i) { return double(i) * 0.5 + tag; }
template <>
Pair ValueAt<Pair>(int tag, size_t i) { return Pair{quint32(i), -qint32(tag)}; }
template <>
QDate ValueAt<QDate>(int tag, size_t i) { return QDate::fromJulianDay(qint64(i) + tag); }

template <typename T>
bool Same(const T& x, const T& y) {
  if constexpr (std::is_same_v<T, Pair>)
    return x.a == y.a && x.b == y.b;
  else
    return x == y;
}

// How an array reaches its length.
enum class Fill { PushBack, ReserveOddThenPush, AppendChunks, ResizeThenWrite, CopyOfPushed };

template <typename T>
void Put(TVelPodArray<T>& a, int tag, size_t from, size_t to, Fill fill) {
  switch (fill) {
    case Fill::PushBack:
    case Fill::CopyOfPushed:
      for (size_t i = from; i < to; ++i) a.push_back(ValueAt<T>(tag, i));
      break;
    case Fill::ReserveOddThenPush:
      a.reserve(to + to / 3 + 1);
      for (size_t i = from; i < to; ++i) a.push_back(ValueAt<T>(tag, i));
      break;
    case Fill::AppendChunks: {
      std::vector<T> chunk;
      for (size_t i = from; i < to; ++i) chunk.push_back(ValueAt<T>(tag, i));
      a.Append(chunk.data(), chunk.size());
      break;
    }
    case Fill::ResizeThenWrite:
      a.resize(to);
      for (size_t i = from; i < to; ++i) a[i] = ValueAt<T>(tag, i);
      break;
  }
}

template <typename T>
::testing::AssertionResult Holds(const TVelPodArray<T>& a, int tag, size_t n) {
  if (a.size() != n) return ::testing::AssertionFailure() << "array " << tag << " has " << a.size() << " of " << n;
  if (a.capacity() < n) return ::testing::AssertionFailure() << "array " << tag << " capacity " << a.capacity();
  for (size_t i = 0; i < n; ++i)
    if (!Same(a[i], ValueAt<T>(tag, i))) return ::testing::AssertionFailure() << "array " << tag << " differs at " << i << " of " << n;
  return ::testing::AssertionSuccess();
}

// Grows `count` arrays together in steps (as a read fills its columns row by
// row), releasing every third one halfway and starting a new one in its
// place; then checks all and releases them, twice over, so that the second
// round runs on the blocks the first one kept.
template <typename T>
void GrowSideBySide(size_t length, Fill fill, int count) {
  for (int round = 0; round < 2; ++round) {
    std::vector<std::unique_ptr<TVelPodArray<T>>> arrays;
    std::vector<size_t> filled;
    for (int k = 0; k < count; ++k) {
      arrays.push_back(std::make_unique<TVelPodArray<T>>());
      filled.push_back(0);
    }
    const size_t step = std::max<size_t>(1, length / 64);
    for (size_t upTo = step; upTo <= length + step - 1; upTo += step) {
      const size_t to = std::min(upTo, length);
      for (int k = 0; k < count; ++k) {
        Put(*arrays[size_t(k)], k, filled[size_t(k)], to, fill);
        filled[size_t(k)] = to;
      }
      if (to >= length / 2 && to - step < length / 2)
        for (int k = 0; k < count; k += 3) {
          ASSERT_TRUE(Holds(*arrays[size_t(k)], k, to));
          arrays[size_t(k)] = std::make_unique<TVelPodArray<T>>();
          Put(*arrays[size_t(k)], k, 0, to, fill);
        }
    }
    for (int k = 0; k < count; ++k) {
      if (fill == Fill::CopyOfPushed) {
        const TVelPodArray<T> copy(*arrays[size_t(k)]);
        arrays[size_t(k)].reset();  // the original's block goes back first
        ASSERT_TRUE(Holds(copy, k, length)) << "round " << round << ", the copy";
        TVelPodArray<T> assigned;
        assigned = copy;
        ASSERT_TRUE(Holds(assigned, k, length)) << "round " << round << ", assigned";
      } else {
        ASSERT_TRUE(Holds(*arrays[size_t(k)], k, length)) << "round " << round;
      }
    }
  }
}

}  // namespace

// Lengths around the sizes at which an array's block changes: heap blocks
// of several sizes, the first mapping (256 KiB) and mappings of several huge
// pages.
TEST(PodArray, ArraysGrownSideBySideKeepTheirOwnValues) {
  const struct {
    size_t bytes;
    Fill fill;
    int count;
  } cases[] = {
      {1000, Fill::PushBack, 12},
      {16 << 10, Fill::PushBack, 12},
      {(16 << 10) + 8, Fill::ReserveOddThenPush, 9},
      {(64 << 10) - 8, Fill::AppendChunks, 12},
      {128 << 10, Fill::ResizeThenWrite, 12},
      {(128 << 10) + 24, Fill::PushBack, 12},
      {(200 << 10), Fill::ReserveOddThenPush, 10},
      {256 << 10, Fill::CopyOfPushed, 12},
      {(3 << 20) + 40, Fill::PushBack, 6},
      {(5 << 20) / 2, Fill::AppendChunks, 5},
      {300 << 10, Fill::CopyOfPushed, 40},  // many mappings released and taken again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "bytes " << c.bytes << ", fill " << int(c.fill) << ", arrays " << c.count);
    GrowSideBySide<char>(c.bytes, c.fill, c.count);
    GrowSideBySide<qint32>(c.bytes / sizeof(qint32), c.fill, c.count);
    GrowSideBySide<double>(c.bytes / sizeof(double), c.fill, c.count);
    GrowSideBySide<Pair>(c.bytes / sizeof(Pair), c.fill, c.count);
    GrowSideBySide<QDate>(c.bytes / sizeof(QDate), c.fill, c.count);
  }
}

// Arrays of one type and of another share the kept mappings: a block given
// back by a char array is taken by a double array and the other way round.
TEST(PodArray, BlocksPassBetweenArraysOfOtherTypes) {
  for (int round = 0; round < 3; ++round) {
    std::vector<TVelPodArray<char>> chars(8);
    std::vector<TVelPodArray<double>> reals(8);
    for (size_t i = 0; i < (300u << 10); ++i)
      for (int k = 0; k < 8; ++k) {
        chars[size_t(k)].push_back(ValueAt<char>(k, i));
        if (i < (300u << 10) / 8) reals[size_t(k)].push_back(ValueAt<double>(k, i));
        if (i == (40u << 10) && k % 2) {
          chars[size_t(k)] = TVelPodArray<char>();
          for (size_t j = 0; j <= i; ++j) chars[size_t(k)].push_back(ValueAt<char>(k, j));
        }
      }
    for (int k = 0; k < 8; ++k) {
      ASSERT_TRUE(Holds(chars[size_t(k)], k, 300u << 10)) << "round " << round;
      ASSERT_TRUE(Holds(reals[size_t(k)], k, (300u << 10) / 8)) << "round " << round;
    }
  }
}

// The kept mappings are shared by all threads: arrays grown and released on
// several threads at once each keep their own values.
TEST(PodArray, ThreadsGrowingAtOnceKeepTheirOwnValues) {
  std::vector<int> failures(6, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([t, &failures] {
      for (int round = 0; round < 20; ++round) {
        std::vector<TVelPodArray<qint32>> arrays(4);
        const size_t n = (size_t(t % 3) + 1) * (24u << 10) + size_t(round) * 1000;
        for (size_t i = 0; i < n; ++i)
          for (int k = 0; k < 4; ++k) arrays[size_t(k)].push_back(ValueAt<qint32>(t * 10 + k, i));
        for (int k = 0; k < 4; ++k)
          if (!Holds(arrays[size_t(k)], t * 10 + k, n)) ++failures[size_t(t)];
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(6, 0));
}
