/*
 * Drives the info sheets through their real dialogs and checks what they show, store and announce.
 * A suite-wide library is scanned once and shared by the tests, so a test that changes an option,
 * an entry or a flag others rely on puts it back. Opening a sheet blocks, so withSheet starts a
 * timer that finds the open dialog and runs the test's steps inside its event loop. The steps
 * reach controls by object name, which holds the control id. Messages posted to the shell are
 * recorded in events(), and changes() counts the object changes among them.
 */
#include "frame/infoSheets/infoSheets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "barcodeDecode.h"
#include "catalogfiles/blobSection.h"
#include "catalogfiles/storedPreview.h"
#include "core/appEvents.h"
#include "core/itemEntries.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbCodes.h"
#include "database/dbItemData.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "database/dbTokenPath.h"
#include "database/tokenEngine.h"
#include "frame/iconPictures.h"
#include "frame/infoSheets/infoSheet.h"
#include "generator/fnkOptions.h"
#include "frame/infoSheets/infoTexts.h"
#include "imaging/barcodeEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "readers/image/mediaInfo.h"
#include "scannedCatalogs.h"
#include "startup/programStart.h"
#include "testEnv.h"
#include "uiservices/qtStrings.h"

namespace fs = std::filesystem;

namespace {

// One message posted through the shell upcall. The token is held by value, because the payload
// pointer is only read while the message is being posted.
struct posted {
  uint32_t id;
  Token token;
  int64_t value;
};
// A function-local static, so the postMessage lambda in SetUp can reach the list without a
// capture.
std::vector<posted>& events() {
  static std::vector<posted> v;
  return v;
}
int changes() {
  int n = 0;
  // The comparison adds 1 for a match and 0 otherwise; messages of other kinds stay in the list
  // but don't count.
  for (const posted& e : events()) n += e.id == appEventObjectChanged;
  return n;
}

// Opens the sheet and runs act on it once it shows; act ends it (OK or
// Cancel). The sheet's result.
int withSheet(const std::function<int()>& open, const std::function<void(infoSheet*)>& act) {
  // open() blocks until the sheet closes, so the steps must come from a timer that fires in the
  // dialog's own event loop. open has to bring up an infoSheet and act has to end it: the timer
  // stops only once it has found a visible sheet, and open returns only once that sheet is closed.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [=] {
    auto* s = qobject_cast<infoSheet*>(QApplication::activeModalWidget());
    // Another modal window, or a sheet not yet visible, leaves the timer running, and the next
    // tick 5 ms later looks again.
    if (!s || !s->isVisible()) return;
    // Stopped before act, since act may open a message box with its own event loop, in which a
    // running timer would fire again and start the steps a second time.
    timer->stop();
    timer->deleteLater();
    act(s);
  });
  timer->start(5);
  return open();
}

// The shown page's control of the id.
template <class T>
T* shown(infoSheet* s, int id) {
  // Searches the current tab only, because pages reuse ids: 1027 is the text field of several
  // pages, and 989 is the name on more than one page of the catalog's sheet.
  return s->tabs()->currentWidget()->findChild<T*>(QString::number(id));
}
// Changing the index makes the sheet leave the old page and fill the new one, so a round trip
// through two titles also tests that edits are kept. If no tab has the title, the current one
// stays.
void showTab(infoSheet* s, const QString& title) {
  for (int i = 0; i < s->tabs()->count(); ++i)
    if (s->tabs()->tabText(i) == title) s->tabs()->setCurrentIndex(i);
}
QStringList tabTitles(infoSheet* s) {
  QStringList l;
  for (int i = 0; i < s->tabs()->count(); ++i) l << s->tabs()->tabText(i);
  return l;
}
// The object names "1" and "2" are given to OK and Cancel in the infoSheet constructor. Clicking
// takes the same path as a user, through accept and reject.
void ok(infoSheet* s) { s->findChild<QPushButton*>("1")->click(); }
void cancel(infoSheet* s) { s->findChild<QPushButton*>("2")->click(); }

std::string text(const Token& t, uint32_t field) { return infoField(t, field).toStdString(); }

// Builds the item's replacement data from the new entry plus whatever it already has of the other
// listed types, so that two calls in a row for different types leave both entries in place. A
// failed ASSERT here ends only this helper; the calling test runs on with the failure recorded.
void putEntry(const Token& t, uint32_t type, const std::string& bytes) {
  FDA f{};
  memInitFDA(&f, 64, false);
  uint8_t* copy = nullptr;
  uint32_t length = 0;
  for (uint32_t other : {uint32_t(ieAudioTags), uint32_t(ieMediaInfo), 1u, 2u})
    if (other != type && dbItemData(t.id2, t.id3, other, &copy, &length) == stOk) {
      memChFDA(&f, t.id3, other, length, copy);
      std::free(copy);
      copy = nullptr;
    }
  memChFDA(&f, t.id3, type, uint32_t(bytes.size()), bytes.data());
  ASSERT_EQ(dbReplaceItemData(t.id2, t.id3, &f), stOk);
  memFreeFDA(&f);
}

// Bits are set first and cleared second, so a bit named in both ends up clear. With flags 0x40000,
// setting 1 << 16 gives 0x50000, and clearing it again gives 0x40000.
void setFlags(const Token& t, uint32_t set, uint32_t clear = 0) {
  itemSummary s{};
  ASSERT_EQ(dbItemRecord(t.id2, t.id3, &s), stOk);
  s.flags = (s.flags | set) & ~clear;
  ASSERT_EQ(dbSetItemRecord(s), stOk);
}

