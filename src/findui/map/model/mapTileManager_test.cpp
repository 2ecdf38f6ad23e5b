#include "findui/map/model/mapTileManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/upcalls.h"
#include "findui/map/model/mapTiles_test.h"
#include "platform/files.h"
#include "prefs/optionIds.h"
#include "testEnv.h"

namespace {

using maptest::colourOf;
using maptest::tileServer;

std::string cached(const tileKey& k) {
  return mtmCacheFolder() + std::to_string(k.zoom) + "-" + std::to_string(k.x) + "-" + std::to_string(k.y) + ".png";
}

// Runs posted arrivals until the manager has nothing pending.
void settle(uint32_t id) {
  for (int i = 0; i < 500 && !mtmWaitIdle(id, 10); ++i) QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

class MapTileManager : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!maptest::haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  }
  void TearDown() override {
    if (id_) mtmRelease(id_);
  }
  uint32_t id_ = 0;
};

TEST(MapProjection, KnownPointsAndTheirInverse) {
  struct row {
    double lat, lon;
    int zoom;
    double x, row;  // world pixel x and pixel row
  } rows[] = {
      {0, 180, 0, 256, 128},       // the right edge of a 256-pixel world
      {0, -180, 0, 0, 128},        // its left edge
      {85.0511, 0, 0, 128, 0},     // the top
      {-85.0511, 0, 3, 1024, 2048},
      {90, 10, 4, 2161.78, 0},     // beyond the Mercator world: its edge, finite
      {-90, 10, 4, 2161.78, 4096},
  };
  for (const row& r : rows) {
    double x = 0, negY = 0;
    mvProject(r.lat, r.lon, r.zoom, &x, &negY);
    EXPECT_NEAR(x, r.x, 0.01) << r.lat << "," << r.lon;
    EXPECT_NEAR(-negY, r.row, 0.01) << r.lat << "," << r.lon;
    EXPECT_TRUE(std::isfinite(negY));
  }
  for (int zoom : {0, 5, 12, 19}) {
    double lon = 0, lat = 0;
    mvUnproject(0, 0, zoom, 11.5755, 48.1374, &lon, &lat);
    EXPECT_NEAR(lon, 11.5755, 1e-9);
    EXPECT_NEAR(lat, 48.1374, 1e-9);
    // 256 pixels east and south at zoom z is one tile.
    mvUnproject(256, 256, zoom, 0, 0, &lon, &lat);
    EXPECT_NEAR(lon, 360.0 / std::ldexp(1.0, zoom), 1e-9);
    EXPECT_LT(lat, 0);
  }
  // Far beyond the world's bottom the latitude stays a number.
  double lon = 0, lat = 0;
  mvUnproject(0, 1e9, 2, 0, 0, &lon, &lat);
  EXPECT_NEAR(lat, -90, 1e-6);
  const tilePos p = mtmTilePos(0, 0, 1);
  EXPECT_EQ(p.key, (tileKey{1, 1, 1}));
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
}

TEST(MapTileNames, ParsedAsTheCacheNamesThem) {
  struct row {
    const char* name;
    tileKey key;
  } rows[] = {
      {"12-2138-1420.png", {12, 2138, 1420}}, {"7-5.png", {7, 0, 0}}, {"3-1-2", {3, 1, 2}},
      {"x", {0, 0, 0}},                       {"notes.txt", {0, 0, 0}}, {"-4-5.png", {0, 4, 5}},
      {"99999999999-1-1.png", {INT32_MAX, 1, 1}},
  };
  for (const row& r : rows) EXPECT_EQ(mtmParseTileName(r.name), r.key) << r.name;
}

TEST_F(MapTileManager, ScanListsTileFilesOnly) {
  pf::removeTree(mtmCacheFolder().c_str());
  const std::string dir = mtmCacheFolder();
  testenv::writeFile(dir + "12-2138-1420.png", "x");
  testenv::writeFile(dir + "._12-2138-1420.png", "x");
  testenv::writeFile(dir + "notes.txt", "x");
  testenv::writeFile(dir + "0-0-0.png", "x");  // zoom 0 is never listed
  testenv::writeFile(dir + "5-1-1/inner.png", "x");
  id_ = mtmInit();
  ASSERT_GE(id_, mtmFirstId);
  EXPECT_EQ(mtmCountsOf(id_).listed, 1u);
}

