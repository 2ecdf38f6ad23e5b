// The JPEG reader over 1,000 photos (ten 12-megapixel JPEGs with EXIF and
// IPTC data and an XMP packet written by exiftool, made once in the temp folder, read in turn),
// as the scan reads them, time per file:
// - NoPreview: the marker walk and the stored records (previews off, XMP
//   reading off);
// - NoPreviewXmp: the same with the XMP reading the programs register;
// - Preview320: the same with the preview at 320 pixels;
// - EnginePreview320: the reference for the preview, the engine's preview of
//   the file alone (gdiPreviewBlob of the decoded file), as a scan without
//   the reader would make it;
// - Exiftool: the reference for the metadata, one `exiftool -fast -j` run
//   over the same 1,000 paths (per file: the run's wall time / 1,000).
// Items are files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "imaging/graphicsEngine.h"
#include "generator/brnXMP.h"
#include "imagingBench.h"
#include "readers/media/miJPEG.h"
#include "rounds.h"

namespace {

// 1,000 reads of ten photos; 4 of 2 smaller ones in a smoke run.
const int kFiles = benchSize(1000, 4);
const int kPhotos = benchSize(10, 2);

// The photos, made once in the run's own folder; none when a step failed.
const std::vector<std::string>& photos() {
  static const std::vector<std::string> all = [] {
    const std::string dir = benchTempFolder("orvisto-bench-jpeg-");
    std::vector<std::string> v;
    if (dir.empty()) return v;
    const std::string first = dir + "/0.jpg";
    if (!benchSpawn({benchTool("convert"), "-seed", "47", "-size", benchSmoke() ? "800x600" : "4000x3000",
                     "plasma:fractal", "-blur", "0x1", "-quality", "90", first}))
      return v;
    for (int i = 0; i < kPhotos; ++i) {
      const std::string p = dir + "/" + std::to_string(i) + ".jpg";
      if (i && !benchSpawn({"/bin/cp", first, p})) return std::vector<std::string>{};
      v.push_back(p);
    }
    std::vector<std::string> argv{"/usr/bin/exiftool", "-q", "-overwrite_original", "-n", "-Make=Camera",
                                  "-Model=Model 1", "-DateTimeOriginal=2021:07:08 09:10:11", "-ExposureTime=0.004",
                                  "-FNumber=4", "-ISO=200", "-LensModel=24-70mm", "-GPSLatitude=47.5",
                                  "-GPSLongitude=8.5", "-Keywords=holiday", "-Keywords=lake",
                                  "-Caption-Abstract=On the lake", "-XMP-dc:Title=Lake", "-XMP-xmp:Rating=3",
                                  "-Orientation=1"};
    argv.insert(argv.end(), v.begin(), v.end());
    if (!benchSpawn(argv)) return std::vector<std::string>{};
    return v;
  }();
  return all;
}

std::vector<strBlock>& paths() {
  static std::vector<strBlock> all = [] {
    std::vector<strBlock> v;
    for (int i = 0; i < kFiles; ++i) v.push_back(strFromFileName(photos()[i % kPhotos]));
    return v;
  }();
  return all;
}

// ImageMagick and exiftool make the photos: without them the cases skip.
bool present(benchmark::State& state) {
  if (benchTool("convert").empty() || benchTool("exiftool").empty()) {
    bench::skipQuietly(state, "no ImageMagick or no exiftool");
    return false;
  }
  if (photos().size() != size_t(kPhotos)) {
    state.SkipWithError("the photos were not made");
    return false;
  }
  return true;
}

void readAll(benchmark::State& state, uint32_t edge, bool xmp = false) {
  imagingBenchStart();
  brnXMPRegisterReaders();
  if (!present(state)) return;
  paths();  // the photos made before the timing
  {
    // The XMP is there to be read: its title and rating reach the record.
    FDA store{};
    memInitFDA(&store, 1024, false);
    miReadOptions req{};
    req.scnImgInfos = 1;
    const bool read = miGetJPEGInfo(paths()[0], &store, nullptr, &req) == 1 && req.gotIptc;
    memFreeFDA(&store);
    if (!read) return state.SkipWithError("no picture");
  }
  for (auto _ : state)
    benchReadEach(paths(), miGetJPEGInfo, [edge, xmp] {
      miReadOptions req{};
      req.scnImgInfos = 1;
      req.scnImgPreviews = edge > 0;
      req.imgPreviewSize = edge;
      req.prfDisarmXMP = !xmp;
      return req;
    });
  state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}

void BM_NoPreview(benchmark::State& state) { readAll(state, 0); }
BENCHMARK(BM_NoPreview)->Unit(benchmark::kMillisecond);

void BM_NoPreviewXmp(benchmark::State& state) { readAll(state, 0, true); }
BENCHMARK(BM_NoPreviewXmp)->Unit(benchmark::kMillisecond);

void BM_Preview320(benchmark::State& state) { readAll(state, 320); }
BENCHMARK(BM_Preview320)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EnginePreview320(benchmark::State& state) {
  imagingBenchStart();
  if (!present(state)) return;
  paths();
  for (auto _ : state)
    for (const strBlock& p : paths()) {
      imgBlob blob{};
      imgSizeReport report{};
      gdiPreviewBlob(&blob, p, scaleIfLarger, 320, &report, prvDecoded);
      const bool made = blob.count > 0;
      memFreeDA(&blob);
      if (!made) return state.SkipWithError("no preview made");
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}
BENCHMARK(BM_EnginePreview320)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Exiftool(benchmark::State& state) {
  if (!present(state)) return;
  std::vector<std::string> argv{"/usr/bin/exiftool", "-fast", "-j"};
  for (int i = 0; i < kFiles; ++i) argv.push_back(photos()[i % kPhotos]);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!benchSpawn(argv)) state.SkipWithError("exiftool failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}
BENCHMARK(BM_Exiftool)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
