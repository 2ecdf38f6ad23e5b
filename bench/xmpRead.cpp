// The XMP reading of 500 camera JPEGs tagged by exiftool: through the whole
// frame (sidecar lookup, the toolkit's JPEG handler, the mapping) and through
// the direct scan with the mapping, beside exiftool reading the same files in
// one run and a plain loop that reads each file's first window.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "generator/brnXMP.h"
#include "platform/files.h"
#include "platform/process.h"
#include "generator/fnkOptions.h"
#include "prefs/optionIds.h"
#include "quietLog.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kFiles = 500;

std::string corpusDir() {
  const char* env = std::getenv("ORVISTO_CORPUS");
  std::string corpus = env ? env : "../shared/corpus";
  if (!fs::exists(corpus)) corpus = "/work/shared/corpus";
  return fs::exists(corpus) ? corpus : std::string();
}

int run(const std::string& program, const std::vector<std::string>& args, std::string* out = nullptr) {
  pf::runResult r = pf::run({.program = pf::findProgram(program), .args = args, .timeoutMs = 600000});
  if (out) *out = r.out;
  return r.ok() ? 0 : 1;
}

// 500 copies of the corpus's camera JPEGs (or of one made by ImageMagick),
// tagged by exiftool in one run.
const std::vector<std::string>& files() {
  static std::vector<std::string> list = [] {
    quietLog();
    const std::string dir = benchTempFolder("bench-xmp-");
    std::vector<std::string> out;
    if (dir.empty()) return out;
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    std::vector<std::string> sources;
    std::string corpus = corpusDir();
    std::error_code ec;
    if (!corpus.empty())
      for (const auto& e : fs::directory_iterator(corpus + "/exif-samples/jpg", ec))
        if (e.is_regular_file() && e.path().extension() == ".jpg" && e.file_size() > 20000)
          sources.push_back(e.path().string());
    if (sources.empty()) {
      std::string made = std::string(dir) + "/made.jpg";
      if (run("convert", {"-size", "3000x2000", "plasma:", "-quality", "90", made}) != 0) return out;
      sources.push_back(made);
    }
    fs::create_directory(std::string(dir) + "/set");
    for (size_t i = 0; i < kFiles; ++i) {
      std::string to = std::string(dir) + "/set/p" + std::to_string(i) + ".jpg";
      fs::copy_file(sources[i % sources.size()], to, ec);
      out.push_back(to);
    }
    run("exiftool", {"-q", "-m", "-overwrite_original", "-XMP-dc:Title=Bench", "-XMP-dc:Description=A caption",
                     "-XMP-dc:Subject=Tree", "-XMP-dc:Subject=Sky", "-XMP-photoshop:City=Paris",
                     "-XMP-iptcExt:PersonInImage=Zoe", "-XMP-xmp:Rating=3", "-XMP-exif:GPSLatitude=48.85",
                     std::string(dir) + "/set"});
    fnkOptGetBool(prfDisarmXMP);
    pf::xmpInit();
    brnXMPRegisterNamespaces();
    brnXMPSetToolkitReady(true);
    return out;
  }();
  return list;
}

// Seconds per file (shown with its SI prefix: 31u is 31 microseconds).
void perFile(benchmark::State& state, size_t n) {
  state.counters["per_file"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct records {
  iptcStrings iptc{};
  exifInfoRecord exif{};
  xmpReadResult result{};
  ~records() {
    for (strBlock& b : iptc.texts) memFreeDA(&b);
    exifFreeInfo(&exif);
  }
};

void BM_XmpThroughToolkit(benchmark::State& state) {
  const auto& list = files();
  if (list.empty()) return state.SkipWithError("no pictures");
  std::vector<strBlock> paths;
  for (const auto& f : list) paths.push_back(strFromFileName(f));
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const strBlock& p : paths) {
      records r;
      found += brnXMPReadFile(p, &r.iptc, &r.exif, nullptr, &r.result, nullptr, nullptr, 64, 0, 1) == xmpReadFound;
    }
  }
  for (strBlock& p : paths) memFreeDA(&p);
  state.counters["found"] = double(found);
  perFile(state, list.size());
}
BENCHMARK(BM_XmpThroughToolkit)->Unit(benchmark::kMillisecond);

void BM_XmpDirectScan(benchmark::State& state) {
  const auto& list = files();
  if (list.empty()) return state.SkipWithError("no pictures");
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const auto& f : list) {
      records r;
      pf::xmpMeta meta;
      if (brnXMPDirectRead(f, &meta) == 1) {
        brnXMPMapProperties(meta, &r.iptc, &r.exif, nullptr, 64, &r.result, nullptr, nullptr, 0);
        found += r.result.iptcData;
      }
    }
  }
  state.counters["found"] = double(found);
  perFile(state, list.size());
}
BENCHMARK(BM_XmpDirectScan)->Unit(benchmark::kMillisecond);

// Reference: exiftool reading the XMP of the same files in one run.
void BM_ReferenceExiftool(benchmark::State& state) {
  const auto& list = files();
  if (list.empty() || pf::findProgram("exiftool").empty()) return state.SkipWithError("no exiftool");
  std::string folder = fs::path(list[0]).parent_path().string();
  for (auto _ : state) {
    std::string out;
    run("exiftool", {"-q", "-j", "-G1", "-n", "-XMP:all", folder}, &out);
    benchmark::DoNotOptimize(out.size());
  }
  perFile(state, list.size());
}
BENCHMARK(BM_ReferenceExiftool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Reference: a plain loop reading the first window of each file.
void BM_ReferenceReadWindow(benchmark::State& state) {
  const auto& list = files();
  if (list.empty()) return state.SkipWithError("no pictures");
  std::string window(brnXMPWindow, '\0');
  for (auto _ : state) {
    for (const auto& f : list) {
      pf::fileHandle fd = pf::noFile;
      if (pf::openFile(f.c_str(), pf::openRead, &fd) != 0) continue;
      benchmark::DoNotOptimize(pf::readAt(fd, 0, window.data(), window.size()));
      pf::closeFile(fd);
    }
  }
  perFile(state, list.size());
}
BENCHMARK(BM_ReferenceReadWindow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
