// Field texts of catalogs (dbCatalogText) over 10,000 catalogs: the name
// (a store text), the folder of the file (a path), the capacity (a size
// text), the creation date and the count of files and folders (a grouped
// number). References: the name's UTF-8 bytes turned into a string from a
// plain vector, and the count printed with snprintf's grouping, both
// without any look-up.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "database/dbCatTexts.h"
#include "dbCatalogs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"

namespace {

// 10,000 catalogs; 50 in a smoke run.
const uint32_t kCatalogs = benchSize(10000u, 50u);

struct catalogs {
  std::vector<Token> tokens;
  std::vector<std::string> names;
};

const catalogs& fixture() {
  static catalogs c = [] {
    std::setlocale(LC_ALL, "en_US.UTF-8");
    optRegisterUpcalls();
    dbInitCatList();
    // The catalogs lie in the root catalog folder, whose path the folder field shows.
    dbInitCatFldList();
    dbTestRootFolder("/home/user/Documents/Catalog Library");
    catalogs out;
    for (uint32_t i = 0; i < kCatalogs; ++i) {
      CatHeader h = dbTestHeader();
      h.capacity = 1000000000ull * (i + 1);
      h.created = 30000000 + i * 1440;
      h.fileCount = 1000 + i;
      h.folderCount = 10 + i % 100;
      const std::string name = "Holiday pictures " + std::to_string(i);
      out.names.push_back(name);
      const uint32_t id = dbTestAdd(h, {{ceName, name}, {ceFileName, name + ".orvisto7"}});
      out.tokens.push_back(Token{tokenKindCatalog, 0, id, tokenNoId, 0});
    }
    dbCatNamesLoaded();  // the index the store gets once the catalogs are listed
    return out;
  }();
  return c;
}

void BM_dbCatalogText(benchmark::State& state) {
  const catalogs& c = fixture();
  const uint32_t field = static_cast<uint32_t>(state.range(0));
  // Every catalog has a text in each field.
  for (const Token& t : c.tokens) {
    strBlock s = dbCatalogText(t, field, 0, -1);
    const size_t length = strLength(s);
    memFreeDA(&s);
    if (length == 0) return state.SkipWithError("a catalog has no text in the field");
  }
  size_t i = 0;
  for (auto _ : state) {
    strBlock s = dbCatalogText(c.tokens[i], field, 0, -1);
    benchmark::DoNotOptimize(strLength(s));
    memFreeDA(&s);
    if (++i == c.tokens.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_dbCatalogText)->Arg(1)->Arg(6)->Arg(105)->Arg(116)->Arg(1101);

void BM_referenceName(benchmark::State& state) {
  const catalogs& c = fixture();
  size_t i = 0;
  for (auto _ : state) {
    strBlock s = strFromUtf8(c.names[i]);
    benchmark::DoNotOptimize(strLength(s));
    memFreeDA(&s);
    if (++i == c.names.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_referenceName);

void BM_referenceCount(benchmark::State& state) {
  fixture();
  char buffer[32];
  uint32_t n = 1010;
  for (auto _ : state) {
    std::snprintf(buffer, sizeof buffer, "%'u", n++);
    strBlock s = strFromAnsi(buffer);
    benchmark::DoNotOptimize(strLength(s));
    memFreeDA(&s);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_referenceCount);

}  // namespace

BENCHMARK_MAIN();
