// The TIFF/EXIF walker over the EXIF blocks of the corpus's JPEG files (as
// exiftool extracts them): walk and pack of every block through an open
// buffered reader, the same with the reader opened per block (as the JPEG
// reader meets a file), and exiftool reading the same blocks as the
// reference. Items are blocks, so the time per item is the time per block.
// Needs the corpus (ORVISTO_CORPUS or ../shared/corpus) and exiftool.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "readers/image/exifReader.h"
#include "rounds.h"
#include "system/utilityPrc.h"

namespace fs = std::filesystem;

namespace {

const char* kExiftool = "/usr/bin/exiftool";

std::string corpusDir() {
  if (const char* e = std::getenv("ORVISTO_CORPUS"); e && *e) return e;
  std::error_code ec;
  for (fs::path p = fs::current_path(ec); !p.empty(); p = p.parent_path()) {
    if (fs::is_directory(p / ".." / "shared" / "corpus", ec)) return (p / ".." / "shared" / "corpus").string();
    if (p == p.parent_path()) break;
  }
  return {};
}

statusCode exiftool(const std::vector<std::string>& args) {
  std::vector<strBlock> a;
  for (const auto& s : args) a.push_back(strFromFileName(s));
  strBlock program = strFromFileName(kExiftool), dir{}, out{};
  statusCode st = uPrc(program, a, dir, &out, 600000);
  for (auto& s : a) memFreeDA(&s);
  memFreeDA(&program);
  memFreeDA(&out);
  return st;
}

// The block files, extracted once into a temp folder.
const std::vector<std::string>& blockFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> v;
    std::string corpus = corpusDir();
    if (corpus.empty() || !fs::exists(kExiftool)) return v;
    const std::string dir = benchTempFolder("orv-bench-exif-");
    if (dir.empty()) return v;
    exiftool({"-q", "-q", "-b", "-EXIF", "-r", "-ext", "jpg", "-ext", "jpeg", "-w", dir + "/%f_%c.tif", corpus});
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) v.push_back(e.path().string());
    std::sort(v.begin(), v.end());
    // A smoke run walks a few blocks.
    if (benchSmoke() && v.size() > 8) v.resize(8);
    return v;
  }();
  return files;
}

bool openReader(const std::string& path, rbReader* r) {
  pf::fileHandle fd = pf::noFile;
  if (pf::openFile(path.c_str(), pf::openRead, &fd) != 0) return false;
  if (rbOpen(r, fd, 65536) != stOk && !r->handle) {
    pf::closeFile(fd);
    return false;
  }
  return true;
}

void walkAndPack(rbReader* r) {
  exifInfoRecord info{};
  exifParseTiff(r, 0, &info);
  DA block = exifPackRecord(info);
  uint64_t bytes = block.count;
  benchmark::DoNotOptimize(bytes);
  memFreeDA(&block);
  exifFreeInfo(&info);
}

// Without the corpus or exiftool the benchmarks skip; with them, exiftool
// must have given blocks.
bool present(benchmark::State& state) {
  if (corpusDir().empty() || !fs::exists(kExiftool)) {
    bench::skipQuietly(state, "no corpus or no exiftool");
    return false;
  }
  if (blockFiles().empty()) {
    state.SkipWithError("exiftool extracted no EXIF block");
    return false;
  }
  return true;
}

void BM_ExifWalkAndPack(benchmark::State& state) {
  if (!present(state)) return;
  const auto& files = blockFiles();
  std::vector<rbReader> readers(files.size());
  for (size_t i = 0; i < files.size(); ++i)
    if (!openReader(files[i], &readers[i])) return state.SkipWithError("a block could not be opened");
  for (auto _ : state)
    for (auto& r : readers) walkAndPack(&r);
  for (auto& r : readers) rbClose(&r);
  state.SetItemsProcessed(int64_t(state.iterations() * files.size()));
}
BENCHMARK(BM_ExifWalkAndPack)->Unit(benchmark::kMicrosecond);

void BM_ExifOpenWalkAndPack(benchmark::State& state) {
  if (!present(state)) return;
  const auto& files = blockFiles();
  for (auto _ : state)
    for (const auto& f : files) {
      rbReader r{};
      if (!openReader(f, &r)) continue;
      walkAndPack(&r);
      rbClose(&r);
    }
  state.SetItemsProcessed(int64_t(state.iterations() * files.size()));
}
BENCHMARK(BM_ExifOpenWalkAndPack)->Unit(benchmark::kMicrosecond);

// The reference: one exiftool run reading the EXIF tags of all blocks.
void BM_ExiftoolReadsTheBlocks(benchmark::State& state) {
  if (!present(state)) return;
  const auto& files = blockFiles();
  std::vector<std::string> args = {"-fast", "-j", "-n", "-EXIF:all"};
  args.insert(args.end(), files.begin(), files.end());
  for (auto _ : state)
    if (exiftool(args) != stOk) state.SkipWithError("exiftool failed");
  state.SetItemsProcessed(int64_t(state.iterations() * files.size()));
}
BENCHMARK(BM_ExiftoolReadsTheBlocks)->Unit(benchmark::kMillisecond)->Iterations(benchSize<int64_t>(5, 1))->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
