// Requests to the generator beside reading in this process: one empty read
// command's round trip (a path that does not exist: the generator answers
// at once), and files per second on 1,000 small JPEGs made by ImageMagick,
// through one and through four generators (one per thread), against the
// same readers in this process on one and on four threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "benchFolder.h"
#include "quietLog.h"
#include "rounds.h"
#include "startup/programStart.h"
#include "generatorlink/scanMetadata.h"
#include "platform/process.h"
#include "system/fileTypeEngine.h"

namespace {

namespace fs = std::filesystem;

// 1,000 pictures; 8 in a smoke run.
const int kFiles = benchSize(1000, 8);

smdTasks tasks() {
  smdTasks t{};
  t.scnImgInfos = t.scnImgPreviews = 1;
  t.imgPreviewSize = 160;
  t.hqThreshold = 320;
  t.scnMaxFileSize = ~uint64_t{0};
  return t;
}

struct setup {
  std::vector<std::string> files;
  setup() {
    quietLog();
    ftInitTypeTable();
    programRegister(programKind::orvisto);
    smdSetGeneratorPathForTest(ORV_FENNICK_PATH);
    const std::string dir = benchTempFolder("orv-bench-genreq");
    if (dir.empty() || pf::findProgram("convert").empty()) return;
    const std::string one = dir + "/one.jpg";
    if (!pf::run({.program = pf::findProgram("convert"), .args = {"-size", "320x240", "plasma:", "-quality", "85", one},
                  .timeoutMs = 60000})
             .ok())
      return;
    for (int i = 0; i < kFiles; ++i) {
      const std::string f = dir + "/f" + std::to_string(i) + ".jpg";
      std::error_code e;
      if (!fs::copy_file(one, f, e)) {
        files.clear();
        return;
      }
      files.push_back(f);
    }
  }
};
setup& env() {
  static setup s;
  return s;
}

// Reads files[from], files[from + step] … through the thread's generator or in
// process, counting the files that gave a preview.
void readShare(bool viaGenerator, size_t from, size_t step, std::atomic<size_t>* previews) {
  const smdTasks t = tasks();
  const uint32_t id = viaGenerator ? smdInstanceForThread() : smdNoInstance;
  for (size_t i = from; i < env().files.size(); i += step) {
    strBlock p = strFromFileName(env().files[i]);
    smdResult r{};
    if (viaGenerator) smdGetMetadata(id, p, ftCode(".JPG"), 20000, &r, &t);
    else r = smdReadInProcess(p, t, ftCode(".JPG"));
    if (r.preview.count > 0) ++*previews;
    smdFreeResult(&r);
    memFreeDA(&p);
  }
}

// Skips without ImageMagick, which makes the pictures.
bool present(benchmark::State& state) {
  if (pf::findProgram("convert").empty()) {
    bench::skipQuietly(state, "no ImageMagick");
    return false;
  }
  if (env().files.size() != size_t(kFiles)) {
    state.SkipWithError("the pictures were not made");
    return false;
  }
  return true;
}

void BM_EmptyReadRoundTrip(benchmark::State& state) {
  if (!present(state)) return;
  const smdTasks t = tasks();
  const uint32_t id = smdInstanceForThread();
  if (id == smdNoInstance) return state.SkipWithError("no generator");
  strBlock p = strFromView(u"/nonexistent/none.jpg");
  for (auto _ : state) {
    smdResult r{};
    // The generator answers that the file is not there.
    if (smdGetMetadata(id, p, ftCode(".JPG"), 1000, &r, &t) == stOk) state.SkipWithError("a missing file was read");
    smdFreeResult(&r);
  }
  memFreeDA(&p);
}
BENCHMARK(BM_EmptyReadRoundTrip)->Unit(benchmark::kMicrosecond);

void filesPerSecond(benchmark::State& state, bool viaGenerator) {
  if (!present(state)) return;
  const size_t threads = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    std::vector<std::thread> pool;
    std::atomic<size_t> previews{0};
    for (size_t w = 0; w < threads; ++w) pool.emplace_back(readShare, viaGenerator, w, threads, &previews);
    for (auto& th : pool) th.join();
    if (previews.load() != env().files.size()) state.SkipWithError("a picture gave no preview");
  }
  state.counters["files/s"] =
      benchmark::Counter(static_cast<double>(env().files.size()) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
void BM_ThroughGenerators(benchmark::State& state) { filesPerSecond(state, true); }
void BM_InProcess(benchmark::State& state) { filesPerSecond(state, false); }
BENCHMARK(BM_ThroughGenerators)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchSize<int64_t>(2, 1));
BENCHMARK(BM_InProcess)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchSize<int64_t>(2, 1));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  smdFreeInstances();
  benchmark::Shutdown();
  return 0;
}
