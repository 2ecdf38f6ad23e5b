// Walks of the catalog database beside plain loops over the same facts:
// - verifying every catalog of 10,000 (the UUID test of each against all
//   others, the checksum and the shares), beside finding duplicate UUID
//   checksums through a sorted copy; one pair of the catalogs shares a UUID
//   written once in upper and once in mixed case, and every verification
//   must name both as not unique;
// - finding a file by name and created date in a catalog of 100,000 items
//   (one a minute, so that the two hours around a date hold 121 items), with
//   a lookup context and through the date-sorted table directly, beside a
//   sorted vector of dates and names asked the same question (the three
//   dates in their order, names ignoring case) by binary searches and by a
//   walk from the earlier hour, and beside the vector's place of the date
//   alone; every answer is checked against the item that was looked for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "benchFolder.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatEvents.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbWalks.h"
#include "rounds.h"

namespace {

const uint32_t kCatalogs = benchSize(10000u, 200u);
const uint32_t kItems = benchSize(100000u, 2000u);
constexpr uint32_t kFirstDate = 30000000;  // minutes
constexpr uint32_t kLookUps = 4096;

// Logging level 1 (so that the verification's "not unique" lines are
// built and reach the tap below), every other option 0.
std::atomic<uint32_t> g_notUnique{0};
void installPrefs() {
  static prefsUpcalls p{};
  p.getInt = [](uint32_t id) -> int32_t { return id == prfLoggingLevel ? 1 : 0; };
  setPrefsUpcalls(&p);
  logSetTap([](const char* line, size_t len) {
    if (std::string_view(line, len).find("UUID is NOT unique") != std::string_view::npos) ++g_notUnique;
  });
}

std::string randomUuid(std::mt19937& g) {
  std::string uuid = "{";
  for (int k = 0; k < 32; ++k) {
    uuid += "0123456789ABCDEF"[g() % 16];
    if (k == 7 || k == 11 || k == 15 || k == 19) uuid += '-';
  }
  return uuid + '}';
}

struct world {
  std::vector<uint32_t> ids, sums;  // the catalogs and their UUID checksums, for the reference
  uint32_t eventsCat = 0;
  struct lookUp {
    uint32_t created;
    std::u16string name;
    uint32_t itemId;
  };
  std::vector<lookUp> lookUps;
  std::vector<std::pair<uint32_t, std::u16string>> sortedNames;  // the reference's vector
  catEventContext context{0};
  DA sorted{};  // the context's date-sorted table
  std::string failure;
};

std::u16string itemName(uint32_t i) {
  char b[32];
  std::snprintf(b, sizeof b, "IMG_%07u.JPG", i);
  return std::u16string(b, b + std::strlen(b));
}

world make() {
  installPrefs();
  world w;
  std::mt19937 g(11);
  dbInitCatList();
  std::string twin;
  for (uint32_t i = 0; i < kCatalogs; ++i) {
    CatHeader h{};
    h.catalogId = dbNextCatalogId();
    h.format = 4;
    h.fileAccess = 4;
    h.catFileSize = 100000 + i;
    h.itemInfoSize = 36;
    h.itemCount = i;
    h.createdBy = h.modifiedBy = 0x57070807;
    std::string uuid = randomUuid(g);
    // The last catalog repeats the first one's UUID in mixed case.
    if (i == 0) twin = uuid;
    if (i + 1 == kCatalogs)
      for (size_t k = 0; k < twin.size(); ++k) uuid[k] = k % 2 ? char(std::tolower(uint8_t(twin[k]))) : twin[k];
    FDA texts{};
    memInitFDA(&texts, 64, false);
    memAFDae(&texts, h.catalogId, ceUuid, static_cast<uint32_t>(uuid.size()), uuid.data());
    if (dbAddCatalog(h, &texts) != stOk) {
      w.failure = "a catalog was not added";
      return w;
    }
    w.ids.push_back(h.catalogId);
    w.sums.push_back(dbUUIDChecksum(uuid));
  }
  dbCatNamesLoaded();  // the store indexed, as after reading the catalog folder

  // The catalog of the look-ups: item i made at minute kFirstDate + i.
  CatHeader h{};
  h.catalogId = dbNextCatalogId();
  h.format = 4;
  h.flags = catFlagUtf8Texts;
  h.fileAccess = 4;
  h.catFileSize = 1;
  h.itemInfoSize = sizeof(itemInfo);
  FDA texts{};
  memInitFDA(&texts, 64, false);
  memAFDae(&texts, h.catalogId, ceUuid, 6, "{none}");
  memInitDA(&h.itemTable, sizeof(itemInfo), kItems, true);
  memInitFDA(&h.itemData, uint64_t(kItems) * 32, false);
  // Stored in another order than by date, as catalogs are.
  std::vector<uint32_t> dates(kItems);
  for (uint32_t i = 0; i < kItems; ++i) dates[i] = kFirstDate + i;
  std::shuffle(dates.begin(), dates.end(), g);
  for (uint32_t i = 1; i <= kItems; ++i) {
    const itemInfo r{i, 0, 1000, 0, 0, 0, dates[i - 1], dates[i - 1]};
    memAppendDA(&h.itemTable, &r);
    const std::string name = strViewToUtf8(itemName(i));
    memAFDae(&h.itemData, i, ieName, static_cast<uint32_t>(name.size()), name.data());
    w.sortedNames.emplace_back(dates[i - 1], itemName(i));
  }
  h.itemCount = kItems;
  h.fileCount = kItems;
  memIndexFDA(&h.itemData, 0);
  if (dbAddCatalog(h, &texts) != stOk) {
    w.failure = "the look-ups' catalog was not added";
    return w;
  }
  w.eventsCat = h.catalogId;
  std::sort(w.sortedNames.begin(), w.sortedNames.end());
  for (uint32_t k = 0; k < kLookUps; ++k) {
    const uint32_t i = 1 + g() % kItems;
    w.lookUps.push_back({dates[i - 1], itemName(i), i});
  }
  // The context's copy made, and every answer checked once.
  for (const world::lookUp& l : w.lookUps)
    if (dbCatEvents(w.eventsCat, l.name, l.created, &w.context, dbNoItem) != l.itemId) {
      w.failure = "a look-up found another item";
      return w;
    }
  w.sorted = dbCatEventsRecord(w.eventsCat, w.context.contextId).table;
  if (w.sorted.count != kItems) w.failure = "the context holds no sorted copy";
  return w;
}

world& db() {
  static world w = make();
  return w;
}

bool ready(benchmark::State& state) {
  if (db().failure.empty()) return true;
  state.SkipWithError(db().failure.c_str());
  return false;
}

void BM_catVerify(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    g_notUnique = 0;
    catVerify();
    if (g_notUnique != 2) {
      state.SkipWithError("the shared UUID was not found on both catalogs");
      return;
    }
  }
  for (uint32_t i = 0; i < kCatalogs; ++i)
    if (dbCatUUIDSum(db().ids[i]) != db().sums[i]) {
      state.SkipWithError("a kept UUID checksum differs from the UUID's");
      return;
    }
  state.SetItemsProcessed(state.iterations() * kCatalogs);
}
BENCHMARK(BM_catVerify)->Unit(benchmark::kMillisecond)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 7); });

