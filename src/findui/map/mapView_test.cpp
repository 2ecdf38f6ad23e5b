// The map view: its arithmetic on the record (limits, type switches, pins,
// scales, the search radius) and its window (drags, double clicks, the wheel,
// the pin gestures and the context menu through a recording host).
#include "findui/map/model/mapView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "findui/map/mapViewWidget.h"
#include "findui/map/model/mapTileManager.h"
#include "findui/map/model/mapTiles_test.h"
#include "resources/commandIds.h"
#include "uiservices/menus.h"

namespace {

// A plate-carrée world of 720 x 360 pixels: two pixels a degree.
QImage worldPicture() {
  QImage w(720, 360, QImage::Format_RGB32);
  w.fill(0xFF3060A0);
  return w;
}

// A view without a window, for the arithmetic.
struct recording final : mapViewWindow {
  void redraw() override { ++redraws; }
  void notifyParent(uint32_t notice, const mapNotice& n) override { notices.push_back({notice, n}); }
  void busy(bool on) override { rebuilds += on; }
  int redraws = 0, rebuilds = 0;
  std::vector<std::pair<uint32_t, mapNotice>> notices;
};

// No test reaches a tile server on the internet: without a loopback server
// of its own the tiles come from a closed port of this machine.
void noTileServer() { maptest::setServer("http://127.0.0.1:9"); }

// Ends a view once its downloads are done.
void release(uint32_t id) {
  if (const mapViewRec* v = mvRecord(id); v && v->tileManager) mtmWaitIdle(v->tileManager, 10000);
  mvUnregister(id);
}

uint32_t headless(recording* w, int32_t type, int width, int height, QImage world = worldPicture()) {
  noTileServer();
  mapViewRec rec;
  rec.mapType = type;
  rec.window = w;
  rec.worldMap = world;
  rec.clientWidth = width;
  rec.clientHeight = height;
  const uint32_t id = mvRegister(&rec);
  mvSetMapType(id, type);
  return id;
}

TEST(MapViewArithmetic, LimitsAndTypeSwitches) {
  recording w;
  struct row {
    int width, height;
    float minimum;
  } sizes[] = {{800, 500, 2}, {600, 500, 1}, {600, 641, 2}, {640, 640, 1}};
  for (const row& r : sizes) {
    const uint32_t id = headless(&w, mapTypeTiles, r.width, r.height);
    mapViewRec v{};
    ASSERT_EQ(mvFindView(id, &v), stOk);
    EXPECT_EQ(v.minimum, r.minimum) << r.width << "x" << r.height;
    EXPECT_EQ(v.maximum, 19);
    EXPECT_EQ(v.imageWidth, 2 * r.width);
    release(id);
  }
  const uint32_t id = headless(&w, mapTypeWorld, 800, 500);
  mapViewRec* v = mvRecord(id);
  EXPECT_FLOAT_EQ(v->minimum, 500.0f / 360.0f);
  EXPECT_EQ(mvSetScale(id, 10, false), 10);
  EXPECT_EQ(mvSetMapType(id, mapTypeTiles), stOk);
  EXPECT_EQ(v->tileZoom, 14);
  EXPECT_EQ(mvSetMapType(id, mapTypeWorld), stOk);
  EXPECT_FLOAT_EQ(v->worldScale, 10);
  // 0.8 gives floor(1.62) = 1, raised to this window's minimum 2.
  v->worldScale = 0.8f;
  mvSetMapType(id, mapTypeTiles);
  EXPECT_EQ(v->tileZoom, 2);
  EXPECT_EQ(mvSetScale(id, 25, false), 19);
  EXPECT_EQ(mvGetMapType(id), mapTypeTiles);
  EXPECT_EQ(w.notices.back().first, mapNoticeScale);
  release(id);
  EXPECT_EQ(mvSetMapType(id, mapTypeWorld), mvUnknownView);
  EXPECT_EQ(mvGetMapType(id), -1);
  EXPECT_EQ(mvSetScale(id, 3, false), 0);
}

TEST(MapViewArithmetic, PinRefusalsVisibilityAndCentring) {
  recording w;
  const uint32_t id = headless(&w, mapTypeWorld, 720, 360);
  mapViewRec* v = mvRecord(id);
  ASSERT_EQ(v->worldScale, 1);
  for (auto [lat, lon] : {std::pair{90.5, 0.0}, {0.0, -180.5}, {NAN, 0.0}}) {
    EXPECT_EQ(mvSetLocation(id, lat, lon, true), stFail);
    EXPECT_FALSE(mvIsLocationSet(id));
    EXPECT_EQ(v->pinLatitude, 0);
  }
  // Latitude 90 is the world's top edge.
  EXPECT_EQ(mvSetLocation(id, 90, 0, true), stOk);
  EXPECT_EQ(mvCoordsToPoint(*v, 0, 90, true).y(), 0);
  // Setting the same visible pin again does not rebuild.
  mvSetLocation(id, 10, 20, true);
  const int rebuilds = w.rebuilds;
  mvSetLocation(id, 10, 20, true);
  EXPECT_EQ(w.rebuilds, rebuilds);
  // A far pin moves the centre only when it is shown.
  mvSetScale(id, 8, false);
  const double centreLat = v->centreLatitude, centreLon = v->centreLongitude;
  mvSetLocation(id, -40, -120, false);
  EXPECT_EQ(v->centreLatitude, centreLat);
  EXPECT_EQ(v->centreLongitude, centreLon);
  mvSetLocation(id, -40, -120, true);
  EXPECT_NEAR(v->centreLatitude, -40, 0.5);
  EXPECT_NEAR(v->centreLongitude, -120, 0.5);
  EXPECT_TRUE(mvIsPointVisible(*v, -40, -120));
  EXPECT_EQ(mvClearPin(id), stOk);
  EXPECT_FALSE(mvIsLocationSet(id));
  release(id);
}

TEST(MapViewArithmetic, TheTileMapAtThePolesStaysFinite) {
  recording w;
  const uint32_t id = headless(&w, mapTypeTiles, 300, 200);
  mapViewRec* v = mvRecord(id);
  for (double lat : {90.0, -90.0}) {
    EXPECT_EQ(mvSetLocation(id, lat, 0, true), stOk);
    const QPoint p = mvCoordsToPoint(*v, 0, lat, false);
    EXPECT_LT(std::abs(p.y()), 1000000);
    EXPECT_TRUE(std::isfinite(v->topLatitude) && std::isfinite(v->northSouthKm));
  }
  // A point and back.
  mvCenterOn(id, 48.1374, 11.5755);
  mvSetScale(id, 12, false);
  double lon = 0, lat = 0;
  const QPoint p = mvCoordsToPoint(*v, 11.6, 48.14, false);
  mvPointToCoords(*v, p, &lon, &lat, false);
  EXPECT_NEAR(lon, 11.6, 0.001);
  EXPECT_NEAR(lat, 48.14, 0.001);
  release(id);
}

TEST(MapViewArithmetic, RadiusIsAFifthOfTheSmallerExtent) {
  recording w;
  const uint32_t id = headless(&w, mapTypeWorld, 720, 360);
  mapViewRec* v = mvRecord(id);
  struct row {
    float ns, ew;
    int32_t radius;
  } rows[] = {{12.7f, 30.2f, 2540}, {3, 5, 600}, {0.4f, 0.9f, 80}, {0, 0, 1}};
  for (const row& r : rows) {
    v->northSouthKm = r.ns;
    v->eastWestKm = r.ew;
    double lat = 0, lon = 0;
    int32_t radius = 0;
    EXPECT_EQ(mvGetPosition(id, mvWhichCentre, &lat, &lon, &radius), stOk);
    EXPECT_EQ(radius, r.radius) << r.ns << "/" << r.ew;
  }
  EXPECT_EQ(mvGetPosition(id, mvWhichPin, nullptr, nullptr, nullptr), stFail);
  EXPECT_EQ(mvGetPosition(id + 1000, mvWhichPin, nullptr, nullptr, nullptr), stFail);
  // The whole world's extents on the world map at its minimum scale.
  mvSetScale(id, 0, false);
  double top = 0, left = 0, bottom = 0, right = 0;
  mvGetBounds(id, &top, &left, &bottom, &right);
  EXPECT_NEAR(top, 90, 0.6);
  EXPECT_NEAR(bottom, -90, 0.6);
  EXPECT_NEAR(v->northSouthKm, 3.14159 * 6380, 60);
  release(id);
}

// ---- the window ----------------------------------------------------------------------------

// A host that answers the menu request with menu 187 and records commands.
std::vector<uint32_t> g_commands;
uint8_t recordingHost(uint32_t viewId, uint32_t message, mapEventRec* e) {
  if (message == mapHostMenu) {
    e->menu = mvHostMenu(viewId);
    return 1;
  }
  g_commands.push_back(e->command);
  return 1;
}

struct shownView {
  shownView(int32_t type, bool rightPins, QSize size = {640, 400}) {
    parent = std::make_unique<QWidget>();
    parent->resize(size);
    mapViewRec rec;
    rec.mapType = type;
    rec.worldMap = worldPicture();
    rec.creationRect = QRect(QPoint(0, 0), size);
    rec.host = recordingHost;
    rec.rightClickSetsPin = rightPins;
    EXPECT_EQ(mvCreate(&rec, parent.get()), stOk);
    id = rec.viewId;
    parent->show();
    widget = parent->findChild<mapViewWidget*>(QStringLiteral("HolmvaneMapView"));
    QObject::connect(widget, &mapViewWidget::notice, [this](uint32_t n, const mapNotice&) { notices.push_back(n); });
    g_commands.clear();
  }
  ~shownView() {
    if (const mapViewRec* v = mvRecord(id); v && v->tileManager) mtmWaitIdle(v->tileManager, 10000);
    mvDestroy(id);
  }
  mapViewRec& rec() { return *mvRecord(id); }
  std::unique_ptr<QWidget> parent;
  uint32_t id = 0;
  mapViewWidget* widget = nullptr;
  std::vector<uint32_t> notices;
};

void drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
  QTest::mousePress(w, Qt::LeftButton, keys, from);
  QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, keys);
  QApplication::sendEvent(w, &move);
  QTest::mouseRelease(w, Qt::LeftButton, keys, to);
}

