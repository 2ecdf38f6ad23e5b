// The map pane in the program: View › Show Map opens it in the main window,
// it follows the selected item's position, its menu reaches the shell, and
// the tile map draws loopback tiles.
#include "shell_test.h"

#include "app/findSimilar.h"
#include "app/mainFind.h"
#include "app/mainMap.h"
#include "app/mapCommands.h"
#include "app/quickFind.h"
#include "catalogmedia/itemPositions.h"
#include "findui/map/geoFind.h"
#include "findui/map/geoFindWindow.h"
#include "findui/find/findWindows_test.h"
#include "findui/map/mapPane.h"
#include "findui/map/mapViewWidget.h"
#include "findui/map/model/mapTiles_test.h"
#include "findui/map/model/mapView.h"
#include "loopbackHttp.h"
#include "prefs/optionsGeo.h"
#include "frame/submenus/findSimilarMenu.h"
#include "resources/commandIds.h"
#include "uiservices/display.h"

#include <QClipboard>
#include <QPushButton>
#include <set>

namespace {

class mainMap : public shell {};

// The menu bar's entry of the command.
QAction* menuEntry(mainWindow* w, uint32_t command) {
  for (QAction* a : w->menuBar()->actions())
    if (QAction* found = a->menu() ? uiMenuFind(a->menu(), command) : nullptr) return found;
  return nullptr;
}

// Copies of the corpus's geotagged photos, with their positions as exiftool
// reads them; empty without the corpus or exiftool.
struct placedPhoto {
  std::string name;
  double latitude, longitude;
};
std::vector<placedPhoto> geotaggedCopies(std::string* folder) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !testenv::haveTool("exiftool")) return {};
  *folder = testenv::freshDir("gps");
  const std::string trip = *folder;
  std::vector<placedPhoto> photos;
  for (const char* path : {"exiftool-images/Google.jpg", "exif-samples/jpg/mobile/HMD_Nokia_8.3_5G.jpg"}) {
    if (!std::filesystem::is_regular_file(corpus + "/" + path)) return {};
    const std::string f = std::filesystem::path(path).filename().string();
    std::filesystem::copy_file(corpus + "/" + path, trip + "/" + f);
    std::string out;
    testenv::run({"exiftool", "-n", "-p", "$GPSLatitude $GPSLongitude", trip + "/" + f}, &out);
    placedPhoto p{f, 0, 0};
    if (std::sscanf(out.c_str(), "%lf %lf", &p.latitude, &p.longitude) == 2) photos.push_back(p);
  }
  return photos;
}

// The window and its open popup side by side, saved under the name.
void saveWithMenu(QWidget* w, QMenu* menu, const std::string& name) {
  QPixmap shot(w->width() + menu->width() + 8, std::max(w->height(), menu->height()));
  shot.fill(Qt::white);
  QPainter p(&shot);
  p.drawPixmap(0, 0, w->grab());
  p.drawPixmap(w->width() + 8, 0, menu->grab());
  p.end();
  QLabel board;
  board.setPixmap(shot);
  board.resize(shot.size());
  testui::saveScreenshot(&board, name);
}

// The map's menu opened at the point: its entries as a user reads them while
// it is open (a command's number, "-" behind a greyed one, a submenu by its
// text), photographed under the name when one is given; then dismissed.
std::string mapMenuEntriesAt(QWidget* w, mapViewWidget* map, QPoint at, const std::string& shot) {
  QStringList entries;
  auto* look = new QTimer;
  QObject::connect(look, &QTimer::timeout, [&, look] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    look->stop();
    look->deleteLater();
    for (QAction* a : menu->actions())
      if (!a->isSeparator())
        entries << (a->menu() ? a->text() : QString::number(uiActionCommand(a)) + (a->isEnabled() ? "" : "-"));
    if (!shot.empty()) saveWithMenu(w, menu, shot);
    menu->close();
  });
  look->start(20);
  QContextMenuEvent open(QContextMenuEvent::Mouse, at, map->mapToGlobal(at));
  QApplication::sendEvent(map, &open);
  return entries.join(' ').toStdString();
}

