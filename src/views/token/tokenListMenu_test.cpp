/*
 * Checks the context menu and commands of the token list against a small scanned library that the
 * fixture builds anew for each test. The first two tests build menus with tlvContextMenu and read
 * back their entries, one from a table of selections and one for a corpus JPEG. The third chooses
 * entries through right clicks, or calls tlvCommand directly, and looks at the clipboard, the
 * list, the library and what the hooks recorded. The hooks are lambdas without captures that reach
 * the running test through g_rec, so they may stay registered only while g_rec points to a record.
 */
#include "views/token/tokenListMenu.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collections/smartFolders.h"
#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbCodes.h"
#include "database/dbItems.h"
#include "database/database.h"
#include "database/tokenEngine.h"
#include "frame/iconPictures.h"
#include "frame/submenus/submenus.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "menuAnswers.h"
#include "qtAnswers.h"
#include "resources/commandIds.h"
#include "scannedCatalogs.h"
#include "testEnv.h"
#include "uiservices/menus.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "views/token/viewOwner_test.h"
#include "views/window/wmDispatch.h"

namespace {

// What the hooks were asked, for the tests' look.
struct recorded {
  std::vector<uint32_t> similar;  // commands
  Token similarFirst{};
  // Stays 0 when the hook gets no selection array, so a null selection and an empty one look alike
  // here.
  uint64_t similarCount = 0;
  std::vector<std::string> infos;
  // Set by the test and read by the findRunning hook; the other members go the opposite way,
  // written by hooks and read by the test.
  bool findRuns = false;
  std::vector<uint32_t> posted;
  Token postedToken{};
  int64_t postedValue = 0;
  Token shownIn{};
};
// Set in SetUp and cleared in TearDown. The hooks use it without a null check.
recorded* g_rec = nullptr;

// Every hook registered, recording; the find of the list's window runs
// while findRuns says so.
void registerRecordingHooks() {
  // Members not set below stay null and so keep the function in use: runFind, the three clipboard
  // hooks, exportTokens, copyToFolder and menuBitmap. The copy check of the right click test
  // relies on this, as it reads the real clipboard.
  tlvCommandHooks h{};
  h.findSimilar = [](const Token& first, uint32_t command, const DA* selection) -> uint8_t {
    g_rec->similar.push_back(command);
    g_rec->similarFirst = first;
    g_rec->similarCount = selection ? selection->count : 0;
    return 1;
  };
  h.showInfo = [](const Token& t) -> statusCode {
    g_rec->infos.push_back(std::to_string(t.kind));
    return stOk;
  };
  // This stub and the next two record nothing. Being registered is their whole effect, since the
  // menu leaves out an entry whose hook is still the default.
  h.fileCheck = [](const Token&, const DA*) -> statusCode { return stOk; };
  h.slideShow = [](const DA*) {};
  h.showInRorOdoved = [](const Token&) {};
  // Reads the flag at each call, so a test can switch the answer between two menus without
  // registering again.
  h.findRunning = [](uint32_t) { return g_rec->findRuns; };
  h.clearFindResults = [](uint32_t) {};
  setTlvCommandHooks(&h);
}

// A menu's entry as the snapshot reads it: absent, greyed, enabled, or
// enabled and checked.
char entryState(QMenu* m, uint32_t command) {
  // The order of the tests decides the letter: a greyed entry gives 'g' even when it is checked,
  // so 'g' says nothing about the mark.
  QAction* a = uiMenuFind(m, command);
  if (!a) return '-';
  if (!a->isEnabled()) return 'g';
  return a->isChecked() ? 'c' : 'e';
}
// Looks only at the menu's own actions, not inside its popups. It counts rather than answers yes
// or no, so a popup inserted twice gives 2 and fails a check for 1.
int popupsNamed(QMenu* m, const char* name) {
  int n = 0;
  for (QAction* a : m->actions())
    if (a->menu() && a->menu()->objectName() == QLatin1String(name)) ++n;
  return n;
}

// A catalog folder "Photos" holding a locked folder and the catalog "Card"
// (a.jpg, b.txt, c.mp4, Trip/d.jpg; b.txt marked as inside an archive when
// asked), and an audio CD's catalog.
class TokenListMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    rec_ = std::make_unique<recorded>();
    g_rec = rec_.get();
    lib_ = std::make_unique<scannedCatalogs>();
    photos_ = lib_->folder(0, "Photos");
    locked_ = lib_->folder(photos_, "Sealed");
    card_ = lib_->scan("Card", photos_, {{"a.jpg", "jpeg"}, {"b.txt", "text"}, {"c.mp4", "movie"}, {"Trip/d.jpg", "jpeg"}});
    // An id of 0 means the scan gave no catalog. A fatal failure in SetUp skips the test body, but
    // TearDown still runs.
    ASSERT_NE(card_, 0u);
    sealed_ = lib_->scan("Kept", locked_, {{"e.txt", "kept"}});
    ASSERT_NE(sealed_, 0u);
    cd_ = lib_->scan("Songs", photos_, {{"track01.txt", "pcm"}});
    ASSERT_NE(cd_, 0u);
    // The catalog is scanned from an ordinary text file; this field alone turns it into the audio
    // CD that the track case needs.
    dbGetCatPtr(cd_)->mediumKind = mkAudioCd;
    // Comes after the scan of "Kept", so that catalog is already in the folder when the lock is
    // set.
    dbLockCatFld(locked_);
    dspSubmenuHooks sub{};
    // Answers yes whatever the machine has installed, so submenus that ask this hook come out the
    // same everywhere.
    sub.exiftoolAvailable = [] { return true; };
    setDspSubmenuHooks(&sub);
  }
  void TearDown() override {
    // The lists go first, while the catalogs their tokens name still exist. The hooks go back to
    // their defaults before g_rec is cleared, because a recording hook called after that would
    // write through null.
    for (uint32_t id : lists_) tlvDestroy(id);
    setTlvCommandHooks(nullptr);
    setDspSubmenuHooks(nullptr);
    lib_.reset();
    g_rec = nullptr;
  }

  // Makes a list with a single column, the name, so column 0 of the model is the text that
  // select() and the right click helper compare. The id is kept in lists_ for TearDown to destroy.
  // The local record only carries the creation data; the live one comes from tlvRecordOf.
  uint32_t list(uint32_t kind, const Token& parent, const DA& rows) {
    tlvRecord r{};
    r.listKind = kind;
    columnEntry name = optColumnDef(optColumnResource(1));
    memInitDA(&r.columns, sizeof(columnEntry), 1, false);
    memAppendDA(&r.columns, &name);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return the id.
    EXPECT_EQ(tlvCreate(&r), stOk);
    memFreeDA(&r.columns);
    lists_.push_back(r.listId);
    EXPECT_EQ(tlvSetItems(r.listId, &rows, &parent, false, false), stOk);
    return r.listId;
  }
  // Replaces the selection with the rows whose name matches. An empty list of names leaves nothing
  // selected, which is the empty space case, and a name without a row is passed over silently. The
  // order of the names has no effect: tlvComputeSelection sorts the rows, so the topmost selected
  // row supplies the first token.
  static void select(uint32_t listId, const std::vector<std::string>& names) {
    QTreeView* v = tlvRecordOf(listId)->window->details();
    v->selectionModel()->clearSelection();
    for (int row = 0; row < v->model()->rowCount(); ++row)
      for (const std::string& n : names)
        if (v->model()->index(row, 0).data().toString() == QString::fromStdString(n))
          v->selectionModel()->select(v->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // The caller frees the array, as with containers().
  DA cardItems() const { return scannedCatalogs::topItems(card_); }
  // The rows are one locked catalog folder, one ordinary catalog and one audio CD, so a single
  // list can show selections of one kind and of mixed kinds.
  DA containers() const {
    DA d{};
    memInitDA(&d, sizeof(Token), 3, false);
    const Token rows[] = {tokenCatFolder(locked_), dbCatToken(card_), dbCatToken(cd_)};
    for (const Token& t : rows) memAppendDA(&d, &t);
    return d;
  }
  // Searches only the top level, so d.jpg inside Trip is not found. Without a match the token
  // stays zeroed, with kind 0. The token is copied out before the array is freed.
  Token itemNamed(uint32_t cat, const char* name) const {
    DA items = scannedCatalogs::topItems(cat);
    Token found{};
    for (uint64_t i = 0; i < items.count; ++i) {
      const Token t = *static_cast<Token*>(memAtDA(&items, i));
      strBlock n = tokenGetText(t, 1);
      if (strToFileName(n) == name) found = t;
      memFreeDA(&n);
    }
    memFreeDA(&items);
    return found;
  }

  std::unique_ptr<recorded> rec_;
  std::unique_ptr<scannedCatalogs> lib_;
  uint32_t photos_ = 0, locked_ = 0, card_ = 0, sealed_ = 0, cd_ = 0;
  std::vector<uint32_t> lists_;
};

// The fitted menu as a snapshot, one row per selection: each entry named
// absent (-), greyed (g), enabled (e) or checked (c), and the popups built in.
TEST_F(TokenListMenu, TheMenuFitsTheKindTheSelectionAndTheCatalog) {
  registerRecordingHooks();
  DA items = cardItems();
  DA folders = containers();
  DA songs = scannedCatalogs::topItems(cd_);
  DA sealed = scannedCatalogs::topItems(sealed_);
  const Token card = dbCatToken(card_), photos = tokenCatFolder(photos_);
  // This list and the next two share parent and items and differ only in their kind, so with equal
  // selection and flags a different menu comes from the list kind.
  const uint32_t browse = list(tlvKindItems, card, items);
  const uint32_t found = list(tlvKindFound, card, items);
  const uint32_t differences = list(tlvKindFileCheck, card, items);
  const uint32_t library = list(tlvKindItems, photos, folders);
  const uint32_t cdList = list(tlvKindItems, dbCatToken(cd_), songs);
  const uint32_t sealedList = list(tlvKindItems, dbCatToken(sealed_), sealed);
  // b.txt lies inside an archive.
  itemInfo* inArchive = nullptr;
  // Points to the item's record in the catalog, so the loop below can switch the archive flag
  // between two menus without a new scan.
  ASSERT_EQ(dbItemIndex(card_, itemNamed(card_, "b.txt").id3, &inArchive, -1), stOk);
  // The states list only the commands that matter to a row, and others go unchecked; the popups
  // are checked in full, so one that a row does not name must be absent. For "a folder item",
  // 40132 must be missing, four popups must be there once and geotagMenu not at all.
  const struct {
    const char* what;
    uint32_t listId;
    std::vector<std::string> rows;
    bool findRuns, fileCheck, archive;
    std::map<uint32_t, char> states;
    std::vector<const char*> popups;  // the built-in popups present (the others absent)
  } cases[] = {
      {"empty space: the parent catalog", browse, {}, false, false, false,
       {{40015, 'g'}, {40010, 'g'}, {40005, 'e'}, {40009, 'g'}, {65115, '-'}, {40054, '-'}, {40017, 'c'}, {40043, 'c'}},
       {"orderByMenu"}},
      {"one JPEG", browse, {"a.jpg"}, false, false, false,
       {{40015, 'e'}, {40012, 'e'}, {40005, 'g'}, {40132, 'e'}, {65115, '-'}, {40035, '-'}, {40041, 'e'}, {1100, 'c'}},
       {"labelMenu", "geotagMenu", "findSimilarMenu", "copyMenu", "orderByMenu"}},
      {"one text file", browse, {"b.txt"}, false, false, false,
       {{40034, '-'}, {40051, 'g'}, {40132, 'e'}, {40047, '-'}, {40015, 'e'}},
       {"labelMenu", "findSimilarMenu", "copyMenu", "orderByMenu"}},
      {"a folder item", browse, {"Trip"}, false, false, false, {{40132, '-'}, {65115, '-'}},
       {"labelMenu", "findSimilarMenu", "copyMenu", "orderByMenu"}},
      {"two files", browse, {"a.jpg", "b.txt"}, false, false, false,
       {{40009, 'g'}, {40066, 'g'}, {40015, 'g'}, {40010, 'g'}, {40007, 'g'}, {40132, 'e'}, {39922, '-'}},
       {"labelMenu", "geotagMenu", "orderByMenu"}},
      {"a catalog whose folder keeps FileCheck data", browse, {"a.jpg"}, false, true, false, {{40035, 'e'}},
       {"labelMenu", "geotagMenu", "findSimilarMenu", "copyMenu", "orderByMenu"}},
      {"an item inside an archive", browse, {"b.txt"}, false, false, true,
       {{40015, 'g'}, {40102, 'g'}, {40014, 'g'}, {40010, 'g'}},
       {"labelMenu", "findSimilarMenu", "copyMenu", "orderByMenu"}},
      {"one catalog", library, {"Card"}, false, false, false,
       {{40015, 'g'}, {40102, 'g'}, {40050, 'g'}, {40051, 'g'}, {40098, '-'}, {40048, '-'}, {40005, 'e'}, {40020, 'e'}},
       {"labelMenu", "findSimilarMenu", "copyMenu", "orderByMenu"}},
      {"a locked catalog folder first, then a catalog", library, {"Card", "Sealed"}, false, false, false,
       {{40005, 'g'}, {40014, 'g'}, {40009, 'g'}, {40051, '-'}, {40098, '-'}, {40066, 'g'}, {40010, 'g'}},
       {"orderByMenu"}},
      {"two catalogs", library, {"Card", "Songs"}, false, false, false, {{40014, 'g'}, {40007, 'g'}},
       {"labelMenu", "findSimilarMenu", "orderByMenu"}},
      {"a track of an audio CD", cdList, {"track01.txt"}, false, false, false, {{40015, 'g'}, {40014, 'g'}},
       {"labelMenu", "findSimilarMenu", "copyMenu", "orderByMenu"}},
      {"an item of a locked folder's catalog", sealedList, {"e.txt"}, false, false, false,
       {{40010, 'g'}, {40007, 'g'}, {40020, 'g'}},
       {"findSimilarMenu", "copyMenu", "orderByMenu"}},
      {"several hits while their find runs", found, {"a.jpg", "b.txt"}, true, false, false,
       {{40011, 'g'}, {40021, 'g'}, {40013, 'g'}, {40043, 'g'}, {40044, 'g'}, {40054, 'g'}, {40027, '-'}, {40066, 'g'}},
       {"labelMenu", "geotagMenu", "orderByMenu"}},
      {"one hit, no find running", found, {"a.jpg"}, false, false, false,
       {{40011, 'e'}, {40021, 'e'}, {40054, 'e'}, {40027, '-'}},
       {"labelMenu", "geotagMenu", "findSimilarMenu", "copyMenu", "orderByMenu"}},
      {"a FileCheck difference", differences, {"a.jpg"}, false, true, false,
       {{40066, '-'}, {40054, '-'}, {40035, '-'}, {40027, '-'}},
       {"labelMenu", "geotagMenu", "findSimilarMenu", "copyMenu", "orderByMenu"}},
  };
  // A viewer for the slide show: offered where the first token's volume is here.
  optSetInt(rtViewersFound, 0x200);
  // 512 is 0x200, the same value that was just stored as the viewers found, so the chosen viewer
  // counts as present.
  optSetInt(prfSlideShowViewer, 512);
  const char* allPopups[] = {"labelMenu", "geotagMenu", "findSimilarMenu", "copyMenu", "orderByMenu"};
  for (const auto& c : cases) {
    // The three conditions are set on each pass, on or off, so no row inherits them from the row
    // before.
    rec_->findRuns = c.findRuns;
    // Assigns the whole field, so the other options of the catalog are cleared as well; the
    // archive flag below changes its one bit and keeps the rest.
    dbGetCatPtr(card_)->catOptions = c.fileCheck ? uint32_t{catOptionFileCheck} : 0u;
    inArchive->flags = c.archive ? inArchive->flags | itemFlagInArchive : inArchive->flags & ~itemFlagInArchive;
    select(c.listId, c.rows);
    // A menu the list builds itself belongs to the caller, who deletes it. An owner's menu, as at
    // the end of this test, does not.
    std::unique_ptr<QMenu> m(tlvContextMenu(*tlvRecordOf(c.listId)));
    ASSERT_NE(m, nullptr) << c.what;
    for (const auto& [command, state] : c.states) EXPECT_EQ(entryState(m.get(), command), state) << c.what << ": " << command;
    EXPECT_EQ(entryState(m.get(), 65115), '-') << c.what << ": the placeholder never shows";
    for (const char* p : allPopups) {
      // Compares with strcmp because the names are char pointers, and equal literals need not
      // share an address.
      const bool wanted = std::find_if(c.popups.begin(), c.popups.end(), [&](const char* w) { return !strcmp(w, p); }) !=
                          c.popups.end();
      EXPECT_EQ(popupsNamed(m.get(), p), wanted ? 1 : 0) << c.what << ": " << p;
    }
  }
  inArchive->flags &= ~itemFlagInArchive;

  // Without the shell's entries the info sheets, FileCheck, the slide show
  // and the find window's results leave the menu.
  setTlvCommandHooks(nullptr);
  // Keeps the option on, so a missing option cannot be why 40035 is absent. Likewise 40021 and
  // 40054 were enabled for this same list and row while the hooks were registered.
  dbGetCatPtr(card_)->catOptions = catOptionFileCheck;
  select(found, {"a.jpg"});
  std::unique_ptr<QMenu> bare(tlvContextMenu(*tlvRecordOf(found)));
  for (uint32_t command : {40009u, 40021u, 40035u, 40041u, 40054u}) EXPECT_EQ(entryState(bare.get(), command), '-') << command;

  // An owner's menu replaces the list's own, with Order By and the marks.
  QMenu mine;
  uMenuInsert(&mine, 0, 40027, strFromView(u"Show Parent"), true);
  uMenuInsert(&mine, 1, 40016, strFromView(u"Large Icons"), true);
  // Static, so that the lambda below can reach the menu without a capture.
  static QMenu* g_mine = nullptr;
  g_mine = &mine;
  connectTestOwner(tlvRecordOf(browse)->window, [](uint32_t, uint32_t code, viewNotice& n) -> uint8_t {
    // Only the menu notice is answered; 0 leaves the other notices to the list.
    if (code != onMenu) return 0;
    n.menu = g_mine;
    return 1;
  });
  // Gives the mark something to show: with large icons on, 40016 must read as checked, while
  // 40027, which is no view mode, stays merely enabled.
  ASSERT_EQ(tlvSetViewMode(browse, tlvModeLargeIcons), stOk);
  // Compared as a bare pointer and not put in a unique_ptr, since this menu lives on the stack.
  EXPECT_EQ(tlvContextMenu(*tlvRecordOf(browse)), &mine);
  EXPECT_EQ(popupsNamed(&mine, "orderByMenu"), 1);
  EXPECT_EQ(entryState(&mine, 40016), 'c');
  EXPECT_EQ(entryState(&mine, 40027), 'e');
  memFreeDA(&items);
  memFreeDA(&folders);
  memFreeDA(&songs);
  memFreeDA(&sealed);
}

// The menu of one corpus JPEG in a window of its own (not docked: with Order
// By and Show Parent), every shell entry there; with ORVISTO_SCREENSHOTS=1
// under an X server, with its Geotag(GPS) popup open as
// tokenListMenu-corpusJpeg.png.
TEST_F(TokenListMenu, TheMenuOfACorpusJpeg) {
  const std::string jpeg = testenv::corpusDir() + "/exif-samples/jpg/Canon_40D.jpg";
  // The empty directory needs its own test: the path would then start at the root with
  // "/exif-samples" and could in principle exist.
  if (testenv::corpusDir().empty() || !std::filesystem::exists(jpeg)) GTEST_SKIP() << "no corpus";
  registerRecordingHooks();
  // Sets one member only. The recording hooks registered just before stay in place, because null
  // members keep what is in use.
  tlvCommandHooks pictures{};
  pictures.menuBitmap = [](QMenu* m, uint32_t command) {
    // Puts the same picture on whichever command the list asks about. The icon check below
    // therefore shows that the hook was called for the Geotag popup, not which picture the
    // settings hold.
    if (QAction* a = uiMenuFind(m, command)) a->setIcon(dspResourcePixmap(dspGeotagBitmap, 13));
  };
  setTlvCommandHooks(&pictures);
  const uint32_t cat = lib_->scan("Camera", photos_, {{"Canon_40D.jpg", testenv::readFile(jpeg)}});
  ASSERT_NE(cat, 0u);
  DA rows = scannedCatalogs::topItems(cat);
  QWidget window;
  window.resize(400, 200);
  const uint32_t id = list(tlvKindItems, dbCatToken(cat), rows);
  tlvRecordOf(id)->window->setParent(&window);
  window.show();
  select(id, {"Canon_40D.jpg"});
  std::unique_ptr<QMenu> m(tlvContextMenu(*tlvRecordOf(id)));
  ASSERT_NE(m, nullptr);
  QMenu* geotag = m->findChild<QMenu*>("geotagMenu");
  ASSERT_NE(geotag, nullptr);
  EXPECT_FALSE(geotag->menuAction()->icon().isNull());
  for (const char* p : {"labelMenu", "copyMenu", "findSimilarMenu", "orderByMenu"}) EXPECT_EQ(popupsNamed(m.get(), p), 1) << p;
  // Asks only that the entries are there; greyed would pass too.
  for (uint32_t command : {40009u, 40041u, 40132u}) EXPECT_NE(entryState(m.get(), command), '-') << command;
  testui::saveMenuScreenshot(m.get(), geotag, window.mapToGlobal(QPoint(20, 20)), "tokenListMenu-corpusJpeg");
  memFreeDA(&rows);
}

// A right click on a row opens the menu at the cursor; what is chosen there
// is carried out on the list's selection.
TEST_F(TokenListMenu, ARightClickRunsTheChosenCommandOnTheSelection) {
  registerRecordingHooks();
  wmShellHooks shell{};
  shell.showTokenIn = [](uint32_t, const Token& t) { g_rec->shownIn = t; };
  wmSetShellHooks(&shell);
  // Starts from a copy of the table in use, so that only postMessage changes and the other upcalls
  // keep working.
  shellUpcalls up = shellUp();
  up.postMessage = [](uint32_t event, void* payload, int64_t value) -> uint16_t {
    g_rec->posted.push_back(event);
    // Some events carry no payload, such as the selection message of tlvSelectionChanged, hence
    // the null check. The token is copied because the pointer need not outlive the call.
    if (event == appEventTokenToPane && payload) g_rec->postedToken = *static_cast<const Token*>(payload);
    // Overwritten by every event, unlike postedToken. The later check for paneCollections
    // therefore also requires that no other event was posted after the album's.
    g_rec->postedValue = value;
    return 0;
  };
  setShellUpcalls(&up);
  sfInit();

  QWidget window;
  window.resize(500, 300);
  DA items = cardItems();
  const uint32_t id = list(tlvKindItems, dbCatToken(card_), items);
  tlvRecord& r = *tlvRecordOf(id);
  r.window->setParent(&window);
  r.window->setGeometry(0, 0, 500, 300);
  window.show();
  // The right clicks aim at positions from visualRect, which need a window that is really on
  // screen and laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTreeView* v = r.window->findChild<QTreeView*>("tlvDetails");
  ASSERT_NE(v, nullptr);
  // Emits the view's signal itself instead of sending mouse events. The choice is armed before the
  // signal, because the handler runs inside the emit and the checks after it read the result at
  // once. A name without a row fails the test and opens no menu.
  const auto rightClickOn = [&](const char* name, uint32_t command) {
    for (int row = 0; row < v->model()->rowCount(); ++row)
      if (v->model()->index(row, 0).data().toString() == QLatin1String(name)) {
        const QRect at = v->visualRect(v->model()->index(row, 0));
        chooseWhenShown(command);
        emit v->customContextMenuRequested(at.center());
        return;
      }
    ADD_FAILURE() << name;
  };

  // The view modes.
  const struct {
    uint32_t command, mode;
  } modes[] = {{40016, tlvModeLargeIcons}, {40028, tlvModeThumbnails}, {40017, tlvModeDetails}};
  // Details comes last, so the steps after the loop work with the details view showing again.
  for (const auto& m : modes) {
    select(id, {"a.jpg"});
    rightClickOn("a.jpg", m.command);
    EXPECT_EQ(tlvGetViewMode(id), m.mode) << m.command;
    // The lambda holds v by reference, so this new lookup also gives the next right click the view
    // that exists after the mode change.
    v = r.window->findChild<QTreeView*>("tlvDetails");
  }
  // Names of three rows, one a line (the menu offers the Copy popup for one
  // row; several copy through the commands of the shell's menus).
  select(id, {"a.jpg", "b.txt", "c.mp4"});
  // No menu opens before this command, so the test asks for the selection itself first; the delete
  // step below does the same.
  tlvGetSelection(id, nullptr);
  EXPECT_EQ(tlvCommand(r, Token{}, 44002), stOk);
  const QString text = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(text.endsWith(QLatin1Char('\n'))) << "each name ends its line";
  // "a.jpg\nb.txt\nc.mp4\n" would split into four parts, the last one empty; skipping empty parts
  // leaves the three names. They are sorted so that the order of the rows does not matter.
  QStringList names = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  names.sort();
  EXPECT_EQ(names, (QStringList{"a.jpg", "b.txt", "c.mp4"}));
  // A find-similar search of the first token over the selection.
  select(id, {"a.jpg"});
  rightClickOn("a.jpg", 45001);
  // Comparing the whole vector also proves that the hook ran exactly once.
  ASSERT_EQ(rec_->similar, std::vector<uint32_t>{45001});
  EXPECT_EQ(tokenCompare(rec_->similarFirst, itemNamed(card_, "a.jpg")), 0);
  EXPECT_EQ(rec_->similarCount, 1u);
  // A new album of the two rows, shown in the collections pane.
  select(id, {"a.jpg", "b.txt"});
  rightClickOn("a.jpg", 40050);
  // Fatal, because the checks below use this token; it still has kind 0 if no pane message came.
  ASSERT_EQ(rec_->postedToken.kind, tokenKindAlbum);
  EXPECT_EQ(rec_->postedValue, int64_t{paneCollections});
  // The message and the window hook each deliver a token on their own, and both must name the same
  // new album.
  EXPECT_EQ(tokenCompare(rec_->shownIn, rec_->postedToken), 0);
  EXPECT_EQ(sfAlbumItemCount(rec_->postedToken), 2);
  // Delete without an owner (which the menu greys for items, as they stay in
  // their catalog): the rows go, the items stay.
  select(id, {"a.jpg", "b.txt"});
  tlvGetSelection(id, nullptr);
  EXPECT_EQ(tlvCommand(r, Token{}, 40010), stOk);
  // The list showed a.jpg, b.txt, c.mp4 and Trip, so two of four rows remain. The count below is
  // read afresh from the catalog and must still be four.
  EXPECT_EQ(tlvTokenCount(id), items.count - 2);
  DA still = cardItems();
  EXPECT_EQ(still.count, items.count);
  memFreeDA(&still);

  // A right click on empty space acts on the parent: a new catalog folder
  // in the shown catalog folder.
  DA folders = containers();
  const uint32_t library = list(tlvKindItems, tokenCatFolder(photos_), folders);
  memFreeDA(&folders);
  tlvRecord& lib = *tlvRecordOf(library);
  lib.window->setParent(&window);
  lib.window->setGeometry(0, 0, 500, 300);
  // The window is already visible and Qt hides a widget when its parent changes, so this list has
  // to be shown explicitly. It covers the same rectangle as the first list, hence the raise.
  lib.window->show();
  lib.window->raise();
  QTreeView* libView = lib.window->findChild<QTreeView*>("tlvDetails");
  const uint32_t before = dbCatFldCount();
  chooseWhenShown(40005);
  // Three pixels above the lower edge lies well below the three rows, so the click hits none of
  // them and nothing is selected.
  emit libView->customContextMenuRequested(QPoint(5, libView->viewport()->height() - 3));
  EXPECT_EQ(dbCatFldCount(), before + 1);

  sfFree();
  // Both tables go back here because their lambdas write through g_rec, which TearDown clears.
  setShellUpcalls(nullptr);
  wmSetShellHooks(nullptr);
  memFreeDA(&items);
}

}  // namespace
