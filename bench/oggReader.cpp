// The Ogg reader over 200 Ogg Vorbis files (copies of one made by ffmpeg)
// beside running `exiftool -X` alone on each of them in the same run: the
// reader runs exiftool once per file, so their ratio is near 1 and the rest
// is ours. The page reader alone (identification header and last page) is
// timed over the same files.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "platform/process.h"
#include "quietLog.h"
#include "readers/media/miConventions.h"
#include "readers/media/miOGG.h"
#include "rounds.h"
#include "tools/exiftoolEngine.h"
#include "tools/ffmpegEngine.h"

namespace {

// 200 files; 4 in a smoke run.
const int kCopies = benchSize(200, 4);

// The files are made on the first call and kept for the whole run, so the cases share them. Any
// failure gives an empty list, which is why callers compare the size with kCopies before they use
// it.
const std::vector<std::string>& files() {
  static std::vector<std::string> made = [] {
    std::vector<std::string> v;
    const std::string ffmpeg = pf::findProgram("ffmpeg");
    if (ffmpeg.empty()) return v;
    const std::string dir = benchTempFolder("orv-bench-ogg");
    if (dir.empty()) return v;
    const std::string first = dir + "/song0.ogg";
    // The 30 seconds and the title are what the cases check later (duration == 30, seconds == 30,
    // Vorbis:Title), so a change here must be made there too.
    pf::runResult r = pf::run({.program = ffmpeg,
                               .args = {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=30", "-ac", "2",
                                        "-c:a", "libvorbis", "-metadata", "title=Bench title", "-metadata",
                                        "artist=Bench artist", first},
                               .timeoutMs = 60000});
    if (r.status != pf::runStatus::exited || r.exitCode != 0) return v;
    v.push_back(first);
    for (int i = 1; i < kCopies; ++i) {
      const std::string copy = dir + "/song" + std::to_string(i) + ".ogg";
      // With an error code the copy reports failure by returning false instead of throwing. The
      // partial list is then dropped as a whole.
      std::error_code e;
      if (!std::filesystem::copy_file(first, copy, e)) return std::vector<std::string>{};
      v.push_back(copy);
    }
    return v;
  }();
  return made;
}

void BM_OggReader(benchmark::State& state) {
  quietLog();
  xftRegisterHooks();
  ffeRegisterHooks();
  // Asked before files(), so a missing program counts as a skip and not as a failure to make the
  // files.
  if (pf::findProgram("ffmpeg").empty() || pf::findProgram("exiftool").empty())
    return bench::skipQuietly(state, "no ffmpeg or no exiftool");
  // This call also makes the files, which keeps the encoding and copying out of the timed loop.
  if (files().size() != size_t(kCopies)) return state.SkipWithError("ffmpeg made no files");
  for (auto _ : state) {
    int readOk = 0;
    for (const std::string& f : files()) {
      strBlock p = strFromFileName(f);
      FDA store{};
      memInitFDA(&store, 4096, false);
      miReadOptions o{};
      o.scnMp3Tags = 1;
      // The whole && chain is added as 0 or 1. The reader runs first, so o is looked at only after
      // a result of 1.
      readOk += miGetOGGInfo(p, &store, nullptr, &o) == 1 && o.duration == 30 && o.hasTagTexts;
      memFreeFDA(&store);
      memFreeDA(&p);
    }
    // One wrong file ends the case, so no time is reported for reads that failed.
    if (readOk != kCopies) return state.SkipWithError("a file was not read right");
  }
  // Items are files: one iteration counts 200, or 4 in a smoke run.
  state.SetItemsProcessed(state.iterations() * kCopies);
}

// Reference: exiftool -X alone, once per file, as the reader runs it.
void BM_ReferenceExiftoolX(benchmark::State& state) {
  // Looked up once, outside the timing; the loop pays only for the runs themselves.
  const std::string exiftool = pf::findProgram("exiftool");
  if (pf::findProgram("ffmpeg").empty() || exiftool.empty()) return bench::skipQuietly(state, "no ffmpeg or no exiftool");
  if (files().size() != size_t(kCopies)) return state.SkipWithError("ffmpeg made no files");
  for (auto _ : state) {
    int answered = 0;
    for (const std::string& f : files()) {
      pf::runResult r = pf::run({.program = exiftool, .args = {"-a", "-u", "-g", "-X", f}, .timeoutMs = 60000});
      answered += r.status == pf::runStatus::exited && r.out.find("Vorbis:Title") != std::string::npos;
    }
    if (answered != kCopies) return state.SkipWithError("exiftool failed");
  }
  state.SetItemsProcessed(state.iterations() * kCopies);
}

// The page reader alone: the stream values of each file.
void BM_OggPageReader(benchmark::State& state) {
  quietLog();
  // Exiftool is not needed here, so this case also runs where only ffmpeg is installed.
  if (pf::findProgram("ffmpeg").empty()) return bench::skipQuietly(state, "no ffmpeg");
  if (files().size() != size_t(kCopies)) return state.SkipWithError("ffmpeg made no files");
  for (auto _ : state) {
    int timed = 0;
    for (const std::string& f : files()) {
      strBlock p = strFromFileName(f);
      rbReader r{};
      oggStreamValues v{};
      // The reader is closed only if it was opened, while the path is freed either way.
      if (miOpenReader(p, &r) == stOk) {
        timed += oggReadStreamValues(&r, &v) && v.seconds == 30;
        rbClose(&r);
      }
      memFreeDA(&p);
    }
    if (timed != kCopies) return state.SkipWithError("a file gave no running time");
  }
  state.SetItemsProcessed(state.iterations() * kCopies);
}

// Wall time is used because exiftool works in a child process, whose CPU time is not counted in
// this one. A single iteration already reads every file.
BENCHMARK(BM_OggReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });
BENCHMARK(BM_ReferenceExiftoolX)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });
// No fixed iteration count: without child processes a pass is short, and the library chooses how
// many to run.
BENCHMARK(BM_OggPageReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 5); });

}  // namespace

BENCH_MAIN_INTERLEAVED();
