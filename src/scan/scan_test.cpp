#include "scan/scan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "logCapture.h"

namespace {

ScanRecord record(uint32_t id, uint32_t items = 0) {
  ScanRecord r{};
  r.scanId = id;
  r.itemCount = items;
  return r;
}

// Runs first in its process (ctest runs every test in a process of its own).
TEST(ScanTable, IdsGrowthAndReplacement) {
  ASSERT_EQ(scanTableCount(), 0u);
  ScanRecord a = record(0, 1);
  ASSERT_EQ(scanRecordAdd(&a), stOk);
  EXPECT_EQ(a.scanId, 223u);  // drawn by the add, written back
  ScanRecord b = record(scnNextScanId(), 2);  // drawn by a starter
  EXPECT_EQ(b.scanId, 224u);
  ASSERT_EQ(scanRecordAdd(&b), stOk);
  ScanRecord c = record(scnNoScanId, 3);
  ASSERT_EQ(scanRecordAdd(&c), stOk);
  EXPECT_EQ(c.scanId, 225u);
  EXPECT_EQ(scanTableCapacity(), 5u);

  // An add with an id already there replaces that record.
  ScanRecord again = record(224, 22);
  ASSERT_EQ(scanRecordAdd(&again), stOk);
  EXPECT_EQ(scanTableCount(), 3u);
  ScanRecord got{};
  ASSERT_EQ(scanRecordGet(224, &got), stOk);
  EXPECT_EQ(got.itemCount, 22u);

  // The sixth record grows the table from 5 to 7 (12 % of 5 is no whole
  // record, so 2); the records keep their content and order.
  for (uint32_t items = 4; items <= 6; ++items) {
    ScanRecord r = record(0, items);
    ASSERT_EQ(scanRecordAdd(&r), stOk);
  }
  EXPECT_EQ(scanTableCount(), 6u);
  EXPECT_EQ(scanTableCapacity(), 7u);
  const uint32_t want[] = {1, 22, 3, 4, 5, 6};
  for (uint32_t i = 0; i < 6; ++i) {
    ScanRecord r{};
    ASSERT_EQ(scanRecordGet(223 + i, &r), stOk);
    EXPECT_EQ(r.itemCount, want[i]);
  }
}

TEST(ScanTable, UnknownIdsAreNeverAdded) {
  ScanRecord r = record(0, 7);
  ASSERT_EQ(scanRecordAdd(&r), stOk);
  const uint64_t before = scanTableCount();
  logCapture log(1);
  ScanRecord out = record(1, 99);
  EXPECT_EQ(scanRecordGet(4000000, &out), stNotFound);
  EXPECT_EQ(out.itemCount, 99u);  // untouched
  EXPECT_EQ(scanRecordPut(record(4000000, 5)), stNotFound);
  EXPECT_EQ(log.count("scanID not found!"), 2u);
  EXPECT_EQ(scanTableCount(), before);
  // A finished scan's record stays.
  EXPECT_EQ(scanRecordGet(r.scanId, &out), stOk);
}

TEST(ScanTable, PutKeepsTheStartersThreadFieldsAndNeverCopiesOwnedParts) {
  scanOwned mine;
  ScanRecord starter = record(0);
  starter.startPath = strFromView(u"/media/card");
  ASSERT_EQ(scanRecordAdd(&starter), stOk);
  // The thread takes its copy, then the starter writes the thread fields.
  ScanRecord worker{};
  worker.own = &mine;
  ASSERT_EQ(scanRecordGet(starter.scanId, &worker), stOk);
  EXPECT_EQ(worker.own, &mine);
  EXPECT_EQ(strView(worker.startPath), u"/media/card");
  EXPECT_NE(worker.startPath.data, starter.startPath.data);  // a copy of its own
  ScanRecord s{};
  ASSERT_EQ(scanRecordGet(starter.scanId, &s), stOk);
  s.threadHandle = 0x1234;
  s.threadId = 77;
  ASSERT_EQ(scanRecordPut(s), stOk);
  // The worker's later put, with its empty thread fields, keeps them.
  worker.itemCount = 41;
  ASSERT_EQ(scanRecordPut(worker), stOk);
  ScanRecord seen{};
  ASSERT_EQ(scanRecordGet(starter.scanId, &seen), stOk);
  EXPECT_EQ(seen.itemCount, 41u);
  EXPECT_EQ(seen.threadHandle, 0x1234u);
  EXPECT_EQ(seen.threadId, 77u);
  EXPECT_EQ(seen.own, nullptr);
  // The table's start path is its own: freeing the others' leaves it.
  memFreeDA(&starter.startPath);
  memFreeDA(&worker.startPath);
  memFreeDA(&s.startPath);
  EXPECT_EQ(strView(seen.startPath), u"/media/card");
  memFreeDA(&seen.startPath);
}

TEST(ScanTable, EightThreadsGetAndPutTheirRecords) {
  constexpr int threads = 8, rounds = 2000;
  uint32_t ids[threads];
  for (uint32_t& id : ids) {
    ScanRecord r = record(0);
    ASSERT_EQ(scanRecordAdd(&r), stOk);
    id = r.scanId;
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      scanOwned own;
      ScanRecord mine{};
      mine.own = &own;
      if (scanRecordGet(ids[t], &mine) != stOk) ++wrong;
      for (int i = 0; i < rounds; ++i) {
        ++mine.itemCount;
        mine.scannedBytes += 10;
        if (scanRecordPut(mine) != stOk) ++wrong;
        ScanRecord other{};
        if (scanRecordGet(ids[(t + 1) % threads], &other) != stOk || other.own) ++wrong;
        memFreeDA(&other.startPath);
      }
      memFreeDA(&mine.startPath);
    });
  for (std::thread& th : pool) th.join();
  EXPECT_EQ(wrong, 0);
  for (uint32_t id : ids) {
    ScanRecord r{};
    ASSERT_EQ(scanRecordGet(id, &r), stOk);
    EXPECT_EQ(r.itemCount, uint32_t(rounds));
    EXPECT_EQ(r.scannedBytes, uint64_t(rounds) * 10);
  }
}

}  // namespace
