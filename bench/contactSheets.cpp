// The movie contact sheet of a 10-minute 1080p clip (ffmpeg's test source
// at 5 frames a second, made once and catalogued by the real scan), 3 × 12
// frames of 320 pixels, on the offscreen platform:
// - WithGenerator: the whole run of "Create Movie Contact Sheet" behind its
//   progress window, the frames from the run's generator instance;
// - InProgram: the same run with no generator to start, the frames grabbed
//   in this process;
// - the reference beside them, FfmpegTile: ffmpeg picking 36 frames evenly
//   over the clip into one 3 × 12 tile picture (its processor time is the
//   counter processor_s).
// Each round checks that its picture was written with the sheet's size (the
// tile's: 3 × 320 wide). A smoke run (BENCH_SMOKE) takes a 20-second clip
// of 320 × 180.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchCatalogFolder.h"
#include "benchFolder.h"
#include "benchScan.h"
#include "database/dbItemTree.h"
#include "generatorlink/scanMetadata.h"
#include "imagingBench.h"
#include "imaging/movieContactSheet.h"
#include "ratios.h"
#include "rounds.h"
#include "system/fileTypeEngine.h"
#include "uiservices/appEvents.h"
#include "uiservices/contactSheets.h"
#include "uiservices/photoConvert.h"
#include "uiservices/progress.h"

namespace fs = std::filesystem;

namespace {

const int kSeconds = benchSize(600, 20);
const char* const kSize = benchSmoke() ? "320x180" : "1920x1080";

struct world {
  std::string base, clip;
  Token movie{};
  std::string error;
};

std::string g_target;

bool createIn(mcsParams* p) {
  memFreeDA(&p->destination);
  p->destination = strFromFileName(g_target);
  p->format = piFmtJpeg;
  mcsSetFrameSize(&p->layout, 320);
  mcsSetColumns(&p->layout, 3);
  mcsSetRows(&p->layout, 12);
  return true;
}
statusCode noOpen(const strBlock&, bool) { return stOk; }

const world& setUp() {
  static const world w = [] {
    world v;
    v.base = benchTempFolder("orvisto-bench-contactSheets-");
    const std::string volume = v.base + "/volume";
    fs::create_directories(volume);
    v.clip = volume + "/clip.mp4";
    if (benchTool("ffmpeg").empty() ||
        !benchSpawn({benchTool("ffmpeg"), "-v", "error", "-y", "-f", "lavfi", "-i",
                     "testsrc=duration=" + std::to_string(kSeconds) + ":size=" + kSize + ":rate=5", "-c:v", "libx264",
                     "-preset", "ultrafast", "-pix_fmt", "yuv420p", v.clip})) {
      v.error = "no ffmpeg to make the clip";
      return v;
    }
    benchCatalogLibrary("orvisto-bench-contactSheets-catalogs-");
    ftInitTypeTable();
    const uint32_t cat = benchScanFolder(volume, ORV_FENNICK_PATH, &v.error);
    if (!cat) return v;
    DA items{};
    if (dbListItemChildren(cat, 0, &items, childrenAll) == stOk && memCountDA(&items) == 1)
      v.movie = *static_cast<const Token*>(memAtDA(&items, 0));
    memFreeDA(&items);
    if (!v.movie.kind) v.error = "the clip was not catalogued";
    appEventsInstall();
    dspWndRecInit();
    setContactSheetHooks(nullptr);
    mergeContactSheetHooks(contactSheetHooks{createIn, noOpen});
    return v;
  }();
  return w;
}


bool ready(benchmark::State& state) {
  if (!setUp().error.empty()) {
    bench::skipQuietly(state, setUp().error);
    return false;
  }
  return true;
}

std::string freshTarget(const char* name) { return benchEmptyFolder(setUp().base, name); }

// The sheet's size for the clip's frames of 320 pixels.
std::pair<int, int> sheetSize() {
  mcsLayout l{};
  mcsSetFrameSize(&l, 320);
  mcsSetColumns(&l, 3);
  mcsSetRows(&l, 12);
  l.bytes[mcsBorders] = 1;
  const gdiRect r = gdiContactSheetSize(gdiContactSheetParams(l.bytes), 320, 180);
  return {r.width, r.height};
}

void run(benchmark::State& state, bool generator) {
  if (!ready(state)) return;
  smdSetGeneratorPathForTest(generator ? ORV_FENNICK_PATH : "/nonexistent/Fennick");
  // Our processor time: this process's threads and the generator's.
  const double before = bench::processSeconds() + bench::processSeconds(RUSAGE_SELF);
  for (auto _ : state) {
    state.PauseTiming();
    g_target = freshTarget(generator ? "generator" : "program");
    DA none{};
    state.ResumeTiming();
    if (dspMovieContactSheet(setUp().movie, &none, false) != stOk) state.SkipWithError("the run did not start");
    while (dspPrgOpenWindows() != 0) QApplication::processEvents(QEventLoop::AllEvents, 5);
    dspPrgStopWorkers(60000);
    state.PauseTiming();
    const QImage sheet(QString::fromStdString(g_target + "/clip.JPEG"));
    if (std::make_pair(sheet.width(), sheet.height()) != sheetSize()) state.SkipWithError("no sheet of the right size");
    state.ResumeTiming();
  }
  state.counters["processor_s"] =
      benchmark::Counter(bench::processSeconds() + bench::processSeconds(RUSAGE_SELF) - before, benchmark::Counter::kAvgIterations);
  smdFreeInstances();
}
void WithGenerator(benchmark::State& state) { run(state, true); }
void InProgram(benchmark::State& state) { run(state, false); }

void FfmpegTile(benchmark::State& state) {
  if (!ready(state)) return;
  const double before = bench::processSeconds();
  const std::string rate = std::to_string(36.0 / kSeconds);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string out = freshTarget("ffmpeg") + "/tile.jpg";
    state.ResumeTiming();
    if (!benchSpawn({benchTool("ffmpeg"), "-v", "error", "-y", "-i", setUp().clip, "-vf",
                     "fps=" + rate + ",scale=320:-1,tile=3x12", "-frames:v", "1", "-q:v", "2", out}))
      state.SkipWithError("ffmpeg failed");
    state.PauseTiming();
    if (QImage(QString::fromStdString(out)).width() != 3 * 320) state.SkipWithError("no tile picture");
    state.ResumeTiming();
  }
  state.counters["processor_s"] = benchmark::Counter(bench::processSeconds() - before, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(WithGenerator)->Apply([](auto* b) { bench::rounds(b, 3)->UseRealTime()->Unit(benchmark::kMillisecond); });
BENCHMARK(InProgram)->Apply([](auto* b) { bench::rounds(b, 3)->UseRealTime()->Unit(benchmark::kMillisecond); });
BENCHMARK(FfmpegTile)->Apply([](auto* b) { bench::rounds(b, 3)->UseRealTime()->Unit(benchmark::kMillisecond); });

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  return bench::runWithRatios(argc, argv,
                              {{"contactSheetWithGenerator", "WithGenerator", "FfmpegTile"},
                               {"contactSheetInProgram", "InProgram", "FfmpegTile"}});
}
