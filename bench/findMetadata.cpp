// The metadata tests of a find over a generated catalog of 1,000,000 files
// whose items carry EXIF, IPTC, media-info and tagged records in the
// generator's shares: one find per family (rating, GPS, ISO, shape,
// megapixels, keywords, IPTC texts, duration, frame rate, EXIF date),
// beside a find of the same catalog by a name row (ratio "metadata", each
// family against the name find; the generated records hold no position, so
// the GPS family asks for none). Each family's find is checked against a
// plain walk of the store that applies the same test to each entry, and
// must keep some items and not all.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "benchCatalog.h"
#include "benchFolder.h"
#include "ratios.h"
#include "search/findEngine.h"
#include "search/queryEngine.h"
#include "system/fileTypeEngine.h"

namespace {

const uint64_t kFiles = benchSize<uint64_t>(1000000, 2000);

uint32_t catalog() {
  static const uint32_t id = benchFindCatalog(kFiles);
  return id;
}

// The families' rows, by the benchmark's argument; the last is the name row.
findQuery* familyQuery(int family) {
  findQuery* q = queryNew(scopeAll, 0, 0, 0, 1);
  switch (family) {
    case 0: queryAddNumber(q, faRating, 1, 3); break;
    case 1: queryAddBool(q, faExif, 37); break;
    case 2: queryAddNumber(q, faExif, 11, 200); break;
    case 3: queryAddBool(q, faPhoto, 0); break;
    case 4: queryAddBool(q, faResolution, 0); break;
    case 5: queryAddString(q, faTags, 1, strFromView(u"e", true)); break;
    case 6: queryAddString(q, faIptc, 0, strFromView(u"e", true)); break;
    case 7: queryAddNumber(q, faDuration, 2, 10); break;
    case 8: queryAddNumber(q, faVideo, 6, 25); break;
    case 9: queryAddDate(q, faExif, 15, 31000000, 0); break;
    default: queryAddString(q, faName, 0, strFromView(u"_99", true)); break;
  }
  return q;
}
constexpr int kNameRow = 10;

// The plain walk: the row's entry test (or record test) applied to every
// entry (or record), an item counted once.
uint64_t plainCount(benchFindRun& f, uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  auto* row = static_cast<findCriterion*>(static_cast<void*>(f.run.criteria.data));
  const auto* pair = static_cast<const findTestPair*>(static_cast<const void*>(f.run.compiled.data));
  row->folderSetCatalog = catId;
  uint64_t n = 0;
  if (pair->recordTest) {
    auto* items = static_cast<itemInfo*>(static_cast<void*>(h->itemTable.data));
    for (uint64_t i = 0; i < h->itemTable.count; ++i) {
      row->currentItem = items[i].itemId;
      n += pair->recordTest(&items[i], row);
    }
    return n;
  }
  struct ctx {
    findCriterion* row;
    fndeEntryTest test;
    bool utf8;
    uint32_t last;
    uint64_t n;
  } x{row, pair->entryTest, (h->flags & catFlagUtf8Texts) != 0, 0xFFFFFFFFu, 0};
  memWalkFDA(&h->itemData, &x, [](uint32_t id, uint32_t type, uint32_t length, const uint8_t* data, void* p) {
    auto* k = static_cast<ctx*>(p);
    if (id == k->last) return true;
    k->row->currentItem = id;
    if (fndeKindFitsEntry(k->row->kind, type) && k->test(type, length, data, k->row, k->utf8)) {
      k->last = id;
      ++k->n;
    }
    return true;
  });
  return x.n;
}

void findBy(benchmark::State& state, int family) {
  const uint32_t catId = catalog();
  benchFindRun f(familyQuery(family));
  if (f.compiled != stOk) return state.SkipWithError("the row does not compile");
  uint64_t found = 0;
  for (auto _ : state) found = f.walk(catId);
  const uint64_t items = dbGetCatPtr(catId)->itemTable.count;
  if (found == 0 || found >= items) return state.SkipWithError("the find kept all or none");
  if (plainCount(f, catId) != found) return state.SkipWithError("the plain walk keeps another count");
  state.counters["found"] = double(found);
}

void BM_metadataFind(benchmark::State& state) { findBy(state, int(state.range(0))); }
void BM_nameFind(benchmark::State& state) { findBy(state, kNameRow); }

auto ms = [](benchmark::internal::Benchmark* b) {
  bench::rounds(b, 3)->Unit(benchmark::kMillisecond)->Iterations(benchSize<int64_t>(2, 1));
};

}  // namespace

BENCHMARK(BM_metadataFind)->DenseRange(0, 9)->Apply(ms);
BENCHMARK(BM_nameFind)->Apply(ms);

int main(int argc, char** argv) {
  const int rc = bench::runWithRatios(argc, argv, {{"metadata", "BM_metadataFind", "BM_nameFind"}});
  fndeFreeFindContexts();
  return rc;
}
