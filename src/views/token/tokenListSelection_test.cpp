#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QTreeView>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "dbCatalogs.h"
#include "testEnv.h"
#include "uiservices/appEventRecords.h"
#include "views/token/viewOwner_test.h"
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

// A folder item is told by its folder flag, whether its row was painted or
// not and whatever picture it was painted with (an archive is a file);
// catalog folders make the folder count theirs.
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
  // A folder row painted with another picture is still a folder.
  tlvSetRowPicture(r, media.items["trip"], iconImageOf(iconFile));
  s = selection();
  EXPECT_EQ(s.kinds, tlvKindFolderItem | tlvKindFileItem);
  EXPECT_EQ(s.folders, 1u);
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
// offers the KMZ and geotag entries and the web maps with the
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
  for (uint32_t command : {40034u, 40039u, 40052u, 44000u}) EXPECT_NE(uiMenuFind(geotag, command), nullptr) << command;
  EXPECT_EQ(uiMenuFind(geotag, 40042), nullptr) << "no RorOdoved to show it in";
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

namespace {

// A shown list of twelve items in the details mode, with a test owner and a
// poster counting what each selection change told.
struct reportCounts {
  int notices = 0, announced = 0, inspector = 0, refocused = 0;
  wmSelChangeRecord last{};
  uint8_t ownerAnswer = 0;
};
reportCounts g_reports;

class ListReports : public ::testing::Test {
 protected:
  dbTestStorage storage;
  QWidget window;
  uint32_t list = 0, cat = 0;
  QTreeView* details = nullptr;

