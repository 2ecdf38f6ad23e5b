// The fallback reader over 200 small pictures (100 PNG and 100 HEIC files of
// 640 × 480, made once in the temp folder), as the scan reads them with
// picture information and previews of 320 pixels, files per second:
// - ExiftoolOff: exiftool switched off (the PNG files decoded, the HEIC files
//   get their record only);
// - ExiftoolOn: exiftool's step too (the PNG files' metadata, the HEIC
//   files' size and metadata through one exiftool run each);
// - EnginePreview: the reference for the pictures, the engine's preview of
//   the decoded PNG files alone (gdiPreviewBlob), 100 files;
// - Exiftool: the reference for the exiftool step, one `exiftool -j` run over
//   the same 200 paths (per file: the run's wall time / 200).
// Items are files; the rates are by wall time (exiftool runs in a child).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "imagingBench.h"
#include "readers/media/miOtherPreview.h"
#include "rounds.h"
#include "tools/exiftoolEngine.h"

namespace {

// 100 files of each kind; 2 in a smoke run.
const int kEach = benchSize(100, 2);

std::string convertTool() {
  for (const char* p : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

// The files, made once in the run's own folder; none when a step failed.
const std::vector<std::string>& files() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> v;
    const std::string folder = benchTempFolder("orvisto-bench-other-");
    if (folder.empty() || convertTool().empty()) return v;
    const std::string dir = folder + "/";
    for (const char* kind : {"png", "heic"}) {
      const std::string first = dir + "0." + kind;
      if (!benchSpawn({convertTool(), "-seed", "56", "-size", "640x480", "plasma:fractal", first}))
        return std::vector<std::string>{};
      for (int i = 0; i < kEach; ++i) {
        const std::string p = dir + std::to_string(i) + "." + kind;
        if (i && !benchSpawn({"/bin/cp", first, p})) return std::vector<std::string>{};
        v.push_back(p);
      }
    }
    return v;
  }();
  return all;
}

// ImageMagick makes the files, exiftool is the reference: without them the
// cases skip.
bool present(benchmark::State& state) {
  if (convertTool().empty() || access("/usr/bin/exiftool", X_OK) != 0) {
    bench::skipQuietly(state, "no ImageMagick or no exiftool");
    return false;
  }
  if (files().size() != size_t(2 * kEach)) {
    state.SkipWithError("the files were not made");
    return false;
  }
  return true;
}

std::vector<strBlock>& paths() {
  static std::vector<strBlock> all = [] {
    std::vector<strBlock> v;
    for (const auto& f : files()) v.push_back(strFromFileName(f));
    return v;
  }();
  return all;
}

void readAll(benchmark::State& state, bool exiftool) {
  imagingBenchStart();
  xftRegisterHooks();
  if (!present(state)) return;
  paths();  // the files made before the timing
  {
    // The PNG gives its picture's size and a preview.
    FDA store{};
    memInitFDA(&store, 1024, false);
    DA preview{};
    miReadOptions req{};
    req.scnImgInfos = req.scnImgPreviews = 1;
    req.imgPreviewSize = 320;
    req.prfDisarmXFT = !exiftool;
    miOtherPreviewReader(paths()[0], &store, &preview, &req);
    const bool read = req.pictureWidth == 640 && preview.count > 0;
    memFreeDA(&preview);
    memFreeFDA(&store);
    if (!read) return state.SkipWithError("the PNG gave no size or no preview");
  }
  for (auto _ : state)
    benchReadEach(paths(), miOtherPreviewReader, [exiftool] {
      miReadOptions req{};
      req.scnImgInfos = 1;
      req.scnImgPreviews = 1;
      req.imgPreviewSize = 320;
      req.hqThreshold = 300;  // the default threshold
      req.prfDisarmXFT = !exiftool;
      return req;
    });
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(paths().size()));
}

void BM_ExiftoolOff(benchmark::State& state) { readAll(state, false); }
BENCHMARK(BM_ExiftoolOff)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExiftoolOn(benchmark::State& state) { readAll(state, true); }
BENCHMARK(BM_ExiftoolOn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_EnginePreview(benchmark::State& state) {
  imagingBenchStart();
  if (!present(state)) return;
  paths();
  for (auto _ : state)
    for (int i = 0; i < kEach; ++i) {
      imgBlob blob{};
      imgSizeReport report{};
      gdiPreviewBlob(&blob, paths()[size_t(i)], scaleIfLarger, 320, &report, prvDecoded);
      const bool made = blob.count > 0;
      memFreeDA(&blob);
      if (!made) return state.SkipWithError("no preview made");
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * kEach);
}
BENCHMARK(BM_EnginePreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Exiftool(benchmark::State& state) {
  if (!present(state)) return;
  std::vector<std::string> argv{"/usr/bin/exiftool", "-j"};
  for (const auto& f : files()) argv.push_back(f);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!benchSpawn(argv)) state.SkipWithError("exiftool failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(files().size()));
}
BENCHMARK(BM_Exiftool)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
