// PDFs as a scan meets them: 100 files written here (1 to 40 pages, A4 and
// Letter, some with a compressed stream before the page tree, some padded to
// 300 KB and 1 MB), in files per second:
// - Scan: the page scan alone (miPdfParse);
// - ScanWithPreview: the scan and the preview of the first page at 320
//   pixels (XpdfThumbnail through pdftoppm and the image engine);
// - PdfinfoReference: pdfinfo run on each file, which gives the scan's values;
// - PdftoppmReference: pdftoppm alone at the resolution the preview uses.
// The runs of outside programs count in wall time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "imaging/graphicsEngine.h"
#include "imagingBench.h"
#include "platform/process.h"
#include "prefs/options.h"
#include "readers/media/miPdf.h"
#include "readers/media/miXpdf.h"
#include "readers/media/pdfBuilder_test.h"
#include "rounds.h"

namespace {

// 100 files; 10 in a smoke run.
const int kFiles = benchSize(100, 10);

// The files, written once in the run's own folder; none when a write failed.
const std::vector<std::string>& files() {
  static const std::vector<std::string> all = [] {
    const std::string dir = benchTempFolder("orvisto-bench-pdf");
    std::vector<std::string> v;
    if (dir.empty()) return v;
    for (int i = 0; i < kFiles; ++i) {
      pdftest::pdfSpec s;
      s.pages = 1 + i % 40;
      if (i % 2) s.width = 612, s.height = 792;
      s.streamBeforeTree = i % 3 == 0;
      s.padTo = i % 10 == 0 ? 1000000 : i % 5 == 0 ? 300000 : 0;
      s.catalogVersion = i % 4 == 0 ? "1.6" : "";
      std::string path = dir + "/doc" + std::to_string(i) + ".pdf";
      std::ofstream out(path, std::ios::binary);
      out << pdftest::build(s);
      out.close();
      if (!out) return std::vector<std::string>{};
      v.push_back(path);
    }
    return v;
  }();
  return all;
}

void setup() {
  static bool done = [] {
    imagingBenchStart();
    std::string bin = pf::findProgram("pdftoppm");
    optionsRecord* r = optRecord();
    r->xpdfFound = !bin.empty();
    memFreeDA(&r->prfScnXpdfPath);
    r->prfScnXpdfPath = strFromFileName(std::filesystem::path(bin).parent_path().string());
    xpdfFindTools(r->prfScnXpdfPath, true, true);
    files();
    return true;
  }();
  (void)done;
}

// The files must be there.
bool written(benchmark::State& st) {
  setup();
  if (files().size() != size_t(kFiles)) {
    st.SkipWithError("the files were not written");
    return false;
  }
  return true;
}

void BM_Scan(benchmark::State& st) {
  if (!written(st)) return;
  for (auto _ : st)
    for (const std::string& f : files()) {
      strBlock path = strFromFileName(f);
      uint8_t record[16] = {};
      const statusCode scanned = miPdfParse(path, record);
      memFreeDA(&path);
      if (scanned != stOk) return st.SkipWithError("a file was not scanned");
    }
  st.SetItemsProcessed(int64_t(st.iterations() * files().size()));
}

void BM_ScanWithPreview(benchmark::State& st) {
  if (pf::findProgram("pdftoppm").empty()) return bench::skipQuietly(st, "no pdftoppm");
  if (!written(st)) return;
  for (auto _ : st)
    for (const std::string& f : files()) {
      strBlock path = strFromFileName(f);
      uint8_t record[16] = {};
      miPdfParse(path, record);
      imgSizeReport report{};
      DA blob = XpdfThumbnail(path, 320, &report, 0, nullptr);
      const bool made = blob.count > 0;
      memFreeDA(&blob);
      memFreeDA(&path);
      if (!made) return st.SkipWithError("no preview");
    }
  st.SetItemsProcessed(int64_t(st.iterations() * files().size()));
}

void BM_PdfinfoReference(benchmark::State& st) {
  std::string bin = pf::findProgram("pdfinfo");
  if (bin.empty()) return bench::skipQuietly(st, "no pdfinfo");
  if (!written(st)) return;
  for (auto _ : st)
    for (const std::string& f : files())
      if (!benchSpawn({bin, "-box", f})) return st.SkipWithError("pdfinfo failed");
  st.SetItemsProcessed(int64_t(st.iterations() * files().size()));
}

void BM_PdftoppmReference(benchmark::State& st) {
  std::string bin = pf::findProgram("pdftoppm");
  if (bin.empty()) return bench::skipQuietly(st, "no pdftoppm");
  if (!written(st)) return;
  std::string root = files()[0] + ".ref";
  for (auto _ : st)
    for (const std::string& f : files())
      if (!benchSpawn({bin, "-f", "1", "-l", "1", "-r", "72", "-q", "-singlefile", f, root}))
        return st.SkipWithError("pdftoppm failed");
  std::filesystem::remove(root + ".ppm");
  st.SetItemsProcessed(int64_t(st.iterations() * files().size()));
}

BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanWithPreview)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PdfinfoReference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PdftoppmReference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
