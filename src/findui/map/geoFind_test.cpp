// The RorOdoved: its placement, the distance, the stored places, the slider
// against the map's limits, the pin, GeoFind's query, and the two look-ups
// against loopback geocoder and place-name servers (a superseded or
// abandoned answer dropped).
#include "findui/map/geoFind.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QThreadPool>
#include <memory>

#include "findui/map/geoFindWindow.h"
#include "findui/map/mapViewWidget.h"
#include "findui/map/model/mapTiles_test.h"
#include "loopbackHttp.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsGeo.h"
#include "qtAnswers.h"
#include "readers/image/gpsInfos.h"
#include "resources/commandIds.h"
#include "search/queryEngine.h"
#include "uiservices/display.h"
#include "uiservices/qtStrings.h"

namespace {

// The queries GeoFind hands to the find command.
std::vector<findCriterion> g_rows;
statusCode recordFind(const findQuery* q, const DA*) {
  g_rows.clear();
  for (uint16_t i = 0; i < q->rowCount; ++i) g_rows.push_back(*static_cast<const findCriterion*>(memAtDA(&q->rows, i)));
  return stOk;
}

class GeoFind : public ::testing::Test {
 protected:
  void SetUp() override {
    maptest::setServer("http://127.0.0.1:9");
    optSetRect(prfRorOdovedWinRect, optRect{0, 0, 0, 0});
    optSetInt(prfLastUsedMapMode, mapTypeWorld);
    geoRegisterPane();
    queryHooks q{};
    q.runFind = recordFind;
    setQueryHooks(&q);
    g_rows.clear();
  }
  void TearDown() override {
    geoClose(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThreadPool::globalInstance()->waitForDone(30000);
    QCoreApplication::sendPostedEvents();
    setQueryHooks(nullptr);
  }
  geoFindWindow* open() {
    QWidget* w = nullptr;
    EXPECT_EQ(geoOpen(0, 0, nullptr, &w), geoWindowNumber);
    return geoWindow();
  }
  // Geocoder and place-name service on one loopback server.
  void serve(testenv::loopbackHttp::handler h) {
    server_ = std::make_unique<testenv::loopbackHttp>(std::move(h), 120000);
    maptest::setText(gpsSettingGeocoder, server_->url("/"));
    maptest::setText(gpsSettingPlaceNameAddress, server_->url("/geo"));
    maptest::setText(gpsSettingPlaceNameUser, "tester");
  }
  // The workers' answers delivered: each worker ended and its post run.
  static void settle() {
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::sendPostedEvents();
  }
  std::unique_ptr<testenv::loopbackHttp> server_;
};

testenv::httpReply placeName(const std::string& name, int stallMs = 0) {
  return testenv::httpReply{200, "<geonames><geoname><name>" + name + "</name><countryName>Germany</countryName>"
                                 "</geoname></geonames>", {}, true, stallMs};
}

TEST(GeoFindDistance, NumbersInTheirUnits) {
  const struct {
    const char* number;
    int unit;
    uint32_t metres;
  } rows[] = {{"10", 3, 16093}, {"100", 2, 30},   {"abc", 0, 0},   {"5", 1, 5000}, {"", 1, 0},
              {"-3", 0, 0},     {" 250 ", 0, 250}, {"12.5", 1, 0}, {"7", -1, 0},   {"99999999999", 0, 0}};
  for (const auto& r : rows) EXPECT_EQ(geoMetresOf(QString::fromLatin1(r.number), r.unit), r.metres) << r.number;
}

TEST_F(GeoFind, OpensAtTheCorrectedRectangleWithItsControls) {
  geoFindWindow* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->objectName().toStdString(), "HolmvaneGeoFindWindow");
  EXPECT_TRUE(w->windowFlags() & Qt::Tool);
  EXPECT_EQ(w->geometry(), QRect(2, 2, geoMinWidth, geoMinHeight));
  EXPECT_TRUE(optGetBool(prfRorOdovedIsOpen));
  for (uint32_t id : {geoCtlDistance, geoCtlUnits, geoCtlPosition, geoCtlPlaceMenu, geoCtlPlaceName, geoCtlLocate,
                      geoCtlSearch, geoCtlZoom, geoCtlMapType})
    EXPECT_NE(w->findChild<QWidget*>(QString::number(id)), nullptr) << id;
  EXPECT_EQ(w->findChild<QSlider*>(QString::number(geoCtlZoom))->maximum() > 0, true);
  auto* map = w->findChild<mapViewWidget*>("HolmvaneMapView");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(mvGetMapType(geoMapViewId()), mapTypeWorld);
  EXPECT_TRUE(mvRecord(geoMapViewId())->rightClickSetsPin);
  // No position yet: none to answer, and the position text says so.
  EXPECT_EQ(geoGetPosition(nullptr, nullptr, nullptr), stFail);
  EXPECT_EQ(w->positionText()->text().toStdString(), "Coordinates");
  // Opening again raises the same window.
  EXPECT_EQ(open(), w);
  // Closed by the user: the open option cleared, the position kept.
  geoSetPosition(48.1, 11.5, false);
  w->close();
  EXPECT_EQ(geoWindow(), nullptr);
  EXPECT_FALSE(optGetBool(prfRorOdovedIsOpen));
  double lat = 0, lon = 0;
  EXPECT_EQ(geoGetPosition(&lon, &lat, nullptr), stOk);
  EXPECT_EQ(lat, 48.1);
  EXPECT_EQ(lon, 11.5);
  EXPECT_EQ(geoClose(true), stFail);  // nothing open
}

TEST_F(GeoFind, GeoFindSearchesTheDistanceAroundThePosition) {
  geoFindWindow* w = open();
  // Before any position: round 0, 0.
  w->distance()->setText("10");
  w->units()->setCurrentIndex(3);
  w->findChild<QPushButton*>(QString::number(geoCtlSearch))->click();
  ASSERT_EQ(g_rows.size(), 1u);
  EXPECT_EQ(g_rows[0].op, opExifNearGps);
  EXPECT_EQ(g_rows[0].geoNorth, 0);
  EXPECT_EQ(g_rows[0].number, 16093);
  EXPECT_EQ(optGetInt(prfLastUsedGPSdistance), 10u);
  EXPECT_EQ(optGetInt(prfLastUsedGPSunit), 3u);
  // Enter in the distance box runs it too, round the position set.
  geoSetPosition(0.0, 10.0, false);  // on the equator
  w->distance()->setText("100");
  w->units()->setCurrentIndex(2);
  QTest::keyClick(w->distance(), Qt::Key_Return);
  ASSERT_EQ(g_rows.size(), 1u);
  EXPECT_NEAR(g_rows[0].geoWest, 10.0 * 0.017453292519943295, 1e-12);
  EXPECT_EQ(g_rows[0].geoNorth, 0);
  EXPECT_EQ(g_rows[0].number, 30);
  double lat = 1, lon = 0;
  int32_t metres = 0;
  EXPECT_EQ(geoGetPosition(&lon, &lat, &metres), stOk);
  EXPECT_EQ(lat, 0);
  EXPECT_EQ(lon, 10);
  EXPECT_EQ(metres, 30);
}

TEST_F(GeoFind, AStoredPlaceSetsItsPositionNameAndDistanceWithoutALookUp) {
  serve([](const std::string&, const std::string&) { return placeName("Wrong"); });
  // The stored places come from the geographic places file: one in the record's list.
  DA& places = optRecord()->geoPlaces;
  optFreePlaceList(&places);
  memInitDA(&places, sizeof(geoPlace), 2, false);
  geoPlace p{strFromView(u"Lake Starnberg"), 11.33, 47.91, 3500};
  memAppendDA(&places, &p);
  geoFindWindow* w = open();
  QMenu* menu = geoPlaceMenu(w);
  QStringList entries;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) entries << a->text();
  delete menu;
  EXPECT_EQ(entries.join('|').toStdString(),
            "Use Google Earth location|Show in Google Earth|Identify|Keep RorOdoved on top|Lake Starnberg");
  EXPECT_EQ(geoPlaceCommand(geoCmdPlaceFirst), 1);
  settle();
  EXPECT_EQ(w->placeName()->text().toStdString(), "Lake Starnberg");
  EXPECT_EQ(w->distance()->text().toStdString(), "3500");
  double lat = 0, lon = 0;
  EXPECT_EQ(geoGetPosition(&lon, &lat, nullptr), stOk);
  EXPECT_EQ(lat, 47.91);
  EXPECT_EQ(lon, 11.33);
  EXPECT_TRUE(server_->requests().empty());
  EXPECT_TRUE(mvIsLocationSet(geoMapViewId()));
  // A place beyond the list does nothing; no globe's view moves the position.
  EXPECT_EQ(geoPlaceCommand(geoCmdPlaceFirst + 5), 1);
  EXPECT_EQ(geoPlaceCommand(geoCmdUseEarthLocation), 1);
  EXPECT_EQ(geoGetPosition(&lon, &lat, nullptr), stOk);
  EXPECT_EQ(lat, 47.91);
  // Keep on top toggles the option and the window's flag.
  const bool before = optGetBool(prfRorOdovedKeepOnTop);
  geoPlaceCommand(geoCmdKeepOnTop);
  EXPECT_NE(optGetBool(prfRorOdovedKeepOnTop), before);
  EXPECT_EQ(bool(w->windowFlags() & Qt::WindowStaysOnTopHint), !before);
  geoPlaceCommand(geoCmdKeepOnTop);
  EXPECT_EQ(optGetBool(prfRorOdovedKeepOnTop), before);
}