TEST_F(mainMap, ShowMapOpensThePaneThatFollowsTheSelectedPhoto) {
  std::string folder;
  const std::vector<placedPhoto> photos = geotaggedCopies(&folder);
  if (photos.size() < 2) GTEST_SKIP() << "needs the corpus's geotagged photos and exiftool";
  mainRegisterMap();
  auto w = started();
  w->resize(1200, 800);
  w->activateWindow();
  // The list takes the focus below only in the active window; a busy machine
  // may take a while to activate it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 30000));
  QAction* show = menuEntry(w.get(), cmdShowMapPane);
  ASSERT_NE(show, nullptr);
  // Open at the first start; Show Map hides it and shows it again.
  auto* map = w->findChild<mapViewWidget*>("HolmvaneMapView");
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->isVisible());
  show->trigger();
  EXPECT_FALSE(map->isVisible());
  EXPECT_FALSE(optGetBool(prfMapInspectorIsOpen));
  show->trigger();
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->isVisible());
  EXPECT_TRUE(show->isChecked());
  EXPECT_EQ(mapPaneViewId(), map->viewId());
  EXPECT_TRUE(optGetBool(prfMapInspectorIsOpen));

  // The world map from the pane's menu (the first start shows the tile map).
  chooseWhenShown(cmdMapWorld);
  QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(40, 40), map->mapToGlobal(QPoint(40, 40)));
  QApplication::sendEvent(map, &open);
  EXPECT_EQ(mvGetMapType(map->viewId()), mapTypeWorld);

  tokenListWidget* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr) << namesIn(listOf(w.get())).join(",").toStdString();
  for (const placedPhoto& p : photos) {
    QAbstractItemView* v = list->current();  // thumbnails for a folder of photos
    const QModelIndex row = rowNamed(v->model(), QString::fromStdString(p.name));
    ASSERT_TRUE(row.isValid()) << namesIn(listOf(w.get())).join(",").toStdString();
    v->setFocus();
    // The list is the active view whether or not the focus reached it.
    ASSERT_EQ(wmActivateView(tlvListOfWidget(list)), stOk);
    v->setCurrentIndex(row);

    ASSERT_TRUE(until([&] { return mvIsLocationSet(map->viewId()) && std::abs(mvRecord(map->viewId())->pinLatitude - p.latitude) < 1e-4; }))
        << p.name;
    const mapViewRec& r = *mvRecord(map->viewId());
    EXPECT_NEAR(r.pinLongitude, p.longitude, 1e-4) << p.name;
    double lat = 0, lon = 0, radius = 0;
    EXPECT_EQ(wmPanePosition(paneMap, &lat, &lon, &radius), stOk);
    EXPECT_EQ(lat, r.pinLatitude);
    EXPECT_EQ(lon, r.pinLongitude);
    EXPECT_GE(radius, 1);
  }
  // The pin over Finland on the world map, twice its size.
  mvSetScale(map->viewId(), 2, true);
  QTest::qWait(100);
  testui::saveScreenshot(w.get(), "mapPaneWorldMapWithCorpusPhoto");

  // The tile map from the menu, drawn from a loopback server.
  if (!maptest::haveImageMagick()) return;
  maptest::tileServer server;
  chooseWhenShown(cmdMapTiles);
  QApplication::sendEvent(map, &open);
  ASSERT_EQ(mvGetMapType(map->viewId()), mapTypeTiles);
  mvSetScale(map->viewId(), 14, true);
  const uint32_t tiles = mvRecord(map->viewId())->tileManager;
  ASSERT_TRUE(until([&] { return mtmCountsOf(tiles).pending == 0 && server.total() > 0; }));
  QTest::qWait(100);
  const mapViewRec& r = *mvRecord(map->viewId());
  const tilePos centre = mtmTilePos(r.centreLatitude, r.centreLongitude, 14);
  EXPECT_EQ(r.picture.pixel(r.imageWidth / 2, r.imageHeight / 2), maptest::colourOf(centre.key.x, centre.key.y))
      << server.total() << " fetched " << mtmCountsOf(tiles).fetched << " listed " << mtmCountsOf(tiles).listed << " zoom "
      << r.composedZoom << " " << r.imageWidth << "x" << r.imageHeight << " " << r.picture.width();
  // The menu once more, photographed open; then dismissed, which the shell hears as 0.
  EXPECT_EQ(mapMenuEntriesAt(w.get(), map, QPoint(40, 40), "mapPaneTilesWithItsMenu"),
            "40174- 40076 40175- 40077 40078 40080 40081 40034 40082 44000 44001- 40042 40083 40084 40085 40086 40087 "
            "40088");
  // Show Map again hides the pane.
  show->trigger();
  EXPECT_FALSE(map->isVisible());
  EXPECT_FALSE(optGetBool(prfMapInspectorIsOpen));
}

