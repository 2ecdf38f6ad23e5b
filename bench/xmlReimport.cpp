// The re-import of the program's own editable data: 100,000 items with
// their created dates (100 folders of 1,000 files) in a catalog that the
// WinCatalog importer built, and an export of the same items with a new
// comment and tags each, imported again into that catalog: the items found
// by name and date, the values written on the calling thread (the headless
// services run the hand-over at once). Beside it a plain buffered read of
// the same export (MB/s). Each round checks that every item was written;
// the ratio of the re-import to the read follows the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "benchCatalogFolder.h"
#include "catalogfiles/catalogFile.h"
#include "core/appEvents.h"
#include "core/itemEntries.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "exchange/importOwnData.h"
#include "exchange/importWinCatalog.h"
#include "quietLog.h"
#include "ratios.h"
#include "rounds.h"

namespace {

const int kFolders = benchSize(100, 5), kFiles = benchSize(1000, 10);
const uint64_t kItems = uint64_t(kFolders) * kFiles;

std::string g_folder;
uint32_t g_catalog = 0;
uint64_t g_round = 0;

uint16_t accept(uint32_t event, void* payload, int64_t) {
  if (event == appEventUiRequest) lsRunCatRequest(static_cast<lsCatRequest*>(payload));
  if (event == appEventCatalogAdded && payload) g_catalog = static_cast<Token*>(payload)->id2;
  if (event == appEventMessageText && payload) memFreeDA(static_cast<DA*>(payload));
  return 0;
}

std::string created(int f, int i) {
  char b[32];
  std::snprintf(b, sizeof b, "2021-%02d-%02d %02d:%02d", 1 + f % 12, 1 + i % 28, i / 60 % 24, i % 60);
  return b;
}

std::string fileName(int f, int i) { return "IMG_" + std::to_string(f) + "_" + std::to_string(i) + ".JPG"; }

// The library with the catalog of the items, made once.
bool prepared() {
  static const bool ok = [] {
    quietLog();
    g_folder = benchCatalogLibrary("bench-xmlReimport-");
    lsRegisterHooks();
    shellUpcalls s{};
    s.postMessage = accept;
    s.onUiThread = [] { return true; };
    setShellUpcalls(&s);
    const std::string source = g_folder + "/source.xml";
    std::ofstream out(source, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<WinCatalog>\n";
    for (int f = 0; f < kFolders; ++f)
      for (int i = 0; i < kFiles; ++i)
        out << "<Item><Disk>Photos</Disk><File_path>Photos\\shoot" << f << "\\" << fileName(f, i)
            << "</File_path><Filename>" << fileName(f, i) << "</Filename><Size>1000</Size><Created>" << created(f, i)
            << "</Created></Item>\n";
    out << "</WinCatalog>\n";
    out.close();
    strBlock p = strFromFileName(source);
    const bool built = out && xmlImpWinCatalog(0, p, 0) == stOk && g_catalog != 0;
    memFreeDA(&p);
    return built;
  }();
  return ok;
}

// The export of the round: every item with its name, date, comment and tags.
std::string exportOf(uint64_t round) {
  const std::string path = g_folder + "/own" + std::to_string(round % 2) + ".xml";
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OrvistoExport version=\"1\" items=\"" << kItems
      << "\">\n<Catalog ID=\"1\">\n";
  for (int f = 0; f < kFolders; ++f)
    for (int i = 0; i < kFiles; ++i)
      out << "<Item><name>" << fileName(f, i) << "</name><crDate>" << created(f, i) << "</crDate><comment>round "
          << round << " of " << i << "</comment><tags>studio, client " << f << "</tags></Item>\n";
  out << "</Catalog>\n</OrvistoExport>\n";
  out.close();
  return out ? path : std::string();
}

uint64_t fileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  return f ? uint64_t(f.tellg()) : 0;
}

// The items whose comment is the round's.
uint64_t itemsOfRound(uint64_t round) {
  DA table{};
  if (dbCatItemTable(g_catalog, &table) != stOk) return 0;
  const std::string prefix = "round " + std::to_string(round) + " of ";
  uint64_t n = 0;
  for (uint64_t i = 0; i < table.count; ++i) {
    const itemInfo& r = reinterpret_cast<const itemInfo*>(table.data)[i];
    strBlock c = dbItemText(g_catalog, r.itemId, ieComment);
    n += strViewToUtf8(strView(c)).rfind(prefix, 0) == 0;
    memFreeDA(&c);
  }
  memFreeDA(&table);
  return n;
}

void BM_ReimportOwnData100k(benchmark::State& state) {
  if (!prepared()) return state.SkipWithError("the catalog of the items was not built");
  uint64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const uint64_t round = ++g_round;
    const std::string file = exportOf(round);
    if (file.empty()) return state.SkipWithError("the export was not written");
    bytes += fileBytes(file);
    strBlock p = strFromFileName(file);
    const std::vector<Token> targets = {dbCatToken(g_catalog)};
    state.ResumeTiming();
    const statusCode st = xmlImpOwnData(0, p, targets);
    state.PauseTiming();
    memFreeDA(&p);
    if (st != stOk || itemsOfRound(round) != kItems) state.SkipWithError("not every item took its values");
    state.ResumeTiming();
  }
  state.counters["MBps"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsRate);
}

// A plain buffered read of an export of the same size, counting its items.
void BM_ReadOwnData100k(benchmark::State& state) {
  if (!prepared()) return state.SkipWithError("the catalog of the items was not built");
  const std::string file = exportOf(0);
  if (file.empty()) return state.SkipWithError("the export was not written");
  std::vector<char> buffer(512000);
  for (auto _ : state) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return state.SkipWithError("the export could not be read");
    uint64_t items = 0;
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;)
      for (size_t i = 0; i + 1 < n; ++i) items += buffer[i] == '<' && buffer[i + 1] == 'I';
    std::fclose(f);
    benchmark::DoNotOptimize(items);
    if (items < kItems) state.SkipWithError("the export lost items");
  }
  state.counters["MBps"] =
      benchmark::Counter(double(fileBytes(file)) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ReimportOwnData100k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });
BENCHMARK(BM_ReadOwnData100k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv, {{"xmlReimportOwnData", "BM_ReimportOwnData100k", "BM_ReadOwnData100k"}});
}
