// The skip test over one folder of 100,000 frames in 1,000 sequences (shot
// names of 100 frames each, with a sprinkle of other files): the folder's
// sequences are found once, then every name is asked. Beside it the same
// answers by the plain walk over every sequence for every name, whose time
// grows with names x sequences.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "quietLog.h"
#include "scan/scanEntries.h"

namespace {

// 1,000 sequences of 100 frames; 10 in a smoke run.
const int sequences = benchSize(1000, 10);
constexpr int framesEach = 100;
// Every frame but the first of each sequence is skipped.
const uint64_t kSkipped = uint64_t(sequences) * (framesEach - 1);

const std::vector<pf::folderEntry>& folder() {
  static const std::vector<pf::folderEntry> v = [] {
    std::vector<pf::folderEntry> out;
    char name[64];
    for (int s = 0; s < sequences; ++s)
      for (int f = 1; f <= framesEach; ++f) {
        std::snprintf(name, sizeof name, "shot%04d_%05d.exr", s, f);
        pf::folderEntry e;
        e.name = name;
        e.info.size = 1000000;
        out.push_back(e);
        if (f == 50) {
          std::snprintf(name, sizeof name, "shot%04d_notes.txt", s);
          e.name = name;
          out.push_back(e);
        }
      }
    return out;
  }();
  return v;
}

std::vector<std::u16string> wideNames() {
  std::vector<std::u16string> v;
  for (const pf::folderEntry& e : folder()) v.emplace_back(e.name.begin(), e.name.end());
  return v;
}

struct prepared {
  scanOwned own;
  ScanRecord r{};
  prepared() {
    quietLog();
    r.own = &own;
    own.settings = dbsSnapshotNow();
    scnSequencesOf(folder(), &r, 1);
  }
  ~prepared() { scanOwnedFree(&own); }
};

void findSequences(benchmark::State& st) {
  prepared p;
  for (auto _ : st) scnSequencesOf(folder(), &p.r, 1);
  if (p.own.sequences.count != uint64_t(sequences)) st.SkipWithError("sequences missed");
  st.counters["sequences"] = double(p.own.sequences.count);
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(folder().size()));
}
BENCHMARK(findSequences)->Unit(benchmark::kMillisecond);

void skipTest(benchmark::State& st) {
  prepared p;
  const std::vector<std::u16string> names = wideNames();
  uint64_t skipped = 0;
  for (auto _ : st) {
    skipped = 0;
    for (const std::u16string& n : names) {
      const sequenceRecord* s = nullptr;
      skipped += scnSkipEntry(n, 0, &p.r, 1, &s);
    }
  }
  if (skipped != kSkipped) st.SkipWithError("the wrong frames were skipped");
  st.counters["skipped"] = double(skipped);
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(names.size()));
}
BENCHMARK(skipTest)->Unit(benchmark::kMillisecond);

// The reference: every sequence's stem tried against every name.
void skipTestEverySequence(benchmark::State& st) {
  prepared p;
  const std::vector<std::u16string> names = wideNames();
  const sequenceIndex& ix = p.own.stems;
  uint64_t skipped = 0;
  for (auto _ : st) {
    skipped = 0;
    for (const std::u16string& n : names) {
      bool skip = false, representative = false;
      for (uint64_t row = 0; row < p.own.sequences.count; ++row) {
        const sequenceRecord& s = *scnSequenceAt(p.own, row);
        const std::u16string& rep = ix.names[row];
        if (n.compare(0, s.numberPos, rep, 0, s.numberPos) != 0) continue;
        if (n == rep) representative = true;
        else if (n.size() == rep.size() && n.compare(s.numberPos + s.numberWidth, std::u16string::npos, rep,
                                                     s.numberPos + s.numberWidth, std::u16string::npos) == 0)
          skip = true;
      }
      skipped += skip && !representative;
    }
  }
  if (skipped != kSkipped) st.SkipWithError("the wrong frames were skipped");
  st.counters["skipped"] = double(skipped);
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(names.size()));
}
BENCHMARK(skipTestEverySequence)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