// ---- the RorOdoved and the map pane's commands ---------------------------------------------

// JPEGs that ImageMagick makes and exiftool geotags, one without a position;
// beside them the corpus's geotagged exif-samples when it is there. Each with
// its position as `exiftool -n` reads it (none: NaN). Empty without the tools.
std::vector<placedPhoto> taggedFolder(std::string* folder) {
  if (!maptest::haveImageMagick() || !testenv::haveTool("exiftool")) return {};
  *folder = testenv::freshDir("tagged");
  const std::string tool = testenv::haveTool("convert") ? "convert" : "magick";
  const struct {
    const char* name;
    const char* colour;
    double latitude, longitude;
  } made[] = {{"marienplatz.jpg", "red", 48.1374, 11.5755},  {"nymphenburg.jpg", "green", 48.1583, 11.5033},
              {"starnberg.jpg", "blue", 47.9990, 11.3410},    {"gulf.jpg", "orange", 0.0, 10.0},
              {"plain.jpg", "gray", std::nan(""), 0}};
  for (const auto& m : made) {
    const std::string f = *folder + "/" + m.name;
    if (testenv::run({tool, "-size", "64x48", std::string("xc:") + m.colour, f}) != 0) return {};
    if (m.latitude == m.latitude &&
        testenv::run({"exiftool", "-q", "-overwrite_original", "-GPSLatitude=" + std::to_string(std::abs(m.latitude)),
                      std::string("-GPSLatitudeRef=") + (m.latitude < 0 ? "S" : "N"),
                      "-GPSLongitude=" + std::to_string(std::abs(m.longitude)),
                      std::string("-GPSLongitudeRef=") + (m.longitude < 0 ? "W" : "E"), f}) != 0)
      return {};
  }
  const std::string corpus = testenv::corpusDir() + "/exif-samples/jpg/gps";
  if (!testenv::corpusDir().empty() && std::filesystem::is_directory(corpus)) {
    int taken = 0;
    for (const auto& e : std::filesystem::directory_iterator(corpus))
      if (e.path().extension() == ".jpg" && taken++ < 6)
        std::filesystem::copy_file(e.path(), *folder + "/" + e.path().filename().string());
  }
  std::vector<placedPhoto> photos;
  for (const auto& e : std::filesystem::directory_iterator(*folder)) {
    std::string out;
    testenv::run({"exiftool", "-n", "-p", "$GPSLatitude $GPSLongitude", e.path().string()}, &out);
    placedPhoto p{e.path().filename().string(), std::nan(""), std::nan("")};
    std::sscanf(out.c_str(), "%lf %lf", &p.latitude, &p.longitude);
    photos.push_back(p);
  }
  return photos;
}

// The great-circle distance in km on the 6,380 km sphere of the vicinity test.
double distanceKm(double lat1, double lon1, double lat2, double lon2) {
  constexpr double k = 0.017453292519943295;
  const double c = std::cos((lon1 - lon2) * k) * std::cos(lat1 * k) * std::cos(lat2 * k) +
                   std::sin(lat1 * k) * std::sin(lat2 * k);
  return std::acos(std::clamp(c, -1.0, 1.0)) * 6380.0;
}

// The names the find pane's window shows.
std::set<std::string> foundInFindPane() { return findWindowFoundNames(uint32_t(wmPaneViewId(paneFind))); }

