// The XML import of three exports, each beside the parser's bare load of the
// same file: a BrokenX export of 1,000,000 items (1,000 folders of 999 files
// on one disk), a WhereIsIt report of 1,000,000 items (100,000 folders of 9
// files) and an iView export of 200,000 media items (1,000 folders of 200
// photos with their metadata and annotations). The import is that load, the
// walk into the catalogs under construction and the hand-over, which a
// stand-in of the catalog list checks and refuses (so that no catalog is
// saved). Beside them a WinCatalog export of about 1 GB read as text, beside
// a plain buffered read of the same file (MB/s). Reported per round: the time, and the peak of the resident memory
// above what the process held before (peakMB); then the ratios of each
// import to its bare load.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <vector>
#include <fstream>
#include <string>

#include "benchFolder.h"
#include "catalogfiles/catalogFile.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "exchange/importWinCatalog.h"
#include "exchange/importXMLCatalogs.h"
#include "platform/xmlReader.h"
#include "quietLog.h"
#include "ratios.h"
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

// 100,000 folders of 9 files in a WhereIsIt report; 10 of 9 in a smoke run.
const int kReportFolders = benchSize(100000, 10);
const uint64_t kReportItems = uint64_t(kReportFolders) * 10;

const std::string& reportFile() {
  static const std::string path = [] {
    const std::string dir = benchTempFolder("bench-xmlImport-");
    if (dir.empty()) return std::string();
    const std::string p = dir + "/report.xml";
    std::ofstream out(p, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<REPORT>\n"
        << "<ITEM ItemType=\"Disk\"><NAME>Archive</NAME><DISK_NAME>Archive</DISK_NAME><DISK_TYPE>Hard disk</DISK_TYPE>"
           "<DISK_SIZE>500000000000</DISK_SIZE></ITEM>\n";
    for (int f = 0; f < kReportFolders; ++f) {
      out << "<ITEM ItemType=\"Folder\"><NAME>folder" << f << "</NAME><PATH>\\</PATH><DISK_NAME>Archive</DISK_NAME>"
          << "<DATE>2021-03-04</DATE></ITEM>\n";
      for (int i = 0; i < 9; ++i)
        out << "<ITEM ItemType=\"File\"><NAME>IMG_" << i << "</NAME><EXT>JPG</EXT><PATH>\\folder" << f
            << "\\</PATH><SIZE>" << 1000 + i << "</SIZE><DATE>2021-03-04</DATE><TIME>10:11:12</TIME>"
            << "<DISK_NAME>Archive</DISK_NAME></ITEM>\n";
    }
    out << "</REPORT>\n";
    out.close();
    return out ? p : std::string();
  }();
  return path;
}

// 1,000 folders of 200 photos in an iView export; 10 of 10 in a smoke run.
const int kViewFolders = benchSize(1000, 10), kViewPhotos = benchSize(200, 10);
const uint64_t kViewItems = uint64_t(kViewFolders) * (kViewPhotos + 1);

const std::string& iViewFile() {
  static const std::string path = [] {
    const std::string dir = benchTempFolder("bench-xmlImport-");
    if (dir.empty()) return std::string();
    const std::string p = dir + "/iview.xml";
    std::ofstream out(p, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CatalogType><Catalog pathType=\"Posix\"/>\n"
        << "<UserFieldList><UserField_1>Client</UserField_1></UserFieldList>\n<MediaItemList>\n";
    for (int f = 0; f < kViewFolders; ++f)
      for (int i = 0; i < kViewPhotos; ++i)
        out << "<MediaItem><AssetProperties><Filepath>file:///Volumes/Photos/shoot" << f << "/IMG_" << i
            << ".JPG</Filepath><Filename>IMG_" << i << ".JPG</Filename><FileSize unit=\"MB\">4.5</FileSize>"
            << "<Rating>3</Rating><Label>2</Label><Created>2021-03-04 10:11:12</Created><MediaType>JPEG</MediaType>"
            << "</AssetProperties><UserFields><UserField_1>ACME</UserField_1></UserFields>"
            << "<MediaProperties><Width>6000</Width><Height>4000</Height><Depth>24</Depth></MediaProperties>"
            << "<MetaDataFields><ExifVersion>2.3</ExifVersion><Model>EOS R</Model><Maker>Canon</Maker>"
            << "<ISOSpeedRating>400</ISOSpeedRating><ExposureTime>1/250</ExposureTime><Aperture>f5,6</Aperture>"
            << "</MetaDataFields><AnnotationFields><Caption>shoot " << f << "</Caption><Keyword>client</Keyword>"
            << "<Keyword>studio</Keyword></AnnotationFields></MediaItem>\n";
    out << "</MediaItemList></CatalogType>\n";
    out.close();
    return out ? p : std::string();
  }();
  return path;
}

// A WinCatalog export of about 1 GB (6,000 folders of 1,000 files, read as
// text in windows), and 10 folders of 10 in a smoke run.
const int kWcFolders = benchSize(6000, 10), kWcFiles = benchSize(1000, 10);
const uint64_t kWcItems = uint64_t(kWcFolders) * (kWcFiles + 1);

const std::string& winCatalogFile() {
  static const std::string path = [] {
    const std::string dir = benchTempFolder("bench-xmlImport-");
    if (dir.empty()) return std::string();
    const std::string p = dir + "/winCatalog.xml";
    std::ofstream out(p, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<WinCatalog>\n";
    for (int f = 0; f < kWcFolders; ++f) {
      out << "<Item><Disk>Archive</Disk><File_path>Archive\\folder" << f << "</File_path><Filename>folder" << f
          << "</Filename><Type>File folder</Type></Item>\n";
      for (int i = 0; i < kWcFiles; ++i)
        out << "<Item><Disk>Archive</Disk><File_path>Archive\\folder" << f << "\\IMG_" << i
            << ".JPG</File_path><Filename>IMG_" << i << ".JPG</Filename><Size>" << 100000 + i
            << "</Size><Created>2021-03-04 10:11:12</Created><Modified>2021-03-05 10:11:12</Modified>"
               "<Comments>shot " << i << "</Comments><Disk_Total_Space>500000000000</Disk_Total_Space></Item>\n";
    }
    out << "</WinCatalog>\n";
    out.close();
    return out ? p : std::string();
  }();
  return path;
}

uint64_t fileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  return f ? uint64_t(f.tellg()) : 0;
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
// The bytes the peak rose above the start, after the allocator gave back
// what earlier rounds freed (so that one round's memory does not hide the
// next one's).
uint64_t startOfRound() {
  ::malloc_trim(0);
  const uint64_t before = resident();
  resetPeak();
  return before;
}
double riseAbove(uint64_t before) {
  const uint64_t peak = residentPeak();
  return peak > before ? double(peak - before) : 0.0;
}

std::atomic<uint64_t> g_handedItems{0};

uint16_t refuse(uint32_t event, void* payload, int64_t) {
  if (event == appEventUiRequest) {
    auto* r = static_cast<lsCatRequest*>(payload);
    g_handedItems += r->header ? r->header->itemCount : 0;
    r->result = stFail;  // nothing is saved or kept
  }
  if (event == appEventMessageText && payload) memFreeDA(static_cast<DA*>(payload));
  return 0;
}

// The import of the file, checked for the items it hands over: through the
// dispatcher, or read as text by the WinCatalog importer (with its MB/s).
void importRounds(benchmark::State& state, const std::string& file, uint64_t items, bool asText = false) {
  quietLog();
  shellUpcalls s{};
  s.postMessage = refuse;
  s.onUiThread = [] { return false; };
  setShellUpcalls(&s);
  if (file.empty()) return state.SkipWithError("the export file was not written");
  strBlock path = strFromFileName(file);
  double peak = 0;
  for (auto _ : state) {
    const uint64_t before = startOfRound();
    g_handedItems = 0;
    if (asText) xmlImpWinCatalog(0, path, 0);
    else xmlImpDispatch(0, path, 0);
    peak = riseAbove(before);
    if (g_handedItems != items) state.SkipWithError("the catalog lost items");
  }
  memFreeDA(&path);
  setShellUpcalls(nullptr);
  state.counters["peakMB"] = peak / 1e6;
  if (asText)
    state.counters["MBps"] =
        benchmark::Counter(double(fileBytes(file)) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// The parser's bare load of the file.
void parseRounds(benchmark::State& state, const std::string& path) {
  if (path.empty()) return state.SkipWithError("the export file was not written");
  double peak = 0;
  for (auto _ : state) {
    const uint64_t before = startOfRound();
    pf::xmlDocument doc;
    if (doc.loadFile(path) != 0 || !doc.root()) state.SkipWithError("the file did not parse");
    peak = riseAbove(before);
  }
  state.counters["peakMB"] = peak / 1e6;
}

// A plain buffered read of the same file in the import's windows, counting
// its tags' openings.
void BM_ReadWinCatalog1GB(benchmark::State& state) {
  const std::string& file = winCatalogFile();
  if (file.empty()) return state.SkipWithError("the export file was not written");
  std::vector<char> buffer(512000);
  double peak = 0;
  for (auto _ : state) {
    const uint64_t before = startOfRound();
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return state.SkipWithError("the file could not be read");
    uint64_t tags = 0;
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;)
      for (size_t i = 0; i < n; ++i) tags += buffer[i] == '<';
    std::fclose(f);
    benchmark::DoNotOptimize(tags);
    if (tags < kWcItems) state.SkipWithError("the file lost items");
    peak = riseAbove(before);
  }
  state.counters["peakMB"] = peak / 1e6;
  state.counters["MBps"] =
      benchmark::Counter(double(fileBytes(file)) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_ImportWinCatalog1GB(benchmark::State& state) { importRounds(state, winCatalogFile(), kWcItems, true); }
void BM_ImportBrokenX1M(benchmark::State& state) { importRounds(state, exportFile(), kItems); }
void BM_ImportWhereIsIt1M(benchmark::State& state) { importRounds(state, reportFile(), kReportItems); }
void BM_ImportIView200k(benchmark::State& state) { importRounds(state, iViewFile(), kViewItems); }
void BM_ParseWhereIsIt1M(benchmark::State& state) { parseRounds(state, reportFile()); }
void BM_ParseIView200k(benchmark::State& state) { parseRounds(state, iViewFile()); }

void BM_ParseOnly1M(benchmark::State& state) { parseRounds(state, exportFile()); }

}  // namespace

BENCHMARK(BM_ImportWinCatalog1GB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 2); });
BENCHMARK(BM_ReadWinCatalog1GB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 2); });
BENCHMARK(BM_ImportBrokenX1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });
BENCHMARK(BM_ParseOnly1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });
BENCHMARK(BM_ImportWhereIsIt1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });
BENCHMARK(BM_ParseWhereIsIt1M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });
BENCHMARK(BM_ImportIView200k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });
BENCHMARK(BM_ParseIView200k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv,
                              {{"xmlImportBrokenX", "BM_ImportBrokenX1M", "BM_ParseOnly1M"},
                               {"xmlImportWhereIsIt", "BM_ImportWhereIsIt1M", "BM_ParseWhereIsIt1M"},
                               {"xmlImportIView", "BM_ImportIView200k", "BM_ParseIView200k"},
                               {"xmlImportWinCatalog", "BM_ImportWinCatalog1GB", "BM_ReadWinCatalog1GB"}});
}
