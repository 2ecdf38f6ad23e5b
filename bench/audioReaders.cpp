// The MP3 frame search over 200 MB of random bytes (a file named ".mp3"
// that is no MP3 is searched to its end) beside a plain loop over the same
// file that reads it window by window and looks at every byte once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "quietLog.h"
#include "readers/media/miConventions.h"
#include "readers/media/mp3tags.h"

namespace {

constexpr uint64_t kSize = 200ull << 20;

// Random bytes in which no frame header is ever met; made once.
const std::string& noise() {
  static const std::string path = [] {
    std::string p = std::filesystem::temp_directory_path() / "orv-bench-noise.mp3";
    if (std::filesystem::exists(p) && std::filesystem::file_size(p) == kSize) return p;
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
    return p;
  }();
  return path;
}

void BM_Mp3FrameSearch200MB(benchmark::State& state) {
  quietLog();
  const std::string& file = noise();
  for (auto _ : state) {
    rbReader r{};
    strBlock p = strFromFileName(file);
    if (miOpenReader(p, &r) != stOk) {
      state.SkipWithError("cannot open");
      memFreeDA(&p);
      return;
    }
    benchmark::DoNotOptimize(mp3FindFrame(&r, 0));
    rbClose(&r);
    memFreeDA(&p);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kSize));
}
BENCHMARK(BM_Mp3FrameSearch200MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same windows read with plain reads, each byte compared once.
void BM_ReferenceByteLoop200MB(benchmark::State& state) {
  const std::string& file = noise();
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

}  // namespace

BENCHMARK_MAIN();
