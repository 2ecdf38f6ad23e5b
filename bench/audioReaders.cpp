// The MP3 frame search over 200 MB of random bytes (a file named ".mp3"
// that is no MP3 is searched to its end) beside a plain loop over the same
// file that reads it window by window and looks at every byte once; and 200
// files of each kind of the MP4, ADTS, FLAC, AIFF and DSF readers read in
// this process beside one `exiftool -fast -j` run over the same files.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "platform/files.h"
#include "platform/process.h"
#include "readers/media/miAAC.h"
#include "readers/media/miAIFF.h"
#include "readers/media/miDSF.h"
#include "readers/media/miFLAC.h"
#include "quietLog.h"
#include "readers/media/miConventions.h"
#include "readers/media/mp3tags.h"
#include "rounds.h"

namespace {

// 200 MB; 1 MB in a smoke run.
const uint64_t kSize = benchSize<uint64_t>(200ull << 20, 1ull << 20);

// The run's own folder, removed with its files when the program ends.
const std::string& folder() {
  static const std::string f = benchTempFolder("orv-bench-audio");
  return f;
}

// Random bytes in which no frame header is ever met; made once.
const std::string& noise() {
  static const std::string path = [] {
    if (folder().empty()) return std::string();
    std::string p = folder() + "/noise.mp3";
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    std::mt19937_64 rng(7);
    std::vector<uint8_t> block(1 << 19);
    for (uint64_t done = 0; done < kSize; done += block.size()) {
      for (size_t i = 0; i < block.size(); i += 8) {
        const uint64_t w = rng();
        std::memcpy(&block[i], &w, 8);
      }
      // 0xFF bytes stay (one in 256, as in any data), but none is followed by
      // the rest of a sync word.
      for (size_t i = 0; i + 1 < block.size(); ++i)
        if (block[i] == 0xFF) block[i + 1] &= 0x7F;
      block.back() &= 0x7F;
      f.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
    }
    f.close();
    return f ? p : std::string();
  }();
  return path;
}

void BM_Mp3FrameSearch200MB(benchmark::State& state) {
  quietLog();
  const std::string& file = noise();
  if (file.empty()) return state.SkipWithError("the noise file was not written");
  for (auto _ : state) {
    rbReader r{};
    strBlock p = strFromFileName(file);
    if (miOpenReader(p, &r) != stOk) {
      state.SkipWithError("cannot open");
      memFreeDA(&p);
      return;
    }
    // The noise holds no frame header.
    if (mp3FindFrame(&r, 0) >= 0) state.SkipWithError("a frame was found in the noise");
    rbClose(&r);
    memFreeDA(&p);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kSize));
}
BENCHMARK(BM_Mp3FrameSearch200MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same windows read with plain reads, each byte compared once.
void BM_ReferenceByteLoop200MB(benchmark::State& state) {
  const std::string& file = noise();
  if (file.empty()) return state.SkipWithError("the noise file was not written");
  std::vector<uint8_t> window(65536);
  for (auto _ : state) {
    pf::fileHandle fd;
    if (pf::openFile(file.c_str(), pf::openRead, &fd) != 0) {
      state.SkipWithError("cannot open");
      return;
    }
    uint64_t found = 0;
    for (uint64_t at = 0;;) {
      int64_t n = pf::readAt(fd, at, window.data(), window.size());
      if (n <= 0) break;
      for (int64_t i = 0; i < n; ++i) found += window[size_t(i)] == 0xFF;
      at += uint64_t(n);
    }
    benchmark::DoNotOptimize(found);
    pf::closeFile(fd);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kSize));
}
BENCHMARK(BM_ReferenceByteLoop200MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- 200 files of each kind ------------------------------------------------------------

const int kCopies = benchSize(200, 4);

struct audioKind {
  const char* ext;
  miReader read;
  std::vector<std::string> args;  // of ffmpeg; none: built here (DSF)
};
const audioKind kKinds[] = {
    {".m4a", miAacReadFile, {"-c:a", "aac", "-b:a", "96k"}},
    {".aac", miAacReadFile, {"-c:a", "aac", "-b:a", "96k", "-f", "adts", "-write_id3v2", "1"}},
    {".flac", flacScan, {"-c:a", "flac"}},
    {".aif", miGetAIFFInfo, {"-c:a", "pcm_s16be", "-write_id3v2", "1", "-f", "aiff"}},
    {".dsf", miGetDSFInfo, {}},
};

std::string le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le64(uint64_t v) { return le32(uint32_t(v)) + le32(uint32_t(v >> 32)); }

// The copies of one kind, made once (empty when ffmpeg is missing or failed).
const std::vector<std::string>& copies(int kind) {
  static std::vector<std::string> made[std::size(kKinds)];
  static bool tried[std::size(kKinds)];
  std::vector<std::string>& files = made[kind];
  if (tried[kind]) return files;
  tried[kind] = true;
  const std::string ffmpeg = pf::findProgram("ffmpeg");
  if (ffmpeg.empty()) return files;
  if (folder().empty()) return files;
  const std::string dir = folder() + "/kind" + std::to_string(kind);
  std::filesystem::create_directories(dir);
  const audioKind& k = kKinds[kind];
  const std::string first = dir + "/song0" + k.ext;
  auto make = [&](std::vector<std::string> args, const std::string& out) {
    std::vector<std::string> a = {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=30", "-ac", "2"};
    a.insert(a.end(), args.begin(), args.end());
    a.insert(a.end(), {"-metadata", "title=Bench title", "-metadata", "artist=Bench artist", out});
    pf::runResult r = pf::run({.program = ffmpeg, .args = a, .timeoutMs = 60000});
    return r.status == pf::runStatus::exited && r.exitCode == 0;
  };
  if (k.args.empty()) {
    // DSD64 stereo of 30 s by its fields, a little sound, and an MP3's tag.
    if (!make({"-c:a", "libmp3lame"}, dir + "/tag.mp3")) return files;
    std::ifstream in(dir + "/tag.mp3", std::ios::binary);
    std::string mp3((std::istreambuf_iterator<char>(in)), {});
    if (mp3.size() < 10 || mp3.compare(0, 3, "ID3")) return files;
    const uint32_t size = 10 + (uint32_t(uint8_t(mp3[6])) << 21 | uint32_t(uint8_t(mp3[7])) << 14 |
                                uint32_t(uint8_t(mp3[8])) << 7 | uint8_t(mp3[9]));
    const std::string tag = mp3.substr(0, size);
    const std::string fmt = "fmt " + le64(52) + le32(1) + le32(0) + le32(2) + le32(2) + le32(2822400) + le32(1) +
                            le64(2822400ull * 30) + le32(4096) + le32(0);
    const std::string sound = "data" + le64(12 + 8192) + std::string(8192, 'i');
    const uint64_t metadata = 28 + fmt.size() + sound.size();
    std::ofstream(first, std::ios::binary) << "DSD " + le64(28) + le64(metadata + tag.size()) + le64(metadata) + fmt +
                                                  sound + tag;
  } else if (!make(k.args, first)) {
    return files;
  }
  files.push_back(first);
  for (int i = 1; i < kCopies; ++i) {
    const std::string copy = dir + "/song" + std::to_string(i) + k.ext;
    std::filesystem::copy_file(first, copy, std::filesystem::copy_options::overwrite_existing);
    files.push_back(copy);
  }
  return files;
}

// Ours: the kind's reader over every copy, as the scan calls it.
void BM_ReadInProcess(benchmark::State& state) {
  quietLog();
  if (pf::findProgram("ffmpeg").empty()) return bench::skipQuietly(state, "no ffmpeg");
  const std::vector<std::string>& files = copies(int(state.range(0)));
  if (files.size() != size_t(kCopies)) return state.SkipWithError("ffmpeg made no files");
  state.SetLabel(kKinds[state.range(0)].ext);
  const miReader read = kKinds[state.range(0)].read;
  for (auto _ : state) {
    int readOk = 0;
    for (const std::string& f : files) {
      strBlock p = strFromFileName(f);
      FDA store{};
      memInitFDA(&store, 4096, false);
      miReadOptions o{};
      o.scnMp3Tags = 1;
      readOk += read(p, &store, nullptr, &o) == 1 && o.gotMediaInfo && o.duration == 30;
      memFreeFDA(&store);
      memFreeDA(&p);
    }
    if (readOk != kCopies) return state.SkipWithError("a file was not read right");
  }
  state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_ReadInProcess)->DenseRange(0, std::size(kKinds) - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });

// Reference: one exiftool run over the same files (exiftool knows no DSF
// files; it answers for each of them all the same).
void BM_ReferenceExiftoolFast(benchmark::State& state) {
  const std::string exiftool = pf::findProgram("exiftool");
  if (pf::findProgram("ffmpeg").empty() || exiftool.empty()) return bench::skipQuietly(state, "no ffmpeg or no exiftool");
  const std::vector<std::string>& files = copies(int(state.range(0)));
  if (files.size() != size_t(kCopies)) return state.SkipWithError("ffmpeg made no files");
  state.SetLabel(kKinds[state.range(0)].ext);
  std::vector<std::string> args = {"-fast", "-j"};
  args.insert(args.end(), files.begin(), files.end());
  for (auto _ : state) {
    pf::runResult r = pf::run({.program = exiftool, .args = args, .timeoutMs = 600000});
    size_t answers = 0;
    for (size_t at = r.out.find("\"SourceFile\""); at != std::string::npos; at = r.out.find("\"SourceFile\"", at + 1))
      ++answers;
    if (r.status != pf::runStatus::exited || answers != size_t(kCopies)) return state.SkipWithError("exiftool failed");
  }
  state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_ReferenceExiftoolFast)->DenseRange(0, std::size(kKinds) - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });

}  // namespace

BENCH_MAIN_INTERLEAVED();
