// Reading every entry of an indexed item data store by (id, type), in random
// and in id order, at 10,000, 100,000 and 1,000,000 entries: memGetFDA, and
// the same over the designed paths alone (the sampled points, no table of
// every id), against a reference that knows the first offset of every id
// from a plain table and walks the id's run for the type. Also the index
// build beside a walk that notes the first offset of every id. Every look-up
// must find its entry, its length and its data; the smoke run (BENCH_SMOKE)
// takes the smallest store.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/memoryEngine.h"
#include "core/memoryEngineFDAIndex.h"
#include "benchFolder.h"
#include "rounds.h"

namespace {

constexpr uint32_t typesPerItem = 5;
constexpr uint32_t kTypes[typesPerItem] = {1, 2, 0x10002, 0x10005, 0x10007};
constexpr uint32_t kLengths[typesPerItem] = {24, 8, 40, 60, 16};

struct fixture {
  FDA store{};
  FDA reindexed{};  // a copy of the entries for the index builds
  FDA designed{};  // the same entries, indexed for the designed paths alone
  std::vector<uint64_t> firstOffset;  // the reference: by id
  uint64_t dataOffsets = 0;  // the sum of the offsets of every entry's data
  std::vector<std::pair<uint32_t, uint32_t>> inIdOrder, shuffled;
};

// Five entries per item (name, comment, media info, text record, digest), in
// id order and indexed, as a loaded catalog's store is.
const fixture& storeOf(uint64_t entries) {
  static std::map<uint64_t, std::unique_ptr<fixture>> made;
  auto& slot = made[entries];
  if (slot) return *slot;
  slot = std::make_unique<fixture>();
  fixture& x = *slot;
  memInitFDA(&x.store, 0, false);
  const auto items = static_cast<uint32_t>(entries / typesPerItem);
  uint8_t bytes[64] = {};
  x.firstOffset.assign(items + 1, 0);
  for (uint32_t id = 1; id <= items; ++id) {
    x.firstOffset[id] = x.store.used;
    for (uint32_t k = 0; k < typesPerItem; ++k) {
      x.dataOffsets += x.store.used + fdaHeaderSize;
      memAFDae(&x.store, id, kTypes[k], kLengths[k], bytes);
      x.inIdOrder.push_back({id, kTypes[k]});
    }
  }
  memIndexFDA(&x.store, 0);
  memInitFDA(&x.designed, 0, false);
  memCopyFDA(&x.store, &x.designed, true);
  memInitFDA(&x.reindexed, 0, false);
  memCopyFDA(&x.store, &x.reindexed, true);
  memFDAUseDesignedPaths(true);
  memIndexFDA(&x.designed, 0);
  memFDAUseDesignedPaths(false);
  x.shuffled = x.inIdOrder;
  std::shuffle(x.shuffled.begin(), x.shuffled.end(), std::mt19937(11));
  return x;
}

// The reference: the id's first offset from the table (an id past its end
// has none), then the id's run; as in a store read from a file, the entry
// found must lie within the used bytes. Out: its data and its length.
const uint8_t* referenceGet(const fixture& x, uint32_t id, uint32_t type, uint32_t* length) {
  *length = 0;
  if (id >= x.firstOffset.size()) return nullptr;
  uint64_t off = x.firstOffset[id];
  const uint8_t* d = x.store.data;
  const uint64_t used = x.store.used;
  while (off + fdaHeaderSize <= used) {
    fdaEntry e;
    std::memcpy(&e, d + off, sizeof e);
    if (e.id != id) break;
    if (e.type == type) {
      if (e.length > used - off - fdaHeaderSize) break;
      *length = e.length;
      return d + off + fdaHeaderSize;
    }
    off += fdaHeaderSize + e.length;
  }
  return nullptr;
}

enum class way { ours, designed, reference };

// Each side's loop in a function of its own, aligned alike, so that a change
// to one side's code does not move the other's loop in memory (which alone
// moved the reference's time by a tenth between builds). Out: the sum of
// the data pointers; the result: the sum of the lengths. Ours reads through
// a record of its own, as a caller's store (the same buffer and index; only
// the cache is this round's).
__attribute__((noinline, aligned(64))) uint64_t readOurs(const FDA& store,
                                                         const std::vector<std::pair<uint32_t, uint32_t>>& order,
                                                         uint64_t* at) {
  FDA f = store;
  uint64_t sum = 0, where = 0;
  for (auto [id, type] : order) {
    uint32_t length = 0;
    uint8_t* data = nullptr;
    memGetFDA(&f, id, type, &length, &data);
    sum += length;
    where += reinterpret_cast<uintptr_t>(data);
  }
  *at = where;
  return sum;
}

__attribute__((noinline, aligned(64))) uint64_t readReference(const fixture& x,
                                                              const std::vector<std::pair<uint32_t, uint32_t>>& order,
                                                              uint64_t* at) {
  uint64_t sum = 0, where = 0;
  for (auto [id, type] : order) {
    uint32_t length;
    const uint8_t* data = referenceGet(x, id, type, &length);
    sum += length;
    where += reinterpret_cast<uintptr_t>(data);
  }
  *at = where;
  return sum;
}

void readAll(benchmark::State& st, bool shuffled, way w) {
  const fixture& x = storeOf(static_cast<uint64_t>(st.range(0)));
  const auto& order = shuffled ? x.shuffled : x.inIdOrder;
  bool reference = w == way::reference;
  const FDA& f = w == way::designed ? x.designed : x.store;
  uint64_t sum = 0, at = 0;
  for (auto _ : st) {
    sum = reference ? readReference(x, order, &at) : readOurs(f, order, &at);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(at);
  }
  // Every entry found with its length and its data.
  uint64_t want = 0;
  for (uint32_t k = 0; k < typesPerItem; ++k) want += kLengths[k];
  if (sum != want * (order.size() / typesPerItem)) st.SkipWithError("an entry was not found or had another length");
  const uint8_t* base = reference ? x.store.data : f.data;
  if (at != order.size() * reinterpret_cast<uintptr_t>(base) + x.dataOffsets)
    st.SkipWithError("an entry's data was not where the entry is");
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(order.size()));
}

