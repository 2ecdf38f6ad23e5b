#include <gtest/gtest.h>

#include <map>
#include <random>
#include <semaphore>
#include <sstream>
#include <set>
#include <thread>

#include "catalogfiles/catalogFile.h"
#include "catalogfilesFixtures_test.h"
#include "database/dbFieldIds.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemIptc.h"
#include "database/dbRename.h"
#include "database/dbTokenParents.h"
#include "database/tokenEngine.h"
#include "database/dbUnload.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"

namespace {

// A catalog in the list with n items and dataBytes of item data in memory,
// loaded at the tick.
uint32_t loadedCatalog(uint64_t n, uint32_t dataBytes, uint32_t tick) {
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
  memAFDae(&data, 1, 1, static_cast<uint32_t>(bytes.size()), bytes.data());
  dbInstallCatData(dbGetCatPtr(catId), items, data, blobIndex{});
  dbGetCatPtr(catId)->lastUseTick = tick;
  return catId;
}

bool loaded(uint32_t catId) { return dbCatDataCounts(dbGetCatPtr(catId)); }

std::atomic<uint32_t> g_now{100000};
std::set<uint32_t> g_withEvents;

// The database's tick source and event data under the test's control.
struct quotaWorld {
  dbTestStorage storage;
  quotaWorld() {
    g_now = 100000;
    g_withEvents.clear();
    dbSetTickSource([] { return g_now.load(); });
    dbModuleHooks m{};
    m.catHasEvents = [](uint32_t catId) { return g_withEvents.count(catId) != 0; };
    dbSetModuleHooks(&m);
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
  EXPECT_EQ(lsMemQuota(), 6871947640u);
  struct row {
    int16_t percent;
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
    optSetInt(prfMemUsage, stored);
    lsInitMemQuota();
    EXPECT_EQ(lsMemPercent(), inEffect) << stored;
    EXPECT_GT(lsMemQuota(), 0u);
  }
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
  dbTestRootFolder(folder);
  const uint32_t changed = loadedCatalog(3, 100, 10);
  dbCatMarkChanged(changed, catChangedItemData);
  lsFreeMemory(0, 0);
  EXPECT_FALSE(loaded(idle));
  EXPECT_FALSE(loaded(kept));  // only kept loaded since the start: idle
  EXPECT_TRUE(loaded(shown));
  EXPECT_TRUE(loaded(events));
  EXPECT_FALSE(loaded(changed));
  EXPECT_EQ(dbCatChangedFlags(changed), 0);
  const std::string file = dbCatEntry(changed, ceFileName);
  ASSERT_FALSE(file.empty());
  EXPECT_GT(testenv::readFile(folder + "/" + file).size(), 200u);
}

TEST(MemoryQuota, TheUnloadOrder) {
  quotaWorld w;
  const uint32_t a = loadedCatalog(1, 20, 50000);  // idle 50,000
  const uint32_t b = loadedCatalog(1, 20, 10000);  // idle 90,000
  const uint32_t c = loadedCatalog(1, 20, 90000);  // idle 10,000, with events
  g_withEvents.insert(c);
  const uint32_t d = loadedCatalog(1, 20, 50000);
  auto position = [](uint32_t catId) {
    auto all = dbCatSnapshot();
    for (uint32_t i = 0; i < all.size(); ++i)
      if (all[i]->catalogId == catId) return i;
    return 0xFFFFFFFFu;
  };
  EXPECT_EQ(lsUnloadOrder(position(b), position(a)), -1);
  EXPECT_EQ(lsUnloadOrder(position(a), position(b)), 1);
  EXPECT_EQ(lsUnloadOrder(position(a), position(d)), 0);
  EXPECT_EQ(lsUnloadOrder(position(c), position(a)), 1);  // event data last
  EXPECT_EQ(lsUnloadOrder(position(a), position(c)), -1);

  DA shuffled{};
  ASSERT_EQ(dbShuffledCatIndexes(&shuffled), stOk);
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
  std::binary_semaphore firstHolds{0}, secondHolds{0}, firstEnds{0}, firstEnded{0}, secondEnds{0};
  std::thread first([&] {
    dbCatUseMark m(catId, catUsePreview);
    firstHolds.release();
    firstEnds.acquire();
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
  second.join();
  first.join();
  EXPECT_EQ(dbCatUseFlags(catId), 0);
  lsFreeMemory(0, 0);
  EXPECT_FALSE(loaded(catId));
}

// ---- readers, edits and the quota on one catalog --------------------------------------------

constexpr uint64_t kWalkItems = 200000;
constexpr uint64_t kChunksPerWalk = (kWalkItems + dbLockChunk - 1) / dbLockChunk;
constexpr int kWalkers = 4;

// Items each walker has walked over all its walks, and where they stood the
// moment the editor's request for the lock joined its queue.
std::atomic<uint64_t> g_walked[kWalkers];
uint64_t g_atQueue[kWalkers];
std::thread::id g_editor;

uint64_t chunkOrdinal(uint64_t walked) {
  return walked / kWalkItems * kChunksPerWalk + walked % kWalkItems / dbLockChunk;
}

void editorQueued(void*) {
  if (std::this_thread::get_id() != g_editor) return;
  for (int k = 0; k < kWalkers; ++k) g_atQueue[k] = g_walked[k].load();
}

// One walk: every id once, ascending; a digest of the records.
struct walkCheck {
  std::atomic<uint64_t>* walked;
  uint64_t count = 0;
  uint32_t last = 0;
  bool ordered = true;
  uint64_t digest = 1469598103934665603ull;
};

bool checkItem(const itemInfo& r, void* ctx) {
  auto* w = static_cast<walkCheck*>(ctx);
  if (r.itemId <= w->last) w->ordered = false;
  w->last = r.itemId;
  ++w->count;
  const auto* b = reinterpret_cast<const uint8_t*>(&r);
  for (size_t i = 0; i < sizeof r; ++i) w->digest = (w->digest ^ b[i]) * 1099511628211ull;
  w->walked->fetch_add(1, std::memory_order_relaxed);
  return true;
}

// Walkers that walk the catalog again and again until stopped.
struct walkers {
  std::atomic<bool> stop{false};
  std::atomic<int> badWalks{0};
  std::atomic<uint64_t> walks{0};
  std::atomic<uint64_t> lastDigest{0};
  std::vector<std::thread> threads;
  walkers(uint32_t catId) {
    for (int k = 0; k < kWalkers; ++k)
      threads.emplace_back([this, catId, k] {
        while (!stop) {
          walkCheck w{&g_walked[k]};
          const uint64_t before = g_walked[k].load();
          const statusCode st = dbWalkItems(catId, checkItem, &w);
          // A walk stands for whole walks in the positions.
          g_walked[k].store(before + kWalkItems);
          if (st != stOk || w.count != kWalkItems || !w.ordered) ++badWalks;
          lastDigest = w.digest;
          ++walks;
        }
      });
  }
  void join() {
    stop = true;
    for (auto& t : threads) t.join();
    threads.clear();
  }
  ~walkers() { join(); }
};

// What the second reader finds in the file of the entries asked for.
std::map<std::string, std::string> readBack(const std::string& file, const std::vector<std::string>& wanted,
                                            std::string* itemBlock) {
  std::vector<std::string> argv{ORV_PYTHON, ORV_CATALOG_READER, file};
  argv.insert(argv.end(), wanted.begin(), wanted.end());
  std::string out;
  EXPECT_EQ(testenv::run(argv, &out), 0) << out.substr(0, 400);
  std::map<std::string, std::string> fields;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  const std::string bytes = testenv::readFile(file);
  const uint64_t at = std::stoull(fields["itemBlock"]), n = std::stoull(fields["itemCount"]) * sizeof(itemInfo);
  *itemBlock = at + n <= bytes.size() ? bytes.substr(at, n) : std::string();
  return fields;
}

std::string hexOf(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) (s += digits[p[i] >> 4]) += digits[p[i] & 15];
  return s;
}

// Four threads walk a 200,000-item catalog while this thread, the user
// interface's, renames items, sets IPTC texts and positions and runs the
// quota: every walk sees each item once, no edit waits for more than one
// chunk of any walk, a save while the readers read completes with what they
// saw, and every edit is in the file.
TEST(MemoryQuota, FourWalkersEditsAndTheQuotaOnOneCatalog) {
  quotaWorld world;
  const uint32_t catId = cftest::savedCatalog(false, kWalkItems - 1, false, "Walked");
  ASSERT_EQ(dbCatDataCounts(dbGetCatPtr(catId)), true);
  // Read anew from its file by the first walk.
  ASSERT_EQ(dbUnloadCatalog(catId, false, false, nullptr), stOk);
  const uint32_t idle = loadedCatalog(1000, 4000, 5);

  for (auto& w : g_walked) w = 0;
  g_editor = std::this_thread::get_id();
  dbSetCatWriterQueued(editorQueued);
  std::map<uint32_t, std::string> names, positions;
  std::map<uint32_t, std::u16string> altTexts;
  uint64_t longestWait = 0, waitedEdits = 0;
  {
    walkers readers(catId);
    while (readers.walks.load() < kWalkers) std::this_thread::yield();  // loaded, all walking
    std::mt19937 random(68);
    for (int e = 0; e < 300; ++e) {
      // Only this thread's quota runs unload it: the walkers load it again.
      while (!dbCatDataCounts(dbGetCatPtr(catId))) std::this_thread::yield();
      const uint32_t item = 2 + random() % uint32_t(kWalkItems - 1);
      const Token t = tokenItem(catId, item);
      dbCatWriteLock hold(catId);
      uint64_t wait = 0;
      for (int k = 0; k < kWalkers; ++k)
        wait = std::max(wait, chunkOrdinal(g_walked[k].load()) - chunkOrdinal(g_atQueue[k]));
      longestWait = std::max(longestWait, wait);
      waitedEdits += wait != 0;
      switch (e % 3) {
        case 0: {
          const std::string name = "renamed_" + std::to_string(e) + ".JPG";
          strBlock text = strFromUtf8(name);
          const statusCode st = dbRenameItemFile(t, fieldName, text, true);
          memFreeDA(&text);
          ASSERT_EQ(st, stOk) << item;
          names[item] = name;
          break;
        }
        case 1: {
          const std::u16string alt = u"alt text " + std::u16string(1, char16_t(u'A' + e % 26));
          ASSERT_EQ(dbSetItemIptcText(catId, item, fieldAltText, strFromView(alt, true)), stOk) << item;
          altTexts[item] = alt;
          break;
        }
        default: {
          uint8_t gps[24];
          for (size_t i = 0; i < sizeof gps; ++i) gps[i] = uint8_t(e + i);
          ASSERT_EQ(dbSetItemGps(t, ieExif, gps, sizeof gps), stOk) << item;
          positions[item] = hexOf(gps, sizeof gps);
          break;
        }
      }
      hold.release();
      if (e % 25 == 0) {
        g_now += 1000;
        lsFreeMemory(0, 0);
      }
    }
    readers.join();
    EXPECT_EQ(readers.badWalks.load(), 0);
    EXPECT_GT(readers.walks.load(), uint64_t(kWalkers));
  }
  dbSetCatWriterQueued(nullptr);
  EXPECT_LE(longestWait, 1u);
  EXPECT_GT(waitedEdits, 0u);  // the walkers were inside a chunk for some edits
  EXPECT_FALSE(dbCatDataCounts(dbGetCatPtr(idle)));  // the quota ran

  // A save while readers read: it completes and writes what they see.
  uint64_t seen = 0;
  {
    walkers readers(catId);
    while (readers.walks.load() < kWalkers) std::this_thread::yield();
    EXPECT_NE(dbCatChangedFlags(catId), 0);
    EXPECT_EQ(dbSaveCatalog(catId, nullptr), stOk);
    EXPECT_EQ(dbCatChangedFlags(catId), 0);
    readers.join();
    EXPECT_EQ(readers.badWalks.load(), 0);
    seen = readers.lastDigest.load();
  }

  std::vector<std::string> wanted;
  for (const auto& [item, name] : names) wanted.push_back(std::to_string(item) + ":" + std::to_string(ieName));
  for (const auto& [item, alt] : altTexts) wanted.push_back(std::to_string(item) + ":" + std::to_string(ieTagged));
  for (const auto& [item, gps] : positions) wanted.push_back(std::to_string(item) + ":" + std::to_string(ieExif));
  std::string itemBlock;
  const auto file = readBack(cftest::pathOf(catId), wanted, &itemBlock);
  EXPECT_EQ(file.at("itemCount"), std::to_string(kWalkItems));
  walkCheck digest{&g_walked[0]};
  for (size_t at = 0; at + sizeof(itemInfo) <= itemBlock.size(); at += sizeof(itemInfo)) {
    itemInfo r;
    std::memcpy(&r, itemBlock.data() + at, sizeof r);
    checkItem(r, &digest);
  }
  EXPECT_EQ(digest.count, kWalkItems);
  EXPECT_EQ(digest.digest, seen);
  auto entry = [&](uint32_t item, uint32_t type) {
    auto it = file.find("entry." + std::to_string(item) + "." + std::to_string(type));
    return it == file.end() ? std::string("(missing)") : it->second;
  };
  for (const auto& [item, name] : names)
    EXPECT_EQ(entry(item, ieName), hexOf(reinterpret_cast<const uint8_t*>(name.data()), name.size())) << item;
  for (const auto& [item, gps] : positions) EXPECT_EQ(entry(item, ieExif), gps) << item;
  for (const auto& [item, alt] : altTexts) {
    strBlock text = dbItemSubText(catId, item, tvAltText);
    EXPECT_EQ(strView(text), alt) << item;
    memFreeDA(&text);
    uint8_t* data = nullptr;
    uint32_t n = 0;
    ASSERT_EQ(dbItemData(catId, item, ieTagged, &data, &n), stOk);
    EXPECT_EQ(entry(item, ieTagged), hexOf(data, n)) << item;
    std::free(data);
  }
}

}  // namespace