// The reference: the uniqueness of the same checksums through a sorted copy.
void BM_plainUnique(benchmark::State& state) {
  if (!ready(state)) return;
  const std::vector<uint32_t>& sums = db().sums;
  for (auto _ : state) {
    std::vector<uint32_t> v = sums;
    std::sort(v.begin(), v.end());
    if (std::adjacent_find(v.begin(), v.end()) == v.end()) {
      state.SkipWithError("the shared checksum was not found");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kCatalogs);
}
BENCHMARK(BM_plainUnique)->Unit(benchmark::kMillisecond)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 7); });

void BM_eventsLookUp(benchmark::State& state) {
  if (!ready(state)) return;
  world& w = db();
  uint32_t k = 0;
  for (auto _ : state) {
    const world::lookUp& l = w.lookUps[k++ % kLookUps];
    if (dbCatEvents(w.eventsCat, l.name, l.created, &w.context, dbNoItem) != l.itemId) {
      state.SkipWithError("a look-up found another item");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_eventsLookUp)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 7); });

void BM_eventsSearch(benchmark::State& state) {
  if (!ready(state)) return;
  world& w = db();
  FDA* store = &dbGetCatPtr(w.eventsCat)->itemData;
  uint32_t k = 0;
  for (auto _ : state) {
    const world::lookUp& l = w.lookUps[k++ % kLookUps];
    if (dbCatEventsSearch(w.sorted, w.eventsCat, l.created, l.name, store) != l.itemId) {
      state.SkipWithError("a search found another item");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_eventsSearch)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 7); });