// "Show in RorOdoved Map" on a geotagged item opens the RorOdoved at its
// position (wmPanePosition answers for pane 98759), its place name comes
// from a loopback service, and GeoFind over the catalog the scan made finds
// the photos whose exiftool position lies within the distance.
TEST_F(mainMap, TheRorOdovedOpensAtAnItemAndGeoFindFindsThePhotosAround) {
  std::string folder;
  const std::vector<placedPhoto> photos = taggedFolder(&folder);
  if (photos.empty()) GTEST_SKIP() << "needs ImageMagick and exiftool";
  testenv::loopbackHttp names([](const std::string&, const std::string&) {
    return testenv::httpReply{200, "<geonames><geoname><name>Marienplatz</name><countryName>Germany</countryName>"
                                   "</geoname></geonames>"};
  }, 300000);
  maptest::setText(gpsSettingPlaceNameAddress, names.url("/"));
  maptest::setText(gpsSettingPlaceNameUser, "tester");
  mainRegisterFind();
  fndeRegisterHooks();
  mainRegisterMap();
  optSetBool(prfPlaySound, 0);
  auto w = started();
  w->resize(1200, 800);
  tokenListWidget* list = folderShown(w.get(), folder, int(photos.size()));
  ASSERT_NE(list, nullptr) << namesIn(listOf(w.get())).join(",").toStdString();
  chooseWhenShown(cmdShowInMap);
  rightClick(list, rowNamed(list->details()->model(), "marienplatz.jpg"));
  auto* geo = w->findChild<geoFindWindow*>("HolmvaneGeoFindWindow");
  ASSERT_NE(geo, nullptr);
  ASSERT_TRUE(until([&] { return geo->placeName()->text() == "Marienplatz, Germany"; }))
      << geo->placeName()->text().toStdString();
  double lat = 0, lon = 0, metres = 0;
  ASSERT_EQ(wmPanePosition(paneRorOdoved, &lat, &lon, &metres), stOk);
  EXPECT_NEAR(lat, 48.1374, 1e-4);
  EXPECT_NEAR(lon, 11.5755, 1e-4);
  EXPECT_TRUE(uiCommandAction(cmdShowInMap)->isChecked());
  geo->resize(640, 560);
  mvSetScale(geoMapViewId(), 1.5, true);
  until([] { return false; }, 200);
  testui::saveScreenshot(geo, "rorOdovedAtAPhotoWithItsPlaceName");

  // GeoFind within 5 km and within 40 km, and round a corpus photo when there
  // is one: the photos exiftool places there.
  std::vector<std::tuple<double, double, const char*>> searches{{lat, lon, "5"}, {lat, lon, "40"}};
  for (const placedPhoto& p : photos)
    if (p.name.rfind("DSCN", 0) == 0 && p.latitude == p.latitude) {
      searches.emplace_back(p.latitude, p.longitude, "5");
      break;
    }
  for (const auto& [atLat, atLon, km] : searches) {
    geoSetPosition(atLat, atLon, false);
    geo->distance()->setText(QString::fromLatin1(km));
    geo->units()->setCurrentIndex(1);
    std::set<std::string> want;
    for (const placedPhoto& p : photos)
      if (p.latitude == p.latitude && (p.latitude != 0 || p.longitude != 0) &&
          distanceKm(atLat, atLon, p.latitude, p.longitude) < std::atof(km))
        want.insert(p.name);
    geo->findChild<QPushButton*>(QString::number(geoCtlSearch))->click();
    const uint32_t id = uint32_t(wmPaneViewId(paneFind));
    ASSERT_TRUE(until([&] {
      findWndLocked r(id);
      return r && r->runs.empty() && !r->running;
    }, 120000));
    until([] { return false; }, 300);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(foundInFindPane(), want) << km << " km round " << atLat << ", " << atLon;
  }
  // A photo on the equator is located: Find similar's "nearby" takes the
  // RorOdoved there.
  list->details()->setCurrentIndex(rowNamed(list->details()->model(), "gulf.jpg"));
  const Token gulf = wmPaneFirstSelected(paneItemList, 0);
  EXPECT_TRUE(gpsTokenHasPosition(gulf));
  EXPECT_EQ(amFindSimilar(gulf, dspCmdFindNearby, nullptr), 1);
  ASSERT_EQ(wmPanePosition(paneRorOdoved, &lat, &lon, nullptr), stOk);
  EXPECT_EQ(lat, 0);
  EXPECT_NEAR(lon, 10, 1e-4);

  // The menu command closes it again.
  QAction* entry = menuEntry(w.get(), cmdShowInMap);
  ASSERT_NE(entry, nullptr);
  entry->trigger();
  EXPECT_FALSE(geo->isVisible());
  entry->trigger();
  ASSERT_NE(geoWindow(), nullptr);
  EXPECT_TRUE(geoWindow()->isVisible());
  endFinds(w);
}

