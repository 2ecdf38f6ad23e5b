#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QTreeView>
#include <cstdlib>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/tokenEngine.h"
#include "logCapture.h"
#include "mediaFolder.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsColumns.h"
#include "scannedCatalogs.h"
#include "views/token/models/tokenRowModel.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "frame/tokenIcons.h"
#include "frame/submenus/submenus.h"
#include "qtAnswers.h"
#include "uiservices/menus.h"

namespace {

// A list of the scanned media folder's items under a shown window.
class ListSelection : public ::testing::Test {
 protected:
  scannedCatalogs lib;
  mediaFolder media;
  QWidget window;
  uint32_t list = 0;
  QTreeView* details = nullptr;

  void SetUp() override {
    if (!mediaFolder::toolsPresent()) GTEST_SKIP() << "exiftool, ImageMagick, ffmpeg or zip missing";
    ASSERT_TRUE(media.make(lib, lib.folder(0, "Cards")));
    tlvRecord r{};
    r.listKind = tlvKindItems;
    r.parentWindow = &window;
    columnEntry name = optColumnDef(optColumnResource(1));
    memInitDA(&r.columns, sizeof(columnEntry), 1, false);
    memAppendDA(&r.columns, &name);
    ASSERT_EQ(tlvCreate(&r), stOk);
    memFreeDA(&r.columns);
    list = r.listId;
    window.resize(400, 300);
    ASSERT_EQ(tlvMove(list, QRect(0, 0, 400, 300), 0), stOk);
    details = window.findChild<QTreeView*>("tlvDetails");
    ASSERT_NE(details, nullptr);
  }
  void TearDown() override {
    if (list) tlvDestroy(list);
  }

  // Fills the list with the named items (the catalog as the parent) and
  // selects them all.
  void show(const std::vector<std::string>& names, const Token& parent) {
    DA rows{};
    memInitDA(&rows, sizeof(Token), names.size() + 1, false);
    for (const std::string& n : names) {
      ASSERT_TRUE(media.items.count(n)) << n;
      memAppendDA(&rows, &media.items[n]);
    }
    ASSERT_EQ(tlvSetItems(list, &rows, &parent, false, false), stOk);
    memFreeDA(&rows);
    details->selectAll();
  }
  tlvSelection selection() {
    tlvSelection s;
    EXPECT_EQ(tlvGetSelection(list, &s), stOk);
    return s;
  }
  Token catalog() const { return dbCatToken(media.catalog); }
};

TEST_F(ListSelection, NothingSelectedGivesAnEmptySummary) {
  show({"tagged.jpg", "plain.jpg"}, catalog());
  details->clearSelection();
  const tlvSelection s = selection();
  EXPECT_EQ(s.count, 0u);
  EXPECT_EQ(s.first.kind, 0);
  EXPECT_TRUE(s.tokens.empty());
  EXPECT_EQ(s.kinds, 0);
  EXPECT_EQ(s.dataSize, 0u);
  EXPECT_EQ(tlvRecordOf(list)->firstSelected, -1);
  tlvSelection gone;
  EXPECT_EQ(tlvGetSelection(list + 1000, &gone), stNotFound);
}

// Every count of the summary over the real files, against the tools'
// readings: pictures, movies, audio with their playing times from ffprobe,
// the GPS and IPTC of the tagged JPEG, sizes from the disk.
TEST_F(ListSelection, CountsTheRealFiles) {
  optSetBool(prfAllowEditIPTC, 1);
  const std::vector<std::string> files{"tagged.jpg", "plain.jpg", "tone.mp3", "bare.mp3", "clip.mp4", "notes.txt"};
  show(files, catalog());
  logCapture log(2);
  const tlvSelection s = selection();
  ASSERT_EQ(s.count, files.size());
  ASSERT_EQ(s.tokens.size(), files.size());
  EXPECT_EQ(tokenCompare(s.first, s.tokens[0]), 0);
  EXPECT_EQ(s.kinds, tlvKindFileItem);
  EXPECT_EQ(s.pictures, 2u);
  EXPECT_EQ(s.movies, 1u);
  EXPECT_EQ(s.withPlayingTime, 2u);
  const int32_t audio = media.seconds("tone.mp3") + media.seconds("bare.mp3"), movie = media.seconds("clip.mp4");
  EXPECT_NEAR(s.audioPlayingTime, audio, 2);
  EXPECT_NEAR(s.moviePlayingTime, movie, 1);
  EXPECT_EQ(s.totalPlayingTime, s.audioPlayingTime + s.moviePlayingTime);
  // exiftool reads the position and caption written into one of the JPEGs.
  ASSERT_TRUE(media.exiftool["tagged.jpg"].contains("GPS:GPSLatitude"));
  EXPECT_FALSE(media.exiftool["plain.jpg"].contains("GPS:GPSLatitude"));
  EXPECT_EQ(s.withPosition, 1u);
  EXPECT_EQ(s.withIptc, 1u);
  uint64_t bytes = 0;
  for (const std::string& f : files) bytes += media.size(f);
  EXPECT_EQ(s.dataSize, bytes);
  // The pictures and media take XMP, the text does not; the volume is here
  // and nothing is read-only.
  EXPECT_GE(s.xmpCapable, 2u);
  EXPECT_LT(s.xmpCapable, files.size());
  EXPECT_EQ(s.xmpEditable, s.xmpCapable);
  EXPECT_EQ(s.online, files.size());
  EXPECT_EQ(s.readOnly, 0u);
  EXPECT_EQ(s.writable, files.size());
  EXPECT_EQ(s.fileCheck, 0u);
  EXPECT_EQ(log.count(std::to_string(files.size()) + " items selected, "), 1u);
  EXPECT_TRUE(log.has("/" + std::to_string(bytes) + "bytes [tlvID " + std::to_string(list) + "]"));
}

// IPTC editing counts online and editable items only with option 433 and
// a list of a catalog's (folder item's, album's) contents or of found items.
TEST_F(ListSelection, OnlineAndEditableOnlyWhereIptcMayBeEdited) {
  struct {
    bool option;
    Token parent;
    uint32_t listKind;
    bool counted;
  } const cases[] = {
      {false, catalog(), tlvKindItems, false},
      {true, catalog(), tlvKindItems, true},
      {true, media.items["trip"], tlvKindItems, true},
      {true, tokenCatFolder(0), tlvKindItems, false},
      {true, tokenCatFolder(0), tlvKindFound, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.parent.kind) + " " + std::to_string(c.listKind) + " " + std::to_string(c.option));
    optSetBool(prfAllowEditIPTC, c.option);
    tlvRecordOf(list)->listKind = c.listKind;
    show({"tagged.jpg", "plain.jpg"}, c.parent);
    const tlvSelection s = selection();
    EXPECT_EQ(s.online, c.counted ? 2u : 0u);
    EXPECT_EQ(s.xmpEditable, c.counted ? 2u : 0u);
    EXPECT_EQ(s.xmpCapable, 2u);
  }
  tlvRecordOf(list)->listKind = tlvKindItems;
}

