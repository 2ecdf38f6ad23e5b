// Reading a 10,000-item album over 10 loaded catalogs and writing it back,
// beside xmllint --noout of the same file in the same run. Half the entries'
// ids were renumbered since the album was written (as a rescan does), so
// they are found through the name-and-date look-up; the set-up checks that
// every entry resolves and that the written file has them all.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "collections/albumEngine.h"
#include "database/database.h"
#include "platform/process.h"
#include "quietLog.h"
#include "rounds.h"
#include "uuidCatalog.h"

namespace {

// 10 catalogs of 1,000 items; 2 of 50 in a smoke run.
const int kCatalogs = benchSize(10, 2);
const int kPerCatalog = benchSize(1000, 50);
const uint64_t kEntries = uint64_t(kCatalogs) * uint64_t(kPerCatalog);
constexpr uint32_t kDate = 30000000;

std::string uuidOf(int c) {
  char b[64];
  std::snprintf(b, sizeof b, "{%08X-1111-2222-3333-444455556666}", c + 1);
  return b;
}
std::string nameOf(int c, int i) { return "IMG_" + std::to_string(c) + "_" + std::to_string(i) + ".jpg"; }

// A loaded catalog whose odd items got new ids (their old id + 5000).
void addCatalog(int c) {
  std::vector<uuidCatalogItem> items;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = pass; i < kPerCatalog; i += 2) {
      const uint32_t id = static_cast<uint32_t>(i + 1 + (pass ? 5000 : 0));
      items.push_back({itemInfo{id, 0, 1000, 0, 0, 0, kDate + static_cast<uint32_t>(i), kDate}, nameOf(c, i)});
    }
  uuidCatalog(uuidOf(c), items);
}

struct fixture {
  std::string album, out;
  bool ok = false;
};

const fixture& setUp() {
  static const fixture f = [] {
    fixture x;
    quietLog();
    dbInitCatList();
    for (int c = 0; c < kCatalogs; ++c) addCatalog(c);
    const std::string dir = benchTempFolder("benchAlbum");
    if (dir.empty()) return x;
    x.album = dir + "/big.album";
    x.out = dir + "/out.album";
    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VeskoraAlbum>\n<albumName>Big</albumName>\n<numItems>" +
                    std::to_string(kCatalogs * kPerCatalog) + "</numItems>\n<albumLabel>0</albumLabel>\n";
    for (int c = 0; c < kCatalogs; ++c)
      for (int i = 0; i < kPerCatalog; ++i)
        t += "<item>\n<uuid>" + uuidOf(c) + "</uuid>\n<itemID>" + std::to_string(i + 1) + "</itemID>\n<iName>" +
             nameOf(c, i) + "</iName>\n<iCrRWDate>" + std::to_string(kDate + i) + "</iCrRWDate>\n<iPFolder>/</iPFolder>\n</item>\n";
    t += "</VeskoraAlbum>\n";
    FILE* o = std::fopen(x.album.c_str(), "wb");
    if (!o) return x;
    const bool stored = std::fwrite(t.data(), 1, t.size(), o) == t.size();
    if (std::fclose(o) != 0 || !stored) return x;
    // Every entry resolves, and what is written holds them all.
    strBlock in = strFromFileName(x.album), out = strFromFileName(x.out), name = strFromAnsi("Big");
    DA list{};
    uint16_t report = 99;
    const bool read = albumReadItems(in, &list, &report) == stOk && memCountDA(&list) == kEntries &&
                      report == 0;
    const bool written = albumWrite(&list, out, name, 0) == stOk;
    memFreeDA(&list);
    const bool back = albumReadItems(out, &list, &report) == stOk && memCountDA(&list) == kEntries;
    memFreeDA(&list);
    memFreeDA(&in);
    memFreeDA(&out);
    memFreeDA(&name);
    x.ok = read && written && back;
    return x;
  }();
  return f;
}

void BM_AlbumReadAndWrite(benchmark::State& state) {
  const fixture& f = setUp();
  if (!f.ok) return state.SkipWithError("the album did not resolve");
  strBlock in = strFromFileName(f.album), out = strFromFileName(f.out), name = strFromAnsi("Big");
  for (auto _ : state) {
    DA list{};
    uint16_t report = 0;
    albumReadItems(in, &list, &report);
    if (memCountDA(&list) != kEntries) state.SkipWithError("entries lost");
    if (albumWrite(&list, out, name, 0) != stOk) state.SkipWithError("the album was not written");
    memFreeDA(&list);
  }
  memFreeDA(&in);
  memFreeDA(&out);
  memFreeDA(&name);
}

// The reference: a real XML parser checking the same file.
void BM_XmllintNoout(benchmark::State& state) {
  const fixture& f = setUp();
  const std::string tool = pf::findProgram("xmllint");
  if (!f.ok) return state.SkipWithError("no album");
  if (tool.empty()) return bench::skipQuietly(state, "no xmllint");
  for (auto _ : state) {
    const pf::runResult r = pf::run({.program = tool, .args = {"--noout", f.album}, .timeoutMs = 60000});
    if (!r.ok()) state.SkipWithError("xmllint failed");
  }
}

}  // namespace

BENCHMARK(BM_AlbumReadAndWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) {
  bench::rounds(b, 5);
});
BENCHMARK(BM_XmllintNoout)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) {
  bench::rounds(b, 5);
});

BENCH_MAIN_INTERLEAVED()
