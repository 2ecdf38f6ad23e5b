// The type code and the kind tests over one million paths, as a scan or a
// find meets them: the code of every name, then the kind tests on the code
// and on the ending. The argument is the number of distinct texts behind the
// million records: 1,000,000 (each path its own block, mostly cold in the
// cache) or 1,000 (copies sharing their buffers, warm, as a name that was
// just read is).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "core/stringEngine.h"
#include "system/fileTypeEngine.h"

namespace {

// 1,000,000 paths; 2,000 in a smoke run.
const size_t kPaths = benchSize<size_t>(1000000, 2000);

const std::vector<strBlock>& distinctPaths() {
  static const std::vector<strBlock> all = [] {
    const char* folders[] = {"/home/anna/Pictures/2023/Holiday in Norway/", "/media/anna/CARD/DCIM/100CANON/",
                             "/srv/share/Projects/Client A/Deliverables/", "/home/anna/Music/Artist/Album (2019)/",
                             "/home/anna/"};
    const char* names[] = {"IMG_%05zu.JPG", "DSC_%05zu.NEF",  "clip-%zu.mov",      "Track %zu.flac",
                           "scan%zu.tiff",  "notes %zu.txt",  "report_%zu.pdf",    "backup-%zu.tar.gz",
                           "README%zu",     "movie%zu.m2ts",  "types%zu.d.ts",     "Catalog %zu.Orvisto7",
                           "photo%zu.jpeg", "song %zu.mp3",   "archive %zu.zip",   "Video %zu.MP4",
                           "frame%zu.dng",  "page%zu.HTML",   "model%zu.blend",    ".hidden%zu"};
    std::vector<strBlock> v;
    v.reserve(kPaths);
    char name[128];
    for (size_t i = 0; i < kPaths; ++i) {
      std::snprintf(name, sizeof name, names[(i * 7) % 20], i);
      std::string path = std::string(folders[i % 5]) + name;
      v.push_back(strFromFileName(path));
    }
    return v;
  }();
  return all;
}

// One million records over the first n distinct texts.
const std::vector<strBlock>& paths(size_t n) {
  static std::vector<strBlock> records;
  static size_t made = 0;
  if (made != n) {
    const auto& d = distinctPaths();
    records.clear();
    records.reserve(kPaths);
    for (size_t i = 0; i < kPaths; ++i) records.push_back(d[i % n]);
    made = n;
  }
  return records;
}

void BM_TypeCodeOfPath(benchmark::State& st) {
  const auto& all = paths(size_t(st.range(0)));
  // The first path is a JPEG, the fourth a Nikon RAW.
  uint32_t first = 0, second = 0;
  ftTypeCodeOfPath(all[0], &first);
  ftTypeCodeOfPath(all[3], &second);
  if (first != ftCode(".JPG") || second != ftCode(".NEF")) return st.SkipWithError("a type code is wrong");
  for (auto _ : st) {
    uint32_t sum = 0;
    for (const strBlock& p : all) {
      uint32_t code = 0;
      ftTypeCodeOfPath(p, &code);
      sum += code;
    }
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(kPaths));
}
BENCHMARK(BM_TypeCodeOfPath)->Arg(1000000)->Arg(1000)->Unit(benchmark::kMillisecond);

// What a scan asks of each file: the code, its Mac type and the main kinds.
void BM_CodeAndKindTests(benchmark::State& st) {
  const auto& all = paths(size_t(st.range(0)));
  ftInitTypeTable();
  for (auto _ : st) {
    uint32_t hits = 0;
    for (const strBlock& p : all) {
      uint32_t code = 0, type = 0, creator = 0;
      ftTypeCodeOfPath(p, &code);
      hits += ftMacTypeOfExt(code, &type, &creator);
      hits += ftIsImage(code, nullptr, true);
      hits += ftIsVideo(code);
      hits += ftIsDocument(code);
      hits += ftIsArchive(code);
      hits += ftIsKnownKind(code);
      hits += ftCanHaveXmp(code);
    }
    benchmark::DoNotOptimize(hits);
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(kPaths));
}
BENCHMARK(BM_CodeAndKindTests)->Arg(1000000)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PathEndingTests(benchmark::State& st) {
  const auto& all = paths(size_t(st.range(0)));
  for (auto _ : st) {
    uint32_t hits = 0;
    for (const strBlock& p : all) {
      hits += ftIsImageExt(p);
      hits += ftIsVideoExt(p);
      hits += ftIsAudioExt(p);
      hits += uint32_t(ftKindNumber(p));
    }
    benchmark::DoNotOptimize(hits);
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(kPaths));
}
BENCHMARK(BM_PathEndingTests)->Arg(1000000)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
