// The inspector's model showing items, without widgets: the program's own
// builders make and lay out the file and catalog sections of
// - 1,000 consecutive pictures of a 10,000-item catalog, one after another;
// - the folder item at the top of a 100,000-item catalog (its files and
//   folders counted below it);
// beside the bare dbTokenText calls of the same rows (the least the texts of
// these sections cost). Each reports the median and the 95th percentile of
// one item's time (median_us, p95_us) besides the library's figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "core/stringEngine.h"
#include "database/dbCatFolders.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "inspector/ispElements.h"
#include "inspector/ispInspector.h"
#include "inspector/ispInstall.h"
#include "inspector/ispShowing.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "rounds.h"

namespace {

// 1,000 of 10,000 pictures and a folder of 99,999 files; 50 of 200 and 499 in a
// smoke run.
const uint32_t kItems = benchSize(10000u, 200u), kShown = benchSize(1000u, 50u), kFirstShown = benchSize(4001u, 101u);
const uint32_t kBigItems = benchSize(100000u, 500u);
const int64_t kFolderIterations = benchSize<int64_t>(20, 2);
constexpr uint32_t kJpeg = 0x4A504547, kFirstDate = 30000000;

// The fields the file and item catalog sections read of an item and of its
// catalog and catalog folder.
constexpr uint32_t kItemFields[] = {101, 4, 1052, 2, 51, 116, 118, 14, 8, 142, 6, 18, 141, 171};
constexpr uint32_t kCatalogFields[] = {1, 25, 24, 14, 122, 123, 171, 18, 19, 8, 103, 139, 118, 1192, 136, 137,
                                       26, 27, 28, 29, 30};

struct catalogs {
  uint32_t pictures = 0;  // 10,000 pictures at the top
  uint32_t archive = 0;   // one folder holding 99,999 files
  uint32_t folder = 0;    // their catalog folder
};

uint32_t addCatalog(uint32_t folderId, const char* name, const std::vector<itemInfo>& items, bool namesAreFolders) {
  CatHeader h = dbTestHeader();
  h.parentFolderId = folderId;
  memInitDA(&h.itemTable, sizeof(itemInfo), items.size(), true);
  memInitFDA(&h.itemData, items.size() * 48, false);
  for (const itemInfo& r : items) {
    memAppendDA(&h.itemTable, &r);
    const std::string n = (namesAreFolders && (r.flags & itemFlagFolder)) ? "Folder " + std::to_string(r.itemId)
                                                                           : "IMG_" + std::to_string(r.itemId) + ".JPG";
    memAFDae(&h.itemData, r.itemId, ieName, uint32_t(n.size()), n.data());
    const std::string comment = "a comment of forty bytes, as users write";
    memAFDae(&h.itemData, r.itemId, ieComment, uint32_t(comment.size()), comment.data());
  }
  h.itemCount = h.itemTable.count;
  memIndexFDA(&h.itemData, 0);
  return dbTestAdd(h, {{ceName, name}});
}

const catalogs& fixture() {
  static catalogs c = [] {
    catalogs out;
    dbInitCatList();
    dbInitCatFldList();
    dbTestRootFolder("/home/user/Catalogs");
    optSetInt(prfLoggingLevel, 0);
    ispInstall();
    out.folder = dbTestFolder(0, "Cards");
    std::vector<itemInfo> items;
    for (uint32_t i = 1; i <= kItems; ++i)
      items.push_back({i, 0, 2000000 + i, itemFlagPreview, kJpeg, 0, kFirstDate + i, kFirstDate + i});
    out.pictures = addCatalog(out.folder, "Pictures", items, false);
    items.clear();
    items.push_back({1, 0, 0, itemFlagFolder, kBigItems - 1, 0, kFirstDate, kFirstDate});
    for (uint32_t i = 2; i <= kBigItems; ++i) items.push_back({i, 1, 1000 + i, 0, kJpeg, 0, kFirstDate, kFirstDate});
    out.archive = addCatalog(out.folder, "Archive", items, true);
    ispResetState();
    ispInspector& st = isp();
    st.windowExists = st.visible = true;
    st.editing = true;
    st.visibleElements = ispDefaultElements();
    return out;
  }();
  return c;
}

// The median and the 95th percentile of the times, in microseconds.
void percentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p95_us"] = us[std::min(us.size() - 1, us.size() * 95 / 100)];
}

