/*
 * Tests the memory quota: how the limit follows from base and percentage, how many bytes a catalog
 * counts, and which catalogs are unloaded in what order. Most tests first build a quotaWorld,
 * which puts ticks and event data under their control, and then add catalogs with loadedCatalog. A
 * catalog's idle time is then g_now minus the tick it was given, so no test has to wait. The last
 * test runs two real threads and fixes their order with semaphores.
 */
#include <gtest/gtest.h>

#include <semaphore>
#include <set>
#include <thread>

#include "catalogfiles/LoadSave.h"
#include "catalogfilesTestSupport.h"
#include "database/dbHooks.h"
#include "database/dbUnload.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"

namespace {

// A catalog in the list with n items and dataBytes of item data in memory,
// loaded at the tick.
uint32_t loadedCatalog(uint64_t n, uint32_t dataBytes, uint32_t tick) {
  // The catalog goes into the list first, because the data is installed into the header found
  // there. Item ids run from 1 to n, in ascending order.
  CatHeader h = dbTestHeader();
  h.itemCount = n;
  const uint32_t catId = dbTestAdd(h);
  DA items{};
  memInitDA(&items, sizeof(itemInfo), n, false);
  for (uint64_t i = 0; i < n; ++i) {
    itemInfo it{};
    it.itemId = static_cast<uint32_t>(i + 1);
    memAppendDA(&items, &it);
  }
  FDA data{};
  memInitFDA(&data, dataBytes + 64, false);
  std::string bytes(dataBytes > 12 ? dataBytes - 12 : 0, 'd');
  // Twelve bytes are left for what the store adds to an entry: asking for 500 gives 488 bytes of
  // text, and WhatACatalogCounts expects the full 500.
  memAFDae(&data, 1, 1, static_cast<uint32_t>(bytes.size()), bytes.data());
  // Items and data pass to the header here, so they are not freed. The tick is set afterwards to
  // give the catalog its chosen age.
  dbInstallCatData(dbGetCatPtr(catId), items, data, blobIndex{});
  dbGetCatPtr(catId)->lastUseTick = tick;
  return catId;
}

bool loaded(uint32_t catId) { return dbCatDataCounts(dbGetCatPtr(catId)); }

// Globals, because the hooks that read them are lambdas without captures and cannot hold a
// reference to the test.
std::atomic<uint32_t> g_now{100000};
std::set<uint32_t> g_withEvents;

// The database's tick source and event data under the test's control.
struct quotaWorld {
  // As a member it exists before the constructor body runs and is destroyed after the destructor
  // body, so the hooks are gone before the storage is.
  dbTestStorage storage;
  quotaWorld() {
    g_now = 100000;
    g_withEvents.clear();
    dbSetTickSource([] { return g_now.load(); });
    dbModuleHooks m{};
    m.catHasEvents = [](uint32_t catId) { return g_withEvents.count(catId) != 0; };
    dbSetModuleHooks(&m);
    // The byte total is shared by all tests, so it starts at 0 for the sums they expect.
    dbSetCatDataBytes(0);
    lsSetMemQuota(40);
  }
  ~quotaWorld() {
    dbSetTickSource(nullptr);
    dbSetModuleHooks(nullptr);
    lsSetMemBase(0x10000000);
  }
};

TEST(MemoryQuota, TheQuotaFromTheBaseAndThePercentage) {
  logCapture log(2);
  optSetInt(prfMemUsage, 40);
  lsInitMemQuota();
  EXPECT_TRUE(log.has("MEMORY: memQuota initialized...:"));
  lsSetMemBase(16ull << 30);
  // The division by 100 comes first: 17,179,869,184 / 100 gives 171,798,691, and 40 times that is
  // 6,871,947,640. Multiplying first would give 6,871,947,673.
  EXPECT_EQ(lsMemQuota(), 6871947640u);
  struct row {
    int16_t percent;
    // Values outside 10 to 80 are ignored when set, so 9 and 81 leave the 40 in effect.
    int16_t inEffect;
  } rows[] = {{9, 40}, {81, 40}, {10, 10}, {80, 80}, {40, 40}};
  for (const auto& r : rows) {
    lsSetMemQuota(r.percent);
    EXPECT_EQ(lsMemPercent(), r.inEffect) << r.percent;
    EXPECT_EQ(lsMemQuota(), uint64_t(r.inEffect) * ((16ull << 30) / 100)) << r.percent;
  }
  EXPECT_TRUE(log.has("new memQuota set...:"));
  // Stored percentages outside the range are held to it.
  for (auto [stored, inEffect] : {std::pair{0u, 10}, {200u, 80}, {0xFFFFFFFBu, 10}, {25u, 25}}) {
    // Unlike lsSetMemQuota, reading the option clamps: 0 becomes 10 and 200 becomes 80. 0xFFFFFFFB
    // is -5 as a signed number and so ends at 10, not at 80.
    optSetInt(prfMemUsage, stored);
    lsInitMemQuota();
    EXPECT_EQ(lsMemPercent(), inEffect) << stored;
    EXPECT_GT(lsMemQuota(), 0u);
  }
  // Puts the preference back, since it outlives this test.
  optSetInt(prfMemUsage, 40);
}

TEST(MemoryQuota, WhatACatalogCounts) {
  quotaWorld w;
  CatHeader h = dbTestHeader();
  const uint32_t headerOnly = dbTestAdd(h);
  const uint32_t full = loadedCatalog(10, 500, 1);
  uint64_t size = 0;
  EXPECT_EQ(lsCatalogMemSize(headerOnly, &size), stOk);
  EXPECT_EQ(size, 400u);
  EXPECT_EQ(lsCatalogMemSize(full, &size), stOk);
  EXPECT_EQ(size, 10u * 36 + 500);
  EXPECT_EQ(lsCatalogMemSize(12345, &size), stNotFound);
  // The check adds the named catalog's bytes to the total, 360 + 500 = 860, while dbNoCatalog adds
  // nothing.
  lsCheckMemQuota(full);
  lsCheckMemQuota(dbNoCatalog);
  EXPECT_EQ(dbCatDataBytes(), 860u);
}

TEST(MemoryQuota, PassingTheQuotaUnloadsTheLongestIdleFirstButNeverTheNewcomer) {
  quotaWorld w;
  logCapture log(2);
  lsSetMemBase(100 * 1000);  // 40 % of it: 40,000 bytes
  ASSERT_EQ(lsMemPercent(), 40);
  // Idle 90,000 ms, 50,000 ms and 10,000 ms; every one of 30,000 + 36 bytes.
  const uint32_t oldest = loadedCatalog(1, 30000, 10000);
  const uint32_t middle = loadedCatalog(1, 30000, 50000);
  const uint32_t recent = loadedCatalog(1, 30000, 90000);
  // loadedCatalog does not count its bytes, so the total is set by hand: two times 30,036. The
  // check adds the newcomer's 30,036, which makes 90,108.
  dbSetCatDataBytes(60072);
  const uint32_t newcomer = loadedCatalog(1, 30000, 100000);
  // 90,108 held: 50,108 above the quota, so at least 140,108 must go.
  lsCheckMemQuota(newcomer);
  EXPECT_TRUE(log.has("need to clean up memory"));
  EXPECT_FALSE(loaded(oldest));
  EXPECT_FALSE(loaded(middle));
  EXPECT_FALSE(loaded(recent));
  EXPECT_TRUE(loaded(newcomer));

  // The next one: the newcomer (now loaded in an earlier tick) goes, the one
  // loaded in this tick stays.
  g_now = 100001;
  const uint32_t again = loadedCatalog(1, 30000, 100001);
  const uint32_t sameTick = loadedCatalog(1, 100, 100001);
  // Far more than the 40,000 allowed, so the two catalogs of this tick stay because of their tick
  // and not because enough had been freed.
  dbSetCatDataBytes(200000);
  lsCheckMemQuota(again);
  EXPECT_FALSE(loaded(newcomer));
  EXPECT_TRUE(loaded(again));
  EXPECT_TRUE(loaded(sameTick));
  EXPECT_TRUE(log.has("catalog unloaded"));
}

TEST(MemoryQuota, ReleaseUnloadsEveryIdleCatalogWithoutEventData) {
  quotaWorld w;
  const uint32_t idle = loadedCatalog(3, 100, 10);
  const uint32_t kept = loadedCatalog(3, 100, 10);
  dbCatSetUse(kept, true, catUseKeepLoaded);
  const uint32_t shown = loadedCatalog(3, 100, 10);
  dbCatSetUse(shown, true, catUseShown);
  const uint32_t events = loadedCatalog(3, 100, 10);
  g_withEvents.insert(events);
  // One with changes, saved before it goes.
  const std::string folder = testenv::freshDir("root");
  // The changed catalog needs a real folder to be saved into before it is unloaded.
  dbTestRootFolder(folder);
  const uint32_t changed = loadedCatalog(3, 100, 10);
  dbCatMarkChanged(changed, catChangedItemData);
  // Zero bytes asks for every idle catalog to go, not for nothing to be done.
  lsFreeMemory(0, 0);
  EXPECT_FALSE(loaded(idle));
  EXPECT_FALSE(loaded(kept));  // only kept loaded since the start: idle
  EXPECT_TRUE(loaded(shown));
  EXPECT_TRUE(loaded(events));
  EXPECT_FALSE(loaded(changed));
  EXPECT_EQ(dbCatChangedFlags(changed), 0);
  const std::string file = dbCatEntry(changed, ceFileName);
  ASSERT_FALSE(file.empty());
  // Longer than the 200 bytes of the larger header, so more than a bare header was written.
  EXPECT_GT(testenv::readFile(folder + "/" + file).size(), 200u);
}

TEST(MemoryQuota, TheUnloadOrder) {
  quotaWorld w;
  const uint32_t a = loadedCatalog(1, 20, 50000);  // idle 50,000
  const uint32_t b = loadedCatalog(1, 20, 10000);  // idle 90,000
  const uint32_t c = loadedCatalog(1, 20, 90000);  // idle 10,000, with events
  g_withEvents.insert(c);
  const uint32_t d = loadedCatalog(1, 20, 50000);
  // lsUnloadOrder compares positions in the catalog list, not ids, so ids are translated first.
  auto position = [](uint32_t catId) {
    auto all = dbCatSnapshot();
    for (uint32_t i = 0; i < all.size(); ++i)
      if (all[i]->catalogId == catId) return i;
    return 0xFFFFFFFFu;
  };
  // A result of -1 means that the first one goes first: b has been idle for 90,000 ms, a for
  // 50,000.
  EXPECT_EQ(lsUnloadOrder(position(b), position(a)), -1);
  EXPECT_EQ(lsUnloadOrder(position(a), position(b)), 1);
  EXPECT_EQ(lsUnloadOrder(position(a), position(d)), 0);
  EXPECT_EQ(lsUnloadOrder(position(c), position(a)), 1);  // event data last
  EXPECT_EQ(lsUnloadOrder(position(a), position(c)), -1);

  DA shuffled{};
  ASSERT_EQ(dbShuffledCatIndexes(&shuffled), stOk);
  // The order is random by design, so the positions are compared as a set.
  std::set<uint32_t> positions;
  for (uint64_t i = 0; i < shuffled.count; ++i) positions.insert(*static_cast<uint32_t*>(memAtDA(&shuffled, i)));
  EXPECT_EQ(positions, (std::set<uint32_t>{0, 1, 2, 3}));
  memFreeDA(&shuffled);
}

// Two threads read a preview of one catalog: the first to end leaves the
// mark to the other, so a quota run between them keeps the catalog loaded.
TEST(MemoryQuota, APreviewMarkOfTwoReadersKeepsTheCatalogUntilBothEnd) {
  quotaWorld w;
  const uint32_t catId = loadedCatalog(100, 2000, 5);
  // One semaphore for each step, so both threads hold their marks before the first ends, and the
  // quota run falls between the two ends without any sleeping.
  std::binary_semaphore firstHolds{0}, secondHolds{0}, firstEnds{0}, firstEnded{0}, secondEnds{0};
  std::thread first([&] {
    dbCatUseMark m(catId, catUsePreview);
    firstHolds.release();
    firstEnds.acquire();
    // Given back by hand while the thread lives on; the destructor must not take off a second mark
    // later.
    m.release();
    firstEnded.release();
  });
  std::thread second([&] {
    dbCatUseMark m(catId, catUsePreview);
    secondHolds.release();
    secondEnds.acquire();
  });
  firstHolds.acquire();
  secondHolds.acquire();
  EXPECT_EQ(dbCatMarkCounts(catId).preview, 2u);
  firstEnds.release();
  firstEnded.acquire();
  EXPECT_TRUE(dbCatUseFlags(catId) & catUsePreview);
  lsFreeMemory(0, 0);
  EXPECT_TRUE(loaded(catId));
  secondEnds.release();
  // The second mark is released by its destructor as the thread ends, so both joins must come
  // before the flags are expected to be 0.
  second.join();
  first.join();
  EXPECT_EQ(dbCatUseFlags(catId), 0);
  lsFreeMemory(0, 0);
  EXPECT_FALSE(loaded(catId));
}

}  // namespace
