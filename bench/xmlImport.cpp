// The XML import of a BrokenX export of 1,000,000 items (1,000 folders of 999
// files on one disk) beside the parser's bare load of the same file: the
// import is that load, the walk into a catalog under construction and the
// hand-over, which a stand-in of the catalog list checks and refuses (so
// that no catalog is saved). Reported per round: the time, and the peak of
// the resident memory above what the process held before (peakMB).
#include <benchmark/benchmark.h>

#include <atomic>
#include <fstream>
#include <string>

#include "benchFolder.h"
#include "catalogfiles/catalogFile.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "exchange/importXMLCatalogs.h"
#include "platform/xmlReader.h"
#include "quietLog.h"
#include "rounds.h"

namespace {

// 1,000 folders of 999 files; 10 of 9 in a smoke run.
const int kFolders = benchSize(1000, 10), kFilesPerFolder = benchSize(999, 9);
const uint64_t kItems = uint64_t(kFolders) * (kFilesPerFolder + 1);

const std::string& exportFile() {
  static const std::string path = [] {
    const std::string dir = benchTempFolder("bench-xmlImport-");
    if (dir.empty()) return std::string();
    const std::string p = dir + "/brokenx.xml";
    std::ofstream out(p, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Broken_X_Database>\n"
        << "<Disk Name=\"Archive\" Volume-ID=\"1234-ABCD\">\n";
    for (int f = 0; f < kFolders; ++f) {
      out << " <Dateiordner Name=\"folder" << f << "\" Date=\"2021-03-04 10:11\">\n";
      for (int i = 0; i < kFilesPerFolder; ++i)
        out << "  <Datei Name=\"IMG_" << i << ".JPG\" Date=\"2021-03-04 10:11:12\" Size=\"" << 1000 + i << "\"/>\n";
      out << " </Dateiordner>\n";
    }
    out << "</Disk>\n</Broken_X_Database>\n";
    out.close();
    return out ? p : std::string();
  }();
  return path;
}

// The resident peak since the last reset, in bytes.
uint64_t residentPeak() {
  std::ifstream s("/proc/self/status");
  for (std::string line; std::getline(s, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}
uint64_t resident() {
  std::ifstream s("/proc/self/status");
  for (std::string line; std::getline(s, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::atomic<uint64_t> g_handedItems{0};

uint16_t refuse(uint32_t event, void* payload, int64_t) {
  if (event == appEventUiRequest) {
    auto* r = static_cast<lsCatRequest*>(payload);
    g_handedItems = r->header ? r->header->itemCount : 0;
    r->result = stFail;  // nothing is saved or kept
  }
  return 0;
}

void BM_ImportBrokenX1M(benchmark::State& state) {
  quietLog();
  shellUpcalls s{};
  s.postMessage = refuse;
  s.onUiThread = [] { return false; };
  setShellUpcalls(&s);
  if (exportFile().empty()) return state.SkipWithError("the export file was not written");
  strBlock path = strFromFileName(exportFile());
  double peak = 0;
  for (auto _ : state) {
    const uint64_t before = resident();
    resetPeak();
    g_handedItems = 0;
    xmlImpDispatch(0, path, 0);
    peak = double(residentPeak() - before);
    if (g_handedItems != kItems) state.SkipWithError("the catalog lost items");
  }
  memFreeDA(&path);
  setShellUpcalls(nullptr);
  state.counters["peakMB"] = peak / 1e6;
}

void BM_ParseOnly1M(benchmark::State& state) {
  const std::string& path = exportFile();
  if (path.empty()) return state.SkipWithError("the export file was not written");
  double peak = 0;
  for (auto _ : state) {
    const uint64_t before = resident();
    resetPeak();
    pf::xmlDocument doc;
    if (doc.loadFile(path) != 0 || !doc.root()) state.SkipWithError("the file did not parse");
    peak = double(residentPeak() - before);
  }
  state.counters["peakMB"] = peak / 1e6;
}

}  // namespace

BENCHMARK(BM_ImportBrokenX1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });
BENCHMARK(BM_ParseOnly1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });

BENCH_MAIN_INTERLEAVED();
