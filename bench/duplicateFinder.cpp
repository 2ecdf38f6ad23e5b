// The duplicate finder's matching: two catalogs of 100,000 items each, half
// of the target's items copies of source items (same size and name, the
// name in another case for every fourth), compared by size and name and by
// FileCheck alone; beside a plain sort-and-merge of the same keys taken from
// the same items. The finder's time includes copying both catalogs from the
// database under their locks and listing nothing else (no uniques).
#include <benchmark/benchmark.h>

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "dbCatalogs.h"
#include "findui/findDuplicates/model/dupSearch.h"
#include "rounds.h"

namespace {

const uint32_t kItems = benchSize(100000u, 2000u);

struct key {
  uint64_t size;
  std::u16string name;  // case-folded
  std::array<uint8_t, 16> digest;
};

std::array<uint8_t, 16> digestOf(uint32_t v) {
  std::array<uint8_t, 16> d{};
  for (int k = 0; k < 16; ++k) d[k] = uint8_t((v * 2654435761u) >> (k % 4 * 8)) ^ uint8_t(k);
  std::memcpy(d.data(), &v, 4);
  return d;
}

struct catalogs {
  dbTestStorage storage;
  uint32_t source = 0, target = 0;
  std::vector<key> sourceKeys, targetKeys;
  catalogs() {
    for (int side = 0; side < 2; ++side) {
      CatHeader h = dbTestHeader();
      h.catOptions |= catOptionFileCheck;
      const uint32_t id = dbTestAdd(h, {{1, side ? "Target" : "Source"}});
      std::vector<itemInfo> items;
      std::vector<dbTestEntry> entries;
      for (uint32_t i = 1; i <= kItems; ++i) {
        // Source item i; the target's even items copy source item i, its odd ones differ.
        const bool copy = side == 0 || i % 2 == 0;
        const uint32_t v = copy ? i : i + 10 * kItems;
        std::string name = "photo " + std::to_string(v) + ".jpg";
        if (side && i % 4 == 0) std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        items.push_back(itemInfo{i, 0, 1000 + v % 5000, 0, 0, 0, 40000000, 40000000});
        entries.push_back({i, 1, name});
        const auto d = digestOf(v);
        entries.push_back({i, 0x10007, std::string(reinterpret_cast<const char*>(d.data()), 16)});
        (side ? targetKeys : sourceKeys)
            .push_back({1000 + v % 5000, QString::fromStdString(name).toCaseFolded().toStdU16String(), d});
      }
      dbTestLoadItemsOf(id, items, entries);
      (side ? target : source) = id;
    }
  }
};

catalogs& fixture() {
  static catalogs c;
  return c;
}

class nullView final : public dupRunView {
 public:
  void clear() override {}
  void add(const Token&, const Token&) override {}
  void setText(const Token&, const std::u16string&) override {}
  void expandRoot() override {}
  void select(const Token&) override {}
  void progressText(uint32_t, const std::u16string&) override {}
  bool progressCount(uint64_t) override { return false; }
  void progressRange(uint64_t) override {}
  bool progressPosition(uint64_t) override { return false; }
  bool cancelled() override { return false; }
  void post(uint32_t, int64_t, const std::u16string*) override {}
};

void finder(benchmark::State& state, bool fileCheckAlone) {
  catalogs& c = fixture();
  for (auto _ : state) {
    dupQuery q;
    q.srcCats = {Token{tokenKindCatalog, 0, c.source, tokenNoId, 0}};
    q.trgCats = {Token{tokenKindCatalog, 0, c.target, tokenNoId, 0}};
    q.findDup = 1;
    if (fileCheckAlone) q.cmpFileChk = 1;
    else q.cmpSizes = q.cmpNames = 1;
    nullView v;
    fdRunSearch(&q, v);
    if (q.dupList.size() != kItems / 2) state.SkipWithError("wrong number of pairs");
    benchmark::DoNotOptimize(q.dupList.data());
  }
}

void BM_FinderSizesAndNames(benchmark::State& state) { finder(state, false); }
void BM_FinderFileCheckAlone(benchmark::State& state) { finder(state, true); }

// The reference: both key lists sorted, then merged.
template <class Less>
void sortMerge(benchmark::State& state, Less less) {
  catalogs& c = fixture();
  for (auto _ : state) {
    std::vector<const key*> a, b;
    a.reserve(c.sourceKeys.size());
    b.reserve(c.targetKeys.size());
    for (const key& k : c.sourceKeys) a.push_back(&k);
    for (const key& k : c.targetKeys) b.push_back(&k);
    const auto byKey = [&](const key* x, const key* y) { return less(*x, *y); };
    std::sort(a.begin(), a.end(), byKey);
    std::sort(b.begin(), b.end(), byKey);
    uint64_t pairs = 0;
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
      if (less(*a[i], *b[j])) ++i;
      else if (less(*b[j], *a[i])) ++j;
      else {
        size_t e = i;
        while (e < a.size() && !less(*b[j], *a[e])) ++e;
        pairs += e - i;
        ++j;
      }
    }
    if (pairs != kItems / 2) state.SkipWithError("wrong number of pairs");
    benchmark::DoNotOptimize(pairs);
  }
}

void BM_SortMergeSizesAndNames(benchmark::State& state) {
  sortMerge(state, [](const key& x, const key& y) { return x.size != y.size ? x.size < y.size : x.name < y.name; });
}
void BM_SortMergeDigests(benchmark::State& state) {
  sortMerge(state, [](const key& x, const key& y) { return x.digest < y.digest; });
}

auto ms = [](benchmark::internal::Benchmark* b) { bench::rounds(b, 3)->Unit(benchmark::kMillisecond); };

}  // namespace

BENCHMARK(BM_FinderSizesAndNames)->Apply(ms);
BENCHMARK(BM_SortMergeSizesAndNames)->Apply(ms);
BENCHMARK(BM_FinderFileCheckAlone)->Apply(ms);
BENCHMARK(BM_SortMergeDigests)->Apply(ms);
BENCH_MAIN_INTERLEAVED()