TEST_F(GeoFind, MunichLocatedWithItsNearestPlace) {
  serve([](const std::string& target, const std::string&) {
    if (target.find("/search?q=Munich") == 0)
      return testenv::httpReply{200, "<searchresults><place lat=\"48.1371079\" lon=\"11.5753822\"/></searchresults>"};
    if (target.find("/search?") == 0) return testenv::httpReply{200, "<searchresults></searchresults>"};
    return placeName("M\xC3\xBCnchen");
  });
  geoFindWindow* w = open();
  w->placeName()->setText("Munich");
  dspClearBeeps();
  QTest::keyClick(w->placeName(), Qt::Key_Return);
  EXPECT_FALSE(w->locateButton()->isEnabled());
  // The position, then the name of the place that replaces the typed text.
  ASSERT_TRUE(testui::pumpUntil([&] { return w->placeName()->text() == QString::fromUtf8("M\xC3\xBCnchen, Germany"); },
                                60000))
      << w->placeName()->text().toStdString();
  EXPECT_TRUE(w->locateButton()->isEnabled());
  double lat = 0, lon = 0;
  ASSERT_EQ(geoGetPosition(&lon, &lat, nullptr), stOk);
  EXPECT_DOUBLE_EQ(lat, 48.1371079);
  EXPECT_DOUBLE_EQ(lon, 11.5753822);
  EXPECT_EQ(w->positionText()->text().toStdString(), "N 48\xC2\xB0 8' 13.588\" , E 11\xC2\xB0 34' 31.375\"");
  EXPECT_NEAR(mvRecord(geoMapViewId())->pinLatitude, 48.1371079, 1e-9);
  EXPECT_TRUE(dspBeepsRequested().empty());
  // A place the geocoder does not know beeps and leaves the position.
  w->placeName()->setText("Nowhere at all");
  w->locateButton()->click();
  ASSERT_TRUE(testui::pumpUntil([&] { return !dspBeepsRequested().empty(); }, 60000));
  EXPECT_TRUE(w->locateButton()->isEnabled());
  ASSERT_EQ(geoGetPosition(&lon, &lat, nullptr), stOk);
  EXPECT_DOUBLE_EQ(lat, 48.1371079);
  // An empty box searches nothing.
  const size_t asked = server_->requests().size();
  w->placeName()->clear();
  w->locateButton()->click();
  settle();
  EXPECT_EQ(server_->requests().size(), asked);
}

