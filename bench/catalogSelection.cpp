// The catalog selection (dialog 184) on the offscreen platform over 20,000
// catalogs in 2,000 catalog folders with 10,000 of them ticked: the dialog
// opened (the tree filled and the ticks set), Select All, and OK reading the
// ticked catalogs back; checked for the counts it shows and returns. Beside
// it the same tokens filled into a token tree without check boxes and the
// tree destroyed again. The ratio follows the table.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <string>
#include <vector>

#include "benchCatalogFolder.h"
#include "database/dbTokenLists.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "quietLog.h"
#include "ratios.h"
#include "rounds.h"
#include "uiservices/appEvents.h"
#include "uiservices/catalogSelection/catalogSelectionDialog.h"
#include "views/token/tokenTreeView.h"

namespace {

const int kFolders = benchSize(2000, 10), kPerFolder = 10;
const uint64_t kCatalogs = uint64_t(kFolders) * kPerFolder;

// The library, and the tokens it offers (folders and catalogs) with every
// second catalog ticked.
struct library {
  DA offered{};
  std::vector<Token> ticked;
};

const library& lib() {
  static const library l = [] {
    quietLog();
    benchCatalogLibrary("bench-catalogSelection-");
    appEventsInstall();
    library out;
    for (int f = 0; f < kFolders; ++f) {
      const uint32_t folder = dbTestFolder(0, "Folder " + std::to_string(f));
      for (int c = 0; c < kPerFolder; ++c) {
        const uint32_t id = dbTestAddIn(folder, "Catalog " + std::to_string(f) + "." + std::to_string(c));
        if (c % 2 == 0) out.ticked.push_back(dbCatToken(id));
      }
    }
    dbListCatalogTokens(&out.offered, true);
    return out;
  }();
  return l;
}

void BM_catalogSelection20k(benchmark::State& state) {
  const library& l = lib();
  if (l.ticked.size() != kCatalogs / 2) return state.SkipWithError("the library was not made");
  for (auto _ : state) {
    DA chosen{};
    memInitDA(&chosen, sizeof(Token), l.ticked.size() + 1, false);
    for (const Token& t : l.ticked) memAppendDA(&chosen, &t);
    catSelRequest r;
    r.shown = &l.offered;
    r.selection = &chosen;
    r.showCount = true;
    QString opened, all;
    {
      catalogSelectionDialog d(&r, nullptr);
      opened = d.countLine();
      d.selectAll();
      all = d.countLine();
      d.accept();
    }
    const uint64_t got = memCountDA(&chosen);
    memFreeDA(&chosen);
    if (opened != QString::number(kCatalogs / 2) + QStringLiteral(" catalogs selected") ||
        all != QString::number(kCatalogs) + QStringLiteral(" catalogs selected") || got != kCatalogs)
      return state.SkipWithError("the dialog lost catalogs");
  }
}

// The same tokens in a tree without check boxes.
void BM_plainTree20k(benchmark::State& state) {
  const library& l = lib();
  for (auto _ : state) {
    treeRecord r{};
    const int64_t id = ttvCreate(&r);
    if (id < 0) return state.SkipWithError("no tree");
    ttvDspList(uint32_t(id), &l.offered, true, false, false, false);
    ttvExpandRoot(uint32_t(id));
    const bool all = ttvFindTokenNode(*ttvRecordOf(uint32_t(id)), l.ticked.back()) != ttvNoNode;
    ttvDestroy(uint32_t(id));
    if (!all) return state.SkipWithError("the tree lost catalogs");
  }
}

}  // namespace

BENCHMARK(BM_catalogSelection20k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });
BENCHMARK(BM_plainTree20k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench::runWithRatios(argc, argv, {{"catalogSelection", "BM_catalogSelection20k", "BM_plainTree20k"}});
}
