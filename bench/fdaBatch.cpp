// Changes to a 500,000-entry item data store (100,000 items of five entries,
// indexed): one new entry type for each item, and a new digest (the same
// length) for each item, made one memChFDA after the other and as one
// memChFDAn batch. The reference of the single inserts is the least any
// in-place store must do for them: moving the tail behind each new entry
// up by its size, in a plain buffer of the same size; that of the batches is
// one pass that copies the store into a second buffer with the changes in
// place. The batch changes the store in its own buffer, so the reference's
// buffer, too, is allocated and touched once before the rounds: both time
// the work alone, not the page faults of a fresh allocation (which came to
// 5.7 or 22 ms by where the C library took the memory from). Each run checks
// the store it leaves; the smoke run (BENCH_SMOKE) takes 2,000 items.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/memoryEngine.h"
#include "benchFolder.h"
#include "rounds.h"

namespace {

const uint32_t itemCount = benchSize(100000u, 2000u);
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

// A fresh copy of the store for one run, with its own index. The room
// behind the entries is touched as well (a new buffer's pages are mapped at
// their first write), as the reference's buffer is before the rounds.
FDA freshStore() {
  FDA f;
  memInitFDA(&f, 0, false);
  memCopyFDA(&itemStore(), &f, false);
  std::memset(f.data + f.used, 0, f.capacity - f.used);
  memIndexFDA(&f, 0);
  return f;
}

const uint8_t tagged[8] = {4, 0, 3, 0, 1, 2, 3, 4};
const uint8_t digest[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};

// After the changes: every changed item holds the new bytes under the type,
// the others do not (or hold their old digest), and the store grew by the
// inserted entries alone.
bool changedAsAsked(FDA& f, uint32_t items, uint32_t type, const uint8_t* bytes, uint32_t length) {
  const bool inserted = type == fdaTaggedValues;
  if (f.used != itemStore().used + (inserted ? uint64_t(items) * entrySize : 0)) return false;
  for (uint32_t id = 1; id <= itemCount; ++id) {
    uint32_t n = 0;
    uint8_t* p = nullptr;
    const bool found = memGetFDA(&f, id, type, &n, &p) == stOk;
    if (id <= items ? !found || n != length || std::memcmp(p, bytes, length) != 0
                    : found == inserted || (found && std::memcmp(p, bytes, length) == 0))
      return false;
  }
  return true;
}

// Runs body(store, items) on a fresh store per iteration, timing only the
// body, and checks the store it leaves.
template <class Body>
void onFreshStores(benchmark::State& state, uint32_t type, const uint8_t* bytes, uint32_t length, Body body) {
  const auto items = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    FDA f = freshStore();
    state.ResumeTiming();
    body(f, items);
    state.PauseTiming();
    if (!changedAsAsked(f, items, type, bytes, length)) state.SkipWithError("the store does not hold the changes");
    memFreeFDA(&f);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_ChFDA_InsertOneByOne(benchmark::State& state) {
  onFreshStores(state, fdaTaggedValues, tagged, sizeof tagged, [](FDA& f, uint32_t items) {
    for (uint32_t id = 1; id <= items; ++id) memChFDA(&f, id, fdaTaggedValues, sizeof tagged, tagged);
  });
}

void BM_ChFDAn_InsertBatch(benchmark::State& state) {
  std::vector<fdaChange> changes;
  for (uint32_t id = 1; id <= state.range(0); ++id) changes.push_back({id, fdaTaggedValues, sizeof tagged, tagged});
  onFreshStores(state, fdaTaggedValues, tagged, sizeof tagged,
                [&](FDA& f, uint32_t) { memChFDAn(&f, changes.data(), changes.size()); });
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

// The least a batch must do: one pass over the store into a second buffer,
// each changed item's entries copied as one run with its new entry behind
// them (insert), or with its digest's bytes put in place (replace). The pass
// reads a fresh copy of the store, made as the batches' copies are, so that
// it finds its bytes where a batch finds them (not in the shared store that
// every copy reads).
template <bool insert>
void onePass(benchmark::State& state) {
  const FDA& s = itemStore();
  const auto items = static_cast<uint32_t>(state.range(0));
  const uint64_t size = s.used + (insert ? uint64_t(items) * entrySize : 0);
  std::vector<uint8_t> out(size);  // allocated and touched before the rounds
  for (auto _ : state) {
    state.PauseTiming();
    FDA copy = freshStore();
    const uint8_t* const d = copy.data;
    state.ResumeTiming();
    uint8_t* const buf = out.data();
    uint8_t* w = buf;
    uint64_t off = 0, runStart = 0;
    while (s.used - off >= fdaHeaderSize) {
      fdaEntry e;
      std::memcpy(&e, d + off, sizeof e);
      const uint64_t next = off + fdaHeaderSize + e.length;
      const bool lastOfItem = s.used - next < fdaHeaderSize || std::memcmp(d + next, &e.id, 4) != 0;
      if (lastOfItem && e.id <= items) {
        std::memcpy(w, d + runStart, next - runStart);
        w += next - runStart;
        if (insert) {
          const fdaEntry h{e.id, sizeof tagged, fdaTaggedValues};
          std::memcpy(w, &h, sizeof h);
          std::memcpy(w + sizeof h, tagged, sizeof tagged);
          w += entrySize;
        } else {
          std::memcpy(w - sizeof digest, digest, sizeof digest);  // the digest is the item's last entry
        }
        runStart = next;
      }
      off = next;
    }
    std::memcpy(w, d + runStart, s.used - runStart);
    w += s.used - runStart;
    benchmark::DoNotOptimize(buf);
    benchmark::ClobberMemory();
    state.PauseTiming();
    if (static_cast<uint64_t>(w - buf) != size) state.SkipWithError("the pass wrote another size");
    memFreeFDA(&copy);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * items);
}
void BM_Reference_InsertOnePass(benchmark::State& state) { onePass<true>(state); }
void BM_Reference_ReplaceOnePass(benchmark::State& state) { onePass<false>(state); }

void BM_ChFDA_ReplaceOneByOne(benchmark::State& state) {
  onFreshStores(state, 0x10007, digest, sizeof digest, [](FDA& f, uint32_t items) {
    for (uint32_t id = 1; id <= items; ++id) memChFDA(&f, id, 0x10007, sizeof digest, digest);
  });
}

void BM_ChFDAn_ReplaceBatch(benchmark::State& state) {
  std::vector<fdaChange> changes;
  for (uint32_t id = 1; id <= state.range(0); ++id) changes.push_back({id, 0x10007, sizeof digest, digest});
  onFreshStores(state, 0x10007, digest, sizeof digest,
                [&](FDA& f, uint32_t) { memChFDAn(&f, changes.data(), changes.size()); });
}

// The single changes of 100,000 items take minutes where the store is
// re-indexed after each change; the smaller counts show the trend.
// The smoke run changes 1,000 of its 2,000 items.
void counts(benchmark::internal::Benchmark* b) {
  b->Arg(1000);
  if (!benchSmoke()) b->Arg(10000)->Arg(100000);
  bench::rounds(b->Unit(benchmark::kMillisecond)->Iterations(1), 3);
}
BENCHMARK(BM_ChFDA_InsertOneByOne)->Apply(counts);
BENCHMARK(BM_ChFDAn_InsertBatch)->Apply(counts);
BENCHMARK(BM_Reference_InsertTailMoves)->Apply(counts);
BENCHMARK(BM_Reference_InsertOnePass)->Apply(counts);
BENCHMARK(BM_ChFDA_ReplaceOneByOne)->Apply(counts);
BENCHMARK(BM_ChFDAn_ReplaceBatch)->Apply(counts);
BENCHMARK(BM_Reference_ReplaceOnePass)->Apply(counts);

}  // namespace

BENCH_MAIN_INTERLEAVED()
