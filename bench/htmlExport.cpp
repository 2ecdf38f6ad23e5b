// A contact sheet of 2,000 camera JPEGs with thumbnails of 128 pixels and
// linked images at 1600 (expHtmlWritePage over a scanned catalog: each
// thumbnail from the stored preview, each linked image decoded from the
// item's own file), beside `convert -thumbnail 1600x1600` of the same files,
// one process per file as a script runs it, in the same run. The files are
// the JPEGs of ../shared/corpus (ORVISTO_CORPUS), repeated by hard links up
// to 2,000 (BENCH_HTML_ITEMS), else 20 generated 12-megapixel pictures
// repeated the same way. Each round checks that every item got its
// thumbnail and its linked image and that convert wrote every file; the
// figure is the time per item (msPerItem).
//
// Build it in a Release tree (-DCMAKE_BUILD_TYPE=Release -DORV_TESTS=OFF).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchCatalogFolder.h"
#include "exchange/exportHtml.h"
#include "exchange/exportWalk.h"
#include "generatorlink/scanMetadata.h"
#include "imagingBench.h"
#include "rounds.h"
#include "scan/scanRun.h"
#include "system/fileEngine.h"

namespace fs = std::filesystem;

namespace {

std::string g_root, g_photos;
std::vector<std::string> g_files;
DA g_items{};
std::string g_error;  // what failed in the set-up

// 2,000 items (BENCH_HTML_ITEMS); 4 in a smoke run.
size_t itemCount() {
  const char* e = std::getenv("BENCH_HTML_ITEMS");
  return e && std::atoi(e) > 0 ? size_t(std::atoi(e)) : benchSize<size_t>(2000, 4);
}

std::vector<std::string> corpusJpegs() {
  std::vector<std::string> out;
  const char* env = std::getenv("ORVISTO_CORPUS");
  const std::string corpus = env && *env ? env : "../shared/corpus";
  std::error_code e;
  if (!fs::is_directory(corpus, e)) return out;
  for (const auto& f : fs::recursive_directory_iterator(corpus, e)) {
    std::string ext = f.path().extension().string();
    for (char& c : ext) c = char(std::tolower(uint8_t(c)));
    if (f.is_regular_file() && (ext == ".jpg" || ext == ".jpeg")) out.push_back(f.path().string());
  }
  return out;
}

// True when the pictures were made and scanned, else g_error tells why.
bool setUp() {
  static const bool done = [] {
    g_root = benchCatalogLibrary("benchHtmlExport");  // in TMPDIR, as every benchmark's files
    smdSetGeneratorPathForTest(ORV_FENNICK_PATH);
    imagingBenchStart();
    g_photos = g_root + "/photos";
    fs::create_directories(g_photos + "/sources");
    std::vector<std::string> sources;
    for (const std::string& f : corpusJpegs()) {
      if (sources.size() == itemCount()) break;
      const std::string copy = g_photos + "/sources/" + std::to_string(sources.size()) + ".jpg";
      std::error_code e;
      if (!fs::copy_file(f, copy, e)) {
        g_error = "a corpus picture could not be copied";
        return false;
      }
      sources.push_back(copy);
    }
    if (sources.empty()) {
      const std::string convert = benchTool("convert");
      const int pictures = benchSize(20, 2);
      const std::string size = benchSmoke() ? "640x480" : "4000x3000";
      for (int i = 0; i < pictures; ++i) {
        const std::string p = g_photos + "/sources/" + std::to_string(i) + ".jpg";
        if (convert.empty() ||
            !benchSpawn({convert, "-seed", std::to_string(i), "-size", size, "plasma:fractal", "-quality", "90", p})) {
          g_error = "ImageMagick made no picture";
          return false;
        }
        sources.push_back(p);
      }
    }
    // The scan sees every picture once, under a name of its own.
    for (size_t i = 0; i < itemCount(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/photo%04zu.jpg", i);
      fs::create_hard_link(sources[i % sources.size()], g_photos + name);
      g_files.push_back(g_photos + name);
    }
    fs::rename(g_photos + "/sources", g_root + "/sources");
    strBlock p = strFromFileName(g_photos);
    uint32_t scanId = 0;
    statusCode st = stFail;
    if (scanStart(&p, 0, true, &scanId) != stOk || !scnJoinScan(scanId, 3600000, &st) || st != stOk) {
      g_error = "the scan failed";
      return false;
    }
    memFreeDA(&p);
    if (expWalkChildren(dbLastCatalogId(), 0, &g_items) != stOk || g_items.count != itemCount()) {
      g_error = "the scanned catalog lacks pictures";
      return false;
    }
    return true;
  }();
  return done;
}

// Without the corpus the pictures come from ImageMagick; without either the
// benchmark skips.
bool present(benchmark::State& state) {
  if (corpusJpegs().empty() && benchTool("convert").empty()) {
    bench::skipQuietly(state, "no corpus and no ImageMagick");
    return false;
  }
  if (!setUp()) {
    state.SkipWithError(g_error.c_str());
    return false;
  }
  return true;
}

size_t filesIn(const std::string& folder) {
  std::error_code e;
  size_t n = 0;
  for (auto it = fs::directory_iterator(folder, e); !e && it != fs::directory_iterator(); ++it) ++n;
  return n;
}

// The wall time per item of the rounds' iterations, in milliseconds.
void perItem(benchmark::State& state) {
  state.counters["msPerItem"] = benchmark::Counter(double(state.iterations()) * double(itemCount()) / 1000.0,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Ours(benchmark::State& state) {
  if (!present(state)) return;
  exportSettings s{};
  s.format = expFormatHtmlSheet;
  s.levels = 1;
  s.dateFormat = 2894;
  s.includeName = s.includeSize = 1;
  s.columns = 6;
  s.thumbnails = s.linkedImages = 1;
  s.thumbnailSize = 128;
  s.imageSize = 1600;
  s.fontSize = 12;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string out = g_root + "/sheet";
    fs::remove_all(out);
    fs::create_directories(out);
    exportJob job = expNewJob(s, g_items, Token{});
    job.outputPath = strFromUtf8(out + "/sheet.html");
    if (feCreate(job.outputPath, &job.file, false, false) != stOk) {
      expFreeJob(&job);
      state.SkipWithError("the page file was not made");
      break;
    }
    state.ResumeTiming();
    expHtmlPreparePictureFolders(job);
    const statusCode st = expHtmlWritePage(0, &job, 1);
    feClose(job.file);
    state.PauseTiming();
    const bool whole = st == stOk && job.writtenItems == itemCount() && filesIn(out + "/thumbs") == itemCount() &&
                       filesIn(out + "/images") == itemCount();
    expFreeJob(&job);
    if (!whole) {
      state.SkipWithError("an item lacks its thumbnail or its image");
      break;
    }
    state.ResumeTiming();
  }
  perItem(state);
}

void MagickThumbnail(benchmark::State& state) {
  const std::string convert = benchTool("convert");
  if (convert.empty()) return bench::skipQuietly(state, "no ImageMagick");
  if (!present(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string out = g_root + "/magick";
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    size_t n = 0;
    for (const std::string& f : g_files)
      if (benchSpawn({convert, f, "-thumbnail", "1600x1600", "-quality", "50",
                      out + "/" + fs::path(f).filename().string()}))
        ++n;
    state.PauseTiming();
    if (n != g_files.size() || filesIn(out) != g_files.size()) {
      state.SkipWithError("convert did not write every file");
      break;
    }
    state.ResumeTiming();
  }
  perItem(state);
}

}  // namespace

BENCHMARK(Ours)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()->Apply([](auto* b) { bench::rounds(b, 3); });
BENCHMARK(MagickThumbnail)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()->Apply([](auto* b) { bench::rounds(b, 3); });

BENCH_MAIN_INTERLEAVED()
