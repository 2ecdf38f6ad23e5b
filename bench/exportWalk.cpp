// Exporting a generated catalog of 1,000,000 items in about 100,000 folders
// (111,110 folders five levels deep, 888,890 files with EXIF, IPTC,
// media-info and tagged records on shares of them) as XML and as CSV
// through the hierarchy walk and the item writer, with the fields a user
// commonly asks for. Beside each, in the same run, the same number of bytes
// written to a file in one buffered pass. The run checks that every file was
// written and that the documents hold what the catalog holds; the peak
// resident memory of the process is reported with the exports.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchCatalogFolder.h"
#include "catalogGenerator.h"
#include "database/tokenEngine.h"
#include "exchange/exportWalk.h"
#include "exchange/exportXml.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "rounds.h"
#include "startup/programStart.h"
#include "system/fileEngine.h"

namespace {

std::string g_folder;
genCatalog g_catalog;
uint64_t g_bytes[2] = {0, 0};  // the last export's size: XML, CSV
std::string g_error;           // what went wrong, for the report

// 888,890 files in 111,110 folders five levels deep; 90 in 12 folders two
// levels deep in a smoke run.
const uint64_t kFiles = benchSize<uint64_t>(888890, 90);
const uint32_t kDepth = benchSize(5u, 2u), kFanOut = benchSize(10u, 3u);

double peakRssMb() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// True when the catalog holds the folders and files asked for.
bool setUp() {
  static const bool done = [] {
    g_folder = benchCatalogLibrary("benchExportWalk");  // in TMPDIR, as every benchmark's files
    genCatalogSpec spec;
    spec.files = kFiles;
    spec.depth = kDepth;
    spec.fanOut = kFanOut;
    g_catalog = genMakeCatalog(spec);
    uint64_t folders = 0;
    for (uint64_t level = 1, n = 1; level <= kDepth; ++level) folders += n *= kFanOut;
    if (g_catalog.files != kFiles || g_catalog.folders != folders) g_error = "the generated catalog is not as asked";
    return g_error.empty();
  }();
  return done;
}

exportSettings settingsOf(int32_t format) {
  exportSettings s{};
  s.format = format;
  s.levels = 9999;
  s.dateFormat = 2894;
  s.folderInfo = 1;
  s.columnHeaders = format != expFormatXml;
  s.includeName = s.includeSize = s.includePath = s.includeCreated = s.includeModified = s.includeKind = 1;
  s.includeLabel = s.includeComment = s.includeMediaInfo = s.includeExif = s.includeIptc = 1;
  return s;
}

// One export of the whole catalog into a new file: its size; 0 with
// g_error set when a step failed or a file did not go out.
uint64_t exportOnce(int32_t format) {
  const std::string path = g_folder + (format == expFormatXml ? "/export.xml" : "/export.csv");
  std::remove(path.c_str());
  exportJob job{};
  job.outputPath = strFromUtf8(path);
  job.settings = settingsOf(format);
  if (feCreate(job.outputPath, &job.file, false, false) != stOk) {
    memFreeDA(&job.outputPath);
    g_error = "the export file was not made";
    return 0;
  }
  const uint8_t bom[2] = {0xFF, 0xFE};
  feA2f(job.file, 2, bom);
  if (format == expFormatXml) expXmlHeader(&job, 1, uint32_t(g_catalog.files));
  uint64_t count = 0;
  const statusCode walked = expWalkCatalog(dbCatToken(g_catalog.catalogId), job.file, job.settings, 0, &count, &job);
  if (format == expFormatXml) expXmlFooter(&job);
  feClose(job.file);
  memFreeDA(&job.outputPath);
  expWalkForget();
  if (walked != stOk || count != g_catalog.files) {  // every file went out
    g_error = "the walk failed or missed files";
    return 0;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    g_error = "the export file is gone";
    return 0;
  }
  std::fseek(f, 0, SEEK_END);
  const uint64_t size = uint64_t(std::ftell(f));
  std::fclose(f);
  return size;
}

void BM_Export(benchmark::State& state, int32_t format) {
  if (!setUp()) return state.SkipWithError(g_error.c_str());
  uint64_t size = 0;
  for (auto _ : state)
    if (!(size = exportOnce(format))) {
      state.SkipWithError(g_error.c_str());
      break;
    }
  g_bytes[format == expFormatXml ? 0 : 1] = size;
  state.counters["MB"] = double(size) / 1e6;
  state.counters["peakRssMB"] = peakRssMb();
}

// The reference: as many bytes as the export wrote, in 64 KiB buffered
// writes, one pass.
void BM_PlainWrite(benchmark::State& state, int32_t format) {
  if (!setUp()) return state.SkipWithError(g_error.c_str());
  uint64_t& size = g_bytes[format == expFormatXml ? 0 : 1];
  if (!size) size = exportOnce(format);
  if (!size) return state.SkipWithError(g_error.c_str());
  const std::string path = g_folder + "/plain.bin";
  const std::vector<char> chunk(65536, 'x');
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool written = f != nullptr;
    for (uint64_t left = size; written && left;) {
      const size_t n = size_t(std::min<uint64_t>(left, chunk.size()));
      written = std::fwrite(chunk.data(), 1, n, f) == n;
      left -= n;
    }
    if (f && std::fclose(f) != 0) written = false;
    if (!written) {
      state.SkipWithError("the plain write failed");
      break;
    }
  }
  state.counters["MB"] = double(size) / 1e6;
}

// One export a round, three rounds interleaved with the reference's.
void threeRounds(benchmark::internal::Benchmark* b) {
  bench::rounds(b->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime(), 3);
}
BENCHMARK_CAPTURE(BM_Export, Xml, expFormatXml)->Apply(threeRounds);
BENCHMARK_CAPTURE(BM_PlainWrite, XmlBytes, expFormatXml)->Apply(threeRounds);
BENCHMARK_CAPTURE(BM_Export, Csv, expFormatCsv)->Apply(threeRounds);
BENCHMARK_CAPTURE(BM_PlainWrite, CsvBytes, expFormatCsv)->Apply(threeRounds);

}  // namespace

BENCH_MAIN_INTERLEAVED()
