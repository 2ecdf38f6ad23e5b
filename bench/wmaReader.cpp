// The WMA reader over 100 files (exiftool's XML text of each, the tags and
// the records) beside the same number of plain `exiftool -a -u -g -X` runs,
// which is what the reader waits for: the ratio should stay near 1.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "platform/process.h"
#include "quietLog.h"
#include "readers/media/miWMA.h"
#include "rounds.h"
#include "tools/exiftoolEngine.h"

namespace {

// 100 files; 3 in a smoke run.
const int kFiles = benchSize(100, 3);

// 100 copies of a tagged 20 s WMA made by ffmpeg, made once.
const std::vector<std::string>& files() {
  // Runs once, and its result is kept even when it is empty, so a failure isn't tried again.
  // Callers compare the size with kFiles to notice it.
  static std::vector<std::string> f = [] {
    std::vector<std::string> out;
    const std::string ffmpeg = pf::findProgram("ffmpeg");
    if (ffmpeg.empty()) return out;
    const std::string dir = benchTempFolder("orv-bench-wma");
    if (dir.empty()) return out;
    // The file ffmpeg writes is also the first of the list.
    const std::string first = dir + "/song0.wma";
    {
      // The 20 seconds asked for here are the duration BM_WmaReader100 expects of every file;
      // change both together.
      pf::runResult r = pf::run({.program = ffmpeg,
                                 .args = {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=20", "-ac", "2",
                                          "-c:a", "wmav2", "-metadata", "title=Bench title", "-metadata",
                                          "artist=Bench artist", "-metadata", "album=Bench album", first},
                                 .timeoutMs = 60000});
      if (r.status != pf::runStatus::exited || r.exitCode != 0) return out;
    }
    for (int i = 0; i < kFiles; ++i) {
      const std::string p = dir + "/song" + std::to_string(i) + ".wma";
      std::error_code e;
      // File 0 already exists and is skipped. Without options copy_file refuses an existing
      // target, and one failed copy gives up the whole set.
      if (i && !std::filesystem::copy_file(first, p, e)) return std::vector<std::string>{};
      out.push_back(p);
    }
    return out;
  }();
  return f;
}

void BM_WmaReader100(benchmark::State& state) {
  quietLog();
  xftRegisterHooks();
  // A missing program skips the benchmark quietly, while a present ffmpeg that made no files is an
  // error.
  if (pf::findProgram("ffmpeg").empty() || !xftAvailable()) return bench::skipQuietly(state, "no ffmpeg or no exiftool");
  if (files().size() != size_t(kFiles)) return state.SkipWithError("ffmpeg made no files");
  for (auto _ : state) {
    uint32_t read = 0;
    for (const std::string& f : files()) {
      strBlock path = strFromFileName(f);
      FDA data{};
      memInitFDA(&data, 256, false);
      miReadOptions o{};
      o.scnMp3Tags = 1;
      // A file counts only if the reader succeeds and reports 20 in the options record. That
      // record is new for each file, so an earlier file's duration can't pass for this one's.
      read += miGetWMAInfo(path, &data, nullptr, &o) && o.duration == 20;
      memFreeFDA(&data);
      memFreeDA(&path);
    }
    if (read != uint32_t(kFiles)) return state.SkipWithError("not every file was read");
  }
  // Files over elapsed time: one pass of 100 files in 10 s gives 10.
  state.counters["files_per_s"] = benchmark::Counter(double(state.iterations()) * kFiles, benchmark::Counter::kIsRate);
}
// Real time is needed because the work is done in child processes, whose processor time isn't
// counted for this one.
BENCHMARK(BM_WmaReader100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });

// Reference: exiftool alone, one process per file with the reader's options.
void BM_ReferenceExiftoolX100(benchmark::State& state) {
  const std::string exiftool = pf::findProgram("exiftool");
  if (pf::findProgram("ffmpeg").empty() || exiftool.empty()) return bench::skipQuietly(state, "no ffmpeg or no exiftool");
  if (files().size() != size_t(kFiles)) return state.SkipWithError("ffmpeg made no files");
  for (auto _ : state)
    for (const std::string& f : files()) {
      pf::runResult r = pf::run({.program = exiftool, .args = {"-a", "-u", "-g", "-X", f}, .timeoutMs = 60000});
      // The duration tag in the output shows that exiftool really read the file, not merely that
      // it ended.
      if (r.status != pf::runStatus::exited || r.out.find("ASF:Duration") == std::string::npos)
        return state.SkipWithError("exiftool failed");
    }
  state.counters["files_per_s"] = benchmark::Counter(double(state.iterations()) * kFiles, benchmark::Counter::kIsRate);
}
// Timed by the wall clock and for one pass a round, like the reader, or the two couldn't be
// compared.
BENCHMARK(BM_ReferenceExiftoolX100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });

}  // namespace

BENCH_MAIN_INTERLEAVED()
