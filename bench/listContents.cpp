// The item list's changes of contents through the window manager
// (wmFillList): 1,000 changes between the two folders of a catalog the real
// scan made, with the layout written as it is now (only when it differs
// from what its options hold) and as it was first designed (stored and the
// whole settings batch written at every change), beside the same fills
// through the list alone (tlvClear and tlvSetItems). Each reports its
// settings writes a change; the set-up and the rows shown are checked first.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "benchFolder.h"
#include "benchItemList.h"
#include "benchScan.h"
#include "catalogfiles/catalogFile.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbItemTree.h"
#include "database/dbUnload.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "generator/fnkOptions.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsSave.h"
#include "ratios.h"
#include "startup/programStart.h"
#include "system/fileTypeEngine.h"
#include "views/panes/paneTokens.h"
#include "views/panes/windowPanes.h"
#include "views/token/tokenListView.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"

namespace {

const int kChanges = benchSize(1000, 20);
const int kFilesAFolder = benchSize(200, 5);

uint64_t g_writes = 0;

struct fixture {
  std::unique_ptr<QMainWindow> main;
  Token folders[2]{};
  DA items[2]{};
  uint32_t list = 0;
  std::string error;

  fixture() {
    const std::string home = benchProgramHome("orvisto-bench-contents-");
    const std::string volume = home + "/volume";
    for (const char* sub : {"first", "second"}) {
      std::filesystem::create_directories(volume + "/" + sub);
      for (int i = 0; i < kFilesAFolder; ++i)
        std::ofstream(volume + "/" + sub + "/note " + std::to_string(i) + ".txt") << "a line of text";
    }
    const uint32_t cat = benchScanFolder(volume, ORV_FENNICK_PATH, &error);
    if (!cat) return;
    DA top{};
    dbListItemChildren(cat, 0, &top, childrenAll);
    if (top.count != 2) {
      error = "the catalog holds " + std::to_string(top.count) + " folders";
      memFreeDA(&top);
      return;
    }
    for (int f = 0; f < 2; ++f) {
      folders[f] = tokenListAt(&top, uint64_t(f));
      dbListItemChildren(cat, folders[f].id3, &items[f], childrenAll);
      if (items[f].count != uint64_t(kFilesAFolder)) error = "a folder lists " + std::to_string(items[f].count);
    }
    memFreeDA(&top);
    // The scan is over: the benchmark's thread is the user-interface thread.
    if (!(list = benchItemList(main))) {
      error = "no item list";
      return;
    }
    optSetSaveWatch([] { ++g_writes; });
  }
};

std::unique_ptr<fixture>& made() {
  static std::unique_ptr<fixture> f;
  return f;
}
fixture& data() {
  if (!made()) made() = std::make_unique<fixture>();
  return *made();
}

// The windows and lists end before the application does.
void tearDown() {
  if (!made()) return;
  for (DA& d : made()->items) memFreeDA(&d);
  benchItemListEnd(made()->main);
  made().reset();
}

// The changes of contents, told whether the layout is written at every one;
// the settings writes a change as a counter.
void changes(benchmark::State& state, bool writeEvery) {
  fixture& f = data();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  g_writes = 0;
  uint64_t fills = 0;
  for (auto _ : state) {
    for (int i = 0; i < kChanges; ++i) {
      const int which = i % 2;
      if (writeEvery && wmSaveListColumns(0, paneItemList) == stOk) optSave();
      wmFillList(paneItemList, f.folders[which], &f.items[which], prfLvColsCat, prfMainListViewStyle, 0, false,
                 false, 0, false);
    }
    ++fills;
    state.PauseTiming();
    if (tlvTokenCount(f.list) != f.items[(kChanges - 1) % 2].count) state.SkipWithError("rows missing");
    state.ResumeTiming();
  }
  state.counters["writes_a_change"] = double(g_writes) / double(fills * uint64_t(kChanges));
  state.counters["per_change"] =
      benchmark::Counter(double(kChanges), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_fillListMended(benchmark::State& state) { changes(state, false); }
void BM_fillListDesigned(benchmark::State& state) { changes(state, true); }

// The reference: the list's own fills of the same rows, nothing stored.
void BM_listOnly(benchmark::State& state) {
  fixture& f = data();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < kChanges; ++i) {
      const int which = i % 2;
      tlvClear(f.list, false, false, -1);
      tlvSetItems(f.list, &f.items[which], &f.folders[which], false, true);
    }
    state.PauseTiming();
    if (tlvTokenCount(f.list) != f.items[(kChanges - 1) % 2].count) state.SkipWithError("rows missing");
    state.ResumeTiming();
  }
  state.counters["per_change"] =
      benchmark::Counter(double(kChanges), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_fillListMended)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });
BENCHMARK(BM_fillListDesigned)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 5);
});
BENCHMARK(BM_listOnly)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int result = bench::runWithRatios(argc, argv,
                                          {{"fillListMended", "BM_fillListMended", "BM_listOnly"},
                                           {"fillListDesigned", "BM_fillListDesigned", "BM_listOnly"}});
  tearDown();
  return result;
}
