// Showing a folder of 100,000 items in the item list as a click in the tree
// does (amShowTokenInList: its items listed from the catalog, the list
// filled through the window manager, the status counts and the info bar
// following), beside the list's own fill of the same tokens (tlvClear and
// tlvSetItems, listed once before the rounds). Each change goes from the
// catalog (one row: the folder) to the folder and back, so that both fills
// are fresh changes of contents. The folder is the one folder of a
// generated catalog (the seeded generator of the tests); the set-up and the
// rows shown are checked.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <memory>
#include <string>

#include "app/appManager.h"
#include "benchItemList.h"
#include "catalogGenerator.h"
#include "database/database.h"
#include "database/dbItemTree.h"
#include "database/tokenEngine.h"
#include "ratios.h"
#include "views/panes/windowPanes.h"
#include "views/token/tokenListView.h"
#include "views/window/windowManager.h"

namespace {

const uint64_t kItems = benchSize<uint64_t>(100000, 500);

struct fixture {
  std::unique_ptr<QMainWindow> main;
  Token catalog{}, folder{};
  DA catalogRows{}, folderRows{};
  uint32_t list = 0;
  std::string error;

  fixture() {
    benchProgramHome("orvisto-bench-show-");
    // One folder below the catalog's top holding every file.
    genCatalogSpec spec;
    spec.files = kItems;
    spec.depth = 1;
    spec.fanOut = 1;
    const genCatalog g = genMakeCatalog(spec);
    CatHeader* h = dbGetCatPtr(g.catalogId);
    if (!h || g.folders != 1) {
      error = "no generated catalog of one folder";
      return;
    }
    // The generator leaves a folder's child count (the walk's bound) at 0.
    auto* top = static_cast<itemInfo*>(memAtDA(&h->itemTable, 0));
    top->typeCode = uint32_t(g.files);
    catalog = Token{tokenKindCatalog, h->parentFolderId, g.catalogId, tokenNoId, 0};
    folder = tokenItem(g.catalogId, top->itemId);
    dbListItemChildren(g.catalogId, 0, &catalogRows, childrenAll);
    dbListItemChildren(g.catalogId, top->itemId, &folderRows, childrenAll);
    if (catalogRows.count != 1 || folderRows.count != kItems) {
      error = "the catalog lists " + std::to_string(catalogRows.count) + " rows, its folder " +
              std::to_string(folderRows.count);
      return;
    }
    if (!(list = benchItemList(main))) error = "no item list";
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

void tearDown() {
  if (!made()) return;
  memFreeDA(&made()->catalogRows);
  memFreeDA(&made()->folderRows);
  benchItemListEnd(made()->main);
  made().reset();
}

// The list must hold the folder's rows after a change to it.
bool folderShown(const fixture& f) { return tlvTokenCount(f.list) == f.folderRows.count; }

void BM_showTokenInList(benchmark::State& state) {
  fixture& f = data();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  for (auto _ : state) {
    Token there = f.folder, back = f.catalog;
    if (amShowTokenInList(there, false, false, true) != 1) state.SkipWithError("the folder was not shown");
    state.PauseTiming();
    if (!folderShown(f)) state.SkipWithError("rows missing");
    state.ResumeTiming();
    amShowTokenInList(back, false, false, true);
  }
  state.counters["rows"] = double(f.folderRows.count);
}

// The reference: the list's own fills of the same tokens, listed before.
void BM_listOnly(benchmark::State& state) {
  fixture& f = data();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  for (auto _ : state) {
    tlvClear(f.list, false, false, -1);
    tlvSetItems(f.list, &f.folderRows, &f.folder, false, true);
    state.PauseTiming();
    if (!folderShown(f)) state.SkipWithError("rows missing");
    state.ResumeTiming();
    tlvClear(f.list, false, false, -1);
    tlvSetItems(f.list, &f.catalogRows, &f.catalog, false, true);
  }
  state.counters["rows"] = double(f.folderRows.count);
}

}  // namespace

BENCHMARK(BM_showTokenInList)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 7);
});
BENCHMARK(BM_listOnly)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 7); });

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int result = bench::runWithRatios(argc, argv, {{"showTokenInList", "BM_showTokenInList", "BM_listOnly"}});
  tearDown();
  return result;
}
