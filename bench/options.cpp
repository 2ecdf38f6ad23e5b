// The option getters that several hundred places ask per item and per file,
// beside a plain byte table read by the same ids (the least a lookup by id
// can cost). Each run makes 10^8 calls; "heapBytes" is what the heap grew by
// over the run (0: nothing is allocated).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <vector>

#include "benchFolder.h"
#include "prefs/options.h"
#include "prefs/optionsRegistry.h"

namespace {

std::vector<uint32_t> idsOfKind(optValueKind kind) {
  uint32_t n = 0;
  const optTableRow* t = optTable(&n);
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < n; ++i)
    if (t[i].kind == kind) ids.push_back(t[i].id);
  return ids;
}

// 10^8 calls; 10^5 in a smoke run.
const int64_t kCalls = benchSize<int64_t>(100000000, 100000);

template <typename Get>
void runOver(benchmark::State& st, const std::vector<uint32_t>& ids, Get get) {
  optRecord();
  if (ids.empty()) return st.SkipWithError("no options of the kind in the table");
  const size_t before = mallinfo2().uordblks;
  uint64_t sum = 0;
  for (auto _ : st) {
    for (int64_t done = 0; done < kCalls; done += static_cast<int64_t>(ids.size()))
      for (uint32_t id : ids) sum += get(id);
    benchmark::DoNotOptimize(sum);
  }
  st.counters["heapBytes"] = static_cast<double>(mallinfo2().uordblks - before);
  st.SetItemsProcessed(st.iterations() * kCalls);
}

void BM_OptGetBool(benchmark::State& st) {
  runOver(st, idsOfKind(optKindBool), [](uint32_t id) { return optGetBool(id); });
}
BENCHMARK(BM_OptGetBool)->Unit(benchmark::kMillisecond)->Iterations(benchSize<int64_t>(3, 1));

void BM_OptGetInt(benchmark::State& st) {
  runOver(st, idsOfKind(optKindDword), [](uint32_t id) { return optGetInt(id); });
}
BENCHMARK(BM_OptGetInt)->Unit(benchmark::kMillisecond)->Iterations(benchSize<int64_t>(3, 1));

// Reference: a byte per id in a plain table.
uint8_t g_plain[8192];
void BM_PlainTableByte(benchmark::State& st) {
  runOver(st, idsOfKind(optKindBool), [](uint32_t id) {
    benchmark::DoNotOptimize(g_plain);
    return g_plain[id & 8191];
  });
}
BENCHMARK(BM_PlainTableByte)->Unit(benchmark::kMillisecond)->Iterations(benchSize<int64_t>(3, 1));

}  // namespace

BENCHMARK_MAIN();