// Chooses a command of the popup that the view opens (0: dismisses it).
void chooseFromMenu(uint32_t command) {
  QTimer::singleShot(0, [command] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    QAction* a = command ? uiMenuFind(menu, command) : nullptr;
    if (!a) {
      menu->close();
      return;
    }
    menu->setActiveAction(a);
    QTest::keyClick(menu, Qt::Key_Return);
  });
}
void openMenu(shownView& v, QPoint at) {
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, v.widget->mapToGlobal(at));
  QApplication::sendEvent(v.widget, &e);
}

TEST(MapViewWindow, DragsMoveTheMapAndStopAtTheWorldsEdge) {
  if (!maptest::haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  maptest::tileServer server;
  {
    shownView v(mapTypeTiles, false);
    ASSERT_NE(v.widget, nullptr);
    mvCenterOn(v.id, 48.1374, 11.5755);
    mvSetScale(v.id, 12, false);
    const double lon = v.rec().centreLongitude, lat = v.rec().centreLatitude;
    const int scroll = v.rec().scrollX;
    double east = 0, same = 0;
    mvUnproject(10, 0, 12, lon, lat, &east, &same);
    drag(v.widget, {300, 200}, {290, 200});
    EXPECT_NEAR(v.rec().centreLongitude, east, 1e-9);
    EXPECT_NEAR(v.rec().centreLatitude, lat, 1e-9);
    EXPECT_EQ(v.rec().scrollX, scroll + 10);
    EXPECT_EQ(v.rec().composedLongitude, lon);  // inside the margin: not composed again
    // A long drag reaches the margin and composes around the new centre.
    drag(v.widget, {600, 200}, {40, 200});
    EXPECT_EQ(v.rec().composedLongitude, v.rec().centreLongitude);
    mtmWaitIdle(v.rec().tileManager, 5000);
  }
  shownView w(mapTypeWorld, false, {720, 360});
  mvSetScale(w.id, 2, false);
  mvCenterOn(w.id, 0, -170);  // near the left edge: the rebuild clamps the scroll
  EXPECT_EQ(w.rec().scrollX, 0);
  drag(w.widget, {100, 100}, {300, 100});
  EXPECT_EQ(w.rec().scrollX, 0);
  double lon = 0, lat = 0;
  mvPointToCoords(w.rec(), {360, 180}, &lon, &lat, true);
  EXPECT_NEAR(w.rec().centreLongitude, lon, 1e-9);
  EXPECT_NEAR(w.rec().centreLongitude, -90, 0.5);
}

TEST(MapViewWindow, DoubleClicksAndTheWheelZoom) {
  shownView v(mapTypeWorld, false, {720, 360});
  mapViewRec& r = v.rec();
  // Ctrl: scale 13 around the centre while no pin is shown.
  mvSetScale(v.id, 4, false);
  mvCenterOn(v.id, 20, 30);
  QTest::mouseDClick(v.widget, Qt::LeftButton, Qt::ControlModifier, {100, 100});
  EXPECT_EQ(r.worldScale, 13);
  EXPECT_NEAR(r.centreLatitude, 20, 0.5);
  // Ctrl+Shift: the widest view.
  QTest::mouseDClick(v.widget, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, {100, 100});
  EXPECT_FLOAT_EQ(r.worldScale, r.minimum);
  // Plain: 1.5 times the scale, centred on the click.
  mvSetScale(v.id, 2, false);
  mvCenterOn(v.id, 0, 0);
  double lon = 0, lat = 0;
  mvPointToCoords(r, {500, 100}, &lon, &lat, false);
  QTest::mouseDClick(v.widget, Qt::LeftButton, {}, {500, 100});
  EXPECT_FLOAT_EQ(r.worldScale, 3);
  EXPECT_NEAR(r.centreLongitude, lon, 0.5);
  EXPECT_NEAR(r.centreLatitude, lat, 0.5);
  // A shown pin inside the zoomed window takes the centre instead.
  mvSetLocation(v.id, r.centreLatitude + 5, r.centreLongitude + 5, true);
  QTest::mouseDClick(v.widget, Qt::LeftButton, Qt::ShiftModifier, {50, 50});
  EXPECT_FLOAT_EQ(r.worldScale, 1.5f);
  EXPECT_EQ(r.centreLatitude, r.pinLatitude);
  EXPECT_EQ(r.centreLongitude, r.pinLongitude);
  // The wheel: a notch a step, halves summed.
  v.notices.clear();
  const float before = r.worldScale;
  for (int delta : {60, 60, 120, -120, -120}) {
    QWheelEvent e(QPointF(100, 100), v.widget->mapToGlobal(QPointF(100, 100)), {}, {0, delta}, Qt::NoButton, {},
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(v.widget, &e);
  }
  EXPECT_FLOAT_EQ(r.worldScale, before);
  EXPECT_EQ(v.notices, (std::vector<uint32_t>{mapNoticeScale, mapNoticeScale, mapNoticeScale, mapNoticeScale}));
}

TEST(MapViewWindow, ShiftDoubleClickAtTheMinimumZoomOnlyMoves) {
  if (!maptest::haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  maptest::tileServer server;
  shownView v(mapTypeTiles, false);
  mapViewRec& r = v.rec();
  ASSERT_EQ(r.tileZoom, r.minimum);
  double lon = 0, lat = 0;
  mvPointToCoords(r, {500, 300}, &lon, &lat, false);
  QTest::mouseDClick(v.widget, Qt::LeftButton, Qt::ShiftModifier, {500, 300});
  EXPECT_EQ(r.tileZoom, r.minimum);
  EXPECT_NEAR(r.centreLongitude, lon, 1e-9);
  EXPECT_NEAR(r.centreLatitude, lat, 1e-9);
  mtmWaitIdle(r.tileManager, 5000);
}

TEST(MapViewWindow, PinGesturesOfThePaneAndOfTheRorOdoved) {
  shownView pane(mapTypeWorld, false, {720, 360});
  QTest::mouseClick(pane.widget, Qt::LeftButton, {}, {100, 100});
  EXPECT_FALSE(mvIsLocationSet(pane.id));
  QTest::mouseClick(pane.widget, Qt::LeftButton, Qt::AltModifier, {360 + 20, 180 - 10});
  EXPECT_TRUE(mvIsLocationSet(pane.id));
  EXPECT_NEAR(pane.rec().pinLongitude, 10, 0.6);
  EXPECT_NEAR(pane.rec().pinLatitude, 5, 0.6);
  EXPECT_EQ(pane.notices.back(), mapNoticePinSet);

  shownView geo(mapTypeWorld, true, {720, 360});
  QTest::mouseClick(geo.widget, Qt::LeftButton, Qt::AltModifier, {100, 100});
  EXPECT_FALSE(mvIsLocationSet(geo.id));
  QTest::mouseClick(geo.widget, Qt::RightButton, {}, {360 - 40, 180 + 20});
  EXPECT_TRUE(mvIsLocationSet(geo.id));
  EXPECT_NEAR(geo.rec().pinLongitude, -20, 0.6);
  EXPECT_NEAR(geo.rec().pinLatitude, -10, 0.6);
  EXPECT_EQ(geo.notices.back(), mapNoticePinSet);
  // The RorOdoved's map has no context menu.
  chooseFromMenu(0);
  openMenu(geo, {100, 100});
  EXPECT_TRUE(g_commands.empty());
}

TEST(MapViewWindow, TheContextMenuReachesTheHost) {
  noTileServer();
  shownView v(mapTypeWorld, false, {720, 360});
  // Dismissed: command 0 is reported.
  chooseFromMenu(0);
  openMenu(v, {200, 100});
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{0}));
  // Clear Pin without a pin goes to the host; with one it ends in the view.
  g_commands.clear();
  EXPECT_EQ(mvOnMenuCommand(v.rec(), cmdMapClearPin, {10, 10}), 0);
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{cmdMapClearPin}));
  g_commands.clear();
  mvSetLocation(v.id, 10, 10, true);
  chooseFromMenu(cmdMapClearPin);
  openMenu(v, {200, 100});
  EXPECT_FALSE(mvIsLocationSet(v.id));
  EXPECT_TRUE(g_commands.empty());
  // The shell's commands pass through; the view's own types end in it.
  for (uint32_t c : {uint32_t(cmdMapFindInVicinity), uint32_t(cmdShowInMap), uint32_t(cmdMapTiles)}) {
    chooseFromMenu(c);
    openMenu(v, {200, 100});
  }
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{cmdMapFindInVicinity, cmdShowInMap}));
  EXPECT_EQ(mvGetMapType(v.id), mapTypeTiles);
  // Set Pin at the point where the menu opened, then told to the host.
  g_commands.clear();
  mvSetMapType(v.id, mapTypeWorld);
  mvSetScale(v.id, 1, false);
  chooseFromMenu(cmdMapSetPin);
  openMenu(v, {360 + 40, 180});
  EXPECT_NEAR(v.rec().pinLongitude, 20, 0.6);
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{cmdMapSetPin}));
  // The menu's marks: the type checked, the pin's entries greyed without a pin.
  mvClearPin(v.id);
  mapViewRec& r = v.rec();
  std::unique_ptr<QMenu> menu(mvBuildMenu(r, {10, 10}));
  ASSERT_TRUE(menu);
  EXPECT_TRUE(uiMenuFind(menu.get(), cmdMapWorld)->isChecked());
  EXPECT_FALSE(uiMenuFind(menu.get(), cmdMapTiles)->isChecked());
  EXPECT_EQ(uiMenuFind(menu.get(), cmdMapClearAllPins), nullptr);
  EXPECT_FALSE(uiMenuFind(menu.get(), cmdMapCenterOnPin)->isEnabled());
  EXPECT_TRUE(uiMenuFind(menu.get(), cmdMapZoomIn)->isEnabled());
}

