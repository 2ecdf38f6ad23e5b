// The map's tiles. A cold 1000 x 800 view at zoom 12 against a loopback tile
// server that answers each tile after 150 ms: the time until every tile is
// drawn in and the user-interface thread's own time (the composition and the
// arrivals it draws in: its processor time, counter ui_busy_ms, and that of
// the composition, ui_compose_ms), beside the same tiles fetched one by one with uHttpGet on
// one thread, as the view did before (which held the user-interface thread
// for all of that time). A warm composition from the cache, beside
// QImageReader reading the same tile files. Each run checks that it got
// every tile. The loopback server answers one connection at a time, so the
// time to the full picture cannot drop below the tiles times 150 ms here:
// what the workers win is the user-interface thread's time.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <ctime>

#include "findui/map/model/mapTileManager.h"
#include "findui/map/model/mapTiles_test.h"
#include "ratios.h"
#include "system/utilityInternet.h"
#include "benchFolder.h"

namespace {

constexpr double kLatitude = 48.137, kLongitude = 11.575;
constexpr int kZoom = 12, kWidth = 1000, kHeight = 800, kStallMs = 150;

// The calling thread's processor time in milliseconds.
double threadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The tiles a composition of the view takes.
std::set<std::pair<int, int>> tilesOfView() {
  const tilePos c = mtmTilePos(kLatitude, kLongitude, kZoom);
  const int left = int(c.x) - kWidth / 2, top = int(c.y) - kHeight / 2;
  std::set<std::pair<int, int>> keys;
  for (int y = int(std::floor(top / 256.0)); y * 256 < top + kHeight; ++y)
    for (int x = int(std::floor(left / 256.0)); x * 256 < left + kWidth; ++x)
      keys.insert({c.key.x + x, c.key.y + y});
  return keys;
}

void BM_coldViewOnWorkers(benchmark::State& state) {
  if (!maptest::haveImageMagick()) return bench::skipQuietly(state, "no ImageMagick");
  double busy = 0, longest = 0, tiles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    maptest::tileServer server(kStallMs);
    const uint32_t id = mtmInit();
    state.ResumeTiming();
    // The user-interface thread's own time: its processor time while it
    // composes and draws the arrivals in, which its waits do not take.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      const mtmCounts c = mtmCountsOf(id);
      if (!c.pending && c.fetched) loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    const double started = threadMs();
    QImage view = mtmCompose(id, kLatitude, kLongitude, kZoom, kWidth, kHeight);
    const double composeMs = threadMs() - started;
    poll.start(10);
    loop.exec();
    poll.stop();
    const double ownMs = threadMs() - started, longestMs = composeMs;
    QCoreApplication::processEvents();
    state.PauseTiming();
    const mtmCounts c = mtmCountsOf(id);
    if (view.isNull() || c.pending || c.fetched == 0 || server.total() != int(c.fetched)) {
      const std::string why = "the view did not get its tiles once each: " + std::to_string(c.fetched) +
                              " fetched, " + std::to_string(c.pending) + " pending, " +
                              std::to_string(server.total()) + " served";
      state.SkipWithError(why.c_str());
      mtmRelease(id);
      break;
    }
    busy += ownMs;
    longest = std::max(longest, longestMs);
    tiles = double(c.fetched);
    mtmRelease(id);
    state.ResumeTiming();
  }
  state.counters["tiles"] = tiles;
  state.counters["ui_busy_ms"] = busy / double(state.iterations());
  state.counters["ui_compose_ms"] = longest;
}

void BM_coldViewOneByOne(benchmark::State& state) {
  if (!maptest::haveImageMagick()) return bench::skipQuietly(state, "no ImageMagick");
  const std::set<std::pair<int, int>> keys = tilesOfView();
  for (auto _ : state) {
    state.PauseTiming();
    maptest::tileServer server(kStallMs);
    state.ResumeTiming();
    size_t got = 0;
    for (const auto& [x, y] : keys) {
      const std::string address = mtmTileAddress(tileKey{kZoom, x, y});
      uint32_t length = 0;
      strBlock url = strFromUtf8(address.data(), address.size());
      strSetTempMark(&url);
      void* body = uHttpGet(url, &length, false);
      got += body && length ? 1 : 0;
      std::free(body);
    }
    if (got != keys.size()) state.SkipWithError("a tile did not come");
  }
  state.counters["tiles"] = double(keys.size());
}

// The cache filled once for the warm runs.
uint32_t warmManager() {
  static uint32_t id = [] {
    static auto* server = new maptest::tileServer(0);  // serves to the end of the program
    (void)server;
    const uint32_t m = mtmInit();
    for (const auto& [x, y] : tilesOfView()) mtmGetTile(m, tileKey{kZoom, x, y}, mtmFetch::now);
    return m;
  }();
  return id;
}

void BM_warmCompose(benchmark::State& state) {
  if (!maptest::haveImageMagick()) return bench::skipQuietly(state, "no ImageMagick");
  const uint32_t id = warmManager();
  for (auto _ : state) {
    QImage view = mtmCompose(id, kLatitude, kLongitude, kZoom, kWidth, kHeight);
    if (view.isNull() || mtmCountsOf(id).pending) state.SkipWithError("the warm view asked for a tile");
    benchmark::DoNotOptimize(view.constBits());
  }
}

void BM_imageReaderOfTheFiles(benchmark::State& state) {
  if (!maptest::haveImageMagick()) return bench::skipQuietly(state, "no ImageMagick");
  warmManager();
  std::vector<QString> files;
  for (const auto& [x, y] : tilesOfView())
    files.push_back(QString::fromStdString(mtmCacheFolder()) + QStringLiteral("%1-%2-%3.png").arg(kZoom).arg(x).arg(y));
  for (auto _ : state) {
    size_t read = 0;
    for (const QString& f : files) {
      QImageReader reader(f);
      read += reader.read().isNull() ? 0 : 1;
    }
    if (read != files.size()) state.SkipWithError("a tile file did not read");
  }
}

}  // namespace

BENCHMARK(BM_coldViewOnWorkers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Apply([](auto* b) { bench::rounds(b, 3); });
BENCHMARK(BM_coldViewOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Apply([](auto* b) { bench::rounds(b, 3); });
BENCHMARK(BM_warmCompose)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b); });
BENCHMARK(BM_imageReaderOfTheFiles)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b); });

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string home = benchTempFolder("benchMapTiles");
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  QGuiApplication app(argc, argv);
  return bench::runWithRatios(argc, argv,
                              {{"mapTilesColdView", "BM_coldViewOnWorkers", "BM_coldViewOneByOne"},
                               {"mapTilesWarmCompose", "BM_warmCompose", "BM_imageReaderOfTheFiles"}});
}
