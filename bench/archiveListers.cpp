// The archive listers beside the tools that list the same archives, in the
// same run, from the page cache both:
// - a ZIP of 100,000 members in 10,000 folders (Python's zipfile) beside
//   "zipinfo -1";
// - a TAR of 100,000 members (GNU tar) beside "tar -tf";
// - a CAB of 10,000 files (gcab) beside "gcab -l";
// - a RAR 4 archive of 10,000 members (written here) beside "bsdtar -tf";
// and the folder path cache making 200,000 folders beside a plain hash map
// of the same paths. Each lister's run checks its member count.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "archives/cabLister.h"
#include "archives/rarArchive.h"
#include "archives/tarLister.h"
#include "archives/zipLister.h"
#include "benchFolder.h"
#include "catalogmedia/archiveScan.h"
#include "database/database.h"
#include "platform/process.h"
#include "quietLog.h"
#include "rarFixtures.h"
#include "rounds.h"
#include "scan/folderCache.h"
#include "scan/scan.h"
#include "system/fileTypeEngine.h"

namespace fs = std::filesystem;

namespace {

// The full sizes, or a few hundred members in a smoke run.
const uint32_t kZipMembers = benchSize(100000u, 200u), kTarMembers = benchSize(100000u, 200u);
const uint32_t kCabFiles = benchSize(10000u, 100u), kRarMembers = benchSize(10000u, 100u);
const uint32_t kCacheFolders = benchSize(200000u, 2000u), kCacheTops = benchSize(2000u, 20u);
const int64_t kIterations = benchSize<int64_t>(5, 1);

const std::string& scratch() {
  static const std::string dir = [] {
    quietLog();
    ftInitTypeTable();
    return benchTempFolder("benchArchives");
  }();
  return dir;
}

bool runTool(const std::string& program, std::vector<std::string> args, const std::string& dir = {}) {
  const pf::runResult r = pf::run({.program = pf::findProgram(program), .args = std::move(args), .timeoutMs = 600000,
                                   .workDir = dir, .outputCap = size_t(1) << 30});
  return r.ok();
}

// The archives, made once.
const std::string& zipArchive() {
  static const std::string path = [] {
    if (scratch().empty()) return std::string();
    const std::string p = scratch() + "/big.zip";
    const char* script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    for i in range(int(sys.argv[2])):\n"
        "        z.writestr('d%d/f%d.jpg' % (i % 10000, i), b'')\n";
    return runTool("python3", {"-c", script, p, std::to_string(kZipMembers)}) ? p : std::string();
  }();
  return path;
}

// A tree of n small files in folders of 100, for tar and gcab.
std::string tree(const std::string& name, uint32_t n) {
  const std::string root = scratch() + "/" + name;
  for (uint32_t i = 0; i < n; ++i) {
    const std::string dir = root + "/d" + std::to_string(i / 100);
    std::error_code e;
    if (i % 100 == 0 && !fs::create_directories(dir, e)) return std::string();
    if (!(std::ofstream(dir + "/f" + std::to_string(i) + ".txt") << i)) return std::string();
  }
  return root;
}

const std::string& tarArchive() {
  static const std::string path = [] {
    const std::string src = scratch().empty() ? std::string() : tree("tarSource", kTarMembers);
    const std::string p = scratch() + "/big.tar";
    return !src.empty() && runTool("tar", {"-cf", p, "."}, src) ? p : std::string();
  }();
  return path;
}

const std::string& cabArchive() {
  static const std::string path = [] {
    const std::string src = scratch().empty() ? std::string() : tree("cabSource", kCabFiles);
    if (src.empty() || pf::findProgram("gcab").empty()) return std::string();
    std::vector<std::string> args = {"-c", scratch() + "/big.cab"};
    for (uint32_t i = 0; i < kCabFiles; ++i) args.push_back("d" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".txt");
    return runTool("gcab", args, src) ? scratch() + "/big.cab" : std::string();
  }();
  return path;
}

const std::string& rarArchive() {
  static const std::string path = [] {
    std::vector<rartest::rarFile> files;
    for (uint32_t i = 0; i < kRarMembers; ++i)
      files.push_back({"d" + std::to_string(i / 100) + "\\f" + std::to_string(i) + ".txt", std::to_string(i)});
    if (scratch().empty()) return std::string();
    const std::string p = scratch() + "/big.rar";
    std::ofstream out(p, std::ios::binary);
    out << rartest::rar4(files);
    out.close();
    return out ? p : std::string();
  }();
  return path;
}

using lister = statusCode (*)(arcSink*, pf::fileHandle, uint32_t, uint32_t*, uint64_t*);

// One listing into a fresh scan record through the scan's sink: the member count.
uint32_t listOnce(lister fn, const std::string& path) {
  scanOwned own;
  memInitDA(&own.itemTable, sizeof(itemInfo), 1024, false);
  memInitFDA(&own.itemData, 65536, false);
  ScanRecord r{};
  r.own = &own;
  itemInfo archive{};
  archive.itemId = 1;
  memAppendDA(&own.itemTable, &archive);
  r.itemCount = 1;
  pf::fileHandle fd = pf::noFile;
  uint32_t count = 0;
  uint64_t total = 0;
  scanArchiveSink sink(&r);
  if (pf::openFile(path.c_str(), pf::openRead, &fd) == 0) fn(&sink, fd, 1, &count, &total);
  scanOwnedFree(&own);
  return count;
}

void listing(benchmark::State& state, lister fn, const std::string& path, uint32_t members) {
  if (path.empty()) {
    state.SkipWithError("archive not made");
    return;
  }
  for (auto _ : state)
    if (listOnce(fn, path) != members) state.SkipWithError("members missing");
  state.counters["members/s"] =
      benchmark::Counter(double(members) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void tool(benchmark::State& state, const std::string& program, const std::vector<std::string>& args,
          const std::string& path) {
  if (pf::findProgram(program).empty()) return bench::skipQuietly(state, "no " + program);
  if (path.empty()) {
    state.SkipWithError("archive not made");
    return;
  }
  std::vector<std::string> a = args;
  a.push_back(path);
  for (auto _ : state)
    if (!runTool(program, a)) state.SkipWithError("the tool failed");
}

void BM_zipLister(benchmark::State& s) { listing(s, zipScanArchive, zipArchive(), kZipMembers); }
void BM_zipinfo(benchmark::State& s) { tool(s, "zipinfo", {"-1"}, zipArchive()); }
void BM_tarLister(benchmark::State& s) { listing(s, tarReadArchive, tarArchive(), kTarMembers); }
void BM_tar(benchmark::State& s) { tool(s, "tar", {"-tf"}, tarArchive()); }
void BM_cabLister(benchmark::State& s) {
  // gcab makes the archive.
  if (pf::findProgram("gcab").empty()) return bench::skipQuietly(s, "no gcab");
  listing(s, cabListArchive, cabArchive(), kCabFiles);
}
void BM_gcab(benchmark::State& s) { tool(s, "gcab", {"-l"}, cabArchive()); }
void BM_rarLister(benchmark::State& s) { listing(s, rarScan, rarArchive(), kRarMembers); }
void BM_bsdtar(benchmark::State& s) { tool(s, "bsdtar", {"-tf"}, rarArchive()); }

BENCHMARK(BM_zipLister)->Iterations(kIterations)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_zipinfo)->Iterations(kIterations)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_tarLister)->Iterations(kIterations)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_tar)->Iterations(kIterations)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cabLister)->Iterations(kIterations)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_gcab)->Iterations(kIterations)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_rarLister)->Iterations(kIterations)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_bsdtar)->Iterations(kIterations)->Unit(benchmark::kMillisecond)->UseRealTime();