TEST_F(GeoFind, ASupersededOrAbandonedAnswerIsDropped) {
  // The answer for latitude 1 comes late.
  serve([](const std::string& target, const std::string&) {
    if (target.find("lat=1.000000") != std::string::npos) return placeName("Late", 1500);
    return placeName("Second");
  });
  geoFindWindow* w = open();
  geoSetPosition(1, 1, true);
  EXPECT_EQ(w->placeName()->text().toStdString(), "...");
  geoSetPosition(2, 2, true);
  settle();
  EXPECT_EQ(server_->requests().size(), 2u);
  EXPECT_EQ(w->placeName()->text().toStdString(), "Second, Germany");

  // Typing while a look-up runs keeps the typed text.
  geoSetPosition(1, 1, true);
  QTest::keyClicks(w->placeName(), "Ab");
  settle();
  EXPECT_EQ(server_->requests().size(), 3u);
  EXPECT_EQ(w->placeName()->text().toStdString(), "...Ab");
  // A double click on the position text looks the name up again; 0, 0 asks nothing.
  QTest::mouseDClick(w->positionText(), Qt::LeftButton);
  settle();
  EXPECT_EQ(w->placeName()->text().toStdString(), "Late, Germany");
  geoSetPosition(0, 0, true);
  settle();
  EXPECT_EQ(server_->requests().size(), 4u);
}

