// The map pane in the program: View › Show Map opens it in the main window,
// it follows the selected item's position, its menu reaches the shell, and
// the tile map draws loopback tiles.
#include "shell_test.h"

#include "app/mainMap.h"
#include "findui/map/mapPane.h"
#include "findui/map/mapViewWidget.h"
#include "findui/map/model/mapTiles_test.h"
#include "findui/map/model/mapView.h"
#include "resources/commandIds.h"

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

TEST_F(mainMap, ShowMapOpensThePaneThatFollowsTheSelectedPhoto) {
  std::string folder;
  const std::vector<placedPhoto> photos = geotaggedCopies(&folder);
  if (photos.size() < 2) GTEST_SKIP() << "needs the corpus's geotagged photos and exiftool";
  mainRegisterMap();
  auto w = started();
  w->resize(1200, 800);
  w->activateWindow();
  (void)QTest::qWaitForWindowActive(w.get(), 2000);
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
  auto* look = new QTimer;
  QStringList entries;
  QObject::connect(look, &QTimer::timeout, [&, look] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    look->stop();
    look->deleteLater();
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) entries << QString::number(uiActionCommand(a)) + (a->isEnabled() ? "" : "-");
    saveWithMenu(w.get(), menu, "mapPaneTilesWithItsMenu");
    menu->close();
  });
  look->start(20);
  QApplication::sendEvent(map, &open);
  EXPECT_EQ(entries.join(" ").toStdString(),
            "40076 40077 40078 40080 40081 40034 40082 44000 44001 40042 40083 40084 40085 40086 40087 40088");
  // Show Map again hides the pane.
  show->trigger();
  EXPECT_FALSE(map->isVisible());
  EXPECT_FALSE(optGetBool(prfMapInspectorIsOpen));
}

}  // namespace