void BM_GetFDA_Random(benchmark::State& st) { readAll(st, true, way::ours); }
void BM_Designed_Random(benchmark::State& st) { readAll(st, true, way::designed); }
void BM_Reference_Random(benchmark::State& st) { readAll(st, true, way::reference); }
void BM_GetFDA_IdOrder(benchmark::State& st) { readAll(st, false, way::ours); }
void BM_Designed_IdOrder(benchmark::State& st) { readAll(st, false, way::designed); }
void BM_Reference_IdOrder(benchmark::State& st) { readAll(st, false, way::reference); }

// Building the index of the whole store (the designed points and, beside
// them, the table of every id), against a walk that notes the first offset
// of every id in a fresh vector.
void BM_IndexFDA(benchmark::State& st) {
  fixture& x = const_cast<fixture&>(storeOf(static_cast<uint64_t>(st.range(0))));
  for (auto _ : st) {
    if (memIndexFDA(&x.reindexed, 0) != stOk) st.SkipWithError("memIndexFDA failed");
    const uint64_t points = x.reindexed.index.count;
    benchmark::DoNotOptimize(points);
  }
  // Dense ids 1 .. n: a point every step ids.
  const uint64_t ids = x.firstOffset.size() - 1;
  const uint64_t step = ids <= fdaDefaultIndexPoints ? 1 : ids / fdaDefaultIndexPoints + 1;
  if (x.reindexed.index.count != (ids + step - 1) / step) st.SkipWithError("the index has another number of points");
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_Reference_FirstOffsets(benchmark::State& st) {
  const fixture& x = storeOf(static_cast<uint64_t>(st.range(0)));
  const uint8_t* d = x.store.data;
  const uint64_t used = x.store.used;
  size_t ids = 0;
  for (auto _ : st) {
    std::vector<std::pair<uint32_t, uint64_t>> first;
    uint64_t off = 0;
    while (used - off >= fdaHeaderSize) {
      fdaEntry e;
      std::memcpy(&e, d + off, sizeof e);
      if (e.length > used - off - fdaHeaderSize) break;
      const uint32_t id = e.id;
      if (first.empty() || id != first.back().first) first.push_back({id, off});
      off += fdaHeaderSize + e.length;
    }
    ids = first.size();
    benchmark::DoNotOptimize(first.data());
  }
  if (ids != x.firstOffset.size() - 1) st.SkipWithError("the walk missed ids");
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

// The smoke run takes the smallest store alone.
void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000);
  if (!benchSmoke()) b->Arg(100000)->Arg(1000000);
  bench::rounds(b->Unit(benchmark::kMillisecond), 5);
}
BENCHMARK(BM_GetFDA_Random)->Apply(sizes);
BENCHMARK(BM_Designed_Random)->Apply(sizes);
BENCHMARK(BM_Reference_Random)->Apply(sizes);
BENCHMARK(BM_GetFDA_IdOrder)->Apply(sizes);
BENCHMARK(BM_Designed_IdOrder)->Apply(sizes);
BENCHMARK(BM_Reference_IdOrder)->Apply(sizes);
BENCHMARK(BM_IndexFDA)->Apply(sizes);
BENCHMARK(BM_Reference_FirstOffsets)->Apply(sizes);

}  // namespace

BENCH_MAIN_INTERLEAVED()