// The reference of the look-ups: the same question put to a sorted vector
// of dates and names. As ours it tests the three dates in their order (an
// hour earlier, the date, an hour later), each date's place found by a
// binary search, and compares the names of the records of each date,
// ignoring case (ASCII, as the names are), until one matches.
bool sameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    const char16_t x = a[k] >= u'a' && a[k] <= u'z' ? char16_t(a[k] - 32) : a[k];
    const char16_t y = b[k] >= u'a' && b[k] <= u'z' ? char16_t(b[k] - 32) : b[k];
    if (x != y) return false;
  }
  return true;
}

void BM_sortedVector(benchmark::State& state) {
  if (!ready(state)) return;
  world& w = db();
  const auto& v = w.sortedNames;
  uint32_t k = 0;
  for (auto _ : state) {
    const world::lookUp& l = w.lookUps[k++ % kLookUps];
    uint32_t found = 0;
    for (int64_t shift : {-60, 0, 60}) {
      const int64_t d = int64_t(l.created) + shift;
      if (d < 0 || d > int64_t(UINT32_MAX)) continue;
      auto it = std::lower_bound(v.begin(), v.end(), uint32_t(d), [](const auto& e, uint32_t x) { return e.first < x; });
      for (; it != v.end() && it->first == uint32_t(d) && !found; ++it)
        if (sameIgnoringCase(it->second, l.name)) found = uint32_t(it - v.begin()) + 1;
      if (found) break;
    }
    if (!found || v[found - 1].first != l.created || v[found - 1].second != l.name) {
      state.SkipWithError("the vector does not hold the look-up");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_sortedVector)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 7); });

// The same, as the shortest plain road: one binary search for the earlier
// hour, then the records walked forward to the later one.
void BM_sortedVectorWalk(benchmark::State& state) {
  if (!ready(state)) return;
  world& w = db();
  const auto& v = w.sortedNames;
  uint32_t k = 0;
  for (auto _ : state) {
    const world::lookUp& l = w.lookUps[k++ % kLookUps];
    const uint32_t from = l.created >= 60 ? l.created - 60 : 0;
    const uint64_t to = uint64_t(l.created) + 60;
    uint32_t found = 0;
    for (auto it = std::lower_bound(v.begin(), v.end(), from, [](const auto& e, uint32_t x) { return e.first < x; });
         it != v.end() && it->first <= to; ++it) {
      const int64_t d = int64_t(it->first) - int64_t(l.created);
      if ((d == 0 || d == 60 || d == -60) && sameIgnoringCase(it->second, l.name)) {
        found = uint32_t(it - v.begin()) + 1;
        break;
      }
    }
    if (!found || v[found - 1].first != l.created || v[found - 1].second != l.name) {
      state.SkipWithError("the vector does not hold the look-up");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_sortedVectorWalk)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 7); });

// The look-up's reference as it was: the date's place alone and its name
// compared with case, kept to show the cost of the earlier hour's record.
void BM_sortedVectorOneDate(benchmark::State& state) {
  if (!ready(state)) return;
  world& w = db();
  const auto& v = w.sortedNames;
  uint32_t k = 0;
  for (auto _ : state) {
    const world::lookUp& l = w.lookUps[k++ % kLookUps];
    auto it = std::lower_bound(v.begin(), v.end(), l.created, [](const auto& e, uint32_t d) { return e.first < d; });
    if (it == v.end() || it->first != l.created || it->second != l.name) {
      state.SkipWithError("the vector does not hold the look-up");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_sortedVectorOneDate)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 7); });

}  // namespace

BENCH_MAIN_INTERLEAVED()
