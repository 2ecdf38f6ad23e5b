// The content texts of 10,000 small text files with a limit of 2,000 bytes,
// beside a plain loop that opens, reads the same 2,000 bytes and closes each
// file. The ratio of the two (BM_ContentTextOf10000Files over
// BM_PlainReadOf10000Files) is what the text step of a scan costs above the
// bare reads. Each round checks that every file gave its text.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "core/stringStores.h"
#include "readers/media/miContentText.h"
#include "rounds.h"
#include "system/fileTypeEngine.h"

namespace {

// 10,000 files; 50 in a smoke run.
const int fileCount = benchSize(10000, 50);
constexpr uint32_t limit = 2000;

// The files, made once: texts of 1 to 6 KiB, some with characters beyond ASCII.
const std::vector<std::string>& files() {
  static const std::vector<std::string> made = [] {
    std::vector<std::string> out;
    const std::string dir = benchTempFolder("contentText-");
    if (dir.empty()) return out;
    for (int i = 0; i < fileCount; ++i) {
      std::string text;
      const int lines = 20 + i % 100;
      for (int l = 0; l < lines; ++l) text += "Line " + std::to_string(l) + (i % 3 ? " of a plain text file\n" : " caf\xC3\xA9 na\xC3\xAFve\n");
      const std::string path = dir + "/t" + std::to_string(i) + ".txt";
      FILE* f = std::fopen(path.c_str(), "wb");
      if (!f) return std::vector<std::string>{};
      const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
      if (std::fclose(f) != 0 || !written) return std::vector<std::string>{};
      out.push_back(path);
    }
    return out;
  }();
  return made;
}

void BM_ContentTextOf10000Files(benchmark::State& st) {
  const auto& paths = files();
  if (paths.size() != size_t(fileCount)) {
    st.SkipWithError("the files could not be made");
    return;
  }
  std::vector<strBlock> blocks;
  for (const auto& p : paths) blocks.push_back(strFromFileName(p));
  const uint32_t code = ftCode(".TXT");
  for (auto _ : st) {
    uint64_t stored = 0;
    for (const strBlock& p : blocks) {
      FDA store{};
      memInitFDA(&store, 4096, false);
      miReadOptions o{};
      o.scnTxtPreviews = 1;
      o.textPreviewSize = limit;
      if (miContentText(p, code, &store, &o) == stOk && o.gotContent) ++stored;
      memFreeFDA(&store);
    }
    if (stored != blocks.size()) {
      st.SkipWithError("a file gave no text");
      break;
    }
    benchmark::DoNotOptimize(stored);
  }
  for (strBlock& b : blocks) memFreeDA(&b);
  st.SetItemsProcessed(st.iterations() * fileCount);
}
BENCHMARK(BM_ContentTextOf10000Files)->Unit(benchmark::kMillisecond)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 5); });

void BM_PlainReadOf10000Files(benchmark::State& st) {
  const auto& paths = files();
  if (paths.size() != size_t(fileCount)) {
    st.SkipWithError("the files could not be made");
    return;
  }
  std::vector<char> buf(limit);
  for (auto _ : st) {
    uint64_t read = 0;
    for (const auto& p : paths) {
      const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      if (::pread(fd, buf.data(), buf.size(), 0) > 0) ++read;
      ::close(fd);
    }
    if (read != paths.size()) {
      st.SkipWithError("a file could not be read");
      break;
    }
    benchmark::DoNotOptimize(read);
  }
  st.SetItemsProcessed(st.iterations() * fileCount);
}
BENCHMARK(BM_PlainReadOf10000Files)->Unit(benchmark::kMillisecond)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 5); });

}  // namespace

BENCH_MAIN_INTERLEAVED()