TEST_F(MapTileManager, DownloadsEachTileOnceAndReadsTheCacheAfter) {
  tileServer server;
  id_ = mtmInit();
  const tileKey k{5, 16, 10};
  EXPECT_TRUE(mtmGetTile(id_, {3, 8, 0}).isNull());  // x must stay below 2^3
  EXPECT_TRUE(mtmGetTile(id_, {3, 0, -1}).isNull());
  EXPECT_EQ(server.total(), 0);
  const QImage first = mtmGetTile(id_, k);
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.pixel(100, 100), colourOf(16, 10));
  EXPECT_EQ(testenv::readFile(cached(k)), maptest::tilePng(colourOf(16, 10)));
  EXPECT_FALSE(mtmGetTile(id_, k).isNull());
  // Another manager finds the file by its scan.
  const uint32_t other = mtmInit();
  EXPECT_FALSE(mtmGetTile(other, k, mtmFetch::never).isNull());
  mtmRelease(other);
  EXPECT_EQ(server.requests("/5/16/10.png"), 1);
  // A cache folder deleted while the map is open is made again.
  pf::removeTree(mtmCacheFolder().c_str());
  EXPECT_FALSE(mtmGetTile(id_, {5, 1, 1}).isNull());
  EXPECT_TRUE(pf::pathExists(cached({5, 1, 1}).c_str()));
  // The cache never replaces a stored file.
  EXPECT_EQ(mtmStoreTile(id_, "other bytes", {5, 1, 1}), stFail);
  EXPECT_EQ(testenv::readFile(cached({5, 1, 1})), maptest::tilePng(colourOf(1, 1)));
}

TEST_F(MapTileManager, AnErrorPageIsLoggedInPartAndNotStored) {
  tileServer server(0, tileServer::mode::errorPage);
  static std::vector<std::string> lines;
  lines.clear();
  prefsUpcalls p{};
  p.getInt = [](uint32_t id) -> int32_t { return id == prfLoggingLevel ? 2 : -1; };
  setPrefsUpcalls(&p);
  logSetTap([](const char* l, size_t n) { lines.emplace_back(l, n); });
  id_ = mtmInit();
  EXPECT_TRUE(mtmGetTile(id_, {4, 3, 3}).isNull());
  logSetTap(nullptr);
  setPrefsUpcalls(nullptr);
  EXPECT_FALSE(pf::pathExists(cached({4, 3, 3}).c_str()));
  bool logged = false;
  for (const std::string& l : lines) {
    if (l.find("mapTileCache: no picture") == std::string::npos) continue;
    logged = true;
    EXPECT_NE(l.find("<html><body>EEE"), std::string::npos);
    EXPECT_EQ(l.find("</body>"), std::string::npos);  // the page's end is cut off
    EXPECT_LT(l.size(), 800u);
  }
  EXPECT_TRUE(logged);
}

TEST_F(MapTileManager, ABrokenCachedFileIsFetchedAgain) {
  for (const std::string& bytes : {std::string(), std::string("<html>gone</html>")}) {
    tileServer server;  // an empty cache folder each time
    const tileKey k{6, 20, 30};
    testenv::writeFile(cached(k), bytes);
    id_ = mtmInit();
    EXPECT_EQ(mtmCountsOf(id_).listed, 1u);
    EXPECT_TRUE(mtmLoadTile(id_, k).empty());
    EXPECT_FALSE(pf::pathExists(cached(k).c_str()));  // deleted, key kept
    EXPECT_FALSE(mtmGetTile(id_, k).isNull());
    EXPECT_EQ(server.requests("/6/20/30.png"), 1) << bytes.size();
    mtmRelease(id_);
    id_ = 0;
  }
}

