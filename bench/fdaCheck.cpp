// The store check over a hostile store: 1,000 items of two entries, the
// first entry of each followed by a run of repeated empty entries (runs of
// 10 to 1,000 entries, so 10,000 to 1,000,000 in all), which the check drops.
// The reference is a plain pass that copies every entry but the repeated
// ones into a second buffer: the least a repair must do. The check writes a
// line for each entry it drops only at the most detailed logging level; at
// the level of this run it writes none, as the reference.
#include <cstdint>
#include <cstring>
#include <vector>

#include "benchFolder.h"
#include "core/memoryEngine.h"
#include "rounds.h"

namespace {

// 1,000 items; 50 in a smoke run.
const uint32_t itemCount = benchSize(1000u, 50u);

void put(std::vector<uint8_t>& b, uint32_t id, uint32_t type, uint32_t length) {
  const uint32_t h[3] = {id, length, type};
  const auto* p = reinterpret_cast<const uint8_t*>(h);
  b.insert(b.end(), p, p + sizeof h);
  b.insert(b.end(), length, uint8_t('x'));
}

std::vector<uint8_t> hostileStore(uint32_t run) {
  std::vector<uint8_t> b;
  for (uint32_t id = 1; id <= itemCount; ++id) {
    put(b, id, 1, 24);
    for (uint32_t i = 0; i < run; ++i) put(b, id, 1, 0);
    put(b, id, 0x10002, 40);
  }
  return b;
}

void BM_CheckRepair(benchmark::State& state) {
  const std::vector<uint8_t> bytes = hostileStore(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    FDA f;
    memInitFDA(&f, bytes.size(), false);
    std::memcpy(f.data, bytes.data(), bytes.size());
    f.used = bytes.size();
    state.ResumeTiming();
    uint32_t low = 0, high = 0;
    benchmark::DoNotOptimize(memCheckFDA(&f, &low, &high, false));
    state.PauseTiming();
    if (high != itemCount) state.SkipWithError("repair failed");
    memFreeFDA(&f);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(itemCount) * state.range(0));
}

void BM_PlainFilter(benchmark::State& state) {
  const std::vector<uint8_t> bytes = hostileStore(static_cast<uint32_t>(state.range(0)));
  std::vector<uint8_t> out(bytes.size());
  for (auto _ : state) {
    uint64_t off = 0, w = 0;
    uint32_t lastId = 0, lastType = 0;
    bool first = true;
    while (bytes.size() - off >= 12) {
      uint32_t h[3];
      std::memcpy(h, bytes.data() + off, sizeof h);
      const uint64_t n = 12 + h[1];
      if (first || h[0] != lastId || h[2] != lastType) {
        std::memcpy(out.data() + w, bytes.data() + off, n);
        w += n;
      }
      first = false;
      lastId = h[0];
      lastType = h[2];
      off += n;
    }
    // The first and the last entry of each item stay; its run goes.
    if (w != uint64_t(itemCount) * (2 * 12 + 24 + 40)) {
      state.SkipWithError("the filter kept the wrong entries");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(itemCount) * state.range(0));
}

}  // namespace

BENCHMARK(BM_CheckRepair)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b); });
BENCHMARK(BM_PlainFilter)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b); });

BENCH_MAIN_INTERLEAVED()
