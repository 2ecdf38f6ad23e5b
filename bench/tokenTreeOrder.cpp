// Sorting 20,000 catalog nodes under one catalog folder of the catalog tree
// (offscreen platform) through ttvSortChildrenOf, kind first off and on: the
// names read once per node, their collation keys made, a stable sort and one
// layout change; beside a plain std::stable_sort of the same names by
// collation keys made beforehand. Many names are equal, so the stable order
// of the ids decides among them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "database/database.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "platform/collate.h"
#include "quietLog.h"
#include "ratios.h"
#include "views/token/tokenTreeView.h"

namespace {

// 20,000 catalogs; 300 in a smoke run.
const uint32_t kCatalogs = benchSize(20000u, 300u);

struct fixture {
  std::vector<Token> tokens;          // in a shuffled order
  std::vector<std::u16string> names;  // the same order
};

// The catalogs, named from 2,000 names in mixed case and with numbers.
const fixture& data() {
  static const fixture f = [] {
    quietLog();
    const std::string base = benchTempFolder("benchTreeOrder");
    setenv("XDG_CONFIG_HOME", base.c_str(), 1);
    dbInitCatList();
    dbInitCatFldList();
    dbTestRootFolder(base);
    std::mt19937 rng(11);
    fixture out;
    for (uint32_t i = 0; i < kCatalogs; ++i) {
      const uint32_t n = rng() % 2000;
      const std::string name = (n % 2 ? "Trip " : "trip ") + std::to_string(n);
      const uint32_t cat = dbTestAdd(dbTestHeader(), {{ceName, name}});
      out.tokens.push_back(dbCatToken(cat));
      out.names.emplace_back(name.begin(), name.end());
    }
    return out;
  }();
  return f;
}

// A catalog tree holding the root catalog folder and, below it, every
// catalog; shuffle() puts the children back into the shuffled order.
struct tree {
  QWidget parent;
  uint32_t view = 0;
  uint32_t folderNode = ttvNoNode;
  std::vector<uint32_t> shuffled;

  explicit tree(bool kindFirst) {
    treeRecord r{};
    r.treeKind = ttvKindCatalogTree;
    r.parentWindow = &parent;
    r.kindFirst = kindFirst ? 1 : 0;
    view = uint32_t(ttvCreate(&r));
    ttvAddToken(view, tokenCatFolder(0), Token{}, false, false, false, false);
    treeRecord* t = ttvRecordOf(view);
    folderNode = ttvFindTokenNode(*t, tokenCatFolder(0));
    for (const Token& c : data().tokens)
      shuffled.push_back(ttvInsertNode(*t, c, tokenCatFolder(0), folderNode, 0, ttvAtNone, false, false, false));
  }
  ~tree() { ttvDestroy(view); }
  void shuffle() { ttvRecordOf(view)->nodes->reorderChildren(folderNode, shuffled); }
};

// Ours: the folder's children sorted; kind first as the argument says.
void BM_treeSort(benchmark::State& state) {
  const fixture& f = data();
  tree t(state.range(0) != 0);
  treeRecord* r = ttvRecordOf(t.view);
  for (auto _ : state) {
    state.PauseTiming();
    t.shuffle();
    state.ResumeTiming();
    ttvSortChildrenOf(*r, t.folderNode, false);
  }
  // Every child, names in order, equal names by their ids.
  const std::vector<uint32_t> kids = r->nodes->children(t.folderNode);
  if (kids.size() != f.tokens.size()) state.SkipWithError("nodes missing");
  for (size_t i = 1; i < kids.size(); ++i)
    if (ttvCompareNodes(kids[i - 1], kids[i], *r) >= 0) {
      state.SkipWithError("nodes out of order");
      break;
    }
  state.counters["nodes"] = double(kids.size());
}

// The reference: std::stable_sort of the same names by keys made beforehand.
void BM_plainStableSort(benchmark::State& state) {
  const fixture& f = data();
  std::vector<std::string> keys(f.names.size());
  for (size_t i = 0; i < f.names.size(); ++i) pf::collateSortKey(f.names[i], true, &keys[i]);
  bool inOrder = false;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<size_t> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    state.ResumeTiming();
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    inOrder = std::is_sorted(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  }
  if (!inOrder) state.SkipWithError("not sorted");
}

}  // namespace

BENCHMARK(BM_treeSort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 3); });
BENCHMARK(BM_plainStableSort)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 3); });

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench::runWithRatios(argc, argv, {{"treeSort", "BM_treeSort", "BM_plainStableSort"}});
}