TEST_F(MapTileManager, ComposesAroundThePositionFromTheWorkers) {
  tileServer server;
  id_ = mtmInit();
  // The middle of tile 2, 1 at zoom 2: a 400 x 300 picture needs x 1 to 3
  // and y 0 to 2, each asked once; the first composition shows only the
  // background, since nothing is cached yet.
  double lon = 0, lat = 0;
  mvUnproject(2 * 256 + 128, 256 + 128, 2, -180, 85.0511287798, &lon, &lat);
  const tilePos at = mtmTilePos(lat, lon, 2);
  ASSERT_EQ(at.key, (tileKey{2, 2, 1}));
  ASSERT_NEAR(at.x, 128, 1e-6);
  QImage cold = mtmCompose(id_, lat, lon, 2, 400, 300);
  ASSERT_EQ(cold.size(), QSize(400, 300));
  EXPECT_EQ(cold.pixel(200, 150), mtmBackground);
  settle(id_);
  std::map<std::string, int> expected;
  for (int x = 1; x <= 3; ++x)
    for (int y = 0; y <= 2; ++y) expected["/2/" + std::to_string(x) + "/" + std::to_string(y) + ".png"] = 1;
  EXPECT_EQ(server.counts(), expected);
  const QImage warm = mtmCompose(id_, lat, lon, 2, 400, 300);
  settle(id_);
  EXPECT_EQ(server.total(), 9);
  // The centre tile's middle lies on the picture's centre; its neighbours beside it.
  struct probe {
    int px, py, tx, ty;
  } probes[] = {{200, 150, 2, 1}, {72 + 1, 22 + 1, 2, 1}, {71, 150, 1, 1}, {329, 150, 3, 1}, {200, 21, 2, 0},
                {200, 279, 2, 2}, {10, 10, 1, 0},         {399, 299, 3, 2}};
  for (const probe& p : probes) EXPECT_EQ(warm.pixel(p.px, p.py), colourOf(p.tx, p.ty)) << p.px << "," << p.py;
  // Position 0, 0 at zoom 1: tile 1, 1 with its corner on the centre, the
  // world's rim beyond the tiles in the background colour.
  mtmCompose(id_, 0, 0, 1, 1200, 1200);
  settle(id_);
  const QImage world = mtmCompose(id_, 0, 0, 1, 1200, 1200);
  EXPECT_EQ(world.pixel(600, 600), colourOf(1, 1));
  EXPECT_EQ(world.pixel(599, 599), colourOf(0, 0));
  EXPECT_EQ(world.pixel(50, 50), mtmBackground);
  EXPECT_TRUE(mtmCompose(id_, 0, 0, 1, 0, 10).isNull());
}

TEST_F(MapTileManager, ABigColdViewGetsEveryTile) {
  tileServer server;
  id_ = mtmInit();
  mtmCompose(id_, 60.1, 24.9, 14, 788, 1518);
  settle(id_);
  const mtmCounts c = mtmCountsOf(id_);
  EXPECT_EQ(c.fetched, c.listed);
  EXPECT_EQ(int(c.fetched), server.total());
}

TEST_F(MapTileManager, ArrivalsAreToldOnTheUiThreadAndDrawnIn) {
  tileServer server;
  id_ = mtmInit();
  std::vector<tileKey> arrived;
  mtmSetArrivalHook(id_, [&](const tileKey& k) { arrived.push_back(k); });
  QImage picture = mtmCompose(id_, 0, 0, 1, 512, 512);
  settle(id_);
  ASSERT_EQ(arrived.size(), 4u);
  for (const tileKey& k : arrived) EXPECT_TRUE(mtmPlaceTile(id_, &picture, 0, 0, 1, k));
  EXPECT_EQ(picture.pixel(100, 100), colourOf(0, 0));
  EXPECT_EQ(picture.pixel(400, 400), colourOf(1, 1));
  EXPECT_FALSE(mtmPlaceTile(id_, &picture, 0, 0, 2, arrived[0]));  // another zoom
  EXPECT_EQ(mtmRelease(id_), stOk);
  EXPECT_EQ(mtmRelease(id_), stNotFound);
  id_ = 0;
}

}  // namespace