template <class F>
double timed(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

Token item(uint32_t catId, uint32_t itemId) { return tokenItem(catId, itemId); }

// The rows' texts with nothing around them.
size_t bareTexts(const Token& t, const catalogs& c, uint32_t catId) {
  size_t chars = 0;
  auto read = [&](const Token& of, uint32_t field) {
    strBlock s = dbTokenText(of, field, 0, -1);
    chars += strLength(s);
    memFreeDA(&s);
  };
  for (uint32_t f : kItemFields) read(t, f);
  const Token cat{tokenKindCatalog, c.folder, catId, tokenNoId, 0};
  for (uint32_t f : kCatalogFields) read(cat, f);
  read(tokenCatFolder(c.folder), 1);
  return chars;
}

size_t rowsShown() {
  size_t n = 0;
  for (const ispSection& s : isp().sections) n += s.rows.size();
  return n;
}

void BM_inspectorItems(benchmark::State& state) {
  const catalogs& c = fixture();
  std::vector<double> us;
  size_t rows = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kShown; ++i)
      us.push_back(timed([&] { ispBuildContent(item(c.pictures, kFirstShown + i)); }));
    rows = rowsShown();
  }
  // Two sections (file, item catalog) of the last item shown.
  if (isp().sections.size() != 2 || rows < 20 || tokenCompare(isp().shown, item(c.pictures, kFirstShown + kShown - 1)))
    state.SkipWithError("the items were not shown");
  state.counters["rows"] = double(rows);
  state.SetItemsProcessed(int64_t(state.iterations()) * kShown);
  percentiles(state, us);
}

void BM_bareTextsOfItems(benchmark::State& state) {
  const catalogs& c = fixture();
  std::vector<double> us;
  size_t chars = 0;
  for (auto _ : state)
    for (uint32_t i = 0; i < kShown; ++i)
      us.push_back(timed([&] { chars += bareTexts(item(c.pictures, kFirstShown + i), c, c.pictures); }));
  if (chars == 0) state.SkipWithError("no texts read");
  state.SetItemsProcessed(int64_t(state.iterations()) * kShown);
  percentiles(state, us);
}

void BM_inspectorTopFolder(benchmark::State& state) {
  const catalogs& c = fixture();
  std::vector<double> us;
  for (auto _ : state) us.push_back(timed([&] { ispBuildContent(item(c.archive, 1)); }));
  // The folder's counts: all the files below it (99,999), no sub-folders.
  bool counted = false;
  const std::u16string files = strTake(strFromAnsi(std::to_string(kBigItems - 1).c_str()));
  for (const ispSection& s : isp().sections)
    for (const ispRow& r : s.rows)
      if (r.labelId == 8346) {
        std::u16string digits;
        for (char16_t ch : r.valueText)
          if (ch >= u'0' && ch <= u'9') digits += ch;
        counted = digits.rfind(files, 0) == 0;
      }
  if (!counted) state.SkipWithError("the folder's files were not counted");
  state.SetItemsProcessed(int64_t(state.iterations()));
  percentiles(state, us);
}

void BM_bareTextsOfTopFolder(benchmark::State& state) {
  const catalogs& c = fixture();
  std::vector<double> us;
  size_t chars = 0;
  for (auto _ : state) us.push_back(timed([&] { chars += bareTexts(item(c.archive, 1), c, c.archive); }));
  if (chars == 0) state.SkipWithError("no texts read");
  state.SetItemsProcessed(int64_t(state.iterations()));
  percentiles(state, us);
}

BENCHMARK(BM_inspectorItems)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });
BENCHMARK(BM_bareTextsOfItems)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 5);
});
BENCHMARK(BM_inspectorTopFolder)->Iterations(kFolderIterations)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 5);
});
BENCHMARK(BM_bareTextsOfTopFolder)->Iterations(kFolderIterations)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 5);
});

}  // namespace

BENCH_MAIN_INTERLEAVED()