  void SetUp() override {
    dbTestRootFolder(testenv::freshDir("lib"));
    cat = dbTestAddIn(dbTestFolder(0, "Photos"), "Card");
    std::vector<itemInfo> items;
    for (uint32_t i = 1; i <= 12; ++i) {
      itemInfo r{};
      r.itemId = i;
      r.size = i * 10;
      items.push_back(r);
    }
    dbTestLoadItemsOf(cat, items, std::vector<dbTestEntry>{});
    tlvRecord r{};
    r.listKind = tlvKindItems;
    r.parentWindow = &window;
    r.announceSelection = 1;
    columnEntry name = optColumnDef(optColumnResource(1));
    memInitDA(&r.columns, sizeof(columnEntry), 1, false);
    memAppendDA(&r.columns, &name);
    ASSERT_EQ(tlvCreate(&r), stOk);
    memFreeDA(&r.columns);
    list = r.listId;
    DA rows{};
    memInitDA(&rows, sizeof(Token), items.size(), false);
    for (const itemInfo& i : items) {
      const Token t = tokenItem(cat, i.itemId);
      memAppendDA(&rows, &t);
    }
    const Token parent = dbCatToken(cat);
    ASSERT_EQ(tlvSetItems(list, &rows, &parent, false, false), stOk);
    memFreeDA(&rows);
    window.resize(400, 400);
    ASSERT_EQ(tlvMove(list, QRect(0, 0, 400, 400), 0), stOk);
    details = window.findChild<QTreeView*>("tlvDetails");
    ASSERT_NE(details, nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    g_reports = reportCounts{};
    connectTestOwner(tlvRecordOf(list)->window, [](uint32_t, uint32_t notice, viewNotice&) -> uint8_t {
      if (notice != onSelection) return 0;
      ++g_reports.notices;
      return 0;
    });
    // The owner's answer is read from the signal's own record.
    QObject::connect(tlvRecordOf(list)->window, &tokenListWidget::selectionNotice, tlvRecordOf(list)->window,
                     [](viewNotice& n) { n.answer = g_reports.ownerAnswer; });
    shellUpcalls poster{};
    poster.postMessage = [](uint32_t ev, void*, int64_t value) -> uint16_t {
      if (ev == appEventSelectionChanged) {
        ++g_reports.announced;
        g_reports.last = *reinterpret_cast<const wmSelChangeRecord*>(uintptr_t(value));
      }
      return 0;
    };
    setShellUpcalls(&poster);
    tlvInspectorHooks hooks{};
    hooks.follow = [](const viewNotice&) { ++g_reports.inspector; };
    hooks.refocus = [] { ++g_reports.refocused; };
    setTlvInspectorHooks(&hooks);
  }
  void TearDown() override {
    setShellUpcalls(nullptr);
    setTlvInspectorHooks(nullptr);
    if (list) tlvDestroy(list);
    optReleaseRecord();
  }
  Token item(uint32_t id) const { return tokenItem(cat, id); }
  QPoint rowPoint(int row) const { return details->visualRect(details->model()->index(row, 0)).center(); }
  // What one step told, after the zero-time report ran.
  reportCounts after(const std::function<void()>& step) {
    g_reports.notices = g_reports.announced = g_reports.inspector = g_reports.refocused = 0;
    step();
    QTest::qWait(10);
    return g_reports;
  }
  std::vector<uint32_t> selectedIds() {
    tlvSelection s;
    EXPECT_EQ(tlvGetSelection(list, &s), stOk);
    std::vector<uint32_t> ids;
    for (const Token& t : s.tokens) ids.push_back(t.id3);
    return ids;
  }
};

// Every user action reports once: the owner's notice, app event 32794 and
// the inspector, however many row changes the action made.
TEST_F(ListReports, EachUserActionReportsOnce) {
  QWidget* vp = details->viewport();
  const struct {
    const char* what;
    std::function<void()> step;
    std::vector<uint32_t> selected;
  } cases[] = {
      {"click", [&] { QTest::mouseClick(vp, Qt::LeftButton, {}, rowPoint(1)); }, {2}},
      {"Shift+click", [&] { QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, rowPoint(4)); }, {2, 3, 4, 5}},
      {"Shift+End", [&] { QTest::keyClick(details, Qt::Key_End, Qt::ShiftModifier); },
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"Up", [&] { QTest::keyClick(details, Qt::Key_Up); }, {11}},
      {"Down", [&] { QTest::keyClick(details, Qt::Key_Down); }, {12}},
      {"Ctrl+A", [&] { QTest::keyClick(details, Qt::Key_A, Qt::ControlModifier); },
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  details->setFocus();
  for (const auto& c : cases) {
    const reportCounts r = after(c.step);
    EXPECT_EQ(r.notices, 1) << c.what;
    EXPECT_EQ(r.announced, 1) << c.what;
    EXPECT_EQ(r.inspector, 1) << c.what;
    EXPECT_EQ(selectedIds(), c.selected) << c.what;
    EXPECT_EQ(r.last.count, c.selected.size()) << c.what;
    EXPECT_EQ(r.last.viewId, list) << c.what;
    EXPECT_EQ(r.last.first.id3, c.selected.front()) << c.what;
  }
  // An owner that takes the report keeps it from the inspector; the
  // announcement still goes.
  g_reports.ownerAnswer = 1;
  const reportCounts taken = after([&] { QTest::mouseClick(vp, Qt::LeftButton, {}, rowPoint(0)); });
  EXPECT_EQ(taken.notices, 1);
  EXPECT_EQ(taken.announced, 1);
  EXPECT_EQ(taken.inspector, 0);
}

// Program selections report only when they ask; the label editor, the
// steps past either end and unknown lists.
TEST_F(ListReports, ProgramSelectionsReportWhenAsked) {
  DA some{};
  memInitDA(&some, sizeof(Token), 3, false);
  for (uint32_t id : {9u, 3u, 99u}) {
    const Token t = item(id);
    memAppendDA(&some, &t);
  }
  reportCounts r = after([&] { EXPECT_EQ(tlvSelectTokens(list, &some, false, false), stOk); });
  EXPECT_EQ(r.notices + r.announced + r.inspector, 0);
  EXPECT_EQ(selectedIds(), (std::vector<uint32_t>{3, 9}));
  r = after([&] { EXPECT_EQ(tlvSelectTokens(list, &some, true, true), stOk); });
  EXPECT_EQ(r.notices, 1);
  EXPECT_EQ(r.announced, 1);
  DA none{};
  memInitDA(&none, sizeof(Token), 1, false);
  EXPECT_EQ(tlvSelectTokens(list, &none, true, false), stFail);
  memFreeDA(&none);
  memFreeDA(&some);

  r = after([&] { EXPECT_EQ(tlvSelectAll(list, false, false, false), stOk); });
  EXPECT_EQ(r.notices, 0);
  EXPECT_EQ(selectedIds().size(), 12u);
  r = after([&] { EXPECT_EQ(tlvSelectAll(list, true, true, false), stOk); });
  EXPECT_EQ(r.notices, 1);
  EXPECT_TRUE(selectedIds().empty());

  // Stepping: forwards from nothing to the first row, backwards from it past the start.
  r = after([&] { EXPECT_EQ(tlvSelectAdjacent(list, true), stFail); });
  EXPECT_EQ(r.notices, 0);
  r = after([&] { EXPECT_EQ(tlvSelectAdjacent(list, false), stOk); });
  EXPECT_EQ(selectedIds(), std::vector<uint32_t>{1});
  EXPECT_EQ(r.notices, 1);
  EXPECT_EQ(r.refocused, 1);
  r = after([&] { EXPECT_EQ(tlvSelectAdjacent(list, true), stFail); });
  EXPECT_EQ(selectedIds(), std::vector<uint32_t>{1});
  EXPECT_EQ(r.notices + r.refocused, 0);
  ASSERT_EQ(tlvSelectToken(list, item(12), false, false), stOk);
  EXPECT_EQ(tlvSelectAdjacent(list, false), stFail);
  EXPECT_EQ(tlvSelectAdjacent(list, true), stOk);
  EXPECT_EQ(selectedIds(), std::vector<uint32_t>{11});

  // One row, with its label editor open on it; a token without a row.
  r = after([&] { EXPECT_EQ(tlvSelectToken(list, item(5), true, false), stOk); });
  EXPECT_EQ(r.notices, 0);
  EXPECT_EQ(selectedIds(), std::vector<uint32_t>{5});
  QLineEdit* editor = details->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_TRUE(details->visualRect(details->model()->index(4, 0)).intersects(editor->geometry()));
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(tlvSelectToken(list, item(77), false, true), stFail);
  EXPECT_EQ(selectedIds(), std::vector<uint32_t>{5});

  // An unknown list (here a removed one).
  const uint32_t gone = list;
  tlvDestroy(list);
  list = 0;
  DA one = tlvCopyTokens(gone);
  EXPECT_EQ(tlvSelectToken(gone, item(1), false, true), stNotFound);
  EXPECT_EQ(tlvSelectTokens(gone, &one, true, true), stNotFound);
  EXPECT_EQ(tlvSelectAll(gone, true, false, true), stNotFound);
  EXPECT_EQ(tlvSelectAdjacent(gone, false), stNotFound);
  memFreeDA(&one);
}

}  // namespace
