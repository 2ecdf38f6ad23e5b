// The token engine's dispatch over a loaded catalog of 100,000 items:
// tokenGetText of fields 1 (the name), 17 (the media info) and 6302 (the
// long description) for every item, beside dbTokenText called directly for
// the same field (the reference: what the dispatch costs on top of the
// database's text), and tokenListSum of field 105 over the 100,000 item
// tokens beside a plain loop over dbTokenValue. The set-up and the results
// are checked before the rounds start.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbItemData.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "benchFolder.h"
#include "quietLog.h"
#include "rounds.h"

namespace {

// 100,000 items; 200 in a smoke run.
const uint32_t kItems = benchSize(100000u, 200u);

struct fixture {
  fixture() {
    quietLog();
    dbInitCatList();
    dbInitCatFldList();
    catFld root{};
    root.parentId = 0xFFFFFFFFu;
    root.editable = 1;
    dbAddCatFld(root);
    dbSetCatFldText(0, cfName, u"/srv/Catalog Library");
    CatHeader h{};
    h.catalogId = dbNextCatalogId();
    h.format = catFormat64;
    h.flags = catFlagUtf8Texts;
    h.fileAccess = catAccessWritable;
    h.itemInfoSize = sizeof(itemInfo);
    FDA texts{};
    memInitFDA(&texts, 64, false);
    const std::string name = "Photos";
    memAFDae(&texts, h.catalogId, 1, static_cast<uint32_t>(name.size()), name.data());
    dbAddCatalog(h, &texts);
    catId = h.catalogId;
    CatHeader* c = dbGetCatPtr(catId);
    memInitDA(&c->itemTable, sizeof(itemInfo), kItems, true);
    memInitFDA(&c->itemData, 64, false);
    memInitDA(&tokens, sizeof(Token), kItems, false);
    for (uint32_t i = 1; i <= kItems; ++i) {
      itemInfo r{i, 0, 100ull * i, 0, 0, 0, 29000000 + i, 29000001 + i};
      memAppendDA(&c->itemTable, &r);
      const std::string n = "IMG_" + std::to_string(i) + ".JPG";
      memAFDae(&c->itemData, i, ieName, static_cast<uint32_t>(n.size()), n.data());
      const Token t = tokenItem(catId, i);
      memAppendDA(&tokens, &t);
    }
    c->itemCount = kItems;
    memIndexFDA(&c->itemData, 0);
    // The results the rounds rely on.
    uint64_t want = 0;
    for (uint32_t i = 1; i <= kItems; ++i) want += 100ull * i;
    strBlock a = tokenGetText(tokenItem(catId, 7), 1), b = dbTokenText(tokenItem(catId, 7), 1, 0, -1);
    ok = tokenListSum(&tokens, 105) == static_cast<int64_t>(want) && strView(a) == u"IMG_7.JPG" &&
         strView(a) == strView(b);
    memFreeDA(&a);
    memFreeDA(&b);
  }
  uint32_t catId = 0;
  DA tokens{};
  bool ok = false;  // the sum and a name came back as made
};

fixture& db() {
  static fixture f;
  return f;
}

void texts(benchmark::State& state, bool dispatch) {
  fixture& f = db();
  if (!f.ok) return state.SkipWithError("the set-up's sum or name is wrong");
  const uint32_t field = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    uint64_t chars = 0;
    for (uint64_t i = 0; i < kItems; ++i) {
      const Token t = tokenListAt(&f.tokens, i);
      strBlock s = dispatch ? tokenGetText(t, field, 0, -1) : dbTokenText(t, field, 0, -1);
      chars += strLength(s);
      memFreeDA(&s);
    }
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void tokenGetTextOfField(benchmark::State& state) { texts(state, true); }
void dbTokenTextOfField(benchmark::State& state) { texts(state, false); }

void tokenListSumOfSizes(benchmark::State& state) {
  fixture& f = db();
  if (!f.ok) return state.SkipWithError("the set-up's sum or name is wrong");
  for (auto _ : state) benchmark::DoNotOptimize(tokenListSum(&f.tokens, 105));
  state.SetItemsProcessed(state.iterations() * kItems);
}

// The reference: the same sizes read one by one from the database.
void dbTokenValueLoop(benchmark::State& state) {
  fixture& f = db();
  if (!f.ok) return state.SkipWithError("the set-up's sum or name is wrong");
  for (auto _ : state) {
    uint64_t sum = 0;
    for (uint64_t i = 0; i < kItems; ++i) sum += dbTokenValue(tokenListAt(&f.tokens, i), 105);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

}  // namespace

BENCHMARK(tokenGetTextOfField)->Arg(1)->Arg(17)->Arg(6302)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 5);
});
BENCHMARK(dbTokenTextOfField)->Arg(1)->Arg(17)->Arg(6302)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 5);
});
BENCHMARK(tokenListSumOfSizes)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });
BENCHMARK(dbTokenValueLoop)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });

BENCH_MAIN_INTERLEAVED()
