// The photo export of 200 JPEGs (3,000 x 2,000, made once by ImageMagick,
// with EXIF and IPTC by exiftool) at a longest side of 1,600 pixels, in
// files per second:
// - Export1600: decoded, scaled and encoded as JPEG 75 by dspCnvPhoto;
// - Export1600Metadata: the same with the source's metadata copied into
//   each new file by exiftool, waited for;
// - the reference beside them, ConvertResize1600: ImageMagick's
//   "convert -resize 1600x1600" of the same files, one process each.
// Each round checks that every output was written (and, with the metadata,
// that the last one carries the source's make).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "imagingBench.h"
#include "platform/process.h"
#include "rounds.h"
#include "system/fileTypeEngine.h"
#include "uiservices/photoConvert.h"

namespace fs = std::filesystem;

namespace {

// 200 photos of 3,000 x 2,000; 3 of 600 x 400 in a smoke run.
const int kFiles = benchSize(200, 3);

// A path in the run's own folder, removed when the program ends.
std::string tempPath(const std::string& name) {
  static const std::string folder = benchTempFolder("orvisto-bench-photoExport-");
  return folder + "/" + name;
}

// The 200 sources, made once: one picture, copied.
const std::vector<std::string>& sources() {
  static const std::vector<std::string> files = [] {
    imagingBenchStart();
    ftInitTypeTable();
    const std::string dir = tempPath("sources");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string first = dir + "/photo0.jpg";
    if (!benchSpawn({benchTool("convert"), "-seed", "5", "-size", benchSmoke() ? "600x400" : "3000x2000",
                     "plasma:fractal", "-quality", "90", first}) ||
        !benchSpawn({benchTool("exiftool"), "-q", "-overwrite_original", "-Make=Kestrel", "-Keywords=harbour", first}))
      return std::vector<std::string>{};
    std::vector<std::string> v{first};
    for (int i = 1; i < kFiles; ++i) {
      v.push_back(dir + "/photo" + std::to_string(i) + ".jpg");
      std::error_code e;
      if (!fs::copy_file(first, v.back(), fs::copy_options::overwrite_existing, e)) return std::vector<std::string>{};
    }
    return v;
  }();
  return files;
}

std::string freshOutput(const char* what) {
  const std::string dir = tempPath(what);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// ImageMagick and exiftool make the sources: without them the cases skip.
bool present(benchmark::State& state) {
  if (benchTool("convert").empty() || benchTool("exiftool").empty()) {
    bench::skipQuietly(state, "no ImageMagick or no exiftool");
    return false;
  }
  if (sources().size() != size_t(kFiles)) {
    state.SkipWithError("the sources were not made");
    return false;
  }
  return true;
}

void exportAll(benchmark::State& state, bool metadata) {
  if (!present(state)) return;
  const std::vector<std::string>& files = sources();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string out = freshOutput(metadata ? "meta" : "plain");
    state.ResumeTiming();
    int written = 0;
    for (const std::string& f : files) {
      strBlock s = strFromFileName(f);
      strBlock o = strFromFileName(out + "/" + fs::path(f).stem().string() + ".JPEG");
      written += dspCnvPhoto(s, o, piFmtJpeg, 1600, 75, metadata, false, false, false, 0, nullptr);
      memFreeDA(&s);
      memFreeDA(&o);
    }
    state.PauseTiming();
    if (written != kFiles) state.SkipWithError("not every file was exported");
    if (metadata) {
      pf::runResult r = pf::run({.program = benchTool("exiftool"), .args = {"-s3", "-Make", out + "/photo" + std::to_string(kFiles - 1) + ".JPEG"},
                                 .timeoutMs = 30000});
      if (r.out.rfind("Kestrel", 0) != 0) state.SkipWithError("the metadata did not arrive");
    }
    fs::remove_all(out);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void Export1600(benchmark::State& state) { exportAll(state, false); }
void Export1600Metadata(benchmark::State& state) { exportAll(state, true); }

void ConvertResize1600(benchmark::State& state) {
  if (!present(state)) return;
  const std::vector<std::string>& files = sources();
  const std::string convert = benchTool("convert");
  for (auto _ : state) {
    state.PauseTiming();
    const std::string out = freshOutput("convert");
    state.ResumeTiming();
    int written = 0;
    for (const std::string& f : files)
      written += benchSpawn({convert, f, "-resize", "1600x1600", "-quality", "75",
                             out + "/" + fs::path(f).stem().string() + ".JPEG"});
    state.PauseTiming();
    if (written != kFiles) state.SkipWithError("convert failed");
    fs::remove_all(out);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

}  // namespace

BENCHMARK(Export1600)->Apply([](auto* b) { bench::rounds(b, 3)->UseRealTime()->Unit(benchmark::kSecond); });
BENCHMARK(Export1600Metadata)->Apply([](auto* b) { bench::rounds(b, 3)->UseRealTime()->Unit(benchmark::kSecond); });
BENCHMARK(ConvertResize1600)->Apply([](auto* b) { bench::rounds(b, 3)->UseRealTime()->Unit(benchmark::kSecond); });

BENCH_MAIN_INTERLEAVED()
