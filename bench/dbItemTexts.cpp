// Item field texts and finding items by name and date, in a catalog of
// 1,001,000 items (1,000 folders at the top, 1,000 pictures in each, created
// a minute apart):
// - dbItemFieldText over 100,000 items for the name (1), the folder's path
//   (6), the kind (17), the size (105), the created date (116), an IPTC text
//   (2000, which without a registered reader falls back to the record) and
//   an EXIF text (3100); beside the name's UTF-8 bytes turned into a string
//   from a plain vector.
// - 1,000,000 look-ups by name and date with one context, after the one
//   sort of the catalog's items; beside std::lower_bound over a sorted
//   vector of the dates with the same name compare.
// - 1,000 look-ups by name only (a walk of the catalog's names).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "core/stringEngine.h"
#include "database/dbCatEvents.h"
#include "database/dbItemData.h"
#include "database/dbItemTexts.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"

namespace {

// 1,000 folders of 1,000 pictures; 10 of 20 in a smoke run.
const uint32_t kFolders = benchSize(1000u, 10u), kFilesEach = benchSize(1000u, 20u);
// The items rendered, the look-ups by name and date.
const size_t kRendered = benchSize<size_t>(100000, 100), kLookUps = benchSize<size_t>(1000000, 1000);
const int64_t kIterations = benchSize<int64_t>(3, 1);
constexpr uint32_t kFirstDate = 30000000;

struct fixtureData {
  uint32_t catId = 0;
  std::vector<std::string> names;  // by item id - 1
  std::vector<uint32_t> created;   // by item id - 1
};

const fixtureData& fixture() {
  static fixtureData d = [] {
    fixtureData out;
    dbInitCatList();
    dbInitCatFldList();
    dbTestRootFolder("/home/user/Catalogs");
    CatHeader h = dbTestHeader();
    const uint64_t n = kFolders + uint64_t(kFolders) * kFilesEach;
    memInitDA(&h.itemTable, sizeof(itemInfo), n, true);
    memInitFDA(&h.itemData, n * 40, false);
    auto add = [&](const itemInfo& r, const std::string& name) {
      memAppendDA(&h.itemTable, &r);
      memAFDae(&h.itemData, r.itemId, ieName, static_cast<uint32_t>(name.size()), name.data());
      out.names.push_back(name);
      out.created.push_back(r.created);
    };
    uint32_t next = 1;
    for (uint32_t f = 0; f < kFolders; ++f)
      add({next++, 0, 0, itemFlagFolder, kFilesEach, 0, kFirstDate, kFirstDate}, "Folder " + std::to_string(f));
    for (uint32_t f = 1; f <= kFolders; ++f)
      for (uint32_t i = 0; i < kFilesEach; ++i, ++next)
        add({next, f, 1000 + i, 0, 0x4A504547, 0, kFirstDate + next, kFirstDate + next},
            "IMG_" + std::to_string(next) + ".JPG");
    h.itemCount = h.itemTable.count;
    memIndexFDA(&h.itemData, 0);
    out.catId = dbTestAdd(h, {{ceName, "Pictures"}, {ceFileName, "Pictures.orvisto7"}});
    dbCatNamesLoaded();
    return out;
  }();
  return d;
}

// The 100,000 items rendered: every tenth picture.
uint32_t pictureAt(size_t i) { return kFolders + 1 + static_cast<uint32_t>((i * 10) % (uint64_t(kFolders) * kFilesEach)); }

void BM_dbItemFieldText(benchmark::State& state) {
  const fixtureData& d = fixture();
  const uint32_t field = static_cast<uint32_t>(state.range(0));
  // The name is the one stored; the path, size and date are never empty.
  for (size_t at = 0; at < 10; ++at) {
    strBlock s = dbItemFieldText(tokenItem(d.catId, pictureAt(at)), field, 0, -1);
    const std::string text = strToFileName(s);
    memFreeDA(&s);
    if ((field == 1 && text != d.names[pictureAt(at) - 1]) || ((field == 6 || field == 105 || field == 116) && text.empty()))
      return state.SkipWithError("a field's text is wrong");
  }
  size_t i = 0;
  for (auto _ : state) {
    strBlock s = dbItemFieldText(tokenItem(d.catId, pictureAt(i)), field, 0, -1);
    benchmark::DoNotOptimize(strLength(s));
    memFreeDA(&s);
    if (++i == kRendered) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_dbItemFieldText)->Arg(1)->Arg(6)->Arg(17)->Arg(105)->Arg(116)->Arg(2000)->Arg(3100);

void BM_referenceName(benchmark::State& state) {
  const fixtureData& d = fixture();
  size_t i = 0;
  for (auto _ : state) {
    strBlock s = strFromUtf8(d.names[pictureAt(i) - 1]);
    benchmark::DoNotOptimize(strLength(s));
    memFreeDA(&s);
    if (++i == kRendered) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_referenceName);

// The names and dates asked for, spread over the catalog.
struct lookUps {
  std::vector<std::u16string> names;
  std::vector<uint32_t> dates;
};
const lookUps& asked(size_t count) {
  static lookUps l = [count] {
    const fixtureData& d = fixture();
    lookUps out;
    for (size_t i = 0; i < count; ++i) {
      const size_t at = kFolders + (i * 7919) % (d.names.size() - kFolders);
      out.names.push_back(strTake(strFromUtf8(d.names[at])));
      out.dates.push_back(d.created[at]);
    }
    return out;
  }();
  return l;
}

void BM_dbCatEventsWithContext(benchmark::State& state) {
  const fixtureData& d = fixture();
  const lookUps& l = asked(kLookUps);
  for (auto _ : state) {
    catEventContext context{0};
    uint32_t found = 0;
    for (size_t i = 0; i < l.names.size(); ++i)
      found += dbCatEvents(d.catId, l.names[i], l.dates[i], &context, 0xFFFFFFFFu) != 0xFFFFFFFFu;
    dbDeleteCatEvents(context.contextId);
    if (found != l.names.size()) state.SkipWithError("a look-up failed");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(l.names.size()));
}
BENCHMARK(BM_dbCatEventsWithContext)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

void BM_referenceSortedDates(benchmark::State& state) {
  const fixtureData& d = fixture();
  const lookUps& l = asked(kLookUps);
  for (auto _ : state) {
    std::vector<std::pair<uint32_t, uint32_t>> sorted;  // (date, index)
    sorted.reserve(d.created.size());
    for (uint32_t i = 0; i < d.created.size(); ++i) sorted.emplace_back(d.created[i], i);
    std::sort(sorted.begin(), sorted.end());
    uint32_t found = 0;
    for (size_t i = 0; i < l.names.size(); ++i) {
      auto it = std::lower_bound(sorted.begin(), sorted.end(), std::pair<uint32_t, uint32_t>{l.dates[i], 0});
      for (; it != sorted.end() && it->first == l.dates[i]; ++it)
        if (strTake(strFromUtf8(d.names[it->second])) == l.names[i]) {
          ++found;
          break;
        }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(l.names.size()));
}
BENCHMARK(BM_referenceSortedDates)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

void BM_dbCatEventsNameOnly(benchmark::State& state) {
  const fixtureData& d = fixture();
  const lookUps& l = asked(kLookUps);
  for (auto _ : state) {
    uint32_t found = 0;
    for (size_t i = 0; i < 1000; ++i)
      found += dbCatEvents(d.catId, l.names[i], 0xFFFFFFFFu, nullptr, 0xFFFFFFFFu) != 0xFFFFFFFFu;
    if (found != 1000) state.SkipWithError("a look-up failed");
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_dbCatEventsNameOnly)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
