// Sorting a token list of 100,000 items (offscreen platform) by name and by
// size through tlvSort (the values read from the catalog, the row store put
// into its new order, the selection carried along), beside a plain std::sort
// of the same keys: the names compared by the locale collator
// (pf::collateCompare), the sizes as numbers.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "database/dbItemData.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "platform/collate.h"
#include "quietLog.h"
#include "rounds.h"
#include "views/token/models/tokenRowModel.h"
#include "views/token/tokenListSort.h"
#include "views/token/tokenListView.h"

namespace {

// 100,000 rows; 300 in a smoke run.
const uint32_t kRows = benchSize(100000u, 300u);

struct fixture {
  std::vector<Token> tokens;           // in a shuffled order
  std::vector<std::u16string> names;   // the same order
  std::vector<uint64_t> sizes;
};

// One catalog of 100,000 named items of random sizes; tokens in random order.
const fixture& data() {
  static const fixture f = [] {
    quietLog();
    const std::string base = benchTempFolder("benchListSort");
    setenv("XDG_CONFIG_HOME", base.c_str(), 1);
    dbInitCatList();
    dbInitCatFldList();
    dbTestRootFolder(base);
    CatHeader h = dbTestHeader();
    const uint32_t cat = dbTestAdd(h, {{ceName, "Bench"}});
    CatHeader* c = dbGetCatPtr(cat);
    memInitDA(&c->itemTable, sizeof(itemInfo), kRows, true);
    memInitFDA(&c->itemData, uint64_t{kRows} * 24, false);
    std::mt19937 rng(7);
    fixture out;
    for (uint32_t i = 1; i <= kRows; ++i) {
      const uint64_t size = rng() % 10000000;
      const itemInfo it{i, 0, size, 0, 0, 0, 0, 0};
      memAppendDA(&c->itemTable, &it);
      const std::string name = (i % 2 ? "Picture " : "picture ") + std::to_string(rng() % 50000) + ".jpg";
      memAFDae(&c->itemData, i, ieName, static_cast<uint32_t>(name.size()), name.data());
      out.tokens.push_back(tokenItem(cat, i));
      out.names.emplace_back(name.begin(), name.end());
      out.sizes.push_back(size);
    }
    c->itemCount = kRows;
    memIndexFDA(&c->itemData, 0);  // as a loaded catalog has it
    return out;
  }();
  return f;
}

uint32_t makeList() {
  tlvRecord r{};
  r.listKind = tlvKindFound;  // no folder-first order
  memInitDA(&r.columns, sizeof(columnEntry), 2, false);
  columnEntry name = optColumnDef(optColumnResource(1)), size = optColumnDef(optColumnResource(105));
  size.position = 1;
  memAppendDA(&r.columns, &name);
  memAppendDA(&r.columns, &size);
  tlvCreate(&r);
  memFreeDA(&r.columns);
  return r.listId;
}

void fill(uint32_t list) {
  const fixture& f = data();
  DA d{};
  memInitDA(&d, sizeof(Token), kRows, false);
  for (const Token& t : f.tokens) memAppendDA(&d, &t);
  tlvSetItems(list, &d, nullptr, false, false);
  memFreeDA(&d);
}

// Our sort: column 0 the name, 1 the size.
void BM_listSort(benchmark::State& state) {
  const fixture& f = data();
  const uint32_t list = makeList();
  tlvRecord* r = tlvRecordOf(list);
  const int32_t column = int32_t(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    fill(list);
    state.ResumeTiming();
    tlvSort(*r, column, 1, true);
  }
  // The result must be in order.
  for (uint64_t i = 1; i < r->rows->count(); ++i) {
    const Token a = r->rows->row(i - 1).token, b = r->rows->row(i).token;
    const bool ok = column == 1 ? f.sizes[a.id3 - 1] <= f.sizes[b.id3 - 1]
                                : pf::collateCompare(f.names[a.id3 - 1], f.names[b.id3 - 1], true) <= 0;
    if (!ok) {
      state.SkipWithError("rows out of order");
      break;
    }
  }
  if (r->rows->count() != kRows) state.SkipWithError("rows missing");
  tlvDestroy(list);
}

// The reference: std::sort of the same keys.
void BM_plainSort(benchmark::State& state) {
  const fixture& f = data();
  const bool bySize = state.range(0) == 1;
  size_t inOrder = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::u16string> names = f.names;
    std::vector<uint64_t> sizes = f.sizes;
    state.ResumeTiming();
    if (bySize) {
      std::sort(sizes.begin(), sizes.end());
      inOrder = std::is_sorted(sizes.begin(), sizes.end());
    } else {
      std::sort(names.begin(), names.end(),
                [](const std::u16string& a, const std::u16string& b) { return pf::collateCompare(a, b, true) < 0; });
      inOrder = names.size() == kRows;
    }
  }
  if (!inOrder) state.SkipWithError("not sorted");
}

}  // namespace

BENCHMARK(BM_listSort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 3); });
BENCHMARK(BM_plainSort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 3); });

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench::runInterleaved(argc, argv);
}
