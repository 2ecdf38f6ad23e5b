// The exiftool bridge: the XML read of 100 small pictures (one exiftool
// process per file, as designed) beside one exiftool run over all 100 (what
// the process starts cost), and the value lookups alone on the captured texts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "quietLog.h"
#include "platform/process.h"
#include "rounds.h"
#include "tools/exiftoolEngine.h"

namespace {

// 100 small JPEGs; 3 in a smoke run.
const int kFiles = benchSize(100, 3);

// The small JPEGs with a few tags, made once in the run's own folder; none
// when a step failed.
const std::vector<std::string>& pictures() {
  static std::vector<std::string> files = [] {
    std::vector<std::string> f;
    std::string ffmpeg = pf::findProgram("ffmpeg"), exiftool = pf::findProgram("exiftool");
    if (ffmpeg.empty() || exiftool.empty()) return f;
    const std::string dir = benchTempFolder("orv-bench-pictures");
    if (dir.empty()) return f;
    std::string first = dir + "/p0.jpg";
    if (!pf::run({.program = ffmpeg,
                  .args = {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x480", "-frames:v", "1", first},
                  .timeoutMs = 30000})
             .ok() ||
        !pf::run({.program = exiftool,
                  .args = {"-q", "-overwrite_original", "-Make=Acme", "-Model=Cam 1", "-ExposureTime=1/250",
                           "-FNumber=2.8", "-ISO=200", "-DateTimeOriginal=2021:05:06 07:08:09", first},
                  .timeoutMs = 30000})
             .ok())
      return f;
    for (int i = 0; i < kFiles; ++i) {
      std::string p = dir + "/p" + std::to_string(i) + ".jpg";
      std::error_code e;
      if (i && !std::filesystem::copy_file(first, p, e)) return std::vector<std::string>{};
      f.push_back(p);
    }
    return f;
  }();
  return files;
}

// Skips without exiftool or ffmpeg; with them the pictures must be made.
bool present(benchmark::State& state) {
  if (pf::findProgram("ffmpeg").empty() || pf::findProgram("exiftool").empty() || !xftAvailable()) {
    bench::skipQuietly(state, "no exiftool or no ffmpeg");
    return false;
  }
  if (pictures().empty()) {
    state.SkipWithError("the pictures were not made");
    return false;
  }
  return true;
}

void BM_ReadXml100(benchmark::State& state) {
  quietLog();
  if (!present(state)) return;
  for (auto _ : state)
    for (const std::string& p : pictures()) {
      strBlock path = strFromFileName(p);
      strBlock x = xftReadXml(path, true);
      strBlock make = xftValue(x, u"IFD0:Make", true);
      const bool read = strView(make) == u"Acme";
      memFreeDA(&make);
      memFreeDA(&x);
      memFreeDA(&path);
      if (!read) return state.SkipWithError("the XML lacks the picture's make");
    }
  state.counters["files_per_s"] = benchmark::Counter(double(state.iterations()) * kFiles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadXml100)->Unit(benchmark::kMillisecond)->Iterations(benchSize<int64_t>(2, 1))->UseRealTime();

// Reference: one exiftool process reads all 100 files.
void BM_ReferenceOneRunFor100(benchmark::State& state) {
  std::string exiftool = pf::findProgram("exiftool");
  if (!present(state)) return;
  std::vector<std::string> args = {"-a", "-u", "-g", "-xmlFormat"};
  args.insert(args.end(), pictures().begin(), pictures().end());
  for (auto _ : state) {
    pf::runResult r = pf::run({.program = exiftool, .args = args, .timeoutMs = 120000});
    if (!r.ok()) return state.SkipWithError("exiftool failed");
    benchmark::DoNotOptimize(r.out);
  }
  state.counters["files_per_s"] = benchmark::Counter(double(state.iterations()) * kFiles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceOneRunFor100)->Unit(benchmark::kMillisecond)->Iterations(benchSize<int64_t>(2, 1))->UseRealTime();

// The lookups a reader makes, on texts captured once.
void BM_LookupsOnCapturedTexts(benchmark::State& state) {
  quietLog();
  if (!present(state)) return;
  std::vector<strBlock> texts;
  for (const std::string& p : pictures()) {
    strBlock path = strFromFileName(p);
    texts.push_back(xftReadXml(path, true));
    memFreeDA(&path);
  }
  for (auto _ : state)
    for (const strBlock& x : texts) {
      benchmark::DoNotOptimize(xftDurationFromXml(x));
      benchmark::DoNotOptimize(xftVideoKind(x, 0));
      for (const char16_t* name : {u"IFD0:Make", u"IFD0:Model", u"ExifIFD:ExposureTime", u"ExifIFD:FNumber",
                                   u"ExifIFD:ISO", u"ExifIFD:DateTimeOriginal", u"IFD0:Orientation"}) {
        strBlock v = xftValue(x, name, true);
        memFreeDA(&v);
      }
    }
  state.counters["files_per_s"] = benchmark::Counter(double(state.iterations()) * kFiles, benchmark::Counter::kIsRate);
  for (strBlock& x : texts) memFreeDA(&x);
}
BENCHMARK(BM_LookupsOnCapturedTexts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
