// The folder walk over 100,000 small files (100 folders of 1,000) on a
// tmpfs (/dev/shm, else the temp folder), metadata off: one scan alone and
// four scans of the same tree at once, each thread with its own record.
// Beside them find -printf '%P %s %T@' over the same tree, the reference
// for listing and reading every entry's facts.
//
// The scan of empty files: the real scan thread (default options, the
// metadata generator built beside this program) cataloguing 100,000 and
// 1,000,000 empty files (folders of 1,000, pictures and texts by name), from the listing to the saved
// catalog, beside find -printf over the same tree in the same rounds. The
// scan's end waits for the catalog sync to keep still (at most 400 ms)
// before it adds the catalog; the wait is part of the scan's time, since
// its length depends on the sync thread. Every round's catalog must hold
// every file. Reported beside: the resident memory the scan held at its
// peak above the process's before the scan, in bytes a file
// (peakBytesPerFile, the highest of the rounds).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "benchFolder.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbUnload.h"
#include "dbCatalogs.h"
#include "generatorlink/scanMetadata.h"
#include "platform/folders.h"
#include "platform/sysError.h"
#include "platform/process.h"
#include "quietLog.h"
#include "rounds.h"
#include "prefs/options.h"
#include "scan/scanRun.h"
#include "scan/scanWalk.h"
#include "startup/programStart.h"
#include "system/fileTypeEngine.h"