// A folder item is told by its row's cached folder picture; a row not yet
// painted by its flags (no file item for a folder); catalog folders make the
// folder count theirs.
TEST_F(ListSelection, FoldersByTheRowsPictureOrTheirFlags) {
  show({"trip", "notes.txt", "docs.zip"}, catalog());
  tlvRecord& r = *tlvRecordOf(list);
  tlvSelection s = selection();  // nothing painted: the window is hidden
  EXPECT_EQ(s.kinds, tlvKindFolderItem | tlvKindFileItem);
  EXPECT_EQ(s.folders, 1u);
  // Painted: the rows' pictures decide.
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::qWait(20);
  s = selection();
  EXPECT_EQ(s.kinds, tlvKindFolderItem | tlvKindFileItem);
  EXPECT_EQ(s.folders, 1u);
  EXPECT_EQ(r.rows->row(0).picture, iconImageOf(iconFolder));
  // A cached picture other than the folder's makes it a file row.
  tlvSetRowPicture(r, media.items["trip"], iconImageOf(iconFile));
  s = selection();
  EXPECT_EQ(s.kinds, tlvKindFileItem);
  EXPECT_EQ(s.folders, 0u);
  // Catalog folders and a catalog with a folder item: the catalog folders count.
  const uint32_t a = lib.folder(0, "A"), b = lib.folder(0, "B");
  DA rows{};
  memInitDA(&rows, sizeof(Token), 4, false);
  for (const Token& t : {tokenCatFolder(a), tokenCatFolder(b), catalog(), media.items["trip"]}) memAppendDA(&rows, &t);
  const Token root = tokenCatFolder(0);
  ASSERT_EQ(tlvSetItems(list, &rows, &root, false, false), stOk);
  memFreeDA(&rows);
  details->selectAll();
  s = selection();
  EXPECT_EQ(s.kinds & (tlvKindCatFolder | tlvKindCatalog), tlvKindCatFolder | tlvKindCatalog);
  EXPECT_EQ(s.folders, 2u);
  EXPECT_EQ(s.pictures, 0u);
}

// The list's menu of the picture exiftool gave a position: "Geotag(GPS)"
// offers the RorOdoved, KMZ and geotag entries and the web maps with the
// position in double quotes, Google Earth's view greyed. With
// ORVISTO_SCREENSHOTS=1 under an X server, the menu with that popup open as
// tokenListView-geotagMenu.png.
TEST_F(ListSelection, TheGeotagPopupOfAPictureWithAPosition) {
  dspSubmenuHooks hooks{};
  hooks.exiftoolAvailable = [] { return true; };
  setDspSubmenuHooks(&hooks);
  window.show();
  show({"tagged.jpg"}, catalog());
  std::unique_ptr<QMenu> menu(tlvContextMenu(*tlvRecordOf(list)));
  ASSERT_NE(menu, nullptr);
  QMenu* geotag = menu->findChild<QMenu*>("geotagMenu");
  ASSERT_NE(geotag, nullptr);
  EXPECT_EQ(geotag->title(), "Geotag(GPS)");
  for (uint32_t command : {40042u, 40034u, 40039u, 40052u, 44000u}) EXPECT_NE(uiMenuFind(geotag, command), nullptr) << command;
  QAction* earth = uiMenuFind(geotag, 40047);
  ASSERT_NE(earth, nullptr);
  EXPECT_FALSE(earth->isEnabled());
  // The built-in web maps in their order, each naming the position.
  std::vector<uint32_t> maps;
  for (QAction* a : geotag->actions())
    if (a->data().toUInt() >= 45701 && a->data().toUInt() <= 45704) {
      maps.push_back(a->data().toUInt());
      EXPECT_TRUE(a->text().contains(QString::fromUtf8("\"N 43\u00B0 2"))) << a->text().toStdString();
    }
  EXPECT_EQ(maps, (std::vector<uint32_t>{45704, 45701, 45703}));

  testui::saveMenuScreenshot(menu.get(), geotag, window.mapToGlobal(QPoint(20, 20)), "tokenListView-geotagMenu");
  setDspSubmenuHooks(nullptr);
}

}  // namespace
