// A find window on the offscreen platform filling its results list while a
// find stores a hit for every file of a generated, loaded catalog of
// 1,000,000 files (the notices reach the window on the user-interface thread
// as the program's poster delivers them): the time from Find until every row
// is listed, and the longest gap of a 10 ms timer meanwhile (in time and in
// the user-interface thread's own time, which the load of other programs
// does not stretch); beside one fill
// of the same 1,000,000 found-item tokens into the same token list view. Each
// checks the rows listed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include <time.h>

#include "benchCatalog.h"
#include "benchFolder.h"
#include "benchShot.h"
#include "catalogGenerator.h"
#include "core/upcalls.h"
#include "findui/find/findWindows.h"
#include "quietLog.h"
#include "ratios.h"
#include "search/findEngine.h"
#include "search/queryEngine.h"
#include "system/fileTypeEngine.h"
#include "views/token/tokenListView.h"
#include "uiservices/appEvent.h"
#include "uiservices/appEventRecords.h"
#include "uiservices/appSignals.h"

namespace {

const uint64_t kFiles = benchSize<uint64_t>(1000000, 3000);

// The program's delivery of a find's notices: a copy of the record handled
// later on the user-interface thread.
uint16_t windowPoster(uint32_t event, void* payload, int64_t) {
  if (event < 32799 || event > 32808 || !payload) return 0;
  wmFindNotice n;
  const auto* b = static_cast<const uint8_t*>(payload);
  std::memcpy(&n.word1, b, 8);
  std::memcpy(&n.word2, b + 8, 8);
  std::memcpy(&n.word3, b + 16, 4);
  std::memcpy(&n.word4, b + 20, 2);
  QMetaObject::invokeMethod(
      qApp,
      [event, n] {
        appEvent e(event, nullptr, 0, nullptr, const_cast<wmFindNotice*>(&n));
        appSignals::hub().deliver(e);
      },
      Qt::QueuedConnection);
  return 0;
}

struct setUp {
  uint32_t window = 0;
  uint32_t list = 0;
  uint32_t catId = 0;
  setUp() {
    catId = benchFindCatalog(kFiles);
    dbCatSetUse(catId, true, catUseKeepLoaded);  // stays loaded between the runs
    shellUpcalls s{};
    s.postMessage = windowPoster;
    setShellUpcalls(&s);
    findWndRegisterClass();
    fndeRegisterHooks();
    findUiRegister();
    window = findWndCreate(QRect(), nullptr, nullptr);
    QWidget* w = findWndHwnd(window).data();
    w->resize(1000, 600);
    w->show();
    // One name row that every file meets.
    auto* field = w->findChild<QComboBox*>(QStringLiteral("findRow0Field"));
    field->setCurrentIndex(field->findData(QVariant::fromValue<qlonglong>(faName)));
    findWndControlCommand(window, field);
    w->findChild<QLineEdit*>(QStringLiteral("findRow0Text"))->setText(QStringLiteral("_"));
    list = uint32_t(findWndListViewId(window));
    QApplication::processEvents();
  }
  // The window, its find contexts, the hooks and the catalog go before the
  // application does.
  ~setUp() {
    while (running(window)) QApplication::processEvents(QEventLoop::AllEvents, 5);
    findWndClose(window, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fndeShutdownFinds(10000);
    QApplication::processEvents();
    fndeFreeFindContexts();
    setShellUpcalls(nullptr);
    dbFreeCatFldList();
    dbFreeCatList();
    ftRelease();
  }
  static bool running(uint32_t window);
};
setUp* g_env = nullptr;
setUp& env() {
  if (!g_env) g_env = new setUp;
  return *g_env;
}

bool setUp::running(uint32_t window) {
  findWndLocked r(window);
  return r && !r->runs.empty();
}

bool running(uint32_t window) { return setUp::running(window); }

uint32_t findIdOf(uint32_t window) {
  findWndLocked r(window);
  return r ? r->findId : 0;
}

// The time this thread has run: on a loaded machine the timer's gaps grow
// with the load, this thread's own time between two ticks does not.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The window's find, from its Find button until every row is listed: the
// milliseconds it took and the longest gap of the timer.
struct runFigures {
  double ms = 0;
  qint64 longestGap = 0;
  double longestCpuGap = 0;  // the user-interface thread's own time between two ticks
  uint64_t rows = 0;
};
runFigures findIntoWindow() {
  setUp& e = env();
  runFigures f;
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  double lastCpu = threadCpuMs();
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    f.longestGap = std::max(f.longestGap, clock.elapsed() - last);
    const double cpu = threadCpuMs();
    f.longestCpuGap = std::max(f.longestCpuGap, cpu - lastCpu);
    lastCpu = cpu;
    last = clock.elapsed();
  });
  tick.start(10);
  const auto start = std::chrono::steady_clock::now();
  findWndFindCommand(e.window);
  while (running(e.window) || tlvTokenCount(e.list) < kFiles) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!running(e.window) && clock.elapsed() - last > 5000) break;  // the rows never came
  }
  f.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  tick.stop();
  f.rows = tlvTokenCount(e.list);
  return f;
}

void BM_findIntoWindow(benchmark::State& state) {
  qint64 gap = 0;
  double cpuGap = 0;
  for (auto _ : state) {
    const runFigures f = findIntoWindow();
    state.SetIterationTime(f.ms / 1000.0);
    gap = std::max(gap, f.longestGap);
    cpuGap = std::max(cpuGap, f.longestCpuGap);
    if (f.rows != kFiles || fndeHitCount(findIdOf(env().window)) != kFiles)
      state.SkipWithError("the window does not list every hit once");
  }
  // A look at the window holding every hit.
  benchScreenshot(findWndHwnd(env().window).data(), "findWindow1MResults");
  state.counters["longest_timer_gap_ms"] = double(gap);
  state.counters["longest_ui_cpu_between_ticks_ms"] = cpuGap;
  state.counters["rows"] = double(kFiles);
}
BENCHMARK(BM_findIntoWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Apply([](auto* b) {
  bench::rounds(b, 2);
});

// The reference: the same found-item tokens into the same list in one fill.
void BM_oneListFill(benchmark::State& state) {
  setUp& e = env();
  if (fndeHitCount(findIdOf(e.window)) != kFiles) findIntoWindow();
  DA tokens = fndeHitTokens(findIdOf(e.window));
  for (auto _ : state) {
    state.PauseTiming();
    tlvClear(e.list, false, false, -1);
    QApplication::processEvents();
    state.ResumeTiming();
    tlvSetItems(e.list, &tokens, nullptr, false, false);
    QApplication::processEvents();
    if (tlvTokenCount(e.list) != kFiles) state.SkipWithError("the list does not hold every token");
  }
  memFreeDA(&tokens);
  state.counters["rows"] = double(kFiles);
}
BENCHMARK(BM_oneListFill)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply([](auto* b) { bench::rounds(b, 2); });

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int r = bench::runWithRatios(argc, argv, {{"findResults", "BM_findIntoWindow", "BM_oneListFill"}});
  delete g_env;
  g_env = nullptr;
  QThreadPool::globalInstance()->waitForDone();
  return r;
}
