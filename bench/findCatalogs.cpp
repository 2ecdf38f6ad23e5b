// Finds over generated catalog folders on disk: five catalogs of 200,000
// files (1,000,000 items, with their EXIF, IPTC, media-info and tagged
// records) and five of 1,000,000 files (5,000,000 items, names, comments and
// records of the table only, to keep the folder small on a shared disk),
// saved by the catalog writer into a fresh catalog folder. Each find runs the whole
// find thread over the folder, with its catalogs loaded beforehand or left
// on disk (the find loads each in turn and unloads it again), on one walk
// worker and on all cores:
// - Name contains with 0.1 % hits ("999.") and with 60 % hits ("a");
// - an AND of three rows whose first (Name contains "_") every file meets;
// - an OR of a name row and a record test (the label);
// - a path row (a record test on the folder sets).
// Beside each Name row in the same run: the walkers written entry by entry
// (the literal walk), and a plain scan of the same names, their UTF-8 bytes
// in one buffer searched with the core's prepared pattern, and grep -c -i -F
// over a file of them. Counters: the hits (checked against the plain scan
// where the rows are the same), the time to the first hit, the peak
// resident memory of the run, and, in a benchmark of its own, the time a
// cancel takes to end a run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "benchFolder.h"
#include "catalogGenerator.h"
#include "catalogfiles/catalogFile.h"
#include "core/stringSearch.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbHooks.h"
#include "database/dbSave.h"
#include "database/dbUnload.h"
#include "dbCatalogs.h"
#include "quietLog.h"
#include "rounds.h"
#include "search/findEngine.h"
#include "search/findHits.h"
#include "search/findWalkers_test.h"
#include "search/queryEngine.h"
#include "system/fileTypeEngine.h"

namespace {

namespace fs = std::filesystem;
using clock_t_ = std::chrono::steady_clock;

constexpr int kCatalogs = 5;
// Files per catalog: 200,000 with records and 1,000,000 without; 2,000 and
// 4,000 in a smoke run.
const int64_t kSmall = benchSize<int64_t>(200000, 2000), kLarge = benchSize<int64_t>(1000000, 4000);

struct catalogFolder {
  std::vector<uint32_t> ids;
  uint64_t items = 0;
  std::string names;      // every item's name as UTF-8, one a line
  std::string namesFile;  // the same in a file, for grep
  std::string error;      // what failed in the set-up
};

std::string g_dir;  // the run's own folder, removed when the program ends

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  quietLog();
  dbInitCatList();
  dbInitCatFldList();
  ftInitTypeTable();
  lsRegisterHooks();
  g_dir = benchTempFolder("orvisto-findCatalogs-");
  std::error_code e;
  if (!g_dir.empty()) fs::create_directories(g_dir + "/library", e);
  dbTestRootFolder(g_dir + "/library");
  optSetBool(prfWriteExtendedCatalogs, 1);
}

// The catalogs of a folder: generated, saved, unloaded; the names kept for
// the plain scan.
const catalogFolder& folderOf(uint64_t filesPerCatalog) {
  static std::map<uint64_t, catalogFolder> folders;
  auto it = folders.find(filesPerCatalog);
  if (it != folders.end()) return it->second;
  setUp();
  catalogFolder& f = folders[filesPerCatalog];
  if (g_dir.empty()) {
    f.error = "no temp folder";
    return f;
  }
  for (int i = 0; i < kCatalogs; ++i) {
    genCatalogSpec spec;
    spec.seed = uint32_t(filesPerCatalog + i);
    spec.files = filesPerCatalog;
    spec.depth = 3;
    spec.fanOut = 12;
    if (int64_t(filesPerCatalog) > kSmall) spec.exifPercent = spec.iptcPercent = spec.mediaInfoPercent = spec.taggedPercent = 0;
    const uint32_t id = genMakeCatalog(spec).catalogId;
    CatHeader* h = dbGetCatPtr(id);
    h->headerSize = 200;
    h->changedFlags = catChangedNew;
    h->created = h->modified = 30000000 + i;
    h->createdBy = 0x57070807;
    dbSetCatText(id, ceName, strFromView(u"Bench " + std::u16string(1, char16_t(u'1' + i)), true));  // no name row finds it
    f.items += h->itemTable.count;
    for (uint64_t k = 0; k < h->itemTable.count; ++k) {
      const auto* it = static_cast<const itemInfo*>(memAtDA(&h->itemTable, k));
      uint8_t* d = nullptr;
      uint32_t n = 0;
      memGetFDA(&h->itemData, it->itemId, 1, &n, &d);
      f.names.append(reinterpret_cast<const char*>(d), n);
      f.names.push_back('\n');
    }
    if (dbSaveCatalog(id, nullptr) != 0 || dbUnloadCatalog(id, false, false, nullptr) != 0) {
      f.error = "a catalog was not saved or unloaded";
      return f;
    }
    f.ids.push_back(id);
  }
  f.namesFile = g_dir + "/names-" + std::to_string(filesPerCatalog) + ".txt";
  std::ofstream out(f.namesFile, std::ios::binary);
  out << f.names;
  out.close();
  if (!out) f.error = "the names were not written";
  return f;
}