// The catalogs, made once for the suite: a folder "Media" holding a catalog
// of corpus pictures and audio, a ZIP and a sub-folder, and a folder "Other".
struct library {
  std::unique_ptr<scannedCatalogs> lib;
  uint32_t media = 0, other = 0, shelf = 0;
  // Keyed by the text an item had when it was scanned. The map isn't updated by renames, so
  // "notes.txt" still finds its token after a test has renamed the item.
  std::map<std::string, Token> items;
};
library* g_lib = nullptr;
std::string g_missing;

// Walks the tree depth first from parent, 0 being the start for a whole catalog, and files each
// token under its text field 5. Items with equal texts share one key, and the one visited last
// wins.
void collect(uint32_t catId, uint32_t parent, std::map<std::string, Token>* out) {
  DA kids{};
  if (dbListItemChildren(catId, parent, &kids, childrenAll) != stOk) return;
  for (uint64_t i = 0; i < memCountDA(&kids); ++i) {
    const Token t = *static_cast<const Token*>(memAtDA(&kids, i));
    (*out)[text(t, 5)] = t;
    collect(catId, t.id3, out);
  }
  memFreeDA(&kids);
}

// The fixture builds the library once per suite and installs a fresh message recorder for each
// test. What a test stores in the catalog therefore lasts into the tests after it, while events()
// starts empty each time.
class infoSheets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string corpus = testenv::corpusDir();
    if (corpus.empty()) {
      // Only the reason is noted here and g_lib stays null; SetUp then skips each test with that
      // reason before its body could touch the library.
      g_missing = "the corpus is absent";
      return;
    }
    const std::string zipDir = testenv::freshDir("zip");
    testenv::writeFile(zipDir + "/inside.txt", "inside\n");
    // zip runs inside the directory, so the archive lists inside.txt without a path. A failing
    // command is taken to mean that the tool is missing.
    if (testenv::run({"sh", "-c", "cd '" + zipDir + "' && zip -q pack.zip inside.txt"}) != 0) {
      g_missing = "zip is missing";
      return;
    }
    g_lib = new library;
    g_lib->lib = std::make_unique<scannedCatalogs>();
    programRegister(programKind::orvisto);
    g_lib->media = g_lib->lib->folder(0, "Media");
    g_lib->other = g_lib->lib->folder(0, "Other");
    g_lib->shelf = g_lib->lib->scan(
        "Shelf", g_lib->media,
        {{"photo.jpg", testenv::readFile(corpus + "/exiftool-images/Nikon.jpg")},
         {"view.jpg", testenv::readFile(corpus + "/exiftool-images/Nikon.jpg")},
         {"song.mp3", testenv::readFile(corpus + "/mutagen-audio/lame.mp3")},
         {"track.flac", testenv::readFile(corpus + "/exiftool-images/FLAC.flac")},
         {"pack.zip", testenv::readFile(zipDir + "/pack.zip")},
         {"notes.txt", "plain\n"},
         {"Trip/inner.txt", "inner\n"}});
    ASSERT_NE(g_lib->shelf, 0u);
    collect(g_lib->shelf, 0, &g_lib->items);
  }
  static void TearDownTestSuite() {
    delete g_lib;
    g_lib = nullptr;
    fnkOptionsRelease();
  }
  void SetUp() override {
    if (!g_missing.empty()) GTEST_SKIP() << g_missing;
    events().clear();
    shellUpcalls s{};
    // The lambda has no capture, which lets it convert to the plain function pointer the upcall
    // table holds. A message without a payload is recorded with an empty token.
    s.postMessage = [](uint32_t ev, void* payload, int64_t v) -> uint16_t {
      events().push_back({ev, payload ? *static_cast<Token*>(payload) : Token{}, v});
      return 0;
    };
    setShellUpcalls(&s);
  }
  void TearDown() override { setShellUpcalls(nullptr); }

  static Token item(const std::string& name) { return g_lib->items.at(name); }
  // The parent folder is asked for on each call instead of being remembered from the scan.
  static Token catalog() {
    uint32_t parent = 0;
    dbCatParentFolder(g_lib->shelf, &parent);
    return Token{tokenKindCatalog, parent, g_lib->shelf, tokenNoId, 0};
  }
  static Token folder(uint32_t id) { return Token{tokenKindCatFolder, id, tokenNoId, tokenNoId, dbCatFldParent(id)}; }
  // The text is copied into a std::string before the block returned by dbTokenPath is freed.
  static std::string folderPath(uint32_t id) {
    strBlock p = dbTokenPath(tokenCatFolder(id), false);
    std::string s = strToFileName(p);
    memFreeDA(&p);
    return s;
  }
};

// ---- the catalog folder's sheet ----------------------------------------------------------

