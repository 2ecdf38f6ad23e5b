// The progress setters of a worker on the offscreen platform: 1,000,000 calls
// (bar position, count, folder text in turn) through the engine's progress
// table from one worker thread with its window open, while the UI thread
// shows the refreshes; beside the same calls on the headless table in the
// same run. Reported: the worker's calls per second and, for the window, the
// share of the run the UI thread was busy delivering events.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include <atomic>
#include <chrono>
#include <thread>

#include "benchFolder.h"
#include "quietLog.h"
#include "rounds.h"
#include "system/uiServices.h"
#include "uiservices/progressDialog.h"
#include "uiservices/appEvents.h"
#include "uiservices/progress.h"

namespace {

// 1,000,000 calls; 3,001 in a smoke run (the last call of both sets the bar).
const uint64_t kCalls = benchSize<uint64_t>(1000000, 3001);

// The time the UI thread spends delivering events.
class timedApplication final : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* o, QEvent* e) override {
    const auto t0 = std::chrono::steady_clock::now();
    const bool r = QApplication::notify(o, e);
    busy += std::chrono::steady_clock::now() - t0;
    return r;
  }
  std::chrono::steady_clock::duration busy{};
};

timedApplication* app() { return static_cast<timedApplication*>(QCoreApplication::instance()); }

// The calls of one worker: the seconds they took.
double runCalls(uint32_t id, const uiProgress& table) {
  const strBlock folder = strFromView(u"/media/card/DCIM/100CANON");
  const auto t0 = std::chrono::steady_clock::now();
  for (uint64_t i = 0; i < kCalls; ++i) {
    switch (i % 3) {
      case 0: table.barPosition(id, i); break;
      case 1: table.countText(id, i); break;
      default: table.folderText(id, folder); break;
    }
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  strBlock f = folder;
  memFreeDA(&f);
  return s;
}

void BM_windowSetters(benchmark::State& state) {
  dspRegisterProgressTables();
  const uiProgress& table = uiProgressUp();
  for (auto _ : state) {
    const uint32_t id = table.create(126, nullptr, 0);
    dspPrgSetRange(id, kCalls);
    app()->busy = {};
    std::atomic<double> seconds{-1};
    const auto t0 = std::chrono::steady_clock::now();
    std::thread worker([&] { seconds = runCalls(id, table); });
    while (seconds.load() < 0) QApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    QApplication::processEvents();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The run's results: the last position and count reached the window.
    progressDialog* w = dspPrgWindow(id);
    const auto* count = w ? w->findChild<QLabel*>(QString::number(dspCtlCount)) : nullptr;
    if (!count || count->text().isEmpty() || dspWndRecFind(id)->barValue != kCalls - 1) {
      state.SkipWithError("the window did not show the last values");
      break;
    }
    state.SetIterationTime(seconds.load());
    state.counters["calls_per_s"] = double(kCalls) / seconds.load();
    state.counters["ui_busy_share"] = std::chrono::duration<double>(app()->busy).count() / wall;
    table.destroy(id);
    QApplication::processEvents();
  }
  setUiProgress(nullptr);
}

void BM_headlessSetters(benchmark::State& state) {
  setUiProgress(nullptr);
  const uiProgress& table = uiProgressUp();
  for (auto _ : state) {
    const uint32_t id = table.create(126, nullptr, 0);
    if (!id) {
      state.SkipWithError("no headless window");
      break;
    }
    const double seconds = runCalls(id, table);
    state.SetIterationTime(seconds);
    state.counters["calls_per_s"] = double(kCalls) / seconds;
    table.destroy(id);
  }
}

BENCHMARK(BM_windowSetters)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 3);
});
BENCHMARK(BM_headlessSetters)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  bench::rounds(b, 3);
});

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  quietLog();
  timedApplication application(argc, argv);
  appEventsInstall();
  dspWndRecInit();
  return bench::runInterleaved(argc, argv);
}