void setLoaded(const catalogFolder& f, bool loaded) {
  for (uint32_t id : f.ids) {
    if (loaded && !dbCatIsLoaded(id)) dbCatFiles().loadCatData(id, 1, 1);
    dbCatSetUse(id, loaded, catUseKeepLoaded);
    if (!loaded && dbCatIsLoaded(id)) dbUnloadCatalog(id, false, false, nullptr);
  }
}

// ---- the time of the first hit, through the find's notices ----------------------------------------------

std::atomic<int64_t> g_firstHitNs{-1};
clock_t_::time_point g_start;

uint16_t noticeSeen(uint32_t event, void* payload, int64_t) {
  if (event == 32808 && payload && g_firstHitNs.load() < 0)
    g_firstHitNs = std::chrono::duration_cast<std::chrono::nanoseconds>(clock_t_::now() - g_start).count();
  return 0;
}

void listenForHits() {
  static shellUpcalls s{};
  s.postMessage = noticeSeen;
  setShellUpcalls(&s);
}

// ---- the peak resident memory --------------------------------------------------------------------------

void resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
double peakMiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

// ---- the queries ------------------------------------------------------------------------------------------

enum query { nameRare, nameCommon, andOfThree, orWithRecord, pathRow };
const char16_t* const kNeedle[] = {u"999.", u"a"};

void addText(findQuery* q, int16_t kind, int16_t op, const char16_t* text) {
  strBlock s = strFromView(text);
  queryAddString(q, kind, op, s);
  memFreeDA(&s);
}

uint32_t newFind(query which, const catalogFolder& f, std::atomic<uint8_t>* cancel) {
  findQuery* q = queryNew(scopeCurrentSelection, 0, 0, 0, which == orWithRecord ? 0 : 1);
  switch (which) {
    case nameRare:
    case nameCommon: addText(q, faName, 0, kNeedle[which]); break;
    case andOfThree:
      addText(q, faName, 0, u"_");
      queryAddNumber(q, faSize, 2, 40000000);
      addText(q, faComment, 0, u"holiday");
      break;
    case orWithRecord:
      addText(q, faName, 0, u"999.");
      queryAddKind(q, faLabel, 0, 7);
      break;
    case pathRow: addText(q, faPath, 0, u"holiday"); break;
  }
  findContext r{};
  r.mode = scopeCurrentSelection;
  r.isAND = q->isAND;
  r.cancel = cancel;
  r.criteria = q->rows;
  q->rows = DA{};
  queryFree(q, 1);
  memInitDA(&r.selectedCatalogs, 4, f.ids.size() + 1, false);
  for (uint32_t id : f.ids) memAppendDA(&r.selectedCatalogs, &id);
  return fndeRegisterFindCtx(&r);
}

void dropFind(uint32_t findId) {
  findContext* c = nullptr;
  if (fndeGetFindCtx(findId, &c) != 0) return;
  fndeFreeHits(c);
  memFreeDA(&c->selectedCatalogs);
  fndeReleaseFindCtx(c);
}

// The hits of the plain scan for a name row (every name is a hit or not).
uint64_t plainHits(const catalogFolder& f, const char16_t* needle) {
  const strSearchPattern p(needle, true);
  strUtf8Units text(f.names.data(), f.names.size());
  const std::u16string_view t = text.view();
  uint64_t hits = 0;
  for (uint64_t at = 0;;) {
    const int64_t found = p.find(t, at);
    if (found < 0) break;
    ++hits;
    const size_t end = t.find(u'\n', uint64_t(found));
    if (end == std::u16string_view::npos) break;
    at = end + 1;
  }
  return hits;
}

enum walkKind { ours, literalWalk };

// Arguments: files per catalog, query, loaded, workers (0 all cores), walk.
void BM_find(benchmark::State& state) {
  const catalogFolder& f = folderOf(uint64_t(state.range(0)));
  if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
  const auto which = query(state.range(1));
  const bool loaded = state.range(2) != 0;
  fndeSetWalkWorkers(uint32_t(state.range(3)));
  fndeRunHooks hooks{};
  if (state.range(4) == literalWalk) hooks.walkCatalog = literal::walkCatalog;
  fndeSetRunHooks(&hooks);
  setLoaded(f, loaded);
  listenForHits();
  uint64_t hits = 0;
  double firstMs = 0, peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!loaded) setLoaded(f, false);
    const uint32_t id = newFind(which, f, nullptr);
    resetPeak();
    g_firstHitNs = -1;
    state.ResumeTiming();
    g_start = clock_t_::now();
    if (fndeFindThread(id) != 0) state.SkipWithError("the find failed");
    state.PauseTiming();
    hits = fndeHitCount(id);
    peak = peakMiB();
    firstMs = g_firstHitNs.load() / 1e6;
    dropFind(id);
    state.ResumeTiming();
  }
  if ((which == nameRare || which == nameCommon) && hits != plainHits(f, kNeedle[which]))
    state.SkipWithError("the find's hits differ from the plain scan's");
  if (hits == 0) state.SkipWithError("no hits");
  state.counters["hits"] = double(hits);
  state.counters["first_hit_ms"] = firstMs;
  state.counters["peak_MiB"] = peak;
  state.counters["items"] = double(f.items);
  fndeSetRunHooks(nullptr);
  fndeSetWalkWorkers(0);
  setShellUpcalls(nullptr);
  setLoaded(f, false);
}

