// Changes to a 500,000-entry item data store (100,000 items of five entries,
// indexed): one new entry type for each item, and a new digest (the same
// length) for each item, made one memChFDA after the other and as one
// memChFDAn batch. The reference of the single inserts is the least any
// in-place store must do for them: moving the tail behind each new entry
// up by its size, in a plain buffer of the same size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memoryEngine.h"
#include "rounds.h"

namespace {

constexpr uint32_t itemCount = 100000;
constexpr uint32_t entrySize = 12 + 8;  // a tagged-value entry of 8 bytes

const FDA& itemStore() {
  static FDA f = [] {
    FDA s;
    memInitFDA(&s, 0, false);
    std::string name(24, 'n'), comment(8, 'c');
    uint8_t media[40] = {}, record[60] = {}, digest[16] = {};
    for (uint32_t id = 1; id <= itemCount; ++id) {
      memAFDae(&s, id, 1, static_cast<uint32_t>(name.size()), name.data());
      memAFDae(&s, id, 2, static_cast<uint32_t>(comment.size()), comment.data());
      memAFDae(&s, id, 0x10002, sizeof media, media);
      memAFDae(&s, id, 0x10005, sizeof record, record);
      memAFDae(&s, id, 0x10007, sizeof digest, digest);
    }
    memIndexFDA(&s, 0);
    return s;
  }();
  return f;
}

// A fresh copy of the store for one run, with its own index.
FDA freshStore() {
  FDA f;
  memInitFDA(&f, 0, false);
  memCopyFDA(&itemStore(), &f, false);
  memIndexFDA(&f, 0);
  return f;
}

const uint8_t tagged[8] = {4, 0, 3, 0, 1, 2, 3, 4};
const uint8_t digest[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};

// Runs body(store, items) on a fresh store per iteration, timing only the body.
template <class Body>
void onFreshStores(benchmark::State& state, Body body) {
  const auto items = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    FDA f = freshStore();
    state.ResumeTiming();
    body(f, items);
    state.PauseTiming();
    memFreeFDA(&f);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_ChFDA_InsertOneByOne(benchmark::State& state) {
  onFreshStores(state, [](FDA& f, uint32_t items) {
    for (uint32_t id = 1; id <= items; ++id) memChFDA(&f, id, fdaTaggedValues, sizeof tagged, tagged);
  });
}

void BM_ChFDAn_InsertBatch(benchmark::State& state) {
  std::vector<fdaChange> changes;
  for (uint32_t id = 1; id <= state.range(0); ++id) changes.push_back({id, fdaTaggedValues, sizeof tagged, tagged});
  onFreshStores(state, [&](FDA& f, uint32_t) { memChFDAn(&f, changes.data(), changes.size()); });
}

// The tails of the single inserts moved in a plain buffer: the new entry of
// item i goes behind its five entries and the entries added before it.
void BM_Reference_InsertTailMoves(benchmark::State& state) {
  const FDA& s = itemStore();
  const uint64_t itemBytes = s.used / itemCount;
  std::vector<uint8_t> buf(s.used + uint64_t(itemCount) * entrySize);
  std::memcpy(buf.data(), s.data, s.used);
  const auto items = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    uint64_t used = s.used;
    for (uint32_t i = 1; i <= items; ++i) {
      uint64_t at = uint64_t(i) * itemBytes + uint64_t(i - 1) * entrySize;
      std::memmove(buf.data() + at + entrySize, buf.data() + at, used - at);
      std::memcpy(buf.data() + at, tagged, sizeof tagged);
      used += entrySize;
    }
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_ChFDA_ReplaceOneByOne(benchmark::State& state) {
  onFreshStores(state, [](FDA& f, uint32_t items) {
    for (uint32_t id = 1; id <= items; ++id) memChFDA(&f, id, 0x10007, sizeof digest, digest);
  });
}

void BM_ChFDAn_ReplaceBatch(benchmark::State& state) {
  std::vector<fdaChange> changes;
  for (uint32_t id = 1; id <= state.range(0); ++id) changes.push_back({id, 0x10007, sizeof digest, digest});
  onFreshStores(state, [&](FDA& f, uint32_t) { memChFDAn(&f, changes.data(), changes.size()); });
}

// The single changes of 100,000 items take minutes where the store is
// re-indexed after each change; the smaller counts show the trend.
void counts(benchmark::internal::Benchmark* b) {
  bench::rounds(b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1), 3);
}
BENCHMARK(BM_ChFDA_InsertOneByOne)->Apply(counts);
BENCHMARK(BM_ChFDAn_InsertBatch)->Apply(counts);
BENCHMARK(BM_Reference_InsertTailMoves)->Apply(counts);
BENCHMARK(BM_ChFDA_ReplaceOneByOne)->Apply(counts);
BENCHMARK(BM_ChFDAn_ReplaceBatch)->Apply(counts);

}  // namespace

BENCH_MAIN_INTERLEAVED()
