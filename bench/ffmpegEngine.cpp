// The ffprobe bridge: the parse of a large transcript (200 streams, 100
// chapters) beside a plain scan of the same text for its stream lines, and
// the movie information of 50 movies made with ffmpeg beside running
// ffprobe alone on them (what the run itself costs).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "quietLog.h"
#include "platform/process.h"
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
    benchmark::DoNotOptimize(r);
    ffeFreeCameraRecord(&cam);
    free(tlv.data);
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

// 50 small movies of several kinds, made once.
const std::vector<std::string>& movies() {
  static std::vector<std::string> files = [] {
    std::vector<std::string> f;
    std::string ffmpeg = pf::findProgram("ffmpeg");
    if (ffmpeg.empty()) return f;
    std::string dir = std::filesystem::temp_directory_path() / "orv-bench-movies";
    std::filesystem::create_directories(dir);
    const char* kinds[] = {"mp4", "mov", "mkv", "avi", "ts"};
    for (int i = 0; i < 50; ++i) {
      std::string out = dir + "/m" + std::to_string(i) + "." + kinds[i % 5];
      if (!std::filesystem::exists(out))
        pf::run({.program = ffmpeg,
                 .args = {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-f",
                          "lavfi", "-i", "sine=duration=1", "-c:v", "mpeg4", out},
                 .timeoutMs = 60000});
      f.push_back(out);
    }
    return f;
  }();
  return files;
}

void BM_MovieInfo50(benchmark::State& state) {
  quietLog();
  if (movies().empty() || !ffeAvailable(true, false, true)) {
    state.SkipWithError("ffmpeg absent");
    return;
  }
  for (auto _ : state)
    for (const std::string& m : movies()) {
      strBlock p = strFromFileName(m);
      TLVBuffer tlv{};
      movieInfoRecord r = ffeMovieInfo(p, nullptr, &tlv);
      benchmark::DoNotOptimize(r);
      free(tlv.data);
      memFreeDA(&p);
    }
  state.counters["files_per_s"] = benchmark::Counter(double(state.iterations()) * 50, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovieInfo50)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Reference: ffprobe alone, as a shell would run it, on the same files.
void BM_ReferenceFFprobe50(benchmark::State& state) {
  std::string ffprobe = pf::findProgram("ffprobe");
  if (movies().empty() || ffprobe.empty()) {
    state.SkipWithError("ffmpeg absent");
    return;
  }
  for (auto _ : state)
    for (const std::string& m : movies()) {
      pf::runResult r = pf::run({.program = ffprobe, .args = {"-hide_banner", m}, .timeoutMs = 6000});
      benchmark::DoNotOptimize(r.out);
    }
  state.counters["files_per_s"] = benchmark::Counter(double(state.iterations()) * 50, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceFFprobe50)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
