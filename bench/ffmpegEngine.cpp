// The ffprobe bridge: the parse of a large transcript (200 streams, 100
// chapters) beside a plain scan of the same text for its stream lines, and
// the movie information of 50 movies made with ffmpeg beside running
// ffprobe alone on them (what the run itself costs).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "quietLog.h"
#include "platform/process.h"
#include "rounds.h"
#include "tools/ffmpegEngine.h"

namespace {

std::string bigTranscript() {
  std::string t =
      "Input #0, matroska,webm, from '/media/big.mkv':\n  Metadata:\n    title           : Big\n"
      "  Duration: 02:01:02.50, start: 0.000000, bitrate: 8123 kb/s\n  Chapters:\n";
  for (int c = 0; c < 100; ++c)
    t += "    Chapter #0:" + std::to_string(c) + ": start " + std::to_string(c * 60) + ".000000, end " +
         std::to_string(c * 60 + 60) + ".000000\n      Metadata:\n        title           : Chapter " +
         std::to_string(c + 1) + "\n";
  for (int s = 0; s < 200; ++s) {
    std::string n = "  Stream #0:" + std::to_string(s);
    switch (s % 4) {
      case 0:
        t += n + "(eng): Video: h264 (High), yuv420p(tv, bt709, progressive), 1920x1080 [SAR 1:1 DAR 16:9], "
                 "23.98 fps, 23.98 tbr, 1k tbn" + (s == 0 ? " (default)" : "") + "\n";
        break;
      case 1:
        t += n + "(ger): Audio: ac3, 48000 Hz, 5.1(side), fltp, 448 kb/s\n";
        break;
      case 2:
        t += n + "(fre): Subtitle: subrip\n";
        break;
      default:
        t += n + ": Attachment: ttf\n";
    }
    t += "    Metadata:\n      title           : Track " + std::to_string(s) + "\n      DURATION        : 02:01:02.500000000\n";
  }
  return t;
}

void BM_ParseBigTranscript(benchmark::State& state) {
  quietLog();
  std::string t = bigTranscript();
  strBlock text = strFromUtf8(t);
  for (auto _ : state) {
    movieCameraRecord cam{};
    TLVBuffer tlv{};
    movieInfoRecord r = ffeParseProbeOutput(text, &cam, &tlv);
    ffeFreeCameraRecord(&cam);
    free(tlv.data);
    // The main video stream and the length.
    if (r.width != 1920 || r.height != 1080 || r.duration < 7262 || r.duration > 7263) {
      state.SkipWithError("the transcript was not read right");
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
  memFreeDA(&text);
}
BENCHMARK(BM_ParseBigTranscript);

// Reference: one pass over the same text that only finds the stream lines.
void BM_ReferenceScanStreams(benchmark::State& state) {
  std::string t = bigTranscript();
  strBlock text = strFromUtf8(t);
  std::u16string_view v = strView(text);
  for (auto _ : state) {
    size_t n = 0;
    for (size_t p = v.find(u"Stream #"); p != v.npos; p = v.find(u"Stream #", p + 1)) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
  memFreeDA(&text);
}
BENCHMARK(BM_ReferenceScanStreams);

// 50 movies; 5 (one of each kind) in a smoke run.
const int kMovies = benchSize(50, 5);

// The small movies of several kinds, made once in the run's own folder; none
// when a step failed.
const std::vector<std::string>& movies() {
  static std::vector<std::string> files = [] {
    std::vector<std::string> f;
    std::string ffmpeg = pf::findProgram("ffmpeg");
    const std::string dir = ffmpeg.empty() ? std::string() : benchTempFolder("orv-bench-movies");
    if (dir.empty()) return f;
    const char* kinds[] = {"mp4", "mov", "mkv", "avi", "ts"};
    for (int i = 0; i < kMovies; ++i) {
      std::string out = dir + "/m" + std::to_string(i) + "." + kinds[i % 5];
      if (!pf::run({.program = ffmpeg,
                    .args = {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-f",
                             "lavfi", "-i", "sine=duration=1", "-c:v", "mpeg4", out},
                    .timeoutMs = 60000})
               .ok())
        return std::vector<std::string>{};
      f.push_back(out);
    }
    return f;
  }();
  return files;
}

// Without ffmpeg and ffprobe the cases skip; with them the movies must be made.
bool present(benchmark::State& state) {
  if (pf::findProgram("ffmpeg").empty() || pf::findProgram("ffprobe").empty()) {
    bench::skipQuietly(state, "no ffmpeg or no ffprobe");
    return false;
  }
  if (movies().size() != size_t(kMovies) || !ffeAvailable(true, false, true)) {
    state.SkipWithError("the movies were not made or ffprobe not found");
    return false;
  }
  return true;
}

void BM_MovieInfo50(benchmark::State& state) {
  quietLog();
  if (!present(state)) return;
  for (auto _ : state)
    for (const std::string& m : movies()) {
      strBlock p = strFromFileName(m);
      TLVBuffer tlv{};
      movieInfoRecord r = ffeMovieInfo(p, nullptr, &tlv);
      free(tlv.data);
      memFreeDA(&p);
      if (r.width != 320 || r.height != 240) return state.SkipWithError("a movie's frame size was not read");
    }
  state.counters["files_per_s"] = benchmark::Counter(double(state.iterations()) * kMovies, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovieInfo50)->Unit(benchmark::kMillisecond)->Iterations(benchSize<int64_t>(3, 1))->UseRealTime();

// Reference: ffprobe alone, as a shell would run it, on the same files.
void BM_ReferenceFFprobe50(benchmark::State& state) {
  std::string ffprobe = pf::findProgram("ffprobe");
  if (!present(state)) return;
  for (auto _ : state)
    for (const std::string& m : movies()) {
      pf::runResult r = pf::run({.program = ffprobe, .args = {"-hide_banner", m}, .timeoutMs = 60000});
      if (!r.ok()) return state.SkipWithError("ffprobe failed");
    }
  state.counters["files_per_s"] = benchmark::Counter(double(state.iterations()) * kMovies, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceFFprobe50)->Unit(benchmark::kMillisecond)->Iterations(benchSize<int64_t>(3, 1))->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
