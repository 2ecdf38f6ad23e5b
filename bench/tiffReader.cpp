// The TIFF reader over 500 TIFFs (LZW pictures of 1 and 12 megapixels with
// EXIF, IPTC and XMP written by exiftool, made once in the temp folder, read
// in turn, half of each size), as the scan reads them, time per file, with
// the XMP reading the programs register:
// - NoPreview: the directory walk, the XMP and the stored records (previews
//   off);
// - Preview320: the same with the preview at 320 pixels;
// - Exiftool: the reference, one `exiftool -fast -j` run over the same 500
//   paths (per file: the run's wall time / 500).
// The set-up checks that every picture is read and its caption found.
// Items are files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "generator/brnXMP.h"
#include "imagingBench.h"
#include "readers/media/miTIFF.h"
#include "rounds.h"

namespace {

// 500 reads of four pictures of each size; 4 of one of each (smaller) in a smoke run.
const int kFiles = benchSize(500, 4);
const int kPerSize = benchSize(4, 1);

// The pictures of each size, made once in the run's own folder; none when a
// step failed.
const std::vector<std::string>& pictures() {
  static const std::vector<std::string> all = [] {
    const std::string dir = benchTempFolder("orvisto-bench-tiff-");
    std::vector<std::string> v;
    if (dir.empty()) return v;
    for (const char* size : {benchSmoke() ? "320x240" : "1155x866", benchSmoke() ? "800x600" : "4000x3000"}) {
      const std::string first = dir + "/" + size + "-0.tif";
      if (!benchSpawn({benchTool("convert"), "-seed", "47", "-size", size, "plasma:fractal", "-blur", "0x1", "-depth",
                       "8", "-compress", "LZW", first}))
        return std::vector<std::string>{};
      for (int i = 0; i < kPerSize; ++i) {
        const std::string p = dir + "/" + size + "-" + std::to_string(i) + ".tif";
        if (i && !benchSpawn({"/bin/cp", first, p})) return std::vector<std::string>{};
        v.push_back(p);
      }
    }
    std::vector<std::string> argv{"/usr/bin/exiftool", "-q", "-overwrite_original", "-n", "-Make=Camera",
                                  "-Model=Model 1", "-DateTimeOriginal=2021:07:08 09:10:11", "-ExposureTime=0.004",
                                  "-FNumber=4", "-ISO=200", "-GPSLatitude=47.5", "-GPSLongitude=8.5",
                                  "-IPTC:Keywords=holiday", "-IPTC:Caption-Abstract=On the lake",
                                  "-XMP-dc:Title=Lake", "-XMP-xmp:Rating=3"};
    argv.insert(argv.end(), v.begin(), v.end());
    if (!benchSpawn(argv)) return std::vector<std::string>{};
    return v;
  }();
  return all;
}

std::vector<strBlock>& paths() {
  static std::vector<strBlock> all = [] {
    std::vector<strBlock> v;
    for (int i = 0; i < kFiles; ++i) v.push_back(strFromFileName(pictures()[(i % 2) * kPerSize + (i / 2) % kPerSize]));
    return v;
  }();
  return all;
}

miReadOptions request(uint32_t edge) {
  miReadOptions req{};
  req.scnImgInfos = 1;
  req.scnImgPreviews = edge > 0;
  req.imgPreviewSize = edge;
  req.prfDisarmXFT = 1;
  return req;
}

// The engine, the XMP reading, the files made; false when a picture is not
// read with its media information, caption and XMP title.
bool setUp() {
  imagingBenchStart();
  brnXMPRegisterReaders();
  if (pictures().size() != size_t(2 * kPerSize)) return false;
  for (const std::string& file : pictures()) {
    strBlock p = strFromFileName(file);
    FDA store{};
    memInitFDA(&store, 1024, false);
    miReadOptions req = request(0);
    const uint8_t read = miGetTIFFInfo(p, &store, nullptr, &req);
    memFreeFDA(&store);
    memFreeDA(&p);
    if (read != 1 || !req.gotMediaInfo || !req.gotIptc || !req.gotExif) return false;
  }
  return true;
}

// ImageMagick and exiftool make the pictures: without them the cases skip.
bool toolsMissing(benchmark::State& state) {
  if (!benchTool("convert").empty() && !benchTool("exiftool").empty()) return false;
  bench::skipQuietly(state, "no ImageMagick or no exiftool");
  return true;
}

void readAll(benchmark::State& state, uint32_t edge) {
  if (toolsMissing(state)) return;
  if (!setUp()) {
    state.SkipWithError("the pictures were not made or not read");
    return;
  }
  paths();
  for (auto _ : state) benchReadEach(paths(), miGetTIFFInfo, [edge] { return request(edge); });
  state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}

void BM_NoPreview(benchmark::State& state) { readAll(state, 0); }
BENCHMARK(BM_NoPreview)->Unit(benchmark::kMillisecond)->Iterations(benchSize<int64_t>(2, 1));

void BM_Preview320(benchmark::State& state) { readAll(state, 320); }
BENCHMARK(BM_Preview320)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Exiftool(benchmark::State& state) {
  if (toolsMissing(state)) return;
  if (!setUp()) return state.SkipWithError("the pictures were not made or not read");
  std::vector<std::string> argv{"/usr/bin/exiftool", "-fast", "-j"};
  for (int i = 0; i < kFiles; ++i) argv.push_back(pictures()[(i % 2) * kPerSize + (i / 2) % kPerSize]);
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