TEST_F(GeoFind, TheSliderFollowsTheMapsLimitsAndThePinTheRightButton) {
  geoFindWindow* w = open();
  w->resize(600, 560);
  w->show();
  QSlider* zoom = w->zoom();
  const mapViewRec& v = *mvRecord(geoMapViewId());
  ASSERT_GT(v.minimum, 0);
  EXPECT_EQ(zoom->minimum(), int(v.minimum * 100));
  // End asks for 0, which the map raises to its minimum; Home for 5, clamped.
  zoom->setFocus();
  QTest::keyClick(zoom, Qt::Key_End);
  EXPECT_EQ(zoom->value(), int(v.minimum * 100));
  EXPECT_EQ(mvScaleOf(v), v.minimum);
  QTest::keyClick(zoom, Qt::Key_Home);
  EXPECT_EQ(mvScaleOf(v), std::min(5.0f, v.maximum));
  EXPECT_EQ(zoom->value(), int(mvScaleOf(v) * 100));
  // The map type box switches the map and the slider takes the tile map's limits.
  w->mapType()->setCurrentIndex(1);
  EXPECT_EQ(mvGetMapType(geoMapViewId()), mapTypeTiles);
  EXPECT_EQ(zoom->maximum(), int(mvRecord(geoMapViewId())->maximum * 100));
  EXPECT_EQ(zoom->value(), int(mvScaleOf(*mvRecord(geoMapViewId())) * 100));
  w->mapType()->setCurrentIndex(0);
  // The right button sets the pin: the position follows it.
  auto* map = w->findChild<mapViewWidget*>("HolmvaneMapView");
  const QPoint at(map->width() / 3, map->height() / 3);
  double wantLon = 0, wantLat = 0;
  mvPointToCoords(*mvRecord(geoMapViewId()), at, &wantLon, &wantLat, false);
  QTest::mouseClick(map, Qt::RightButton, Qt::NoModifier, at);
  double lat = 0, lon = 0;
  ASSERT_EQ(geoGetPosition(&lon, &lat, nullptr), stOk);
  EXPECT_NEAR(lat, wantLat, 0.5);
  EXPECT_NEAR(lon, wantLon, 0.5);
  geoSavePlacement();
  EXPECT_EQ(optGetInt(prfLastUsedMapMode), uint32_t(mapTypeWorld));
}

}  // namespace
