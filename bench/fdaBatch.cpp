// Adding one new entry type to each of 100,000 items of a 500,000-entry item
// data store: memChFDA one change after the other, against one memChFDAn batch.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/memoryEngine.h"

namespace {

constexpr uint32_t itemCount = 100000;

// Five entries per item (name, comment, media info, text record, digest),
// in id order, indexed as a loaded catalog's store is.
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

void BM_ChFDA_OneByOne(benchmark::State& state) {
  const auto items = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    FDA f = freshStore();
    state.ResumeTiming();
    for (uint32_t id = 1; id <= items; ++id) memChFDA(&f, id, fdaTaggedValues, sizeof tagged, tagged);
    state.PauseTiming();
    memFreeFDA(&f);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_ChFDAn_Batch(benchmark::State& state) {
  const auto items = static_cast<uint32_t>(state.range(0));
  std::vector<fdaChange> changes;
  for (uint32_t id = 1; id <= items; ++id) changes.push_back({id, fdaTaggedValues, sizeof tagged, tagged});
  for (auto _ : state) {
    state.PauseTiming();
    FDA f = freshStore();
    state.ResumeTiming();
    memChFDAn(&f, changes.data(), changes.size());
    state.PauseTiming();
    memFreeFDA(&f);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * items);
}

// One by one is quadratic: the full 100,000 take minutes, so the smaller
// counts show the trend; run --benchmark_filter=OneByOne/100000 for the figure.
BENCHMARK(BM_ChFDA_OneByOne)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ChFDAn_Batch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