TEST(MapViewWindow, AStalledServerNeverHoldsTheUiThread) {
  if (!maptest::haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  maptest::tileServer server(150);
  shownView v(mapTypeWorld, false, {500, 400});
  // The gaps in the thread's own processor time: what the view's work held
  // it for, apart from what a loaded machine's scheduler adds.
  const auto threadMs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
  };
  QElapsedTimer clock;
  qint64 last = 0, lastCpu = threadMs(), worst = 0, worstWall = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed(), cpu = threadMs();
    worstWall = std::max(worstWall, now - last);
    worst = std::max(worst, std::min(now - last, cpu - lastCpu));
    last = now;
    lastCpu = cpu;
  });
  clock.start();
  tick.start(10);
  QTest::qWait(30);
  mvSetMapType(v.id, mapTypeTiles);
  mvSetScale(v.id, 3, false);
  const uint32_t tiles = v.rec().tileManager;
  for (int i = 0; i < 300 && mtmCountsOf(tiles).pending; ++i) QTest::qWait(20);
  QTest::qWait(50);
  tick.stop();
  EXPECT_LT(worst, 50) << "the view held the thread for " << worst << " ms (the timer waited " << worstWall << ")";
  EXPECT_EQ(mtmCountsOf(tiles).pending, 0u);
  // The tiles were drawn in as they came.
  const mapViewRec& r = v.rec();
  const tilePos centre = mtmTilePos(r.centreLatitude, r.centreLongitude, 3);
  EXPECT_EQ(r.picture.pixel(r.imageWidth / 2, r.imageHeight / 2), maptest::colourOf(centre.key.x, centre.key.y));
}

}  // namespace
