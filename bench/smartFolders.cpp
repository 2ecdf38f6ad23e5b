// The collection store's start over 1,000 albums (in 10 groups) and 500
// smart folders, and the query pass over their files, beside find -printf
// over the same folders (the file system walk alone) and xmllint --noout of
// the same query files (a real XML parser) in the same run. The set-up
// checks that every album and smart folder is entered and every query loads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "collections/smartFolders.h"
#include "database/database.h"
#include "database/tokenEngine.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "quietLog.h"
#include "rounds.h"
#include "search/queryEngine.h"

namespace {

// 1,000 albums and 500 smart folders; 20 and 10 in a smoke run.
const int kAlbums = benchSize(1000, 20), kQueries = benchSize(500, 10);

// True when the file was written whole.
bool writeFile(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The close comes first in the condition, so the file is closed even after a short write. Its
  // result counts too, since buffered bytes may reach the disk only at the close.
  return std::fclose(f) == 0 && written;
}

// What the benchmarks share: the folder that find walks, the query paths handed to xmllint, and
// whether the set-up passed its checks. ok starts false, so an early return from the set-up makes
// the benchmarks skip with an error.
struct fixture {
  std::string storage;
  std::vector<std::string> queries;
  bool ok = false;
};

// Builds the store's files on the first call and hands the same fixture to later calls, since the
// static is initialised once. Each benchmark calls it before its loop, which keeps the set-up out
// of the timed rounds.
const fixture& setUp() {
  static const fixture f = [] {
    fixture x;
    quietLog();
    dbInitCatList();
    const std::string home = benchTempFolder("benchCollections");
    if (home.empty()) return x;
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    strBlock root = strFromFileName(home + "/catalogs");
    pf::makeFolders(home + "/catalogs");
    optSetString(RootCatFolder, root, 0);
    memFreeDA(&root);
    // Lies below the XDG_DATA_HOME set above. The counts checked after sfInit hold only if the
    // store looks for its files in this same folder.
    x.storage = home + "/data/Orvisto/DatabaseCollections.fld/";
    for (int g = 0; g < 10; ++g) pf::makeFolders(x.storage + "albums/group" + std::to_string(g));
    pf::makeFolders(x.storage + "smartFolders");
    bool written = true;
    // i % 10 spreads the albums evenly over the groups: album 37 goes to group7, and 1,000 albums
    // make 100 a group. After one failed write the && chain writes no further files.
    for (int i = 0; i < kAlbums; ++i)
      written = written && writeFile(x.storage + "albums/group" + std::to_string(i % 10) + "/album" + std::to_string(i) + ".album",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VeskoraAlbum>\n<albumName>Album " + std::to_string(i) +
                    "</albumName>\n<numItems>0</numItems>\n<albumLabel>2</albumLabel>\n</VeskoraAlbum>\n");
    for (int i = 0; i < kQueries; ++i) {
      const std::string q = x.storage + "smartFolders/query" + std::to_string(i) + ".query";
      written = written && writeFile(q, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TilvanQuery>\n<numParams>1</numParams>\n<isAND>1</isAND>\n"
                   "<source>all</source>\n<append>0</append>\n<row>\n<kind>Name</kind>\n<operator>contains</operator>\n"
                   "<valueClass>string</valueClass>\n<value>q" + std::to_string(i) + "</value>\n</row>\n</TilvanQuery>\n");
      x.queries.push_back(q);
    }
    // The store reaches query files through these hooks, so they are set before the first sfInit.
    sfQueryHooks h{};
    h.readFile = [](const strBlock& path) { return queryReadXML(path, 0); };
    h.writeFile = [](const findQuery* q, const strBlock& path) { return queryWriteXML(q, path); };
    h.freeQuery = [](findQuery* q) { queryFree(q, 1); };
    sfSetQueryHooks(&h);
    sfInstallTokenHooks();
    // Every record is entered and every query loads.
    sfInit();
    // Counted before the query pass: entering the records and loading their queries are checked
    // apart.
    bool ok = written && sfCount(tokenKindAlbum) == uint32_t(kAlbums) && sfCount(tokenKindSmartFolder) == uint32_t(kQueries);
    sfLoadAllQueries();
    DA all = sfGroupChildren(tokenSpecial(tokenSpecialSmartFolders));
    for (uint64_t i = 0; i < memCountDA(&all); ++i) ok = ok && sfQueryIsLoaded(*static_cast<Token*>(memAtDA(&all, i)));
    memFreeDA(&all);
    // Leaves the store closed, so that a benchmark's first sfInit starts as its later ones do,
    // after an sfFree.
    sfFree();
    x.ok = ok;
    return x;
  }();
  return f;
}

// Each round frees what it entered, so the time covers both the start and the release.
void BM_SfInit(benchmark::State& state) {
  if (!setUp().ok) return state.SkipWithError("the store did not load");
  for (auto _ : state) {
    sfInit();
    sfFree();
  }
}

// The same round with the query pass between; the difference from BM_SfInit is the cost of loading
// the queries.
void BM_SfInitAndQueryPass(benchmark::State& state) {
  if (!setUp().ok) return state.SkipWithError("the store did not load");
  for (auto _ : state) {
    sfInit();
    sfLoadAllQueries();
    sfFree();
  }
}

// False when the tool is not found or its run is not ok. A run gets 60 seconds and 64 MiB (1 << 26
// bytes) of output.
bool runTool(const char* name, std::vector<std::string> args) {
  const std::string tool = pf::findProgram(name);
  if (tool.empty()) return false;
  return pf::run({.program = tool, .args = std::move(args), .timeoutMs = 60000, .outputCap = size_t(1) << 26}).ok();
}

void BM_FindPrintf(benchmark::State& state) {
  const fixture& f = setUp();
  if (!f.ok) return state.SkipWithError("the store did not load");
  for (auto _ : state)
    if (!runTool("find", {f.storage, "-printf", "%p %T@ %s\\n"})) state.SkipWithError("find failed");
}

void BM_XmllintQueries(benchmark::State& state) {
  const fixture& f = setUp();
  if (!f.ok) return state.SkipWithError("the store did not load");
  // Asked before the loop, so that a machine without xmllint skips this reference instead of
  // reporting an error.
  if (pf::findProgram("xmllint").empty()) return bench::skipQuietly(state, "no xmllint");
  std::vector<std::string> args = {"--noout"};
  // All paths go into one command line: a round pays for one process start, not one for each
  // query.
  args.insert(args.end(), f.queries.begin(), f.queries.end());
  for (auto _ : state)
    if (!runTool("xmllint", args)) state.SkipWithError("xmllint failed");
}

void fiveRounds(benchmark::internal::Benchmark* b) { bench::rounds(b, 5); }

}  // namespace

BENCHMARK(BM_SfInit)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(fiveRounds);
BENCHMARK(BM_SfInitAndQueryPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(fiveRounds);
// Wall-clock time matters here: the work is done in a child process, which this process's own CPU
// time would leave out.
BENCHMARK(BM_FindPrintf)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(fiveRounds);
BENCHMARK(BM_XmllintQueries)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(fiveRounds);

BENCH_MAIN_INTERLEAVED()
