// The movie reader over the real tools: 50 small ffmpeg-made MP4 movies with
// tags and, for every other one, a cover, read with prefer cover art off
// (ffmpeg's grab only) and on (exiftool's tags and cover as well), beside
// the plain runs of the same tools. The tools run through counting wrappers
// on PATH, so the child processes per file are reported too. 200 AVI, FLV
// and MPEG files go through their readers with previews (beside ffprobe and
// one ffmpeg frame per file) and without (the header stages, beside ffprobe
// per file).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "platform/process.h"
#include "prefs/options.h"
#include "quietLog.h"
#include "readers/media/miAVI.h"
#include "readers/media/miFLV.h"
#include "readers/media/miMOV.h"
#include "readers/media/miMPEG.h"
#include "rounds.h"
#include "tools/ffmpegEngine.h"

namespace {

namespace fs = std::filesystem;

// 50 movies and 200 other videos; 3 of each in a smoke run.
const int kMovies = benchSize(50, 3);
const size_t kVideoFiles = benchSize<size_t>(200, 3);
const int64_t kIterations = benchSize<int64_t>(2, 1);

// The run's own folder, removed when the program ends.
const std::string& dir() {
  static const std::string d = [] {
    std::string p = benchTempFolder("orv-bench-movie-reader");
    std::error_code e;
    if (!p.empty()) fs::create_directories(p + "/bin", e);
    return p;
  }();
  return d;
}

std::string counter() { return dir() + "/children"; }

// Wrappers that count every start of ffmpeg, ffprobe and exiftool, first on PATH.
bool wrapTools() {
  for (const char* tool : {"ffmpeg", "ffprobe", "exiftool"}) {
    std::string real = pf::findProgram(tool);
    if (real.empty() || dir().empty()) return false;
    std::string w = dir() + "/bin/" + tool;
    std::ofstream(w) << "#!/bin/sh\necho >> '" << counter() << "'\nexec '" << real << "' \"$@\"\n";
    ::chmod(w.c_str(), 0755);
  }
  std::string path = dir() + "/bin:" + std::getenv("PATH");
  ::setenv("PATH", path.c_str(), 1);
  return true;
}

uint64_t children() {
  std::ifstream in(counter());
  return uint64_t(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

const std::vector<std::string>& movies() {
  static std::vector<std::string> files = [] {
    std::vector<std::string> f;
    std::string ffmpeg = pf::findProgram("ffmpeg");
    if (ffmpeg.empty()) return f;
    for (int i = 0; i < kMovies; ++i) {
      std::string out = dir() + "/m" + std::to_string(i) + ".mp4";
      std::vector<std::string> a = {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2"};
      if (i % 2) a.insert(a.end(), {"-f", "lavfi", "-i", "color=red:size=96x96:duration=1", "-map", "0:v", "-map",
                                    "1:v", "-c:v:1", "png", "-disposition:v:1", "attached_pic", "-frames:v:1", "1"});
      a.insert(a.end(), {"-c:v:0", "libx264", "-metadata", "title=Movie " + std::to_string(i), "-metadata",
                         "artist=Bench", out});
      if (!pf::run({.program = ffmpeg, .args = a, .timeoutMs = 60000}).ok()) return std::vector<std::string>{};
      f.push_back(out);
    }
    return f;
  }();
  return files;
}

bool ready() {
  static const bool ok = [] {
    quietLog();
    if (!wrapTools() || movies().empty()) return false;
    ffeRegisterHooks();
    return ffeAvailable(true, false, true);
  }();
  return ok;
}

// Without the tools the cases skip; with them the movies must be made.
bool present(benchmark::State& state) {
  for (const char* tool : {"ffmpeg", "ffprobe", "exiftool"})
    if (pf::findProgram(tool).empty()) {
      bench::skipQuietly(state, std::string("no ") + tool);
      return false;
    }
  if (!ready()) {
    state.SkipWithError("the movies were not made or the tools not found");
    return false;
  }
  return true;
}

void BM_MovieReader50(benchmark::State& state) {
  if (!present(state)) return;
  const uint64_t before = children();
  for (auto _ : state)
    for (const std::string& m : movies()) {
      miReadOptions o{};
      o.scnMovieInfos = o.scnMoviePreviews = o.scnFFmpegReadThumbnail = 1;
      o.moviePreviewSize = 160;
      o.moviePreviewPosition = 50;
      o.scnPreferMP4coverArt = uint8_t(state.range(0));
      FDA data{};
      memInitFDA(&data, 256, false);
      DA preview{};
      strBlock p = strFromFileName(m);
      const bool read = miMOV(p, &data, &preview, &o) && o.gotMediaInfo && preview.count > 0;
      memFreeDA(&p);
      memFreeDA(&preview);
      memFreeFDA(&data);
      if (!read) return state.SkipWithError("a movie was not read");
    }
  const double files = double(state.iterations()) * kMovies;
  state.counters["files_per_s"] = benchmark::Counter(files, benchmark::Counter::kIsRate);
  state.counters["children_per_file"] = double(children() - before) / files;
}
BENCHMARK(BM_MovieReader50)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(kIterations)->UseRealTime();

// Reference: the tools as a shell script would run them on the same files:
// ffprobe and one ffmpeg frame (cover art off), and exiftool's XML with it (on).
void BM_ReferenceTools50(benchmark::State& state) {
  if (!present(state)) return;
  const std::string png = dir() + "/frame.png";
  for (auto _ : state)
    for (const std::string& m : movies()) {
      const bool ran =
          pf::run({.program = pf::findProgram("ffprobe"), .args = {"-hide_banner", m}, .timeoutMs = 60000}).ok() &&
          pf::run({.program = pf::findProgram("ffmpeg"),
                   .args = {"-v", "error", "-y", "-ss", "1", "-i", m, "-frames:v", "1", png},
                   .timeoutMs = 60000})
              .ok() &&
          (!state.range(0) ||
           pf::run({.program = pf::findProgram("exiftool"), .args = {"-a", "-u", "-g", "-X", m}, .timeoutMs = 60000})
               .ok());
      if (!ran) return state.SkipWithError("a tool failed");
    }
  state.counters["files_per_s"] = benchmark::Counter(double(state.iterations()) * kMovies, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceTools50)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(kIterations)->UseRealTime();

// ---- AVI, FLV and MPEG ---------------------------------------------------------------

// One file of each kind made by ffmpeg, copied to 200 files in turn.
const std::vector<std::string>& videoFiles() {
  static std::vector<std::string> files = [] {
    std::vector<std::string> f;
    const std::string ffmpeg = pf::findProgram("ffmpeg");
    if (ffmpeg.empty() || dir().empty()) return f;
    const std::vector<std::pair<std::string, std::vector<std::string>>> kinds = {
        {"avi", {"-c:v", "mpeg4", "-vtag", "XVID", "-c:a", "pcm_s16le"}},
        {"flv", {"-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100"}},
        {"mpg", {"-c:v", "mpeg2video", "-c:a", "mp2"}},
    };
    std::vector<std::string> made;
    for (const auto& [ext, args] : kinds) {
      const std::string out = dir() + "/kind." + ext;
      std::vector<std::string> a = {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3",
                                    "-f", "lavfi", "-i", "sine=duration=3"};
      a.insert(a.end(), args.begin(), args.end());
      a.push_back(out);
      if (!pf::run({.program = ffmpeg, .args = a, .timeoutMs = 60000}).ok()) return f;
      made.push_back(out);
    }
    std::error_code ec;
    for (size_t i = 0; i < kVideoFiles; ++i) {
      const std::string& from = made[i % made.size()];
      const std::string to = dir() + "/v" + std::to_string(i) + from.substr(from.rfind('.'));
      if (!fs::copy_file(from, to, ec)) return std::vector<std::string>{};
      f.push_back(to);
    }
    return f;
  }();
  return files;
}

using videoReader = uint8_t (*)(const strBlock&, FDA*, DA*, miReadOptions*);
videoReader readerOf(const std::string& file) {
  if (file.ends_with(".avi")) return miGetAVIInfo;
  if (file.ends_with(".flv")) return miGetFLVInfo;
  return miGetMPEGInfo;
}

// Arg 1 with previews (the tools' frame and facts), 0 without (the header
// stages only).
void BM_VideoReaders200(benchmark::State& state) {
  if (!present(state)) return;
  if (videoFiles().size() != kVideoFiles) return state.SkipWithError("the videos were not made");
  size_t read = 0;
  for (auto _ : state) {
    read = 0;
    for (const std::string& m : videoFiles()) {
      miReadOptions o{};
      o.scnMovieInfos = o.scnFFmpegReadThumbnail = 1;
      o.scnMoviePreviews = uint8_t(state.range(0));
      o.moviePreviewSize = 160;
      o.moviePreviewPosition = 50;
      FDA data{};
      memInitFDA(&data, 256, false);
      DA preview{};
      strBlock p = strFromFileName(m);
      if (readerOf(m)(p, &data, &preview, &o) && o.pictureWidth == 320 && (!state.range(0) || preview.count)) ++read;
      memFreeDA(&p);
      memFreeDA(&preview);
      memFreeFDA(&data);
    }
  }
  if (read != kVideoFiles) state.SkipWithError("a file was not read");
  state.counters["files_per_s"] =
      benchmark::Counter(double(state.iterations()) * kVideoFiles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VideoReaders200)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Reference: ffprobe per file, and with previews one ffmpeg frame as well.
void BM_ReferenceVideoTools200(benchmark::State& state) {
  if (!present(state)) return;
  if (videoFiles().size() != kVideoFiles) return state.SkipWithError("the videos were not made");
  const std::string png = dir() + "/frame.png";
  for (auto _ : state)
    for (const std::string& m : videoFiles()) {
      const bool ran =
          pf::run({.program = pf::findProgram("ffprobe"), .args = {"-hide_banner", m}, .timeoutMs = 60000}).ok() &&
          (!state.range(0) || pf::run({.program = pf::findProgram("ffmpeg"),
                                       .args = {"-v", "error", "-y", "-ss", "1", "-i", m, "-frames:v", "1", png},
                                       .timeoutMs = 60000})
                                  .ok());
      if (!ran) return state.SkipWithError("a tool failed");
    }
  state.counters["files_per_s"] =
      benchmark::Counter(double(state.iterations()) * kVideoFiles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceVideoTools200)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
