// The XMP reading of 500 camera JPEGs tagged by exiftool: through the whole
// frame (sidecar lookup, the toolkit's JPEG handler, the mapping) and through
// the direct scan with the mapping, beside exiftool reading the same files in
// one run and a plain loop that reads each file's first window; 100 WAVE
// files whose "_PMX" chunk holds exiftool's packet (read by the WAVE reader
// into an item's records) and 100 MP4 files with XMP written by exiftool
// (read into an item's records), each beside exiftool reading the same set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "generator/brnXMP.h"
#include "platform/files.h"
#include "platform/process.h"
#include "generator/fnkOptions.h"
#include "prefs/optionIds.h"
#include "quietLog.h"
#include "readers/media/miWAVE.h"
#include "rounds.h"

namespace fs = std::filesystem;

namespace {

// 500 pictures, 100 WAVE and MP4 files; 4 and 3 in a smoke run.
const size_t kFiles = benchSize<size_t>(500, 4);
const int64_t kIterations = benchSize<int64_t>(3, 1);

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
      if (!fs::copy_file(sources[i % sources.size()], to, ec)) return std::vector<std::string>{};
      out.push_back(to);
    }
    if (run("exiftool", {"-q", "-m", "-overwrite_original", "-XMP-dc:Title=Bench", "-XMP-dc:Description=A caption",
                         "-XMP-dc:Subject=Tree", "-XMP-dc:Subject=Sky", "-XMP-photoshop:City=Paris",
                         "-XMP-iptcExt:PersonInImage=Zoe", "-XMP-xmp:Rating=3", "-XMP-exif:GPSLatitude=48.85",
                         std::string(dir) + "/set"}) != 0)
      return std::vector<std::string>{};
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

// exiftool tags the pictures, ImageMagick makes one without the corpus:
// without them the cases skip; with them the pictures must be made.
bool present(benchmark::State& state) {
  if (pf::findProgram("exiftool").empty() || (corpusDir().empty() && pf::findProgram("convert").empty())) {
    bench::skipQuietly(state, "no exiftool, or no corpus and no ImageMagick");
    return false;
  }
  if (files().size() != kFiles) {
    state.SkipWithError("the pictures were not made");
    return false;
  }
  return true;
}

void BM_XmpThroughToolkit(benchmark::State& state) {
  if (!present(state)) return;
  const auto& list = files();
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
  if (found != list.size()) state.SkipWithError("a picture's XMP was not found");
  state.counters["found"] = double(found);
  perFile(state, list.size());
}
BENCHMARK(BM_XmpThroughToolkit)->Unit(benchmark::kMillisecond);

void BM_XmpDirectScan(benchmark::State& state) {
  if (!present(state)) return;
  const auto& list = files();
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
  if (!present(state)) return;
  const auto& list = files();
  std::string folder = fs::path(list[0]).parent_path().string();
  for (auto _ : state) {
    std::string out;
    run("exiftool", {"-q", "-j", "-G1", "-n", "-XMP:all", folder}, &out);
    if (out.find("A caption") == std::string::npos) state.SkipWithError("exiftool found no caption");
  }
  perFile(state, list.size());
}
BENCHMARK(BM_ReferenceExiftool)->Unit(benchmark::kMillisecond)->Iterations(kIterations)->UseRealTime();