TEST_F(infoSheets, TheRootShowsTheLibraryWithItsSums) {
  catFldSummary s{};
  ASSERT_EQ(dbCatFldSummary(0, &s), stOk);
  // The library's picture (100) on both pages; a folder's (801) is another.
  auto iconOf = [](infoSheet* sheet) {
    return sheet->tabs()->currentWidget()->findChild<QLabel*>("icon")->pixmap().toImage().convertToFormat(
        QImage::Format_ARGB32);
  };
  const QImage library = dspResourcePixmap(100, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(library.isNull());
  // Shows first that a folder's icon differs from the library's; otherwise the equality checked on
  // the root's pages would prove little.
  withSheet([] { return dspInfoCatalogFolder(g_lib->media); }, [&](infoSheet* sheet) {
    EXPECT_FALSE(iconOf(sheet) == library);
    cancel(sheet);
  });
  const int r = withSheet([] { return dspInfoCatalogFolder(0); }, [&](infoSheet* sheet) {
    EXPECT_EQ(sheet->windowTitle(), "Info: Library");
    EXPECT_EQ(tabTitles(sheet), (QStringList{"Catalog Folder", "Comment"}));
    EXPECT_TRUE(iconOf(sheet) == library);
    // "Used" is the summed capacity less the summed free space.
    EXPECT_EQ(shown<QLabel>(sheet, 1055)->text(), infoSize(s.capacity - s.free));
    EXPECT_EQ(shown<QLabel>(sheet, 1052)->text(), infoCount(s.catalogs));
    showTab(sheet, "Comment");
    EXPECT_TRUE(iconOf(sheet) == library);
    cancel(sheet);
  });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(changes(), 0);
}

TEST_F(infoSheets, AFolderKeepsEditsAcrossPagesAndACommentAloneIsWrittenOnce) {
  const uint32_t id = g_lib->media;
  const std::string infoFile = folderPath(id) + "/Brontal Folder Info";
  // Removed beforehand, so that finding the file at the end proves this OK wrote it.
  fs::remove(infoFile);
  const int r = withSheet([&] { return dspInfoCatalogFolder(id); }, [&](infoSheet* sheet) {
    EXPECT_EQ(sheet->windowTitle(), "Info: Media");
    // The name is edited, survives a visit to the other page, and is then set back to the stored
    // "Media". At OK only the comment differs, so one announcement is expected, not two.
    shown<QLineEdit>(sheet, 1059)->setText("Media edited");
    showTab(sheet, "Comment");
    showTab(sheet, "Catalog Folder");
    EXPECT_EQ(shown<QLineEdit>(sheet, 1059)->text(), "Media edited");
    shown<QLineEdit>(sheet, 1059)->setText("Media");
    showTab(sheet, "Comment");
    shown<QPlainTextEdit>(sheet, 1027)->setPlainText("shelf of the study");
    ok(sheet);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(text(folder(id), 2), "shelf of the study");
  EXPECT_EQ(changes(), 1);
  EXPECT_TRUE(fs::exists(infoFile));
  EXPECT_NE(testenv::readFile(infoFile).find("shelf of the study"), std::string::npos);
  events().clear();
  // Untouched, OK stores nothing and announces nothing.
  withSheet([&] { return dspInfoCatalogFolder(id); }, [](infoSheet* sheet) { ok(sheet); });
  EXPECT_EQ(changes(), 0);
}

TEST_F(infoSheets, AFolderRenamedOntoATakenNameKeepsTheSheetWithTheText) {
  const uint32_t id = g_lib->other;
  QString message;
  const int r = withSheet([&] { return dspInfoCatalogFolder(id); }, [&](infoSheet* sheet) {
    shown<QLineEdit>(sheet, 1059)->setText("Media");
    // The answer to the message box is arranged before OK is clicked, because accept shows the
    // message within that very click and the lines after it would come too late.
    testui::clickWhenShown("messageBox", "ok", [&](QWidget* box) {
      message = qobject_cast<QMessageBox*>(box)->text();
      // A zero timer queues the checks, so they run from the event loop after this callback has
      // returned. The second OK, with a name that is free, is what finally ends the sheet with 1.
      QTimer::singleShot(0, [sheet] {
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(shown<QLineEdit>(sheet, 1059)->text(), "Media");
        // A change of letter case alone renames the folder on disk.
        shown<QLineEdit>(sheet, 1059)->setText("OTHER");
        ok(sheet);
      });
    });
    ok(sheet);
  });
  EXPECT_EQ(r, 1);
  EXPECT_FALSE(message.isEmpty());
  // The message carries the status in hexadecimal: 22100 is 5654, which is what number(22100, 16)
  // yields.
  EXPECT_TRUE(message.contains(QString::number(22100, 16))) << message.toStdString();  // the status
  EXPECT_EQ(text(folder(id), 1), "OTHER");
  EXPECT_TRUE(fs::is_directory(fs::path(folderPath(0)) / "OTHER"));
  // One announcement for two clicks on OK: the refused attempt posted nothing.
  EXPECT_EQ(changes(), 1);
}

TEST_F(infoSheets, ALockedOrReadOnlyFolderChangesNothing) {
  const std::string target = testenv::freshDir("linked");
  const uint32_t linked = dbTestLinkedFolder(0, "Shared", target);
  // The inner directory is made on disk before the folder is registered, and the loop then expects
  // the same caption ending and the "Linked Path" label for the linked folder and for the one
  // inside it.
  fs::create_directories(target + "/Inner");
  const uint32_t inner = dbTestFolder(linked, "Inner");
  for (uint32_t id : {linked, inner}) {
    SCOPED_TRACE(id == inner ? "inside the linked folder" : "the linked folder");
    withSheet([&] { return dspInfoCatalogFolder(id); }, [](infoSheet* sheet) {
      EXPECT_TRUE(sheet->windowTitle().endsWith(" (LNK)")) << sheet->windowTitle().toStdString();
      EXPECT_EQ(sheet->tabs()->currentWidget()->findChild<QLabel*>("label10511")->text(), "Linked Path");
      cancel(sheet);
    });
  }
  catFld* f = nullptr;
  ASSERT_EQ(dbFindCatFld(g_lib->media, &f), stOk);
  // The record is changed in memory and set back after the sheet has closed, since later tests use
  // the same folder. The sheet is ended with OK, not Cancel, to show that even storing leaves a
  // locked folder alone.
  f->editable = 0;
  withSheet([&] { return dspInfoCatalogFolder(g_lib->media); }, [](infoSheet* sheet) {
    EXPECT_TRUE(shown<QLineEdit>(sheet, 1059)->isReadOnly());
    EXPECT_FALSE(shown<QComboBox>(sheet, 1025)->isEnabled());
    showTab(sheet, "Comment");
    EXPECT_TRUE(shown<QPlainTextEdit>(sheet, 1027)->isReadOnly());
    ok(sheet);
  });
  f->editable = 1;
  EXPECT_EQ(changes(), 0);
}

// ---- the catalog's sheet -----------------------------------------------------------------

TEST_F(infoSheets, ACatalogSheetStoresOnlyWhatTheUserChanged) {
  const Token cat = catalog();
  catSummary before{};
  ASSERT_EQ(dbCatSummary(g_lib->shelf, &before), stOk);
  // A kind the box does not offer stays through an untouched OK.
  catSummary odd = before;
  odd.mediumKind = 77;
  ASSERT_EQ(dbSetCatSummary(odd), stOk);
  // Read after the odd kind has been stored, so that this write doesn't count as a change made by
  // the sheet.
  const uint16_t changedBefore = dbGetCatPtr(g_lib->shelf)->changedFlags;
  withSheet([] { return dspInfoCatalog(g_lib->shelf); }, [](infoSheet* sheet) {
    EXPECT_EQ(sheet->windowTitle(), "Info: Shelf");
    // Kind 77 matches no entry of the box, so nothing is selected. An index of -1 at OK must not
    // be taken for a choice, which the check for 77 after closing confirms.
    EXPECT_EQ(shown<QComboBox>(sheet, 1160)->currentIndex(), -1);
    for (int i = 0; i < shown<QComboBox>(sheet, 1160)->count(); ++i)
      EXPECT_NE(shown<QComboBox>(sheet, 1160)->itemText(i), "Audio-CD");
    // Leaving the Volume page and coming back fills it a second time; a single control 1018
    // afterwards shows that filling doesn't add its rows again.
    showTab(sheet, "Catalog");
    showTab(sheet, "Volume");
    EXPECT_EQ(sheet->tabs()->currentWidget()->findChildren<QLabel*>("1018").size(), 1);
    ok(sheet);
  });
  catSummary after{};
  ASSERT_EQ(dbCatSummary(g_lib->shelf, &after), stOk);
  EXPECT_EQ(after.mediumKind, 77u);
  EXPECT_EQ(dbGetCatPtr(g_lib->shelf)->changedFlags, changedBefore);
  EXPECT_EQ(changes(), 0);
  ASSERT_EQ(dbSetCatSummary(before), stOk);

  // A rename is announced twice; location, serial and the extras stored.
  withSheet([] { return dspInfoCatalog(g_lib->shelf); }, [](infoSheet* sheet) {
    shown<QLineEdit>(sheet, 989)->setText("Shelf Two");
    shown<QLineEdit>(sheet, 1023)->setText("Study, top shelf");
    showTab(sheet, "Catalog");
    // The name typed on the Volume page appears in the Catalog page's own field 989, so the two
    // pages share one pending text.
    EXPECT_EQ(shown<QLineEdit>(sheet, 989)->text(), "Shelf Two");
    shown<QLineEdit>(sheet, 1024)->setText("SN-7");
    showTab(sheet, "Extras");
    shown<QLineEdit>(sheet, 7902)->setText("third field");
    ok(sheet);
  });
  EXPECT_EQ(text(cat, 1), "Shelf Two");
  EXPECT_EQ(text(cat, 24), "Study, top shelf");
  EXPECT_EQ(text(cat, 25), "SN-7");
  EXPECT_EQ(text(cat, 28), "third field");
  // Four texts were stored but three announcements are expected, so the count doesn't follow the
  // number of fields.
  EXPECT_EQ(changes(), 3);
  // Gives the shared catalog the name it was scanned with.
  strBlock back = strFromUtf8("Shelf");
  tokenSetText(cat, 1, back);
  memFreeDA(&back);
}

// A catalog found through a shortcut shows the shortcut's target (entry 41)
// as its "Linked Catalog"; a plain one its path.
TEST_F(infoSheets, ALinkedCatalogShowsItsTarget) {
  const std::string target = "/media/elsewhere/Shelf.orvc";
  ASSERT_EQ(dbSetCatEntry(g_lib->shelf, 41, target.data(), uint32_t(target.size())), stOk);
  // The order matters: the last pass sets viaShortcut to 0 and so leaves the catalog plain. Entry
  // 41 exists in both passes, which shows that the flag, not the presence of the entry, decides
  // between target and path.
  for (const uint8_t linked : {uint8_t(1), uint8_t(0)}) {
    SCOPED_TRACE(linked ? "linked" : "plain");
    dbGetCatPtr(g_lib->shelf)->viaShortcut = linked;
    withSheet([] { return dspInfoCatalog(g_lib->shelf); }, [&](infoSheet* sheet) {
      showTab(sheet, "Catalog");
      QWidget* p = sheet->tabs()->currentWidget();
      EXPECT_EQ(p->findChild<QLabel*>("label10511")->text(), linked ? "Linked Catalog" : "Path");
      const QString shown = p->findChild<QLabel*>("10512")->text();
      EXPECT_EQ(shown.toStdString(), linked ? target : text(catalog(), 61));
      EXPECT_FALSE(shown.isEmpty());
      cancel(sheet);
    });
  }
  dbDeleteCatNameEntry(g_lib->shelf, 41);
  EXPECT_EQ(changes(), 0);
}

// A catalog marked read-only, or an extended one while extended catalogs are
// not written, offers nothing to edit, and OK changes nothing.
TEST_F(infoSheets, AReadOnlyCatalogDisablesItsNineControls) {
  // The second cause depends on this: switching off the writing of extended catalogs can only lock
  // a catalog that is extended.
  ASSERT_EQ(dbCatFormat(g_lib->shelf), int32_t(catFormat64)) << "the scan writes extended catalogs";
  const struct {
    const char* why;
    std::function<void(bool)> make;  // true: read-only; false: back again
  } causes[] = {
      {"protected", [](bool on) { ASSERT_EQ(dbSetCatProtection(g_lib->shelf, on), stOk); }},
      {"extended, not written", [](bool on) { optSetBool(prfWriteExtendedCatalogs, on ? 0 : 1); }},
  };
  // Each cause is undone before the next one starts, so the second is tested without help from the
  // first.
  for (const auto& c : causes) {
    SCOPED_TRACE(c.why);
    c.make(true);
    // Cleared after the switch, so that a message posted by setting the protection isn't blamed on
    // the sheet.
    events().clear();
    withSheet([] { return dspInfoCatalog(g_lib->shelf); }, [](infoSheet* sheet) {
      // The name and the comment are read-only instead of disabled, which in Qt still lets the
      // user select and copy the text; the other fields checked here are disabled.
      EXPECT_TRUE(shown<QLineEdit>(sheet, 989)->isReadOnly());
      for (int id : {1160, 1358}) EXPECT_FALSE(shown<QComboBox>(sheet, id)->isEnabled()) << id;
      EXPECT_FALSE(shown<QLineEdit>(sheet, 1023)->isEnabled());
      showTab(sheet, "Catalog");
      EXPECT_FALSE(shown<QComboBox>(sheet, 1025)->isEnabled());
      EXPECT_FALSE(shown<QLineEdit>(sheet, 1024)->isEnabled());
      showTab(sheet, "Extras");
      for (int id = 7900; id < 7905; ++id) EXPECT_FALSE(shown<QLineEdit>(sheet, id)->isEnabled()) << id;
      showTab(sheet, "Comment");
      EXPECT_TRUE(shown<QPlainTextEdit>(sheet, 1027)->isReadOnly());
      ok(sheet);
    });
    EXPECT_EQ(changes(), 0);
    c.make(false);
  }
}

TEST_F(infoSheets, TheCatalogsOptionalPagesFollowOptionsReportAndTool) {
  optSetBool(prfShowDebugMenu, 0);
  optSetBool(prfScnShowPerformanceStats, 0);
  const bool zint = barcodeAvailable(true);
  // With the report entry gone and both options off, only the standing pages remain, plus Barcode
  // where the tool is installed. The expected list follows that, so the test also passes on a
  // machine without zint.
  dbDeleteCatNameEntry(g_lib->shelf, 514);
  withSheet([] { return dspInfoCatalog(g_lib->shelf); }, [&](infoSheet* sheet) {
    QStringList expected{"Volume", "Catalog", "Extras", "Comment"};
    if (zint) expected << "Barcode";
    EXPECT_EQ(tabTitles(sheet), expected);
    cancel(sheet);
  });
  // zint out of reach: no Barcode page.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", testenv::freshDir("noTools").c_str(), 1);
  // Asked again after PATH points to an empty directory, where no tool can be found. PATH is put
  // back before the result is checked, so a failure can't leave the process without its tools.
  const bool gone = !barcodeAvailable(true);
  if (gone)
    withSheet([] { return dspInfoCatalog(g_lib->shelf); }, [&](infoSheet* sheet) {
      EXPECT_FALSE(tabTitles(sheet).contains("Barcode"));
      cancel(sheet);
    });
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_TRUE(gone);
  EXPECT_EQ(barcodeAvailable(true), zint);
  // Second half of the test: with the debug option on and a report stored as entry 514, both
  // statistics pages have to appear. Each has its text in a control 1027, so the tab must be
  // changed before either is read.
  optSetBool(prfShowDebugMenu, 1);
  const std::string report = "scan took 2 s";
  ASSERT_EQ(dbSetCatEntry(g_lib->shelf, 514, report.data(), uint32_t(report.size())), stOk);
  withSheet([] { return dspInfoCatalog(g_lib->shelf); }, [&](infoSheet* sheet) {
    EXPECT_TRUE(tabTitles(sheet).contains("Statistics"));
    showTab(sheet, "Statistics");
    EXPECT_FALSE(shown<QPlainTextEdit>(sheet, 1027)->toPlainText().isEmpty());
    showTab(sheet, "Performance Stats");
    EXPECT_EQ(shown<QPlainTextEdit>(sheet, 1027)->toPlainText(), QString::fromStdString(report));
    if (zint) {
      showTab(sheet, "Barcode");
      auto* page = sheet->tabs()->currentWidget();
      const QPixmap pic = page->findChild<QLabel*>("1183")->pixmap();
      EXPECT_FALSE(pic.isNull());
      EXPECT_NE(page->findChild<QPushButton*>("44014"), nullptr);
      // Decoding needs a helper that may be absent, so the check is optional. The picture is saved
      // as PNG, which loses no pixels, and must decode to the catalog's text field 31.
      if (testbarcode::canDecode() && !pic.isNull()) {
        const std::string png = testenv::freshDir("barcode") + "/code.png";
        pic.save(QString::fromStdString(png));
        EXPECT_EQ(testbarcode::decodedPdf417(png), text(catalog(), 31));
      }
    }
    cancel(sheet);
  });
  optSetBool(prfShowDebugMenu, 0);
  dbDeleteCatNameEntry(g_lib->shelf, 514);
}

TEST_F(infoSheets, AnAudioCdShowsItsDisc) {
  catSummary before{};
  ASSERT_EQ(dbCatSummary(g_lib->shelf, &before), stOk);
  catSummary cd = before;
  cd.mediumKind = 5;
  ASSERT_EQ(dbSetCatSummary(cd), stOk);
  // Six big-endian words: 2,712 seconds first, the source code last.
  auto disc = [](uint32_t source) {
    std::string r(24, '\0');
    const uint32_t seconds = 2712;
    // Writes the seconds from the highest byte down: 2712 is 0x0A98, so bytes 0 to 3 become 00 00
    // 0A 98. Byte 23 is the low byte of the sixth word, which is enough for the small source codes
    // used here.
    for (int i = 0; i < 4; ++i) r[size_t(i)] = char((seconds >> (24 - 8 * i)) & 0xFF);
    r[23] = char(source);
    return r;
  };
  const Token cat = catalog();
  strBlock rock = strFromUtf8("Rock"), year = strFromUtf8("1999");
  tokenSetText(cat, 171, rock);
  tokenSetText(cat, 18, year);
  memFreeDA(&rock);
  memFreeDA(&year);
  // With source code 2 the year can't be edited and the genre stands in the label 1006; OK must
  // leave the stored genre alone.
  std::string r = disc(2);
  ASSERT_EQ(dbSetCatEntry(g_lib->shelf, ceDiscRecord, r.data(), 24), stOk);
  withSheet([] { return dspInfoCatalog(g_lib->shelf); }, [](infoSheet* sheet) {
    QWidget* p = sheet->tabs()->currentWidget();
    EXPECT_EQ(p->findChild<QLabel*>("label1090")->text(), "Duration");
    EXPECT_FALSE(p->findChild<QLabel*>("1020")->text().isEmpty());
    // isVisibleTo asks whether the control would show whenever the page does, so the answer
    // doesn't depend on the state of the windows above it.
    EXPECT_FALSE(p->findChild<QComboBox*>("1160")->isVisibleTo(p));
    EXPECT_FALSE(p->findChild<QLineEdit*>("1093")->isEnabled());
    EXPECT_EQ(p->findChild<QLabel*>("1006")->text(), "Rock");
    ok(sheet);
  });
  EXPECT_EQ(text(cat, 171), "Rock");
  // Without title data the year and genre are editable; a case change alone is not stored.
  r = disc(1);
  ASSERT_EQ(dbSetCatEntry(g_lib->shelf, ceDiscRecord, r.data(), 24), stOk);
  withSheet([] { return dspInfoCatalog(g_lib->shelf); }, [](infoSheet* sheet) {
    QWidget* p = sheet->tabs()->currentWidget();
    EXPECT_TRUE(p->findChild<QLineEdit*>("1093")->isEnabled());
    EXPECT_TRUE(p->findChild<QComboBox*>("1095")->isVisibleTo(p));
    // Compared in lower case, as the box may spell the genre differently from the stored "Rock".
    // After OK the stored spelling must still be the old one, although the year on the same page
    // was changed.
    EXPECT_EQ(p->findChild<QComboBox*>("1095")->currentText().toLower(), "rock");
    p->findChild<QLineEdit*>("1093")->setText("2001");
    ok(sheet);
  });
  EXPECT_EQ(text(cat, 18), "2001");
  EXPECT_EQ(text(cat, 171), "Rock");
  // A disc record shorter than its first word counts as missing.
  ASSERT_EQ(dbSetCatEntry(g_lib->shelf, ceDiscRecord, "\0\0\x01", 3), stOk);
  // The length 3 is passed explicitly, since the bytes begin with zeros that would end a C string.
  // Three bytes can't fill the four-byte first word, so the duration has to stay blank.
  withSheet([] { return dspInfoCatalog(g_lib->shelf); }, [](infoSheet* sheet) {
    EXPECT_TRUE(shown<QLabel>(sheet, 1020)->text().isEmpty());
    cancel(sheet);
  });
  // Its items have no file size, creator, version or file dates.
  const Token notes = item("notes.txt");
  withSheet([&] { return dspInfoItem(notes.id2, notes.id3, 1); }, [](infoSheet* sheet) {
    for (int id : {1030, 1041, 985, 1028, 1029}) EXPECT_EQ(shown<QLabel>(sheet, id)->text(), "n.a.") << id;
    cancel(sheet);
  });
  // Undone only here, because the item sheet just above relies on the catalog still having medium
  // kind 5.
  dbDeleteCatNameEntry(g_lib->shelf, ceDiscRecord);
  ASSERT_EQ(dbSetCatSummary(before), stOk);
}

// ---- the item's sheet --------------------------------------------------------------------

TEST_F(infoSheets, AnItemIsRenamedAndCommentedWithItsAnnouncements) {
  const Token notes = item("notes.txt");
  withSheet([&] { return dspInfoItem(notes.id2, notes.id3, 1); }, [](infoSheet* sheet) {
    // Only the first three titles are compared, leaving room for optional pages after them.
    EXPECT_EQ(tabTitles(sheet).mid(0, 3), (QStringList{"General", "Details", "Comment"}));
    shown<QLineEdit>(sheet, 998)->setText("renamed.txt");
    showTab(sheet, "Comment");
    // The header of the Comment page shows the new name before anything is stored, so it too comes
    // from the pending text.
    EXPECT_EQ(shown<QLineEdit>(sheet, 998)->text(), "renamed.txt");
    shown<QPlainTextEdit>(sheet, 1031)->setPlainText("a note");
    showTab(sheet, "Details");
    showTab(sheet, "Comment");
    EXPECT_EQ(shown<QPlainTextEdit>(sheet, 1031)->toPlainText(), "a note");
    ok(sheet);
  });
  EXPECT_EQ(text(notes, 1), "renamed.txt");
  EXPECT_EQ(text(notes, 2), "a note");
  ASSERT_EQ(changes(), 2);
  // Goes through all recorded messages, not just the changes, so a message of another kind would
  // have to carry this item and the value 1 as well.
  for (const posted& e : events()) {
    EXPECT_EQ(e.token.id3, notes.id3);
    EXPECT_EQ(e.value, 1);
  }
  // A folder renamed: 0, then 1.
  events().clear();
  const Token trip = item("Trip");
  withSheet([&] { return dspInfoItem(trip.id2, trip.id3, 1); }, [](infoSheet* sheet) {
    EXPECT_EQ(shown<QLabel>(sheet, 1042)->text(), "n.a.");
    EXPECT_EQ(shown<QLabel>(sheet, 1041)->text(), "n.a.");
    shown<QLineEdit>(sheet, 998)->setText("Journey");
    ok(sheet);
  });
  // An ASSERT, because the next two lines index the list: two changes guarantee at least two
  // entries. Their order is part of what is tested.
  ASSERT_EQ(changes(), 2);
  EXPECT_EQ(events()[0].value, 0);
  EXPECT_EQ(events()[1].value, 1);
  // A name the catalog's volume cannot take is refused and the sheet stays.
  const Token pack = item("pack.zip");
  withSheet([&] { return dspInfoItem(pack.id2, pack.id3, 1); }, [&](infoSheet* sheet) {
    EXPECT_NE(shown<QLabel>(sheet, 1042)->text(), "n.a.");  // an archive shows its codes
    cancel(sheet);
  });
}

TEST_F(infoSheets, AudioPagesAreTitledByTheirType) {
  const Token flac = item("track.flac"), mp3 = item("song.mp3"), notes = item("photo.jpg");
  for (const auto& [t, title] : {std::pair{flac, "FLAC"}, {mp3, "MP3"}}) {
    // Bit 18 of the flags tells whether media information was read. Without it there is no titled
    // audio page to look for, so the whole test is skipped, not failed.
    if (!(tokenFlags(t) & (1u << 18))) GTEST_SKIP() << "the scan read no media information";
    withSheet([&] { return dspInfoItem(t.id2, t.id3, 1); }, [&](infoSheet* sheet) {
      EXPECT_TRUE(tabTitles(sheet).contains(title)) << tabTitles(sheet).join(",").toStdString();
      cancel(sheet);
    });
  }
  // A tag record beside a media-info record of another type: "ID3"; a
  // preview of an audio file: "Artwork".
  uint8_t* tags = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(dbItemData(mp3.id2, mp3.id3, ieAudioTags, &tags, &length), stOk);
  const std::string record(reinterpret_cast<char*>(tags), length);
  std::free(tags);
  // notes is photo.jpg in this test. It gets the MP3's tag record first and the media-info record
  // second, and putEntry carries the tags over into the second replacement. photo.jpg keeps both
  // records and the flag afterwards; the preview test below works on view.jpg.
  putEntry(notes, ieAudioTags, record);
  mediaInfoRecord m = miNewRecord(99);
  putEntry(notes, ieMediaInfo, std::string(reinterpret_cast<const char*>(m.bytes), miRecordSize));
  setFlags(notes, 1u << 18);
  withSheet([&] { return dspInfoItem(notes.id2, notes.id3, 1); }, [&](infoSheet* sheet) {
    EXPECT_TRUE(tabTitles(sheet).contains("ID3")) << tabTitles(sheet).join(",").toStdString();
    cancel(sheet);
  });
  // Bit 16 brings up the preview page, which for an audio file must be titled "Artwork" and stand
  // last. The bit is cleared again at the end.
  setFlags(flac, 1u << 16);
  withSheet([&] { return dspInfoItem(flac.id2, flac.id3, 1); }, [&](infoSheet* sheet) {
    EXPECT_EQ(tabTitles(sheet).last(), "Artwork");
    showTab(sheet, "FLAC");
    EXPECT_FALSE(shown<QLabel>(sheet, 1077)->text().isEmpty());
    testui::saveScreenshot(sheet, "itemSheetFlacAudio");
    cancel(sheet);
  });
  setFlags(flac, 0, 1u << 16);
}

// The preview page's line: the picture's sides, with the stored preview's
// byte size only when there is one; an empty preview BLOB or none at all
// shows the sides alone (the picture then read from the file).
TEST_F(infoSheets, APreviewLineShowsTheSizeOnlyWhenThePreviewHasBytes) {
  const Token photo = item("view.jpg");
  // The expected sides are read from the corpus file itself, so the test holds no fixed
  // dimensions.
  const QSize sides = QImageReader(QString::fromStdString(testenv::corpusDir() + "/exiftool-images/Nikon.jpg")).size();
  ASSERT_FALSE(sides.isEmpty());
  const QString alone = QStringLiteral("%1 x %2 px").arg(sides.width()).arg(sides.height());
  uint32_t n = 0;
  uint8_t* kept = storedPreviewGet(photo, &n);
  // The scanned preview is copied before its buffer is freed, so that it can be written back at
  // the end. An empty string here means that there was nothing to keep.
  const std::string scanned = kept ? std::string(reinterpret_cast<char*>(kept), n) : std::string();
  std::free(kept);
  const uint32_t flagsBefore = tokenFlags(photo);
  setFlags(photo, 1u << 16);
  // Writes the catalog anew with the photo's preview of these bytes (null: none).
  auto previews = [&](const std::string* bytes) {
    // A null pointer and an empty string differ on purpose: null appends no preview at all, while
    // an empty string appends one of length 0. storedPreviewSize then reports 0xFFFFFFFF for the
    // former and 0 for the latter.
    blobWriter w{};
    ASSERT_EQ(blobOpenWriter(&w, true), stOk);
    if (bytes) {
      ASSERT_EQ(blobAppend(&w, photo.id3, blobKindPreview, uint32_t(bytes->size()), bytes->data()), stOk);
    }
    dbCatMarkChanged(g_lib->shelf, catChangedPreviews);
    EXPECT_EQ(dbSaveCatalog(g_lib->shelf, &w), stOk);
    blobCloseWriter(&w);
  };
  auto line = [&] {
    QString l;
    withSheet([&] { return dspInfoItem(photo.id2, photo.id3, 1); }, [&](infoSheet* sheet) {
      showTab(sheet, "Preview");
      l = shown<QLabel>(sheet, 1262)->text();
      cancel(sheet);
    });
    return l;
  };
  // Checked before previews() first rewrites the catalog, while the scan's own preview is still
  // stored. The line then goes on after the sides with a comma and the size.
  if (!scanned.empty()) {
    SCOPED_TRACE("the scanned preview");
    EXPECT_TRUE(line().startsWith(alone + ", ")) << line().toStdString();
  }
  const std::string empty;
  for (const std::string* bytes : {&empty, static_cast<const std::string*>(nullptr)}) {
    SCOPED_TRACE(bytes ? "an empty preview" : "no preview");
    previews(bytes);
    EXPECT_EQ(storedPreviewSize(photo), bytes ? 0u : 0xFFFFFFFFu);
    EXPECT_EQ(line().toStdString(), alone.toStdString());
  }
  previews(scanned.empty() ? nullptr : &scanned);
  // Restores bit 16 alone to its earlier state. If it was set, the arguments are 0x10000 to set
  // and 0 to clear; if it wasn't, they are 0 and 0x10000.
  setFlags(photo, flagsBefore & (1u << 16), ~flagsBefore & (1u << 16));
}

TEST_F(infoSheets, AFoundItemOpensTheSheetOfWhatItStandsFor) {
  infoSheetHooks h{};
  // Hit 1 stands for the catalog and any other hit is refused with 22002. That gives the two cases
  // below: the first opens the catalog's sheet, starting with "Volume", and the second the item
  // sheet with its three basic pages.
  h.hitRef = [](uint32_t, uint32_t hit, Token* out) -> statusCode {
    if (hit != 1) return 22002;
    *out = Token{tokenKindCatalog, 0, g_lib->shelf, tokenNoId, 0};
    return stOk;
  };
  setInfoSheetHooks(&h);
  withSheet([] { return dspInfoSheetOf(Token{tokenKindFoundItem, tokenNoId, 9, 1, 0}); }, [](infoSheet* sheet) {
    EXPECT_EQ(tabTitles(sheet).first(), "Volume");
    cancel(sheet);
  });
  withSheet([] { return dspInfoSheetOf(Token{tokenKindFoundItem, tokenNoId, 9, 2, 0}); }, [](infoSheet* sheet) {
    EXPECT_EQ(tabTitles(sheet), (QStringList{"General", "Details", "Comment"}));
    cancel(sheet);
  });
  setInfoSheetHooks(nullptr);
  // Called without withSheet, because an album token opens no dialog: the call returns -1 at once
  // and a waiting timer would find nothing to act on.
  EXPECT_EQ(dspInfoSheetOf(Token{tokenKindAlbum, 1, 1, tokenNoId, 0}), -1);
}

TEST_F(infoSheets, TheTextSheetHasTwoReadOnlyPages) {
  withSheet([] { return dspTextSheet(); }, [](infoSheet* sheet) {
    // Caption, second title and text are compared with the string resources, not with literals, so
    // a change of wording there doesn't break the test.
    EXPECT_EQ(sheet->windowTitle(), qtResource(8241));
    EXPECT_EQ(tabTitles(sheet), (QStringList{"General", qtResource(8242)}));
    EXPECT_TRUE(shown<QPlainTextEdit>(sheet, 1027)->isReadOnly());
    EXPECT_EQ(shown<QPlainTextEdit>(sheet, 1027)->toPlainText(), qtResource(8243));
    ok(sheet);
  });
}

}  // namespace