// The reference: the same names in one buffer, searched with the prepared pattern.
void BM_plainScan(benchmark::State& state) {
  const catalogFolder& f = folderOf(uint64_t(state.range(0)));
  if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
  const char16_t* needle = kNeedle[state.range(1)];
  uint64_t hits = 0;
  for (auto _ : state) hits = plainHits(f, needle);
  if (hits == 0) state.SkipWithError("no hits");
  state.counters["hits"] = double(hits);
  state.counters["items"] = double(f.items);
}

// The reference outside the program: grep -c -i -F over the file of names.
void BM_grep(benchmark::State& state) {
  const catalogFolder& f = folderOf(uint64_t(state.range(0)));
  if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
  const char* needle = state.range(1) == nameRare ? "999." : "a";
  const std::string command = std::string("LC_ALL=C.UTF-8 grep -c -i -F '") + needle + "' '" + f.namesFile + "'";
  uint64_t hits = 0;
  for (auto _ : state) {
    FILE* p = ::popen(command.c_str(), "r");
    char buf[64] = {0};
    if (!p || !std::fgets(buf, sizeof buf, p)) state.SkipWithError("grep did not run");
    if (p) ::pclose(p);
    hits = std::strtoull(buf, nullptr, 10);
  }
  if (hits != plainHits(f, kNeedle[state.range(1)])) state.SkipWithError("grep counts other lines");
  state.counters["hits"] = double(hits);
}

// The time from setting the cancel to the end of the run, the catalogs on disk
// (the run stopped inside a walk or a load), on all cores.
void BM_cancelLatency(benchmark::State& state) {
  const catalogFolder& f = folderOf(uint64_t(state.range(0)));
  if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
  fndeSetWalkWorkers(uint32_t(state.range(1)));
  setLoaded(f, state.range(2) != 0);
  double worstMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::atomic<uint8_t> cancel{0};
    const uint32_t id = newFind(nameCommon, f, &cancel);
    fndeStartFind(id);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    state.ResumeTiming();
    const auto t0 = clock_t_::now();
    cancel.store(1);
    if (fndeJoinFind(id) == -1) state.SkipWithError("the find did not start");
    const double ms = std::chrono::duration<double, std::milli>(clock_t_::now() - t0).count();
    state.PauseTiming();
    worstMs = std::max(worstMs, ms);
    dropFind(id);
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = worstMs;
  fndeSetWalkWorkers(0);
  setLoaded(f, false);
}

void findArgs(benchmark::internal::Benchmark* b) {
  // 1M items: every query, loaded and not, one worker and all; the literal walk beside the name rows.
  for (int q : {nameRare, nameCommon, andOfThree, orWithRecord, pathRow})
    for (int loaded : {1, 0})
      for (int workers : {1, 0}) b->Args({kSmall, q, loaded, workers, ours});
  for (int q : {nameRare, nameCommon}) b->Args({kSmall, q, 1, 1, literalWalk});
  // 5M items: the rare name row.
  for (int loaded : {1, 0})
    for (int workers : {1, 0}) b->Args({kLarge, nameRare, loaded, workers, ours});
  b->Args({kLarge, nameRare, 1, 1, literalWalk});
}

BENCHMARK(BM_find)
    ->Apply(findArgs)
    ->ArgNames({"files", "query", "loaded", "workers", "literal"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply([](auto* b) { bench::rounds(b, 3); });
// The name rows of BM_find, for the two references.
void scanArgs(benchmark::internal::Benchmark* b) {
  b->Args({kSmall, nameRare})->Args({kSmall, nameCommon})->Args({kLarge, nameRare})->ArgNames({"files", "query"});
  b->Unit(benchmark::kMillisecond);
  bench::rounds(b, 3);
}
BENCHMARK(BM_plainScan)->Apply(scanArgs);
BENCHMARK(BM_grep)->Apply(scanArgs);
BENCHMARK(BM_cancelLatency)
    ->Args({kSmall, 0, 0})
    ->Args({kSmall, 0, 1})
    ->Args({kLarge, 0, 0})
    ->ArgNames({"files", "workers", "loaded"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchSize<int64_t>(3, 1))
    ->Apply([](auto* b) { bench::rounds(b, 2); });

}  // namespace

BENCH_MAIN_INTERLEAVED()
