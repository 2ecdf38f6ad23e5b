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

#include "imaging/graphicsEngine.h"
#include "generator/brnXMP.h"
#include "imagingBench.h"
#include "readers/media/miJPEG.h"

namespace {

constexpr int kFiles = 1000;
constexpr int kPhotos = 10;

const std::vector<std::string>& photos() {
  static const std::vector<std::string> all = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp");
    std::vector<std::string> v;
    const std::string first = dir + "/orvisto-bench-jpeg-0.jpg";
    if (access(first.c_str(), R_OK) != 0)
      benchSpawn({benchTool("convert"), "-seed", "47", "-size", "4000x3000", "plasma:fractal", "-blur", "0x1", "-quality",
                  "90", first});
    for (int i = 0; i < kPhotos; ++i) {
      const std::string p = dir + "/orvisto-bench-jpeg-" + std::to_string(i) + ".jpg";
      if (access(p.c_str(), R_OK) != 0) benchSpawn({"/bin/cp", first, p});
      v.push_back(p);
    }
    std::vector<std::string> argv{"/usr/bin/exiftool", "-q", "-overwrite_original", "-n", "-Make=Camera",
                                  "-Model=Model 1", "-DateTimeOriginal=2021:07:08 09:10:11", "-ExposureTime=0.004",
                                  "-FNumber=4", "-ISO=200", "-LensModel=24-70mm", "-GPSLatitude=47.5",
                                  "-GPSLongitude=8.5", "-Keywords=holiday", "-Keywords=lake",
                                  "-Caption-Abstract=On the lake", "-XMP-dc:Title=Lake", "-XMP-xmp:Rating=3",
                                  "-Orientation=1"};
    argv.insert(argv.end(), v.begin(), v.end());
    benchSpawn(argv);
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

void readAll(benchmark::State& state, uint32_t edge, bool xmp = false) {
  imagingBenchStart();
  brnXMPRegisterReaders();
  paths();  // the photos made before the timing
  {
    // The XMP is there to be read: its title and rating reach the record.
    FDA store{};
    memInitFDA(&store, 1024, false);
    miReadOptions req{};
    req.scnImgInfos = 1;
    if (miGetJPEGInfo(paths()[0], &store, nullptr, &req) != 1 || !req.gotIptc) state.SkipWithError("no picture");
    memFreeFDA(&store);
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
  paths();
  for (auto _ : state)
    for (const strBlock& p : paths()) {
      imgBlob blob{};
      imgSizeReport report{};
      gdiPreviewBlob(&blob, p, scaleIfLarger, 320, &report, prvDecoded);
      memFreeDA(&blob);
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}
BENCHMARK(BM_EnginePreview320)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Exiftool(benchmark::State& state) {
  std::vector<std::string> argv{"/usr/bin/exiftool", "-fast", "-j"};
  for (int i = 0; i < kFiles; ++i) argv.push_back(photos()[i % kPhotos]);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchSpawn(argv);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}
BENCHMARK(BM_Exiftool)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