namespace {

const int folders = benchSize(100, 3), filesEach = benchSize(1000, 40);

// The tree, made once below a folder that goes with everything in it when
// the program ends; empty when it could not be made whole.
const std::string& tree() {
  static const std::string root = [] {
    quietLog();
    ftInitTypeTable();
    // A tmpfs when there is one; the smoke run stays in its own temp folder.
    const std::string base = !benchSmoke() && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
    const std::string r = benchTempFolder("orv-walk-", base);
    if (r.empty()) return r;
    for (int d = 0; d < folders; ++d) {
      const std::string dir = r + "/d" + std::to_string(d);
      if (pf::makeFolder(dir.c_str()) != pf::errSuccess) return std::string();
      for (int f = 0; f < filesEach; ++f) {
        const std::string p = dir + "/file" + std::to_string(f) + ".txt";
        FILE* fp = std::fopen(p.c_str(), "w");
        if (!fp) return std::string();
        std::fputs("x", fp);
        std::fclose(fp);
      }
    }
    return r;
  }();
  return root;
}

// The items of the tree: every folder and file below the root.
uint32_t expectedItems() { return uint32_t(folders) * (filesEach + 1); }

// One walk of the tree: true when it catalogued every entry.
bool oneScan() {
  scanOwned own;
  ScanRecord r{};
  r.own = &own;
  own.currentFolder = strFromFileName(tree());
  uint32_t n = 0;
  uint64_t sizes[2];
  const statusCode st = scnWalkFolder(0, 0, &n, &r, sizes);
  benchmark::DoNotOptimize(r.itemCount);
  const bool whole = st == stOk && r.itemCount == expectedItems() &&
                     sizes[0] == uint64_t(folders) * filesEach;
  scanOwnedFree(&own);
  return whole;
}

bool ready(benchmark::State& st) {
  if (!tree().empty()) return true;
  st.SkipWithError("the tree could not be made");
  return false;
}

void walkAlone(benchmark::State& st) {
  if (!ready(st)) return;
  for (auto _ : st)
    if (!oneScan()) {
      st.SkipWithError("the walk missed entries");
      return;
    }
  st.counters["files/s"] = benchmark::Counter(double(folders) * filesEach, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(walkAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void walkFourAtOnce(benchmark::State& st) {
  if (!ready(st)) return;
  for (auto _ : st) {
    std::vector<std::thread> t;
    std::atomic<int> whole{0};
    for (int i = 0; i < 4; ++i) t.emplace_back([&] { whole += oneScan() ? 1 : 0; });
    for (auto& x : t) x.join();
    if (whole != 4) {
      st.SkipWithError("a walk missed entries");
      return;
    }
  }
  st.counters["files/s"] =
      benchmark::Counter(4.0 * folders * filesEach, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(walkFourAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

void findPrintf(benchmark::State& st) {
  if (!ready(st)) return;
  static const std::string find = pf::findProgram("find");
  for (auto _ : st) {
    pf::runResult r = pf::run({.program = find, .args = {tree(), "-printf", "%P %s %T@\\n"}});
    // One line for the root and each entry.
    if (uint64_t(std::count(r.out.begin(), r.out.end(), '\n')) != expectedItems() + 1) {
      st.SkipWithError("find listed another number of entries");
      return;
    }
  }
  st.counters["files/s"] = benchmark::Counter(double(folders) * filesEach, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(findPrintf)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the scan of empty files -----------------------------------------------------------

constexpr int emptyEach = 1000;

// A tree of empty files in folders of 1,000; empty when it could not be made.
std::string emptyTree(int files) {
  const std::string base = !benchSmoke() && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
  const std::string r = benchTempFolder("orv-empty-", base);
  if (r.empty()) return r;
  for (int d = 0; d * emptyEach < files; ++d) {
    const std::string dir = r + "/d" + std::to_string(d);
    if (pf::makeFolder(dir.c_str()) != pf::errSuccess) return std::string();
    for (int f = 0; f < emptyEach && d * emptyEach + f < files; ++f) {
      // Pictures and texts: each kind has its own road when the file holds bytes.
      const std::string p = dir + (f % 2 ? "/IMG_" : "/note_") + std::to_string(f) + (f % 2 ? ".JPG" : ".txt");
      const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0) return std::string();
      ::close(fd);
    }
  }
  return r;
}

// The user-interface thread's side of the scan's app events: a catalog's
// addition runs at once; message texts are dropped.
uint16_t onEvent(uint32_t event, void* payload, int64_t) {
  if (event == appEventUiRequest) dbRunCatRequest(static_cast<dbCatRequest*>(payload));
  else if (event == appEventMessageText && payload) memFreeDA(static_cast<DA*>(payload));
  return 0;
}

// The program's registrations, the generator and a catalog folder of the
// run's own, once; false when they could not be made.
bool scanWorld() {
  static const bool made = [] {
    const std::string home = benchTempFolder("orv-scan-home-");
    const std::string catalogs = home.empty() ? home : home + "/catalogs";
    if (home.empty() || pf::makeFolder(catalogs.c_str()) != pf::errSuccess) return false;
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
      ::setenv(v, home.c_str(), 1);
    programRegister(programKind::orvisto);
    smdSetGeneratorPathForTest(ORV_FENNICK_PATH);
    if (smdInit() != stOk) return false;
    static shellUpcalls shell{};
    shell.postMessage = onEvent;
    shell.onUiThread = [] { return false; };
    setShellUpcalls(&shell);
    dbInitCatList();
    dbInitCatFldList();
    dbTestRootFolder(catalogs);
    optSetInt(prfLoggingLevel, 0);
    std::atexit(smdFreeInstances);
    return true;
  }();
  return made;
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The process's resident memory now and at its peak since the peak was
// last reset (kB, /proc/self/status).
struct residentKb {
  long now = 0, peak = 0;
};
residentKb resident() {
  residentKb r;
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return r;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    std::sscanf(line, "VmRSS: %ld", &r.now);
    std::sscanf(line, "VmHWM: %ld", &r.peak);
  }
  std::fclose(f);
  return r;
}
// Starts a new peak at the present resident size.
void resetPeak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// The bytes an item the last scan held at its peak above the process's
// resident size before it began.
double g_peakBytesPerItem = 0;

// One scan of the tree into a new catalog, deleted again: its seconds, or
// -1 when it failed or missed files.
double scanOnce(const std::string& root, int files) {
  strBlock path = strFromFileName(root);
  uint32_t scanId = 0;
  resetPeak();
  const long before = resident().now;
  const auto t0 = std::chrono::steady_clock::now();
  if (scanStart(&path, 0, true, &scanId) != stOk) {
    memFreeDA(&path);
    return -1;
  }
  statusCode st = stFail;
  scnJoinScan(scanId, 0xFFFFFFFFu, &st);
  const double s = secondsSince(t0);
  g_peakBytesPerItem = double(resident().peak - before) * 1024.0 / double(files);
  memFreeDA(&path);
  const uint32_t catId = dbCatCount() ? dbLastCatalogId() : 0;
  const CatHeader* h = catId ? dbGetCatPtr(catId) : nullptr;
  const bool whole = st == stOk && h && h->fileCount == uint64_t(files) &&
                     h->itemCount == uint64_t(files) + uint64_t(files + emptyEach - 1) / emptyEach;
  if (catId) dbDeleteCatalog(catId, true, true);
  return whole ? s : -1;
}

double findOnce(const std::string& root, int files) {
  static const std::string find = pf::findProgram("find");
  const auto t0 = std::chrono::steady_clock::now();
  pf::runResult r =
      pf::run({.program = find, .args = {root, "-printf", "%P %s %T@\\n"}, .timeoutMs = 600000,
               .outputCap = size_t(files) * 64 + 65536});
  const double s = secondsSince(t0);
  const uint64_t folders = uint64_t(files + emptyEach - 1) / emptyEach;
  return uint64_t(std::count(r.out.begin(), r.out.end(), '\n')) == uint64_t(files) + folders + 1 ? s : -1;
}

// Each round one scan and one find over the same tree, in turns; the time
// is the scan's, from its start to its saved catalog.
void scanEmptyFiles(benchmark::State& st) {
  const int files = int(st.range(0));
  if (!scanWorld()) {
    st.SkipWithError("the generator or the catalog folder could not be made");
    return;
  }
  // Made once per size for all rounds; it goes when the program ends.
  static std::map<int, std::string> trees;
  if (!trees.count(files)) trees[files] = emptyTree(files);
  const std::string& root = trees[files];
  if (root.empty()) {
    st.SkipWithError("the tree could not be made");
    return;
  }
  double scans = 0, finds = 0, peak = 0;
  int n = 0;
  static int turn = 0;  // which of the two goes first, in turns over the rounds
  for (auto _ : st) {
    const bool findFirst = turn++ % 2;
    const double a = findFirst ? findOnce(root, files) : scanOnce(root, files);
    const double b = findFirst ? scanOnce(root, files) : findOnce(root, files);
    const double scan = findFirst ? b : a, find = findFirst ? a : b;
    ++n;
    if (scan < 0 || find < 0) {
      st.SkipWithError(scan < 0 ? "a scan failed or missed files" : "find listed another number of entries");
      break;
    }
    scans += scan;
    finds += find;
    peak = std::max(peak, g_peakBytesPerItem);
    st.SetIterationTime(scan);
  }
  if (!n || finds <= 0) return;
  st.counters["findMs"] = finds * 1000 / n;
  st.counters["overFind"] = scans / finds;
  // The highest of the rounds: the memory the scan held at its peak, a file.
  st.counters["peakBytesPerFile"] = peak;
  st.counters["files/s"] = benchmark::Counter(double(files), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(scanEmptyFiles)
    ->Arg(benchSize(100000, 200))
    ->Arg(benchSize(1000000, 1200))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 5); });

}  // namespace

BENCHMARK_MAIN();