// Reference: a plain loop reading the first window of each file.
void BM_ReferenceReadWindow(benchmark::State& state) {
  if (!present(state)) return;
  const auto& list = files();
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

// ---- WAVE and MP4 files --------------------------------------------------------------

const size_t kMediaFiles = benchSize<size_t>(100, 3);

// The set of the kind ("wav" or "mp4"), made once: ffmpeg's file, tagged by
// exiftool (the WAVE files through a sidecar whose bytes become their
// "_PMX" chunk), copied.
const std::vector<std::string>& mediaFiles(const std::string& kind) {
  static std::map<std::string, std::vector<std::string>> sets;
  auto it = sets.find(kind);
  if (it != sets.end()) return it->second;
  std::vector<std::string>& out = sets[kind];
  files();  // the toolkit and the options
  const std::string dir = benchTempFolder("bench-xmp-" + kind + "-");
  if (dir.empty()) return out;
  const std::string made = dir + "/made." + kind;
  const std::vector<std::string> tags = {"-XMP-dc:Description=A caption", "-XMP-dc:Subject=Rain",
                                         "-XMP-dc:Subject=Wind", "-XMP-xmp:Rating=3", "-XMP-exif:GPSLatitude=47.37"};
  if (kind == "wav") {
    if (run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=5", made}) != 0) return out;
    std::vector<std::string> a = {"-q", "-o", dir + "/packet.xmp"};
    a.insert(a.end(), tags.begin(), tags.end());
    if (run("exiftool", a) != 0) return out;
    std::string bytes = pf::readSmallFile(made.c_str()), packet = pf::readSmallFile((dir + "/packet.xmp").c_str());
    if (bytes.size() < 12 || packet.empty()) return out;
    if (packet.size() & 1) packet += ' ';
    const uint32_t n = uint32_t(packet.size());
    bytes += std::string("_PMX") + char(n) + char(n >> 8) + char(n >> 16) + char(n >> 24) + packet;
    const uint32_t riff = uint32_t(bytes.size() - 8);
    for (int i = 0; i < 4; ++i) bytes[size_t(4 + i)] = char(riff >> (8 * i));
    std::ofstream file(made, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    file.close();
    if (!file) return out;
  } else {
    if (run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=5",
                       "-pix_fmt", "yuv420p", made}) != 0)
      return out;
    std::vector<std::string> a = {"-q", "-overwrite_original"};
    a.insert(a.end(), tags.begin(), tags.end());
    a.push_back(made);
    if (run("exiftool", a) != 0) return out;
  }
  fs::create_directory(dir + "/set");
  std::error_code ec;
  for (size_t i = 0; i < kMediaFiles; ++i) {
    std::string to = dir + "/set/m" + std::to_string(i) + "." + kind;
    if (!fs::copy_file(made, to, ec)) {
      out.clear();
      return out;
    }
    out.push_back(to);
  }
  return out;
}

// Every file of the set read per round into an item of its own by readOne
// (true when the file's XMP reached the item); every one must.
template <class Read>
void timeMediaReads(benchmark::State& state, const std::vector<std::string>& list, Read readOne) {
  std::vector<strBlock> paths;
  for (const auto& f : list) paths.push_back(strFromFileName(f));
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const strBlock& p : paths) {
      FDA item{};
      memInitFDA(&item, 256, false);
      found += readOne(p, &item);
      memFreeFDA(&item);
    }
  }
  for (strBlock& p : paths) memFreeDA(&p);
  if (found != list.size()) state.SkipWithError("a file's XMP was not stored");
  state.counters["found"] = double(found);
  perFile(state, list.size());
}

// The WAVE reader, its chunk handed to the XMP reading into the item.
void BM_XmpWaveChunk(benchmark::State& state) {
  if (pf::findProgram("ffmpeg").empty() || pf::findProgram("exiftool").empty())
    return bench::skipQuietly(state, "no ffmpeg or no exiftool");
  const auto& list = mediaFiles("wav");
  if (list.size() != kMediaFiles) return state.SkipWithError("the WAVE files were not made");
  brnXMPRegisterReaders();
  timeMediaReads(state, list, [](const strBlock& p, FDA* item) {
    miReadOptions request{};
    request.scnMp3Tags = 1;
    miGetWAVInfo(p, item, nullptr, &request);
    return request.gotIptc && request.gotExif;
  });
}
BENCHMARK(BM_XmpWaveChunk)->Unit(benchmark::kMillisecond);

// An MP4's XMP through the whole frame into the item.
void BM_XmpMp4Media(benchmark::State& state) {
  if (pf::findProgram("ffmpeg").empty() || pf::findProgram("exiftool").empty())
    return bench::skipQuietly(state, "no ffmpeg or no exiftool");
  const auto& list = mediaFiles("mp4");
  if (list.size() != kMediaFiles) return state.SkipWithError("the MP4 files were not made");
  timeMediaReads(state, list, [](const strBlock& p, FDA* item) {
    xmpReadResult result{};
    brnXMPReadMedia(p, item, nullptr, &result, 160, 1);
    return result.iptcData && result.exifData;
  });
}
BENCHMARK(BM_XmpMp4Media)->Unit(benchmark::kMillisecond);

// Reference: exiftool reading the XMP of each set in one run.
void BM_ReferenceExiftoolMedia(benchmark::State& state, const char* kind) {
  if (pf::findProgram("ffmpeg").empty() || pf::findProgram("exiftool").empty())
    return bench::skipQuietly(state, "no ffmpeg or no exiftool");
  const auto& list = mediaFiles(kind);
  if (list.size() != kMediaFiles) return state.SkipWithError("the files were not made");
  std::string folder = fs::path(list[0]).parent_path().string();
  for (auto _ : state) {
    std::string out;
    run("exiftool", {"-q", "-j", "-G1", "-n", "-XMP:all", folder}, &out);
    if (out.find("A caption") == std::string::npos) state.SkipWithError("exiftool found no caption");
    benchmark::DoNotOptimize(out.size());
  }
  perFile(state, list.size());
}
BENCHMARK_CAPTURE(BM_ReferenceExiftoolMedia, wav, "wav")->Unit(benchmark::kMillisecond)->Iterations(kIterations)->UseRealTime();
BENCHMARK_CAPTURE(BM_ReferenceExiftoolMedia, mp4, "mp4")->Unit(benchmark::kMillisecond)->Iterations(kIterations)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
