/*
 * Drives the DA array functions and the memory statistics through their public calls and checks
 * return codes, contents, capacities and the search cache. Most array tests fill a DA with rec
 * elements, whose key the searches go by, and read the keys back with keysOf. The locking tests
 * run several threads against one array. The statistics are sums for the whole process, so the
 * tests that check exact sums reset them first.
 */
#include "core/memoryEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "logCapture.h"
#include "core/lockLoop.h"

namespace {

struct rec {
  uint32_t key;
  uint32_t value;
};

// Appends in the order given and does not sort, so a caller that goes on to search by key must
// list the keys in ascending order. The value is ten times the key, which lets an overwrite show.
// The caller frees the result.
DA makeKeyed(std::initializer_list<uint32_t> keys) {
  DA a;
  EXPECT_EQ(memInitDA(&a, sizeof(rec), 0, false), stOk);
  for (uint32_t k : keys) {
    rec r{k, k * 10};
    EXPECT_EQ(memAppendDA(&a, &r), stOk);
  }
  return a;
}

std::vector<uint32_t> keysOf(const DA& a) {
  std::vector<uint32_t> v;
  for (uint64_t i = 0; i < a.count; ++i) v.push_back(static_cast<rec*>(memAtDA(&a, i))->key);
  return v;
}

TEST(DynamicArray, InitCapacityAndEmptyElementSize) {
  DA a;
  // A requested capacity of 0 still gives room for 2 elements here.
  ASSERT_EQ(memInitDA(&a, 8, 0, false), stOk);
  EXPECT_EQ(a.capacity, 2u);
  EXPECT_EQ(a.count, 0u);
  EXPECT_EQ(a.cacheKey, daNoKey);
  EXPECT_EQ(a.cacheIndex, -1);
  memFreeDA(&a);

  DA z;
  // An element size of 0 is accepted, but such an array has neither data nor a mutex, although a
  // lock is asked for here.
  EXPECT_EQ(memInitDA(&z, 0, 10, true), stOk);
  EXPECT_FALSE(memDAHasData(&z));
  EXPECT_EQ(memCountDA(&z), 0u);
  EXPECT_EQ(z.mutex, 0u);
}

TEST(DynamicArray, AppendGrowthSequence) {
  DA a;
  ASSERT_EQ(memInitDA(&a, 4, 2, false), stOk);
  std::vector<uint64_t> caps{a.capacity};
  for (uint32_t i = 0; i < 29; ++i) {
    ASSERT_EQ(memAppendDA(&a, &i), stOk);
    if (a.capacity != caps.back()) caps.push_back(a.capacity);
  }
  // Records each distinct capacity over 29 appends. The steps start at 2, drop to 1 between 6 and
  // 10, then widen up to the 5 from 24 to 29. The exact list pins the rounding of the growth rule.
  EXPECT_EQ(caps, (std::vector<uint64_t>{2, 4, 6, 7, 8, 9, 10, 12, 14, 17, 20, 24, 29}));
  memFreeDA(&a);

  DA b;
  ASSERT_EQ(memInitDA(&b, 4, 100, false), stOk);
  // The 101st element is the first that does not fit in 100, and a single growth gives 122.
  for (uint32_t i = 0; i <= 100; ++i) memAppendDA(&b, &i);
  EXPECT_EQ(b.capacity, 122u);
  memFreeDA(&b);
}

TEST(DynamicArray, InsertGrowthRules) {
  DA a;
  ASSERT_EQ(memInitDA(&a, 4, 4, false), stOk);
  uint32_t v = 7;
  for (int i = 0; i < 4; ++i) memInsertDA(&a, 0, &v);
  EXPECT_EQ(a.capacity, 4u);  // full but not grown until the next insert
  memInsertDA(&a, 0, &v);
  EXPECT_EQ(a.capacity, 24u);  // cap + 20
  uint32_t three[3] = {1, 2, 3};
  // count 5 + 3 < 24: no growth; then count 8 + 16 >= 24 grows to 24 + 16 + 20.
  memInsertDAn(&a, 5, 3, three);
  EXPECT_EQ(a.capacity, 24u);
  // Sixteen more would exactly fill the 24 places, yet the insert of several elements grows
  // already at equality, unlike the single insert above, which filled all 4 places first.
  std::vector<uint32_t> sixteen(16, 9);
  memInsertDAn(&a, 0, 16, sixteen.data());
  EXPECT_EQ(a.capacity, 60u);
  EXPECT_EQ(a.count, 24u);
  // The count is 24, so 24 would be the last valid insert position and 25 would leave a gap.
  EXPECT_EQ(memInsertDA(&a, 25, &v), stInvalid);
  memFreeDA(&a);
}

TEST(DynamicArray, FindHintsAndSortedInsert) {
  DA a = makeKeyed({10, 20, 30});
  int64_t i = 99;
  EXPECT_EQ(memFindDA(&a, 25, &i), stNotFound);
  // On a miss the index is only a hint near the key, not the insert position: 25 gives 1, the
  // element 20 before it, while 35 also gives 1 although 30 at index 2 is nearer. The sorted
  // inserts below must still land in the right place.
  EXPECT_EQ(i, 1);
  EXPECT_EQ(memFindDA(&a, 5, &i), stNotFound);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(memFindDA(&a, 35, &i), stNotFound);
  EXPECT_EQ(i, 1);

  rec r25{25, 1}, r5{5, 2}, r35{35, 3};
  EXPECT_EQ(memSortedSetDA(&a, 25, &r25, true), stOk);
  EXPECT_EQ(keysOf(a), (std::vector<uint32_t>{10, 20, 25, 30}));
  EXPECT_EQ(memSortedSetDA(&a, 5, &r5, true), stOk);
  EXPECT_EQ(memSortedSetDA(&a, 35, &r35, true), stOk);
  EXPECT_EQ(keysOf(a), (std::vector<uint32_t>{5, 10, 20, 25, 30, 35}));

  // Overwrite in place: count unchanged.
  rec r20{20, 777};
  EXPECT_EQ(memSortedSetDA(&a, 20, &r20, false), stOk);
  EXPECT_EQ(a.count, 6u);
  void* p = nullptr;
  ASSERT_EQ(memGetDAByKey(&a, 20, &p), stOk);
  EXPECT_EQ(static_cast<rec*>(p)->value, 777u);
  rec r1{1, 0};
  // With the last argument false a missing key is not inserted.
  EXPECT_EQ(memSortedSetDA(&a, 1, &r1, false), stNotFound);

  DA e;
  memInitDA(&e, sizeof(rec), 0, false);
  EXPECT_EQ(memFindDA(&e, 1, &i), stNotFound);
  // An empty array has no neighbour to hint at, so the index is -1.
  EXPECT_EQ(i, -1);
  memFreeDA(&e);
  memFreeDA(&a);
}

TEST(DynamicArray, SortedInsertKeepsOrderOverManyKeys) {
  DA a;
  memInitDA(&a, sizeof(rec), 0, true);
  // A scrambled sequence including keys above 0x7FFFFFFF: unsigned order.
  uint32_t x = 12345;
  std::vector<uint32_t> want;
  for (int i = 0; i < 2000; ++i) {
    // The multiplication wraps modulo 2^32, which spreads the keys over the whole unsigned range.
    x = x * 1103515245u + 12345u;
    rec r{x, 0};
    if (memSortedSetDA(&a, x, &r, true) == stOk) want.push_back(x);
  }
  rec hi{0x80000000u, 0}, lo{1, 0};
  memSortedSetDA(&a, hi.key, &hi, true);
  memSortedSetDA(&a, lo.key, &lo, true);
  want.push_back(hi.key);
  want.push_back(lo.key);
  std::sort(want.begin(), want.end());
  // A key that came up twice is stored once, so the expected list is reduced the same way.
  want.erase(std::unique(want.begin(), want.end()), want.end());
  EXPECT_EQ(keysOf(a), want);
  int64_t i1 = -1, i8 = -1;
  ASSERT_EQ(memFindDA(&a, 1, &i1), stOk);
  ASSERT_EQ(memFindDA(&a, 0x80000000u, &i8), stOk);
  // Compared as signed numbers, 0x80000000 would be negative and sort before 1.
  EXPECT_LT(i1, i8);
  memFreeDA(&a);
}

TEST(DynamicArray, DenseKeysFoundByDirectProbeAndCached) {
  DA a;
  memInitDA(&a, sizeof(rec), 0, false);
  for (uint32_t k = 1; k <= 50; ++k) {
    rec r{k, k};
    memAppendDA(&a, &r);
  }
  for (uint32_t k = 1; k <= 50; ++k) {
    int64_t i = -1;
    ASSERT_EQ(memFindDA(&a, k, &i), stOk);
    // Key k lies at index k - 1, and every hit must leave just that pair in the cache.
    EXPECT_EQ(i, k - 1);
    EXPECT_EQ(a.cacheKey, k);
    EXPECT_EQ(a.cacheIndex, static_cast<int64_t>(k - 1));
  }
  memFreeDA(&a);
}

TEST(DynamicArray, StaleCacheIsVerifiedBeforeUse) {
  DA a = makeKeyed({10, 20, 30});
  // A torn or stale cache pair must not produce a wrong index.
  a.cacheKey = 20;
  // Index 2 holds key 30, so an unchecked cache would answer 2 for key 20.
  a.cacheIndex = 2;
  int64_t i = -1;
  ASSERT_EQ(memFindDA(&a, 20, &i), stOk);
  EXPECT_EQ(i, 1);
  a.cacheKey = 30;
  a.cacheIndex = 7;  // past the count
  ASSERT_EQ(memFindDA(&a, 30, &i), stOk);
  EXPECT_EQ(i, 2);
  memFreeDA(&a);
}

TEST(DynamicArray, ConcurrentLockFreeSearchesAgree) {
  DA a;
  memInitDA(&a, sizeof(rec), 0, false);
  for (uint32_t k = 0; k < 5000; ++k) {
    rec r{k * 3 + 7, k};
    memAppendDA(&a, &r);
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; ++t)
    ts.emplace_back([&, t] {
      for (uint32_t n = 0; n < 20000; ++n) {
        // 7919 shares no factor with 5000, so each thread meets all 5000 keys four times, in an
        // order shifted by its number. The array itself does not change; what the threads disturb
        // for one another is the cache pair that searches write without a lock.
        uint32_t k = (n * 7919u + t * 31u) % 5000;
        int64_t i = -1;
        if (memFindDA(&a, k * 3 + 7, &i) != stOk || i != static_cast<int64_t>(k)) wrong++;
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(wrong.load(), 0);
  memFreeDA(&a);
}

TEST(DynamicArray, ResizeBelowCountLogsDataLoss) {
  logCapture log;
  DA a = makeKeyed({1, 2, 3, 4, 5});
  // Shrinking from 5 to 3 is carried out, and the loss of the last two elements is reported by
  // both the return code and the log.
  EXPECT_EQ(memResize(&a, 3), stDataLoss);
  EXPECT_EQ(a.count, 3u);
  EXPECT_EQ(a.capacity, 3u);
  EXPECT_EQ(log.count("data loss by memResize!"), 1u);
  EXPECT_EQ(memResize(&a, 0), stFail);
  EXPECT_EQ(memResize(&a, 10), stOk);
  EXPECT_EQ(log.count("data loss by memResize!"), 1u);
  memFreeDA(&a);
}

TEST(DynamicArray, DeleteTruncatePopClearAndWalk) {
  DA a = makeKeyed({10, 20, 30, 40});
  EXPECT_EQ(memDeleteDA(&a, 0, 0, 0), stFail);
  EXPECT_EQ(memDeleteDA(&a, 0, 4, 1), stNotFound);
  // An index of -1 means the element is looked up by its key; otherwise the index decides. The
  // last argument is how many to delete, and 0 is refused.
  EXPECT_EQ(memDeleteDA(&a, 20, -1, 1), stOk);
  EXPECT_EQ(keysOf(a), (std::vector<uint32_t>{10, 30, 40}));
  EXPECT_EQ(memDeleteDA(&a, 99, -1, 1), stNotFound);
  EXPECT_EQ(memDeleteDA(&a, daNoKey, -1, 1), stFail);

  int visits = 0;
  auto cb = [](uint64_t, void*, void* c1, void*) {
    ++*static_cast<int*>(c1);
    return true;
  };
  // A callback returns true to go on. A walk that no callback stops ends in stNotFound, one that
  // is stopped in stOk. The limit 0 visits nothing, so the total stays at 3 after both walks.
  EXPECT_EQ(memWalkDA(&a, &visits, nullptr, cb, 0), stNotFound);
  EXPECT_EQ(memWalkDA(&a, &visits, nullptr, cb, 3), stNotFound);
  EXPECT_EQ(visits, 3);
  auto stopFirst = [](uint64_t, void*, void*, void*) { return false; };
  EXPECT_EQ(memWalkDA(&a, nullptr, nullptr, stopFirst, 3), stOk);

  EXPECT_EQ(memTruncateDA(&a, 5), stFail);
  EXPECT_EQ(memTruncateDA(&a, ~0ull), stFail);
  EXPECT_EQ(memTruncateDA(&a, 2), stOk);
  EXPECT_EQ(memPopDA(&a), stOk);
  EXPECT_EQ(keysOf(a), (std::vector<uint32_t>{10}));
  EXPECT_EQ(memClearDA(&a), stOk);
  EXPECT_EQ(memPopDA(&a), stFail);
  // Clearing drops the elements but keeps the storage.
  EXPECT_TRUE(memDAHasData(&a));
  EXPECT_FALSE(memDAHasElements(&a));
  memFreeDA(&a);
}

TEST(DynamicArray, CopyAppendArraysAndSort) {
  DA a = makeKeyed({3, 1, 2});
  DA b{};
  // Element size 0 lets the copy take over the size of its source. The array c below has size 2
  // and is refused.
  memInitDA(&b, 0, 0, false);
  ASSERT_EQ(memCopyDA(&a, &b), stOk);
  EXPECT_EQ(keysOf(b), keysOf(a));
  EXPECT_NE(a.data, b.data);

  memSortDA(&b, nullptr, [](void*, const void* x, const void* y) {
    uint32_t kx = static_cast<const rec*>(x)->key, ky = static_cast<const rec*>(y)->key;
    return kx < ky ? -1 : kx > ky;
  });
  EXPECT_EQ(keysOf(b), (std::vector<uint32_t>{1, 2, 3}));

  ASSERT_EQ(memAppendDAtoDA(&b, &a), stOk);
  EXPECT_EQ(keysOf(b), (std::vector<uint32_t>{1, 2, 3, 3, 1, 2}));
  DA c;
  memInitDA(&c, 2, 0, false);
  EXPECT_EQ(memAppendDAtoDA(&c, &a), stInvalid);
  EXPECT_EQ(memCopyDA(&a, &c), stFail);
  memFreeDA(&a);
  memFreeDA(&b);
  memFreeDA(&c);
}

TEST(DynamicArray, LockedArrayFromSeveralThreads) {
  DA a;
  ASSERT_EQ(memInitDA(&a, sizeof(uint32_t), 0, true), stOk);
  ASSERT_NE(a.mutex, 0u);
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; ++t)
    ts.emplace_back([&] {
      for (uint32_t i = 0; i < 1000; ++i) memAppendDA(&a, &i);
    });
  for (auto& t : ts) t.join();
  // Appends that overlapped without the lock could overwrite one another and leave fewer than 8 *
  // 1000 elements.
  EXPECT_EQ(a.count, 8000u);
  memFreeDA(&a);
  EXPECT_EQ(a.mutex, 0u);
}

// A change that waits for the lock while its holder shrinks the array must
// judge its index by the array it finds once it owns the lock.
TEST(DynamicArray, IndexIsCheckedUnderTheLock) {
  struct {
    const char* name;
    statusCode (*call)(DA*);
    statusCode expected;
  } cases[] = {
      {"insert", [](DA* a) { rec r{99, 0}; return memInsertDA(a, 10, &r); }, stInvalid},
      {"insert n", [](DA* a) { rec r[2]{}; return memInsertDAn(a, 9, 2, r); }, stInvalid},
      {"set", [](DA* a) { rec r{99, 0}; return memSetDA(a, 8, &r); }, stNotFound},
      {"delete", [](DA* a) { return memDeleteDA(a, 0, 8, 2); }, stNotFound},
      {"truncate", [](DA* a) { return memTruncateDA(a, 8); }, stFail},
  };
  // Each index is acceptable for the 10 elements present when the call starts but not for the 5
  // left afterwards: inserting at 10 appends to ten elements, yet lies beyond five. The final keys
  // 6 to 10 show that the refused call changed nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DA a;
    ASSERT_EQ(memInitDA(&a, sizeof(rec), 16, true), stOk);
    for (uint32_t k = 1; k <= 10; ++k) {
      rec r{k, 0};
      memAppendDA(&a, &r);
    }
    uLockLoop(a.mutex);
    std::atomic<bool> started{false};
    statusCode st = 12345;
    std::thread racer([&] {
      started = true;
      st = c.call(&a);
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // let it reach the lock
    // This thread already holds the mutex, so the delete relies on the lock admitting its owner
    // again.
    ASSERT_EQ(memDeleteDA(&a, 0, 0, 5), stOk);
    uReleaseMutex(a.mutex);
    racer.join();
    EXPECT_EQ(st, c.expected);
    EXPECT_EQ(keysOf(a), (std::vector<uint32_t>{6, 7, 8, 9, 10}));
    memFreeDA(&a);
  }
}

TEST(MemoryStatistics, CountsAndNeverGoesBelowZero) {
  memResetStatistics();
  DA a;
  memInitDA(&a, 16, 10, false);
  uint32_t x[4] = {};
  memAppendDA(&a, x);
  memStatistics s = memGetStatistics();
  EXPECT_EQ(s.liveArrays, 1u);
  // Ten places of 16 bytes are allocated, while one appended element uses 16.
  EXPECT_EQ(s.allocatedBytes, 160u);
  EXPECT_EQ(s.usedBytes, 16u);
  memFreeDA(&a);
  s = memGetStatistics();
  EXPECT_EQ(s.liveArrays, 0u);
  EXPECT_EQ(s.allocatedBytes, 0u);
  EXPECT_EQ(s.usedBytes, 0u);

  memStatsCount(memStatsAdd, 1, 2, 100, 50);
  // Takes away more than was added, twice, so a sum that wrapped below zero would show as a huge
  // number. The unknown operation 99 must count nothing.
  memStatsCount(memStatsSub, 5, 5, 1000, 1000);
  memStatsCount(memStatsSub, 5, 5, 1000, 1000);
  memStatsCount(99, 5, 5, 5, 5);
  s = memGetStatistics();
  EXPECT_EQ(s.liveArrays, 0u);
  EXPECT_EQ(s.liveFlexArrays, 0u);
  EXPECT_EQ(s.allocatedBytes, 0u);
  EXPECT_EQ(s.usedBytes, 0u);
}

// Threads count apart: arrays made by threads that have ended, and freed by
// another thread, leave the sums exact.
TEST(MemoryStatistics, CountsOfManyThreadsSumUp) {
  memResetStatistics();
  constexpr int threads = 8, each = 500;
  // Sized before the threads start, so each writes only its own 500 slots and the vector never
  // moves.
  std::vector<DA> kept(threads * each);
  {
    std::vector<std::thread> t;
    for (int k = 0; k < threads; ++k)
      t.emplace_back([&, k] {
        for (int i = 0; i < each; ++i) {
          DA scratch;
          memInitDA(&scratch, 8, 4, false);
          memFreeDA(&scratch);
          memInitDA(&kept[k * each + i], 8, 4, false);
          memAppendDA(&kept[k * each + i], "12345678");
        }
      });
    for (auto& x : t) x.join();
  }
  memStatistics s = memGetStatistics();
  EXPECT_EQ(s.liveArrays, uint32_t(threads * each));
  // 4000 arrays of 4 places with 8 bytes each make 128000 bytes, of which one element each, 32000
  // bytes, is used. The scratch arrays must cancel out.
  EXPECT_EQ(s.allocatedBytes, uint64_t(threads * each * 32));
  EXPECT_EQ(s.usedBytes, uint64_t(threads * each * 8));
  for (DA& a : kept) memFreeDA(&a);
  s = memGetStatistics();
  EXPECT_EQ(s.liveArrays, 0u);
  EXPECT_EQ(s.allocatedBytes, 0u);
  EXPECT_EQ(s.usedBytes, 0u);
}

TEST(MemoryStatistics, StatusAndStatsLine) {
  logCapture log;
  memStatus s{};
  ASSERT_EQ(memGetStatus(&s), stOk);
  EXPECT_GT(s.totalPhysical, 0u);
  EXPECT_GT(s.workingSet, 0u);
  EXPECT_EQ(memLastStatus().totalPhysical, s.totalPhysical);
  EXPECT_EQ(memTotalMemory(), std::min(s.totalPhysical, s.totalVirtual));
  memStats();
  EXPECT_EQ(log.count("memStats: sumAlloc "), 1u);
  EXPECT_TRUE(log.has(", phmfb "));
}

// The values are size texts in the unit style of the preferences.
TEST(MemoryStatistics, StatsLineInTheSizeUnits) {
  logCapture log;
  prefsUpcalls p{};
  p.getInt = [](uint32_t id) -> int32_t { return id == 46 ? 2 : -1; };
  p.getBool = [](uint32_t id) { return id == 408; };  // prfUseSIbyteUnits
  setPrefsUpcalls(&p);
  memStats();
  std::vector<std::string> lines = log.all();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" MiB"), std::string::npos) << lines[0];
  // Small sums must be written in the chosen unit as well, not fall back to bytes.
  EXPECT_EQ(lines[0].find("Bytes"), std::string::npos) << lines[0];
}

}  // namespace
