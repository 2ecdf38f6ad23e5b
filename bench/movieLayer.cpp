// The movie layer and camera RAW, per file: the atom walk of a long movie
// (two hours of small frames) beside FFmpeg's own opening of it; one frame
// of a movie through the layer beside an ffmpeg run that grabs the same
// frame; one RAW embedded preview through LibRaw beside exiftool taking out
// the same preview.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "generator/fnkOptions.h"
#include "generator/miRawPreview.h"
#include "generator/qtPreview.h"
#include "platform/movieDecoder.h"
#include "platform/process.h"
#include "benchFolder.h"
#include "quietLog.h"
#include "rounds.h"

namespace {

// The run's own folder for the movies, removed when the program ends.
std::string dir() {
  static const std::string d = benchTempFolder("orv-bench-movie-layer");
  return d;
}

std::string make(const std::string& name, const std::vector<std::string>& args) {
  std::string ffmpeg = pf::findProgram("ffmpeg");
  if (ffmpeg.empty() || dir().empty()) return {};
  std::string out = dir() + "/" + name;
  std::vector<std::string> a = {"-v", "error", "-y"};
  a.insert(a.end(), args.begin(), args.end());
  a.push_back(out);
  return pf::run({.program = ffmpeg, .args = a, .timeoutMs = 600000}).ok() ? out : std::string();
}

// Two hours at 25 fps of 64 × 48 frames: 180,000 samples in the tables (a
// minute in a smoke run).
const std::string& longMovie() {
  static const std::string p = make("long.mp4", {"-f", "lavfi", "-i", "color=c=gray:size=64x48:rate=25", "-t",
                                                 benchSmoke() ? "60" : "7200", "-c:v", "libx264", "-preset", "ultrafast",
                                                 "-g", "250"});
  return p;
}
// 20 s of HD (2 s in a smoke run); the reference grabs the frame in the middle.
const std::string& hdMovie() {
  static const std::string p = make("hd.mp4", {"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25", "-t",
                                               benchSmoke() ? "2" : "20", "-c:v", "libx264", "-preset", "ultrafast", "-g",
                                               "250", "-pix_fmt", "yuv420p"});
  return p;
}

// Without ffmpeg the movie cases skip; with it the movie must be made.
bool moviePresent(benchmark::State& state, const std::string& movie) {
  if (pf::findProgram("ffmpeg").empty()) {
    bench::skipQuietly(state, "no ffmpeg");
    return false;
  }
  if (movie.empty()) {
    state.SkipWithError("ffmpeg made no movie");
    return false;
  }
  return true;
}

// The largest RAW of the corpus, when there is one.
std::string corpusRaw() {
  const char* env = std::getenv("ORVISTO_CORPUS");
  std::string root = env && *env ? env : "../shared/corpus";
  std::string best;
  uintmax_t size = 0;
  std::error_code ec;
  for (const char* name : {"exiftool-images/Panasonic.rw2", "exiftool-images/FujiFilm.raf", "exiftool-images/CanonRaw.cr3",
                           "exiftool-images/Minolta.mrw", "exiftool-images/Sigma.x3f"}) {
    std::string p = root + "/" + name;
    if (std::filesystem::file_size(p, ec) > size && !ec) size = std::filesystem::file_size(p), best = p;
  }
  return best;
}

// Whether exiftool finds a real JPEG preview in the RAW (the corpus's samples
// may hold a short stand-in instead, which no reader can show).
bool holdsPreview(const std::string& raw) {
  const std::string exiftool = pf::findProgram("exiftool");
  if (raw.empty() || exiftool.empty()) return false;
  const std::string out = pf::run({.program = exiftool, .args = {"-b", "-PreviewImage", raw}, .timeoutMs = 60000}).out;
  return out.size() > 1024 && uint8_t(out[0]) == 0xFF && uint8_t(out[1]) == 0xD8;
}

void BM_AtomWalkLongMovie(benchmark::State& state) {
  quietLog();
  if (!moviePresent(state, longMovie())) return;
  strBlock path = strFromFileName(longMovie());
  for (auto _ : state) benchmark::DoNotOptimize(qtReadMovieInfo(path));
  memFreeDA(&path);
}
BENCHMARK(BM_AtomWalkLongMovie)->Unit(benchmark::kMillisecond);

// Reference: FFmpeg's demuxer opening the same file (its whole index).
void BM_ReferenceFFmpegOpenLongMovie(benchmark::State& state) {
  if (!moviePresent(state, longMovie())) return;
  for (auto _ : state) {
    pf::movieSource* m = pf::movieOpen(longMovie());
    if (!m) {
      state.SkipWithError("FFmpeg did not open the movie");
      break;
    }
    pf::movieClose(m);
  }
}
BENCHMARK(BM_ReferenceFFmpegOpenLongMovie)->Unit(benchmark::kMillisecond);

void BM_LayerFrameHd(benchmark::State& state) {
  quietLog();
  if (!moviePresent(state, hdMovie())) return;
  strBlock path = strFromFileName(hdMovie());
  for (auto _ : state) {
    uint64_t n = 0;
    uint8_t* jpeg = qtMovieFrame(nullptr, path, 640, 50, &n);
    std::free(jpeg);
    if (!jpeg || !n) {
      state.SkipWithError("the layer gave no frame");
      break;
    }
  }
  memFreeDA(&path);
}
BENCHMARK(BM_LayerFrameHd)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: ffmpeg grabbing the frame at the same time into a JPEG file of
// the same size.
void BM_ReferenceFFmpegFrameHd(benchmark::State& state) {
  if (!moviePresent(state, hdMovie())) return;
  std::string ffmpeg = pf::findProgram("ffmpeg"), out = dir() + "/frame.jpg";
  for (auto _ : state)
    if (!pf::run({.program = ffmpeg,
                  .args = {"-v", "error", "-y", "-ss", benchSmoke() ? "1" : "10", "-i", hdMovie(), "-frames:v", "1", "-vf",
                           "scale=640:-1", out},
                  .timeoutMs = 60000})
             .ok()) {
      state.SkipWithError("ffmpeg grabbed no frame");
      break;
    }
}
BENCHMARK(BM_ReferenceFFmpegFrameHd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawPreview(benchmark::State& state) {
  quietLog();
  std::string raw = corpusRaw();
  if (raw.empty() || !rawLoadLibRaw(false)) return bench::skipQuietly(state, "no corpus RAW or no LibRaw");
  if (!holdsPreview(raw)) return bench::skipQuietly(state, "the corpus RAW holds no real preview");
  strBlock path = strFromFileName(raw);
  for (auto _ : state) {
    uint64_t n = 0;
    uint8_t* jpeg = rawThumbnailBlob(nullptr, nullptr, path, 640, &n);
    std::free(jpeg);
    if (!jpeg || !n) {
      state.SkipWithError("LibRaw gave no preview");
      break;
    }
  }
  memFreeDA(&path);
  state.SetLabel(std::filesystem::path(raw).filename().string());
}
BENCHMARK(BM_RawPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: exiftool taking the embedded preview out of the same file.
void BM_ReferenceExiftoolPreview(benchmark::State& state) {
  std::string raw = corpusRaw(), exiftool = pf::findProgram("exiftool");
  if (raw.empty() || exiftool.empty()) return bench::skipQuietly(state, "no corpus RAW or no exiftool");
  if (!holdsPreview(raw)) return bench::skipQuietly(state, "the corpus RAW holds no real preview");
  for (auto _ : state)
    if (pf::run({.program = exiftool, .args = {"-b", "-PreviewImage", raw}, .timeoutMs = 60000}).out.empty()) {
      state.SkipWithError("exiftool gave no preview");
      break;
    }
  state.SetLabel(std::filesystem::path(raw).filename().string());
}
BENCHMARK(BM_ReferenceExiftoolPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine for the encoders; the generator's options in their defaults.
struct engine {
  engine() { qtStartup(); }
} const kEngine;

}  // namespace

BENCHMARK_MAIN();