// The folder paths of the cache run: 2,000 top folders of 100 each.
const std::vector<std::string>& cachePaths() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> p;
    for (uint32_t i = 0; i < kCacheFolders; ++i) p.push_back("top" + std::to_string(i % kCacheTops) + "/sub" + std::to_string(i));
    return p;
  }();
  return paths;
}

void BM_folderCache(benchmark::State& state) {
  const auto& paths = cachePaths();
  for (auto _ : state) {
    scanOwned own;
    memInitDA(&own.itemTable, sizeof(itemInfo), 1024, false);
    memInitFDA(&own.itemData, 65536, false);
    ScanRecord r{};
    r.own = &own;
    fcContext c;
    fcInit(&c, 0, '/');
    uint32_t id = 0;
    for (const std::string& p : paths) fcFolderForPath(&r, &c, p, &id, 4, 0);
    if (r.folderCount != kCacheFolders + kCacheTops) state.SkipWithError("folders missing");
    fcFree(&c);
    scanOwnedFree(&own);
  }
  state.counters["folders/s"] =
      benchmark::Counter(double(kCacheFolders) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_folderCache)->Iterations(kIterations)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: each path and its parent looked up, the missing ones added.
void BM_plainHashMap(benchmark::State& state) {
  const auto& paths = cachePaths();
  for (auto _ : state) {
    std::unordered_map<std::string, uint32_t> map;
    uint32_t next = 0;
    for (const std::string& p : paths) {
      const std::string parent = p.substr(0, p.find('/'));
      if (!map.count(parent)) map.emplace(parent, ++next);
      if (!map.count(p)) map.emplace(p, ++next);
    }
    if (map.size() != kCacheFolders + kCacheTops) state.SkipWithError("folders missing");
  }
  state.counters["folders/s"] =
      benchmark::Counter(double(kCacheFolders) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_plainHashMap)->Iterations(kIterations)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
