// Verifying every catalog (the UUID test of each against all others, the
// checksum and the shares) over 10,000 catalogs, beside a plain loop that
// finds duplicate UUID checksums through a sorted copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <cstdint>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbWalks.h"
#include "quietLog.h"

namespace {

constexpr uint32_t kCatalogs = 10000;

struct fixture {
  fixture() {
    quietLog();
    std::mt19937 g(11);
    dbInitCatList();
    for (uint32_t i = 0; i < kCatalogs; ++i) {
      CatHeader h{};
      h.catalogId = dbNextCatalogId();
      h.format = 4;
      h.fileAccess = 4;
      h.catFileSize = 100000 + i;
      h.itemInfoSize = 36;
      h.itemCount = i;
      h.createdBy = h.modifiedBy = 0x57070807;
      // Random hexadecimal, as made UUIDs are.
      std::string uuid = "{";
      for (int k = 0; k < 32; ++k) {
        uuid += "0123456789ABCDEF"[g() % 16];
        if (k == 7 || k == 11 || k == 15 || k == 19) uuid += '-';
      }
      uuid += '}';
      FDA texts{};
      memInitFDA(&texts, 64, false);
      memAFDae(&texts, h.catalogId, ceUuid, static_cast<uint32_t>(uuid.size()), uuid.data());
      dbAddCatalog(h, &texts);
      sums.push_back(dbUUIDChecksum(uuid));
    }
    dbCatNamesLoaded();  // the store indexed, as after reading the catalog folder
  }
  std::vector<uint32_t> sums;
};

fixture& db() {
  static fixture f;
  return f;
}

void BM_catVerify(benchmark::State& state) {
  db();
  for (auto _ : state) catVerify();
  state.SetItemsProcessed(state.iterations() * kCatalogs);
}
BENCHMARK(BM_catVerify)->Unit(benchmark::kMillisecond);

// The reference: the uniqueness of the same checksums through a sorted copy.
void BM_plainUnique(benchmark::State& state) {
  const std::vector<uint32_t>& sums = db().sums;
  for (auto _ : state) {
    std::vector<uint32_t> v = sums;
    std::sort(v.begin(), v.end());
    benchmark::DoNotOptimize(std::adjacent_find(v.begin(), v.end()) == v.end());
  }
  state.SetItemsProcessed(state.iterations() * kCatalogs);
}
BENCHMARK(BM_plainUnique)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