TEST(MapCommands, ThePositionAndTheVicinity) {
  const struct {
    bool pin;
    double pinLat, pinLon, centreLat, centreLon;
    double wantLat, wantLon;
  } rows[] = {
      {true, 0, 10, 48, 11, 0, 10},      // a pin on the equator is the position
      {true, 0, 0, 48, 11, 48, 11},      // a pin at 0, 0: the centre
      {false, 5, 5, 48, 11, 48, 11},     // no pin shown: the centre
      {false, 0, 0, 0, 0, 0, 0},         // none
      {false, 0, 0, 51.5, 0, 51.5, 0},   // a centre on the prime meridian
  };
  for (const auto& r : rows) {
    mapViewRec v;
    v.pinShown = r.pin;
    v.pinLatitude = r.pinLat, v.pinLongitude = r.pinLon;
    v.centreLatitude = r.centreLat, v.centreLongitude = r.centreLon;
    const geoPosition p = amMapPosition(v);
    EXPECT_EQ(p.latitude, r.wantLat) << r.pinLat << "," << r.pinLon;
    EXPECT_EQ(p.longitude, r.wantLon) << r.pinLat << "," << r.pinLon;
  }
  const struct {
    float northSouth, eastWest;
    int64_t metres;
  } extents[] = {{3, 5, 600}, {5, 3, 600}, {0.5f, 9, 100}, {0.001f, 1, 1}, {0, 0, 1}};
  for (const auto& e : extents) {
    mapViewRec v;
    v.northSouthKm = e.northSouth, v.eastWestKm = e.eastWest;
    EXPECT_EQ(amMapVicinityMetres(v), e.metres) << e.northSouth << " x " << e.eastWest;
  }
}

// The map pane's menu: the clicked position and the pin as greyed headings,
// "Show location in..." only with web map services; its commands reach the
// RorOdoved, the find pane, the clipboard and the desktop's opener.
TEST_F(mainMap, ThePanesMenuAndItsCommands) {
  const std::string opened = fakeOpener(home_, 0);
  mainRegisterFind();
  fndeRegisterHooks();
  mainRegisterMap();
  optSetBool(prfPlaySound, 0);
  optSetBool(prfMapInspectorIsOpen, 1);
  optSetInt(prfLastUsedMapInspMapMode, mapTypeWorld);
  DA& services = optRecord()->mapServices;  // the geographic places file's web map services
  optFreeServiceList(&services);
  auto w = started();
  w->resize(1200, 800);
  auto* map = w->findChild<mapViewWidget*>("HolmvaneMapView");
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(until([&] { return map->isVisible() && map->width() > 100; }));
  const uint32_t view = map->viewId();
  ASSERT_EQ(mvSetLocation(view, 0, 10, true), stOk);  // a pin on the equator
  auto menuAt = [&](QPoint at, const std::string& shot) { return mapMenuEntriesAt(w.get(), map, at, shot); };
  const QPoint centre(map->width() / 3, map->height() / 3);  // off the map's centre, 0, 0
  EXPECT_EQ(menuAt(centre, ""),
            "40174- 40076 40175- 40077 40078 40080 40081 40034 40082 44000 44001- 40042 40083 40084 40085 40086 40087 "
            "40088");
  // The headings' texts: the clicked place and the pin.
  {
    QMenu* m = amMapMenu([&] {
      mapEventRec e;
      e.viewId = view;
      e.pinLatitude = 0, e.pinLongitude = 10;
      e.mouseLatitude = 48.5, e.mouseLongitude = -2.25;
      return e;
    }());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(uiMenuFind(m, cmdMapClickedHeading)->text().toStdString(), "N 48\xC2\xB0 30' 0.000\" , W 2\xC2\xB0 15' 0.000\"");
    EXPECT_EQ(uiMenuFind(m, cmdMapPinHeading)->text().toStdString(), "N 0\xC2\xB0 0' 0.000\" , E 10\xC2\xB0 0' 0.000\" Pin");
    delete m;
  }

  // A web map service: the submenu, and its address opened with the pin's position.
  optFreeServiceList(&services);
  memInitDA(&services, sizeof(gpsService), 1, false);
  gpsService svc{strFromView(u"Loopback Maps"), strFromView(u"https://maps.example.org/?ll=%f,%f&z=12")};
  memAppendDA(&services, &svc);
  const std::string withServices = "40174- 40076 40175- 40077 40078 40080 40081 Show location in... 40034";
  EXPECT_EQ(menuAt(centre, "mapPaneMenuWithItsHeadings").substr(0, withServices.size()), withServices);
  mapEventRec e;
  e.viewId = view;
  EXPECT_EQ(amMapCommand(paneMap, cmdMapServiceFirst, e), 0);
  ASSERT_TRUE(until([&] { return !testenv::readFile(opened).empty(); }, 30000));
  EXPECT_EQ(testenv::readFile(opened), "https://maps.example.org/?ll=0.000000,10.000000&z=12\n");
  EXPECT_EQ(amMapCommand(paneMap, cmdMapServiceFirst + 3, e), 0);  // beyond the list: nothing

  // Paste location with a text that is no location only beeps; a position pasted moves the pin.
  dspClearBeeps();
  QGuiApplication::clipboard()->setText(QStringLiteral("no place at all"));
  amMapCommand(paneMap, cmdPasteGeotag, e);
  EXPECT_EQ(dspBeepsRequested().size(), 1u);
  EXPECT_NEAR(mvRecord(view)->pinLongitude, 10, 1e-9);
  QGuiApplication::clipboard()->setText(QStringLiteral("48.5, 0"));
  amMapCommand(paneMap, cmdPasteGeotag, e);
  EXPECT_EQ(mvRecord(view)->pinLatitude, 48.5);
  EXPECT_EQ(mvRecord(view)->pinLongitude, 0);
  // No globe to read: an error beep, the pin stays.
  amMapCommand(paneMap, cmdMapUseEarthLocation, e);
  EXPECT_EQ(dspBeepsRequested().size(), 2u);
  EXPECT_EQ(mvRecord(view)->pinLatitude, 48.5);

  // Show In RorOdoved: the RorOdoved at the pin.
  amMapCommand(paneMap, cmdShowInMap, e);
  ASSERT_NE(geoWindow(), nullptr);
  double lat = 1, lon = 1;
  ASSERT_EQ(wmPanePosition(paneRorOdoved, &lat, &lon, nullptr), stOk);
  EXPECT_EQ(lat, 48.5);
  EXPECT_EQ(lon, 0);

  // Find in this vicinity: a coordinate row round the pin in the find pane.
  // The find pane's query once its find ended: its one row's operator,
  // latitude, longitude (degrees) and metres.
  auto foundRow = [&] {
    const uint32_t id = uint32_t(wmPaneViewId(paneFind));
    EXPECT_TRUE(until([&] {
      findWndLocked r(id);
      return r && r->runs.empty() && !r->running;
    }, 120000));
    findQuery q = findWndGetQuery(id);
    std::tuple<int, double, double, int64_t> row{-1, 0, 0, 0};
    if (q.rowCount == 1) {
      const findCriterion& c = *static_cast<const findCriterion*>(memAtDA(&q.rows, 0));
      row = {c.op, c.geoNorth / 0.017453292519943295, c.geoWest / 0.017453292519943295, c.number};
    }
    queryFree(&q, 0);
    return row;
  };
  amMapCommand(paneMap, cmdMapFindInVicinity, e);
  const auto [op, rowLat, rowLon, metres] = foundRow();
  EXPECT_EQ(op, opExifNearGps);
  EXPECT_NEAR(rowLat, 48.5, 1e-9);
  EXPECT_EQ(rowLon, 0);
  EXPECT_EQ(metres, amMapVicinityMetres(*mvRecord(view)));
  // QuickFind's location mode: "48.5, 0" is a place (the prime meridian),
  // centred on the map pane at scale 13 and searched.
  mvSetLocation(view, 10, 10, true);
  optSetInt(prfQuickFindMode, 45521);
  amQuickFind(strFromView(u"47.25, 0", true), 0, 0, nullptr);
  EXPECT_EQ(mvRecord(view)->pinLatitude, 47.25);
  EXPECT_EQ(mvRecord(view)->pinLongitude, 0);
  EXPECT_EQ(mvScaleOf(*mvRecord(view)), std::min(13.0f, mvRecord(view)->maximum));
  const auto [op2, lat2, lon2, metres2] = foundRow();
  EXPECT_EQ(op2, opExifNearGps);
  EXPECT_NEAR(lat2, 47.25, 1e-9);
  EXPECT_EQ(lon2, 0);
  EXPECT_EQ(metres2, 5000);

  // The tile map from a loopback server, photographed with its menu open.
  if (maptest::haveImageMagick()) {
    maptest::tileServer server;
    ASSERT_EQ(mvSetMapType(view, mapTypeTiles), stOk);
    mvSetScale(view, 12, true);
    const uint32_t tiles = mvRecord(view)->tileManager;
    ASSERT_TRUE(until([&] { return mtmCountsOf(tiles).pending == 0 && server.total() > 0; }));
    until([] { return false; }, 200);
    EXPECT_EQ(menuAt(centre, "mapPaneTilesWithItsMenu").substr(0, 6), "40174-");
  }
  endFinds(w);
}

}  // namespace
